#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

// A restore's first step: the backup the user chose, copied into a file of
// the program's own beside the database it is to replace, where it is
// checked before anything is replaced.
class RestoreTakeIn
{
    Q_DECLARE_TR_FUNCTIONS(RestoreTakeIn)

public:
    RestoreTakeIn() = delete;

    // The file a restore replaces: the one the program runs on. That is
    // DatabaseBackup::workingFile(), or, where that name is a link, the file
    // the link leads to: the link then goes on leading to the database, the
    // restored one, wherever the lab put it. Empty when the link leads
    // nowhere.
    static QString restoredFile();

    // The restore's own temporary files (the backup taken in, the old
    // database's copy on a file system without hard links, and what SQLite
    // makes beside the first) are named "." + a file's name + this mark + six
    // letters or digits (+ "-journal", ...). A restore removes only names
    // with that mark, never a user's file of a like name such as
    // "HM-773XB.db3.restore" and its journal.
    static constexpr const char* TemporaryMark = ".hmqr5800-restore-tmp.";
    static bool isRestoreTemporary(const QString& name);

    // A backup taken in beside restoredFile(), and the file made for it.
    struct Candidate
    {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        // The file, as fstat would show it, to compare a name's file with.
        struct stat identity() const;
    };
    enum class TakeIn { Done, WorkingFile, Empty, NotOpened, Failed };
    // Copies the backup source into a new file of a marked name in the
    // folder of restoredFile(), made for the program's account alone before
    // a byte goes in, whatever the backup's mode, and flushed to the disk:
    // no other account can have the file a restore puts in place open.
    // The file the program runs on is refused under any name (a hard link,
    // a link to it): WorkingFile; a file of no byte is no backup: Empty; a
    // file whose first page key does not open (another key, no database, a
    // plain SQLite file) is known before the rest is copied: NotOpened, with
    // SQLite's words in why; and nothing is made. why receives, on Failed,
    // the file that refused and the system's reason.
    static TakeIn takeIn(const QString& source, const QString& key, Candidate& made, QString* why = nullptr);
    // Removes the candidate, while its name still holds the file made for
    // it, and what SQLite made beside it.
    static void discard(const Candidate& candidate);
    // What a stopped restore left in the folder of restoredFile(), under the
    // restore's mark, goes where the program next writes and at the start:
    // files that are regular, of the program's account and held by nobody;
    // a link, another's file or a user's file of a like name stays. Returns
    // the names it removed.
    static QStringList removeRestoreLeftovers();

    // A new file "." + base + TemporaryMark + six letters, for the account
    // alone (0600), made in the folder held by `folder` without following
    // anything, where nothing stands under the names SQLite would take for
    // its journal: a journal found there would be rolled into the file. Its
    // descriptor, or -1 with errno set; made and info describe it.
    static int createMarked(int folder, const QByteArray& base, QByteArray& made, struct stat& info);
};
