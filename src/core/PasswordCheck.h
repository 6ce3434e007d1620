#pragma once

#include "Tool.h"

#include <QCoreApplication>
#include <QString>

// Every password asked again after the login (a signature placed on a
// report, a deletion confirmed, the lock screen) is checked here against the
// stored row, the way the login checks it: an account that is removed,
// locked or expired is refused, wrong entries count in the account's row,
// the third in a row locks it, and every refusal and every lock is audited.
// A lock also takes the account's signature off the reports. A lock of the
// logged-in user's own account ends the session, as the third wrong
// re-entry always did: every guarded action would be refused from then on.
//
// The check fails closed: a wrong entry whose count or audit entry the
// database refuses is still refused and counted, in this program's memory,
// and the user is told it could not be recorded. Those counts join the
// stored one at the next entry that can be written; a lock that could not be
// written holds in memory and is written by the next check of the account
// that can write it.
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
        bool recorded = true;       // false: the refusal is only counted in memory
        bool accepted() const { return outcome == Outcome::Accepted; }
    };

    // name: the account whose password is asked; typedBy: the logged-in
    // user at the keyboard (operator of the audit entries); category: the
    // caller's audit category; purpose: what the password was asked for,
    // as the audit names it ("删除验证报告：A01"). When the check locks the
    // account of typedBy himself, the session ends here (audited).
    static Result check(const QString& name, const QString& password, const QString& typedBy,
                        const QString& category, const QString& purpose);

    // Expired (also an expiry that does not parse) or locked (stored, or
    // held in memory because the lock could not be written), else Accepted.
    static Outcome accountRefusal(const Tool::Struct_UesrManagement& user);
    static QString message(Outcome outcome);
    // Told, after the refusal itself, when the refusal could not be written.
    static QString notRecordedMessage();

    // Counts one wrong entry in the row of name (read afresh) without an
    // entry of its own; the third locks the account, audited with
    // lockContent. Outcome Wrong or LockedNow, Missing without a row.
    static Result recordFailure(const QString& name, const QString& typedBy, const QString& category,
                                const QString& lockContent);

    // The right password given where no check() runs (the login, a new
    // password set with the right security answer): the wrong entries
    // counted in memory end with it, as the stored count does. A lock held
    // in memory stays.
    static void rightPassword(const QString& name);

    // Ends the program for the logged-in user name after his own account was
    // locked by a wrong re-entry, with its audit entry.
    static void endSession(const QString& name);

private:
    static QString reason(Outcome outcome);
    // Counts a wrong entry of user; refusal (may be empty) is its own audit
    // entry, written with the count.
    static Result countWrong(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                             const QString& category, const QString& refusal, const QString& lockContent);
    // Writes a lock held in memory, when there is one and the database
    // takes it now.
    static void storeHeldLock(Tool::Struct_UesrManagement& user);
    // After a stored lock: the account's signatures leave the report
    // settings; a failure is audited, the print drops them anyway.
    static void clearSignatures(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                const QString& category);
};
