#include "PasswordCheck.h"

#include "ExitHook.h"
#include "StoredSignatures.h"

#include <QDateTime>
#include <QDebug>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kLocked = QStringLiteral("锁定");
constexpr int kAllowedWrong = 3;
}

PasswordCheck::Outcome PasswordCheck::accountRefusal(const Tool::Struct_UesrManagement& user)
{
    // A date that does not parse cannot prove the account valid.
    const QDateTime expiry = QDateTime::fromString(user.ExpirationDate, kTimeFormat);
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
                                 const QString& category, const QString& lockContent, bool& locked, int& errors)
{
    errors = user.ErrorsNumber.toInt() + 1;
    locked = errors >= kAllowedWrong;
    if (!locked)
        return Tool::modifyUesrManagementErrorsNumber(user.Name, QString::number(errors), QString());
    return Tool::modifyUesrManagementErrorsNumber(user.Name, QStringLiteral("0"), kLocked)
        && Tool::appendAuditLog(typedBy, category, lockContent) && StoredSignatures::clearOwnedBy(user.Image);
}

bool PasswordCheck::recordFailure(const QString& name, const QString& typedBy, const QString& category,
                                  const QString& lockContent)
{
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, name) || users.isEmpty())
        return false;
    bool locked = false;
    int errors = 0;
    // The count, the lock, its audit entry and the end of the account's
    // signatures stand or fall together.
    if (!Tool::runInTransaction(
            [&] { return countFailure(users.first(), typedBy, category, lockContent, locked, errors); })) {
        qDebug() << "修改数据失败！";
        return false;
    }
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
                if (user.ErrorsNumber != QStringLiteral("0")
                    && !Tool::modifyUesrManagementErrorsNumber(name, QStringLiteral("0"), QString()))
                    qDebug() << "修改数据失败！";
                return result;
            }
            result.outcome = Outcome::Wrong;
        }
    }
    result.message = message(result.outcome);
    const QString refusal = tr("拒绝%1（用户%2：%3）").arg(purpose, name, reason(result.outcome));
    if (result.outcome != Outcome::Wrong) {
        Tool::writeAuditLog(typedBy, category, refusal);
        return result;
    }
    bool locked = false;
    int errors = 0;
    const bool stored = Tool::runInTransaction([&] {
        return Tool::appendAuditLog(typedBy, category, refusal)
            && countFailure(users.first(), typedBy, category, tr("密码3次错误锁定用户：") + name, locked, errors);
    });
    if (!stored) {
        qDebug() << "修改数据失败！";
        return result;
    }
    if (!locked) {
        result.triesLeft = kAllowedWrong - errors;
        result.message = tr("密码错误，再输错%1次将锁定该用户！").arg(result.triesLeft);
        return result;
    }
    result.outcome = Outcome::LockedNow;
    result.message = message(result.outcome);
    if (name == typedBy) {
        endSession(typedBy);
        result.sessionEnded = true;
    }
    return result;
}

void PasswordCheck::endSession(const QString& name)
{
    Tool::writeAuditLog(name, tr("用户退出"), tr("用户验证密码错误退出软件"));
    ExitHook::exitProgram(0);
}
