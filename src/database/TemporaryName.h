#pragma once

#include <QByteArray>

#include <sys/types.h>

// The names of the files the program makes beside another one, to take its
// place or to be thrown away (a private copy of the database or of a log, a
// new key file, a report being written, a backup being copied, a new
// database). Each carries a mark of the program's own,
//
//     .<name>.hmqr5800-tmp-XXXXXX    (six random letters or digits)
//
// so that what a crash leaves behind can be told from a user's file of a
// like name (".HM-773XB.db3.backup", ".Run1.pdf.Q7x2Kp"): only names with
// the mark are ever removed as leftovers. Names older versions used had no
// mark (".<name>.XXXXXX", "HM-773XB.db3.first", ".HMQR5800.ini.new"); the
// program cannot tell those from the user's, so it leaves them alone.
class TemporaryName
{
public:
    TemporaryName() = delete;

    // What stands between ".<name>." and the random part.
    static constexpr const char* Mark = "hmqr5800-tmp-";
    static constexpr int RandomLength = 6;

    // A new name for a file beside `name` (a file name, no folder in it).
    static QByteArray make(const QByteArray& name);
    // Whether `entry` is a name make(name) gives.
    static bool isFor(const QByteArray& entry, const QByteArray& name);
    // Whether `entry` is a name make() gives for some name, or SQLite's
    // journal or write-ahead files beside one (a database made under such a
    // name has them).
    static bool isMarked(const QByteArray& entry);

    // Creates a new file under a new such name in the folder held by
    // `folder` (AT_FDCWD for the current one), opened with `flags` (O_CREAT,
    // O_EXCL and O_NOFOLLOW are added) and `mode`: whatever already stands
    // under a name makes the create fail and another name is tried. Its
    // descriptor with `made` set, or -1 with errno set.
    static int create(int folder, const QByteArray& name, int flags, mode_t mode, QByteArray& made);

    // Gives the file under `made` in the folder held by `folder` the name
    // `name` in the same folder, unless anything stands under that name (a
    // link too, which is never followed): never a copy into what a name
    // leads to. A file system without an atomic way to say so (renameat2's
    // RENAME_NOREPLACE) gets a look and the rename. False with errno set
    // (EEXIST where the name was taken).
    static bool giveName(int folder, const QByteArray& made, const QByteArray& name);

    // Removes `entry` from the folder held by `folder` when it is a marked
    // name (isMarked) standing for a regular file of the program's account
    // that nobody holds locked (flock: a writer holds its file so while it
    // writes), and only while the name still stands for the file examined:
    // a link, a folder or another account's file under such a name stays.
    // Whether it was removed.
    static bool removeLeftover(int folder, const QByteArray& entry);
};
