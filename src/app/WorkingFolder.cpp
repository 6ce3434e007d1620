#include "WorkingFolder.h"

#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "FolderWriters.h"
#include "NameWay.h"
#include "ReadBackProbe.h"
#include "SystemAccounts.h"
#include "TemporaryName.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Exposure = WorkingFolder::Exposure;
using Place = WorkingFolder::Place;

struct Folder
{
    const int fd;
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder path is in, or path itself for the root.
QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The full rule: the folder holding a kept file takes no name from anyone
// but the account, sticky bit or not.
WorkingFolder::Check checkFolder(const QString& path, const QString& shown, Place place, uid_t account)
{
    WorkingFolder::Check result;
    result.place = place;
    result.folder = shown;
    const FolderWriters::Found writers = FolderWriters::of(path, account);
    if (writers.writer == FolderWriters::Writer::Unreadable) {
        result.exposure = Exposure::Unreadable;
        result.error = writers.error;
        return result;
    }
    result.mode = writers.mode;
    result.group = SystemAccounts::groupName(writers.group);
    result.owner = writers.owner;
    // The folder's owner renames and removes any name in it, the sticky bit
    // notwithstanding, and may open it to others whenever he likes.
    if (writers.owner != account && writers.owner != 0) {
        result.exposure = Exposure::Owner;
        return result;
    }
    switch (writers.writer) {
    case FolderWriters::Writer::Everyone:
        result.exposure = Exposure::Everyone;
        break;
    case FolderWriters::Writer::Group:
        result.exposure = Exposure::Group;
        break;
    case FolderWriters::Writer::AclUser:
        result.exposure = Exposure::Acl;
        result.grantee = SystemAccounts::userName(writers.id);
        break;
    case FolderWriters::Writer::AclGroup:
        result.exposure = Exposure::Acl;
        result.granteeIsGroup = true;
        result.grantee = SystemAccounts::groupName(gid_t(writers.id));
        break;
    default:
        break;
    }
    return result;
}

// A folder a name is looked up in, or one above it, need not be private: it
// is enough that nobody else can turn the name it leads on by. Others may
// write a sticky folder of the account or of root without that power.
WorkingFolder::Check checkAbove(const QStringList& folders, const QString& file, uid_t account)
{
    QStringList seen;
    for (const QString& start : folders) {
        for (QString path = start; !seen.contains(path); path = parentOf(path)) {
            seen << path;
            WorkingFolder::Check found = checkFolder(path, path, Place::Above, account);
            const bool sticky = found.mode & S_ISVTX;
            if (found.exposure == Exposure::Unreadable || found.exposure == Exposure::Owner
                || (found.exposure != Exposure::None && !sticky)) {
                found.file = file;
                return found;
            }
        }
    }
    WorkingFolder::Check none;
    none.place = Place::Above;
    return none;
}

} // namespace

WorkingFolder::Check WorkingFolder::check()
{
    const uid_t account = ::geteuid();
    const QString here = QDir::currentPath();
    Check found = checkFolder(QStringLiteral("."), here, Place::Working, account);
    if (found.exposure == Exposure::None)
        found = checkAbove(QStringList{here}, QString(), account);
    // Only these two are ever opened through a link: the lock and the logs
    // are opened as the working folder's own entries. A link is held to the
    // rule where it leads whether the file is there yet or not: the start
    // makes it there.
    for (const char* kept : {DatabaseFile::DefaultFileName, DatabaseKey::FileName}) {
        if (found.exposure != Exposure::None)
            break;
        const QString name = QLatin1String(kept);
        struct stat entry {};
        if (::lstat(kept, &entry) != 0 || !S_ISLNK(entry.st_mode))
            continue;
        NameWay::Way way;
        if (!NameWay::follow(name, here, way)) {
            found.exposure = Exposure::Unreadable;
            found.place = Place::Target;
            found.folder = way.brokenAt;
            found.error = way.error;
            found.file = name;
            break;
        }
        for (const NameWay::Link& link : way.links) {
            if (link.owner != account && link.owner != 0) {
                found.exposure = Exposure::Owner;
                found.place = Place::Link;
                found.folder = link.path;
                found.owner = link.owner;
                break;
            }
        }
        if (found.exposure == Exposure::None) {
            const QString target = way.folders.takeLast();
            if (target != here)
                found = checkFolder(target, target, Place::Target, account);
            if (found.exposure == Exposure::None)
                found = checkAbove(way.folders << target, name, account);
        }
        found.file = name;
    }
    return found;
}

QString WorkingFolder::refusal(const Check& found)
{
    const QString mode = QStringLiteral("%1").arg(found.mode, 3, 8, QLatin1Char('0'));
    const bool sticky = found.mode & S_ISVTX;
    const bool ours = found.owner == ::geteuid();
    const QString owner = SystemAccounts::userName(found.owner);
    if (found.place == Place::Working) {
        // A folder of the account that has only to be narrowed.
        if (found.exposure == Exposure::Everyone && ours && !sticky)
            return tr("工作目录%1可被所有用户写入（权限%2）：其他用户可以在本程序打开数据库、密钥、锁文件或日志时把它们"
                      "换成别的文件。请只允许运行本程序的用户写入该目录（chmod o-w %1）后重新启动。")
                .arg(found.folder, mode);
        if (found.exposure == Exposure::Group && ours)
            return tr("工作目录%1可被用户组%3写入（权限%2）：该组的其他用户可以在本程序打开数据库、密钥、锁文件或日志时"
                      "把它们换成别的文件。请去掉该组的写权限（chmod g-w %1）后重新启动。")
                .arg(found.folder, mode, found.group);
        if (found.exposure == Exposure::Owner)
            return tr("工作目录%1属于用户%2（权限%3）：该用户可以随时把其中的数据库、密钥、锁文件或日志换成别的文件。"
                      "请以运行本程序的用户自己的目录作为工作目录后重新启动。")
                .arg(found.folder, owner, mode);
        if (found.exposure == Exposure::Unreadable)
            return tr("工作目录%1无法查看（%2）。请让运行本程序的用户可以进入该目录后重新启动。")
                .arg(found.folder, QString::fromLocal8Bit(std::strerror(found.error)));
    }
    if (found.place == Place::Link)
        return tr("%1所经过的链接%2属于用户%3：该用户可以随时删掉它，换上指向别处的链接，让本程序在那里打开或新建数据库和密钥，"
                  "其他用户就能读取或换掉它们。请让%1直接指向文件本身、不经过其他用户的链接（或把该文件移入工作目录），然后重新启动。")
            .arg(found.file, found.folder, owner);
    QString which;
    switch (found.place) {
    case Place::Working:
        which = tr("工作目录%1").arg(found.folder);
        break;
    case Place::Target:
    case Place::Link:
        which = tr("%1所指向的文件所在的目录%2").arg(found.file, found.folder);
        break;
    case Place::Above:
        which = found.file.isEmpty() ? tr("工作目录%1路径上的目录%2").arg(QDir::currentPath(), found.folder)
                                     : tr("%1所指向的文件的路径上的目录%2").arg(found.file, found.folder);
        break;
    }
    QString why;
    switch (found.exposure) {
    case Exposure::Everyone:
        why = tr("可被所有用户写入（权限%1）").arg(mode);
        break;
    case Exposure::Group:
        why = tr("可被用户组%2写入（权限%1）").arg(mode, found.group);
        break;
    case Exposure::Acl:
        why = found.granteeIsGroup ? tr("的访问控制列表（ACL）允许用户组%2写入（权限%1）").arg(mode, found.grantee)
                                   : tr("的访问控制列表（ACL）允许用户%2写入（权限%1）").arg(mode, found.grantee);
        break;
    case Exposure::Owner:
        why = tr("属于用户%2（权限%1）").arg(mode, owner);
        break;
    default:
        return tr("%1无法查看（%2）。请让运行本程序的用户可以进入该目录后重新启动。")
            .arg(which, QString::fromLocal8Bit(std::strerror(found.error)));
    }
    const QString harm = found.place == Place::Above
        ? tr("其他用户可以把它下面的目录改名移走、换上自己的，连同SQLite会用来回滚数据库的日志文件。")
        : tr("其他用户可以在其中放入、换掉或移走文件，包括数据库旁SQLite会用来回滚数据库的日志文件；粘滞位挡不住放入。");
    QString fix;
    if (found.exposure == Exposure::Acl)
        fix = tr("请删除该项（setfacl -x %1:%2 %3）后重新启动。")
                  .arg(found.granteeIsGroup ? QStringLiteral("g") : QStringLiteral("u"), found.grantee, found.folder);
    else if (ours && !sticky && found.exposure == Exposure::Everyone)
        fix = tr("请去掉其他用户的写权限（chmod o-w %1）后重新启动。").arg(found.folder);
    else if (ours && !sticky && found.exposure == Exposure::Group)
        fix = tr("请去掉该组的写权限（chmod g-w %1）后重新启动。").arg(found.folder);
    else if (found.place == Place::Working)
        fix = tr("请换用只有运行本程序的用户能写入的目录作为工作目录（例如 mkdir -m 700 ~/HMQR5800），"
                 "把数据库和HMQR5800.ini移入其中，在那里重新启动。");
    else if (!found.file.isEmpty())
        fix = tr("请把%1所指向的文件移到只有运行本程序的用户能写入的目录中（例如工作目录），让%1指向那里或换成该文件，然后重新启动。")
                  .arg(found.file);
    else
        fix = tr("请把工作目录移到从根目录起每一级都只有运行本程序的用户或root能改名其中各项的位置，在那里重新启动。");
    return tr("%1%2：%3%4").arg(which, why, harm, fix);
}

bool WorkingFolder::privateGroup(gid_t gid, uid_t uid)
{
    QVector<Account> accounts;
    ::setpwent();
    while (const struct passwd* entry = ::getpwent())
        accounts.append({entry->pw_uid, entry->pw_gid, QByteArray(entry->pw_name)});
    ::endpwent();
    QVector<Group> groups;
    ::setgrent();
    while (const struct group* entry = ::getgrent()) {
        Group group{entry->gr_gid, QByteArray(entry->gr_name), {}};
        for (char** member = entry->gr_mem; member && *member; ++member)
            group.members.append(QByteArray(*member));
        groups.append(group);
    }
    ::endgrent();
    return privateGroup(gid, uid, accounts, groups);
}

bool WorkingFolder::privateGroup(gid_t gid, uid_t uid, const QVector<Account>& accounts, const QVector<Group>& groups)
{
    // The system knows a group by its number alone: a second entry under
    // another name with the same number (groupadd -o) gives its members the
    // group as much as the first does.
    const auto account = std::find_if(accounts.cbegin(), accounts.cend(), [uid](const Account& a) { return a.uid == uid; });
    if (account == accounts.cend() || account->group != gid)
        return false;
    const auto sameAccount = [&](const QByteArray& name) {
        return std::any_of(accounts.cbegin(), accounts.cend(),
                           [&](const Account& a) { return a.name == name && a.uid == uid; })
            && std::none_of(accounts.cbegin(), accounts.cend(),
                            [&](const Account& a) { return a.name == name && a.uid != uid; });
    };
    bool named = false;
    for (const Group& group : groups) {
        if (group.gid != gid)
            continue;
        named = named || group.name == account->name;
        for (const QByteArray& member : group.members)
            if (!sameAccount(member))
                return false;
    }
    // Another account whose primary group it is writes there as a member.
    return named
        && std::none_of(accounts.cbegin(), accounts.cend(),
                        [&](const Account& a) { return a.group == gid && a.uid != uid; });
}

QStringList WorkingFolder::removeLeftoverCopies()
{
    QStringList removed;
    const Folder folder{::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return removed;
    const QStringList names =
        QDir(QStringLiteral(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (TemporaryName::removeLeftover(folder.fd, QFile::encodeName(name)))
            removed << name;
    }
    // A first start makes the database where a link leads, under a marked
    // name beside it, and each start asks that folder whether it reads back
    // through a probe's file: there only the names marked for that very file
    // or the probe go, since the folder may hold other files of the user's.
    const QString here = QDir::currentPath();
    for (const char* kept : {DatabaseFile::DefaultFileName, DatabaseKey::FileName}) {
        NameWay::Way way;
        if (!NameWay::follow(QLatin1String(kept), here, way) || way.links.isEmpty())
            continue;
        const QString there = parentOf(way.end);
        const QByteArray base = QFile::encodeName(way.end.mid(there.size() + (there == QLatin1String("/") ? 0 : 1)));
        const Folder linked{::open(QFile::encodeName(there).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (linked.fd < 0 || there == here)
            continue;
        // The file the new database is built in before it takes its marked
        // name is marked for that name in turn.
        const int markLength = 1 + int(std::strlen(TemporaryName::Mark)) + TemporaryName::RandomLength;
        const auto forBase = [&base, markLength](const QByteArray& entry) {
            const QByteArray inner = entry.mid(1, entry.size() - 1 - markLength);
            return TemporaryName::isFor(entry, base) || TemporaryName::isFor(entry, ReadBackProbe::Name)
                || (TemporaryName::isFor(entry, inner) && TemporaryName::isFor(inner, base));
        };
        const QStringList entries = QDir(there).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : entries) {
            QByteArray entry = QFile::encodeName(name);
            const QByteArray whole = entry;
            if (entry.endsWith("-journal"))
                entry.chop(8);
            if (forBase(entry) && TemporaryName::removeLeftover(linked.fd, whole))
                removed << there + QLatin1Char('/') + name;
        }
    }
    return removed;
}
