#pragma once

#include "PasswordCheck.h"
#include "Tool.h"

#include <QDialog>

class QCloseEvent;
struct SystemContext;

namespace Ui {
class Login;
}

// Identifies the user at start. Returns only after a successful login, whose
// audit entry is then stored; every other way out ends the program.
class Login : public QDialog
{
    Q_OBJECT

public:
    explicit Login(QWidget* parent = nullptr);
    ~Login() override;

    void SetSystemContext(SystemContext* context);

public slots:
    void Login_Clicked();
    void Forget_Clicked();
    void Cancle_Clicked();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();
    void resetPassword(const QString& name);
    void upgradeLegacyPassword(const QString& password);
    // wrong: the message of a wrong password or answer.
    void refuse(const PasswordCheck::Result& check, const QString& wrong, const QString& lockedNow);
    bool refuseAccount(const Tool::Struct_UesrManagement& user);

    Ui::Login* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
};
