#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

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
    // now), and what the copy holds, once on the disk, is read back through a
    // descriptor opened afresh, as a later open of the file reads it, and
    // compared with it. A backup holds every record: it is made for the
    // program's account alone (0600, as the key file), whatever the umask. It holds the encrypted
    // database and never the key, so a disk that keeps no modes (a stick
    // mounted with umask=022, where every file shows 0755) takes it too:
    // note then says that other accounts of this PC can read it there, and
    // is empty otherwise. Copies of backups that were stopped midway go from
    // the folder first (removeBackupLeftovers). why receives, on Failed, the
    // file that refused and the system's reason.
    static Result copy(const QString& folder, QString* target = nullptr, QString* why = nullptr,
                       QString* note = nullptr);

    // Whether name is what a backup into a folder names its copy while it
    // writes it (a TemporaryName of a backup's name).
    static bool isBackupTemporary(const QString& name);
    // What a stopped backup left goes where the program next writes and at
    // the start: in a backup folder, the copies of backups
    // (isBackupTemporary) that are regular, of the program's account and
    // held by nobody (a writer holds its file locked while it writes); a
    // link, another's file or a user's file of a like name stays. Returns
    // the names it removed. (What a stopped restore left:
    // RestoreTakeIn::removeRestoreLeftovers.)
    static QStringList removeBackupLeftovers(const QString& folder);

    // Where workingFile() leads now, for a message.
    static QString workingLeadsTo();

    // The steps of a restore's swap (RestoreSwap::replaceWorking), after
    // which a test can stop the process
    // (CopyFlushed: without hard links, the old file's copy is on the disk
    // under its temporary name; Swapping: it begins, the program's
    // connection closed; Locked: the database's lock is held), and of a copy
    // (FirstBlockCopied: the first block of the file copied is in the copy),
    // where a test can act as another program.
    enum class Step { OldKept, Replaced, CopyFlushed, FirstBlockCopied, Swapping, Locked };
    static void setStepHook(std::function<void(Step)> hook);
    // Where each of those steps is reached.
    static void reached(Step step);
};
