/*
 * Turns user and group ids into names with the reentrant getpwuid_r and getgrgid_r. When the
 * lookup fails or finds no entry, it gives the id's decimal text instead.
 */
#include "SystemAccounts.h"

#include <vector>

#include <grp.h>
#include <pwd.h>

QString SystemAccounts::userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Holds the strings the entry points into. An entry too large for 16384 bytes makes the call
    // fail, and the number is returned.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString SystemAccounts::groupName(gid_t gid)
{
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}
