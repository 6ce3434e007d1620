#pragma once

#include "Tool.h"

#include <QCoreApplication>
#include <QString>

// Every password asked again after the login (a signature placed on a
// report, a deletion confirmed) is checked here against the stored row, the
// way the login checks it: an account that is removed, locked or expired is
// refused, wrong entries count in the account's row, the third in a row
// locks it, and every refusal and every lock is audited. A lock also takes
// the account's signature off the reports. A lock of the logged-in user's
// own account ends the session, as the third wrong re-entry always did:
// every guarded action would be refused from then on.
class PasswordCheck
{
    Q_DECLARE_TR_FUNCTIONS(PasswordCheck)

public:
    PasswordCheck() = delete;

    enum class Outcome
    {
        Accepted,
        Wrong,      // counted, the account still open
        LockedNow,  // this wrong entry was the third
        Locked,
        Expired,
        Missing,
    };

    struct Result
    {
        Outcome outcome = Outcome::Missing;
        QString message;  // for the user; empty when accepted
        int triesLeft = 0;          // wrong entries left before the lock (Wrong)
        bool sessionEnded = false;  // the program was told to end: return at once
        bool accepted() const { return outcome == Outcome::Accepted; }
    };

    // name: the account whose password is asked; typedBy: the logged-in
    // user at the keyboard (operator of the audit entries); category: the
    // caller's audit category; purpose: what the password was asked for,
    // as the audit names it ("删除验证报告：A01"). When the check locks the
    // account of typedBy himself, the session ends here (audited).
    static Result check(const QString& name, const QString& password, const QString& typedBy,
                        const QString& category, const QString& purpose);

    // Expired (also an expiry that does not parse) or locked, else Accepted.
    static Outcome accountRefusal(const Tool::Struct_UesrManagement& user);
    static QString message(Outcome outcome);

    // Counts one wrong entry in the row of name (read afresh); the third
    // locks the account, audited with lockContent. True when it locked.
    static bool recordFailure(const QString& name, const QString& typedBy, const QString& category,
                              const QString& lockContent);

    // Ends the program for the logged-in user name after his own account was
    // locked by a wrong re-entry, with its audit entry.
    static void endSession(const QString& name);

private:
    static QString reason(Outcome outcome);
    // Inside a transaction: false when a row could not be written. errors:
    // the count of wrong entries stored by this call.
    static bool countFailure(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                             const QString& category, const QString& lockContent, bool& locked, int& errors);
};
