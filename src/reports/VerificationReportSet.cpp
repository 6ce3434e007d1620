#include "VerificationReportSet.h"

#include "AuditedChange.h"
#include "PasswordCheck.h"
#include "Prompt.h"
#include "StoredSignatures.h"
#include "SystemContext.h"
#include "ui_VerificationReportSet.h"

#include <QDateTime>
#include <QSignalBlocker>

VerificationReportSet::VerificationReportSet(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::VerificationReportSet)
{
    ui->setupUi(this);
    connect(ui->checkBox_Time, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Time_clicked);
    connect(ui->checkBox_Logo, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Logo_clicked);
    connect(ui->checkBox_Device, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Device_clicked);
    connect(ui->checkBox_Autograph, &QCheckBox::stateChanged, this, &VerificationReportSet::pt_Autograph_clicked);
    connect(ui->comboBox_Mode, &QComboBox::textActivated, this,
            &VerificationReportSet::pt_Mode_clicked);
    connect(ui->comboBox_Verifier, &QComboBox::textActivated, this,
            &VerificationReportSet::pt_Verifier_clicked);
    connect(ui->comboBox_Reviewer, &QComboBox::textActivated, this,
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
    showSigner(ui->comboBox_Verifier, loaded.Verifier);
    showSigner(ui->comboBox_Reviewer, loaded.Reviewer);
    ui->checkBox_Time->setChecked(loaded.Time);
    ui->checkBox_Logo->setChecked(loaded.Logo);
    if (m_verificationMode)
        ui->checkBox_Device->setChecked(loaded.Device);
    else
        ui->comboBox_Mode->setEnabled(loaded.Autograph);
    ui->checkBox_Device->setEnabled(m_verificationMode);

    // Only a user with a signature of his own sets the signatures; one
    // without is told where he gets one, or he could not find out.
    const bool withoutSignature = context && context->CurrentUser.Image.isEmpty();
    ui->label_NoSignature->setVisible(withoutSignature);
    if (withoutSignature) {
        ui->checkBox_Autograph->setEnabled(false);
        ui->comboBox_Mode->setEnabled(false);
        ui->comboBox_Verifier->setEnabled(false);
        ui->comboBox_Reviewer->setEnabled(false);
    }
}

// A signature the list does not hold (never chosen: "" on a fresh database,
// or its owner gone) prints as nobody: the list says so instead of naming
// its first signer or the one just picked.
void VerificationReportSet::showSigner(QComboBox* list, const QString& field)
{
    const int index = list->findText(field);
    list->setCurrentIndex(index >= 0 ? index : list->findText(StoredSignatures::none()));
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

QString VerificationReportSet::operatorName() const
{
    return m_context ? m_context->CurrentUser.Name : QString();
}

// A refusal recorded here changes nothing: an entry that cannot be stored is
// named to the user in this dialog.
void VerificationReportSet::audit(const QString& content)
{
    AuditedChange::noteShown(this, operatorName(), tr("报告管理"), content);
}

// A signature setting is stored with its entry at once, or not taken: the
// page writes its settings back only as it closes, and the entry must stand
// neither without them nor they without it.
bool VerificationReportSet::storeSetting(const QList<QPair<QString, QString>>& rows, const QString& entry)
{
    return AuditedChange::storeOrRefuse(
        this,
        [&] {
            for (const auto& row : rows)
                if (!Tool::modifySystemSet(row.first, row.second))
                    return false;
            return true;
        },
        operatorName(), tr("报告管理"), entry);
}

void VerificationReportSet::pt_Mode_clicked(QString text)
{
    if (!m_settings)
        return;
    const QString mode = Tool::UntranslateText(text);
    if (!storeSetting({{QStringLiteral("ReportSet_AutographMode"), mode}}, tr("设置签名方式：") + text)) {
        const QSignalBlocker quiet(ui->comboBox_Mode);
        ui->comboBox_Mode->setCurrentText(Tool::TranslateText(m_settings->AutographMode));
        return;
    }
    m_settings->AutographMode = mode;
    const bool electronic = m_settings->AutographMode == QStringLiteral("电子签名");
    ui->comboBox_Verifier->setEnabled(electronic);
    ui->comboBox_Reviewer->setEnabled(electronic);
}

void VerificationReportSet::confirmSignature(const QString& text, QString& field, QString& time,
                                             const QString& auditText, QComboBox* list)
{
    // The keys the field and its time are stored under.
    const bool verifier = &field == &m_settings->Verifier;
    const QString fieldKey = QLatin1String(verifier ? StoredSignatures::VerifierKey : StoredSignatures::ReviewerKey);
    const QString timeKey =
        QLatin1String(verifier ? StoredSignatures::VerifierTimeKey : StoredSignatures::ReviewerTimeKey);
    if (text == StoredSignatures::none()) {
        if (!storeSetting({{fieldKey, text}, {timeKey, QString()}}, auditText + text)) {
            showSigner(list, field);
            return;
        }
        field = text;
        time.clear();
        return;
    }
    const auto putBack = [&] { showSigner(list, field); };
    QList<Tool::Struct_UesrManagement> owners;
    if (!Tool::getUesrManagementAutograph(owners, text)) {
        putBack();
        return;
    }
    // The signature names one account; a text without an owner, or held by
    // two accounts of an older database, names nobody.
    if (owners.size() != 1) {
        const QString refusal = owners.isEmpty() ? tr("用户不存在") : tr("签名重复");
        audit(tr("拒绝%1（%2）").arg(auditText + text, refusal));
        Prompt::instance().information(this, tr("提示"), refusal + QLatin1Char('!'));
        dropLapsedSignatures(*m_settings);
        putBack();
        return;
    }
    QString password;
    // Whatever is not taken, the list shows what the record holds: what it
    // shows is what the report prints.
    if (!Prompt::instance().getText(this, tr("密码"), tr("请输入用户密码："), QLineEdit::Password, password)) {
        putBack();
        return;
    }
    // The password of the user whose signature goes on the report, counted
    // and locked in his own row like a login.
    const PasswordCheck::Result result =
        PasswordCheck::check(owners.first().Name, password, operatorName(), tr("报告管理"), auditText + text);
    if (result.sessionEnded)
        return;
    if (!result.accepted()) {
        Prompt::instance().information(this, tr("提示"), result.message);
        // A lock just made ends this signer's place in the record too.
        dropLapsedSignatures(*m_settings);
        putBack();
        return;
    }
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!storeSetting({{fieldKey, text}, {timeKey, now}}, auditText + text)) {
        putBack();
        return;
    }
    field = text;
    time = now;
}

void VerificationReportSet::pt_Verifier_clicked(QString text)
{
    if (m_settings)
        confirmSignature(text, m_settings->Verifier, m_settings->VerifierTime, tr("设置验证人："),
                         ui->comboBox_Verifier);
}

void VerificationReportSet::pt_Reviewer_clicked(QString text)
{
    if (m_settings)
        confirmSignature(text, m_settings->Reviewer, m_settings->ReviewerTime, tr("设置审核人："),
                         ui->comboBox_Reviewer);
}
