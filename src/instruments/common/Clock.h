#pragma once

#include <QDateTime>
#include <QtGlobal>

// Every sleep, poll and clock reading of the instrument drivers goes through
// Clock::instance(), so that tests can replace it by a fast clock and run
// hours of instrument time in seconds. Production code never sets it.
class Clock
{
public:
    virtual ~Clock();

    virtual void sleepMs(int ms) = 0;
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime now() const = 0;

    // The process-wide clock; the system clock unless a test installed one.
    static Clock& instance();
    // Installs a clock (not owned) for the whole process; nullptr restores the
    // system clock. Tests install it before they create drivers.
    static void setInstance(Clock* clock);
};

class SystemClock : public Clock
{
public:
    void sleepMs(int ms) override;
    qint64 monotonicMs() const override;
    QDateTime now() const override;
};

// Runs instrument time `divisor` times faster than real time: a sleep of
// 100 ms takes 100/divisor ms of real time and advances monotonicMs() and now()
// by the full 100 ms. Real time still passes, so replies from simulators that
// answer over real sockets arrive within the polls.
class FastClock : public Clock
{
public:
    explicit FastClock(int divisor = 10);
    void sleepMs(int ms) override;
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    int divisor() const { return m_divisor; }

private:
    int m_divisor;
    QDateTime m_start;
    QAtomicInteger<qint64> m_virtualMs;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock
{
public:
    explicit ScopedClock(Clock* clock) { Clock::setInstance(clock); }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
