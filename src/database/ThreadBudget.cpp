/*
 * Turns a job's item count, the items each thread needs and the job's own limit into a thread
 * count for a number of cores. threads() and helpers() ask Cores::usable() for that number; the
 * *On forms take it as given.
 */
#include "ThreadBudget.h"

#include "Cores.h"

#include <algorithm>

namespace {

// The threads the items allow, at most `most`.
qint64 byItems(qint64 items, qint64 perThread, int most)
{
    // Negative items count as none, and perThread below 1 counts as 1. Example: 10 items at 4 per
    // thread allow 2 threads.
    return std::min<qint64>(most, std::max<qint64>(0, items) / std::max<qint64>(1, perThread));
}

}

int ThreadBudget::threadsOn(int cores, qint64 items, qint64 perThread, int most)
{
    // Cores below 1 count as one, and the result never drops below 1. Example: 3 items at 4 per
    // thread still get the caller's own thread.
    return int(std::max<qint64>(1, std::min<qint64>(std::max(1, cores), byItems(items, perThread, most))));
}

int ThreadBudget::helpersOn(int cores, qint64 items, qint64 perThread, int most)
{
    // One core is kept for the caller. Example: 8 cores and 100 items at 1 per thread give 7
    // helpers, while 1 core gives 0.
    return int(std::max<qint64>(0, std::min<qint64>(std::max(1, cores) - 1, byItems(items, perThread, most))));
}

int ThreadBudget::threads(qint64 items, qint64 perThread, int most)
{
    return threadsOn(Cores::usable(), items, perThread, most);
}

int ThreadBudget::helpers(qint64 items, qint64 perThread, int most)
{
    return helpersOn(Cores::usable(), items, perThread, most);
}
