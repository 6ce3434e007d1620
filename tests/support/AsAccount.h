#pragma once

#include <functional>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Runs work in a thread of its own that has become the account uid (each
// of its ids and groups, with none of root's powers), as a start of that
// account would run; false where the thread could not become it. The raw
// calls change the thread's ids alone (the C library's would change every
// thread's), so the rest of the test stays root.
inline bool asAccount(uid_t uid, const std::function<void()>& work)
{
    bool became = false;
    std::thread account([&] {
        became = ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, uid, uid, uid) == 0
            && ::syscall(SYS_setresuid, uid, uid, uid) == 0;
        if (became)
            work();
    });
    account.join();
    return became;
}
