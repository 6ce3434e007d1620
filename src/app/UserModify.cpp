#include "UserModify.h"

#include "AuditedChange.h"
#include "PasswordCheck.h"
#include "PasswordRule.h"
#include "Prompt.h"
#include "StoredSignatures.h"
#include "SystemContext.h"
#include "UserRights.h"
#include "ui_UserModify.h"

#include <QCheckBox>
#include <QDateTime>
#include <QRegularExpressionValidator>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

UserModify::UserModify(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::UserModify)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    m_states = QStringList{QStringLiteral("正常"), QStringLiteral("锁定")};
    m_questions = QStringList{tr("你的小学老师名字是？"), tr("你最喜欢的颜色是？"), tr("你的家乡是哪里？")};
    ui->lineEdit_PasswordTime->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]+$")), this));
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &UserModify::pt_Save_clicked);
    connect(ui->comboBox_Rights, &QComboBox::currentTextChanged, this,
            &UserModify::cb_Rights_clicked);
}

UserModify::~UserModify()
{
    delete ui;
}

bool UserModify::ownRecord() const
{
    return m_record.Name == m_context->CurrentUser.Name;
}

// Everyone may save his own record. Another account may be changed by an
// administrator, or by a supervisor when it is an operator's, and only when
// the editor holds every right that account holds: setting its password
// would otherwise hand the editor rights he was never given.
bool UserModify::mayEdit() const
{
    if (ownRecord())
        return true;
    const Tool::Struct_UesrManagement& editor = m_context->CurrentUser;
    const QString role = editor.Rights;
    const bool byRole = role == QStringLiteral("管理员")
        || (role == QStringLiteral("主管") && m_record.Rights == QStringLiteral("操作员"));
    return byRole && holdsEveryRightOf(editor, m_record);
}

bool UserModify::holdsEveryRightOf(const Tool::Struct_UesrManagement& editor,
                                   const Tool::Struct_UesrManagement& account)
{
    for (const UserRights::Box& entry : UserRights::boxes()) {
        if (account.*(entry.flag) && !(editor.*(entry.flag)))
            return false;
    }
    return true;
}

// Below the administrators, one's own account keeps what only those above
// may set: expiry, state and password ageing, and for an operator also the
// rights.
bool UserModify::ownLimits() const
{
    return ownRecord() && m_context->CurrentUser.Rights != QStringLiteral("管理员");
}

bool UserModify::ownRightsFixed() const
{
    return ownLimits() && m_context->CurrentUser.Rights != QStringLiteral("主管");
}

void UserModify::SetSystemContext(SystemContext* context, Tool::Struct_UesrManagement user)
{
    m_context = context;
    m_record = user;
    ui->comboBox_Problem->addItems(m_questions);
    ui->comboBox_State->addItems(Tool::TranslateList(m_states));
    const QStringList roles = UserRights::grantableRoles(m_context->CurrentUser.Rights);
    ui->comboBox_Rights->addItems(Tool::TranslateList(roles));
    if (roles.isEmpty()) {
        ui->comboBox_Rights->setEnabled(false);
        ui->lineEdit_ExpirationDate->setEnabled(false);
    }
    ui->lineEdit_ExpirationDate->setInputMask(QStringLiteral("0000-00-00 00:00:00"));

    ui->lineEdit_Name->setText(m_record.Name);
    ui->comboBox_Problem->setCurrentText(m_record.Problem);
    ui->comboBox_State->setCurrentText(Tool::TranslateText(m_record.State));
    ui->comboBox_Rights->setCurrentText(Tool::TranslateText(m_record.Rights));
    ui->lineEdit_ExpirationDate->setText(m_record.ExpirationDate);
    ui->lineEdit_Remarks->setText(m_record.Remarks);
    ui->lineEdit_Autograph->setText(m_record.Image);
    ui->checkBox_PasswordCycle->setChecked(m_record.PasswordCycle);
    ui->lineEdit_PasswordTime->setText(m_record.PasswordLong);
    UserRights::showFlags(this, m_record);

    // Nobody raises his own role; the default account keeps its role.
    if (m_record.Name == QStringLiteral("Admin") || ownRecord())
        ui->comboBox_Rights->setEnabled(false);
    if (m_record.Name != QStringLiteral("Admin"))
        ui->lineEdit_Autograph->setEnabled(false);
    limitBoxes();
    if (ownLimits()) {
        ui->lineEdit_ExpirationDate->setEnabled(false);
        ui->comboBox_State->setEnabled(false);
        ui->checkBox_PasswordCycle->setEnabled(false);
        ui->lineEdit_PasswordTime->setEnabled(false);
    }
    ui->pushButton_Save->setEnabled(mayEdit());
}

void UserModify::limitBoxes()
{
    UserRights::limitToGranter(this, m_context->CurrentUser, false, ownRecord());
    if (ownRightsFixed()) {
        for (const UserRights::Box& entry : UserRights::boxes())
            if (QCheckBox* check = findChild<QCheckBox*>(QStringLiteral("checkBox_") + QLatin1String(entry.name)))
                check->setEnabled(false);
    }
}

void UserModify::cb_Rights_clicked(QString role)
{
    UserRights::applyPreset(this, UserRights::presetRole(Tool::UntranslateText(role)),
                            UserRights::PresetScope::KeepReportBoxes);
    if (m_context) {
        // Rights the editor lacks keep what the account already holds.
        for (const UserRights::Box& entry : UserRights::boxes()) {
            if (!(m_context->CurrentUser.*(entry.flag)))
                if (QCheckBox* check = findChild<QCheckBox*>(QStringLiteral("checkBox_") + QLatin1String(entry.name)))
                    check->setChecked(m_record.*(entry.flag));
        }
        limitBoxes();
    }
}

void UserModify::pt_Save_clicked()
{
    Prompt& prompt = Prompt::instance();
    if (!mayEdit()) {
        prompt.warning(this, m_warning, tr("当前用户没有权限使用该功能！"));
        return;
    }
    const QString now = QDateTime::currentDateTime().toString(kTimeFormat);
    const QString operatorName = m_context->CurrentUser.Name;
    const QString imageBefore = m_record.Image;
    Tool::Struct_UesrManagement r = m_record;
    QStringList entries;

    const QString password = ui->lineEdit_Password->text();
    if (!password.isEmpty()) {
        r.Password = password;
        r.PasswordTime = now;
        entries << tr("修改用户密码");
    }
    if (ui->comboBox_Rights->count() > 0 && ui->comboBox_Rights->isEnabled()) {
        const QString role = Tool::UntranslateText(ui->comboBox_Rights->currentText());
        if (role != r.Rights)
            entries << tr("修改用户权限为：") + role;
        r.Rights = role;
    }
    const QString state = ownLimits() ? r.State : Tool::UntranslateText(ui->comboBox_State->currentText());
    if (state != r.State)
        entries << tr("修改用户状态为：") + state;
    r.State = state;
    r.ExpirationDate = ui->lineEdit_ExpirationDate->text();
    if (r.State == QStringLiteral("正常"))
        r.ErrorsNumber = QStringLiteral("0");
    const QString problem = ui->comboBox_Problem->currentText();
    const QString answer = ui->lineEdit_Answer->text();
    const bool questionChanged = problem != r.Problem;
    r.Problem = problem;
    if (!answer.isEmpty())
        r.Answer = answer;
    r.Remarks = ui->lineEdit_Remarks->text();
    if (ui->lineEdit_Autograph->text() != r.Image)
        entries << tr("修改电子签名为：") + ui->lineEdit_Autograph->text();
    r.Image = ui->lineEdit_Autograph->text();
    r.PasswordCycle = ui->checkBox_PasswordCycle->isChecked();
    r.PasswordLong = ui->lineEdit_PasswordTime->text();
    UserRights::readFlags(this, r);
    if (ownLimits()) {
        r.ExpirationDate = m_record.ExpirationDate;
        r.State = m_record.State;
        r.ErrorsNumber = m_record.ErrorsNumber;
        r.PasswordCycle = m_record.PasswordCycle;
        r.PasswordLong = m_record.PasswordLong;
    }
    if (ownRightsFixed()) {
        for (const UserRights::Box& entry : UserRights::boxes())
            r.*(entry.flag) = m_record.*(entry.flag);
    }

    // A new question needs its own answer; the old answer belongs to the old one.
    if (r.Name.isEmpty() || (!password.isEmpty() && !PasswordRule::acceptable(password)) || r.Problem.isEmpty()
        || r.Answer.isEmpty() || (questionChanged && answer.isEmpty()) || r.PasswordLong.isEmpty()
        || r.Rights.isEmpty()) {
        prompt.warning(this, m_warning, tr("请输入正确的参数！"));
        return;
    }
    // A signature names one account, as on adding one.
    if (!r.Image.isEmpty() && r.Image != imageBefore) {
        QList<Tool::Struct_UesrManagement> owners;
        Tool::getUesrManagementAutograph(owners, r.Image);
        for (const Tool::Struct_UesrManagement& owner : owners) {
            if (owner.Name != r.Name) {
                prompt.warning(this, m_warning, tr("签名重复!"));
                return;
            }
        }
    }
    // The form shows the row as it was read when it opened. A lock or a
    // count stored since (a password check of this or another program) stands
    // unless this save sets the state itself: else saving a remark would
    // unlock the account, and without an entry saying so.
    const bool stateSet = !ownLimits() && r.State != m_record.State;
    // A row that vanished meanwhile changes nothing: no success to report.
    bool found = false;
    const bool saved = Tool::runInTransaction([&] {
        QList<Tool::Struct_UesrManagement> stored;
        if (!Tool::getUesrManagement(stored, r.Name) || stored.isEmpty())
            return false;
        found = true;
        if (ownLimits() || (!stateSet && stored.first().State != m_record.State)) {
            r.State = stored.first().State;
            r.ErrorsNumber = stored.first().ErrorsNumber;
        }
        // A count of three locks the account while the list still shows it
        // open: setting the count back to 0 unlocks it, and is audited so.
        QStringList written = entries;
        if (!stateSet && r.State == QStringLiteral("正常") && PasswordCheck::lockedByCount(stored.first())
            && !PasswordCheck::lockedByCount(r))
            written << tr("修改用户状态为：") + r.State;
        // A signature chosen for the reports was confirmed by this account
        // as it was: a new text, a lock or an expiry ends it.
        const QDateTime expiry = QDateTime::fromString(r.ExpirationDate, kTimeFormat);
        const bool signingEnds = r.State == QStringLiteral("锁定") || !expiry.isValid()
                                 || expiry < QDateTime::currentDateTime();
        if (!Tool::modifyUesrManagement(r) || Tool::changedRows() == 0)
            return false;
        for (const QString& entry : written) {
            if (!Tool::appendAuditLog(operatorName, tr("用户管理"), entry))
                return false;
        }
        return (imageBefore == r.Image && !signingEnds) || StoredSignatures::clearOwnedBy(imageBefore);
    });
    if (!saved) {
        // The database refused the row or an entry of it: nothing of the
        // change is kept, and the user learns why.
        if (found)
            AuditedChange::refuse(this);
        else
            prompt.warning(this, m_warning, tr("修改数据失败!"));
        return;
    }

    QList<Tool::Struct_UesrManagement> stored;
    if (Tool::getUesrManagement(stored, r.Name) && !stored.isEmpty())
        r = stored.first();
    m_record = r;
    if (r.Name == m_context->CurrentUser.Name)
        m_context->CurrentUser = r;
    prompt.information(this, m_info, tr("数据修改成功!"));
    accept();
}
