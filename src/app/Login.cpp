#include "Login.h"

#include "AuditedChange.h"
#include "ExitHook.h"
#include "PasswordCheck.h"
#include "PasswordRule.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_Login.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

Login::Login(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Login)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    connect(ui->btn_Login, &QPushButton::clicked, this, &Login::Login_Clicked);
    connect(ui->btn_Cancle, &QPushButton::clicked, this, &Login::Cancle_Clicked);
    connect(ui->btn_Forget, &QPushButton::clicked, this, &Login::Forget_Clicked);
}

Login::~Login()
{
    delete ui;
}

void Login::SetSystemContext(SystemContext* context)
{
    m_context = context;
    QList<Tool::Struct_UesrManagement> users;
    Tool::getUesrManagement(users, QString());
    ui->comboBox_UserName->clear();
    for (const auto& user : users)
        ui->comboBox_UserName->addItem(user.Name);
}

void Login::Login_Clicked()
{
    Prompt& prompt = Prompt::instance();
    const QString name = ui->comboBox_UserName->currentText().trimmed();
    const QString password = ui->lineEdit_UserPassword->text().trimmed();
    if (name.isEmpty()) {
        prompt.warning(this, m_warning, tr("请输入用户名!"));
        return;
    }
    if (password.isEmpty()) {
        prompt.warning(this, m_warning, tr("请输入密码!"));
        return;
    }
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty()) {
        prompt.warning(this, m_warning, tr("用户名错误!"));
        return;
    }
    Tool::Struct_UesrManagement& user = m_context->CurrentUser;
    user = users.first();

    if (refuseAccount(user))
        return;
    // The login's entry commits with the attempt's reset, or nobody is
    // logged in: the session never starts unrecorded.
    const PasswordCheck::Result check = PasswordCheck::login(name, password, PasswordCheck::Secret::Password,
                                                             tr("密码3次错误锁定用户：") + name, tr("用户登录:") + name);
    if (!check.accepted()) {
        // The password that locks says so: no further try is left to warn of.
        refuse(check, tr("密码错误,连续3次密码错误用户将会锁定!"), PasswordCheck::message(check.outcome));
        return;
    }
    user = check.user;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime expiry = QDateTime::fromString(user.ExpirationDate, kTimeFormat);
    if (now.date().daysTo(expiry.date()) <= 5)
        prompt.warning(this, m_warning, tr("请更新用户有效期,用户当前有效期为：") + user.ExpirationDate);
    if (user.PasswordCycle) {
        const QDateTime due = QDateTime::fromString(user.PasswordTime, kTimeFormat).addDays(user.PasswordLong.toInt());
        if (!due.isValid() || due < now)
            prompt.warning(this, m_warning, tr("密码已过期，请及时更新!"));
    }
    if (!Tool::isPasswordHash(user.Password))
        upgradeLegacyPassword(password);
    accept();
}

// A plain text from an older database: keep only its hash from now on. The
// row is read afresh, so that a count or a state stored since is kept, and
// a password changed meanwhile is not overwritten.
void Login::upgradeLegacyPassword(const QString& password)
{
    Tool::Struct_UesrManagement& user = m_context->CurrentUser;
    Tool::Struct_UesrManagement upgraded;
    const bool stored = Tool::runInTransaction([&] {
        QList<Tool::Struct_UesrManagement> rows;
        if (!Tool::getUesrManagement(rows, user.Name) || rows.isEmpty() || rows.first().Password != user.Password)
            return false;
        upgraded = rows.first();
        upgraded.Password = password;
        return Tool::modifyUesrManagement(upgraded) && Tool::changedRows() > 0;
    });
    QList<Tool::Struct_UesrManagement> rows;
    if (stored && Tool::getUesrManagement(rows, user.Name) && !rows.isEmpty())
        user = rows.first();
    else
        qDebug() << "修改数据失败！" << Tool::lastError();
}

// A refusal of the login or of the security answer. Both go through the one
// check: counted in the account before the comparison, the third in a row
// locks it.
void Login::refuse(const PasswordCheck::Result& check, const QString& wrong, const QString& lockedNow)
{
    QString text;
    switch (check.outcome) {
    case PasswordCheck::Outcome::Wrong:
    case PasswordCheck::Outcome::LockedNow:
        text = check.outcome == PasswordCheck::Outcome::LockedNow ? lockedNow : wrong;
        if (!check.recorded)
            text += QLatin1Char('\n') + PasswordCheck::notRecordedMessage(check.writeError);
        break;
    case PasswordCheck::Outcome::Missing:
        text = tr("用户名错误!");
        break;
    default:
        text = check.message;
        break;
    }
    Prompt::instance().warning(this, m_warning, text);
}

// The expiry and the lock hold for the forgotten-password path as for the
// login, or a locked account could be guessed at without end.
bool Login::refuseAccount(const Tool::Struct_UesrManagement& user)
{
    const PasswordCheck::Outcome refusal = PasswordCheck::accountRefusal(user);
    if (refusal == PasswordCheck::Outcome::Accepted)
        return false;
    Prompt::instance().warning(this, m_warning, PasswordCheck::message(refusal));
    return true;
}

void Login::Forget_Clicked()
{
    Prompt& prompt = Prompt::instance();
    const QString name = ui->comboBox_UserName->currentText().trimmed();
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty()) {
        prompt.warning(this, m_warning, tr("用户名错误!"));
        return;
    }
    const Tool::Struct_UesrManagement user = users.first();
    if (refuseAccount(user))
        return;
    // The initial account has no real question, and without a stored answer
    // any typed text would pass.
    if (user.Answer.isEmpty() || user.Problem == QStringLiteral("初始用户")) {
        prompt.warning(this, m_warning, tr("该用户没有设置密保问题，请联系管理员!"));
        return;
    }
    QString answer;
    if (!prompt.getText(nullptr, tr("忘记密码"), user.Problem, QLineEdit::Normal, answer))
        return;
    // The stored row decides, counted as a password is: the dialog may have
    // stood open while the count moved.
    const PasswordCheck::Result check =
        PasswordCheck::login(name, answer, PasswordCheck::Secret::Answer, tr("密保答案3次错误锁定用户：") + name);
    if (!check.accepted()) {
        refuse(check, tr("答案错误!"), tr("答案错误!"));
        return;
    }
    resetPassword(name);
}

void Login::resetPassword(const QString& name)
{
    Prompt& prompt = Prompt::instance();
    QString password;
    if (!prompt.getText(nullptr, tr("忘记密码"), tr("请输入新密码："), QLineEdit::Password, password))
        return;
    QString again;
    if (!prompt.getText(nullptr, tr("忘记密码"), tr("请再次输入新密码："), QLineEdit::Password, again))
        return;
    if (!PasswordRule::acceptable(password)) {
        prompt.warning(this, m_warning, tr("密码不能为空，首尾不能有空格，最多10个字符！"));
        return;
    }
    if (password != again) {
        prompt.warning(this, m_warning, tr("两次输入的密码不一致！"));
        return;
    }
    // Read and written in one transaction with its entry: a lock stored
    // meanwhile (by another program, or a count whose lock could not be
    // written) is not overwritten, a new password does not unlock it, and
    // a password whose entry cannot be stored is not changed.
    PasswordCheck::Outcome refusal = PasswordCheck::Outcome::Accepted;
    bool found = false;
    const bool stored = AuditedChange::store([&] {
        QList<Tool::Struct_UesrManagement> users;
        if (!Tool::getUesrManagement(users, name) || users.isEmpty())
            return false;
        Tool::Struct_UesrManagement user = users.first();
        refusal = PasswordCheck::accountRefusal(user);
        if (refusal != PasswordCheck::Outcome::Accepted)
            return false;
        user.Password = password;
        user.PasswordTime = QDateTime::currentDateTime().toString(kTimeFormat);
        user.ErrorsNumber = QStringLiteral("0");
        found = true;
        return Tool::modifyUesrManagement(user) && Tool::changedRows() > 0;
    }, name, tr("用户管理"), tr("修改用户密码"));
    if (!stored) {
        if (refusal != PasswordCheck::Outcome::Accepted)
            prompt.warning(this, m_warning, PasswordCheck::message(refusal));
        else if (found)  // the database refused the password or its entry
            AuditedChange::refuse(this);
        else
            prompt.warning(this, m_warning, tr("修改数据失败!"));
        return;
    }
    prompt.information(this, m_info, tr("密码修改成功!"));
}

void Login::Cancle_Clicked()
{
    leave();
}

void Login::reject()
{
    leave();
}

void Login::closeEvent(QCloseEvent* event)
{
    event->ignore();
    leave();
}

void Login::leave()
{
    ExitHook::exitProgram(0);
}
