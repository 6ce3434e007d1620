#pragma once

#include "common/Clock.h"
#include "common/WallSteps.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

// For tests where it matters when a thread gets to run: time passes while a
// thread waits, is held up or is not scheduled, as on the machine's own
// clock, `rate` times faster than real time (a sleep of 100 ms takes
// 100/rate ms). FastClock's time moves only when a thread sleeps, so a
// thread held up between reading the clock and acting on it goes unnoticed
// there. The wall clock can be set as on FastClock.
class PacedClock : public Clock
{
public:
    explicit PacedClock(int rate = 1) : m_rate(rate < 1 ? 1 : rate), m_start(QDateTime::currentDateTime())
    {
        m_real.start();
    }

    void sleepMs(int ms) override
    {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms) * 1000 / m_rate));
    }
    qint64 monotonicMs() const override { return m_real.nsecsElapsed() * m_rate / 1000000; }
    QDateTime now() const override { return wallAt(monotonicMs()); }
    // What now() reads once monotonicMs() stands at `ms`.
    QDateTime wallAt(qint64 ms) const { return m_start.addMSecs(ms + m_steps.offsetAt(ms)); }
    // The monotonic moment a wall time names, before any step.
    qint64 msAt(const QDateTime& wall) const { return m_start.msecsTo(wall); }
    // Holds the calling thread until monotonicMs() reaches `ms`.
    void holdUntil(qint64 ms) const
    {
        for (qint64 now = monotonicMs(); now < ms; now = monotonicMs())
            std::this_thread::sleep_for(std::chrono::microseconds((ms - now) * 1000 / m_rate + 100));
    }

    // The PC's clock set by `ms` (back when negative) once monotonicMs()
    // reaches `atMs`; steps add up.
    void stepWallAt(qint64 atMs, qint64 ms) { m_steps.add(atMs, ms); }
    void stepWall(qint64 ms) { stepWallAt(monotonicMs(), ms); }

private:
    int m_rate;
    QDateTime m_start;
    QElapsedTimer m_real;
    WallSteps m_steps;
};
