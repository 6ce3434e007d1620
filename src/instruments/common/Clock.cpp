#include "common/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
std::atomic<Clock*> g_clock{nullptr};
} // namespace

Clock::~Clock() = default;

Clock& Clock::instance()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : systemClock();
}

void Clock::setInstance(Clock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

void SystemClock::sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
