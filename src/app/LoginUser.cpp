#include "LoginUser.h"

#include "AuditedChange.h"
#include "ExitHook.h"
#include "PasswordCheck.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_LoginUser.h"

#include <QCloseEvent>

LoginUser::LoginUser(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LoginUser)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    connect(ui->btn_Login, &QPushButton::clicked, this, &LoginUser::Login_Clicked);
    connect(ui->btn_Cancle, &QPushButton::clicked, this, &LoginUser::Cancle_Clicked);
}

LoginUser::~LoginUser()
{
    delete ui;
}

void LoginUser::SetSystemContext(SystemContext* context, bool lockMode)
{
    m_context = context;
    m_lockMode = lockMode;
    ui->label->setText(m_context->CurrentUser.Name + tr("请输入密码："));
}

// The stored row decides, not the copy kept since the login: a password
// changed or an account locked or removed meanwhile counts at once. Every
// attempt is counted in the account before it is compared, so leaving the
// dialog, opening a new one or starting the program again gives no guess
// more.
void LoginUser::Login_Clicked()
{
    if (m_busy)
        return;
    m_busy = true;
    const QString password = ui->lineEdit_UserPassword->text().trimmed();
    const QString name = m_context->CurrentUser.Name;
    const PasswordCheck::Result check =
        PasswordCheck::check(name, password, name, tr("用户登录"), tr("用户验证"));
    if (check.sessionEnded)
        return;
    if (check.accepted()) {
        m_context->CurrentUser.Password = check.user.Password;
        m_verified = true;
        accept();
        return;
    }
    QString refusal = check.message;
    if (check.outcome == PasswordCheck::Outcome::Wrong) {
        refusal = triesLeftText(check.triesLeft);
        if (!check.recorded)
            refusal += QLatin1Char('\n') + PasswordCheck::notRecordedMessage(check.writeError);
    } else if (check.outcome == PasswordCheck::Outcome::NotRecorded) {
        // Nothing was compared, so nothing was guessed: the lock screen
        // waits until the attempt can be counted again.
    } else if (m_lockMode && ++m_refused >= 3) {
        // The lock screen is left only with the right password or by ending
        // the program; an account that cannot log in ends it at the third.
        // Leaving changes no data: a lost entry is logged with its reason.
        AuditedChange::noteLogged(name, tr("用户退出"), tr("用户验证密码错误退出软件"));
        ExitHook::exitProgram(0);
        return;
    } else if (check.outcome == PasswordCheck::Outcome::Missing) {
        refusal.replace(PasswordCheck::message(check.outcome), tr("用户名错误!"));
    }
    Prompt::instance().warning(this, m_warning, refusal);
    m_busy = false;
}

QString LoginUser::triesLeftText(int left) const
{
    return tr("密码错误,再输错") + QString::number(left) + tr("次软件将会退出!");
}

void LoginUser::Cancle_Clicked()
{
    if (!m_lockMode) {
        QDialog::reject();
        return;
    }
    if (Prompt::instance().question(this, tr("退出程序"), tr("确认退出程序"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
        == QMessageBox::Yes) {
        AuditedChange::noteLogged(m_context->CurrentUser.Name, tr("用户退出"), tr("锁屏验证退出软件"));
        ExitHook::exitProgram(0);
    }
}

bool LoginUser::mayLeave()
{
    if (!m_lockMode || m_verified)
        return true;
    Prompt::instance().warning(this, m_warning, tr("请输入正确密码再退出!"));
    return false;
}

void LoginUser::reject()
{
    if (mayLeave())
        QDialog::reject();
}

void LoginUser::closeEvent(QCloseEvent* event)
{
    if (mayLeave())
        event->accept();
    else
        event->ignore();
}
