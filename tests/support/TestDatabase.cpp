/*
 * Builds the test's working database, encrypted with DatabaseKey's value, and makes and reads
 * users and audit entries through Tool. reset() and resetFrom() both go through createOrCopy. The
 * first call for a template name builds the database with a maker and copies the file to the
 * template. Later calls copy the template back and only open it. resetFrom's maker calls reset()
 * first, so a filled template always starts from the empty template.
 */
#include "TestDatabase.h"

#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

namespace {

// A new database costs a key derivation for creating it, another for
// opening it, and the schema's statements; a copy of one made earlier in
// the test program costs the opening alone.
bool createOrCopy(const QString& copy, const std::function<bool()>& make)
{
    // Made afresh once per test program, so a template left in the folder
    // by an older build is never used.
    static QSet<QString> made;
    const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
    CipherDriver::registerDriver();
    // The connection is closed before the working file is removed, on both paths.
    DatabaseFile::close();
    QFile::remove(file);
    if (!made.contains(copy)) {
        // A failed make leaves `made` unchanged, so the next call for this template builds it
        // again.
        if (!make())
            return false;
        DatabaseFile::close();
        // QFile::copy does not overwrite, so a template left from an earlier build is removed
        // first.
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            return false;
        // The template counts as made only after its copy succeeds.
        made.insert(copy);
    } else if (!QFile::copy(copy, file)) {
        return false;
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // After a make, the database was closed for the copy, so both paths open the file here.
    return DatabaseFile::open(file, TestDatabase::key());
}

bool createEmpty()
{
    const QString file = QString::fromLatin1(DatabaseFile::DefaultFileName);
    // Relies on createOrCopy having removed any earlier file.
    return DatabaseFile::create(file, TestDatabase::key());
}

} // namespace

bool TestDatabase::reset()
{
    return createOrCopy(QStringLiteral("TestDatabase.template"), createEmpty);
}

bool TestDatabase::resetFrom(const QString& templateName, const std::function<void()>& fill)
{
    // A name such as "users" gives the template file "TestDatabase-users.template", kept apart
    // from the empty one.
    return createOrCopy(QStringLiteral("TestDatabase-%1.template").arg(templateName), [&] {
        if (!reset())
            return false;
        // fill's effects are not checked: the maker reports success whenever reset() did.
        fill();
        return true;
    });
}

QString TestDatabase::key()
{
    return DatabaseKey::value();
}

Tool::Struct_UesrManagement TestDatabase::user(const QString& name, const QString& password, const QString& role)
{
    const QDateTime now = QDateTime::currentDateTime();
    Tool::Struct_UesrManagement u;
    u.Name = name;
    u.Password = password;
    u.Rights = role;
    u.State = QStringLiteral("正常");
    // The expiry is the same moment one year later, in the same text format.
    u.RegistrationTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    u.ExpirationDate = now.addYears(1).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    u.ErrorsNumber = QStringLiteral("0");
    u.Problem = QStringLiteral("你最喜欢的颜色是？");
    u.Answer = QStringLiteral("蓝色");
    u.PasswordCycle = false;
    u.PasswordLong = QStringLiteral("180");
    // The password time starts as the registration time string.
    u.PasswordTime = u.RegistrationTime;
    setAllRights(u, true);
    return u;
}

Tool::Struct_UesrManagement TestDatabase::add(const Tool::Struct_UesrManagement& u)
{
    Tool::addUesrManagement(u);
    // The record is read back from storage rather than returned as given.
    return stored(u.Name);
}

Tool::Struct_UesrManagement TestDatabase::stored(const QString& name)
{
    QList<Tool::Struct_UesrManagement> users;
    Tool::getUesrManagement(users, name);
    // An unknown name gives a default-constructed record, not a failure.
    return users.isEmpty() ? Tool::Struct_UesrManagement() : users.first();
}

QList<Tool::Struct_AuditLog> TestDatabase::audit()
{
    QList<Tool::Struct_AuditLog> logs;
    // Passes four null strings as the filters.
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

void TestDatabase::setAllRights(Tool::Struct_UesrManagement& u, bool value)
{
    using Flag = bool Tool::Struct_UesrManagement::*;
    // A table of pointers to bool members lets one loop set every right. A right flag not listed
    // here keeps whatever the record held.
    static const Flag flags[] = {
        &Tool::Struct_UesrManagement::SQLBackups, &Tool::Struct_UesrManagement::CompanyName,
        &Tool::Struct_UesrManagement::Language, &Tool::Struct_UesrManagement::Accuracy,
        &Tool::Struct_UesrManagement::LockScreen, &Tool::Struct_UesrManagement::AddChannel,
        &Tool::Struct_UesrManagement::DeleteChannel, &Tool::Struct_UesrManagement::SaveAcquisition,
        &Tool::Struct_UesrManagement::DeleteAcquisition, &Tool::Struct_UesrManagement::SaveVerify,
        &Tool::Struct_UesrManagement::DeleteVerify, &Tool::Struct_UesrManagement::AddLayout,
        &Tool::Struct_UesrManagement::DeleteLayout, &Tool::Struct_UesrManagement::Parameters,
        &Tool::Struct_UesrManagement::PriorCalibration, &Tool::Struct_UesrManagement::PosterioriCalibration,
        &Tool::Struct_UesrManagement::VerificationReport, &Tool::Struct_UesrManagement::PriorReport,
        &Tool::Struct_UesrManagement::PosterioriReport, &Tool::Struct_UesrManagement::DownloadVerification,
        &Tool::Struct_UesrManagement::DownloadPrior, &Tool::Struct_UesrManagement::DownloadPosteriori,
        &Tool::Struct_UesrManagement::DeleteVerification, &Tool::Struct_UesrManagement::DeletePrior,
        &Tool::Struct_UesrManagement::DeletePosteriori, &Tool::Struct_UesrManagement::ExportPDF,
        &Tool::Struct_UesrManagement::ExportWord, &Tool::Struct_UesrManagement::ExportExcel,
        &Tool::Struct_UesrManagement::AddUser, &Tool::Struct_UesrManagement::QueryUser,
        &Tool::Struct_UesrManagement::ModifyUser, &Tool::Struct_UesrManagement::DeleteUser,
        &Tool::Struct_UesrManagement::ViewLog, &Tool::Struct_UesrManagement::DownloadLog,
    };
    for (Flag flag : flags)
        u.*flag = value;
}
