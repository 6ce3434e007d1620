#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

#include <sys/types.h>

// SQLite takes a rollback journal beside a database for a write that did
// not end, and rolls the database back with it at the next read; a WAL file
// there is read into it, with its shared index beside it. One that another
// account put there would decide what the database holds, so no database
// is opened beside a file by those names that is not a regular file of the
// program's account. Such a file is never opened or removed: it is named.
// A journal of the account's own is SQLite's business (after a crash it
// still has to roll back).
class ForeignJournal
{
    Q_DECLARE_TR_FUNCTIONS(ForeignJournal)

public:
    ForeignJournal() = delete;

    struct Found
    {
        QString path;   // the file, absolute, as SQLite would name it
        QString kind;   // what it is: a link, a folder, another account's file, …
        uid_t owner = 0;
    };
    // The first of the database's "-journal", "-wal" and "-shm" names
    // (beside the file a link at databasePath leads to, where SQLite puts
    // them) that is there and is not a regular file of this account. Looked
    // at without following a link.
    static std::optional<Found> beside(const QString& databasePath);
    // The refusal the user reads: the file, what it is and whose, why the
    // database was not opened, and what to do.
    static QString refusal(const Found& found);
};
