#include "DatabaseBackup.h"

#include "BackupFolder.h"
#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "FlushedCopy.h"
#include "HeldDescriptor.h"
#include "PrivateCopy.h"
#include "PrivateMode.h"
#include "TemporaryName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void(DatabaseBackup::Step)>& stepHook()
{
    static std::function<void(DatabaseBackup::Step)> hook;
    return hook;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new file under a TemporaryName of `base` in the folder held by
// `folder`, made for the account alone (0600), held locked (flock) for as
// long as it stays open: whoever cleans up the folder takes a locked file
// for one being written. Another program's clean-up may take ours for a
// leftover between the create and the lock: it has it then, or has removed
// it, and another name is taken. A backup holds the encrypted database and
// never its key, so a disk that shows every file open to others (a stick
// mounted with umask=022) takes it all the same: shown is then set.
int createHeld(int folder, const QByteArray& base, QByteArray& made, struct stat& info, bool& shown)
{
    shown = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = TemporaryName::create(folder, base, O_RDWR, S_IRUSR | S_IWUSR, made);
        if (fd < 0)
            return -1;
        const PrivateMode::Outcome mode = PrivateMode::apply(fd, S_IRUSR | S_IWUSR, info);
        if (mode == PrivateMode::Outcome::Failed) {
            const int why = errno;
            ::unlinkat(folder, made.constData(), 0);
            ::close(fd);
            errno = why;
            return -1;
        }
        shown = mode == PrivateMode::Outcome::NotKept;
        // A file system without locks leaves it unlocked, as any writer's.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        const bool still = PrivateCopy::names(folder, made, info);
        if (!taken && still)
            return fd;
        if (still)
            ::unlinkat(folder, made.constData(), 0);
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// What a backup's copies left in the folder held by `folder` (at path),
// removed; the paths of those that went.
QStringList removeBackupCopies(int folder, const QString& path)
{
    QStringList removed;
    for (const QByteArray& entry : HeldDescriptor::entriesOf(folder)) {
        if (DatabaseBackup::isBackupTemporary(QFile::decodeName(entry)) && TemporaryName::removeLeftover(folder, entry))
            removed << path + QLatin1Char('/') + QFile::decodeName(entry);
    }
    return removed;
}

// Whether the copy, on the disk under `temporary` in the folder held by
// `folder`, reads as the working file read through `in` does: through a
// descriptor of its own, opened once the copy was flushed, as whoever opens
// the backup later reads it. The descriptor it was written through may
// answer otherwise than the disk: through it a FUSE driver (fusefat) gives
// the end of a file whose size is no multiple of 4 KiB back wrong, or
// refuses it, though the disk holds it right. The name is opened without following anything and has to be
// the file written (made): replaced is set where it is another. reason
// receives the system's words when it could not be read.
bool readsBack(int in, int folder, const QByteArray& temporary, const struct stat& made, QString& reason,
               bool& replaced)
{
    replaced = false;
    const int fresh = ::openat(folder, temporary.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fresh < 0) {
        reason = systemError(errno);
        return false;
    }
    struct stat opened {};
    bool same = false;
    if (::fstat(fresh, &opened) != 0)
        reason = systemError(errno);
    else if (opened.st_dev != made.st_dev || opened.st_ino != made.st_ino)
        replaced = true;
    else
        same = FlushedCopy::sameContent(in, fresh, reason);
    ::close(fresh);
    return same;
}
} // namespace

void DatabaseBackup::reached(Step step)
{
    if (stepHook())
        stepHook()(step);
}

// Where workingFile() leads now, for a message.
QString DatabaseBackup::workingLeadsTo()
{
    const QFileInfo working(workingFile());
    const QString real = working.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    return working.isSymLink() ? working.symLinkTarget() : working.absoluteFilePath();
}

bool DatabaseBackup::isBackupTemporary(const QString& name)
{
    static const QRegularExpression marked(QStringLiteral("^\\.\\d{4}(_\\d\\d){4}_HM-773XB\\.db3\\.")
                                           + QRegularExpression::escape(QLatin1String(TemporaryName::Mark))
                                           + QStringLiteral("[A-Za-z0-9]{%1}$").arg(TemporaryName::RandomLength));
    return marked.match(name).hasMatch();
}

QStringList DatabaseBackup::removeBackupLeftovers(const QString& folder)
{
    const HeldDescriptor held = HeldDescriptor::folder(folder);
    return held.fd < 0 ? QStringList() : removeBackupCopies(held.fd, folder);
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

DatabaseBackup::Result DatabaseBackup::copy(const QString& folder, QString* target, QString* why, QString* note)
{
    if (note)
        note->clear();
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
    // Looked at by its name, then proven to be the folder held.
    const QString shared = BackupFolder::whyShared(folder, false);
    struct stat held {};
    struct stat named {};
    if (!shared.isEmpty() || ::fstat(dir, &held) != 0 || ::stat(QFile::encodeName(folder).constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(dir);
        return failed(shared.isEmpty() ? tr("备份目录%1在检查期间被换成了另一个目录。").arg(folder) : shared);
    }
    // A backup stopped midway left its copy: each is as large as the
    // database. Another program's copy being written is held locked and stays.
    const QStringList removed = removeBackupCopies(dir, folder);
    if (!removed.isEmpty())
        qWarning().noquote() << "已删除中断的备份留下的临时文件：" << removed.join(QStringLiteral(", "));
    const QByteArray base = QFile::encodeName(QFileInfo(name).fileName());
    struct stat st {};
    if (::fstatat(dir, base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(dir);
        return failed(tr("备份文件%1已存在。").arg(name));
    }
    const int in = ::open(QFile::encodeName(workingFile()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        const int error = errno;
        ::close(dir);
        return failed(tr("数据库文件%1无法读取：%2").arg(workingFile(), systemError(error)));
    }
    QByteArray temporary;
    struct stat made {};
    bool shown = false;
    const int out = createHeld(dir, base, temporary, made, shown);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        ::close(dir);
        return notWritten(error);
    }
    // Read under the database's reserved lock, so that no other program's
    // write lands in the middle of the copy, and from the file this process
    // is seen to hold that lock on: the database the program has open,
    // whatever the name leads to by now (a link pointed elsewhere since the
    // start). The working file is closed only once the lock is given back:
    // closing any descriptor of a file drops every lock the process holds on
    // it, SQLite's among them.
    QString reason;
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    const auto* driver = qobject_cast<const CipherDriver*>(db.driver());
    sqlite3* handle = driver ? driver->connection() : nullptr;
    if (!handle)
        reason = tr("数据库文件%1无法读取：%2").arg(workingFile(), QStringLiteral("Database not open"));
    else if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        reason = tr("数据库文件%1无法读取：%2").arg(workingFile(), CipherDriver::errorText(handle));
    else {
        QString unsure;
        FlushedCopy::Failure failure;
        QString unread;
        bool replaced = false;
        if (!DatabaseFile::holdsReservedLock(in, &unsure))
            reason = unsure.isEmpty()
                ? tr("数据库文件%1现在指向%2，不是程序正在使用的数据库，未备份。").arg(workingFile(), workingLeadsTo())
                : tr("无法确认%1是程序正在使用的数据库：%2").arg(workingFile(), unsure);
        else if (!FlushedCopy::copy(in, out, true, &failure, true))
            reason = failure.reading ? tr("数据库文件%1无法读取：%2").arg(workingFile(), failure.reason)
                                     : tr("备份文件%1无法写入：%2").arg(name, failure.reason);
        else if (!readsBack(in, dir, temporary, made, unread, replaced))
            reason = replaced ? tr("临时文件%1在写入期间被替换，未保存。").arg(folder + QLatin1Char('/') + QFile::decodeName(temporary))
                : unread.isEmpty() ? tr("备份文件%1读回的内容与数据库不同。").arg(name)
                                   : tr("备份文件%1无法读回：%2").arg(name, unread);
        if (!sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ::close(in);
    if (!reason.isEmpty()) {
        // Said above.
    } else if (!PrivateCopy::names(dir, temporary, made)) {
        reason = tr("临时文件%1在写入期间被替换，未保存。").arg(folder + QLatin1Char('/') + QFile::decodeName(temporary));
    } else if (!TemporaryName::giveName(dir, temporary, base)) {
        reason = errno == EEXIST ? tr("备份文件%1已存在。").arg(name)
                                 : tr("备份文件%1无法写入：%2").arg(name, systemError(errno));
    } else if (!PrivateCopy::names(dir, base, made)) {
        // Someone put a file of his under our temporary name between the
        // check and the rename: it goes back where he put it.
        reason = tr("临时文件%1在写入期间被替换，未保存。").arg(folder + QLatin1Char('/') + QFile::decodeName(temporary));
        ::renameat2(dir, base.constData(), dir, temporary.constData(), RENAME_NOREPLACE);
    }
    if (!reason.isEmpty()) {
        if (PrivateCopy::names(dir, temporary, made))
            ::unlinkat(dir, temporary.constData(), 0);
        ::close(out);
        ::close(dir);
        return failed(reason);
    }
    // Held (and locked) until it had its name: a clean-up must not take it
    // for a leftover. Its bytes were on the disk before it was read back.
    ::close(out);
    // The new name to the disk with the folder, or a power cut may lose it.
    ::fsync(dir);
    ::close(dir);
    if (shown && note)
        *note = tr("备份文件%1所在的磁盘不能保持文件的权限（它显示为%2）：本电脑的其他用户也可以读取该文件。"
                   "备份是加密的，它的密钥不在备份中，仍只保存在工作目录里。")
                    .arg(name, QStringLiteral("%1").arg(made.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return Result::Done;
}

void DatabaseBackup::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}
