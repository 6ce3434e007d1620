#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Takes a database that other accounts could open away from them. Narrowing
// the mode of the file in place takes back no descriptor opened before: the
// other account could go on locking it (and every login out) or writing
// into it. The database is instead copied, byte for byte, into a new file
// that only the program's account can open, made in the same folder and
// renamed over the name; a descriptor opened before then reaches only the
// old file, which no name leads to any more.
class PrivateCopy
{
public:
    PrivateCopy() = delete;

    enum class Result
    {
        Done,         // the name now leads to the private copy, and the connection has it open
        NameChanged,  // the name led to another file than the connection's while this worked
        Busy,         // another program holds the write lock past the busy wait
        Failed,       // the copy could not be made or checked: error says why
        ModesNotKept, // the file system of the file's folder shows a new private file open to others: nothing copied
    };

    // path is the name the connection (the default one when empty) was
    // opened at, fd a descriptor opened at that name. The copy is read
    // through fd once the connection holds SQLite's reserved lock, which,
    // with its shared lock, keeps every other writer out until the copy has
    // the name, and whose byte this process is seen to hold through fd: so
    // fd is the connection's file, whatever the name leads to meanwhile.
    // The copy is made 0600 before a byte goes in, flushed, compared with
    // the file byte for byte, opened with key and checked, and renamed over
    // the name (where the name is a link, over the file it leads to, in that
    // file's folder). The connection is then opened again at path and proven
    // to be the copy. On any result but Done the connection is closed when
    // it could be on a file that is not the database, and no copy is left.
    static Result replace(const QString& path, const QString& key, int fd, const QString& connection = QString(),
                          QString* error = nullptr);

    // Whether `name` in the folder held by `folder` is, unfollowed, the
    // regular file `file`.
    static bool names(int folder, const QByteArray& name, const struct stat& file);
    // A new file under a TemporaryName of `name` for the account alone
    // (0600), made in the folder held by `folder` without following
    // anything: nobody else can have it open. Its descriptor (read-write),
    // or -1 with errno set; made and info describe it. A file system that
    // refuses chmod is no failure where the file shows private all the
    // same; one whose file shows open to others is (notKept set, no file
    // left).
    static int createPrivate(int folder, const QByteArray& name, QByteArray& made, struct stat& info,
                             bool* notKept = nullptr);
};
