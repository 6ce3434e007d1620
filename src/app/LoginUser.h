#pragma once

#include <QDialog>

class QCloseEvent;
struct SystemContext;

namespace Ui {
class LoginUser;
}

// Asks the logged-in user for his password again: before a protected action
// (check mode) or to leave the idle lock (lock mode). The third wrong
// password ends the program: on the lock screen the third in this dialog,
// before an action the third in a row counted in the account, which it
// also locks.
class LoginUser : public QDialog
{
    Q_OBJECT

public:
    explicit LoginUser(QWidget* parent = nullptr);
    ~LoginUser() override;

    void SetSystemContext(SystemContext* context, bool lockMode);

public slots:
    void Login_Clicked();
    void Cancle_Clicked();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool mayLeave();
    void checkBeforeAction(const QString& password);
    QString triesLeftText(int left) const;

    Ui::LoginUser* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    bool m_lockMode = false;
    bool m_busy = false;
    bool m_verified = false;
    int m_wrong = 0;
};
