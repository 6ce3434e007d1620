#pragma once

#include <QByteArray>

#include <initializer_list>

// A secret the program is handed in its environment (the database key, the
// first administrator's password). Two copies of it exist: the entry that
// getenv() finds, and the bytes of the block the program was started with,
// which /proc/<pid>/environ shows for as long as the program runs (removing
// the variable from the list, as unsetenv does, leaves them there). Both go
// as the secret is taken: the entry leaves the list, and the block is
// closed up over it, so that it shows neither the name nor how long the
// value was.
class SecretVariable
{
public:
    SecretVariable() = delete;

    // The first thing main does, while the process has no other thread and
    // has started nothing: takes every one of names out of the environment
    // (list and block) and keeps their values until take() asks for them.
    // Here the block is also made shorter by what was removed: only a
    // process with no other thread may do that (it restates the process's
    // memory layout to the system, the heap's end included).
    static void takeAtStart(std::initializer_list<const char*> names);

    // The variable's value (empty when it is not set): the one taken at
    // start, handed over once and wiped where it was kept, else taken out
    // of the environment now. Taken now, the block keeps its length: its
    // freed end is zeros, after the entries that stay.
    static QByteArray take(const char* name);
};
