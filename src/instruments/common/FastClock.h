#pragma once

#include "common/Clock.h"

#include <QAtomicInteger>
#include <chrono>
#include <thread>

// For tests. Runs instrument time `divisor` times faster than real time: a
// sleep of 100 ms takes 100/divisor ms of real time and advances
// monotonicMs() and now() by the full 100 ms. Real time still passes, so
// replies from simulators that answer over real sockets arrive within the
// polls.
class FastClock : public Clock
{
public:
    explicit FastClock(int divisor = 10)
        : m_divisor(divisor < 1 ? 1 : divisor), m_start(QDateTime::currentDateTime()), m_virtualMs(0) {}

    void sleepMs(int ms) override
    {
        if (ms <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms) * 1000 / m_divisor));
        m_virtualMs.fetchAndAddOrdered(ms);
    }
    qint64 monotonicMs() const override { return m_virtualMs.loadAcquire(); }
    QDateTime now() const override { return m_start.addMSecs(m_virtualMs.loadAcquire()); }
    int divisor() const { return m_divisor; }

private:
    int m_divisor;
    QDateTime m_start;
    QAtomicInteger<qint64> m_virtualMs;
};

// Installs a clock for the lifetime of a scope.
class ScopedClock
{
public:
    explicit ScopedClock(Clock* clock) { Clock::setInstance(clock); }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
