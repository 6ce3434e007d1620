/*
 * Flushes all C output streams, then exits with the given code.
 */
#include "ProcessExitHook.h"

#include <cstdio>
#include <cstdlib>

void ProcessExitHook::terminate(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}
