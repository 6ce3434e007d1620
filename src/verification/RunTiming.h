#pragma once

#include "ClockStepWatch.h"
#include "SampleGrid.h"

#include <QDateTime>
#include <QVector>

#include <atomic>
#include <functional>

class Collection;

// The time of an online run: the wait for its start, when each read is due,
// which slot of the grid a sample takes, and from when instruments that scan
// on their own timer count their scans. Waits and slots are reckoned on the
// monotonic clock; the wall clock only names the start.
// No sample is stamped in a slot before the one in which the instrument took
// it: where the run cannot tell exactly when that was, it takes the latest
// slot the reading can have been taken in. Scans an instrument takes on its
// own timer count from when its start went out, which reaches it a link's
// delay later.
// The acquisition worker drives it; the dialog reads the grid's gaps.
class RunTiming
{
public:
    // A moment read on both clocks together.
    struct Moment
    {
        QDateTime wall;
        qint64 ms = 0;
    };
    // Called after each sleep of a wait, where a step of the PC's clock is
    // noticed.
    using AfterSleep = std::function<void()>;

    // Now, on both clocks: a thread held up between the two readings would
    // pair a wall time with a later monotonic one and date the whole run off.
    static Moment now();

    // The wait for the requested start on the PC's clock. Clocked runs wait
    // until it has passed, in steps of 10 ms; timed scans until its second
    // has come, in steps of 1 s. False when stopped meanwhile.
    static bool awaitClockedStart(const QDateTime& start, const std::atomic<bool>& stop);
    static bool awaitTimedStart(const QDateTime& start, const std::atomic<bool>& stop);

    // The wait while a recovery is paused for the user, in steps of 100 ms.
    // False when stopped meanwhile.
    static bool awaitResume(const std::atomic<bool>& pause, const std::atomic<bool>& stop,
                            const AfterSleep& afterSleep);

    // Slots of a clocked run really started at `start` (ms and all) to
    // `end`: the first at the start, the last at or after the end; no end
    // (not after the start): until stopped.
    static qint64 clockedSlots(const QDateTime& start, const QDateTime& end, int intervalSeconds);

    // Starts the grid and the watch of the PC's clock from `start`.
    void begin(const Moment& start, int intervalSeconds, qint64 slotCount, SampleGrid::Stamp stamp);

    // Sleeps until the first free slot begins. False when stopped.
    bool awaitNextSlot(const std::atomic<bool>& stop, const AfterSleep& afterSleep) const;
    // A clocked read that delivered its values at `deliveredMs`. The
    // instrument took them once the trigger reached it, which a busy machine
    // can hold up well past the moment the read began; it was by the time
    // they came back. So the read takes the slot its values came back in:
    // the slot it began in, unless it outlasted it.
    // False past the last slot.
    bool placeRead(qint64 deliveredMs, QDateTime& stamp);

    // Starts the timers of instruments that scan on their own, no earlier
    // than the first free slot of `grid` (when given), and gives the moment
    // from which their scans count: when the last start had gone out. True
    // once every instrument has answered after its start, so its timer is
    // known to run.
    static bool startTimers(const QVector<Collection*>& drivers, const std::atomic<bool>& stop,
                            const SampleGrid* grid, qint64* startedMs);
    // Starts the grid of a run of timed scans, `slotCount` of them, whose
    // timers the run set out to start at `started` and started at `timerMs`.
    // Where the starts went out only after an interval had passed (the
    // thread held up before them), the run starts that many whole intervals
    // later: its scans are dated no earlier than they were taken, every one
    // of them still finds a slot, and no slot before the first stands empty.
    // Gives the run's start.
    Moment beginScans(const Moment& started, qint64 timerMs, int intervalSeconds, qint64 slotCount);
    // The instruments' timers run since `startedMs` (as startTimers gives
    // it): the next scan read is the first they took.
    void timerStarted(qint64 startedMs);
    // Places the next scan of the running timers: the slot in which it was
    // taken at the latest. False past the last slot.
    bool placeScan(QDateTime& stamp);

    // What the wait for an instrument's next timed scan came to.
    enum class Scan { Read, Stopped, CountFailed, ReadFailed, Overdue };
    // Asks the instrument every 500 ms whether it holds a scan and reads the
    // oldest one; one that stores none for the interval plus 60 s is overdue.
    static Scan awaitScan(Collection* driver, int intervalSeconds, const std::atomic<bool>& stop,
                          const AfterSleep& afterSleep, QStringList& values);

    // The step of the PC's clock since the last one told, in ms, or 0.
    qint64 clockStep();

    const SampleGrid& grid() const { return m_grid; }

private:
    SampleGrid m_grid;
    ClockStepWatch m_steps;
    qint64 m_timerMs = 0;
    qint64 m_scans = 0;
};
