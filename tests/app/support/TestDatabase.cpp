/*
 * Gives tests a fresh database, ready-made users and audit readings through Tool. reset() comes
 * first: it registers the cipher driver, closes any open database, deletes the default file, then
 * creates and opens it under key(); the other functions act on whatever database is then open.
 */
#include "TestDatabase.h"

#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "UserRights.h"

#include <QDateTime>
#include <QFile>

bool TestDatabase::reset()
{
    CipherDriver::registerDriver();
    DatabaseFile::close();
    const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
    // Removed first so that nothing an earlier test left in the file carries over.
    QFile::remove(file);
    return DatabaseFile::create(file, key()) && DatabaseFile::open(file, key());
}

QString TestDatabase::key()
{
    return DatabaseKey::value();
}

// A user in the normal state, expiring a year from now, with every right set and no failed
// attempts.
Tool::Struct_UesrManagement TestDatabase::user(const QString& name, const QString& password, const QString& role)
{
    const QDateTime now = QDateTime::currentDateTime();
    Tool::Struct_UesrManagement u;
    u.Name = name;
    u.Password = password;
    u.Rights = role;
    u.State = QStringLiteral("正常");
    u.RegistrationTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    u.ExpirationDate = now.addYears(1).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    u.ErrorsNumber = QStringLiteral("0");
    u.Problem = QStringLiteral("你最喜欢的颜色是？");
    u.Answer = QStringLiteral("蓝色");
    u.PasswordCycle = false;
    u.PasswordLong = QStringLiteral("180");
    u.PasswordTime = u.RegistrationTime;
    UserRights::setAllRights(u, true);
    return u;
}

Tool::Struct_UesrManagement TestDatabase::add(const Tool::Struct_UesrManagement& u)
{
    Tool::addUesrManagement(u);
    // Read back by name, so the caller gets the row as stored, or an empty struct when none has
    // that name.
    return stored(u.Name);
}

Tool::Struct_UesrManagement TestDatabase::stored(const QString& name)
{
    QList<Tool::Struct_UesrManagement> users;
    Tool::getUesrManagement(users, name);
    return users.isEmpty() ? Tool::Struct_UesrManagement() : users.first();
}

QList<Tool::Struct_AuditLog> TestDatabase::audit()
{
    QList<Tool::Struct_AuditLog> logs;
    Tool::getAuditLog(logs, QString(), QString(), QString(), QString());
    return logs;
}

QStringList TestDatabase::auditLines()
{
    QStringList lines;
    for (const Tool::Struct_AuditLog& log : audit())
        lines << log.Type + QLatin1Char('|') + log.Content;
    return lines;
}
