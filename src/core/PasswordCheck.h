#pragma once

#include "Tool.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

// Every password the program asks for (the login, the lock screen, a
// password asked again before an action, a signature placed on a report)
// and the security answer of a forgotten password are checked here against
// the stored row, by one rule:
//
// The attempt is counted in the account's row first (ErrorsNumber + 1) and
// committed; only then is the secret compared. When the count cannot be
// stored (a full disk, a read-only file, another program holding the
// database), nothing is compared and the attempt is refused as not
// recorded. The right secret sets the count back to 0, in one commit with
// the entry its caller records for it (the login's "用户登录:"), and counts
// only once that commit is made: otherwise it too is refused as not
// recorded, so nobody gets in without his entry, and its count is set back
// to what it was before it (where that write is taken), since a right
// secret is no wrong attempt. A wrong one leaves the
// count standing, and the third locks the account. An account whose stored
// count has reached three is locked whatever its state says, so a lock
// whose own write failed still holds, and nothing about the attempts lives
// in this program's memory: another start, or another program on the same
// database, gets no guess more.
//
// The attempt that brings the count to three is the one exception to the
// order: it is compared while its count is still uncommitted, and the right
// secret's reset and entry commit with that count or the attempt is refused
// as not recorded (its result is then thrown away). So a count of three that is
// committed was always made by a wrong entry, never by a right one whose
// reset could not be written, and the next attempt that finds such a count
// with the state still "正常" stores the lock with the entry for three
// wrong entries, from the database alone.
//
// An account that is removed, locked or expired is refused without a
// count. A lock is audited and takes the account's signature off the
// reports; a lock of the logged-in user's own account ends the session, as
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
        NotRecorded,  // the count (nothing was compared), or the right secret's reset and entry, not stored
    };

    struct Result
    {
        Outcome outcome = Outcome::Missing;
        QString message;  // for the user; empty when accepted
        int triesLeft = 0;          // wrong entries left before the lock (Wrong)
        bool sessionEnded = false;  // the program was told to end: return at once
        bool recorded = true;       // false: an entry of this attempt could not be stored
        QString writeError;         // the driver's words for the first write of it that failed
        // The account as this attempt read it, with the count and state it
        // left (Accepted, Wrong, LockedNow).
        Tool::Struct_UesrManagement user;
        bool accepted() const { return outcome == Outcome::Accepted; }
    };

    // name: the account whose password is asked; typedBy: the logged-in
    // user at the keyboard (operator of the audit entries); category: the
    // caller's audit category; purpose: what the password was asked for,
    // as the audit names it ("删除验证报告：A01"). Each refusal is audited.
    // When the check locks the account of typedBy himself, the session ends
    // here (audited). Never called inside a transaction of the caller's:
    // the count has to be committed before the comparison is acted on.
    static Result check(const QString& name, const QString& password, const QString& typedBy,
                        const QString& category, const QString& purpose);

    enum class Secret
    {
        Password,
        Answer,  // the security answer of a forgotten password
    };
    // Before anybody is logged in: the account's own name is the operator,
    // refusals are not audited one by one, the lock is, with lockContent
    // under "用户登录"; acceptedContent, when given, is the entry under
    // "用户登录" that the right secret's reset commits with.
    static Result login(const QString& name, const QString& typed, Secret secret, const QString& lockContent,
                        const QString& acceptedContent = QString());

    // Expired (also an expiry that does not parse) or locked (by its state,
    // or by a stored count that has reached three), else Accepted.
    static Outcome accountRefusal(const Tool::Struct_UesrManagement& user);
    // Its stored count has reached three (or is no number), whatever its
    // state says.
    static bool lockedByCount(const Tool::Struct_UesrManagement& user);
    static QString message(Outcome outcome);
    // The refusal of an attempt that could not be counted; added, after
    // the refusal itself, when one of its entries could not be written.
    // writeError, the driver's words for the failed write, follows on a line
    // of its own when there are any.
    static QString notRecordedMessage(const QString& writeError = QString());

    // Ends the program for the logged-in user name after his own account was
    // locked by a wrong re-entry, with its audit entry.
    static void endSession(const QString& name);

    // Compares a typed secret with its stored form; Tool::verifyPassword
    // unless a test installed another (an empty one goes back to it).
    // Returns the one installed before.
    using Comparison = std::function<bool(const QString& typed, const QString& stored)>;
    static Comparison installComparison(Comparison comparison);

private:
    struct Attempt
    {
        QString name;
        QString typed;
        Secret secret = Secret::Password;
        QString typedBy;
        QString category;
        QString purpose;  // empty: refusals are not audited one by one
        QString lockContent;
        QString acceptedContent;  // empty: the right secret has no entry of its own
    };
    static Result attempt(const Attempt& a);
    // The entry of a right secret, inside the commit of its reset.
    static bool appendAccepted(const Attempt& a);
    // Notes a failed write of the attempt in the log and in result.
    static void writeFailed(Result& result);
    static QString reason(Outcome outcome);
    // Sets the count of a right secret refused as not recorded back to
    // before, unless the stored count moved on from counted meanwhile.
    static void uncount(const QString& name, const QString& counted, const QString& before);
    // Stores the lock of the account with its entry, then clears its
    // signatures; false when the lock or its entry was not stored (error:
    // the driver's words for it).
    static bool lock(Tool::Struct_UesrManagement& user, const Attempt& a, QString& error);
    // After a lock: the account's signatures leave the report settings; a
    // failure is audited, the print drops them anyway.
    static void clearSignatures(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                const QString& category);
};
