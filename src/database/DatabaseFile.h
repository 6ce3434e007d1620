#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's database file: its schema, its first creation and opening
// connections to it through the "SQLITECIPHER" driver.
class DatabaseFile
{
public:
    DatabaseFile() = delete;

    static constexpr const char* DefaultFileName = "HM-773XB.db3";
    static constexpr const char* AppName = "HM-773XB";

    // The statements that make the thirteen tables and their indexes.
    static QStringList schema();

    // Creates a new encrypted file at path holding the schema and the
    // settings rows a first start needs, and no user. Refuses an existing
    // file; a failed creation leaves no file behind. The file is made for
    // the owner alone (0600), and SQLite gives its journal the same mode.
    static bool create(const QString& path, const QString& key, QString* error = nullptr);

    // Why a file did not open.
    enum class OpenRefusal
    {
        None,
        NotADatabase,  // the driver's own answer: a wrong key, or no database at all (an empty file too)
        Busy,          // another program held the file past the busy wait
        ForeignJournal,  // beside it a journal or WAL name that is not the account's regular file: error names it
        Other,         // missing, not readable, …: error says what
    };
    // Opens path under connectionName (the default connection when empty).
    // A missing file is not created and an empty one is refused, and so is
    // one beside a journal that is not the account's (ForeignJournal), which
    // is never opened. On failure the connection is removed
    // again, error holds the driver's text and refusal its kind.
    static bool open(const QString& path, const QString& key, const QString& connectionName = QString(),
                     QString* error = nullptr, OpenRefusal* refusal = nullptr);

    // The database is the program's account's alone: anyone who may read it
    // can hold its shared lock without the key and keep every write out.
    // These look at the file that fd has open (opened at the database's
    // name, so a link's target), never at the name again, which whoever
    // may write the folder can point elsewhere meanwhile.
    // Whether group or others may use it as a regular file; mode receives
    // its permission bits.
    static bool othersMayUse(int fd, unsigned* mode = nullptr);
    // Whether it belongs to an account other than the program's, which can
    // always open, replace or remove it; owner receives that account's
    // number.
    static bool ownedByAnother(int fd, unsigned* owner = nullptr);
    // Whether it is the file the connection has open: the connection takes
    // the write lock's first step (the reserved lock, one byte that only one
    // connection at a time may hold, which leaves readers be) and the system,
    // asked through fd, names this process as that byte's holder. Nothing is
    // written. A lock that cannot be had (a writer past the busy wait, a
    // read-only file) proves nothing: false with error set.
    static bool isOpenAs(int fd, const QString& connectionName = QString(), QString* error = nullptr);
    // Whether this process holds the reserved lock's byte of the file fd has
    // open, which a connection of this process holds from the start of a
    // write until its end; false with error set when the system cannot say.
    static bool holdsReservedLock(int fd, QString* error = nullptr);
    // Takes every lock SQLite's exclusive lock is made of (the pending and
    // reserved bytes and the shared range) on the open file description of
    // fd, opened for writing: while it is held no connection of another
    // program can read or write the database, nor begin a write that leaves
    // a journal beside it. It stays until that description is closed;
    // closing another descriptor of the file (as SQLite's locks would) does
    // not give it back. No connection of this process may have the file
    // open meanwhile. false with error set when another program holds one of
    // them, or the system cannot lock.
    static bool lockOut(int fd, QString* error = nullptr);

    // The Data of the AppName settings row of the file at path, read on a
    // read-only connection of its own that is closed again, so the file is
    // not changed and a missing row is not created. Empty when the file does
    // not open with key, the select fails or the row is missing; error then
    // says why. Other connections, the default one included, are untouched.
    static std::optional<QString> readAppName(const QString& path, const QString& key, QString* error = nullptr);
    // readAppName's error when the file opens and holds no AppName row.
    static constexpr const char* NoAppNameRow = "No AppName row";

    // What SQLite finds when it checks a whole file.
    enum class Soundness
    {
        Whole,      // every page read and the check answered "ok"
        NotOpened,  // the key does not open it: another key, no database, or its first page damaged
        Damaged,    // a page the key does not decrypt or that SQLite finds broken, a file cut short
        Unchecked,  // the check could not run (the file could not be read, no memory): found says why
    };
    // Integrity checks every page and that each index holds what its table
    // does; Quick leaves out the index comparison and reads the same pages.
    enum class Check { Integrity, Quick };
    // Opens the file at path read-only with key on a connection of its own,
    // closed again, and runs SQLite's check over it: nothing is written, not
    // even a journal. found receives SQLite's own words for what it found
    // (the check's lines, or the error it stopped with) unless Whole.
    static Soundness checkWhole(const QString& path, const QString& key, Check check, QString* found = nullptr);

    // Why an open database cannot be written.
    enum class WriteRefusal
    {
        None,
        ReadOnlyFile,        // the file's permissions
        ReadOnlyFileSystem,  // mounted read-only
        DiskFull,
        Busy,                // another program holds the write lock past the busy wait
        HeldOpen,            // another program reads it (its shared lock) past the busy wait
        Other,
    };
    // Takes the exclusive lock and writes one page that changes nothing,
    // then rolls back: SQLite finds a read-only file, mount or a full disk
    // only when it has to write, and every commit needs the lock that no
    // other connection's shared lock lets it have, so a program that could
    // read but not write would refuse every record later. error holds the
    // driver's words (with the system's reason where it has one) when it is
    // not None.
    static WriteRefusal checkWritable(const QString& connectionName = QString(), QString* error = nullptr);

    // Closes and removes the connection (the default one when empty).
    static void close(const QString& connectionName = QString());
};
