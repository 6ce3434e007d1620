#include "StartUp.h"

#include "AuditedChange.h"
#include "CipherDriver.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "ExitHook.h"
#include "FirstRun.h"
#include "InstanceLock.h"
#include "MessageHandler.h"
#include "NameWay.h"
#include "PasswordCheck.h"
#include "PasswordRule.h"
#include "PrivateCopy.h"
#include "PrivateMode.h"
#include "Prompt.h"
#include "ReadBackProbe.h"
#include "SecretVariable.h"
#include "SystemAccounts.h"
#include "SystemContext.h"
#include "TemporaryName.h"
#include "Tool.h"
#include "UncheckedMount.h"
#include "WorkingFolder.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <string.h>  // explicit_bzero

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kFailureExitCode = 1;
const char* const kInstanceLockFile = InstanceLock::FileName;

// The password an installer or an administrator passed in the environment,
// taken out of it at once so that no program started from this one sees it,
// nor anyone who reads this one's start-up environment.
QString takeAdministratorPassword()
{
    QByteArray taken = SecretVariable::take(StartUp::AdminPasswordVariable);
    const QString password = QString::fromLocal8Bit(taken);
    ::explicit_bzero(taken.data(), size_t(taken.size()));
    return password;
}

// What the database's name leads to and the folders it goes through, as far
// as a change of them shows: a name renamed over, created or removed in the
// working folder (or in a link's target folder) changes its folder's times.
struct NameState
{
    struct Seen
    {
        bool there = false;
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Seen& other) const
        {
            return there == other.there && device == other.device && inode == other.inode
                && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
                && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
        }
    };
    Seen entry, target, folder, targetFolder;

    static Seen seen(const QString& path, bool follow)
    {
        struct stat info {};
        const QByteArray name = QFile::encodeName(path);
        Seen result;
        result.there = (follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0;
        if (result.there)
            result = {true, info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
        return result;
    }
    static NameState of(const QString& file)
    {
        const QFileInfo info(file);
        const QString target = info.canonicalFilePath();
        return {seen(file, false), seen(file, true), seen(info.absolutePath(), true),
                seen(target.isEmpty() ? info.absolutePath() : QFileInfo(target).absolutePath(), true)};
    }
    bool operator==(const NameState& other) const
    {
        return entry == other.entry && target == other.target && folder == other.folder
            && targetFolder == other.targetFolder;
    }
};
} // namespace

StartUp::StartUp(QWidget* parent)
    : m_parent(parent)
    , m_adminPassword(takeAdministratorPassword())
{
}

StartUp::~StartUp() = default;

bool StartUp::claimWorkingDirectory()
{
    // Two programs on one database file would each write into a file the
    // other may replace by a restore; the second start is refused. A lock
    // that cannot be made, or a dead program's that cannot be removed (a
    // read-only or full disk, a folder the user may not write), is the
    // folder's fault and is named as such.
    if (!folderKeptToAccount() || !modesEnforced() || !readsBack() || !modesKept())
        return false;
    m_instanceLock.reset(new InstanceLock);
    const InstanceLock::Claim claim = m_instanceLock->claim();
    if (claim.outcome == InstanceLock::Outcome::Held) {
        // No other start of this folder runs now: a file under one of the
        // program's temporary names here is one a killed start left.
        const QStringList removed = WorkingFolder::removeLeftoverCopies();
        if (!removed.isEmpty())
            qWarning() << "已删除上次中断时留下的临时文件：" << removed;
        return true;
    }
    m_instanceLock.reset();
    const QString folder = QDir::currentPath();
    const QString why = QString::fromLocal8Bit(std::strerror(claim.error));
    switch (claim.outcome) {
    case InstanceLock::Outcome::Running:
        qCritical() << "程序已在此目录中运行，拒绝再次启动：" << folder;
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("程序已在此目录中运行，不能再次启动！请使用已打开的程序窗口。"));
        break;
    case InstanceLock::Outcome::Unreadable:
        qCritical() << "锁文件无法读取，无法确定程序是否已在此目录中运行：" << folder << kInstanceLockFile << why;
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("工作目录%1中的锁文件HMQR5800.lock无法读取（%2），无法确定本程序是否已在此目录中运行。"
                                      "如果没有，请删除该文件后重新启动。")
                                       .arg(folder, why));
        break;
    case InstanceLock::Outcome::ForeignOwner: {
        const QString owner = SystemAccounts::userName(claim.owner);
        qCritical() << "锁文件属于另一个用户：" << folder << kInstanceLockFile << owner;
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("工作目录%1中的锁文件HMQR5800.lock属于另一个用户（%2），本程序不使用它：该用户可以借它让本程序"
                                      "无法启动。如果该用户没有在此目录中运行本程序，请删除该文件（rm HMQR5800.lock）后重新启动。")
                                       .arg(folder, owner));
        break;
    }
    case InstanceLock::Outcome::NotPrivate: {
        const QString mode = QStringLiteral("%1").arg(claim.mode, 3, 8, QLatin1Char('0'));
        qCritical() << "锁文件可被其他用户打开，无法换成新文件：" << folder << kInstanceLockFile << mode << why;
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("工作目录%1中的锁文件HMQR5800.lock可被其他用户打开（权限%2），且无法换成只允许运行本程序的用户"
                                      "读写的新文件（%3）。请删除该文件（rm HMQR5800.lock）后重新启动。")
                                       .arg(folder, mode, why));
        break;
    }
    default:
        if (claim.outcome == InstanceLock::Outcome::NotMade && claim.error == EFBIG) {
            qCritical() << "文件大小限制小于锁文件，无法写入：" << folder << kInstanceLockFile << why;
            Prompt::instance().warning(m_parent, tr("警告"),
                                       tr("无法在工作目录%1中写入锁文件HMQR5800.lock（%2）：它超出了运行本程序的文件大小限制"
                                          "（ulimit -f）。请取消或放宽该限制后重新启动。")
                                           .arg(folder, why));
            break;
        }
        const QString reason = claim.outcome == InstanceLock::Outcome::Occupied
            ? tr("%1已存在，无法接管").arg(QLatin1String(kInstanceLockFile))
            : why;
        qCritical() << "无法在工作目录中创建锁文件：" << folder << kInstanceLockFile << reason;
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("无法在工作目录%1中创建锁文件HMQR5800.lock（%2）。请让运行本程序的用户可以写入该目录，"
                                      "并检查磁盘是否已满或只读挂载。")
                                       .arg(folder, reason));
        break;
    }
    ExitHook::exitProgram(kFailureExitCode);
    return false;
}

// Whoever else may add, remove or rename names in the working folder can
// turn the database's, the key's, the lock's or a log's name to another
// file while the program opens it, or put a journal beside the database
// that SQLite rolls it back with; so can whoever may do so in the real
// folder of the database or the key reached through a link, or turn a
// folder on the way to one of them. Refused before the program makes or
// opens anything there.
bool StartUp::folderKeptToAccount()
{
    const WorkingFolder::Check found = WorkingFolder::check();
    if (found.exposure == WorkingFolder::Exposure::None)
        return true;
    const QString text = WorkingFolder::refusal(found);
    // Nothing is made there, the log neither: its lines go to the standard
    // error output.
    MessageHandlerRefuseFolder();
    qCritical() << "工作目录或其中文件所在的目录可被其他用户改动，拒绝启动：" << text;
    Prompt::instance().warning(m_parent, tr("警告"), text);
    ExitHook::exitProgram(kFailureExitCode);
    return false;
}

// A file system with fixed modes (a FAT or exFAT disk mounted with
// umask=022) shows every file open to others whatever it was made with: the
// key, the database, the lock and the log could never be the account's
// alone there, and each start would copy them again to no end. Said once,
// before anything is made or copied. A folder that takes no file at all is
// named by the lock's making.
bool StartUp::modesKept()
{
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return true;
    unsigned shown = 0;
    const PrivateMode::Outcome found = PrivateMode::probe(folder, &shown);
    ::close(folder);
    if (found != PrivateMode::Outcome::NotKept)
        return true;
    const QString path = QDir::currentPath();
    const QString mode = QStringLiteral("%1").arg(shown, 3, 8, QLatin1Char('0'));
    qCritical() << "工作目录所在的文件系统不能保持文件权限，拒绝启动：" << path << mode;
    Prompt::instance().warning(
        m_parent, tr("警告"),
        tr("工作目录%1所在的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件显示为%2，其他用户也可以打开。"
           "数据库、密钥、锁文件和日志在这里都无法只归运行本程序的用户，本程序不在此目录中启动。"
           "请以只允许该用户访问的选项重新挂载该磁盘（例如uid=%3,umask=077），或改用另一个目录作为工作目录后重新启动。")
            .arg(path, mode, SystemAccounts::userName(::geteuid())));
    ExitHook::exitProgram(kFailureExitCode);
    return false;
}

// A FUSE mount that other accounts may enter and whose shown modes the
// kernel leaves to the driver (allow_other without default_permissions)
// keeps nobody out of files that show 0600: the working folder, and the
// folder a linked database or key lies in, may not be on one. Said once,
// before anything is made or opened there.
bool StartUp::modesEnforced()
{
    const QString here = QDir::currentPath();
    struct Place
    {
        QString named;  // for the message
        QString folder;
    };
    QList<Place> places{{tr("工作目录%1").arg(here), here}};
    for (const char* kept : {DatabaseFile::DefaultFileName, DatabaseKey::FileName}) {
        struct stat entry {};
        NameWay::Way way;
        // A link that leads nowhere was refused with the working folder.
        if (::lstat(kept, &entry) != 0 || !S_ISLNK(entry.st_mode) || !NameWay::follow(QLatin1String(kept), here, way))
            continue;
        const QString name = QFileInfo(QLatin1String(kept)).absoluteFilePath();
        const QString folder = QFileInfo(way.end).absolutePath();
        places << Place{kept == DatabaseFile::DefaultFileName ? tr("数据库文件%1所指向的文件所在的目录%2").arg(name, folder)
                                                               : tr("数据库密钥文件%1所指向的文件所在的目录%2").arg(name, folder),
                        folder};
    }
    for (const Place& place : places) {
        struct stat info {};
        if (::stat(QFile::encodeName(place.folder).constData(), &info) != 0)
            continue;  // what opening there meets, it names
        const UncheckedMount::Mount mount = UncheckedMount::of(info.st_dev);
        if (!mount.unchecked)
            continue;
        if (place.folder == here)
            MessageHandlerRefuseFolder();
        qCritical() << "目录所在的FUSE挂载允许其他用户进入且不检查权限，拒绝启动：" << place.folder << mount.point
                    << mount.type << mount.source;
        Prompt::instance().warning(
            m_parent, tr("警告"),
            tr("%1在挂载点%2上（文件系统类型%3，来源%4）：该挂载允许其他用户进入（allow_other），又没有default_permissions选项，"
               "内核不检查其中文件显示的权限，其他用户可以读取、改动或删除其中的文件，不论它们显示的权限如何。"
               "数据库、密钥、锁文件和日志在那里都无法只归运行本程序的用户，本程序不启动。"
               "请以default_permissions选项重新挂载该磁盘，或挂载时不用allow_other，或改用另一个目录后重新启动。")
                .arg(place.named, mount.point, mount.type, mount.source));
        ExitHook::exitProgram(kFailureExitCode);
        return false;
    }
    return true;
}

// SQLite reads the pages it wrote back through the descriptor it wrote them
// with. A disk that answers such a read otherwise (the FUSE FAT driver gives
// zeros, or refuses the next write) leaves the database damaged while every
// commit reports success, and the damage shows only at a later open. The
// working folder, and the folder a linked database lies in (made there or
// not yet), are asked before anything is made there; said once. Asked
// before the modes: such a disk that also shows fixed modes would otherwise
// be named for those, and remounting it with umask=077 mends nothing.
bool StartUp::readsBack()
{
    const QString here = QDir::currentPath();
    struct Place
    {
        QString named;  // for the message
        QString folder;
    };
    QList<Place> places{{tr("工作目录%1").arg(here), here}};
    struct stat entry {};
    NameWay::Way way;
    const char* const database = DatabaseFile::DefaultFileName;
    // A link that leads nowhere was refused with the working folder.
    if (::lstat(database, &entry) == 0 && S_ISLNK(entry.st_mode) && NameWay::follow(QLatin1String(database), here, way)) {
        const QString folder = QFileInfo(way.end).absolutePath();
        if (folder != here)
            places << Place{tr("数据库文件%1所指向的文件所在的目录%2")
                                .arg(QFileInfo(QLatin1String(database)).absoluteFilePath(), folder),
                            folder};
    }
    for (const Place& place : places) {
        const int folder = ::open(QFile::encodeName(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;  // what opening there meets, it names
        const ReadBackProbe::Found found = ReadBackProbe::probe(folder);
        struct stat info {};
        const bool seen = ::fstat(folder, &info) == 0;
        ::close(folder);
        if (found.outcome != ReadBackProbe::Outcome::NotKept)
            continue;
        const UncheckedMount::Mount mount = seen ? UncheckedMount::of(info.st_dev) : UncheckedMount::Mount();
        if (place.folder == here)
            MessageHandlerRefuseFolder();
        qCritical() << "目录所在的磁盘读不回经同一文件描述符写入的数据，数据库在那里会损坏，拒绝启动：" << place.folder
                    << mount.point << mount.type << mount.source << found.detail();
        Prompt::instance().warning(
            m_parent, tr("警告"),
            tr("%1在挂载点%2上（文件系统类型%3，来源%4）：该磁盘读不回刚写入的数据，在同一个打开的文件中写入后再读回，"
               "%5。数据库在这样的磁盘上会损坏，而每次保存都报告成功，因此本程序不在那里启动，也没有在那里留下任何文件。"
               "请把工作目录和数据库放到另一个磁盘上（例如本机硬盘上只有运行本程序的用户能写入的目录）后重新启动；"
               "如果必须使用该磁盘，请换用其他驱动挂载它（例如用内核的vfat驱动代替fusefat），或把它格式化为exFAT。")
                .arg(place.named, mount.point, mount.type, mount.source, found.detail()));
        ExitHook::exitProgram(kFailureExitCode);
        return false;
    }
    return true;
}

bool StartUp::openDatabase()
{
    QString reason;
    bool opened = openOrCreate(reason);
    if (opened && !m_databaseCreated) {
        // Narrowed before the write check, so that no account can open the
        // file after the check found none holding it. A file that could not
        // be narrowed is named only when it can be written: a read-only
        // mount is what the write check names better.
        QString notNarrowed;
        DatabaseFile::WriteRefusal refusal = DatabaseFile::WriteRefusal::None;
        opened = keptToAccount(reason, notNarrowed) && writable(reason, &refusal);
        if (opened && !notNarrowed.isEmpty()) {
            DatabaseFile::close();
            reason = notNarrowed;
            opened = false;
        } else if (!opened && !notNarrowed.isEmpty()
                   && (refusal == DatabaseFile::WriteRefusal::Busy || refusal == DatabaseFile::WriteRefusal::HeldOpen)) {
            // The program that holds it may be another account's: the
            // file stays open to it, which the user has to hear too.
            reason += QLatin1Char('\n') + notNarrowed;
        }
    }
    if (!opened) {
        Prompt::instance().warning(m_parent, tr("警告"), tr("打开数据库失败！") + QLatin1Char('\n') + reason);
        ExitHook::exitProgram(kFailureExitCode);
        return false;
    }
    return true;
}

bool StartUp::settleAdministrator()
{
    if (m_databaseCreated && !createAdministrator())
        return false;
    if (!m_databaseCreated && !m_adminPassword.isEmpty())
        recoverAdministrator();
    m_adminPassword.fill(QLatin1Char('\0'));
    m_adminPassword.clear();
    return true;
}

// Says which of the ways a start can fail happened, in reason, with what to
// do about it; each also has its own log line. A database that exists is
// never created over and never gets a new key beside it.
bool StartUp::openOrCreate(QString& reason)
{
    CipherDriver::registerDriver();
    const QString file = DatabaseBackup::workingFile();
    const NameState before = NameState::of(file);
    const QFileInfo info(file);
    if (info.isFile() && info.size() == 0) {
        qCritical() << "数据库文件为空，不是数据库：" << file;
        reason = tr("数据库文件HM-773XB.db3是空文件，不是本软件的数据库。请从备份恢复该文件，"
                    "或把它移走后重新启动以创建新的数据库。");
        return false;
    }
    // Where the working name is a link to a file not made yet, a new
    // database is made in the folder the link leads to (held to the working
    // folder's rule at the claim) and takes its name there by a rename:
    // nothing is ever copied into what a link leads to. Such a folder on a
    // disk that keeps no modes is refused before a key is made.
    NameWay::Way way;
    const QString place = NameWay::follow(file, QDir::currentPath(), way) ? way.end : info.absoluteFilePath();
    const QString where = QFileInfo(place).absolutePath();
    if (!info.exists() && where != QDir::currentPath() && !modesKeptAt(where, reason))
        return false;
    const DatabaseKey::Loaded key = DatabaseKey::load(!info.exists());
    switch (key.problem) {
    case DatabaseKey::Problem::None:
        break;
    case DatabaseKey::Problem::FileMissing:
        qCritical() << "数据库密钥文件不存在，不为已有的数据库新建密钥：" << DatabaseKey::FileName;
        reason = tr("数据库密钥文件HMQR5800.ini不存在。已有的数据库只能用创建它时的密钥打开：请放回原来的"
                    "HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供该密钥。");
        return false;
    case DatabaseKey::Problem::FileUnreadable:
        qCritical() << "数据库密钥文件无法读取：" << DatabaseKey::FileName << key.detail;
        reason = tr("数据库密钥文件HMQR5800.ini无法读取（%1）。请检查该文件，或在环境变量HMQR5800_DB_KEY中提供密钥。")
                     .arg(key.detail);
        return false;
    case DatabaseKey::Problem::FileExposed:
        qCritical() << "数据库密钥文件可被其他用户读取且不属于本程序的用户：" << DatabaseKey::FileName << key.detail;
        reason = tr("数据库密钥文件HMQR5800.ini可被其他用户读取，且不属于运行本程序的用户（%1）。"
                    "已打开它的程序在改变它的属主或权限后仍可读写它：请以运行本程序的用户把它复制为只允许该用户读写的新文件并换上"
                    "（(umask 077; cp HMQR5800.ini HMQR5800.ini.new && mv HMQR5800.ini.new HMQR5800.ini)）后重新启动。")
                     .arg(key.detail);
        return false;
    case DatabaseKey::Problem::FileNotPrivate:
        qCritical() << "数据库密钥文件可被其他用户打开，无法换成新文件：" << DatabaseKey::FileName << key.detail;
        reason = tr("数据库密钥文件HMQR5800.ini可被其他用户打开，且无法换成只允许运行本程序的用户读写的新文件（%1）。"
                    "请让运行本程序的用户可以写入工作目录，并检查剩余空间和文件大小限制（ulimit -f）后重新启动。")
                     .arg(key.detail);
        return false;
    case DatabaseKey::Problem::FileModesNotKept: {
        // A link's end on such a disk: the working folder itself was probed
        // at the claim. The key is the database's secret, refused as the
        // database linked there is.
        const QString path = QFileInfo(QLatin1String(DatabaseKey::FileName)).absoluteFilePath();
        qCritical() << "数据库密钥文件所在的文件系统不能保持文件权限，拒绝启动：" << path << key.detail;
        reason = tr("数据库密钥文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件，其他用户也可以打开，"
                    "因此无法把密钥复制为只允许运行本程序的用户读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘"
                    "（例如uid=%3,umask=077），或把密钥文件放到另一个目录后重新启动。")
                     .arg(path, key.detail, SystemAccounts::userName(::geteuid()));
        return false;
    }
    case DatabaseKey::Problem::FileNotWritten:
        qCritical() << "数据库密钥无法保存：" << key.detail;
        reason = tr("无法保存新的数据库密钥（%1）。请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。").arg(key.detail);
        return false;
    }
    if (info.exists()) {
        QString error;
        DatabaseFile::OpenRefusal refusal = DatabaseFile::OpenRefusal::None;
        m_keySource = key.source;
        if (DatabaseFile::open(file, key.key, QString(), &error, &refusal))
            return true;
        const QString path = QFileInfo(file).absoluteFilePath();
        if (refusal == DatabaseFile::OpenRefusal::ForeignJournal) {
            qCritical() << "数据库旁有不属于本程序用户的日志文件，不打开数据库：" << path << error;
            reason = error;
            return false;
        }
        // Whoever may write the working folder can turn the name to another
        // file while the driver opens it: what that file said is no word on
        // the key.
        if (refusal != DatabaseFile::OpenRefusal::Busy && !(NameState::of(file) == before))
            return nameChanged(path, reason);
        if (refusal == DatabaseFile::OpenRefusal::Busy) {
            qCritical() << "数据库被另一个程序占用，等待后仍未释放：" << path << error;
            reason = tr("数据库文件%1无法打开：%2").arg(path, busy());
            return false;
        }
        struct stat seen {};
        if (refusal == DatabaseFile::OpenRefusal::Other && key.source == DatabaseKey::Source::File
            && ::stat(QFile::encodeName(file).constData(), &seen) == 0 && seen.st_uid != ::geteuid()) {
            // Another account's file that this one may not open: it has to
            // be handed over, as one it may read has.
            qCritical() << "数据库文件属于另一个用户，无法打开：" << path << SystemAccounts::userName(seen.st_uid)
                        << error;
            reason = foreign(path, seen.st_uid);
            return false;
        }
        if (refusal != DatabaseFile::OpenRefusal::NotADatabase) {
            qCritical() << "数据库文件无法打开：" << path << error;
            reason = tr("数据库文件%1无法打开：%2").arg(path, tr("数据库报告：%1").arg(error.trimmed()));
            return false;
        }
        if (key.source == DatabaseKey::Source::Environment) {
            qCritical() << "环境变量HMQR5800_DB_KEY中的密钥打不开数据库：" << file << error;
            reason = tr("环境变量HMQR5800_DB_KEY中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。");
        } else {
            qCritical() << "HMQR5800.ini中的密钥打不开数据库：" << file << error;
            reason = tr("HMQR5800.ini中的密钥打不开HM-773XB.db3：密钥不对，或者该文件不是本软件的数据库。"
                        "请放回创建该数据库时的HMQR5800.ini，或在环境变量HMQR5800_DB_KEY中提供它的密钥。");
        }
        return false;
    }
    // A new file takes the working name only once it holds the default
    // account: a first start that is killed before would otherwise leave a
    // database without a user, which no later start could log in to.
    // Under a name of its own, so that a file of the user's is never taken
    // for one a start left (nor removed as such).
    const QString fresh = where + QLatin1Char('/')
        + QFile::decodeName(TemporaryName::make(QFile::encodeName(QFileInfo(place).fileName())));
    QString error;
    const bool made = DatabaseFile::create(fresh, key.key, &error);
    if (!made || !DatabaseFile::open(fresh, key.key, QString(), &error)) {
        qCritical() << "无法创建数据库：" << fresh << error;
        if (made)
            QFile::remove(fresh);
        reason = tr("无法创建数据库文件HM-773XB.db3（%1）。请检查工作目录的写权限、剩余空间和文件大小限制（ulimit -f）。")
                     .arg(error);
        return false;
    }
    m_databaseCreated = true;
    m_newDatabase = fresh;
    m_newPlace = place;
    return true;
}

// A database that opens but takes no writes would let the program start and
// then refuse every record and every login attempt without a word; it is
// named at start instead, with what keeps it from being written.
bool StartUp::writable(QString& reason, DatabaseFile::WriteRefusal* found)
{
    QString error;
    const DatabaseFile::WriteRefusal refusal = DatabaseFile::checkWritable(QString(), &error);
    if (found)
        *found = refusal;
    if (refusal == DatabaseFile::WriteRefusal::None)
        return true;
    const QString file = QFileInfo(DatabaseBackup::workingFile()).absoluteFilePath();
    qCritical() << "数据库文件无法写入：" << file << error;
    DatabaseFile::close();
    QString why;
    switch (refusal) {
    case DatabaseFile::WriteRefusal::ReadOnlyFile:
        why = tr("该文件是只读的，运行本程序的用户不能写入它。请让该用户可以写入该文件。");
        break;
    case DatabaseFile::WriteRefusal::ReadOnlyFileSystem:
        why = tr("它所在的文件系统是只读挂载的。请把工作目录放在可写入的磁盘上。");
        break;
    case DatabaseFile::WriteRefusal::DiskFull:
        why = tr("磁盘已满。请腾出空间后重新启动。");
        break;
    case DatabaseFile::WriteRefusal::Busy:
        why = busy();
        break;
    case DatabaseFile::WriteRefusal::HeldOpen:
        why = tr("另一个程序正打开该数据库，等待后仍未关闭。请关闭该程序后重新启动。");
        break;
    default:
        why = tr("数据库报告：%1").arg(error);
        break;
    }
    reason = tr("数据库文件%1无法写入：%2").arg(file, why);
    return false;
}

QString StartUp::busy()
{
    return tr("另一个程序正占用该数据库，等待后仍未释放。请关闭该程序后重新启动。");
}

// Anyone who may read the database can hold its shared lock without the key
// and so keep every login and every sample out, anyone who may write it can
// break it, and its owner can also replace or remove it: another account's
// file is refused, and the program's own is copied into a new file of its
// account alone that takes its place (a link's target's, which is what
// SQLite opens), so that a descriptor opened before reaches only the old
// file. A key from the environment may be meant for several accounts
// sharing the file on purpose; that file is left as it is. False with
// reason set for a refusal; notNarrowed says why a file others may use
// stayed so.
bool StartUp::keptToAccount(QString& reason, QString& notNarrowed) const
{
    const QString file = DatabaseBackup::workingFile();
    const QString path = QFileInfo(file).absoluteFilePath();
    const bool shared = m_keySource == DatabaseKey::Source::Environment;
    // Looked at and copied through one descriptor, proven to be the
    // connection's file: the name can be pointed elsewhere meanwhile by
    // whoever may write the folder. Not blocking: a FIFO put there would
    // stop the start.
    struct Descriptor
    {
        const int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const opened{::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = opened.fd;
    if (fd < 0)
        return true;  // what the write check then meets, it names
    unsigned owner = 0;
    if (shared) {
        unsigned mode = 0;
        if (DatabaseFile::ownedByAnother(fd, &owner))
            qWarning() << "数据库文件属于另一个用户，密钥来自环境变量HMQR5800_DB_KEY，保持不变：" << file
                       << SystemAccounts::userName(owner);
        else if (DatabaseFile::othersMayUse(fd, &mode))
            qWarning() << "数据库文件可被其他用户使用，密钥来自环境变量HMQR5800_DB_KEY，权限保持不变：" << file
                       << QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
        return true;
    }
    // First whether the descriptor has the connection's file at all: what
    // it shows of another file (one that needs nothing done, a folder, a
    // device) says nothing of the database. A lock that cannot be had
    // proves nothing either way; the write check names why.
    // The database is a regular file: a device or a folder the name was
    // turned to once the driver had opened it is not.
    struct stat what {};
    if (::fstat(fd, &what) != 0 || !S_ISREG(what.st_mode))
        return nameChanged(path, reason);
    QString error;
    const bool proven = DatabaseFile::isOpenAs(fd, QString(), &error);
    if (!proven && error.isEmpty())
        return nameChanged(path, reason);
    if (DatabaseFile::ownedByAnother(fd, &owner)) {
        qCritical() << "数据库文件属于另一个用户：" << path << SystemAccounts::userName(owner);
        DatabaseFile::close();
        reason = foreign(path, owner);
        return false;
    }
    unsigned mode = 0;
    if (!DatabaseFile::othersMayUse(fd, &mode))
        return true;
    const QString was = QStringLiteral("%1").arg(mode, 3, 8, QLatin1Char('0'));
    if (proven) {
        switch (PrivateCopy::replace(file, DatabaseKey::value(), fd, QString(), &error)) {
        case PrivateCopy::Result::Done:
            qWarning() << "数据库文件可被其他用户使用，已复制为仅所有者可读写的新文件：" << file
                       << QStringLiteral("(%1 -> 600)").arg(was);
            return true;
        case PrivateCopy::Result::NameChanged:
            return nameChanged(path, reason);
        case PrivateCopy::Result::Busy:
            error = busy();
            break;
        case PrivateCopy::Result::Failed:
            break;
        case PrivateCopy::Result::ModesNotKept: {
            // A link's target on such a disk: the working folder itself was
            // probed at the claim.
            const QString where = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
            qCritical() << "数据库文件所在的文件系统不能保持文件权限，拒绝启动：" << path << where << was;
            DatabaseFile::close();
            reason = tr("数据库文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件，其他用户也可以打开，"
                        "因此无法把数据库复制为只允许运行本程序的用户读写的新文件。请以只允许该用户访问的选项重新挂载该磁盘"
                        "（例如uid=%3,umask=077），或把数据库放到另一个目录后重新启动。")
                         .arg(path, where, SystemAccounts::userName(::geteuid()));
            return false;
        }
        }
    }
    qCritical() << "数据库文件可被其他用户使用，无法复制为仅所有者可读写的新文件：" << path << was << error;
    // Narrowing the file in place would take back no descriptor opened
    // before, and the next start would then leave it so: what works is
    // what lets the next start make the copy.
    const bool sizeLimit = error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)));
    notNarrowed = sizeLimit
        ? tr("数据库文件%1仍可被其他用户打开（权限%2），无法把它复制为只允许运行本程序的用户读写的新文件（%3）："
             "副本超出了运行本程序的文件大小限制（ulimit -f）。请取消或放宽该限制后重新启动：启动时会复制出新文件。"
             "不要只修改该文件的权限（chmod）：已打开它的程序仍可读写它。")
              .arg(path, was, error.trimmed())
        : tr("数据库文件%1仍可被其他用户打开（权限%2），无法把它复制为只允许运行本程序的用户读写的新文件（%3）。"
             "请关闭打开它的其他程序，确保它所在的目录可以写入、磁盘上有与它一样大的剩余空间，然后重新启动：启动时会复制出新文件。"
             "不要只修改该文件的权限（chmod）：已打开它的程序仍可读写它。")
              .arg(path, was, error.trimmed());
    if (QSqlDatabase::contains())
        return true;
    // The copy took the name but the connection could not open it again.
    reason = notNarrowed;
    return false;
}

QString StartUp::foreign(const QString& path, unsigned owner)
{
    const QString program = SystemAccounts::userName(::geteuid());
    // A new file of ours, not the same one given to us: a program of his
    // that has it open would go on reading and writing it.
    return tr("数据库文件%1属于另一个用户（%2），该用户可以锁住、替换或删除它。"
              "只改变它的属主（chown）后，该用户已打开它的程序仍可读写它。请关闭该用户的程序，以root把它复制为运行本程序的用户%3的新文件并换上"
              "（(umask 077; cp HM-773XB.db3 HM-773XB.db3.new && chown %3 HM-773XB.db3.new && mv HM-773XB.db3.new HM-773XB.db3)）后重新启动。")
        .arg(path, SystemAccounts::userName(owner), program);
}

// The name led to another file than the connection's while the start worked
// on it: whoever may write the working folder turned it.
bool StartUp::nameChanged(const QString& path, QString& reason)
{
    // Under a write-ahead log (another program switched the database to it)
    // a write takes no lock on the file itself: the file the connection has
    // open cannot be told from another, though the name never moved.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString wal = (real.isEmpty() ? path : real) + QStringLiteral("-wal");
    struct stat beside {};
    if (::lstat(QFile::encodeName(wal).constData(), &beside) == 0) {
        qCritical() << "数据库处于预写日志模式，无法确认打开的是本程序的数据库：" << path << wal;
        DatabaseFile::close();
        reason = tr("数据库文件%1旁有预写日志%2：另一个程序把数据库切换到了预写日志（WAL）模式，在这种模式下本程序无法确认打开的是它的数据库，"
                    "因此没有启动。请关闭所有打开该数据库的程序，用sqlcipher以本程序的密钥打开该数据库，执行PRAGMA journal_mode=DELETE;"
                    "（日志中的数据写入数据库，该文件随之删除），然后重新启动。")
                     .arg(path, wal);
        return false;
    }
    qCritical() << "数据库文件名在启动时被指向了另一个文件：" << path;
    DatabaseFile::close();
    reason = tr("数据库文件%1在启动时被换成了另一个文件。请确认只有运行本程序的用户可以写入工作目录后重新启动。").arg(path);
    return false;
}

// A link's end on a disk with fixed modes (the working folder itself was
// probed at the claim): a database made there would be open to others.
bool StartUp::modesKeptAt(const QString& folder, QString& reason)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;  // what the making then meets, it names
    unsigned shown = 0;
    const PrivateMode::Outcome found = PrivateMode::probe(fd, &shown);
    ::close(fd);
    if (found != PrivateMode::Outcome::NotKept)
        return true;
    const QString path = QFileInfo(DatabaseBackup::workingFile()).absoluteFilePath();
    qCritical() << "数据库文件所在的文件系统不能保持文件权限，拒绝启动：" << path << folder
                << QStringLiteral("%1").arg(shown, 3, 8, QLatin1Char('0'));
    reason = tr("数据库文件%1所在目录%2的文件系统不能保持文件的权限：在那里新建的只允许所有者读写的文件显示为%4，其他用户也可以打开，"
                "因此无法在那里新建只允许运行本程序的用户读写的数据库。请以只允许该用户访问的选项重新挂载该磁盘"
                "（例如uid=%3,umask=077），或让该链接指向另一个目录后重新启动。")
                 .arg(path, folder, SystemAccounts::userName(::geteuid()), QStringLiteral("%1").arg(shown, 3, 8, QLatin1Char('0')));
    return false;
}

// A new database holds no user; the default account gets its password from
// the installer's environment or from the first-run dialog. Only then does
// the new file become the working database; leaving the dialog removes it,
// so that the next start asks again.
bool StartUp::createAdministrator()
{
    QString password = m_adminPassword;
    if (!password.isEmpty() && !PasswordRule::acceptable(password)) {
        Prompt::instance().warning(m_parent, tr("警告"), tr("环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"));
        password.clear();
    }
    QString problem;
    QString answer;
    if (password.isEmpty()) {
        FirstRun dialog;
        if (dialog.exec() == QDialog::Accepted) {
            password = dialog.password();
            problem = dialog.problem();
            answer = dialog.answer();
        }
    }
    const QString fresh = m_newDatabase;
    if (password.isEmpty()) {  // the dialog was left: nothing failed, the next start asks again
        DatabaseFile::close();
        QFile::remove(fresh);
        ExitHook::exitProgram(0);
        return false;
    }
    // The account and its entry, or the start is refused: a database whose
    // first account nobody can trace is not taken into use.
    const Tool::Struct_UesrManagement administrator = FirstRun::administrator(password, problem, answer);
    if (!AuditedChange::store([&] { return Tool::addUesrManagement(administrator); }, QStringLiteral("Admin"),
                              tr("用户管理"), tr("添加用户：") + QStringLiteral("Admin"))) {
        const QString refusal = AuditedChange::refusal();
        qCritical() << "默认用户Admin无法保存：" << fresh << Tool::lastError();
        DatabaseFile::close();
        QFile::remove(fresh);
        Prompt::instance().warning(m_parent, tr("警告"), tr("创建默认用户失败！") + QLatin1Char('\n') + refusal);
        ExitHook::exitProgram(kFailureExitCode);
        return false;
    }
    DatabaseFile::close();
    const QString file = DatabaseBackup::workingFile();
    QString why;
    if (!namePlaced(why) || !DatabaseFile::open(file, DatabaseKey::value())) {
        qCritical() << "新建的数据库无法改名或打开：" << file << m_newPlace << why;
        QFile::remove(fresh);
        Prompt::instance().warning(m_parent, tr("警告"),
                                   why.isEmpty() ? tr("打开数据库失败！") : tr("打开数据库失败！") + QLatin1Char('\n') + why);
        ExitHook::exitProgram(kFailureExitCode);
        return false;
    }
    return true;
}

// The new database takes its name in its own folder, only where nothing
// stands under it yet, and the working name has to lead to it then; what
// it took is given back otherwise. False with why set.
bool StartUp::namePlaced(QString& why) const
{
    const QFileInfo place(m_newPlace);
    struct Folder
    {
        const int fd;
        ~Folder()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const folder{::open(QFile::encodeName(place.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const QByteArray name = QFile::encodeName(place.fileName());
    if (folder.fd < 0
        || !TemporaryName::giveName(folder.fd, QFile::encodeName(QFileInfo(m_newDatabase).fileName()), name)) {
        why = tr("新建的数据库无法放到%1（%2）。请确认那里没有别的文件、运行本程序的用户可以写入该目录后重新启动。")
                  .arg(m_newPlace, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fsync(folder.fd);
    struct stat made {};
    struct stat reached {};
    if (::fstatat(folder.fd, name.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0
        && ::stat(QFile::encodeName(DatabaseBackup::workingFile()).constData(), &reached) == 0
        && made.st_dev == reached.st_dev && made.st_ino == reached.st_ino)
        return true;
    // Back under its marked name, so that it is removed as one.
    ::renameat2(folder.fd, name.constData(), folder.fd, QFile::encodeName(QFileInfo(m_newDatabase).fileName()).constData(),
                RENAME_NOREPLACE);
    why = tr("数据库文件%1在启动时被指向了别处，新建的数据库没有换上。请确认只有运行本程序的用户可以写入工作目录后重新启动。")
              .arg(QFileInfo(DatabaseBackup::workingFile()).absoluteFilePath());
    return false;
}

// Whoever holds the database key can always get back in: a start with
// HMQR5800_ADMIN_PASSWORD set gives "Admin" that password when it does not
// open the account already, or when the account is locked or expired, and
// says so in the audit trail. A start whose password already opens the
// account changes nothing.
void StartUp::recoverAdministrator()
{
    const QString admin = QStringLiteral("Admin");
    if (!PasswordRule::acceptable(m_adminPassword)) {
        Prompt::instance().warning(m_parent, tr("警告"), tr("环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"));
        return;
    }
    QList<Tool::Struct_UesrManagement> users;
    if (!Tool::getUesrManagement(users, admin) || users.isEmpty()) {
        qWarning() << "没有默认用户Admin，无法按环境变量重置密码";
        return;
    }
    Tool::Struct_UesrManagement user = users.first();
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime expiry = QDateTime::fromString(user.ExpirationDate, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // A count that reached three locks the account whatever its state says
    // (its lock's own write may have failed): the same password opens it no
    // more than a stored lock does.
    const bool locked = user.State != QStringLiteral("正常")
        || PasswordCheck::lockedByCount(user);
    const bool expired = !expiry.isValid() || expiry < now;
    if (!locked && !expired && Tool::verifyPassword(m_adminPassword, user.Password))
        return;
    user.Password = m_adminPassword;
    user.PasswordTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    user.State = QStringLiteral("正常");
    user.ErrorsNumber = QStringLiteral("0");
    if (expired)
        user.ExpirationDate = now.addYears(10).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The password and its entry, or neither: a recovery that cannot be
    // recorded is refused with the database's reason, and the start goes
    // on with the account as it was.
    if (!AuditedChange::store([&] { return Tool::modifyUesrManagement(user) && Tool::changedRows() > 0; }, admin,
                              tr("用户管理"), tr("按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户密码并解锁：") + admin)) {
        qCritical() << "按环境变量重置默认用户Admin失败" << Tool::lastError();
        Prompt::instance().warning(m_parent, tr("警告"),
                                   tr("按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户Admin失败！") + QLatin1Char('\n')
                                       + AuditedChange::refusal());
        return;
    }
    qWarning() << "已按环境变量HMQR5800_ADMIN_PASSWORD重置默认用户Admin的密码并解锁";
}

void StartUp::loadSettings(SystemContext& c)
{
    QString text;
    bool flag = false;
    auto readText = [&](const char* key) { return Tool::getSystemSet(QString::fromLatin1(key), text); };
    auto readFlag = [&](const char* key) { return Tool::getSystemSetBool(QString::fromLatin1(key), flag); };

    if (!readText("DataAccuracy")) return;
    c.DataAccuracy = text.toInt();
    if (!readText("LockScreenTime")) return;
    c.LockScreenTime = text.toInt();
    if (!readText("SystemLanguage")) return;
    c.SystemLanguage = text;
    if (!readText("CorporateName")) return;
    c.CorporateName = text;
    if (!readFlag("UserVerification")) return;
    c.UserVerification = flag;
    if (!readFlag("AutoBackup")) return;
    c.AutoBackup = flag;
    if (!readText("BackupCycle")) return;
    c.BackupCycle = text.toInt();
    if (!readText("BackupPath")) return;
    c.BackupPath = text;
    if (!readText("BackupTime")) return;
    c.BackupTime = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    FieldConnection field;
    if (!readText("Field_Mode")) return;
    field.Mode = text;
    if (!readText("Field_COM")) return;
    field.COM = text;
    if (!readText("Field_BaudRate")) return;
    field.BaudRate = text.toInt();
    if (!readFlag("Field_TempState")) return;
    field.TempState = flag;
    if (!readText("Field_SetTemp")) return;
    field.SetTemp = text.toDouble();
    if (!readText("Field_TempUnit")) return;
    field.TempUnit = text;
    if (!readText("Field_StabilityAccuracy")) return;
    field.StabilityAccuracy = text.toDouble();
    if (!readText("Field_StabilityTime")) return;
    field.StabilityTime = text.toInt();
    c.FieldDevice = field;

    CriteriaConnection criteria;
    if (!readText("Criteria_Type")) return;
    criteria.Type = text;
    if (!readText("Criteria_COM")) return;
    criteria.COM = text;
    if (!readText("Criteria_BaudRate")) return;
    criteria.BaudRate = text.toInt();
    if (!readText("Criteria_Range")) return;
    criteria.Range = text;
    if (!readText("Criteria_Wire")) return;
    criteria.Wire = text;
    const std::pair<const char*, double CriteriaConnection::*> coefficients[] = {
        {"Criteria_R0", &CriteriaConnection::R0}, {"Criteria_A4", &CriteriaConnection::A4},
        {"Criteria_B4", &CriteriaConnection::B4}, {"Criteria_A", &CriteriaConnection::A},
        {"Criteria_B", &CriteriaConnection::B},   {"Criteria_C", &CriteriaConnection::C},
        {"Criteria_D", &CriteriaConnection::D}};
    for (const auto& coefficient : coefficients) {
        if (!readText(coefficient.first))
            return;
        criteria.*(coefficient.second) = text.toDouble();
    }
    c.CriteriaDevice = criteria;
}

void StartUp::cleanLogFiles()
{
    const QDate today = QDate::currentDate();
    const QDir dir(QStringLiteral("."));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QString base = file.completeBaseName();
        if (!base.startsWith(QStringLiteral("log_")))
            continue;
        const QDate date = QDate::fromString(base.mid(4), QStringLiteral("yyyy-MM-dd"));
        const qint64 age = date.isValid() ? date.daysTo(today) : 0;
        if (age > 31)
            QFile::remove(QStringLiteral("./") + file.fileName());
    }
}
