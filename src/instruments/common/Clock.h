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
    // Time that setting the PC's clock does not move: what runs and drivers
    // measure waits, slots and gaps with.
    virtual qint64 monotonicMs() const = 0;
    // The PC's clock: names moments, and may be set at any time.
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

// The fast clock tests install (header-only, so none of it is compiled into
// the program).
#include "common/FastClock.h"
