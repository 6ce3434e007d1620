#pragma once

#include <QString>

// The database key is a setting, never part of the program: the environment
// variable HMQR5800_DB_KEY when it is set and not empty, else the key kept
// in "HMQR5800.ini" in the working directory. A key taken from the
// environment is removed from it at once, so that no program started from
// this one inherits it. The key is never logged.
//
// Once read, the key stays in use for the rest of the process: reopening the
// database after a restore uses the key it was opened with, even when the
// environment no longer holds it or the file was removed meanwhile.
class DatabaseKey
{
public:
    DatabaseKey() = delete;

    static constexpr const char* EnvironmentVariable = "HMQR5800_DB_KEY";
    static constexpr const char* FileName = "HMQR5800.ini";
    static constexpr const char* SettingsKey = "Database/Key";

    enum class Source { Environment, File };
    enum class Problem {
        None,
        FileMissing,     // no key file, and none may be made
        FileUnreadable,  // the key file cannot be read or holds no key
        FileExposed,     // readable by others and not ours to replace
        FileNotPrivate,  // ours, others may open it, and no private copy of it could take its name
        FileNotWritten,  // a new key could not be stored
        FileModesNotKept,  // the key's folder (a link's end) shows a new private file open to others: detail names it
    };

    struct Loaded
    {
        QString key;  // empty unless problem is None
        Source source = Source::File;
        Problem problem = Problem::None;
        bool created = false;  // a new key was made and stored
        QString detail;        // why, for the log and the message
    };

    // Reads the key afresh and keeps it as the key in use. A missing key
    // file is made, holding a random 256-bit key in hex, only when
    // mayCreate: beside an existing database a new key could never open it.
    // A key file that group or others may open is, when this process owns
    // it, replaced by a new file holding the same key that only this
    // account can open (one log line), never narrowed in place; one owned by
    // someone else is refused. Where the key file's name is a link, the new
    // file is made where the link leads (the key stays where the lab put
    // it, and no copy of it is left there), by a rename in that folder; a
    // folder whose file system keeps no modes gets none (FileModesNotKept).
    static Loaded load(bool mayCreate);

    // The key in use; the first call loads it, making the file if needed.
    // Empty when no key could be read or stored; error then says why.
    static QString value(QString* error = nullptr);

    // Drops the key in use, so that the next call reads it again.
    static void forget();
};
