#include "ReplaceFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDescriptorFolder = QStringLiteral("/proc/self/fd");
// The random part of our folder's name: ".<name>.XXXXXX", as mkdtemp makes it.
constexpr int kSuffixLength = 6;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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

// A crash's leftover that we may empty and remove: a folder only we can
// enter, as we made it. The set-group-ID bit a lab's shared folder passes on
// to every folder made in it (02700) opens nothing to anyone.
bool isPrivateFolder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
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

bool isSuffix(const QByteArray& text)
{
    if (text.size() != kSuffixLength)
        return false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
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
    closeFolders();
}

void ReplaceFile::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

void ReplaceFile::setDescriptorFolder(const QString& folder)
{
    descriptorFolder() = folder.isEmpty() ? kDescriptorFolder : folder;
}

bool ReplaceFile::keepsOthersOut(bool folder, uid_t owner, mode_t mode)
{
    // Read access does others no harm: the finished report gets the umask's
    // mode anyway. A USB stick or a network share mounted with fixed modes
    // shows the folder we made 0700 as 0755, and nobody else can write there.
    return folder && owner == ::geteuid() && (mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ReplaceFile::descriptorNames()
{
    return QFileInfo(descriptorFolder()).isDir();
}

QString ReplaceFile::noDescriptorNames()
{
    return tr("系统没有/proc/self/fd，无法安全地写入Excel文件，已拒绝导出。");
}

bool ReplaceFile::mayReplace(const QString& path, QString& why)
{
    const QFileInfo info(path);
    // QFileInfo follows links for everything but isSymLink: a link is
    // replaced itself, whatever it points to.
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return true;
    if (info.isDir()) {
        why = tr("%1 是一个文件夹。").arg(path);
        return false;
    }
    // The mode bits as well as access(): for the superuser access() grants
    // every write, and a file marked read-only is meant to stay.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!info.isWritable() || !(info.permissions() & write)) {
        why = tr("%1 是只读文件。").arg(path);
        return false;
    }
    return true;
}

bool ReplaceFile::targetReplaceable()
{
    struct stat st {};
    if (::fstatat(m_folderFd, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        m_error = systemError();
        return false;
    }
    if (S_ISLNK(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode)) {
        m_error = tr("%1 是一个文件夹。").arg(m_target);
        return false;
    }
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::faccessat(m_folderFd, m_name.constData(), W_OK, 0) != 0) {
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
    // A folder marked read-only is meant to stay as it is, for the superuser
    // too (who passes every access check).
    if (m_folderFd < 0 || ::fstat(m_folderFd, &st) != 0 || !S_ISDIR(st.st_mode)
        || !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::faccessat(m_folderFd, ".", W_OK, 0) != 0) {
        m_error = tr("文件夹%1不可写。").arg(m_folderPath);
        closeFolders();
        return false;
    }
    return true;
}

bool ReplaceFile::makePrivateFolder()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Beside the target (one file system, so the rename replaces the target
    // in one step).
    QByteArray name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = '.' + m_name + '.';
        for (int i = 0; i < kSuffixLength; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        if (::mkdirat(m_folderFd, name.constData(), 0700) == 0)
            break;
        if (errno != EEXIST) {
            m_error = systemError();
            return false;
        }
        name.clear();
    }
    if (name.isEmpty()) {
        m_error = systemError();
        return false;
    }
    // Between mkdirat and openat someone may have put something else under
    // the name: a link is not followed, a folder not ours or open to others
    // is refused (and, not being ours, left where it is).
    const int fd = ::openat(m_folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !keepsOthersOut(S_ISDIR(st.st_mode), st.st_uid, st.st_mode)
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = tr("临时文件夹%1不是本程序建立的，未保存。")
                      .arg(m_folderPath + QLatin1Char('/') + QFile::decodeName(name));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_privateFd = fd;
    m_privateName = name;
    m_privateDevice = st.st_dev;
    m_privateInode = st.st_ino;
    return true;
}

// A folder of ours that a crash left beside the target: emptied through its
// own descriptor and removed, but only when it holds at most our temporary
// file and nobody is writing in it (the lock goes with the process).
void ReplaceFile::removeLeftover(const QByteArray& name)
{
    const int fd = ::openat(m_folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    QList<QByteArray> inside;
    if (::fstat(fd, &st) == 0 && isPrivateFolder(st) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesIn(fd, inside)
        && inside.size() <= 1) {
        struct stat file {};
        const bool empty = inside.isEmpty()
                           || (inside.first() == m_name
                               && ::fstatat(fd, m_name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0
                               && S_ISREG(file.st_mode) && ::unlinkat(fd, m_name.constData(), 0) == 0);
        struct stat named {};
        // rmdir removes an empty folder only; the name must still be the one
        // we emptied.
        if (empty && ::fstatat(m_folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(named, st.st_dev, st.st_ino))
            ::unlinkat(m_folderFd, name.constData(), AT_REMOVEDIR);
    }
    ::close(fd);
}

void ReplaceFile::removeLeftovers()
{
    const QByteArray prefix = '.' + m_name + '.';
    QList<QByteArray> names;
    if (!namesIn(m_folderFd, names))
        return;
    for (const QByteArray& name : qAsConst(names)) {
        if (name.startsWith(prefix) && isSuffix(name.mid(prefix.size())))
            removeLeftover(name);
    }
}

bool ReplaceFile::open(bool streamed)
{
    if (!mayReplace(m_target, m_error) || !openFolder())
        return false;
    removeLeftovers();
    if (!makePrivateFolder()) {
        closeFolders();
        return false;
    }
    // The replaced file's mode carries over (a report kept private stays
    // private); a new file gets 0666 less the umask, as any program's would.
    struct stat old {};
    const bool replacesFile =
        ::fstatat(m_folderFd, m_name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    m_fd = ::openat(m_privateFd, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat made {};
    if (m_fd < 0 || ::fstat(m_fd, &made) != 0) {
        m_error = systemError();
        cancel();
        return false;
    }
    // File systems without modes (FAT on a memory stick) refuse the change;
    // the report is written all the same.
    if (replacesFile && (made.st_mode & 0777) != (old.st_mode & 0777) && ::fchmod(m_fd, old.st_mode & 0777) != 0)
        qWarning() << "mode of" << m_target << "not carried over:" << systemError();
    m_device = made.st_dev;
    m_inode = made.st_ino;
    if (!streamed) {
        if (!QFileInfo::exists(writePath())) {
            m_error = noDescriptorNames();
            cancel();
            return false;
        }
        return true;
    }
    m_file = std::make_unique<QFile>();
    if (!m_file->open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        m_error = m_file->errorString();
        cancel();
        return false;
    }
    return true;
}

QIODevice* ReplaceFile::device() const
{
    return m_file.get();
}

QString ReplaceFile::writePath() const
{
    return m_fd < 0 ? QString() : descriptorFolder() + QLatin1Char('/') + QString::number(m_fd);
}

bool ReplaceFile::stillOurs()
{
    struct stat named {};
    if (::fstatat(m_privateFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || !sameFile(named, m_device, m_inode)) {
        m_error = tr("临时文件%1在写入期间被替换，未保存。")
                      .arg(m_folderPath + QLatin1Char('/') + QFile::decodeName(m_privateName + '/' + m_name));
        return false;
    }
    return true;
}

bool ReplaceFile::commit()
{
    if (m_fd < 0 || m_privateFd < 0)
        return false;
    if (m_file && m_file->isOpen()) {
        if (!m_file->flush() && m_error.isEmpty())
            m_error = m_file->errorString();
        if (m_file->error() != QFileDevice::NoError && m_error.isEmpty())
            m_error = m_file->errorString();
        m_file->close();
    }
    if (m_error.isEmpty() && ::fsync(m_fd) != 0)
        m_error = systemError();
    reached(Step::Written);
    // The target may have changed since open(), and the name in our folder
    // must still be the file written.
    if (!m_error.isEmpty() || !stillOurs() || !targetReplaceable()) {
        cancel();
        return false;
    }
    reached(Step::Checked);
    // Both names through the folders held open: whatever now stands under
    // our folder's name or the target folder's path, the file written goes
    // to the target's name in the folder opened, a link there replaced as a
    // link.
    if (::renameat(m_privateFd, m_name.constData(), m_folderFd, m_name.constData()) != 0) {
        m_error = systemError();
        cancel();
        return false;
    }
    m_committed = true;
    closeDescriptor();
    // The new name goes to the disk with the folder; until then a power cut
    // leaves the old target.
    if (::fsync(m_folderFd) != 0)
        qWarning() << "folder of" << m_target << "not flushed:" << systemError();
    removePrivateFolder();
    closeFolders();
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

// Our folder, empty by now, goes when its name still stands for it; moved
// aside by someone else, it stays where he put it (nothing in it).
void ReplaceFile::removePrivateFolder()
{
    if (m_privateFd < 0)
        return;
    struct stat named {};
    if (::fstatat(m_folderFd, m_privateName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(named, m_privateDevice, m_privateInode))
        ::unlinkat(m_folderFd, m_privateName.constData(), AT_REMOVEDIR);
    ::close(m_privateFd);
    m_privateFd = -1;
    m_privateName.clear();
}

void ReplaceFile::closeFolders()
{
    if (m_privateFd >= 0) {
        ::close(m_privateFd);
        m_privateFd = -1;
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

void ReplaceFile::cancel()
{
    closeDescriptor();
    if (m_privateFd >= 0) {
        // Only we can enter our folder: what stands under the temporary name
        // is our file or, put there by the superuser, a link, removed itself.
        // A folder there is never emptied: rmdir below then leaves ours too.
        ::unlinkat(m_privateFd, m_name.constData(), 0);
        removePrivateFolder();
    }
    closeFolders();
}
