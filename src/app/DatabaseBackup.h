#pragma once

#include <QDateTime>
#include <QString>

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
};
