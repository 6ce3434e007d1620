#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Copies of the working database file "HM-773XB.db3" into a backup folder.
class DatabaseBackup
{
public:
    DatabaseBackup() = delete;

    enum class Result { Done, FolderMissing, Failed };

    static QString workingFile();
    // folder + "/" + "yyyy_MM_dd_hh_mm" + "_HM-773XB.db3", backslashes made forward.
    static QString targetName(const QString& folder, const QDateTime& when);
    // Copies the working file to targetName(folder, now). An existing target
    // is not overwritten. The copy is written under a temporary name and
    // renamed when complete, and it is refused while SQLite's rollback
    // journal shows a write in progress, so a backup is always a whole,
    // consistent file.
    static Result copy(const QString& folder, QString* target = nullptr);

    // Puts restored (a whole database file in the working folder) in place of
    // the working file, keeping the old one as kept. The old file gets its
    // second name by a hard link and the restored one takes the working name
    // by one rename over it, so at every moment the working file is either
    // the old database or the restored one. Fails, changing nothing, when
    // kept exists or a step fails.
    static bool replaceWorking(const QString& restored, const QString& kept);

    // The steps of replaceWorking, after which a test can stop the process.
    enum class Step { OldKept, Replaced };
    static void setStepHook(std::function<void(Step)> hook);
};
