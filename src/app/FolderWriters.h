#pragma once

#include <QString>

#include <sys/types.h>

// Who besides an account may add, remove or rename names in a folder: the
// permission bits, and the folder's access ACL where it has one. Under an
// ACL the mode's group bits are the ACL's mask, not the owning group's
// permission, so a folder listed drwxrwxr-x+ may let a named account write
// while its group is the account's own private one.
class FolderWriters
{
public:
    FolderWriters() = delete;

    enum class Writer
    {
        None,       // only the folder's owner, the account, its own private group (and root)
        Everyone,   // o+w
        Group,      // the owning group may write and is not the account's own private group
        AclUser,    // an ACL entry lets another account write
        AclGroup,   // an ACL entry lets a group write that is not the account's own private group
        Unreadable, // the folder or its ACL could not be looked at: error says why
    };
    struct Found
    {
        Writer writer = Writer::None;
        unsigned mode = 0;  // permission bits, sticky bit included
        uid_t owner = 0;
        gid_t group = 0;    // the owning group
        unsigned id = 0;    // AclUser: the account; AclGroup: the group
        int error = 0;
    };

    // The first kind of writer other than `account` that the folder at path
    // lets in, in the order above. Nothing is followed but what path itself
    // names (a folder reached through links is the one looked at).
    static Found of(const QString& path, uid_t account);
};
