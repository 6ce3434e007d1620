#include "DatabaseBackup.h"

#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "FolderWriters.h"
#include "PrivateCopy.h"
#include "PrivateMode.h"
#include "SystemAccounts.h"
#include "TemporaryName.h"
#include "UncheckedMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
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

// The file's content to the disk.
bool flushed(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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
// disk, with the working file's mode or, ownerOnly, with the mode its maker
// gave it (the program's account's alone where the disk keeps modes). A
// disk that keeps no modes may refuse the mode (a FAT driver answers chmod
// with ENOSYS): the copy then shows what the disk shows every file, which
// is no wider than the working file's on a disk the start accepted. A write
// the system takes only in part is written on until it says why it stops.
// `out` is closed unless keepOpen; `in` stays open for the caller.
bool copyFlushed(int in, int out, bool ownerOnly, CopyFailure* failure = nullptr, bool keepOpen = false)
{
    bool ok = true;
    const auto stop = [&](bool reading, const QString& reason) {
        if (ok && failure)
            *failure = {reason, reading};
        ok = false;
    };
    struct stat st {};
    struct stat shown {};
    if (::fstat(in, &st) != 0)
        stop(true, systemError(errno));
    else if (!ownerOnly && PrivateMode::apply(out, st.st_mode & 0777, shown) != PrivateMode::Outcome::Kept)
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
    if (!keepOpen && ::close(out) != 0)
        stop(false, systemError(errno));
    return ok;
}

// Whether the files a and b hold the same bytes, read from their start.
// reason receives the system's words when one could not be read, or, when
// they differ, an empty text.
bool sameContent(int a, int b, QString& reason)
{
    struct stat first {};
    struct stat second {};
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) {
        reason = systemError(errno);
        return false;
    }
    if (first.st_size != second.st_size)
        return false;
    static constexpr size_t kBlock = 1 << 16;
    QByteArray one(int(kBlock), Qt::Uninitialized);
    QByteArray two(int(kBlock), Qt::Uninitialized);
    const auto readAt = [&reason](int fd, char* into, size_t size, off_t at) {
        size_t got = 0;
        while (got < size) {
            const ssize_t now = ::pread(fd, into + got, size - got, at + off_t(got));
            if (now > 0)
                got += size_t(now);
            else if (now == 0 || errno != EINTR) {
                reason = systemError(now == 0 ? EIO : errno);
                return false;
            }
        }
        return true;
    };
    for (off_t at = 0; at < first.st_size; at += off_t(kBlock)) {
        const size_t size = size_t(qMin<off_t>(off_t(kBlock), first.st_size - at));
        if (!readAt(a, one.data(), size, at) || !readAt(b, two.data(), size, at))
            return false;
        if (std::memcmp(one.constData(), two.constData(), size) != 0)
            return false;
    }
    return true;
}

// The names in the folder held by `folder`, read through it.
QList<QByteArray> entriesOf(int folder)
{
    QList<QByteArray> names;
    const int own = ::dup(folder);
    DIR* listing = own < 0 ? nullptr : ::fdopendir(own);
    if (!listing) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(listing);
    while (const struct dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    return names;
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

// Removes `entry` from the folder held by `folder` while it is a regular
// file of the program's account that nobody holds locked, and only while
// the name still stands for the file examined.
bool removeUnheld(int folder, const QByteArray& entry)
{
    struct stat named {};
    if (::fstatat(folder, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return false;
    const int fd = ::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool removed = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && PrivateCopy::names(folder, entry, opened)
        && ::unlinkat(folder, entry.constData(), 0) == 0;
    ::close(fd);
    return removed;
}

// What a backup's copies left in the folder held by `folder` (at path),
// removed; the paths of those that went.
QStringList removeBackupCopies(int folder, const QString& path)
{
    QStringList removed;
    for (const QByteArray& entry : entriesOf(folder)) {
        if (DatabaseBackup::isBackupTemporary(QFile::decodeName(entry)) && TemporaryName::removeLeftover(folder, entry))
            removed << path + QLatin1Char('/') + QFile::decodeName(entry);
    }
    return removed;
}

// Who besides the account may rename or replace its files in the folder at
// path (links followed), for a message; empty where nobody may: the folder
// is the account's and its own private group's, or its sticky bit keeps
// each file to its owner. mode receives the folder's permission bits, owner
// its owner.
// error is set where the folder could not be looked at.
QString renamersOf(const QString& path, unsigned& mode, uid_t& owner, int& error)
{
    error = 0;
    const QString real = QFileInfo(path).canonicalFilePath();
    const FolderWriters::Found found = FolderWriters::of(real.isEmpty() ? path : real, ::geteuid());
    mode = found.mode;
    owner = found.owner;
    if (found.writer == FolderWriters::Writer::Unreadable) {
        error = found.error;
        return QString();
    }
    if (found.mode & S_ISVTX)
        return QString();
    switch (found.writer) {
    case FolderWriters::Writer::Everyone:
        return DatabaseBackup::tr("所有用户");
    case FolderWriters::Writer::Group:
        return DatabaseBackup::tr("用户组%1").arg(SystemAccounts::groupName(found.group));
    case FolderWriters::Writer::AclUser:
        return DatabaseBackup::tr("用户%1（访问控制列表）").arg(SystemAccounts::userName(uid_t(found.id)));
    case FolderWriters::Writer::AclGroup:
        return DatabaseBackup::tr("用户组%1（访问控制列表）").arg(SystemAccounts::groupName(gid_t(found.id)));
    default:
        return QString();
    }
}

QString octal(unsigned mode)
{
    return QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
}

// Why a backup cannot go into folder, or be taken from it: another account
// could rename an older backup over its name (the folder lets others write
// without the sticky bit, or lies on a FUSE mount whose modes nobody
// checks). Empty where it can.
QString sharedBackupFolder(const QString& folder, bool restoring, const QString& file = QString())
{
    // Where the kernel leaves every check to a FUSE driver that other
    // accounts reach, the modes shown keep nobody from anything.
    struct stat there {};
    const UncheckedMount::Mount mount = ::stat(QFile::encodeName(folder).constData(), &there) == 0
        ? UncheckedMount::of(there.st_dev)
        : UncheckedMount::Mount();
    if (mount.unchecked && restoring)
        return DatabaseBackup::tr("备份文件%1所在的目录%2在挂载点%3上（文件系统类型%4）：该挂载允许其他用户进入（allow_other），"
                                  "又没有default_permissions选项，其他用户可以把另一个文件（例如一份较旧的备份）改名为该文件，"
                                  "恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复，"
                                  "或以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other）。")
            .arg(file, folder, mount.point, mount.type);
    if (mount.unchecked)
        return DatabaseBackup::tr("备份目录%1在挂载点%2上（文件系统类型%3）：该挂载允许其他用户进入（allow_other），"
                                  "又没有default_permissions选项，其他用户可以把其中的备份改名、换掉或删除，不论它们显示的权限如何。"
                                  "请以default_permissions选项重新挂载该磁盘（或挂载时不用allow_other），或改用另一个目录。")
            .arg(folder, mount.point, mount.type);
    unsigned mode = 0;
    uid_t owner = 0;
    int error = 0;
    const QString who = renamersOf(folder, mode, owner, error);
    if (error != 0)
        return restoring ? DatabaseBackup::tr("备份文件%1所在的目录%2无法查看：%3").arg(file, folder, systemError(error))
                         : DatabaseBackup::tr("备份目录%1无法查看：%2").arg(folder, systemError(error));
    // A folder's owner renames any name in it, sticky bit or not.
    if (owner != ::geteuid() && owner != 0) {
        const QString account = SystemAccounts::userName(owner);
        if (restoring)
            return DatabaseBackup::tr("备份文件%1所在的目录%2属于用户%3（权限%4）：目录的所有者可以把另一个文件"
                                      "（例如一份较旧的备份）改名为该文件，粘滞位也挡不住他，恢复的就不是您选择的备份。"
                                      "请把备份文件复制到只有运行本程序的用户能写入的目录后从那里恢复。")
                .arg(file, folder, account, octal(mode));
        return DatabaseBackup::tr("备份目录%1属于用户%2（权限%3）：目录的所有者可以把其中的备份改名或换成别的文件"
                                  "（例如一份较旧的备份），粘滞位也挡不住他，以后恢复的就不是这份备份。"
                                  "请改用只有运行本程序的用户（或管理员）拥有的目录。")
            .arg(folder, account, octal(mode));
    }
    if (who.isEmpty())
        return QString();
    if (restoring)
        return DatabaseBackup::tr("备份文件%1所在的目录%2可被%3写入且没有粘滞位（权限%4）：其他用户可以把另一个文件"
                                  "（例如一份较旧的备份）改名为该文件，恢复的就不是您选择的备份。请把备份文件复制到只有运行本程序的用户"
                                  "能写入的目录后从那里恢复，或让该目录的所有者给它加上粘滞位（chmod +t %2）。")
            .arg(file, folder, who, octal(mode));
    return DatabaseBackup::tr("备份目录%1可被%2写入且没有粘滞位（权限%3）：其他用户可以把其中的备份改名或换成别的文件"
                              "（例如一份较旧的备份），以后恢复的就不是这份备份。请改用只有运行本程序的用户能写入的目录，"
                              "或让该目录的所有者给它加上粘滞位（chmod +t %1）。")
        .arg(folder, who, octal(mode));
}

// Where workingFile() leads now, for a message.
QString workingLeadsTo()
{
    const QFileInfo working(DatabaseBackup::workingFile());
    const QString real = working.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    return working.isSymLink() ? working.symLinkTarget() : working.absoluteFilePath();
}


// A new file "." + base + the mark + six letters, for the account alone
// (0600), made in the folder held by `folder` without following anything,
// where nothing stands under the names SQLite would take for its journal:
// a journal found there would be rolled into the file. Its descriptor, or
// -1 with errno set; made and info describe it.
int createMarked(int folder, const QByteArray& base, QByteArray& made, struct stat& info)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = '.' + base + DatabaseBackup::TemporaryMark;
        for (int i = 0; i < 6; ++i)
            made += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        struct stat beside {};
        if (::fstatat(folder, QByteArray(made + "-journal").constData(), &beside, AT_SYMLINK_NOFOLLOW) == 0
            || ::fstatat(folder, QByteArray(made + "-wal").constData(), &beside, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const int fd = ::openat(folder, made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // The umask can only narrow 0600; a default ACL of the folder could
        // widen it. A disk that refuses chmod and shows the file private
        // all the same (FAT mounted with umask=077) keeps it so.
        if (PrivateMode::apply(fd, S_IRUSR | S_IWUSR, info) != PrivateMode::Outcome::Kept) {
            const int why = errno;
            ::unlinkat(folder, made.constData(), 0);
            ::close(fd);
            errno = why;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether key opens the first page of the file `in` has open: the page
// alone goes into `out` (new and empty, at path), where SQLite reads it.
// Only SQLite's own refusal of that page counts (a file cut to its first
// page otherwise reads as malformed, which says nothing of the key): false,
// with its words in reason. So a file that is no database of this key is
// known before a gigabyte of it is copied. The copy goes into a file of its
// own: a FUSE driver (fusefat) loses writes to a file another opener has
// read meanwhile.
bool firstPageOpens(int in, int out, const QString& path, const QString& key, QString& reason)
{
    // SQLCipher's page with the defaults the program keeps.
    static constexpr size_t kPage = 1024;
    char page[kPage];
    ssize_t got = 0;
    do
        got = ::pread(in, page, sizeof page, 0);
    while (got < 0 && errno == EINTR);
    // What cannot be read or written now, the copy names.
    if (got <= 0 || ::pwrite(out, page, size_t(got), 0) != got)
        return true;
    return DatabaseFile::checkWhole(path, key, DatabaseFile::Check::Quick, &reason)
        != DatabaseFile::Soundness::NotOpened;
}

struct stat identity(dev_t device, ino_t inode)
{
    struct stat file {};
    file.st_dev = device;
    file.st_ino = inode;
    return file;
}

// A regular file of the program's account, unfollowed, under name in folder.
bool ours(int folder, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid();
}

struct Folder
{
    const int fd;
    explicit Folder(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A descriptor closed when it goes.
struct Held
{
    const int fd;
    ~Held()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// What a rollback journal begins with once it holds pages a write changed.
// One without it (empty, or its header zeroed as a persistent journal is left
// after each commit) is never played back.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// What SQLite would read into any file that takes the name `base` in the
// folder held by `folder` (target's): the journal of a write that did not
// end, which it plays back into the file, or a write-ahead log, whose pages
// it takes for the file's. The refusal the user reads, naming it, or empty.
// Of the journal only its first bytes are read; nothing is written, moved or
// removed.
QString strayBeside(int folder, const QByteArray& base, const QString& target)
{
    const QString place = QFileInfo(target).absolutePath() + QLatin1Char('/');
    const QByteArray journal = base + "-journal";
    const QByteArray wal = base + "-wal";
    struct stat st {};
    bool hot = false;
    if (::fstatat(folder, journal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Whatever is not a plain file of ours there is no journal of a
        // write of ours, and SQLite would follow it all the same.
        const bool plain = S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        hot = !plain;
        if (plain && st.st_size >= off_t(sizeof kJournalMagic)) {
            const Held in{::openat(folder, journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
            unsigned char header[sizeof kJournalMagic] = {};
            hot = in.fd < 0 || ::pread(in.fd, header, sizeof header, 0) != ssize_t(sizeof header)
                || std::memcmp(header, kJournalMagic, sizeof header) == 0;
        }
    }
    if (hot)
        return DatabaseBackup::tr("数据库文件%1旁有一次没有完成的写入留下的日志%2：SQLite下次打开这个名称下的文件时会用它回滚那次写入，"
                                  "它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它也不再完整。"
                                  "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher），"
                                  "重新启动本程序（打开数据库时SQLite会用该日志把它回滚到那次写入之前），然后再恢复。")
            .arg(target, place + QFile::decodeName(journal));
    if (::fstatat(folder, wal.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return DatabaseBackup::tr("数据库文件%1旁有预写日志%2：其中可能有已提交、还没有写入数据库文件的数据，SQLite下次打开这个名称下的文件时会把它读入，"
                                  "它会写坏放在这个名称下的恢复的数据库，而恢复前的数据库离开它会缺少那些数据。"
                                  "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，"
                                  "执行PRAGMA journal_mode=DELETE;（日志中的数据写入数据库，该文件随之删除），然后再恢复。")
            .arg(target, place + QFile::decodeName(wal));
    return QString();
}

// Gives the file at path, in the folder held by `folder`, its second name
// kept, in the same folder. Without hard links the copy goes under a marked
// temporary name first, so the kept name never holds half a file. reason
// receives the system's words when it fails.
bool keepOld(int folder, const QString& path, const QString& kept, QString& reason)
{
    const QByteArray old = QFile::encodeName(kept);
    if (linkStep()(QFile::encodeName(path).constData(), old.constData()) == 0)
        return true;
    if (errno == EEXIST) {
        reason = systemError(errno);
        return false;
    }
    const QByteArray keptBase = QFile::encodeName(QFileInfo(kept).fileName());
    const int in = ::openat(folder, QFile::encodeName(QFileInfo(path).fileName()).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = systemError(errno);
        return false;
    }
    QByteArray partial;
    struct stat made {};
    const int out = createMarked(folder, keptBase, partial, made);
    if (out < 0)
        reason = systemError(errno);
    // Only what this call made goes: anything already there refused the copy.
    CopyFailure failure;
    const bool copied = out >= 0 && copyFlushed(in, out, false, &failure);
    ::close(in);
    const auto removeOurs = [&] {
        if (PrivateCopy::names(folder, partial, made))
            ::unlinkat(folder, partial.constData(), 0);
    };
    if (!copied) {
        if (out >= 0) {
            reason = failure.reason;
            removeOurs();
        }
        return false;
    }
    reached(DatabaseBackup::Step::CopyFlushed);
    if (!PrivateCopy::names(folder, partial, made)) {
        reason = systemError(ENOENT);
        return false;
    }
    if (!TemporaryName::giveName(folder, partial, keptBase)) {
        reason = systemError(errno);
        removeOurs();
        return false;
    }
    return true;
}
}

QString DatabaseBackup::keptName(const Candidate& running, const QDateTime& when)
{
    return running.path + QStringLiteral(".before-restore-") + when.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString DatabaseBackup::restoredFile()
{
    const QFileInfo working(workingFile());
    if (!working.isSymLink())
        return workingFile();
    return working.canonicalFilePath();
}

bool DatabaseBackup::isRestoreTemporary(const QString& name)
{
    static const QRegularExpression marked(QStringLiteral("^\\..+") + QRegularExpression::escape(QLatin1String(TemporaryMark))
                                           + QStringLiteral("[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    return marked.match(name).hasMatch();
}

bool DatabaseBackup::isBackupTemporary(const QString& name)
{
    static const QRegularExpression marked(QStringLiteral("^\\.\\d{4}(_\\d\\d){4}_HM-773XB\\.db3\\.")
                                           + QRegularExpression::escape(QLatin1String(TemporaryName::Mark))
                                           + QStringLiteral("[A-Za-z0-9]{%1}$").arg(TemporaryName::RandomLength));
    return marked.match(name).hasMatch();
}

QStringList DatabaseBackup::removeRestoreLeftovers()
{
    QStringList removed;
    const QString target = restoredFile();
    if (target.isEmpty())
        return removed;
    const QString path = QFileInfo(target).absolutePath();
    const Folder folder(path);
    if (folder.fd < 0)
        return removed;
    // Only one program works in a folder: a marked file found now belongs
    // to a restore that was stopped.
    for (const QByteArray& entry : entriesOf(folder.fd)) {
        if (isRestoreTemporary(QFile::decodeName(entry)) && removeUnheld(folder.fd, entry))
            removed << path + QLatin1Char('/') + QFile::decodeName(entry);
    }
    return removed;
}

QStringList DatabaseBackup::removeBackupLeftovers(const QString& folder)
{
    const Folder held(folder);
    return held.fd < 0 ? QStringList() : removeBackupCopies(held.fd, folder);
}

void DatabaseBackup::discard(const Candidate& candidate)
{
    if (candidate.path.isEmpty())
        return;
    const QFileInfo file(candidate.path);
    const Folder folder(file.absolutePath());
    if (folder.fd < 0)
        return;
    const QByteArray name = QFile::encodeName(file.fileName());
    if (PrivateCopy::names(folder.fd, name, identity(candidate.device, candidate.inode)))
        ::unlinkat(folder.fd, name.constData(), 0);
    // What SQLite made beside it carries its marked name.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QByteArray beside = name + suffix;
        if (ours(folder.fd, beside))
            ::unlinkat(folder.fd, beside.constData(), 0);
    }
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
    const QString shared = sharedBackupFolder(folder, false);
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
        CopyFailure failure;
        QString unread;
        if (!DatabaseFile::holdsReservedLock(in, &unsure))
            reason = unsure.isEmpty()
                ? tr("数据库文件%1现在指向%2，不是程序正在使用的数据库，未备份。").arg(workingFile(), workingLeadsTo())
                : tr("无法确认%1是程序正在使用的数据库：%2").arg(workingFile(), unsure);
        else if (!copyFlushed(in, out, true, &failure, true))
            reason = failure.reading ? tr("数据库文件%1无法读取：%2").arg(workingFile(), failure.reason)
                                     : tr("备份文件%1无法写入：%2").arg(name, failure.reason);
        else if (!sameContent(in, out, unread))
            reason = unread.isEmpty() ? tr("备份文件%1读回的内容与数据库不同。").arg(name)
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

DatabaseBackup::TakeIn DatabaseBackup::takeIn(const QString& source, const QString& key, Candidate& made, QString* why)
{
    made = Candidate();
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return TakeIn::Failed;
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
    // Where others may rename files, the chosen name may lead to any backup
    // of the user's (an older one renamed over it): neither the folder of
    // the name nor that of the file it leads to may let them.
    const QFileInfo chosenName(source);
    QStringList folders{chosenName.absolutePath()};
    if (chosenName.isSymLink())
        folders << QFileInfo(chosenName.canonicalFilePath()).absolutePath();
    for (const QString& place : folders) {
        const QString shared = sharedBackupFolder(place, true, source);
        if (!shared.isEmpty()) {
            ::close(in);
            return failed(shared);
        }
    }
    // SQLite takes an empty file for an empty database: it would be refused
    // later for a table it lacks, which tells the user nothing.
    if (chosen.st_size == 0) {
        ::close(in);
        return TakeIn::Empty;
    }
    // The file itself, not its name: a hard link or a link to the database
    // in use has a name of its own.
    struct stat working {};
    if (::stat(QFile::encodeName(workingFile()).constData(), &working) == 0 && working.st_dev == chosen.st_dev
        && working.st_ino == chosen.st_ino) {
        ::close(in);
        return TakeIn::WorkingFile;
    }
    const QString target = restoredFile();
    if (target.isEmpty()) {
        ::close(in);
        return failed(tr("数据库文件%1是一个链接，它指向的文件不存在。").arg(workingFile()));
    }
    const QString place = QFileInfo(target).absolutePath();
    const Folder folder(place);
    QByteArray name;
    struct stat info {};
    int out = folder.fd < 0 ? -1 : createMarked(folder.fd, QFile::encodeName(QFileInfo(target).fileName()), name, info);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(tr("无法在%1中建立备份文件的副本：%2").arg(place, systemError(error)));
    }
    QString notOpened;
    const Candidate probe{place + QLatin1Char('/') + QFile::decodeName(name), info.st_dev, info.st_ino};
    const bool opens = firstPageOpens(in, out, probe.path, key, notOpened);
    ::close(out);
    // With what SQLite made beside it (a WAL backup's -wal and -shm).
    discard(probe);
    if (!opens) {
        ::close(in);
        if (why)
            *why = notOpened;
        return TakeIn::NotOpened;
    }
    out = createMarked(folder.fd, QFile::encodeName(QFileInfo(target).fileName()), name, info);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return failed(tr("无法在%1中建立备份文件的副本：%2").arg(place, systemError(error)));
    }
    const QString path = place + QLatin1Char('/') + QFile::decodeName(name);
    CopyFailure failure;
    const bool copied = copyFlushed(in, out, true, &failure);
    ::close(in);
    if (!copied) {
        if (PrivateCopy::names(folder.fd, name, info))
            ::unlinkat(folder.fd, name.constData(), 0);
        return failed(failure.reading ? tr("备份文件%1无法读取：%2").arg(source, failure.reason)
                                      : tr("%1无法写入：%2").arg(path, failure.reason));
    }
    made = {path, info.st_dev, info.st_ino};
    return TakeIn::Done;
}

void DatabaseBackup::setStepHook(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

void DatabaseBackup::setLinkStep(LinkStep step)
{
    linkStep() = step ? step : &::link;
}

bool DatabaseBackup::inUse(Candidate& running, QString* why)
{
    running = Candidate();
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString target = restoredFile();
    if (target.isEmpty())
        return failed(tr("数据库文件%1是一个链接，它指向的文件不存在。").arg(workingFile()));
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(tr("数据库文件%1无法读取：%2").arg(target, systemError(errno)));
    struct stat file {};
    QString unsure;
    const bool statted = ::fstat(fd, &file) == 0;
    const bool open = statted && DatabaseFile::isOpenAs(fd, QString(), &unsure);
    // No lock of SQLite's stands now (isOpenAs gave its own back): closing
    // takes none away.
    ::close(fd);
    if (!open && unsure.isEmpty() && statted)
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(workingFile(), target));
    if (!open)
        return failed(tr("无法确认%1是程序正在使用的数据库：%2").arg(target, statted ? unsure : systemError(errno)));
    running = {target, file.st_dev, file.st_ino};
    return true;
}

bool DatabaseBackup::replaceWorking(const Candidate& restored, const Candidate& running, const QString& kept,
                                    QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    reached(Step::Swapping);
    // The file the program ran on, where inUse() found it: asked once, so
    // that the name replaced and the kept one lie in one folder whatever a
    // link says by now.
    const QString& target = running.path;
    const QString place = QFileInfo(target).absolutePath();
    if (target.isEmpty() || QFileInfo(restored.path).absolutePath() != place || QFileInfo(kept).absolutePath() != place)
        return failed(tr("%1已不再指向恢复的数据库所在的目录。").arg(workingFile()));
    const Folder folder(place);
    if (folder.fd < 0)
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(errno)));
    const QByteArray name = QFile::encodeName(QFileInfo(restored.path).fileName());
    const QByteArray base = QFile::encodeName(QFileInfo(target).fileName());
    const QByteArray keptBase = QFile::encodeName(QFileInfo(kept).fileName());
    const struct stat runningId = identity(running.device, running.inode);
    // The name the restored file takes has to be the one the program ran
    // on, in the folder the restored file was made in.
    if (!PrivateCopy::names(folder.fd, base, runningId))
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(workingFile(), workingLeadsTo()));
    // Under the database's own lock, held to the end, no other program can
    // read or write the old database, nor leave a journal of a write of its
    // own beside its name: what stands there now stays all there is.
    const Held locked{::openat(folder.fd, base.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (locked.fd < 0)
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(errno)));
    struct stat lockedId {};
    if (::fstat(locked.fd, &lockedId) != 0 || lockedId.st_dev != running.device || lockedId.st_ino != running.inode)
        return failed(tr("数据库文件%1现在指向%2，不是程序正在使用的数据库。").arg(workingFile(), workingLeadsTo()));
    QString holder;
    if (!DatabaseFile::lockOut(locked.fd, &holder))
        return failed(tr("另一个程序正在使用数据库文件%1（%2），恢复期间无法锁住它：那个程序的写入可能在恢复的数据库旁留下日志。"
                         "恢复未进行：数据库保持原样，没有文件被改名。请关闭所有打开该数据库的程序（例如sqlcipher）后再恢复。")
                          .arg(target, holder));
    reached(Step::Locked);
    const QString stray = strayBeside(folder.fd, base, target);
    if (!stray.isEmpty())
        return failed(stray);
    struct stat st {};
    if (::fstatat(folder.fd, keptBase.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return failed(tr("恢复前的数据库要保存为%1，但该名称已被占用。").arg(kept));
    if (!flushed(QFile::encodeName(restored.path)))
        return failed(tr("%1无法写入磁盘：%2").arg(restored.path, systemError(errno)));
    QString notKept;
    if (!keepOld(folder.fd, target, kept, notKept))
        return failed(tr("正在使用的数据库无法保存为%1：%2").arg(kept, notKept));
    reached(Step::OldKept);
    // Nothing stood under the kept name before: what is there now is ours.
    const auto unkeep = [&] {
        if (ours(folder.fd, keptBase))
            ::unlinkat(folder.fd, keptBase.constData(), 0);
    };
    // A file put there by a plain copy, not by SQLite, can still come while
    // the lock is held: looked at once more right before the name changes.
    const QString strayNow = strayBeside(folder.fd, base, target);
    if (!strayNow.isEmpty()) {
        unkeep();
        return failed(strayNow);
    }
    const struct stat restoredId = identity(restored.device, restored.inode);
    const bool still = PrivateCopy::names(folder.fd, name, restoredId);
    if (!still || ::renameat(folder.fd, name.constData(), folder.fd, base.constData()) != 0) {
        const int error = still ? errno : ENOENT;
        unkeep();
        return failed(tr("%1无法替换为恢复的数据库：%2").arg(target, systemError(error)));
    }
    // The new name to the disk with the folder; the kept one went with it.
    ::fsync(folder.fd);
    reached(Step::Replaced);
    // What the next start opens: the name, through whatever it leads to.
    struct stat next {};
    if (::stat(QFile::encodeName(workingFile()).constData(), &next) == 0 && next.st_dev == restored.device
        && next.st_ino == restored.inode)
        return true;
    const QString leads = workingLeadsTo();
    // The old database goes back under its name; the restored file, named
    // nowhere else, goes with it.
    const bool undone = PrivateCopy::names(folder.fd, base, restoredId)
        && ::renameat(folder.fd, keptBase.constData(), folder.fd, base.constData()) == 0;
    if (undone) {
        ::fsync(folder.fd);
        return failed(tr("数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复已撤销：%3仍是恢复前的数据库。")
                          .arg(workingFile(), leads, target));
    }
    return failed(tr("数据库文件%1在恢复期间被改为指向%2，下次启动打开的不会是恢复的数据库。恢复的数据库在%3，恢复前的数据库保存为%4。")
                      .arg(workingFile(), leads, target, kept));
}
