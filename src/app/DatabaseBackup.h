#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <functional>

#include <sys/types.h>

// Copies of the working database file "HM-773XB.db3" into a backup folder.
class DatabaseBackup
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseBackup)

public:
    DatabaseBackup() = delete;

    enum class Result { Done, FolderMissing, Failed };

    static QString workingFile();
    // folder + "/" + "yyyy_MM_dd_hh_mm" + "_HM-773XB.db3", backslashes made forward.
    static QString targetName(const QString& folder, const QDateTime& when);
    // Copies the working file to targetName(folder, now). An existing target
    // is not overwritten. The copy is written under a temporary name, flushed
    // to the disk and renamed when complete, and it is refused while SQLite's
    // rollback journal shows a write in progress, so a backup is always a
    // whole, consistent file. It is called made only when it is the database
    // the program has open: the file read is proven to be the one the default
    // connection holds locked (whatever the name "HM-773XB.db3" leads to by
    // now), and what the copy holds is read back and compared with it. A
    // backup holds every record: it is made for the program's account alone
    // (0600, as the key file), whatever the umask. It holds the encrypted
    // database and never the key, so a disk that keeps no modes (a stick
    // mounted with umask=022, where every file shows 0755) takes it too:
    // note then says that other accounts of this PC can read it there, and
    // is empty otherwise. Copies of backups that were stopped midway go from
    // the folder first (removeBackupLeftovers). why receives, on Failed, the
    // file that refused and the system's reason.
    static Result copy(const QString& folder, QString* target = nullptr, QString* why = nullptr,
                       QString* note = nullptr);

    // The file a restore replaces: the one the program runs on. That is
    // workingFile(), or, where that name is a link, the file the link leads
    // to: the link then goes on leading to the database, the restored one,
    // wherever the lab put it. Empty when the link leads nowhere.
    static QString restoredFile();

    // The restore's own temporary files (the backup taken in, the old
    // database's copy on a file system without hard links, and what SQLite
    // makes beside the first) are named "." + a file's name + this mark + six
    // letters or digits (+ "-journal", ...). A restore removes only names
    // with that mark, never a user's file of a like name such as
    // "HM-773XB.db3.restore" and its journal.
    static constexpr const char* TemporaryMark = ".hmqr5800-restore-tmp.";
    static bool isRestoreTemporary(const QString& name);
    // Whether name is what a backup into a folder names its copy while it
    // writes it (a TemporaryName of a backup's name).
    static bool isBackupTemporary(const QString& name);

    // A backup taken in beside restoredFile(), and the file made for it.
    struct Candidate
    {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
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
    // What a stopped backup or restore left goes where the program next
    // writes and at the start: files under the program's own marks that are
    // regular, of the program's account and held by nobody (a writer holds
    // its file locked while it writes); a link, another's file or a user's
    // file of a like name stays. Each returns the names it removed.
    // In the folder of restoredFile(), under the restore's mark:
    static QStringList removeRestoreLeftovers();
    // In a backup folder, the copies of backups (isBackupTemporary):
    static QStringList removeBackupLeftovers(const QString& folder);

    // The file a restore is to replace, proven to be the one the program
    // runs on: restoredFile() opened and found to be the file the default
    // connection has open (DatabaseFile::isOpenAs). A name that leads to
    // another file (a link pointed elsewhere since the start) is refused:
    // false, with why naming where it leads. Called on the GUI thread while
    // the connection is open.
    static bool inUse(Candidate& running, QString* why = nullptr);

    // Puts restored in place of the file inUse() found running (running),
    // keeping the old one as kept (in the same folder). The old file gets
    // its second name by a hard link, or, on a file system without hard
    // links (FAT, exFAT, some network shares), by a copy flushed to the disk
    // under a marked temporary name and then renamed; the restored one,
    // flushed too, takes the name by one rename over it. So at every moment that name holds either the old database
    // or the restored one. It is done under the database's own lock
    // (DatabaseFile::lockOut), which the program's connection, closed by
    // then, no longer holds: another program that has the database open
    // refuses it. A journal of a write that did not end or a write-ahead
    // log beside the name refuses it too, as SQLite would read either into
    // the restored file and the old one is not whole without it. It is done
    // only when workingFile(), as the next start opens it, then leads to the
    // restored file; otherwise the old one goes back under its name (the
    // restore is undone) and it fails. Fails, leaving it as it was, when
    // kept exists or a step fails. why receives, on failure, the step that
    // failed and the system's reason, or what stands beside the name and
    // what to do about it.
    static bool replaceWorking(const Candidate& restored, const Candidate& running, const QString& kept,
                               QString* why = nullptr);
    // The name the replaced file is kept under: running's path +
    // ".before-restore-yyyyMMddhhmmss".
    static QString keptName(const Candidate& running, const QDateTime& when);

    // What makes the hard link (link(2) unless a test puts a failing one in,
    // standing for a file system without hard links); nullptr restores it.
    using LinkStep = int (*)(const char* from, const char* to);
    static void setLinkStep(LinkStep step);

    // The steps of replaceWorking, after which a test can stop the process
    // (CopyFlushed: without hard links, the old file's copy is on the disk
    // under its temporary name; Swapping: it begins, the program's
    // connection closed; Locked: the database's lock is held), and of a copy
    // (FirstBlockCopied: the first block of the file copied is in the copy),
    // where a test can act as another program.
    enum class Step { OldKept, Replaced, CopyFlushed, FirstBlockCopied, Swapping, Locked };
    static void setStepHook(std::function<void(Step)> hook);
};
