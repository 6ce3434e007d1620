#pragma once

#include "ProcessMemory.h"

#include <QtGlobal>

#include <cstdio>

// Every benchmark starts its process as the program's main() does, so that
// its figures are the program's. Call it before the application object.
namespace BenchProcess {

// A count from the environment, or the fallback when unset or not positive.
inline int countFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The size of the run every benchmark works on: a day of 40 channels at one
// sample a second unless BENCH_CHANNELS and BENCH_ROWS ask for more, so the
// same benchmarks show how the program scales.
inline int channels() { return countFromEnvironment("BENCH_CHANNELS", 40); }
inline int rows() { return countFromEnvironment("BENCH_ROWS", 86400); }

// While TZ is unset, glibc reads the time-zone file again for every
// local-time conversion; the program names the file once in main(), and a
// benchmark that did not would print read and store figures several times
// the program's. keepZoneUnset shows what that setting saves.
inline void setUp(bool keepZoneUnset = false)
{
    if (!keepZoneUnset && qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    std::printf("run: %d channels x %d samples (BENCH_CHANNELS, BENCH_ROWS)\n", channels(), rows());
    std::fflush(stdout);
}

// The process's peak resident memory so far.
inline long peakMiB() { return processMemoryKb("VmHWM:") / 1024; }

inline void printPeakMemory()
{
    std::printf("peak memory: %ld MB\n", peakMiB());
    std::fflush(stdout);
}

} // namespace BenchProcess
