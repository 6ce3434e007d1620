#include "DatabaseKey.h"

#include "IniFile.h"
#include "NameWay.h"
#include "SecretVariable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString inUse;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

DatabaseKey::Loaded failed(DatabaseKey::Problem problem, const QString& detail)
{
    DatabaseKey::Loaded loaded;
    loaded.problem = problem;
    loaded.detail = detail;
    return loaded;
}

// A key file of ours that others could open is never narrowed in place: a
// descriptor another account opened before would go on reading and writing
// it, and a key written over it would leave the database, and every backup,
// unopenable. Its bytes, read through fd, go as they are into a new file of
// ours alone that takes the name, so the key cannot change; what such a
// descriptor reaches then is the old file, which no name leads to any more.
DatabaseKey::Loaded replaceExposed(const QString& path, int fd, const struct stat& info)
{
    const unsigned mode = info.st_mode & 0777;
    constexpr off_t kLargest = 1 << 20;  // a key file holds a line or two
    if (info.st_size > kLargest)
        return failed(DatabaseKey::Problem::FileUnreadable,
                      QStringLiteral("%1 has %2 bytes, more than a key file holds").arg(path).arg(qint64(info.st_size)));
    QByteArray content(int(info.st_size), '\0');
    for (qint64 done = 0; done < content.size();) {
        const ssize_t got = ::pread(fd, content.data() + done, size_t(content.size() - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return failed(DatabaseKey::Problem::FileUnreadable,
                          got < 0 ? systemError(errno) : QStringLiteral("%1 ended while it was read").arg(path));
        done += got;
    }
    const QString before =
        QSettings(path, QSettings::IniFormat).value(QLatin1String(DatabaseKey::SettingsKey)).toString();
    QString error;
    bool notKept = false;
    if (!IniFile::replacePrivate(path, content, &error, &notKept))
        return notKept ? failed(DatabaseKey::Problem::FileModesNotKept, QFileInfo(path).absolutePath())
                       : failed(DatabaseKey::Problem::FileNotPrivate,
                                QStringLiteral("mode %1; %2").arg(mode, 3, 8, QLatin1Char('0')).arg(error));
    if (QSettings(path, QSettings::IniFormat).value(QLatin1String(DatabaseKey::SettingsKey)).toString() != before)
        return failed(DatabaseKey::Problem::FileNotWritten,
                      QStringLiteral("%1 does not hold the key written into it").arg(path));
    qWarning() << "数据库密钥文件可被其他用户读取，已复制为仅所有者可读写的新文件：" << path
               << QStringLiteral("(%1 -> 600)").arg(mode, 3, 8, QLatin1Char('0'));
    return DatabaseKey::Loaded();
}

// Checks the file at path is a regular file this process can read, and that
// nobody but its owner can: a file of ours is replaced by a private one at
// place (where path leads), another's refused.
DatabaseKey::Loaded checkFile(const QString& path, const QString& place)
{
    const QByteArray name = QFile::encodeName(path);
    // Not blocking: a FIFO under the name would hold the start for as long
    // as nobody writes into it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(DatabaseKey::Problem::FileUnreadable, systemError(errno));
    struct stat info;
    DatabaseKey::Loaded result;
    if (::fstat(fd, &info) != 0)
        result = failed(DatabaseKey::Problem::FileUnreadable, systemError(errno));
    else if (!S_ISREG(info.st_mode))
        result = failed(DatabaseKey::Problem::FileUnreadable, QStringLiteral("not a regular file"));
    else if ((info.st_mode & 077) == 0)
        result = DatabaseKey::Loaded();
    else if (info.st_uid != ::geteuid())
        result = failed(DatabaseKey::Problem::FileExposed,
                        QStringLiteral("mode %1, owned by user %2")
                            .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'))
                            .arg(info.st_uid));
    else
        result = replaceExposed(place, fd, info);
    ::close(fd);
    return result;
}

DatabaseKey::Loaded makeKey(const QString& path)
{
    if (sodium_init() < 0)
        return failed(DatabaseKey::Problem::FileNotWritten, QStringLiteral("libsodium could not be initialised"));
    unsigned char bytes[32];
    char hex[sizeof bytes * 2 + 1];
    randombytes_buf(bytes, sizeof bytes);
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    DatabaseKey::Loaded loaded;
    loaded.key = QString::fromLatin1(hex);
    loaded.created = true;
    sodium_memzero(bytes, sizeof bytes);
    sodium_memzero(hex, sizeof hex);

    // A database made with a key that is not in the file could never be
    // opened again: the file is written whole, owner-only from its first
    // byte, and the key must read back from it as written before anyone
    // makes a database with it.
    QString error;
    bool notKept = false;
    if (!IniFile::setValues(path, {{QLatin1String(DatabaseKey::SettingsKey), loaded.key}}, false, &error, 0600, true,
                            &notKept))
        return notKept ? failed(DatabaseKey::Problem::FileModesNotKept, QFileInfo(path).absolutePath())
                       : failed(DatabaseKey::Problem::FileNotWritten, error);
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.value(QLatin1String(DatabaseKey::SettingsKey)).toString() != loaded.key)
        return failed(DatabaseKey::Problem::FileNotWritten,
                      QStringLiteral("%1 does not hold the key written into it").arg(path));
    return loaded;
}

} // namespace

DatabaseKey::Loaded DatabaseKey::load(bool mayCreate)
{
    inUse.clear();
    QByteArray fromEnvironment = SecretVariable::take(EnvironmentVariable);
    if (!fromEnvironment.isEmpty()) {
        Loaded loaded;
        loaded.key = QString::fromUtf8(fromEnvironment);
        // The key in use is its only copy from now on.
        sodium_memzero(fromEnvironment.data(), size_t(fromEnvironment.size()));
        loaded.source = Source::Environment;
        inUse = loaded.key;
        return loaded;
    }

    const QString path = QLatin1String(FileName);
    // Where the name is a link, what is made or replaced is made where it
    // leads, whether a file is there yet or not.
    NameWay::Way way;
    const QString place = NameWay::follow(path, QDir::currentPath(), way) && !way.links.isEmpty() ? way.end : path;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno != ENOENT)
            return failed(Problem::FileUnreadable, systemError(errno));
        if (!mayCreate)
            return failed(Problem::FileMissing, QStringLiteral("%1 does not exist").arg(path));
        Loaded made = makeKey(place);
        inUse = made.key;
        return made;
    }

    Loaded checked = checkFile(path, place);
    if (checked.problem != Problem::None)
        return checked;
    QSettings settings(path, QSettings::IniFormat);
    const QString stored = settings.value(QLatin1String(SettingsKey)).toString();
    if (settings.status() != QSettings::NoError)
        return failed(Problem::FileUnreadable, QStringLiteral("%1 is not a settings file").arg(path));
    if (stored.isEmpty()) {
        if (!mayCreate)
            return failed(Problem::FileUnreadable, QStringLiteral("%1 holds no %2").arg(path, QLatin1String(SettingsKey)));
        Loaded made = makeKey(place);
        inUse = made.key;
        return made;
    }
    Loaded loaded;
    loaded.key = stored;
    inUse = stored;
    return loaded;
}

QString DatabaseKey::value(QString* error)
{
    if (!inUse.isEmpty())
        return inUse;
    const Loaded loaded = load(true);
    if (error && loaded.problem != Problem::None)
        *error = loaded.detail;
    return loaded.key;
}

void DatabaseKey::forget()
{
    inUse.clear();
}
