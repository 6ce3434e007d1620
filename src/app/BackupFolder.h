#pragma once

#include <QCoreApplication>
#include <QString>

// The folder a backup goes into or is restored from, looked at for who
// besides the program's account could rename or replace the files in it.
class BackupFolder
{
    Q_DECLARE_TR_FUNCTIONS(BackupFolder)

public:
    BackupFolder() = delete;

    // Why a backup cannot go into folder (restoring false), or the backup
    // file in it be taken from it (restoring true): another account could
    // rename an older backup over its name (the folder lets others write
    // without the sticky bit, belongs to another account, or lies on a FUSE
    // mount whose modes nobody checks). Empty where it can.
    static QString whyShared(const QString& folder, bool restoring, const QString& file = QString());
};
