#pragma once

#include <QCoreApplication>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <sys/types.h>

// The working folder holds the database, its key, the lock and the logs
// under fixed names: whoever else may write the folder can turn any of them
// to another file while the program opens it, or put a file beside the
// database that SQLite takes for its own journal and rolls the database
// back with, so the start refuses such a folder. It also clears what the
// program itself left there when it was ended midway.
class WorkingFolder
{
    Q_DECLARE_TR_FUNCTIONS(WorkingFolder)

public:
    WorkingFolder() = delete;

    enum class Exposure
    {
        None,        // only the program's account (or its own private group) can change names there
        Everyone,    // o+w, sticky bit or not
        Group,       // g+w for a group other than the account's own private group
        Acl,         // an ACL entry lets another account, or a group other than that one, write
        Owner,       // another account's folder (not the administrator's)
        Unreadable,  // the folder could not be looked at: error says why
    };
    // Which folder a check found so.
    enum class Place
    {
        Working,  // the working folder
        Target,   // the folder that holds a kept file whose name in the working folder is a link
        Above,    // a folder a name is looked up in on the way to one of those two
        Link,     // a link on the way to a kept file (folder: the link; owner: its owner)
    };
    struct Check
    {
        Exposure exposure = Exposure::None;
        Place place = Place::Working;
        QString folder;     // the folder found so, absolute
        QString file;       // the kept file whose way led there; empty for the working folder's
        unsigned mode = 0;  // the folder's permission bits
        QString group;      // the folder's group, by name where it has one
        uid_t owner = 0;    // the folder's owner
        QString grantee;    // Acl: the account or group the entry names, by name where it has one
        bool granteeIsGroup = false;
        int error = 0;
    };

    // Whether accounts other than the program's can add, remove or rename
    // names in the current folder, in the real folder of the database and
    // of its key file where their names are links, or in a folder on the
    // way to either (the folders above them included: SQLite names the
    // journal by the database's whole path). The folders that hold the
    // files are refused when anyone else may write them in any way, sticky
    // bit or not; a folder on the way when anyone else may rename the name
    // it leads on by (a sticky folder lets nobody do that but its owner).
    // A folder of another account (root excepted) is refused either way,
    // and so is a link of another account on the way. A link is followed
    // to where the file is or will be made, whether it is there yet or not;
    // one that leads nowhere a file could be is refused as Unreadable.
    static Check check();
    // What the start says of a check that found a folder exposed: why, and
    // what to do.
    static QString refusal(const Check& found);
    // Whether gid is the account uid's own private group: its primary
    // group, named as the account, and by its number no other account's:
    // every group entry with that number lists no member but the account,
    // and it is the primary group of no other account (the usual umask 002
    // set-up). Judged on the system's accounts and groups.
    static bool privateGroup(gid_t gid, uid_t uid);
    struct Account
    {
        uid_t uid;
        gid_t group;  // primary
        QByteArray name;
    };
    struct Group
    {
        gid_t gid;
        QByteArray name;
        QList<QByteArray> members;
    };
    // The same judged on the accounts and group entries given, in the order
    // the system lists them.
    static bool privateGroup(gid_t gid, uid_t uid, const QVector<Account>& accounts, const QVector<Group>& groups);
    // Removes what the program, ended midway, left in the current folder
    // under a TemporaryName (a private copy of the database or a log, a new
    // key file or database): regular files of this account that nobody
    // holds locked, never through a link. A user's file of a like
    // name without the mark (".HM-773XB.db3.backup") stays. Where the
    // database's or the key's name is a link, the same in the folder it
    // leads to, for names marked for that file alone. Only while the
    // instance lock is held, so that no start is making one. The names
    // removed.
    static QStringList removeLeftoverCopies();
};
