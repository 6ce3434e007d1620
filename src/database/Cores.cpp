/*
 * Counts the CPUs this process may run on, from Linux affinity where available, never fewer than
 * one.
 */
#include "Cores.h"

#include <QThread>

#ifdef __linux__
#include <sched.h>
#endif
#include <algorithm>

int Cores::usable()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, QThread::idealThreadCount());
}
