#pragma once

#include <QtGlobal>

// Every benchmark starts its process as the program's main() does, so that
// its figures are the program's. Call it before the application object.
namespace BenchProcess {

// While TZ is unset, glibc reads the time-zone file again for every
// local-time conversion; the program names the file once in main(), and a
// benchmark that did not would print read and store figures several times
// the program's. keepZoneUnset shows what that setting saves.
inline void setUp(bool keepZoneUnset = false)
{
    if (!keepZoneUnset && qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace BenchProcess
