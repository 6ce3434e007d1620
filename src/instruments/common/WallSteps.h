#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QVector>

// For test clocks: the steps of a PC's clock (as NTP or a user sets it) on a
// monotonic time line. The test thread adds steps while the run's threads
// read the wall time, hence the lock.
class WallSteps
{
public:
    // The clock set by `ms` (back when negative) once the monotonic time
    // reaches `atMs`; steps add up.
    void add(qint64 atMs, qint64 ms)
    {
        QMutexLocker lock(&m_mutex);
        m_steps.append(qMakePair(atMs, ms));
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_steps.clear();
    }
    // How far the wall clock stands off the monotonic one at `ms`.
    qint64 offsetAt(qint64 ms) const
    {
        qint64 stepped = 0;
        QMutexLocker lock(&m_mutex);
        for (const QPair<qint64, qint64>& step : m_steps) {
            if (step.first <= ms)
                stepped += step.second;
        }
        return stepped;
    }

private:
    mutable QMutex m_mutex;
    QVector<QPair<qint64, qint64>> m_steps;
};
