#pragma once

#include <QString>

// The database key is a setting, never part of the program: the environment
// variable HMQR5800_DB_KEY when it is set and not empty, else the key kept
// in "HMQR5800.ini" in the working directory. When that file holds no key a
// random 256-bit key is made, written in hex, and the file is kept readable
// by its owner only. The key is never logged.
class DatabaseKey
{
public:
    DatabaseKey() = delete;

    static constexpr const char* EnvironmentVariable = "HMQR5800_DB_KEY";
    static constexpr const char* FileName = "HMQR5800.ini";
    static constexpr const char* SettingsKey = "Database/Key";

    // Empty when no key could be read or stored; error then says why.
    static QString value(QString* error = nullptr);
};
