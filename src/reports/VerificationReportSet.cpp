#include "VerificationReportSet.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "ui_VerificationReportSet.h"

VerificationReportSet::VerificationReportSet(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::VerificationReportSet)
{
    ui->setupUi(this);
    connect(ui->checkBox_Time, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Time_clicked);
    connect(ui->checkBox_Logo, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Logo_clicked);
    connect(ui->checkBox_Device, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Device_clicked);
    connect(ui->checkBox_Autograph, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Autograph_clicked);
    connect(ui->comboBox_Mode, QOverload<const QString&>::of(&QComboBox::activated), this,
            &VerificationReportSet::pt_Mode_clicked);
    connect(ui->comboBox_Verifier, QOverload<const QString&>::of(&QComboBox::activated), this,
            &VerificationReportSet::pt_Verifier_clicked);
    connect(ui->comboBox_Reviewer, QOverload<const QString&>::of(&QComboBox::activated), this,
            &VerificationReportSet::pt_Reviewer_clicked);
}

VerificationReportSet::~VerificationReportSet()
{
    delete ui;
}

void VerificationReportSet::SetSystemContext(SystemContext* context, ReportSettings* settings, bool verificationMode)
{
    m_verificationMode = verificationMode;
    m_settings = settings;
    m_context = context;
    const ReportSettings loaded = *settings;

    ui->comboBox_Mode->addItems(Tool::TranslateList(m_modes));

    m_users.clear();
    QList<Tool::Struct_UesrManagement> users;
    if (Tool::getUesrManagement(users, QString())) {
        for (const Tool::Struct_UesrManagement& user : users) {
            if (!user.Image.isEmpty())
                m_users << user;
        }
    }
    for (const Tool::Struct_UesrManagement& user : m_users) {
        ui->comboBox_Verifier->addItem(user.Image);
        ui->comboBox_Reviewer->addItem(user.Image);
    }
    ui->comboBox_Verifier->addItem(QStringLiteral("空"));
    ui->comboBox_Reviewer->addItem(QStringLiteral("空"));

    ui->checkBox_Autograph->setChecked(loaded.Autograph);
    const int mode = ui->comboBox_Mode->findText(Tool::TranslateText(loaded.AutographMode));
    if (mode >= 0)
        ui->comboBox_Mode->setCurrentIndex(mode);
    const bool electronic = loaded.AutographMode == QStringLiteral("电子签名");
    ui->comboBox_Verifier->setEnabled(electronic);
    ui->comboBox_Reviewer->setEnabled(electronic);
    const int verifier = ui->comboBox_Verifier->findText(loaded.Verifier);
    if (verifier >= 0)
        ui->comboBox_Verifier->setCurrentIndex(verifier);
    const int reviewer = ui->comboBox_Reviewer->findText(loaded.Reviewer);
    if (reviewer >= 0)
        ui->comboBox_Reviewer->setCurrentIndex(reviewer);
    ui->checkBox_Time->setChecked(loaded.Time);
    ui->checkBox_Logo->setChecked(loaded.Logo);
    if (m_verificationMode)
        ui->checkBox_Device->setChecked(loaded.Device);
    else
        ui->comboBox_Mode->setEnabled(loaded.Autograph);
    ui->checkBox_Device->setEnabled(m_verificationMode);

    if (context && context->CurrentUser.Image.isEmpty()) {
        ui->checkBox_Autograph->setEnabled(false);
        ui->comboBox_Mode->setEnabled(false);
        ui->comboBox_Verifier->setEnabled(false);
        ui->comboBox_Reviewer->setEnabled(false);
    }
}

void VerificationReportSet::pt_Time_clicked(int state)
{
    if (m_settings)
        m_settings->Time = state == Qt::Checked;
}

void VerificationReportSet::pt_Logo_clicked(int state)
{
    if (m_settings)
        m_settings->Logo = state == Qt::Checked;
}

void VerificationReportSet::pt_Device_clicked(int state)
{
    if (m_settings)
        m_settings->Device = state == Qt::Checked;
}

void VerificationReportSet::pt_Autograph_clicked(int state)
{
    if (m_settings)
        m_settings->Autograph = state == Qt::Checked;
    if (!m_verificationMode)
        ui->comboBox_Mode->setEnabled(state == Qt::Checked);
}

void VerificationReportSet::audit(const QString& content)
{
    Tool::writeAuditLog(m_context ? m_context->CurrentUser.Name : QString(), tr("报告管理"), content);
}

void VerificationReportSet::pt_Mode_clicked(QString text)
{
    if (!m_settings)
        return;
    audit(tr("设置签名方式：") + text);
    m_settings->AutographMode = Tool::UntranslateText(text);
    const bool electronic = m_settings->AutographMode == QStringLiteral("电子签名");
    ui->comboBox_Verifier->setEnabled(electronic);
    ui->comboBox_Reviewer->setEnabled(electronic);
}

void VerificationReportSet::confirmSignature(const QString& text, QString& field, const QString& auditText,
                                             QComboBox* list)
{
    if (text == QStringLiteral("空")) {
        field = text;
        audit(auditText + text);
        return;
    }
    QList<Tool::Struct_UesrManagement> owners;
    if (!Tool::getUesrManagementAutograph(owners, text) || owners.isEmpty())
        return;
    QString password;
    if (!Prompt::instance().getText(this, tr("密码"), tr("请输入用户密码："), QLineEdit::Password, password))
        return;
    // The password of the user whose signature goes on the report, checked
    // against the stored hash.
    if (!Tool::verifyPassword(password, owners.first().Password)) {
        Prompt::instance().information(this, tr("提示"), tr("密码错误!"));
        const int index = list->findText(field);
        if (index >= 0)
            list->setCurrentIndex(index);
        return;
    }
    field = text;
    audit(auditText + text);
}

void VerificationReportSet::pt_Verifier_clicked(QString text)
{
    if (m_settings)
        confirmSignature(text, m_settings->Verifier, tr("设置验证人："), ui->comboBox_Verifier);
}

void VerificationReportSet::pt_Reviewer_clicked(QString text)
{
    if (m_settings)
        confirmSignature(text, m_settings->Reviewer, tr("设置核验人："), ui->comboBox_Reviewer);
}
