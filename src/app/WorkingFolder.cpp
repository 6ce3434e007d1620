#include "WorkingFolder.h"

#include "TemporaryName.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder
{
    const int fd;
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString groupName(gid_t gid)
{
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

} // namespace

WorkingFolder::Check WorkingFolder::check()
{
    Check result;
    struct stat info {};
    if (::stat(".", &info) != 0) {
        result.exposure = Exposure::Unreadable;
        result.error = errno;
        return result;
    }
    result.mode = info.st_mode & 07777;
    result.group = groupName(info.st_gid);
    result.owner = info.st_uid;
    // The folder's owner renames and removes any name in it, the sticky bit
    // notwithstanding, and may open it to others whenever he likes.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        result.exposure = Exposure::Owner;
        return result;
    }
    if (info.st_mode & S_ISVTX)
        return result;
    if (info.st_mode & S_IWOTH)
        result.exposure = Exposure::Everyone;
    else if ((info.st_mode & S_IWGRP) && !privateGroup(info.st_gid, ::geteuid()))
        result.exposure = Exposure::Group;
    return result;
}

bool WorkingFolder::privateGroup(gid_t gid, uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd account {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &account, buffer.data(), buffer.size(), &found) != 0 || !found || account.pw_gid != gid)
        return false;
    const QByteArray name(account.pw_name);
    std::vector<char> groupBuffer(65536);
    struct group entry {};
    struct group* group = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &group) != 0 || !group
        || name != group->gr_name)
        return false;
    for (char** member = group->gr_mem; member && *member; ++member)
        if (name != *member)
            return false;
    // Another account whose primary group it is writes there as a member.
    ::setpwent();
    bool alone = true;
    while (struct passwd* other = ::getpwent())
        if (other->pw_gid == gid && other->pw_uid != uid)
            alone = false;
    ::endpwent();
    return alone;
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
    return removed;
}
