#include "common/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_LINUX
#include <time.h>
#endif

namespace {
SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
std::atomic<Clock*> g_clock{nullptr};

#ifdef Q_OS_LINUX
qint64 bootTimeMs()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
#endif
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
#ifdef Q_OS_LINUX
    // Counts on while the machine is suspended, as the wall clock does: a
    // run's slots passed meanwhile are a gap, not a step of the PC's clock.
    static const qint64 origin = bootTimeMs();
    return bootTimeMs() - origin;
#else
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
#endif
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
