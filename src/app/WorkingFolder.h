#pragma once

#include <QString>

#include <sys/types.h>

// The working folder holds the database, its key, the lock and the logs
// under fixed names: whoever else may write the folder can turn any of them
// to another file while the program opens it, so the start refuses such a
// folder. It also clears what the program itself left there when it was
// ended midway.
class WorkingFolder
{
public:
    WorkingFolder() = delete;

    enum class Exposure
    {
        None,        // only the program's account (or its own private group) can change names there
        Everyone,    // o+w without the sticky bit
        Group,       // g+w for a group other than the account's own private group
        Owner,       // another account's folder (not the administrator's)
        Unreadable,  // the folder could not be looked at: error says why
    };
    struct Check
    {
        Exposure exposure = Exposure::None;
        unsigned mode = 0;  // the folder's permission bits
        QString group;      // the folder's group, by name where it has one
        uid_t owner = 0;    // the folder's owner
        int error = 0;
    };

    // Whether accounts other than the program's can add, remove or rename
    // names in the current folder. A sticky folder lets nobody but its
    // owner rename or remove another account's names, and is not counted as
    // exposed unless another account owns it.
    static Check check();
    // Whether gid is the account uid's own private group: named as the
    // account, its primary group, with no other member and the primary
    // group of no other account (the usual umask 002 set-up).
    static bool privateGroup(gid_t gid, uid_t uid);
    // Removes what the program, ended midway, left in the current folder
    // under a TemporaryName (a private copy of the database or a log, a new
    // key file or database): regular files of this account that nobody
    // holds locked, never through a link. A user's file of a like
    // name without the mark (".HM-773XB.db3.backup") stays. Only while the
    // instance lock is held, so that no start is making one. The names
    // removed.
    static QStringList removeLeftoverCopies();
};
