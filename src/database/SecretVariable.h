#pragma once

#include <QByteArray>

// A secret the program is handed in its environment (the database key, the
// first administrator's password). Removing the variable from the list
// (unsetenv) leaves its bytes in the block the program was started with,
// which /proc/<pid>/environ shows for as long as the program runs; so they
// are overwritten there as they are taken.
class SecretVariable
{
public:
    SecretVariable() = delete;

    // The variable's value (empty when it is not set), after which neither
    // the environment nor what it started from holds it.
    static QByteArray take(const char* name);
};
