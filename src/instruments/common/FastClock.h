#pragma once

#include "common/Clock.h"
#include "common/RunDelays.h"
#include "common/WallSteps.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>
#include <QPair>
#include <chrono>
#include <functional>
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
        // Decided before the sleep: the sleep that reaches the moment wakes late.
        int late = 0;
        if (m_lateMs.loadAcquire() > 0 && m_virtualMs.loadAcquire() + ms >= m_lateAtMs.loadAcquire())
            late = m_lateMs.fetchAndStoreOrdered(0);
        sleepFor(ms);
        if (late > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(qint64(late) * 1000 / m_divisor));
            m_virtualMs.fetchAndAddOrdered(late);
        }
    }
    qint64 monotonicMs() const override { return m_virtualMs.loadAcquire(); }
    QDateTime now() const override { return wallAt(m_virtualMs.loadAcquire()); }
    // What now() reads once monotonicMs() stands at `ms`.
    QDateTime wallAt(qint64 ms) const { return m_start.addMSecs(ms + m_steps.offsetAt(ms)); }
    int divisor() const { return m_divisor; }

    // The PC's clock set by `ms` (back when negative) once monotonicMs()
    // reaches `atMs`, as NTP or a user does; the monotonic time runs on
    // unchanged. Steps add up.
    void stepWallAt(qint64 atMs, qint64 ms) { m_steps.add(atMs, ms); }
    void stepWall(qint64 ms) { stepWallAt(monotonicMs(), ms); }
    // Forgets every step: the wall clock agrees with the monotonic one again.
    void clearWallSteps() { m_steps.clear(); }

    // A wake-up that comes late, as on a busy machine where the thread waits
    // to run again: the first sleep that reaches `at` ends `lateMs` later
    // than asked, and the clock's time has passed meanwhile. Once; a new
    // call replaces one still pending.
    void wakeLateAt(const QDateTime& at, int lateMs)
    {
        m_lateAtMs.storeRelease(m_start.msecsTo(at));
        m_lateMs.storeRelease(lateMs);
    }

    // Sleeps of exactly these lengths always await a real event, as under an
    // AwaitRealEvent: for a whole run whose driver calls a test cannot wrap,
    // where the reply polls (and only they) have lengths of their own.
    // 0 leaves a slot unused.
    void setRealEventPolls(int pollMs, int otherPollMs = 0)
    {
        m_eventPollMs[0].storeRelease(pollMs);
        m_eventPollMs[1].storeRelease(otherPollMs);
    }

    // Sleeps await a real event, as under an AwaitRealEvent, while `when`
    // holds (asked at each sleep by the sleeping thread): for one driver call
    // whose first wait is meant to run out (a query the instrument does not
    // know) and whose next awaits replies. nullptr: never.
    void setRealEventWhen(std::function<bool()> when)
    {
        QMutexLocker lock(&m_whenMutex);
        m_realEventWhen = std::move(when);
    }

    // The clock's time moves at the start of each sleep instead of its end:
    // a simulator that times its answers on this clock (SimFaults::serialLine)
    // has then sent, by the time a sleep ends, what it was due to send
    // within it, as a real line has. Otherwise a long sleep (a pause before
    // a command) jumps past an answer's time and the command goes out before
    // the answer could come.
    void setTimeAheadOfSleeps(bool on) { m_timeAhead.storeRelease(on); }

    // See AwaitRealEvent.
    void beginRealEvent()
    {
        if (m_realEventWaits.fetchAndAddOrdered(1) == 0) {
            m_realEventSleeps.storeRelease(0);
            m_lastSleepMs.storeRelease(0);
        }
    }
    void endRealEvent() { m_realEventWaits.fetchAndAddOrdered(-1); }

private:
    void sleepFor(int ms)
    {
        const bool ahead = m_timeAhead.loadAcquire();
        if (ahead)
            m_virtualMs.fetchAndAddOrdered(ms);
        const qint64 fullUs = qint64(ms) * 1000;
        qint64 realUs = fullUs / m_divisor;
        const bool realEvent = m_realEventWaits.loadAcquire() > 0 || ms == m_eventPollMs[0].loadAcquire()
                               || ms == m_eventPollMs[1].loadAcquire() || realEventNow();
        // Any sleep of another length (a pacing poll, a pause) ends a run of
        // polls, so the next wait for an event starts again at the fast pace.
        if (m_lastSleepMs.fetchAndStoreOrdered(ms) != ms)
            m_realEventSleeps.storeRelease(0);
        if (realEvent) {
            // While a real event is awaited, each further poll of a wait (a
            // sleep as long as the one before) takes twice as long, up to its
            // full length: a prompt event costs a poll or two, a late one gets
            // nearly the real budget the driver has in the field.
            const int step = qMin(m_realEventSleeps.fetchAndAddOrdered(1), 20);
            realUs = qMin(fullUs, realUs << step);
            sleepUnstarved(realUs);
            if (!ahead)
                m_virtualMs.fetchAndAddOrdered(ms);
            return;
        } else if (realUs < 1000) {
            // Waits in steps of a millisecond (a due-time wait) would each
            // cost a real sleep far longer than asked; they are paid in bulk.
            // Not by yielding either: beside a busy thread on the same core a
            // yield lasts a whole time slice, and a window of 2000 such polls
            // then took minutes instead of 20 ms.
            const qint64 debt = m_debtUs.fetchAndAddOrdered(realUs) + realUs;
            if (debt < 1000) {
                if (!ahead)
                    m_virtualMs.fetchAndAddOrdered(ms);
                return;
            }
            m_debtUs.fetchAndAddOrdered(-debt);
            realUs = debt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(realUs));
        if (!ahead)
            m_virtualMs.fetchAndAddOrdered(ms);
    }

    // A poll for a real event lasts `us` of time in which the process's
    // threads could run: on a crowded machine the thread that makes the
    // event (a simulator, the transport) may stand in a run queue, and that
    // time is no instrument's, so the poll lasts as much longer. A silent
    // instrument is still given up on after its budget.
    static void sleepUnstarved(qint64 us)
    {
        QHash<long, qint64> before = RunDelays::snapshot();
        QElapsedTimer slept;
        slept.start();
        qint64 leftNs = us * 1000;
        do {
            std::this_thread::sleep_for(std::chrono::nanoseconds(leftNs));
            const qint64 sleptNs = slept.nsecsElapsed();
            slept.restart();
            const QHash<long, qint64> after = RunDelays::snapshot();
            leftNs -= sleptNs - RunDelays::heldNs(before, after, sleptNs);
            before = after;
        } while (leftNs > 100000);
    }

    bool realEventNow()
    {
        QMutexLocker lock(&m_whenMutex);
        return m_realEventWhen && m_realEventWhen();
    }

    int m_divisor;
    QDateTime m_start;
    QMutex m_whenMutex;
    std::function<bool()> m_realEventWhen;
    QAtomicInteger<qint64> m_virtualMs;
    QAtomicInteger<int> m_realEventWaits{0};
    QAtomicInteger<int> m_realEventSleeps{0};
    QAtomicInteger<int> m_lastSleepMs{0};
    QAtomicInteger<qint64> m_debtUs{0};
    QAtomicInteger<int> m_eventPollMs[2] = {{0}, {0}};
    QAtomicInteger<qint64> m_lateAtMs{0};
    QAtomicInteger<int> m_lateMs{0};
    QAtomicInteger<int> m_timeAhead{0};
    WallSteps m_steps;
};

// For a driver call that must see a real event happen in another thread: a
// pty or socket opening, a reply crossing the simulator's and the transport's
// threads. On a loaded machine such an event can take longer than a wait of
// 40 x 100 ms lasts at a tenth or a fiftieth of real time, and the call then
// fails although nothing is wrong. While this lives, the clock's sleeps
// slow down towards real time (see FastClock::sleepMs), so virtual time no
// longer outruns the event; instrument time and poll counts stay exactly as
// they are. Waits that are meant to run out (a silent instrument, a missing
// device) are left outside, so they stay fast.
// Without a fast clock installed there is nothing to slow down.
class AwaitRealEvent
{
public:
    explicit AwaitRealEvent(Clock& clock = Clock::instance()) : m_clock(dynamic_cast<FastClock*>(&clock))
    {
        if (m_clock)
            m_clock->beginRealEvent();
    }
    ~AwaitRealEvent()
    {
        if (m_clock)
            m_clock->endRealEvent();
    }
    AwaitRealEvent(const AwaitRealEvent&) = delete;
    AwaitRealEvent& operator=(const AwaitRealEvent&) = delete;

private:
    FastClock* m_clock;
};

// Runs `call` (a driver call that must succeed) under an AwaitRealEvent on the
// installed clock and returns what it returns.
template <class Call>
auto awaitingRealEvent(Call call)
{
    AwaitRealEvent event;
    return call();
}

// Installs a clock for the lifetime of a scope.
class ScopedClock
{
public:
    explicit ScopedClock(Clock* clock) { Clock::setInstance(clock); }
    ~ScopedClock() { Clock::setInstance(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
