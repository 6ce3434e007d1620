#include "DatabaseBackup.h"

#include "DatabaseFile.h"
#include "PrivateCopy.h"
#include "Tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(DatabaseBackup::Step)>& stepHook()
{
    static std::function<void(DatabaseBackup::Step)> hook;
    return hook;
}

void reached(DatabaseBackup::Step step)
{
    if (stepHook())
        stepHook()(step);
}

DatabaseBackup::LinkStep& linkStep()
{
    static DatabaseBackup::LinkStep step = &::link;
    return step;
}

// The file's content (or a folder's names) to the disk.
bool flushed(const QByteArray& path, bool folder = false)
{
    const int fd = ::open(path.constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a copy stopped: the system's reason, and whether reading the working
// file (not writing the copy) was refused.
struct CopyFailure
{
    QString reason;
    bool reading = false;
};

// The working file's content, read through `in`, into `out` (a file just
// created, never an existing one, never through a link) and flushed to the
// disk, with the working file's mode or, ownerOnly, for the program's
// account alone. A write the system takes only in part is written on until
// it says why it stops. `out` is closed; `in` stays open for the caller.
bool copyFlushed(int in, int out, bool ownerOnly, CopyFailure* failure = nullptr)
{
    bool ok = true;
    const auto stop = [&](bool reading, const QString& reason) {
        if (ok && failure)
            *failure = {reason, reading};
        ok = false;
    };
    struct stat st {};
    if (::fstat(in, &st) != 0)
        stop(true, systemError(errno));
    else if (::fchmod(out, ownerOnly ? S_IRUSR | S_IWUSR : st.st_mode & 0777) != 0)
        stop(false, systemError(errno));
    char buffer[1 << 16];
    qint64 copied = 0;
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno != EINTR)
                stop(true, systemError(errno));
            continue;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else if (put == 0 || errno != EINTR)
                stop(false, systemError(put == 0 ? EIO : errno));
        }
        if (ok && copied == 0)
            reached(DatabaseBackup::Step::FirstBlockCopied);
        copied += got;
    }
    if (ok && ::fsync(out) != 0)
        stop(false, systemError(errno));
    // Every byte handed over has to be on the disk, whatever a file system
    // said on the way.
    struct stat written {};
    if (ok && ::fstat(out, &written) != 0)
        stop(false, systemError(errno));
    else if (ok && written.st_size != copied)
        stop(false, DatabaseBackup::tr("磁盘上的文件有%1字节，写入的是%2字节").arg(qint64(written.st_size)).arg(copied));
    if (::close(out) != 0)
        stop(false, systemError(errno));
    return ok;
}


// Gives the file under `from` the name `to` in the same folder unless `to`
// already stands there. A file system without an atomic way to say so
// (renameat2's RENAME_NOREPLACE) gets the check and the rename.
bool renameNew(int folder, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat st {};
    if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
}

// What a restore that stopped during the copy left: a partial copy of ours
// under a kept name. Only regular files of ours go; unlink never follows a
// link, and a link or another's file under such a name is left alone.
void removeLeftoverParts()
{
    const QFileInfo working(DatabaseBackup::workingFile());
    const QRegularExpression part(QStringLiteral("^") + QRegularExpression::escape(working.fileName())
                                  + QStringLiteral("\\.before-restore-\\d{14}\\.part$"));
    const QDir folder = working.absoluteDir();
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
        if (!part.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

// Gives the working file its second name. Without hard links the copy goes
// under a temporary name first, so the kept name never holds half a file.
// reason receives the system's words when it fails.
bool keepOld(const QByteArray& working, const QString& kept, QString& reason)
{
    const QByteArray old = QFile::encodeName(kept);
    if (linkStep()(working.constData(), old.constData()) == 0)
        return true;
    if (errno == EEXIST) {
        reason = systemError(errno);
        return false;
    }
    const QByteArray partial = QFile::encodeName(kept + QStringLiteral(".part"));
    const int in = ::open(working.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = systemError(errno);
        return false;
    }
    const int out = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        reason = systemError(errno);
    // Only what this call made goes: anything already there refused the copy.
    CopyFailure failure;
    const bool copied = out >= 0 && copyFlushed(in, out, false, &failure);
    ::close(in);
    if (!copied) {
        if (out >= 0) {
            reason = failure.reason;
            ::unlink(partial.constData());
        }
        return false;
    }
    reached(DatabaseBackup::Step::CopyFlushed);
    struct stat st {};
    if (::lstat(old.constData(), &st) == 0) {
        reason = systemError(EEXIST);
        ::unlink(partial.constData());
        return false;
    }
    if (std::rename(partial.constData(), old.constData()) != 0) {
        reason = systemError(errno);
        ::unlink(partial.constData());
        return false;
    }
    return true;
}
}

QString DatabaseBackup::keptName(const QDateTime& when)
{
    return workingFile() + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString DatabaseBackup::workingFile()
{
    return QString::fromLatin1(DatabaseFile::DefaultFileName);
}

QString DatabaseBackup::targetName(const QString& folder, const QDateTime& when)
{
    QString name = folder + QStringLiteral("/") + when.toString(QStringLiteral("yyyy_MM_dd_hh_mm"))
                   + QStringLiteral("_HM-773XB.db3");
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

DatabaseBackup::Result DatabaseBackup::copy(const QString& folder, QString* target, QString* why)
{
    if (!QFileInfo(folder).isDir())
        return Result::FolderMissing;
    const QString name = targetName(folder, QDateTime::currentDateTime());
    if (target)
        *target = name;
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return Result::Failed;
    };
    const auto notWritten = [&](int error) { return failed(tr("备份文件%1无法写入：%2").arg(name, systemError(error))); };
    const QString journal = workingFile() + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        return failed(tr("数据库文件%1正在写入（%2存在）。").arg(workingFile(), journal));
    // The backup folder may be shared (a lab's group folder, one another
    // copy of the program backs up into too): it is named once, and only
    // its own entries are named through it. Our file gets a name of its own
    // and goes, on a failure, only while that name still holds it; what
    // others put in the folder is never removed nor called our backup.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return notWritten(errno);
    const QByteArray base = QFile::encodeName(QFileInfo(name).fileName());
    struct stat st {};
    if (::fstatat(dir, base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(dir);
        return failed(tr("备份文件%1已存在。").arg(name));
    }
    const int in = ::open(QFile::encodeName(workingFile()).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int error = errno;
        ::close(dir);
        return failed(tr("数据库文件%1无法读取：%2").arg(workingFile(), systemError(error)));
    }
    QByteArray temporary;
    struct stat made {};
    const int out = PrivateCopy::createPrivate(dir, base, temporary, made);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        ::close(dir);
        return notWritten(error);
    }
    // Read under the database's shared lock, so that no other program's
    // write lands in the middle of the copy. The working file is closed only
    // once the lock is given back: closing any descriptor of a file drops
    // every lock the process holds on it, SQLite's among them.
    CopyFailure failure;
    bool copying = false;  // copyFlushed was called (and closed the copy)
    bool copied = false;
    QString unlocked;
    Tool::runInTransaction([&] {
        QSqlQuery read(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        if (!read.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !read.next()) {
            unlocked = read.lastError().text().trimmed();
            return false;
        }
        copying = true;
        copied = copyFlushed(in, out, true, &failure);
        return true;
    });
    if (!copying) {
        ::close(out);
        if (unlocked.isEmpty())
            unlocked = Tool::lastError();
    }
    ::close(in);
    QString reason;
    if (!copying)
        reason = tr("数据库文件%1无法读取：%2").arg(workingFile(), unlocked);
    else if (!copied)
        reason = failure.reading ? tr("数据库文件%1无法读取：%2").arg(workingFile(), failure.reason)
                                 : tr("备份文件%1无法写入：%2").arg(name, failure.reason);
    else if (!PrivateCopy::names(dir, temporary, made))
        reason = tr("临时文件%1在写入期间被替换，未保存。").arg(folder + QLatin1Char('/') + QFile::decodeName(temporary));
    else if (!renameNew(dir, temporary, base))
        reason = errno == EEXIST ? tr("备份文件%1已存在。").arg(name)
                                 : tr("备份文件%1无法写入：%2").arg(name, systemError(errno));
    else if (!PrivateCopy::names(dir, base, made)) {
        // Someone put a file of his under our temporary name between the
        // check and the rename: it goes back where he put it.
        reason = tr("临时文件%1在写入期间被替换，未保存。").arg(folder + QLatin1Char('/') + QFile::decodeName(temporary));
        ::renameat2(dir, base.constData(), dir, temporary.constData(), RENAME_NOREPLACE);
    }
    if (!reason.isEmpty()) {
        if (PrivateCopy::names(dir, temporary, made))
            ::unlinkat(dir, temporary.constData(), 0);
        ::close(dir);
        return failed(reason);
    }
    // The new name to the disk with the folder, or a power cut may lose it.
    ::fsync(dir);
    ::close(dir);
    return Result::Done;
}

bool DatabaseBackup::takeIn(const QString& source, const QString& target, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Not blocking: a FIFO under the chosen name would hold the program
    // until someone writes into it, and a device never ends; only a regular
    // file is a backup.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return failed(tr("备份文件%1无法读取：%2").arg(source, systemError(errno)));
    struct stat chosen {};
    const bool statted = ::fstat(in, &chosen) == 0;
    if (!statted || !S_ISREG(chosen.st_mode)) {
        const QString reason = statted ? tr("它不是普通文件") : systemError(errno);
        ::close(in);
        return failed(tr("备份文件%1无法读取：%2").arg(source, reason));
    }
    const QByteArray made = QFile::encodeName(target);
    const int out = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int notMade = errno;
    // Only what this call made goes: anything already there refused the copy.
    CopyFailure failure;
    const bool copied = out >= 0 && copyFlushed(in, out, true, &failure);
    ::close(in);
    if (out < 0)
        return failed(tr("无法在工作目录中建立%1：%2").arg(target, systemError(notMade)));
    if (!copied) {
        ::unlink(made.constData());
        return failed(failure.reading ? tr("备份文件%1无法读取：%2").arg(source, failure.reason)
                                      : tr("%1无法写入：%2").arg(target, failure.reason));
    }
    return true;
}

void DatabaseBackup::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

void DatabaseBackup::setLinkStep(LinkStep step)
{
    linkStep() = step ? step : &::link;
}

bool DatabaseBackup::replaceWorking(const QString& restored, const QString& kept, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QByteArray working = QFile::encodeName(workingFile());
    const QByteArray old = QFile::encodeName(kept);
    removeLeftoverParts();
    if (QFileInfo::exists(kept))
        return failed(tr("恢复前的数据库要保存为%1，但该名称已被占用。").arg(kept));
    if (!flushed(QFile::encodeName(restored)))
        return failed(tr("%1无法写入磁盘：%2").arg(restored, systemError(errno)));
    QString notKept;
    if (!keepOld(working, kept, notKept))
        return failed(tr("正在使用的数据库无法保存为%1：%2").arg(kept, notKept));
    reached(Step::OldKept);
    if (std::rename(QFile::encodeName(restored).constData(), working.constData()) != 0) {
        const int error = errno;
        ::unlink(old.constData());
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(workingFile(), systemError(error)));
    }
    // The new name to the disk with the folder; the kept one went with it.
    flushed(QFile::encodeName(QFileInfo(workingFile()).absolutePath()), true);
    reached(Step::Replaced);
    return true;
}
