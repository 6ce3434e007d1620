/*
 * Decides a login attempt from the stored account (missing, expired, locked, wrong password or
 * accepted) and keeps the failure count and the lock in the database. check() reads the account,
 * applies accountRefusal(), then verifies the password. On success it resets the count; on a wrong
 * password it audits the refusal and counts the failure through countFailure() in one transaction.
 * recordFailure() counts a failure on its own, and message() and reason() turn an outcome into the
 * text shown and the text logged.
 */
#include "PasswordCheck.h"

#include "StoredSignatures.h"

#include <QDateTime>
#include <QDebug>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kLocked = QStringLiteral("锁定");
}

PasswordCheck::Outcome PasswordCheck::accountRefusal(const Tool::Struct_UesrManagement& user)
{
    // A date that does not parse cannot prove the account valid.
    const QDateTime expiry = QDateTime::fromString(user.ExpirationDate, kTimeFormat);
    // Expiry is tested before the lock, so an account that is both expired and locked reports
    // Expired.
    if (!expiry.isValid() || expiry < QDateTime::currentDateTime())
        return Outcome::Expired;
    if (user.State == kLocked)
        return Outcome::Locked;
    return Outcome::Accepted;
}

QString PasswordCheck::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Accepted:
        return QString();
    case Outcome::Wrong:
        return tr("密码错误!");
    case Outcome::LockedNow:
        return tr("密码3次错误，用户已被锁定!");
    case Outcome::Locked:
        return tr("用户已被锁定!");
    case Outcome::Expired:
        return tr("用户已过期!");
    case Outcome::Missing:
        // Missing leaves the switch, so it and any value not listed give the missing-user message.
        break;
    }
    return tr("用户不存在!");
}

QString PasswordCheck::reason(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Wrong:
    case Outcome::LockedNow:
        return tr("密码错误");
    case Outcome::Locked:
        return tr("用户已被锁定");
    case Outcome::Expired:
        return tr("用户已过期");
    default:
        return tr("用户不存在");
    }
}

bool PasswordCheck::countFailure(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                 const QString& category, const QString& lockContent, bool& locked)
{
    // The stored count is of earlier failures: at 0 or 1 this attempt stores 1 or 2. At 2 this is
    // the third failure, so the count returns to 0, the state becomes kLocked, the lock is audited
    // and the account's signatures are cleared. A count text that does not parse reads as 0.
    const int errors = user.ErrorsNumber.toInt();
    locked = errors >= 2;
    if (!locked)
        return Tool::modifyUesrManagementErrorsNumber(user.Name, QString::number(errors + 1), QString());
    if (!Tool::modifyUesrManagementErrorsNumber(user.Name, QStringLiteral("0"), kLocked)
        || !Tool::appendAuditLog(typedBy, category, lockContent))
        return false;
    StoredSignatures::clearOwnedBy(user.Image);
    return true;
}

bool PasswordCheck::recordFailure(const QString& name, const QString& typedBy, const QString& category,
                                  const QString& lockContent)
{
    QList<Tool::Struct_UesrManagement> users;
    // An unknown name counts nothing and reports no lock.
    if (!Tool::getUesrManagement(users, name) || users.isEmpty())
        return false;
    bool locked = false;
    // The count, the lock, its audit entry and the end of the account's
    // signatures stand or fall together.
    if (!Tool::runInTransaction([&] { return countFailure(users.first(), typedBy, category, lockContent, locked); })) {
        qDebug() << "修改数据失败！";
        return false;
    }
    // True only when this failure locked the account and the transaction succeeded.
    return locked;
}

PasswordCheck::Result PasswordCheck::check(const QString& name, const QString& password, const QString& typedBy,
                                           const QString& category, const QString& purpose)
{
    Result result;
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty()) {
        result.outcome = Outcome::Missing;
    } else {
        const Tool::Struct_UesrManagement& user = users.first();
        result.outcome = accountRefusal(user);
        if (result.outcome == Outcome::Accepted) {
            if (Tool::verifyPassword(password, user.Password)) {
                // A correct password resets a non-zero count; if storing that reset fails, the
                // login is still accepted.
                if (user.ErrorsNumber != QStringLiteral("0")
                    && !Tool::modifyUesrManagementErrorsNumber(name, QStringLiteral("0"), QString()))
                    qDebug() << "修改数据失败！";
                return result;
            }
            result.outcome = Outcome::Wrong;
        }
    }
    result.message = message(result.outcome);
    // Every refusal is audited with the purpose, the name and the logged reason.
    const QString refusal = tr("拒绝%1（用户%2：%3）").arg(purpose, name, reason(result.outcome));
    if (result.outcome != Outcome::Wrong) {
        // A refusal other than a wrong password counts no failure, so only the audit entry is
        // written.
        Tool::writeAuditLog(typedBy, category, refusal);
        return result;
    }
    bool locked = false;
    // The refusal entry and the failure count are written in one transaction.
    const bool stored = Tool::runInTransaction([&] {
        return Tool::appendAuditLog(typedBy, category, refusal)
            && countFailure(users.first(), typedBy, category, tr("密码3次错误锁定用户：") + name, locked);
    });
    if (!stored)
        qDebug() << "修改数据失败！";
    // The outcome becomes LockedNow only when the transaction succeeded; otherwise the caller sees
    // a plain Wrong.
    if (stored && locked) {
        result.outcome = Outcome::LockedNow;
        result.message = message(result.outcome);
    }
    return result;
}
