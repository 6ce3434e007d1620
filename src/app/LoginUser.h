#pragma once

#include <QDialog>

class QCloseEvent;
struct SystemContext;

namespace Ui {
class LoginUser;
}

// Asks the logged-in user for his password again: before a protected action
// (check mode) or to leave the idle lock (lock mode). Wrong passwords count
// in the account in both modes, as every password asked again does: the
// third in a row locks it and ends the program. The right one opens only
// once its count's reset is stored (leaving the lock writes no entry of its
// own): else the dialog stays, refused as not recorded.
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
    QString triesLeftText(int left) const;

    Ui::LoginUser* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    bool m_lockMode = false;
    bool m_busy = false;
    bool m_verified = false;
    // Lock mode: refusals of an account that was locked, expired or removed
    // meanwhile, which no password counts against.
    int m_refused = 0;
};
