#define SQLITE_HAS_CODEC 1
#include "PrivateCopy.h"

#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "PrivateMode.h"
#include "TemporaryName.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}


// Every byte of `in` from its start into `out`, which is flushed to the disk.
bool copyAll(int in, int out, QString* error)
{
    char buffer[1 << 16];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(in, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return setError(error, systemText(errno));
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer + done, size_t(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return setError(error, systemText(put == 0 ? EIO : errno));
            done += put;
        }
        offset += got;
    }
    if (::fsync(out) != 0)
        return setError(error, systemText(errno));
    return true;
}

// Whether a and b hold the same bytes, read back from the disk's files.
bool sameBytes(int a, int b, QString* error)
{
    struct stat sa {};
    struct stat sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0)
        return setError(error, systemText(errno));
    if (sa.st_size != sb.st_size)
        return setError(error, QStringLiteral("the copy has %1 bytes, the database %2").arg(sb.st_size).arg(sa.st_size));
    QByteArray leftBuffer(1 << 16, Qt::Uninitialized);
    QByteArray rightBuffer(1 << 16, Qt::Uninitialized);
    char* left = leftBuffer.data();
    char* right = rightBuffer.data();
    for (off_t offset = 0; offset < sa.st_size;) {
        const ssize_t got = ::pread(a, left, size_t(leftBuffer.size()), offset);
        if (got <= 0)
            return setError(error, got < 0 ? systemText(errno) : QStringLiteral("the database ended early"));
        ssize_t there = 0;
        while (there < got) {
            const ssize_t more = ::pread(b, right + there, size_t(got - there), offset + there);
            if (more <= 0)
                return setError(error, more < 0 ? systemText(errno) : QStringLiteral("the copy ended early"));
            there += more;
        }
        if (std::memcmp(left, right, size_t(got)) != 0)
            return setError(error, QStringLiteral("the copy differs from the database after byte %1").arg(offset));
        offset += got;
    }
    return true;
}

// Whether the file at path opens with key and SQLite finds it whole. Read
// only: the check writes nothing, not even a journal.
bool opensWhole(const QByteArray& path, const QString& key, QString* error)
{
    sqlite3* db = nullptr;
    const QByteArray keyBytes = key.toUtf8();
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_key(db, keyBytes.constData(), keyBytes.size()) == SQLITE_OK;
    QString said;
    if (ok) {
        sqlite3_stmt* check = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW;
        if (ok) {
            said = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
            ok = said == QLatin1String("ok");
        }
        sqlite3_finalize(check);
    }
    if (!ok)
        setError(error, said.isEmpty() ? CipherDriver::errorText(db) : said);
    sqlite3_close(db);
    return ok;
}

struct Closing
{
    int fd = -1;
    ~Closing()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

PrivateCopy::Result PrivateCopy::replace(const QString& path, const QString& key, int fd, const QString& connection,
                                         QString* error)
{
    const QString name = connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection;
    sqlite3* handle = nullptr;
    {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        const auto* driver = qobject_cast<const CipherDriver*>(db.driver());
        handle = driver ? driver->connection() : nullptr;
    }
    if (!handle)
        return setError(error, QStringLiteral("Database not open")), Result::Failed;
    struct stat old {};
    if (::fstat(fd, &old) != 0)
        return setError(error, systemText(errno)), Result::Failed;
    if (!S_ISREG(old.st_mode))
        return Result::NameChanged;

    // The copy takes the place of the file itself: where the name is a
    // link, in the folder the link leads to, so the link goes on leading to
    // the database wherever the lab put it.
    const QByteArray given = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(given.constData(), &entry) != 0)
        return Result::NameChanged;
    const QString where = S_ISLNK(entry.st_mode) ? QFileInfo(path).canonicalFilePath() : QFileInfo(path).absoluteFilePath();
    if (where.isEmpty())
        return Result::NameChanged;
    const QByteArray base = QFile::encodeName(QFileInfo(where).fileName());
    // The folder is named once; only its own entries are named through it.
    const Closing folder{::open(QFile::encodeName(QFileInfo(where).absolutePath()).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return setError(error, systemText(errno)), Result::Failed;
    if (!names(folder.fd, base, old))
        return Result::NameChanged;

    // The reserved lock: no other connection can begin a write, and with the
    // shared lock that comes with it none can finish one, so the file holds
    // still for the copy; readers of the old file may stay. A hot journal
    // another program left was rolled back as the shared lock was taken.
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_errcode(handle);
        setError(error, CipherDriver::errorText(handle));
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? Result::Busy : Result::Failed;
    }
    const auto letGo = [handle] {
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    QString why;
    if (!DatabaseFile::holdsReservedLock(fd, &why)) {
        letGo();
        if (!why.isEmpty())
            return setError(error, why), Result::Failed;
        return Result::NameChanged;
    }

    QByteArray made;
    struct stat copy {};
    bool notKept = false;
    Closing out{createPrivate(folder.fd, base, made, copy, &notKept)};
    if (out.fd < 0) {
        setError(error, systemText(errno));
        letGo();
        // A copy there would be as open as the file: none is made, now or
        // at any later start.
        return notKept ? Result::ModesNotKept : Result::Failed;
    }
    const QByteArray madePath = QFile::encodeName(QFileInfo(where).absolutePath()) + '/' + made;
    Result result = Result::Done;
    if (!copyAll(fd, out.fd, error) || !sameBytes(fd, out.fd, error) || !opensWhole(madePath, key, error))
        result = Result::Failed;
    else if (!names(folder.fd, made, copy) || !names(folder.fd, base, old))
        result = Result::NameChanged;
    else if (::renameat(folder.fd, made.constData(), folder.fd, base.constData()) != 0)
        result = (setError(error, systemText(errno)), Result::Failed);
    if (result != Result::Done) {
        if (names(folder.fd, made, copy))
            ::unlinkat(folder.fd, made.constData(), 0);
        letGo();
        return result;
    }
    // The new name to the disk with the folder, or a power cut may bring
    // back the old file under it.
    ::fsync(folder.fd);
    letGo();

    // The connection still has the old file open: it is opened again at the
    // name, which has to lead to the copy.
    DatabaseFile::close(connection);
    QString opening;
    DatabaseFile::OpenRefusal refusal = DatabaseFile::OpenRefusal::None;
    const bool reopened = DatabaseFile::open(path, key, connection, &opening, &refusal);
    if (!reopened) {
        // The copy opened with the key a moment ago: what refused it now
        // was another file the name was turned to.
        setError(error, opening);
        return refusal == DatabaseFile::OpenRefusal::Busy ? Result::Busy : Result::NameChanged;
    }
    const Closing now{::open(given.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat reached {};
    if (now.fd < 0 || ::fstat(now.fd, &reached) != 0 || !sameFile(reached, copy)
        || !DatabaseFile::isOpenAs(now.fd, connection, &why)) {
        DatabaseFile::close(connection);
        if (!why.isEmpty())
            return setError(error, why), Result::Failed;
        return Result::NameChanged;
    }
    return Result::Done;
}

bool PrivateCopy::names(int folder, const QByteArray& name, const struct stat& file)
{
    struct stat named {};
    return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
        && sameFile(named, file);
}

int PrivateCopy::createPrivate(int folder, const QByteArray& name, QByteArray& made, struct stat& info,
                               bool* notKept)
{
    if (notKept)
        *notKept = false;
    const int fd = TemporaryName::create(folder, name, O_RDWR, 0600, made);
    if (fd < 0)
        return -1;
    const PrivateMode::Outcome mode = PrivateMode::apply(fd, S_IRUSR | S_IWUSR, info);
    if (mode != PrivateMode::Outcome::Kept) {
        const int why = errno;
        if (notKept)
            *notKept = mode == PrivateMode::Outcome::NotKept;
        ::unlinkat(folder, made.constData(), 0);
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}
