#include "ReplaceFile.h"

#include "DescriptorDevice.h"
#include "TemporaryName.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDescriptorFolder = QStringLiteral("/proc/self/fd");
// The umask as the program started, for a system without /proc: taken before
// any thread runs, since reading it means setting it for a moment.
const mode_t kStartUmask = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}();

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString systemError()
{
    return systemError(errno);
}

std::function<void(ReplaceFile::Step)>& stepHook()
{
    static std::function<void(ReplaceFile::Step)> hook;
    return hook;
}

void reached(ReplaceFile::Step step)
{
    if (stepHook())
        stepHook()(step);
}

QString& descriptorFolder()
{
    static QString folder = kDescriptorFolder;
    return folder;
}

bool sameFile(const struct stat& a, dev_t device, ino_t inode)
{
    return a.st_dev == device && a.st_ino == inode;
}

// The umask now, read without changing it: a report is written on a worker
// thread while others may be creating files.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return kStartUmask;
}

// The names in the folder held by `fd`, read through a descriptor of its own
// so that the caller's stays untouched.
bool namesIn(int fd, QList<QByteArray>& names)
{
    const int scan = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scan < 0)
        return false;
    DIR* dir = ::fdopendir(scan);
    if (!dir) {
        ::close(scan);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

} // namespace

ReplaceFile::ReplaceFile(const QString& target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplaceFile::~ReplaceFile()
{
    if (!m_committed)
        cancel();
    closeFolder();
}

void ReplaceFile::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

void ReplaceFile::setDescriptorFolder(const QString& folder)
{
    descriptorFolder() = folder.isEmpty() ? kDescriptorFolder : folder;
}

bool ReplaceFile::descriptorNames()
{
    return QFileInfo(descriptorFolder()).isDir();
}

QString ReplaceFile::noDescriptorNames()
{
    return tr("系统没有/proc/self/fd，无法安全地写入Excel文件，已拒绝导出。");
}

QString ReplaceFile::folderEntry(const QByteArray& name) const
{
    return m_folderPath + QLatin1Char('/') + QFile::decodeName(name);
}

bool ReplaceFile::targetReplaceable()
{
    struct stat st {};
    if (::fstatat(m_folderFd, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        m_error = tr("无法替换%1：%2").arg(m_target, systemError());
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode)) {
        m_error = tr("%1 是一个文件夹。").arg(m_target);
        return false;
    }
    // The mode bits as well as access(): for the superuser access() grants
    // every write, and a file marked read-only is meant to stay.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))
        || ::faccessat(m_folderFd, m_name.constData(), W_OK, AT_EACCESS) != 0) {
        m_error = tr("%1 是只读文件。").arg(m_target);
        return false;
    }
    return true;
}

bool ReplaceFile::openFolder()
{
    const QFileInfo target(m_target);
    m_folderPath = target.absolutePath();
    m_name = QFile::encodeName(target.fileName());
    // The folder the user chose, links on its way followed as he meant them;
    // once open, a rename of the folder or of anything in it no longer
    // changes what the descriptor reaches.
    m_folderFd = ::open(QFile::encodeName(m_folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    // Whose the folder is and what its mode shows does not matter (a share
    // mounted with fixed modes shows 0777 or root's): only whether we may
    // write in it. A folder marked read-only is meant to stay as it is, for
    // the superuser too (who passes every access check).
    if (m_name.isEmpty() || m_folderFd < 0 || ::fstat(m_folderFd, &st) != 0 || !S_ISDIR(st.st_mode)
        || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::faccessat(m_folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        m_error = tr("文件夹%1不可写。").arg(m_folderPath);
        closeFolder();
        return false;
    }
    return true;
}

bool ReplaceFile::holdsOurs(const QByteArray& name) const
{
    struct stat named {};
    return m_fd >= 0 && !name.isEmpty()
           && ::fstatat(m_folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
           && sameFile(named, m_device, m_inode);
}

bool ReplaceFile::createTemporary()
{
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        // Beside the target (one file system, so the rename replaces the
        // target in one step). Whatever already stands under a name, a link
        // included, makes the create fail instead of being opened.
        QByteArray name;
        const int fd = TemporaryName::create(m_folderFd, m_name, O_WRONLY, 0600, name);
        if (fd < 0) {
            error = errno;
            break;
        }
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            error = errno;
            ::close(fd);
            break;
        }
        m_fd = fd;
        m_tempName = name;
        m_device = made.st_dev;
        m_inode = made.st_ino;
        reached(Step::Made);
        // Another export of the same name may, taking ours for a crash's
        // leftover, have locked it between the create and this lock: it then
        // removes it, or has removed it already and let go of the lock, so
        // that ours would be written without a name. Either way we take
        // another name. A file system without locks leaves the file
        // unlocked, which others' clean-up takes for in use.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !holdsOurs(m_tempName)) {
            if (taken && holdsOurs(m_tempName))
                ::unlinkat(m_folderFd, m_tempName.constData(), 0);
            ::close(m_fd);
            m_fd = -1;
            m_tempName.clear();
            continue;
        }
        // 0600 whatever the umask: the writer opening writePath() must be
        // able to write it, and nobody else may open it before it is whole.
        if ((made.st_mode & 0777) != 0600)
            ::fchmod(fd, 0600);
    }
    if (m_fd < 0) {
        m_error = tr("无法在文件夹%1中建立临时文件：%2").arg(m_folderPath, systemError(error));
        return false;
    }
    return true;
}

// A temporary file a crash left beside the target goes when it is a regular
// file of ours that nobody holds locked (a lock goes with its process).
// Anything else under such a name (a link, someone else's file, a folder)
// stays, and so does every name without the mark: a user's
// ".<name>.backup" is his.
void ReplaceFile::removeLeftovers()
{
    QList<QByteArray> names;
    if (!namesIn(m_folderFd, names))
        return;
    for (const QByteArray& name : qAsConst(names)) {
        if (TemporaryName::isFor(name, m_name))
            TemporaryName::removeLeftover(m_folderFd, name);
    }
}

bool ReplaceFile::open(bool streamed)
{
    // libxlsxwriter is handed the open file's name: without one, nothing is
    // made at all.
    if (!streamed && !descriptorNames()) {
        m_error = noDescriptorNames();
        return false;
    }
    if (!openFolder())
        return false;
    if (!targetReplaceable()) {
        closeFolder();
        return false;
    }
    removeLeftovers();
    if (!createTemporary()) {
        closeFolder();
        return false;
    }
    if (!streamed) {
        if (!QFileInfo::exists(writePath())) {
            m_error = noDescriptorNames();
            cancel();
            return false;
        }
    } else {
        m_file = std::make_unique<DescriptorDevice>(m_fd);
        m_file->open(QIODevice::WriteOnly);
    }
    reached(Step::Created);
    return true;
}

QIODevice* ReplaceFile::device() const
{
    return m_file.get();
}

qint64 ReplaceFile::handed() const
{
    return m_file ? m_file->handed() : 0;
}

bool ReplaceFile::writeRefused() const
{
    return m_file && !m_file->failure().isEmpty();
}

QString ReplaceFile::writePath() const
{
    return m_fd < 0 ? QString() : descriptorFolder() + QLatin1Char('/') + QString::number(m_fd);
}

bool ReplaceFile::stillOurs()
{
    if (holdsOurs(m_tempName))
        return true;
    m_error = tr("临时文件%1在写入期间被替换，未保存。").arg(folderEntry(m_tempName));
    return false;
}

// The replaced file's mode carries over when it was a regular file of ours
// with no other name (a report kept private stays private); anything else
// under the name gives way to 0666 less the umask, as any program's new file
// would get: a file someone planted there 0666, and a hard link someone made
// there to a file of ours that is 0666 for its place elsewhere (the report
// would be writable by everyone in a shared folder). Such a file of ours
// with more names still narrows the umask's mode: whoever gave a private
// report a second name would otherwise make the next one readable by all.
mode_t ReplaceFile::finalMode() const
{
    const mode_t fresh = 0666 & ~currentUmask();
    struct stat old {};
    if (::fstatat(m_folderFd, m_name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)
        || old.st_uid != ::geteuid())
        return fresh;
    if (old.st_nlink == 1)
        return old.st_mode & 0777;
    // The user keeps reading and writing his report whatever the old one was.
    return fresh & (old.st_mode | S_IRUSR | S_IWUSR);
}

bool ReplaceFile::commit(qint64 written)
{
    if (m_fd < 0 || m_folderFd < 0) {
        if (m_error.isEmpty())
            m_error = tr("文件夹%1不可写。").arg(QFileInfo(m_target).absolutePath());
        return false;
    }
    QString failed;
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        failed = m_file->failure();
        written = m_file->handed();
        m_file->close();
    }
    if (failed.isEmpty() && ::fsync(m_fd) != 0)
        failed = systemError();
    // Whatever went wrong unseen on the way (a writer that took a short count
    // for all of it), the file on the disk has to be as long as what was
    // handed over.
    if (failed.isEmpty() && written >= 0) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            failed = systemError();
        else if (st.st_size != written)
            failed = tr("磁盘上的文件有%1字节，写入的是%2字节").arg(qint64(st.st_size)).arg(written);
    }
    if (!failed.isEmpty())
        m_error = tr("写入临时文件%1失败：%2").arg(folderEntry(m_tempName), failed);
    reached(Step::Written);
    if (!m_error.isEmpty()) {
        cancel();
        return false;
    }
    // File systems without modes (FAT on a memory stick) refuse the change;
    // the report is written all the same, as the file system shows it.
    const mode_t mode = finalMode();
    if (::fchmod(m_fd, mode) != 0)
        qWarning() << "mode of" << m_target << "not set:" << systemError();
    // The target may have changed since open(), and the temporary name must
    // still be the file written.
    if (!stillOurs() || !targetReplaceable()) {
        cancel();
        return false;
    }
    reached(Step::Checked);
    // Whatever now stands under the target's name, a link included, is
    // replaced itself, never written through.
    if (::renameat(m_folderFd, m_tempName.constData(), m_folderFd, m_name.constData()) != 0) {
        m_error = tr("无法替换%1：%2").arg(m_target, systemError());
        cancel();
        return false;
    }
    // Someone who put something of his under the temporary name between the
    // check and the rename has had it moved to the target's name: it goes
    // back where he put it, and the report counts as not written.
    if (!holdsOurs(m_name)) {
        m_error = tr("临时文件%1在写入期间被替换，未保存。").arg(folderEntry(m_tempName));
        if (::renameat2(m_folderFd, m_name.constData(), m_folderFd, m_tempName.constData(), RENAME_NOREPLACE) != 0
            && errno != ENOENT)
            qWarning() << "what was put under" << folderEntry(m_tempName) << "stays under" << m_target << ":"
                       << systemError();
        cancel();
        return false;
    }
    m_committed = true;
    m_tempName.clear();
    closeDescriptor();
    // The new name goes to the disk with the folder; until then a power cut
    // leaves the old target.
    if (::fsync(m_folderFd) != 0)
        qWarning() << "folder of" << m_target << "not flushed:" << systemError();
    closeFolder();
    return true;
}

void ReplaceFile::closeDescriptor()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ReplaceFile::closeFolder()
{
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

void ReplaceFile::cancel()
{
    // Removed while still locked, and only while the name is our file: what
    // someone else put there (a link, a folder, a file of the user's) stays.
    if (m_file)
        m_file->close();
    if (m_folderFd >= 0 && holdsOurs(m_tempName))
        ::unlinkat(m_folderFd, m_tempName.constData(), 0);
    m_tempName.clear();
    closeDescriptor();
    closeFolder();
}
