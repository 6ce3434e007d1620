#include "FileRefusal.h"

#include "ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kMissingFolder = QStringLiteral("a folder that does not exist");
const QString kReadOnlyFile = QStringLiteral("a read-only file of another user");
const QString kFullDisk = QStringLiteral("a full disk");
const QString kSmallDisk = QStringLiteral("a small disk that fills up in the middle of a write");
const QString kRenameRefused = QStringLiteral("the rename refused");
const QByteArray kEarlier("earlier report");
} // namespace

QStringList FileRefusal::kinds()
{
    return {kMissingFolder, kReadOnlyFile, kFullDisk, kSmallDisk, kRenameRefused};
}

QString FileRefusal::fullDisk()
{
    return kFullDisk;
}

QString FileRefusal::smallDisk()
{
    return kSmallDisk;
}

FileRefusal::FileRefusal(const QString& kind, const QString& dir, const QString& name)
    : m_kind(kind), m_dir(dir), m_folder(dir), m_name(name)
{
    if (kind == kMissingFolder)
        m_folder = dir + QStringLiteral("/missing");
    else if (kind == kSmallDisk)
        m_folder = dir + QStringLiteral("/disk");
    m_path = m_folder + QLatin1Char('/') + name;
    m_ready = ::getrlimit(RLIMIT_FSIZE, &m_unlimited) == 0;
    std::signal(SIGXFSZ, SIG_IGN);
    if (kind == kReadOnlyFile) {
        QFile earlier(m_path);
        const QByteArray path = QFile::encodeName(m_path);
        m_ready = m_ready && earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size();
        earlier.close();
        m_ready = m_ready && ::chmod(path.constData(), 0444) == 0;
        // Root writes any file: one of another user is refused all the same.
        if (::geteuid() == 0)
            m_ready = m_ready && ::chown(path.constData(), 65534, 65534) == 0;
    } else if (kind == kSmallDisk) {
        // Four pages, one of them the earlier report's: a report with a
        // picture reaches the end of the disk inside one of its writes.
        const QByteArray folder = QFile::encodeName(m_folder);
        m_ready = m_ready && QDir().mkdir(m_folder);
        if (m_ready
            && ::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k,mode=0755")
                   != 0) {
            m_unavailable = QStringLiteral("no small disk can be mounted here: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        } else if (m_ready) {
            m_mounted = true;
            QFile earlier(m_path);
            m_ready = earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size();
        }
    } else if (kind == kRenameRefused) {
        const QString path = m_path;
        ReplaceFile::setStepHook([path](ReplaceFile::Step reached) {
            if (reached == ReplaceFile::Step::Checked && QDir().mkdir(path)) {
                QFile inside(path + QStringLiteral("/his"));
                if (inside.open(QIODevice::WriteOnly))
                    inside.write("his");
            }
        });
    }
}

FileRefusal::~FileRefusal()
{
    freeDisk();
    ReplaceFile::setStepHook(nullptr);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

QString FileRefusal::reason(bool ownWordsOptional) const
{
    const auto system = [](int error) {
        return QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(error)));
    };
    if (m_kind == kMissingFolder)
        return QRegularExpression::escape(QStringLiteral("文件夹%1不可写。").arg(m_folder));
    if (m_kind == kReadOnlyFile)
        return QRegularExpression::escape(QStringLiteral("%1 是只读文件。").arg(m_path));
    if (m_kind == kFullDisk || m_kind == kSmallDisk) {
        const QString own = QRegularExpression::escape(QStringLiteral("写入临时文件%1/.%2.").arg(m_folder, m_name))
                            + QStringLiteral("\\w{6}失败：");
        return (ownWordsOptional ? QStringLiteral("(%1)?").arg(own) : own)
               + system(m_kind == kFullDisk ? EFBIG : ENOSPC);
    }
    return QRegularExpression::escape(QStringLiteral("无法替换%1：").arg(m_path)) + system(EISDIR);
}

bool FileRefusal::fillDisk(qint64 room)
{
    if (m_kind != kFullDisk)
        return true;
    rlimit small = m_unlimited;
    small.rlim_cur = rlim_t(room);
    return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

void FileRefusal::freeDisk()
{
    ::setrlimit(RLIMIT_FSIZE, &m_unlimited);
}

QStringList FileRefusal::entries() const
{
    // The small disk is a folder of its own: what is left is left on it.
    QStringList found = QDir(m_kind == kSmallDisk ? m_folder : m_dir)
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (m_kind == kRenameRefused)
        found.removeAll(m_name); // his folder
    return found;
}

bool FileRefusal::earlierKept() const
{
    if (m_kind != kReadOnlyFile && m_kind != kSmallDisk)
        return true;
    QFile earlier(m_path);
    return earlier.open(QIODevice::ReadOnly) && earlier.readAll() == kEarlier;
}
