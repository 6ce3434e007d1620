#include "LoginUser.h"

#include "ExitHook.h"
#include "PasswordCheck.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_LoginUser.h"

#include <QCloseEvent>
#include <QDateTime>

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

void LoginUser::Login_Clicked()
{
    if (m_busy)
        return;
    m_busy = true;
    const QString password = ui->lineEdit_UserPassword->text().trimmed();
    // The stored row decides, not the copy kept since the login: a password
    // changed or an account locked or removed meanwhile counts at once.
    QString refusal;
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, m_context->CurrentUser.Name) || users.isEmpty()) {
        refusal = tr("用户名错误!");
    } else {
        const Tool::Struct_UesrManagement& stored = users.first();
        const PasswordCheck::Outcome account = PasswordCheck::accountRefusal(stored);
        if (account != PasswordCheck::Outcome::Accepted)
            refusal = PasswordCheck::message(account);
        else if (Tool::verifyPassword(password, stored.Password)) {
            m_context->CurrentUser.Password = stored.Password;
            m_verified = true;
            accept();
            return;
        }
    }
    if (m_wrong >= 2) {
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("用户退出"), tr("用户验证密码错误退出软件"));
        ExitHook::exitProgram(0);
        return;
    }
    ++m_wrong;
    // A refused account counts as a wrong entry, so the lock screen still
    // ends the program after the third.
    Prompt::instance().warning(this, m_warning,
                               refusal.isEmpty()
                                   ? tr("密码错误,再输错") + QString::number(3 - m_wrong) + tr("次软件将会退出!")
                                   : refusal);
    m_busy = false;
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
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("用户退出"), tr("锁屏验证退出软件"));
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
