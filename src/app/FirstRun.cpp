/*
 * Dialog that collects the first administrator's password, a security question picked from a fixed
 * list and its answer. It checks them on OK and keeps them for the getters once the dialog is
 * accepted. The static administrator() turns such values into a complete account record without
 * needing a dialog instance.
 */
#include "FirstRun.h"

#include "PasswordRule.h"
#include "Prompt.h"
#include "UserRights.h"
#include "ui_FirstRun.h"

#include <QDateTime>

FirstRun::FirstRun(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FirstRun)
{
    ui->setupUi(this);
    // problem() returns this combo's current text, so the question is kept in the words of the
    // translation active when the dialog ran.
    ui->comboBox_Problem->addItems({tr("你的小学老师名字是？"), tr("你最喜欢的颜色是？"), tr("你的家乡是哪里？")});
    connect(ui->btn_OK, &QPushButton::clicked, this, &FirstRun::pt_OK_clicked);
    connect(ui->btn_Cancle, &QPushButton::clicked, this, &FirstRun::reject);
}

FirstRun::~FirstRun()
{
    delete ui;
}

QString FirstRun::password() const
{
    return m_password;
}

QString FirstRun::problem() const
{
    return m_problem;
}

QString FirstRun::answer() const
{
    return m_answer;
}

Tool::Struct_UesrManagement FirstRun::administrator(const QString& password, const QString& problem,
                                                    const QString& answer)
{
    // Taken once, so RegistrationTime and PasswordTime carry the same second; the ten-year expiry
    // reads the clock again.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Tool::Struct_UesrManagement user;
    user.Name = QStringLiteral("Admin");
    user.Password = password;
    user.Rights = QStringLiteral("管理员");
    user.State = QStringLiteral("正常");
    user.RegistrationTime = now;
    user.ExpirationDate =
        QDateTime::currentDateTime().addYears(10).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    user.ErrorsNumber = QStringLiteral("0");
    user.Problem = problem.isEmpty() ? QStringLiteral("初始用户") : problem;
    user.Answer = problem.isEmpty() ? QString() : answer;
    user.PasswordCycle = false;
    user.PasswordLong = QStringLiteral("180");
    user.PasswordTime = now;
    UserRights::setAllRights(user, true);
    return user;
}

// Checks run in order and the first failure warns and returns, leaving the dialog open and the
// members unchanged; only when all pass are the members written and accept() called, so the
// getters hold input only after an Accepted exec.
void FirstRun::pt_OK_clicked()
{
    const QString password = ui->lineEdit_Password->text();
    if (!PasswordRule::acceptable(password)) {
        Prompt::instance().warning(this, tr("警告"), tr("密码不能为空，首尾不能有空格，最多10个字符！"));
        return;
    }
    if (password != ui->lineEdit_Confirm->text()) {
        Prompt::instance().warning(this, tr("警告"), tr("两次输入的密码不一致！"));
        return;
    }
    if (ui->lineEdit_Answer->text().isEmpty()) {
        Prompt::instance().warning(this, tr("警告"), tr("请输入密保问题的答案！"));
        return;
    }
    m_password = password;
    m_problem = ui->comboBox_Problem->currentText();
    m_answer = ui->lineEdit_Answer->text();
    accept();
}
