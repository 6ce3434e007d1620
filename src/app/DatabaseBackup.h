#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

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
    // whole, consistent file. A backup holds every record: it is made for the
    // program's account alone (0600, as the key file), whatever the umask.
    // why receives, on Failed, the file that refused and the system's reason.
    static Result copy(const QString& folder, QString* target = nullptr, QString* why = nullptr);

    // Copies the backup source into target, a new file (an existing one or a
    // link is refused) made for the program's account alone before a byte
    // goes in, whatever the backup's mode, and flushed to the disk: no other
    // account can have the file a restore puts in place open. why receives,
    // on failure, the file that refused and the system's reason.
    static bool takeIn(const QString& source, const QString& target, QString* why = nullptr);

    // Puts restored (a whole database file in the working folder) in place of
    // the working file, keeping the old one as kept. The old file gets its
    // second name by a hard link, or, on a file system without hard links
    // (FAT, exFAT, some network shares), by a copy flushed to the disk under
    // a temporary name and then renamed; the restored one, flushed too, takes
    // the working name by one rename over it. So at every moment the working
    // file is either the old database or the restored one. Fails, leaving the
    // working file as it was, when kept exists or a step fails.
    // Also removes the partial copies a restore that stopped during the copy
    // left under kept names (keptName() + ".part"): regular files of ours only.
    // why receives, on failure, the step that failed and the system's reason.
    static bool replaceWorking(const QString& restored, const QString& kept, QString* why = nullptr);
    // The name the replaced working file is kept under: workingFile() +
    // ".before-restore-yyyyMMddhhmmss".
    static QString keptName(const QDateTime& when);

    // What makes the hard link (link(2) unless a test puts a failing one in,
    // standing for a file system without hard links); nullptr restores it.
    using LinkStep = int (*)(const char* from, const char* to);
    static void setLinkStep(LinkStep step);

    // The steps of replaceWorking, after which a test can stop the process
    // (CopyFlushed: without hard links, the old file's copy is on the disk
    // under its temporary name), and of a copy (FirstBlockCopied: the first
    // block of the working file is in the copy), where a test can act as
    // another program.
    enum class Step { OldKept, Replaced, CopyFlushed, FirstBlockCopied };
    static void setStepHook(std::function<void(Step)> hook);
};
