/*
 * Makes one kind of refusal of a report's write, chosen by the kind's label, and undoes it when
 * the object goes. The constructor derives the folder and path from the kind, saves the process's
 * file-size limit, and prepares the ground: it mounts a tmpfs, points TMPDIR at it, writes an
 * earlier report, makes a file read-only, or hooks ReplaceFile. A test then calls fillDisk to
 * start the full disk or to fill the temporary folder, and freeDisk, which the destructor also
 * calls, to end it. Afterwards reason, entries and earlierKept let it check the message, what was
 * left behind and what was kept.
 */
#include "FileRefusal.h"

#include "FileSizeSignal.h"
#include "ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// These labels are both the names tests pass to the constructor and what every method compares
// m_kind with.
const QString kMissingFolder = QStringLiteral("a folder that does not exist");
const QString kReadOnlyFile = QStringLiteral("a read-only file of another user");
const QString kFullDisk = QStringLiteral("a full disk");
const QString kSmallDisk = QStringLiteral("a small disk that fills up in the middle of a write");
const QString kRenameRefused = QStringLiteral("the rename refused");
const QString kFullTemporaryFolder = QStringLiteral("a full temporary folder");
const QString kTemporaryMount = QStringLiteral(".temporary");
const QString kFiller = QStringLiteral("filler");
// 8 << 20 is 8388608 bytes, the size of the tmpfs made TMPDIR.
constexpr qint64 kTemporarySize = 8 << 20;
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

QString FileRefusal::fullTemporaryFolder()
{
    return kFullTemporaryFolder;
}

namespace {

// A tmpfs of `size` bytes on `folder` (made here), or why there can be none.
QString mountTmpfs(const QString& folder, qint64 size, bool* mounted)
{
    const QByteArray path = QFile::encodeName(folder);
    // QDir::mkdir is false when the folder already exists, so a mount point left behind gives a
    // reason instead of a second mount on it.
    if (!QDir().mkdir(folder))
        return QStringLiteral("cannot make %1").arg(folder);
    // For the small disk this gives "size=16384,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) != 0)
        return QStringLiteral("no small disk can be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    *mounted = true;
    return QString();
}

bool writeEarlier(const QString& path)
{
    QFile earlier(path);
    // True only when every byte went out; earlierKept later compares the file against this same
    // kEarlier.
    return earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size();
}

}

FileRefusal::FileRefusal(const QString& kind, const QString& dir, const QString& name)
    : m_kind(kind), m_dir(dir), m_folder(dir), m_name(name)
{
    // With dir "/t" and name "r.xlsx", the missing folder gives "/t/missing/r.xlsx", a subfolder
    // that is never made, and the small disk gives "/t/disk/r.xlsx" on the tmpfs mounted at
    // "/t/disk".
    if (kind == kMissingFolder)
        m_folder = dir + QStringLiteral("/missing");
    else if (kind == kSmallDisk)
        m_folder = dir + QStringLiteral("/disk");
    m_path = m_folder + QLatin1Char('/') + name;
    // The saved limit is what fillDisk lowers from and freeDisk restores; if it cannot be read,
    // the fixture is not ready.
    m_ready = ::getrlimit(RLIMIT_FSIZE, &m_unlimited) == 0;
    if (kind == kFullTemporaryFolder) {
        // On its own tmpfs inside the test's folder, named there as TMPDIR:
        // the report's folder is on the test's disk, which has room.
        const QString temporary = dir + QLatin1Char('/') + kTemporaryMount;
        m_unavailable = mountTmpfs(temporary, kTemporarySize, &m_mounted);
        if (m_mounted) {
            // Whether TMPDIR was set at all is kept apart from its value, so the destructor can
            // unset it rather than leave it set to empty.
            m_hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
            m_tmpdir = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(temporary));
            m_ready = m_ready && writeEarlier(m_path);
        }
    } else if (kind == kReadOnlyFile) {
        QFile earlier(m_path);
        const QByteArray path = QFile::encodeName(m_path);
        m_ready = m_ready && earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size();
        earlier.close();
        // The mode is changed only after the content is written and the file closed.
        m_ready = m_ready && ::chmod(path.constData(), 0444) == 0;
        // Root writes any file: one of another user is refused all the same.
        if (::geteuid() == 0)
            m_ready = m_ready && ::chown(path.constData(), 65534, 65534) == 0;
    } else if (kind == kSmallDisk) {
        // Four pages, one of them the earlier report's: a report with a
        // picture reaches the end of the disk inside one of its writes.
        m_unavailable = mountTmpfs(m_folder, 16 << 10, &m_mounted);
        if (m_mounted)
            m_ready = m_ready && writeEarlier(m_path);
    } else if (kind == kRenameRefused) {
        const QString path = m_path;
        // When ReplaceFile reaches its Checked step, a folder holding a file is made at the
        // report's path, so the rename that follows meets a non-empty folder; reason expects
        // EISDIR.
        ReplaceFile::setStepHook([path](ReplaceFile::Step reached) {
            // mkdir succeeds only the first time, so later steps of the same or another replace
            // add nothing.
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
    // The file-size limit goes back first, so nothing after this, in the test or in the cleanup,
    // is cut off by it.
    freeDisk();
    ReplaceFile::setStepHook(nullptr);
    if (m_kind == kFullTemporaryFolder && m_mounted) {
        if (m_hadTmpdir)
            qputenv("TMPDIR", m_tmpdir);
        else
            qunsetenv("TMPDIR");
        // TMPDIR is restored before the detach, which lets go of the tmpfs even while a file in it
        // is still open.
        const QString temporary = m_dir + QLatin1Char('/') + kTemporaryMount;
        ::umount2(QFile::encodeName(temporary).constData(), MNT_DETACH);
        QDir().rmdir(temporary);
    } else if (m_mounted) {
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
}

// Returns a regular expression, not text: the literal parts are escaped and each kind ends in the
// system's escaped words for its error number.
QString FileRefusal::reason(bool ownWordsOptional) const
{
    const auto system = [](int error) {
        return QRegularExpression::escape(QString::fromLocal8Bit(std::strerror(error)));
    };
    if (m_kind == kMissingFolder)
        return QRegularExpression::escape(QStringLiteral("文件夹%1不可写。").arg(m_folder));
    if (m_kind == kReadOnlyFile)
        return QRegularExpression::escape(QStringLiteral("%1 是只读文件。").arg(m_path));
    if (m_kind == kFullTemporaryFolder) {
        return QRegularExpression::escape(
                   QStringLiteral("临时文件夹%1/%2：").arg(m_dir, kTemporaryMount))
               + system(ENOSPC);
    }
    if (m_kind == kFullDisk || m_kind == kSmallDisk) {
        // A workbook writer meets the size limit first in the system's
        // temporary folder, where the library keeps its data.
        const QString own = QRegularExpression::escape(QStringLiteral("写入临时文件%1/.%2.").arg(m_folder, m_name))
                            + QStringLiteral("hmqr5800-tmp-\\w{6}失败：");
        const QString library = QStringLiteral("|临时文件夹[^：]+：");
        // When ownWordsOptional is set, the program's words become an optional group; for the full
        // disk the group may instead match the library's temporary-folder words. The error is
        // EFBIG for the size limit and ENOSPC for a real full disk.
        return (ownWordsOptional ? QStringLiteral("(%1%2)?").arg(own, m_kind == kFullDisk ? library : QString())
                                 : own)
               + system(m_kind == kFullDisk ? EFBIG : ENOSPC);
    }
    return QRegularExpression::escape(QStringLiteral("无法替换%1：").arg(m_path)) + system(EISDIR);
}

bool FileRefusal::fillDisk(qint64 room)
{
    if (m_kind == kFullTemporaryFolder) {
        // What the folder holds already counts: it may be filled while the
        // writer's own files are in it.
        const QString folder = m_dir + QLatin1Char('/') + kTemporaryMount;
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
            return false;
        QFile filler(folder + QLatin1Char('/') + kFiller);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray page(4096, 'f');
        // left starts as the free bytes less room and falls a page at a time; with 6291456 free
        // and room 8192 that is 1534 pages. A remainder that is not a whole page still costs one
        // more page.
        for (qint64 left = qint64(disk.f_bavail) * qint64(disk.f_frsize) - room; left > 0; left -= page.size()) {
            // Each page is flushed at once, so the tmpfs space is taken now and not when the file
            // is closed.
            if (filler.write(page) != page.size() || !filler.flush())
                return false;
        }
        return true;
    }
    // The other kinds already refuse as they were set up and need nothing more here.
    if (m_kind != kFullDisk)
        return true;
    // The program's own code must keep the process alive past the limit.
    if (!FileSizeSignal::ignored()) {
        qWarning("SIGXFSZ is not ignored: call FileSizeSignal::ignore() as the program's main does");
        return false;
    }
    rlimit small = m_unlimited;
    // Only the soft limit falls, to room bytes for every file the process writes (room 4 lets a
    // file reach 4 bytes); the hard limit stays, so freeDisk can raise it again.
    small.rlim_cur = rlim_t(room);
    return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

void FileRefusal::freeDisk()
{
    ::setrlimit(RLIMIT_FSIZE, &m_unlimited);
    if (m_kind == kFullTemporaryFolder && m_mounted)
        QFile::remove(m_dir + QLatin1Char('/') + kTemporaryMount + QLatin1Char('/') + kFiller);
}

QStringList FileRefusal::entries() const
{
    // The small disk is a folder of its own: what is left is left on it.
    const auto list = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // For the small disk the earlier report stays among the entries, since it stands on the mount.
    QStringList found = list(m_kind == kSmallDisk ? m_folder : m_dir);
    if (m_kind == kRenameRefused)
        found.removeAll(m_name); // his folder
    if (m_kind == kFullTemporaryFolder && m_mounted) {
        // The mount point is hidden, but anything the writer left in it other than the filler is
        // listed under ".temporary/", so leftover temporary files still show.
        found.removeAll(kTemporaryMount);
        for (const QString& left : list(m_dir + QLatin1Char('/') + kTemporaryMount)) {
            if (left != kFiller)
                found << kTemporaryMount + QLatin1Char('/') + left;
        }
    }
    return found;
}

bool FileRefusal::earlierKept() const
{
    // The other kinds never wrote an earlier report, so there is nothing to keep.
    if (m_kind != kReadOnlyFile && m_kind != kSmallDisk && m_kind != kFullTemporaryFolder)
        return true;
    QFile earlier(m_path);
    return earlier.open(QIODevice::ReadOnly) && earlier.readAll() == kEarlier;
}
