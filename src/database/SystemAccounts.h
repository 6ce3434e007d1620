#pragma once

#include <QString>

#include <sys/types.h>

// The names the system gives its accounts and groups, for the messages that
// name who owns or may write a file: the number where it has none (an
// account of another machine, a file unpacked from elsewhere).
class SystemAccounts
{
public:
    SystemAccounts() = delete;

    static QString userName(uid_t uid);
    static QString groupName(gid_t gid);
};
