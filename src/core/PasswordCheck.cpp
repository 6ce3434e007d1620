#include "PasswordCheck.h"

#include "ExitHook.h"
#include "StoredSignatures.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kLocked = QStringLiteral("锁定");
constexpr int kAllowedWrong = 3;

// Wrong entries of an account that the database refused to store. Only the
// GUI thread checks passwords.
struct Unrecorded
{
    int wrong = 0;        // not in the stored count
    bool locked = false;  // the third came, its lock is not stored yet
    // The lock's audit entry, written with the lock once it can be.
    QString typedBy;
    QString category;
    QString lockContent;
};

QHash<QString, Unrecorded>& unrecorded()
{
    static QHash<QString, Unrecorded> accounts;
    return accounts;
}

bool lockHeld(const QString& name)
{
    const auto it = unrecorded().constFind(name);
    return it != unrecorded().constEnd() && it->locked;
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
    if (user.State == kLocked || lockHeld(user.Name))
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
        break;
    }
    return tr("用户不存在!");
}

QString PasswordCheck::notRecordedMessage()
{
    return tr("本次尝试无法记录，请联系管理员！");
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

void PasswordCheck::clearSignatures(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                    const QString& category)
{
    if (Tool::runInTransaction([&] { return StoredSignatures::clearOwnedBy(user.Image); }))
        return;
    qDebug() << "修改数据失败！";
    Tool::writeAuditLog(typedBy, category, tr("清除被锁定用户的电子签名失败：") + user.Name);
}

void PasswordCheck::storeHeldLock(Tool::Struct_UesrManagement& user)
{
    if (!lockHeld(user.Name))
        return;
    const Unrecorded held = unrecorded().value(user.Name);
    if (user.State != kLocked) {
        if (!Tool::runInTransaction([&] {
                return setErrors(user.Name, QStringLiteral("0"), kLocked)
                    && Tool::appendAuditLog(held.typedBy, held.category, held.lockContent);
            }))
            return;
        user.State = kLocked;
        user.ErrorsNumber = QStringLiteral("0");
        clearSignatures(user, held.typedBy, held.category);
    }
    unrecorded().remove(user.Name);
}

PasswordCheck::Result PasswordCheck::countWrong(const Tool::Struct_UesrManagement& user, const QString& typedBy,
                                                const QString& category, const QString& refusal,
                                                const QString& lockContent)
{
    Unrecorded held = unrecorded().value(user.Name);
    const int errors = user.ErrorsNumber.toInt() + held.wrong + 1;
    const bool lock = errors >= kAllowedWrong;
    // The lock and its entry come first, on their own: the signatures it
    // ends are cleared afterwards, and a failure there leaves the lock.
    const bool stored = Tool::runInTransaction([&] {
        if (!refusal.isEmpty() && !Tool::appendAuditLog(typedBy, category, refusal))
            return false;
        if (!lock)
            return setErrors(user.Name, QString::number(errors), QString());
        return setErrors(user.Name, QStringLiteral("0"), kLocked) && Tool::appendAuditLog(typedBy, category, lockContent);
    });
    Result result;
    result.outcome = lock ? Outcome::LockedNow : Outcome::Wrong;
    result.triesLeft = lock ? 0 : kAllowedWrong - errors;
    result.message = lock ? message(Outcome::LockedNow)
                          : tr("密码错误，再输错%1次将锁定该用户！").arg(result.triesLeft);
    if (stored) {
        unrecorded().remove(user.Name);
        if (lock)
            clearSignatures(user, typedBy, category);
        return result;
    }
    qDebug() << "修改数据失败！";
    // Refused all the same, and counted here, or every failing write would
    // give one more guess.
    if (lock)
        held = Unrecorded{0, true, typedBy, category, lockContent};
    else
        ++held.wrong;
    unrecorded().insert(user.Name, held);
    result.recorded = false;
    result.message += QLatin1Char('\n') + notRecordedMessage();
    return result;
}

PasswordCheck::Result PasswordCheck::recordFailure(const QString& name, const QString& typedBy,
                                                   const QString& category, const QString& lockContent)
{
    Result result;
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty()) {
        result.message = message(result.outcome);
        return result;
    }
    Tool::Struct_UesrManagement user = users.first();
    storeHeldLock(user);
    // Counting on a locked account would only move its count.
    if (user.State == kLocked || lockHeld(name)) {
        result.outcome = Outcome::Locked;
        result.message = message(result.outcome);
        return result;
    }
    return countWrong(user, typedBy, category, QString(), lockContent);
}

PasswordCheck::Result PasswordCheck::check(const QString& name, const QString& password, const QString& typedBy,
                                           const QString& category, const QString& purpose)
{
    Result result;
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty()) {
        result.outcome = Outcome::Missing;
    } else {
        Tool::Struct_UesrManagement user = users.first();
        storeHeldLock(user);
        result.outcome = accountRefusal(user);
        if (result.outcome == Outcome::Accepted) {
            if (Tool::verifyPassword(password, user.Password)) {
                if (user.ErrorsNumber != QStringLiteral("0") && !setErrors(name, QStringLiteral("0"), QString()))
                    qDebug() << "修改数据失败！";
                unrecorded().remove(name);
                return result;
            }
            result = countWrong(user, typedBy, category,
                                tr("拒绝%1（用户%2：%3）").arg(purpose, name, reason(Outcome::Wrong)),
                                tr("密码3次错误锁定用户：") + name);
            if (result.outcome == Outcome::LockedNow && name == typedBy) {
                endSession(typedBy);
                result.sessionEnded = true;
            }
            return result;
        }
    }
    result.message = message(result.outcome);
    if (!Tool::appendAuditLog(typedBy, category,
                              tr("拒绝%1（用户%2：%3）").arg(purpose, name, reason(result.outcome)))) {
        result.recorded = false;
        result.message += QLatin1Char('\n') + notRecordedMessage();
    }
    return result;
}

void PasswordCheck::rightPassword(const QString& name)
{
    if (!lockHeld(name))
        unrecorded().remove(name);
}

void PasswordCheck::endSession(const QString& name)
{
    Tool::writeAuditLog(name, tr("用户退出"), tr("用户验证密码错误退出软件"));
    ExitHook::exitProgram(0);
}
