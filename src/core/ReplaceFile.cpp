#include "ReplaceFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
}

ReplaceFile::ReplaceFile(const QString& target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplaceFile::~ReplaceFile()
{
    if (!m_committed)
        cancel();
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

bool ReplaceFile::open(bool streamed)
{
    if (!mayReplace(m_target, m_error))
        return false;
    const QFileInfo target(m_target);
    // A folder marked read-only is meant to stay as it is, for the superuser
    // too (who passes every access check).
    const QFileInfo folder(target.absolutePath());
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!folder.isDir() || !folder.isWritable() || !(folder.permissions() & write)) {
        m_error = tr("文件夹%1不可写。").arg(folder.absoluteFilePath());
        return false;
    }
    // A private folder beside the target (one file system, so the rename
    // replaces the target in one step). mkdtemp makes it 0700: nobody else
    // can enter it to put a link where the file is being written.
    QByteArray pattern = QFile::encodeName(folder.absoluteFilePath() + QStringLiteral("/.") + target.fileName()
                                           + QStringLiteral(".XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        m_error = systemError();
        return false;
    }
    m_folder = QFile::decodeName(pattern);
    m_tempPath = m_folder + QLatin1Char('/') + target.fileName();

    // The replaced file's mode carries over (a report kept private stays
    // private); a new file gets 0666 less the umask, as any program's would.
    struct stat old {};
    const bool replacesFile =
        ::lstat(QFile::encodeName(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode);
    m_fd = ::open(QFile::encodeName(m_tempPath).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    if (!streamed)
        return true;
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
    if (m_fd < 0)
        return m_tempPath;
    const QString byDescriptor = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    return QFileInfo::exists(byDescriptor) ? byDescriptor : m_tempPath;
}

bool ReplaceFile::stillOurs()
{
    struct stat named {};
    if (::lstat(QFile::encodeName(m_tempPath).constData(), &named) != 0 || !S_ISREG(named.st_mode)
        || named.st_dev != m_device || named.st_ino != m_inode) {
        m_error = tr("临时文件%1在写入期间被替换，未保存。").arg(m_tempPath);
        return false;
    }
    return true;
}

bool ReplaceFile::commit()
{
    if (m_tempPath.isEmpty() || m_fd < 0)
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
    // The target may have changed since open(), and the name in the private
    // folder must still be the file written.
    if (!m_error.isEmpty() || !stillOurs() || !mayReplace(m_target, m_error)) {
        cancel();
        return false;
    }
    // rename(2), not QFile::rename: it replaces the name given, a link as a
    // link, in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        m_error = systemError();
        cancel();
        return false;
    }
    m_tempPath.clear();
    m_committed = true;
    closeDescriptor();
    // The new name goes to the disk with the folder; until then a power cut
    // leaves the old target.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        qWarning() << "folder of" << m_target << "not flushed:" << systemError();
    if (folder >= 0)
        ::close(folder);
    ::rmdir(QFile::encodeName(m_folder).constData());
    m_folder.clear();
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

void ReplaceFile::cancel()
{
    closeDescriptor();
    m_tempPath.clear();
    // Whatever stands in the private folder (the temporary file, or a link
    // someone put in its place) goes with it; links are removed, not
    // followed.
    if (!m_folder.isEmpty()) {
        QDir(m_folder).removeRecursively();
        m_folder.clear();
    }
}
