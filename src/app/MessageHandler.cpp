#include "MessageHandler.h"

#include "PrivateCopy.h"
#include "PrivateMode.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every byte of in (from its start) appended to out, flushed.
bool copyInto(int in, int out)
{
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(in, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 && ::fsync(out) == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        offset += got;
    }
}

// The file system found to keep no modes (every file shows open to others
// whatever it was made with): its log is never private, and each line would
// otherwise try, or copy the whole day's log, again. Decided once.
bool g_notKept = false;
dev_t g_notKeptOn = 0;

// The working folder the start refused (others may change names there):
// the log is neither made nor written there.
QMutex g_logging;  // every line, and the folder's refusal
bool g_refused = false;
dev_t g_refusedDevice = 0;
ino_t g_refusedInode = 0;

// A log others could open keeps its lines in a new file of the account
// alone that takes over its name: narrowing it in place would take back no
// descriptor opened before. Its descriptor, or -1 when the name could not
// be taken over; notKept: no file there can be private.
int privateInstead(int folder, const QByteArray& name, int old, const struct stat& seen, bool& notKept)
{
    QByteArray made;
    struct stat info {};
    const int fd = PrivateCopy::createPrivate(folder, name, made, info, &notKept);
    if (fd < 0)
        return -1;
    if (copyInto(old, fd) && PrivateCopy::names(folder, name, seen)
        && ::renameat(folder, made.constData(), folder, name.constData()) == 0)
        return fd;
    ::unlinkat(folder, made.constData(), 0);
    ::close(fd);
    return -1;
}

// The log holds what the records hold, as statements: it is opened only as
// a regular file of the program's account that nobody else can open, made
// 0600 from the start, and never through a link, whoever turned the name.
int openLog(const QByteArray& name)
{
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat here {};
    if (::fstat(folder, &here) != 0 || (g_notKept && here.st_dev == g_notKeptOn)
        || (g_refused && here.st_dev == g_refusedDevice && here.st_ino == g_refusedInode)) {
        ::close(folder);
        return -1;
    }
    // Not blocking: a FIFO put under the name would stop every thread that logs.
    const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder, name.constData(), flags);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::openat(folder, name.constData(), flags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST)
            fd = ::openat(folder, name.constData(), flags);
    }
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    bool notKept = false;
    if (made && fd >= 0 && PrivateMode::apply(fd, S_IRUSR | S_IWUSR, info) == PrivateMode::Outcome::NotKept) {
        // Made just now and empty: it goes, rather than stay open to others.
        if (PrivateCopy::names(folder, name, info))
            ::unlinkat(folder, name.constData(), 0);
        ::close(fd);
        fd = -1;
        notKept = true;
    } else if (fd >= 0 && (info.st_mode & 077)) {
        const int replaced = privateInstead(folder, name, fd, info, notKept);
        ::close(fd);
        fd = replaced;
    }
    if (notKept) {
        g_notKept = true;
        g_notKeptOn = here.st_dev;
    }
    ::close(folder);
    return fd;
}

} // namespace

void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&g_logging);

    QString level;
    switch (type) {
    case QtDebugMsg:
        level = QStringLiteral("Debug:");
        break;
    case QtWarningMsg:
        level = QStringLiteral("Warning:");
        break;
    case QtCriticalMsg:
        level = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        level = QStringLiteral("Fatal:");
        break;
    case QtInfoMsg:
        break;
    }
    // Release builds carry no file and line in the context; an empty
    // "File:() Line:(0)" on every line would only be noise.
    QStringList whereParts;
    if (context.file && *context.file)
        whereParts << QStringLiteral("File:(%1)").arg(QString::fromUtf8(context.file));
    if (context.line > 0)
        whereParts << QStringLiteral("Line:(%1)").arg(context.line);
    const QString where = whereParts.join(QLatin1Char(' '));
    const QString when = QStringLiteral("(%1)").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
    const QString line = where.isEmpty() ? QStringLiteral("%1 %2   %3").arg(level, when, message)
                                         : QStringLiteral("%1 %2   %3 %4").arg(level, when, where, message);

    const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
    const int fd = openLog(QFile::encodeName(QStringLiteral("log_")
                                             + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                             + QStringLiteral(".log")));
    if (fd < 0) {
        // Lost from the log rather than written where others may read it.
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return;
    }
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += put;
    }
    ::close(fd);
    // A line the log did not take whole (a full disk, a file-size limit, a
    // disk that refuses the write) is never lost: it goes whole where the
    // start's refusals go too.
    if (done < text.size())
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

void MessageHandlerRefuseFolder()
{
    struct stat here {};
    if (::stat(".", &here) != 0)
        return;
    QMutexLocker lock(&g_logging);
    g_refusedDevice = here.st_dev;
    g_refusedInode = here.st_ino;
    g_refused = true;
}
