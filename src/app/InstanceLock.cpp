#include "InstanceLock.h"

#include "PrivateMode.h"
#include "TemporaryName.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock this process holds, for an end through exit().
InstanceLock* g_held = nullptr;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still stands for the file fd has open.
bool named(int fd, const char* name)
{
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name, &there) == 0 && sameFile(opened, there);
}

// A file only the account may use, whatever the umask took away; none
// where the file system shows it open to others all the same.
int makePrivate(const char* name)
{
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, InstanceLock::PrivateMode);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (PrivateMode::apply(fd, InstanceLock::PrivateMode, info) == PrivateMode::Outcome::NotKept) {
        ::unlink(name);  // made just now, in a folder only the account can change
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// Whether only the account could ever open the file: a file system that
// refuses chmod may show its files 0700.
bool ownerOnly(unsigned mode)
{
    return (mode & 077) == 0;
}

// What a lock file says of its copy: its number, name and machine, a line
// each (what earlier versions wrote too).
QByteArray contents()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
}

// All of data, or the system's reason. A write the file-size limit cuts
// short is followed by one that gets the limit's own reason (EFBIG).
int writeAll(int fd, const QByteArray& data)
{
    const char* at = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        at += written;
        left -= size_t(written);
    }
    // A disk that takes the bytes into its cache but has no room for them.
    if (::fdatasync(fd) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EIO))
        return errno;
    return 0;
}

} // namespace

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Claim InstanceLock::claim()
{
    release();
    // Each round that finds the name changed under it (another start took,
    // removed or replaced the file meanwhile) looks again.
    int lastError = EAGAIN;
    for (int round = 0; round < 32; ++round) {
        const int fd = makePrivate(FileName);
        if (fd < 0) {
            if (errno != EEXIST)
                return {Outcome::NotMade, errno};
            Claim found;
            if (examine(found))
                return found;
            continue;
        }
        // Another start may have taken it between its making and here; it
        // then holds the flock(), or has removed it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            lastError = errno;
            const bool taken = errno == EWOULDBLOCK;
            if (!taken && named(fd, FileName))
                ::unlink(FileName);
            ::close(fd);
            if (taken)
                continue;
            return {Outcome::NotMade, lastError};
        }
        if (!named(fd, FileName)) {
            ::close(fd);
            continue;
        }
        const int failed = writeAll(fd, contents());
        if (failed != 0) {
            ::unlink(FileName);  // still held and still the name's: no other copy's
            ::close(fd);
            return {Outcome::NotMade, failed};
        }
        if (hold(fd))
            return {Outcome::Held};
    }
    return {Outcome::NotMade, lastError};
}

// The file under the name. True with claim set when that settles it; false
// when the name changed meanwhile and the claim starts again.
bool InstanceLock::examine(Claim& claim)
{
    struct stat there {};
    if (::lstat(FileName, &there) != 0) {
        if (errno == ENOENT)
            return false;
        claim = {Outcome::Unreadable, errno};
        return true;
    }
    // Another account's file may be another account's copy of the program
    // in this folder, or a file made to keep this one out: nothing here may
    // take it over, and its owner or an administrator has to say which.
    if (there.st_uid != ::geteuid()) {
        claim = {Outcome::ForeignOwner};
        claim.owner = there.st_uid;
        return true;
    }
    if (S_ISLNK(there.st_mode))  // the account's own link, replaced as a link (never its target)
        return replace(there, claim);
    if (!S_ISREG(there.st_mode)) {
        claim = {Outcome::Occupied};
        return true;
    }
    const int fd = ::open(FileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ELOOP)
            return false;
        claim = {Outcome::Unreadable, errno};
        return true;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, there)) {
        ::close(fd);
        return false;
    }
    const unsigned mode = opened.st_mode & 07777;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // A private lock only the account could ever open is held by a copy of
    // the program. A wider one may be held by anyone: the copy it names
    // tells, as it does for a copy seen between making its lock and
    // taking it, or one of a file system without flock().
    if ((held && ownerOnly(mode)) || ownerAlive(fd)) {
        ::close(fd);
        claim = {Outcome::Running};
        return true;
    }
    if (!ownerOnly(mode)) {
        const bool settled = replace(there, claim);
        ::close(fd);
        return settled;
    }
    // An ended copy's lock: removed while held, so that a start that
    // opened it meanwhile finds it gone once it has it, and makes its own.
    bool settled = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && named(fd, FileName) && ::unlink(FileName) != 0 && errno != ENOENT) {
        claim = {Outcome::NotMade, errno};
        settled = true;
    }
    ::close(fd);
    return settled;
}

// A file of the account's own that other accounts may open, or a link:
// a new private file, made and held under a name of this start's own,
// takes its place in one exchange of the two names. What the exchange
// put under the temporary name tells whether it was the file examined;
// where another start replaced that first, the exchange is undone.
bool InstanceLock::replace(const struct stat& there, Claim& claim)
{
    const unsigned mode = there.st_mode & 07777;
    QByteArray temporary;
    const int fresh = TemporaryName::create(AT_FDCWD, FileName, O_RDWR, PrivateMode, temporary);
    if (fresh < 0) {
        claim = {Outcome::NotMade, errno};
        return true;
    }
    ::fchmod(fresh, PrivateMode);
    int failed = ::flock(fresh, LOCK_EX | LOCK_NB) == 0 ? writeAll(fresh, contents()) : errno;
    if (failed == 0 && ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, FileName, RENAME_EXCHANGE) != 0)
        failed = errno;
    if (failed != 0) {
        ::unlink(temporary.constData());
        ::close(fresh);
        if (failed == ENOENT)
            return false;
        if (failed == EINVAL || failed == ENOSYS || failed == EOPNOTSUPP) {  // a file system that cannot exchange names
            claim = {Outcome::NotPrivate, failed};
            claim.mode = mode;
        } else {
            claim = {Outcome::NotMade, failed};
        }
        return true;
    }
    struct stat displaced {};
    if (::lstat(temporary.constData(), &displaced) == 0 && sameFile(displaced, there)) {
        ::unlink(temporary.constData());
        qWarning() << "锁文件可被其他用户打开，已换成仅所有者可读写的新文件：" << FileName
                   << QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
        if (hold(fresh)) {
            claim = {Outcome::Held};
            return true;
        }
        return false;
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, FileName, RENAME_EXCHANGE) != 0)
        ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, FileName, RENAME_NOREPLACE);
    ::unlink(temporary.constData());
    ::close(fresh);
    return false;
}

// Whether the copy the lock file names runs here. A lock of another
// machine is one nothing here can call ended.
bool InstanceLock::ownerAlive(int fd)
{
    char text[1024];
    const ssize_t size = ::pread(fd, text, sizeof text, 0);
    if (size <= 0)
        return false;
    const QList<QByteArray> lines = QByteArray(text, int(size)).split('\n');
    bool number = false;
    const qint64 pid = lines.value(0).toLongLong(&number);
    const QString host = QString::fromUtf8(lines.value(2));
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    if (!number || pid <= 0 || pid == ::getpid() || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    // An ended copy's number may since belong to another program, or to a
    // copy of this one in another folder, which holds that folder's lock and
    // not this one's: where the system shows what runs under it and where,
    // it has to be this program here.
    const auto program = [](const QString& process) {
        return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(process)).symLinkTarget()).fileName();
    };
    const QString running = program(QString::number(pid));
    if (!running.isEmpty() && running != program(QStringLiteral("self")))
        return false;
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    const QByteArray folder = process + "/cwd";
    struct stat thereFolder {};
    struct stat hereFolder {};
    if (::stat(folder.constData(), &thereFolder) != 0 || ::stat(".", &hereFolder) != 0) {
        // The system hides what another account's process runs and where
        // from an account without root's powers, but shows anyone whose it
        // is. The copy that made the lock made its file: a process of
        // another account than the file's is not that copy.
        struct stat owner {};
        struct stat lockFile {};
        return ::stat(process.constData(), &owner) != 0 || ::fstat(fd, &lockFile) != 0
            || owner.st_uid == lockFile.st_uid;
    }
    return sameFile(thereFolder, hereFolder);
}

bool InstanceLock::hold(int fd)
{
    // Proven once more: a start that removed an ended copy's file between
    // this one's exchange and here would have left it nameless.
    if (!named(fd, FileName)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_pid = ::getpid();
    static const bool registered = std::atexit(&InstanceLock::releaseAtExit) == 0;
    (void)registered;
    g_held = this;
    return true;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only by the process that took it (a
    // child forked without a new program has the descriptor too).
    if (m_pid == ::getpid() && named(m_fd, FileName))
        ::unlink(FileName);
    ::close(m_fd);
    m_fd = -1;
    if (g_held == this)
        g_held = nullptr;
}

void InstanceLock::releaseAtExit()
{
    if (g_held)
        g_held->release();
}
