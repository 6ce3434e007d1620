#include "PasswordCheck.h"

#include "AuditedChange.h"
#include "ExitHook.h"
#include "StoredSignatures.h"

#include <QDateTime>
#include <QDebug>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kLocked = QStringLiteral("锁定");
constexpr int kAllowedWrong = 3;

PasswordCheck::Comparison& installed()
{
    static PasswordCheck::Comparison comparison;
    return comparison;
}

bool compare(const QString& typed, const QString& stored)
{
    const PasswordCheck::Comparison& comparison = installed();
    return comparison ? comparison(typed, stored) : Tool::verifyPassword(typed, stored);
}

// An empty count is none (a row of an older program); one that is no
// number cannot prove the account open.
int storedCount(const Tool::Struct_UesrManagement& user)
{
    const QString text = user.ErrorsNumber.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok)
        return kAllowedWrong;
    return count > 0 ? count : 0;
}

// A statement that changed no row stored nothing.
bool setErrors(const QString& name, const QString& count, const QString& state)
{
    return Tool::modifyUesrManagementErrorsNumber(name, count, state) && Tool::changedRows() > 0;
}
}

PasswordCheck::Outcome PasswordCheck::accountRefusal(const Tool::Struct_UesrManagement& user)
{
    // A date that does not parse cannot prove the account valid.
    const QDateTime expiry = QDateTime::fromString(user.ExpirationDate, kTimeFormat);
    if (!expiry.isValid() || expiry < QDateTime::currentDateTime())
        return Outcome::Expired;
    // The third attempt is counted before it is compared: when its lock
    // could not be written, the count alone holds it.
    if (user.State == kLocked || lockedByCount(user))
        return Outcome::Locked;
    return Outcome::Accepted;
}

bool PasswordCheck::lockedByCount(const Tool::Struct_UesrManagement& user)
{
    return storedCount(user) >= kAllowedWrong;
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
    case Outcome::NotRecorded:
        return notRecordedMessage();
    case Outcome::Missing:
        break;
    }
    return tr("用户不存在!");
}

QString PasswordCheck::notRecordedMessage(const QString& writeError)
{
    const QString message = tr("本次尝试无法记录，请联系管理员！");
    if (writeError.isEmpty())
        return message;
    return message + QLatin1Char('\n') + tr("数据库报告：%1").arg(writeError);
}

void PasswordCheck::writeFailed(Result& result)
{
    const QString error = Tool::lastError();
    qDebug() << "修改数据失败！" << error;
    if (result.recorded)
        result.writeError = error;
    result.recorded = false;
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

PasswordCheck::Comparison PasswordCheck::installComparison(Comparison comparison)
{
    Comparison previous = std::move(installed());
    installed() = std::move(comparison);
    return previous;
}

void PasswordCheck::clearSignatures(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                    const QString& category)
{
    if (Tool::runInTransaction([&] { return StoredSignatures::clearOwnedBy(user.Image); }))
        return;
    qDebug() << "修改数据失败！" << Tool::lastError();
    // Records a change that did not happen: a lost entry is logged.
    AuditedChange::noteLogged(typedBy, category, tr("清除被锁定用户的电子签名失败：") + user.Name);
}

bool PasswordCheck::lock(Tool::Struct_UesrManagement& user, const Attempt& a, QString& error)
{
    // The lock and its entry go together; the signatures it ends are
    // cleared afterwards, and a failure there leaves the lock.
    const bool stored = Tool::runInTransaction([&] {
        return setErrors(user.Name, QStringLiteral("0"), kLocked)
            && Tool::appendAuditLog(a.typedBy, a.category, a.lockContent);
    });
    if (stored) {
        user.State = kLocked;
        user.ErrorsNumber = QStringLiteral("0");
    } else {
        error = Tool::lastError();
        qDebug() << "修改数据失败！" << error;
    }
    // Locked by its count all the same: its signature ends either way.
    clearSignatures(user, a.typedBy, a.category);
    return stored;
}

bool PasswordCheck::appendAccepted(const Attempt& a)
{
    return a.acceptedContent.isEmpty() || Tool::appendAuditLog(a.typedBy, a.category, a.acceptedContent);
}

void PasswordCheck::uncount(const QString& name, const QString& counted, const QString& before)
{
    const bool restored = Tool::runInTransaction([&] {
        QList<Tool::Struct_UesrManagement> users;
        if (!Tool::getUesrManagement(users, name) || users.isEmpty())
            return false;
        const Tool::Struct_UesrManagement& stored = users.first();
        // Counted on meanwhile, or locked: that count is not this attempt's.
        if (stored.ErrorsNumber != counted || stored.State == kLocked)
            return true;
        return setErrors(name, before, QString());
    });
    if (!restored)
        qDebug() << "修改数据失败！" << Tool::lastError();
}

PasswordCheck::Result PasswordCheck::attempt(const Attempt& a)
{
    Result result;
    Tool::Struct_UesrManagement user;
    int count = 0;
    bool compared = false;
    bool right = false;
    bool lockFound = false;
    bool lockStored = false;
    // Read and counted in one transaction: a count that another program
    // wrote since the read makes this commit fail, so no two attempts
    // share one number.
    Outcome refusal = Outcome::NotRecorded;
    const bool counted = Tool::runInTransaction([&] {
        QList<Tool::Struct_UesrManagement> users;
        if (!Tool::getUesrManagement(users, a.name))
            return false;
        if (users.isEmpty()) {
            refusal = Outcome::Missing;
            return false;
        }
        user = users.first();
        refusal = accountRefusal(user);
        // Locked by a committed count of three whose own lock could not be
        // written: a wrong entry made it (see the class comment), so it is
        // the lock of three wrong entries, stored now under this attempt's
        // own words for it (wrong answers at the forgotten password, wrong
        // passwords elsewhere): the count does not keep which secret it
        // counted. A count that is no number was not made here and is only
        // refused.
        bool numeric = false;
        user.ErrorsNumber.trimmed().toInt(&numeric);
        if (refusal == Outcome::Locked && user.State != kLocked && numeric) {
            lockFound = true;
            lockStored = setErrors(a.name, QStringLiteral("0"), kLocked)
                && Tool::appendAuditLog(a.typedBy, a.category, a.lockContent);
            return lockStored;
        }
        if (refusal != Outcome::Accepted)
            return false;
        count = storedCount(user) + 1;
        if (!setErrors(a.name, QString::number(count), QString()))
            return false;
        if (count < kAllowedWrong)
            return true;
        // The attempt that reaches the lock: a right secret's reset goes in
        // the count's own commit, so a committed count of three always
        // means a third wrong entry.
        compared = true;
        right = compare(a.typed, a.secret == Secret::Answer ? user.Answer : user.Password);
        return !right || (setErrors(a.name, QStringLiteral("0"), QString()) && appendAccepted(a));
    });
    if (lockFound && lockStored) {
        user.State = kLocked;
        user.ErrorsNumber = QStringLiteral("0");
        clearSignatures(user, a.typedBy, a.category);
    } else if (lockFound) {
        // Refused as locked all the same: the count alone holds it, and the
        // next attempt tries to store the lock again.
        qDebug() << "修改数据失败！" << Tool::lastError();
    }
    if (!counted || lockFound) {
        result.outcome = refusal == Outcome::Accepted ? Outcome::NotRecorded : refusal;
        if (result.outcome == Outcome::NotRecorded) {
            writeFailed(result);
            result.message = notRecordedMessage(result.writeError);
            return result;
        }
        result.message = message(result.outcome);
        if (!a.purpose.isEmpty()
            && !Tool::appendAuditLog(a.typedBy, a.category,
                                     tr("拒绝%1（用户%2：%3）").arg(a.purpose, a.name, reason(result.outcome)))) {
            writeFailed(result);
            result.message += QLatin1Char('\n') + notRecordedMessage(result.writeError);
        }
        return result;
    }
    user.ErrorsNumber = compared && right ? QStringLiteral("0") : QString::number(count);

    if (!compared)
        right = compare(a.typed, a.secret == Secret::Answer ? user.Answer : user.Password);
    if (right) {
        if (compared) {
            result.outcome = Outcome::Accepted;
            result.user = user;
            return result;
        }
        // The right secret counts only with its record: the reset and the
        // caller's entry commit together, or the attempt is refused as not
        // recorded, as an uncounted one is. Only this attempt's own count
        // goes: one counted meanwhile by another program stands.
        bool reset = false;
        const bool recorded = Tool::runInTransaction([&] {
            QList<Tool::Struct_UesrManagement> users;
            if (!Tool::getUesrManagement(users, a.name) || users.isEmpty())
                return false;
            reset = users.first().ErrorsNumber == user.ErrorsNumber;
            return (!reset || setErrors(a.name, QStringLiteral("0"), QString())) && appendAccepted(a);
        });
        if (!recorded) {
            result.outcome = Outcome::NotRecorded;
            writeFailed(result);
            result.message = notRecordedMessage(result.writeError);
            // A right secret is no wrong attempt: its count goes back to
            // what it was before, so that refusals for want of room add up
            // to no lock. A row rewritten in place usually still fits where
            // the entry did not.
            uncount(a.name, user.ErrorsNumber, QString::number(count - 1));
            return result;
        }
        if (reset)
            user.ErrorsNumber = QStringLiteral("0");
        result.outcome = Outcome::Accepted;
        result.user = user;
        return result;
    }

    if (!a.purpose.isEmpty()
        && !Tool::appendAuditLog(a.typedBy, a.category,
                                 tr("拒绝%1（用户%2：%3）").arg(a.purpose, a.name, reason(Outcome::Wrong)))) {
        writeFailed(result);
    }
    const bool lockNow = count >= kAllowedWrong;
    if (lockNow) {
        QString error;
        if (!lock(user, a, error) && result.recorded) {
            result.recorded = false;
            result.writeError = error;
        }
    }
    result.outcome = lockNow ? Outcome::LockedNow : Outcome::Wrong;
    result.triesLeft = lockNow ? 0 : kAllowedWrong - count;
    result.message = lockNow ? message(Outcome::LockedNow)
                             : tr("密码错误，再输错%1次将锁定该用户！").arg(result.triesLeft);
    if (!result.recorded)
        result.message += QLatin1Char('\n') + notRecordedMessage(result.writeError);
    result.user = user;
    return result;
}

PasswordCheck::Result PasswordCheck::check(const QString& name, const QString& password, const QString& typedBy,
                                           const QString& category, const QString& purpose)
{
    Result result = attempt({name, password, Secret::Password, typedBy, category, purpose,
                             tr("密码3次错误锁定用户：") + name, QString()});
    if (result.outcome == Outcome::LockedNow && name == typedBy) {
        endSession(typedBy);
        result.sessionEnded = true;
    }
    return result;
}

PasswordCheck::Result PasswordCheck::login(const QString& name, const QString& typed, Secret secret,
                                           const QString& lockContent, const QString& acceptedContent)
{
    return attempt({name, typed, secret, name, tr("用户登录"), QString(), lockContent, acceptedContent});
}

void PasswordCheck::endSession(const QString& name)
{
    // Leaving the program changes no data; a lost entry is logged.
    AuditedChange::noteLogged(name, tr("用户退出"), tr("用户验证密码错误退出软件"));
    ExitHook::exitProgram(0);
}
