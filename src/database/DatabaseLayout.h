#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the tables of a database file stand against the layout this version
// makes (DatabaseFile::schema()). The program reads whole rows by position
// ("select *") and stores them as positional values, so a table fits only
// with this version's columns, by name and in their order: a missing column
// fails every read, one more fails every insert, and another order reads
// one field as another. Nothing brings an earlier layout up to date (an
// existing file is never altered), so a file that does not fit is named as
// such. A table fits only as this version declares it, too: a CHECK that
// refuses the program's audit entries, a COLLATE that makes two names one,
// a DEFAULT or a foreign key acts on every write. Tables of no use to this version are left out of the comparison:
// they hold nothing the program reads and can do nothing. What can act is
// another matter: a trigger runs on the program's own writes (one on
// AuditLog deletes each entry as it is stored), a view or an index of
// someone else's changes what a read finds or makes a write fail (a UNIQUE
// index on AuditLog refuses every entry after the first of its kind). The
// program makes none but its own indexes, so any other is named.
class DatabaseLayout
{
public:
    DatabaseLayout() = delete;

    // Where one table of the file differs from this version's.
    struct Gap
    {
        QString table;
        bool missing = false;       // no such table
        QStringList missingColumns;
        QStringList extraColumns;   // columns this version does not have
        bool reordered = false;     // the same columns in another order
        QStringList redeclaredColumns;  // the same columns, one declared otherwise (type, NOT NULL, a key)
        // The same columns declared alike, and more besides (a CHECK, a
        // DEFAULT, a COLLATE, a foreign key, …): the column (empty for one
        // of the table's own) and the clause as written.
        QList<QPair<QString, QString>> extraClauses;
    };

    // A schema object the program never makes: a trigger or a view of any
    // name, or an index other than this version's own (by name, table and
    // statement, so one of its names on other columns or made UNIQUE is
    // someone else's too).
    struct Foreign
    {
        QString type;   // "trigger", "view", "index", as SQLite names them, or "virtual table"
        QString name;
        QString table;  // what it belongs to; empty for a view
    };

    // The parts of a UesrManagement row that tell whether it can log in.
    struct Account
    {
        QString name;
        QString password;
        QString rights;
        QString state;
        QString expirationDate;
        QString errorsNumber;
    };

    struct Found
    {
        bool read = false;  // false: error says why the file could not be looked at
        QString error;
        QList<Gap> gaps;    // in the order of the schema
        QList<Foreign> foreign;  // in the file's order
        // Kept under a write-ahead log: a write then takes no lock on the
        // file itself, so no backup or restore can prove it the file in use.
        bool writeAheadLog = false;
        // Every account, read only when UesrManagement fits.
        QList<Account> accounts;
    };

    // Opens the file at path read-only with key on a connection of its own
    // (raw, so that any thread may call it), compares its tables with the
    // schema, names what else it holds that the program never makes and
    // reads its accounts. Nothing is written.
    static Found inspect(const QString& path, const QString& key);

    // This version's tables and their columns, in order, as the schema makes them.
    static QList<QPair<QString, QStringList>> tables();
};
