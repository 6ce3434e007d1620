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
// a DEFAULT or a foreign key acts on every write, and one without the
// UNIQUE of the accounts' names stores a second account of a name. This
// version's own indexes have to be there as well: the one on AuditLog.Time
// gives the audit trail's search its order by time, those on the samples'
// names spare a run's read a walk through every run's samples, and nothing
// would make them later. A UNIQUE index in place of the UNIQUE clause keeps names apart
// while it stands (DROP INDEX takes it, never the clause's own), but it is an
// index this version never makes: the clause's absence and the index are
// both named. Tables of no use to this version are left out of the comparison:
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
        // The same columns declared alike, the clauses of this version's
        // declaration the file's lacks (a UNIQUE, a DEFAULT, …): the
        // column (empty for one of the table's own) and the clause as this
        // version writes it.
        QList<QPair<QString, QString>> missingClauses;
        // The table declared as this version declares it, this version's
        // indexes on it that the file has none of that name.
        QStringList missingIndexes;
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
