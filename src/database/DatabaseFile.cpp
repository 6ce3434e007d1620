#define SQLITE_HAS_CODEC 1
#include "DatabaseFile.h"

#include "CipherDriver.h"
#include "ForeignJournal.h"
#include "TemporaryName.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString table(const char* name, const QStringList& columns, const QString& unique = QString())
{
    QStringList declared;
    for (const QString& column : columns) {
        QString declaration = QLatin1Char('"') + column + QStringLiteral("\" TEXT");
        if (column == unique)
            declaration += QStringLiteral(" NOT NULL UNIQUE");
        declared << declaration;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), declared.join(QStringLiteral(", ")));
}

QStringList split(const char* columns)
{
    return QString::fromLatin1(columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const char* const CalibrationColumns =
    "Name Operator Time Number Mode SerialNumber ScanInterval ScanRate SignalMode IP_COM Port_BaudRate "
    "FieldMode FieldSerialNumber FieldCOM FieldBaudRate CriteriaType CriteriaSerialNumber CriteriaCOM "
    "CriteriaBaudRate CriteriaRange CriteriaWire CriteriaA CriteriaB CriteriaC CriteriaD CriteriaR0 CriteriaA4 "
    "CriteriaB4 ProbeNumber CalibrationTemp Delay StabilityTemp StabilityTime CriteriaStability Offset "
    "PosterioriOffset CalibrationTime PriorName ConfigName ChannelNumber ChannelLabel ChannelState ChannelOffset";

const char* const CalibrationDataColumns = "Name Number Batch State Time CriteriaTemp Values";

// The rows a first start needs. Every other key is created empty by its
// first reader.
const std::pair<const char*, const char*> FirstSettings[] = {
    {"AppName", DatabaseFile::AppName},
    {"DataAccuracy", "2"},
    {"LockScreenTime", "10"},
    {"SystemLanguage", "中文"},
    {"CorporateName", ""},
    {"UserVerification", "false"},
    {"AutoBackup", "false"},
    {"BackupCycle", "7"},
    {"BackupPath", ""},
    {"Field_Mode", "手动"},
    {"Field_COM", ""},
    {"Field_BaudRate", "9600"},
    {"Field_TempState", "false"},
    {"Field_SetTemp", "0.000"},
    {"Field_TempUnit", "℃"},
    {"Field_StabilityAccuracy", "0.100"},
    {"Field_StabilityTime", "10"},
    {"Criteria_Type", "手动"},
    {"Criteria_COM", ""},
    {"Criteria_BaudRate", "9600"},
    {"Criteria_Range", "PT385"},
    {"Criteria_Wire", "四线制"},
    {"Criteria_R0", "100.000000"},
    {"Criteria_A4", "0.000000"},
    {"Criteria_B4", "0.000000"},
    {"Criteria_A", "0.000000"},
    {"Criteria_B", "0.000000"},
    {"Criteria_C", "0.000000"},
    {"Criteria_D", "0.000000"},
};

bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString connectionName(const QString& name)
{
    return name.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : name;
}

bool fill(sqlite3* db)
{
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const QString& statement : DatabaseFile::schema()) {
        if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    }
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO SystemSet VALUES (?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (const auto& [name, data] : FirstSettings) {
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, data, -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            ok = false;
            break;
        }
    }
    sqlite3_finalize(insert);
    return ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

QStringList DatabaseFile::schema()
{
    QStringList user = split("Name Password Rights State RegistrationTime ExpirationDate ErrorsNumber Problem Answer "
                             "Remarks Image PasswordCycle PasswordLong PasswordTime SQLBackups CompanyName Language "
                             "Accuracy LockScreen AddChannel DeleteChannel SaveAcquisition DeleteAcquisition "
                             "SaveVerify DeleteVerify AddLayout DeleteLayout Parameters PriorCalibration "
                             "PosterioriCalibration VerificationReport PriorReport PosterioriReport "
                             "DownloadVerification DownloadPrior DownloadPosteriori DeleteVerification DeletePrior "
                             "DeletePosteriori ExportPDF ExportWord ExportExcel AddUser QueryUser ModifyUser "
                             "DeleteUser ViewLog DownloadLog");
    return {
        table("AcquisitionDevice", split("Number Mode SerialNumber ScanInterval ScanRate ChannelConfig SignalMode "
                                         "IP_COM Port_BaudRate")),
        table("VerifyDevice", split("Number Name Mode SerialNumber Manufacturer Date Note")),
        table("ChannelConfig", split("Name Time Mode Module Number ChannelNumber ChannelLabel ChannelType "
                                     "ChannelRange ChannelWire MX_B_M MX_B_B A_C0 B_C1 C_C2 D_C3 R0_C4 A4_C5 B4_C6 "
                                     "ChannelUnit CompensationMode CompensationValue")),
        table("Layout", split("Name Time Number Image"), QStringLiteral("Name")),
        table("SystemSet", split("Name Data"), QStringLiteral("Name")),
        table("AuditLog", split("Time Operator Type Content")),
        table("UesrManagement", user, QStringLiteral("Name")),
        table("PriorCalibration", split(CalibrationColumns)),
        table("PosterioriCalibration", split(CalibrationColumns)),
        table("PriorData", split(CalibrationDataColumns)),
        table("PosterioriData", split(CalibrationDataColumns)),
        table("Parameters", split("Name Remarks Operator Time VerifySerialNumber Type T0 Z CalcMode CalcValue Start "
                                  "End LayoutName DeviceNumber DeviceMode DeviceSerialNumber ScanInterval ScanRate "
                                  "SignalMode IP_COM Port_BaudRate ChannelConfig CalibrationSource ChannelNumber "
                                  "ChannelLabel ChannelUnit ChannelState ChannelOffset")),
        table("ParametersData", split("Name Time Values")),
        QStringLiteral("CREATE INDEX AuditLogTime ON AuditLog (\"Time\")"),
        QStringLiteral("CREATE INDEX PriorDataName ON PriorData (\"Name\")"),
        QStringLiteral("CREATE INDEX PosterioriDataName ON PosterioriData (\"Name\")"),
        QStringLiteral("CREATE INDEX ParametersDataName ON ParametersData (\"Name\")"),
    };
}

bool DatabaseFile::create(const QString& path, const QString& key, QString* error)
{
    // A link leading nowhere yet stands there too: what it leads to is not
    // made through it.
    struct stat there {};
    if (::lstat(QFile::encodeName(path).constData(), &there) == 0)
        return setError(error, QStringLiteral("%1 exists already").arg(path));
    if (key.isEmpty())
        return setError(error, QStringLiteral("No database key"));

    // Built under a temporary name beside it and renamed when complete, so
    // a crash or a full disk never leaves a half-made database under the
    // real name. SQLite would make the file with the umask's mode (0644 as
    // a rule): made here for the owner alone, it is taken as a new
    // database, and SQLite gives its journal the database's own mode.
    const QFileInfo target(path);
    const int folder = ::open(QFile::encodeName(target.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray temporary;
    const int made = folder < 0 ? -1
                                : TemporaryName::create(folder, QFile::encodeName(target.fileName()), O_WRONLY, 0600,
                                                        temporary);
    const int notMade = errno;
    if (made < 0) {
        if (folder >= 0)
            ::close(folder);
        return setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(notMade))));
    }
    ::close(made);
    const QString building = target.path() + QLatin1Char('/') + QFile::decodeName(temporary);
    if (const std::optional<ForeignJournal::Found> journal = ForeignJournal::beside(building)) {
        ::unlinkat(folder, temporary.constData(), 0);
        ::close(folder);
        return setError(error, ForeignJournal::refusal(*journal));
    }
    sqlite3* db = nullptr;
    const QByteArray keyBytes = key.toUtf8();
    bool ok = sqlite3_open_v2(QFile::encodeName(building).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
        && sqlite3_key(db, keyBytes.constData(), keyBytes.size()) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt* version = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &version, nullptr) == SQLITE_OK
            && sqlite3_step(version) == SQLITE_ROW && sqlite3_column_bytes(version, 0) > 0;
        sqlite3_finalize(version);
        if (!ok)
            setError(error, QStringLiteral("SQLCipher is not in use"));
    }
    if (ok) {
        ok = fill(db);
        if (!ok)
            setError(error, CipherDriver::errorText(db));
    } else if (error && error->isEmpty()) {
        setError(error, CipherDriver::errorText(db));
    }
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    // Within the folder, and only where nothing stands under the name yet:
    // never copied into what a link there leads to.
    if (ok && !TemporaryName::giveName(folder, temporary, QFile::encodeName(target.fileName()))) {
        ok = false;
        setError(error, QStringLiteral("%1 could not be renamed to %2: %3")
                            .arg(building, path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(folder);
    if (!ok) {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
    }
    return ok;
}

bool DatabaseFile::open(const QString& path, const QString& key, const QString& connection, QString* error,
                        OpenRefusal* refusal)
{
    CipherDriver::registerDriver();
    const QString name = connectionName(connection);
    if (refusal)
        *refusal = OpenRefusal::None;
    // SQLCipher takes an empty file for a new database under any key, and
    // the first write would turn it into one: an empty file is no database.
    if (const std::optional<ForeignJournal::Found> journal = ForeignJournal::beside(path)) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        if (refusal)
            *refusal = OpenRefusal::ForeignJournal;
        return setError(error, ForeignJournal::refusal(*journal));
    }
    const QFileInfo file(path);
    if (file.isFile() && file.size() == 0) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        if (refusal)
            *refusal = OpenRefusal::NotADatabase;
        return setError(error, QStringLiteral("%1 is empty, not a database").arg(path));
    }
    {
        QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                       : QSqlDatabase::addDatabase(QLatin1String(CipherDriver::Name), name);
        db.close();
        db.setDatabaseName(path);
        // Passed to open() only, so the connection object keeps no copy of
        // the key and can never reopen itself behind the caller's back.
        if (db.open(QString(), key))
            return true;
        setError(error, db.lastError().text());
        if (refusal) {
            // Only the driver's "not a database" says the key is wrong; a
            // lock held past the wait or a file that cannot be opened is
            // something else and must not send anyone looking for a key.
            bool numeric = false;
            const int code = db.lastError().nativeErrorCode().toInt(&numeric) & 0xff;
            if (numeric && code == SQLITE_NOTADB)
                *refusal = OpenRefusal::NotADatabase;
            else if (numeric && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
                *refusal = OpenRefusal::Busy;
            else
                *refusal = OpenRefusal::Other;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return false;
}

bool DatabaseFile::othersMayUse(int fd, unsigned* mode)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    if (mode)
        *mode = info.st_mode & 07777;
    return S_ISREG(info.st_mode) && (info.st_mode & 077) != 0;
}

bool DatabaseFile::ownedByAnother(int fd, unsigned* owner)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    if (owner)
        *owner = info.st_uid;
    return info.st_uid != ::geteuid();
}

bool DatabaseFile::isOpenAs(int fd, const QString& connection, QString* error)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName(connection), false);
    const auto* driver = qobject_cast<const CipherDriver*>(db.driver());
    sqlite3* handle = driver ? driver->connection() : nullptr;
    if (!handle)
        return setError(error, QStringLiteral("Database not open"));
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        if (const int systemError = sqlite3_system_errno(handle))
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return setError(error, text);
    }
    const bool held = holdsReservedLock(fd, error);
    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return held;
}

bool DatabaseFile::holdsReservedLock(int fd, QString* error)
{
    // SQLite's reserved lock is a write lock on the byte after the pending
    // byte (2^30), in the file format's own locking scheme. An open file
    // description's query sees this process's own locks as well, and a write
    // lock there is one holder's alone.
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000001;
    probe.l_len = 1;
    probe.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return setError(error, QString::fromLocal8Bit(std::strerror(errno)));
    return probe.l_type == F_WRLCK && probe.l_pid == ::getpid();
}

bool DatabaseFile::lockOut(int fd, QString* error)
{
    // The pending byte (2^30), the reserved byte after it and the 510 bytes
    // of the shared range: an open file description's lock meets the locks
    // SQLite's connections take, in any process.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000000;
    lock.l_len = 2 + 510;
    lock.l_pid = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return setError(error, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

std::optional<QString> DatabaseFile::readAppName(const QString& path, const QString& key, QString* error)
{
    CipherDriver::registerDriver();
    // A name of its own per call, so no connection of the caller is reused;
    // the restore calls it off the GUI thread.
    static std::atomic<int> calls{0};
    const QString name = QStringLiteral("DatabaseFile.readAppName.%1").arg(++calls);
    std::optional<QString> appName;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(CipherDriver::Name), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QLatin1String(CipherDriver::ReadOnlyOption));
        if (!db.open(QString(), key)) {
            setError(error, db.lastError().text());
        } else {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(QStringLiteral("select *from SystemSet where Name = 'AppName'")))
                setError(error, query.lastError().text());
            else if (query.next())
                appName = query.value(1).toString();
            else
                setError(error, query.lastError().isValid() ? query.lastError().text()
                                                            : QLatin1String(NoAppNameRow));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return appName;
}

DatabaseFile::Soundness DatabaseFile::checkWhole(const QString& path, const QString& key, Check check, QString* found)
{
    sqlite3* db = nullptr;
    const QByteArray keyBytes = key.toUtf8();
    // Every page SQLCipher reads is decrypted and its HMAC checked first:
    // a page whose bytes changed fails there, and SQLite, given no page,
    // names it in the check's lines ("unable to get the page", "btreeInitPage()
    // returns error code 11") or, for the first page, at the first read
    // ("file is encrypted or is not a database"), as a wrong key does. A
    // file cut short is refused at the first read as malformed.
    if (const std::optional<ForeignJournal::Found> journal = ForeignJournal::beside(path)) {
        setError(found, ForeignJournal::refusal(*journal));
        return Soundness::Unchecked;
    }
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db, keyBytes.constData(), keyBytes.size());
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    Soundness result = Soundness::Whole;
    QStringList said;
    if (rc != SQLITE_OK) {
        said << CipherDriver::errorText(db);
        const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_NOMEM;
        result = code == SQLITE_NOTADB ? Soundness::NotOpened
            : code == SQLITE_CORRUPT   ? Soundness::Damaged
                                       : Soundness::Unchecked;
    } else {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(db, check == Check::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", -1,
                                &statement, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW)
                said << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        // The integrity check ends its report of a page it could not get
        // with an error of its own: its lines say more than that error.
        const bool reported = !said.isEmpty() && said != QStringList{QStringLiteral("ok")};
        const int code = sqlite3_errcode(db) & 0xff;
        if (rc != SQLITE_DONE && !reported)
            said = QStringList{CipherDriver::errorText(db)};
        sqlite3_finalize(statement);
        if (rc == SQLITE_DONE && !reported && !said.isEmpty())
            result = Soundness::Whole;
        else if (reported || code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            result = Soundness::Damaged;
        else
            result = Soundness::Unchecked;
    }
    sqlite3_close(db);
    if (result != Soundness::Whole)
        setError(found, said.join(QLatin1Char('\n')).trimmed());
    return result;
}

DatabaseFile::WriteRefusal DatabaseFile::checkWritable(const QString& connection, QString* error)
{
    const QSqlDatabase db = QSqlDatabase::database(connectionName(connection), false);
    const auto* driver = qobject_cast<const CipherDriver*>(db.driver());
    sqlite3* handle = driver ? driver->connection() : nullptr;
    if (!handle) {
        setError(error, QStringLiteral("Database not open"));
        return WriteRefusal::Other;
    }
    // Page 1 holds user_version: setting it to what it is journals that
    // page, which needs the write lock, the journal file and room on disk.
    // The lock is the exclusive one every commit needs: the reserved lock a
    // write starts with is had beside another reader's shared lock, which
    // then keeps the commit out.
    int failed = SQLITE_OK;
    auto step = [&](const char* sql) {
        if (failed == SQLITE_OK && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            failed = sqlite3_extended_errcode(handle);
    };
    int version = 0;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK
        && sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    step("BEGIN EXCLUSIVE");
    step(QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData());
    const QString driverSays = failed == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
    const int systemError = failed == SQLITE_OK ? 0 : sqlite3_system_errno(handle);
    if (!sqlite3_get_autocommit(handle))
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    if (failed == SQLITE_OK)
        return WriteRefusal::None;
    // Past the wait: the write lock free at once means only readers held
    // the file, which is for the user to hear apart from a writer.
    bool readersOnly = false;
    if ((failed & 0xff) == SQLITE_BUSY) {
        sqlite3_busy_timeout(handle, 0);
        readersOnly = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(handle, CipherDriver::BusyWaitMs);
    }

    QString text = driverSays;
    if (systemError != 0)
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)));
    setError(error, text);
    const QByteArray file = QFile::encodeName(db.databaseName());
    struct statvfs mount {};
    switch (failed & 0xff) {
    case SQLITE_BUSY:
        return readersOnly ? WriteRefusal::HeldOpen : WriteRefusal::Busy;
    case SQLITE_LOCKED:
        return WriteRefusal::Busy;
    case SQLITE_FULL:
        return WriteRefusal::DiskFull;
    default:
        break;
    }
    if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG)
        return WriteRefusal::DiskFull;
    if ((failed & 0xff) == SQLITE_READONLY || systemError == EROFS || systemError == EACCES) {
        // SQLite opens a file it may not write read-only without a word;
        // the file system says which of the two it is.
        if (systemError == EROFS || (::statvfs(file.constData(), &mount) == 0 && (mount.f_flag & ST_RDONLY)))
            return WriteRefusal::ReadOnlyFileSystem;
        if (::access(file.constData(), W_OK) != 0 || (failed & 0xff) == SQLITE_READONLY)
            return WriteRefusal::ReadOnlyFile;
    }
    return WriteRefusal::Other;
}

void DatabaseFile::close(const QString& connection)
{
    const QString name = connectionName(connection);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
