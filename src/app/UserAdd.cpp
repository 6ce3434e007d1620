/*
 * Builds a new account record from the form, checks it, and stores it together with its audit
 * entry. SetSystemContext must run before a save, because pt_Save_clicked reads the logged-in user
 * through the context. Changing the role reapplies that role's preset to every right box. The
 * boxes are then trimmed to what the logged-in user may grant.
 */
#include "UserAdd.h"

#include "AuditedChange.h"
#include "PasswordRule.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "UserRights.h"
#include "ui_UserAdd.h"

#include <QDateTime>
#include <QRegularExpressionValidator>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

UserAdd::UserAdd(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UserAdd)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    m_questions = QStringList{tr("你的小学老师名字是？"), tr("你最喜欢的颜色是？"), tr("你的家乡是哪里？")};
    // Accepts only whole numbers of two or more digits with no leading zero: "30" and "180" pass,
    // "7" and "07" do not.
    ui->lineEdit_PasswordTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]+$")), this));
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &UserAdd::pt_Save_clicked);
    connect(ui->comboBox_Rights, &QComboBox::currentTextChanged, this,
            &UserAdd::cb_Rights_clicked);
}

UserAdd::~UserAdd()
{
    delete ui;
}

void UserAdd::SetSystemContext(SystemContext* context)
{
    m_context = context;
    ui->comboBox_Problem->addItems(m_questions);
    ui->comboBox_Rights->addItems(
        Tool::TranslateList(UserRights::grantableRoles(m_context->CurrentUser.Rights)));
    // When the list is filled, adding the first item makes it current and fires cb_Rights_clicked,
    // which limits the boxes. An empty list fires nothing, so the limit is applied here.
    if (ui->comboBox_Rights->count() == 0)
        UserRights::limitToGranter(this, m_context->CurrentUser, true, false);
    ui->lineEdit_ExpirationDate->setInputMask(QStringLiteral("0000-00-00 00:00:00"));
    // The default expiry is ten years from now, in the same format the mask expects and the save
    // parses back.
    ui->lineEdit_ExpirationDate->setText(QDateTime::currentDateTime().addYears(10).toString(kTimeFormat));
}

void UserAdd::cb_Rights_clicked(QString role)
{
    UserRights::applyPreset(this, UserRights::presetRole(Tool::UntranslateText(role)),
                            UserRights::PresetScope::AllBoxes);
    // The guard lets the slot run before SetSystemContext without reaching through a null context.
    if (m_context)
        UserRights::limitToGranter(this, m_context->CurrentUser, true, false);
}

void UserAdd::pt_Save_clicked()
{
    Prompt& prompt = Prompt::instance();
    const QDateTime now = QDateTime::currentDateTime();
    Tool::Struct_UesrManagement& r = m_record;
    // The member is reset so that no field from an earlier save carries into this record.
    r = Tool::Struct_UesrManagement();
    r.Name = ui->lineEdit_Name->text();
    r.Password = ui->lineEdit_Password->text();
    r.Rights = Tool::UntranslateText(ui->comboBox_Rights->currentText());
    r.State = QStringLiteral("正常");
    r.RegistrationTime = now.toString(kTimeFormat);
    r.ExpirationDate = ui->lineEdit_ExpirationDate->text();
    r.ErrorsNumber = QStringLiteral("0");
    r.Problem = ui->comboBox_Problem->currentText();
    r.Answer = ui->lineEdit_Answer->text();
    r.Remarks = ui->lineEdit_Remarks->text();
    r.Image = ui->lineEdit_Autograph->text();
    r.PasswordCycle = ui->checkBox_PasswordCycle->isChecked();
    r.PasswordLong = ui->lineEdit_PasswordTime->text();
    // The password's age is counted from registration, so an ageing cycle starts when the account
    // is created.
    r.PasswordTime = r.RegistrationTime;
    UserRights::readFlags(this, r);

    // Only administrators and supervisors have roles to hand out.
    if (r.Rights.isEmpty()) {
        prompt.warning(this, m_warning, tr("当前用户没有权限使用该功能！"));
        return;
    }
    if (r.Name.isEmpty() || !PasswordRule::acceptable(r.Password) || r.Problem.isEmpty() || r.Answer.isEmpty()
        || r.PasswordLong.isEmpty()) {
        prompt.warning(this, m_warning, tr("请输入正确的参数！"));
        return;
    }
    const QDateTime expiry = QDateTime::fromString(r.ExpirationDate, kTimeFormat);
    // A partly typed date leaves blanks in the mask, does not parse and gets the same warning as a
    // past date. "2020-01-01 00:00:00" is refused once that time has passed.
    if (!expiry.isValid() || expiry < now) {
        prompt.warning(this, m_warning, tr("用户有效期小于当前时间！"));
        return;
    }
    // A signature may belong to one account only; an empty field skips the lookup.
    if (!r.Image.isEmpty()) {
        QList<Tool::Struct_UesrManagement> owners;
        Tool::getUesrManagementAutograph(owners, r.Image);
        if (!owners.isEmpty()) {
            prompt.warning(this, m_warning, tr("签名重复!"));
            return;
        }
    }
    // The account and its entry, or neither: an entry that cannot be stored
    // refuses the account with the database's reason.
    bool added = false;
    // added is set inside the callable. After a false result it tells a failed insert, which gets
    // the plain failure message, apart from a failure after the insert, which is refused with the
    // database's reason.
    if (!AuditedChange::store([&] { return added = Tool::addUesrManagement(r); }, m_context->CurrentUser.Name,
                              tr("用户管理"), tr("添加用户：") + r.Name)) {
        if (added)
            AuditedChange::refuse(this);
        else
            prompt.warning(this, m_warning, tr("添加数据失败!"));
        return;
    }
    prompt.information(this, m_info, tr("添加数据成功!"));
}
