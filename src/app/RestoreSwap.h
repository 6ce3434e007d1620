#pragma once

#include "RestoreTakeIn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// A restore's last step: the backup taken in (RestoreTakeIn) put in place
// of the database the program runs on, under the database's own lock.
class RestoreSwap
{
    Q_DECLARE_TR_FUNCTIONS(RestoreSwap)

public:
    RestoreSwap() = delete;

    using Candidate = RestoreTakeIn::Candidate;

    // The file a restore is to replace, proven to be the one the program
    // runs on: RestoreTakeIn::restoredFile() opened and found to be the file
    // the default connection has open (DatabaseFile::isOpenAs). A name that
    // leads to another file (a link pointed elsewhere since the start) is
    // refused: false, with why naming where it leads. Called on the GUI
    // thread while the connection is open.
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
    // log beside the name refuses it too (StrayJournal), as SQLite would
    // read either into the restored file and the old one is not whole
    // without it. It is done only when DatabaseBackup::workingFile(), as the
    // next start opens it, then leads to the restored file; otherwise the
    // old one goes back under its name (the restore is undone) and it fails.
    // Fails, leaving it as it was, when kept exists or a step fails. why
    // receives, on failure, the step that failed and the system's reason, or
    // what stands beside the name and what to do about it.
    static bool replaceWorking(const Candidate& restored, const Candidate& running, const QString& kept,
                               QString* why = nullptr);
    // The name the replaced file is kept under: running's path +
    // ".before-restore-yyyyMMddhhmmss".
    static QString keptName(const Candidate& running, const QDateTime& when);

    // What makes the hard link (link(2) unless a test puts a failing one in,
    // standing for a file system without hard links); nullptr restores it.
    using LinkStep = int (*)(const char* from, const char* to);
    static void setLinkStep(LinkStep step);
};
