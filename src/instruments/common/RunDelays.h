#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <dirent.h>
#include <cstdio>
#include <cstdlib>

// For test clocks and waits: how long threads stood ready to run without a
// processor (the kernel's run delay, /proc/<pid>/task/*/schedstat). On a
// crowded machine a thread that should answer (a simulator, a worker) may
// wait in a run queue for longer than a test's wait lasts; what is counted
// here is that time, so that waits can leave it out.
namespace RunDelays {

// Nanoseconds each thread of the processes has waited in run queues, by
// thread id (pid 0: this process). Empty where the kernel keeps no count.
inline QHash<long, qint64> snapshot(const QList<qint64>& pids = {0})
{
    QHash<long, qint64> delays;
    for (qint64 pid : pids) {
        char tasks[64];
        if (pid == 0)
            std::snprintf(tasks, sizeof tasks, "/proc/self/task");
        else
            std::snprintf(tasks, sizeof tasks, "/proc/%lld/task", static_cast<long long>(pid));
        DIR* dir = ::opendir(tasks);
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s/schedstat", tasks, entry->d_name);
            if (FILE* file = std::fopen(path, "re")) {
                unsigned long long running = 0, waiting = 0;
                if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2)
                    delays.insert(std::strtol(entry->d_name, nullptr, 10), qint64(waiting));
                std::fclose(file);
            }
        }
        ::closedir(dir);
    }
    return delays;
}

// The time between two snapshots in which some thread stood waiting: threads
// held back at the same moment are one pause of the work, not several, so
// the longest of them, and never more than the time between the snapshots.
inline qint64 heldNs(const QHash<long, qint64>& before, const QHash<long, qint64>& after, qint64 betweenNs)
{
    qint64 longest = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        longest = qMax(longest, it.value() - before.value(it.key(), 0));
    return qBound<qint64>(0, longest, betweenNs);
}

} // namespace RunDelays

// Real time minus the time some thread of the process (and of the processes
// given) stood ready to run without a processor. On a quiet machine it runs
// with the real clock; on a crowded one it leaves out the time the work was
// held back, and counts the time it was done. Each call of elapsedMs()
// samples the threads: call it while waiting (every poll), so that the
// delays of threads that end between two calls are seen.
class UnstarvedClock
{
public:
    // `others`: processes whose threads count as the caller's own (a child
    // a test waits for).
    explicit UnstarvedClock(QList<qint64> others = {}) : m_pids(others << 0)
    {
        m_delays = RunDelays::snapshot(m_pids);
        m_real.start();
    }

    qint64 elapsedMs()
    {
        const qint64 realNs = m_real.nsecsElapsed();
        const QHash<long, qint64> delays = RunDelays::snapshot(m_pids);
        m_heldNs += RunDelays::heldNs(m_delays, delays, realNs - m_lastRealNs);
        m_lastRealNs = realNs;
        m_delays = delays;
        return (realNs - m_heldNs) / 1000000;
    }

private:
    QList<qint64> m_pids;
    QHash<long, qint64> m_delays;
    QElapsedTimer m_real;
    qint64 m_lastRealNs = 0;
    qint64 m_heldNs = 0;
};
