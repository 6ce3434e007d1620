#pragma once

#include "ClockStepWatch.h"
#include "SampleGrid.h"
#include "TimerTrack.h"

#include <QDateTime>
#include <QVector>

#include <atomic>
#include <functional>
#include <limits>

class Collection;

// The time of an online run: the wait for its start, when each read is due,
// which slot of the grid a sample takes, and from when instruments that scan
// on their own timer count their scans. Waits and slots are reckoned on the
// monotonic clock; the wall clock only names the start.
// No sample is stamped in a slot before the one in which the instrument took
// it: where the run cannot tell exactly when that was, it takes the latest
// slot the reading can have been taken in. An instrument that scans on its
// own timer may get to its start at any moment until it answers the next
// question (a busy instrument, its process held): its scans count from that
// answer.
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

    // Slots of a clocked run asked for from `asked` to `end` and really
    // started at `start` (ms and all): the first at the start, the last at
    // or after the end, at least one (a set-up may outlast a short run); no
    // end (not after the asked start): until stopped.
    static qint64 clockedSlots(const QDateTime& asked, const QDateTime& start, const QDateTime& end,
                               int intervalSeconds);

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

    // A count of the scans an instrument's memory holds: asked at `sentMs`,
    // answered at `answeredMs` (monotonic).
    struct Count
    {
        qint64 sentMs = 0;
        qint64 answeredMs = 0;
        int held = 0;
    };
    // When the timers of instruments that scan on their own were started,
    // on the monotonic clock: each started after the first start went out
    // (`sentMs`) and had by the time the last answer after the starts came
    // back (`answeredMs`).
    struct TimerStart
    {
        qint64 sentMs = 0;
        qint64 answeredMs = 0;
        // What each instrument's counts showed of its first scan: the answer
        // that proved the start, the last count without the scan and the
        // first with it.
        QVector<QVector<Count>> counts = {};
    };
    // Starts those timers, no earlier than the first free slot of `grid`
    // (when given), and tells when. True once every instrument has answered
    // after its start, so its timer is known to run. With their interval,
    // each one's first scan is then watched as it comes (its memory's count
    // asked every 10 ms, at most until an interval after it must have been
    // taken): its measuring time, unknown to the run, is about the same for
    // every scan, so that moment tells when every later scan shows. A count
    // that fails, or a stop, ends the watch, not the start.
    static bool startTimers(const QVector<Collection*>& drivers, const std::atomic<bool>& stop,
                            const SampleGrid* grid, TimerStart* started, int intervalSeconds = 0);
    // Starts the grid of a run of timed scans, `slotCount` of them, whose
    // timers the run set out to start at `started` and started as `timers`
    // tells. Where they were known to run only after an interval had passed
    // (the thread held up before the starts, an instrument late to get to
    // its start), the run starts that many whole intervals later: its scans
    // are dated no earlier than they were taken, every one of them still
    // finds a slot, and no slot before the first stands empty.
    // Gives the run's start.
    Moment beginScans(const Moment& started, const TimerStart& timers, int intervalSeconds, qint64 slotCount);
    // The instruments' timers run as `timers` tells (as startTimers gives
    // it): the next scan read is the first they took. They take a scan an
    // interval for the slots the run has left from when the starts went
    // out: those told in the slot the starts went out in, or fewer.
    void timerStarted(const TimerStart& timers);
    // Places the next scan of the running timers: the slot in which it was
    // taken at the latest. A scan that lands past the run's last slot was
    // still taken inside the run: the grid grows by the slot it needs.
    // False once the timers have taken every scan of the run.
    // `takenByMs`: the latest moment the instruments can have taken it, as
    // their timers' tracks tell. Their clocks run off the PC's, so a scan
    // counted whole intervals from the start drifts out of its slot; its
    // stamp then follows the timers: the end of the slot in which it was
    // taken at the latest, never before that moment, and one interval
    // after the one before within the drift.
    // `driftPpm`: how far their clocks may run off the PC's, as the tracks
    // allow them.
    // `steppedByMs`: the same as the tracks' beats alone give it (never
    // after `takenByMs`; unknown: `takenByMs`). The stamps step on from
    // that, which moves evenly, and lie no earlier than `takenByMs`: one
    // the answers alone date later keeps that lateness to itself.
    bool placeScan(QDateTime& stamp, qint64 takenByMs = kTakenUnknown, qint64 driftPpm = TimerTrack::kMaxDriftPpm,
                   qint64 steppedByMs = kTakenUnknown);
    static constexpr qint64 kTakenUnknown = std::numeric_limits<qint64>::min();
    // The next scan of the running timers was lost (a read whose answer
    // never came took it from the memory): its slot stays a gap.
    void scanLost();
    // Every scan the running timers take inside the run has been placed.
    bool scansEnded() const { return m_scansLeft <= 0; }
    // And would be once `unplaced` more are.
    bool scansEndedWith(qint64 unplaced) const { return m_scansLeft <= unplaced; }
    // A stop at `stopMs` (monotonic) ends the run there: its scans are
    // those the timers had taken by then at the latest. One they may have
    // taken a little later is not the run's, as one past its end.
    // `storedByStop`: how many the timers had surely stored by then, as
    // their sightings tell (-1: reckoned from their start alone); one still
    // being measured at the stop is not the run's either.
    void stopScansAt(qint64 stopMs, qint64 storedByStop = -1);
    // The run's scans not placed become a gap, in the slots they would
    // have taken.
    void giveUpScans();
    // The sample placed in `slot` turned out to be none: the slot is a gap.
    void giveUpSlot(qint64 slot) { m_grid.giveUpTaken(slot); }
    // A run stopped at `stopMs` (or ended there): the slots whose whole
    // interval passed before then without a sample become a gap.
    void stopReadsAt(qint64 stopMs);

    // What the wait for an instrument's next timed scan came to. Only
    // ReadFailed may have cost the instrument a scan: its read went out and
    // the answer, which took the scan from its memory, never came. A read
    // whose link had closed before it could go out (ReadNotSent) took none.
    // So may an answer the instrument cannot have sent (a count `fits`
    // refuses, noise or a cut reply taken for one): which of its answers
    // went where is then unknown, and that too is ReadFailed. So is a count
    // short of the scans the track says its timer has surely stored, or one
    // that no timer running on at a steady rate gives: that timer is not the
    // one the track follows.
    enum class Scan { Read, Stopped, CountFailed, ReadNotSent, ReadFailed, Overdue };
    // Whether a count of the scans held, asked at `sentMs` and answered at
    // `answeredMs` (monotonic), can be the instrument's.
    using CountFits = std::function<bool(int held, qint64 sentMs, qint64 answeredMs)>;
    // Asks the instrument every 500 ms whether it holds a scan and reads the
    // oldest one; one that stores none for the interval plus 60 s is overdue.
    // With `track`: each count is a sighting of the instrument's timer, of
    // which the run took `consumed` scans from its memory so far; counts
    // also go out where the track is unsure whether the next scan has
    // shown, and just after it must have.
    static Scan awaitScan(Collection* driver, int intervalSeconds, const std::atomic<bool>& stop,
                          const AfterSleep& afterSleep, QStringList& values, TimerTrack* track = nullptr,
                          qint64 consumed = 0, const CountFits& fits = {});

    // The step of the PC's clock since the last one told, in ms, or 0.
    qint64 clockStep();

    const SampleGrid& grid() const { return m_grid; }

    // How long awaitScan() waits before the next count of a wait for scan
    // `next` (`askedMs`: when the last count of the wait went out, or -1).
    static qint64 nextCountIn(const TimerTrack* track, qint64 next, qint64 nowMs, qint64 askedMs);

private:
    // How far past the moment a scan was taken at the latest the timers'
    // tracks may place it.
    static qint64 trackSlackMs(qint64 intervalMs);
    // When the slots of timers started as `timers` tells begin to count.
    static qint64 slotsFrom(const TimerStart& timers, qint64 intervalMs);
    static void watchFirstScans(const QVector<Collection*>& drivers, const std::atomic<bool>& stop, qint64 untilMs,
                                QVector<QVector<Count>>& counts);

    SampleGrid m_grid;
    ClockStepWatch m_steps;
    qint64 m_runSlots = 0;
    qint64 m_timerMs = 0;
    // The moment the running timers' scans take their slots from.
    qint64 m_slotsFromMs = 0;
    qint64 m_scans = 0;
    qint64 m_scansLeft = 0;
    // The last scan stamped of the running timers (-1: none yet), and its stamp.
    qint64 m_stampedScan = -1;
    QDateTime m_stamped;
    // Where the slots put that scan, before its latest taking made its
    // stamp later: the next stamp steps on from here.
    QDateTime m_stepped;
    // Whether the running timer's first stamp lies a slot past the one its
    // latest taking ends in.
    bool m_keptLate = false;
};
