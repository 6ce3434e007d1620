#pragma once

#include <QElapsedTimer>

#include <ctime>

// Wall time and the calling thread's processor time summed over the spans
// between start() and stop(). On a shared machine the processor time leaves
// out the waits for a free core, which the wall time of two runs a minute
// apart does not share.
class Stopwatch
{
public:
    void start()
    {
        m_wall.start();
        m_cpuAtStart = threadCpuNs();
    }
    void stop()
    {
        m_wallNs += m_wall.nsecsElapsed();
        m_cpuNs += threadCpuNs() - m_cpuAtStart;
    }
    double seconds() const { return m_wallNs / 1e9; }
    double cpuSeconds() const { return m_cpuNs / 1e9; }

    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

private:
    QElapsedTimer m_wall;
    qint64 m_cpuAtStart = 0;
    qint64 m_wallNs = 0;
    qint64 m_cpuNs = 0;
};
