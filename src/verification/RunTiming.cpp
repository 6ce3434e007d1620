#include "RunTiming.h"

#include "collection/Collection.h"
#include "common/Clock.h"

#include <QDebug>

#include <algorithm>

namespace {
constexpr qint64 kUntilStopped = 2147483647;
// Two readings of the monotonic clock further apart than this do not pair
// with the wall reading between them.
constexpr qint64 kPairingMs = 50;
constexpr int kPairingTries = 5;
}

RunTiming::Moment RunTiming::now()
{
    Clock& clock = Clock::instance();
    Moment moment;
    for (int i = 0; i < kPairingTries; ++i) {
        const qint64 before = clock.monotonicMs();
        moment.wall = clock.now();
        const qint64 after = clock.monotonicMs();
        moment.ms = before + (after - before) / 2;
        if (after - before <= kPairingMs)
            break;
    }
    return moment;
}

bool RunTiming::awaitClockedStart(const QDateTime& start, const std::atomic<bool>& stop)
{
    Clock& clock = Clock::instance();
    clock.sleepMs(10);
    while (!(clock.now() > start) && !stop)
        clock.sleepMs(10);
    return !stop;
}

bool RunTiming::awaitTimedStart(const QDateTime& start, const std::atomic<bool>& stop)
{
    Clock& clock = Clock::instance();
    while (clock.now().toSecsSinceEpoch() < start.toSecsSinceEpoch() && !stop)
        clock.sleepMs(1000);
    return !stop;
}

bool RunTiming::awaitResume(const std::atomic<bool>& pause, const std::atomic<bool>& stop,
                            const AfterSleep& afterSleep)
{
    while (pause) {
        if (stop)
            return false;
        Clock::instance().sleepMs(100);
        if (afterSleep)
            afterSleep();
    }
    return !stop;
}

qint64 RunTiming::clockedSlots(const QDateTime& asked, const QDateTime& start, const QDateTime& end,
                               int intervalSeconds)
{
    if (!(end > asked))
        return kUntilStopped;
    // In ms: the run really starts a little after its second, and whole
    // seconds would cut that span short by one, a sample short of the end
    // whenever the rest divides by the interval.
    const qint64 span = start.msecsTo(end);
    const qint64 interval = qint64(std::max(1, intervalSeconds)) * 1000;
    if (span <= 0)
        return 1;
    return std::min(kUntilStopped, (span + interval - 1) / interval + 1);
}

void RunTiming::begin(const Moment& start, int intervalSeconds, qint64 slotCount, SampleGrid::Stamp stamp)
{
    m_grid.reset(start.wall, start.ms, intervalSeconds, slotCount, stamp);
    m_steps.reset(start.wall, start.ms, intervalSeconds);
    m_stampedScan = -1;
    m_stamped = QDateTime();
    m_stepped = QDateTime();
    m_runSlots = slotCount;
    m_timerMs = start.ms;
    m_slotsFromMs = start.ms;
    m_scans = 0;
    m_scansLeft = slotCount;
}

bool RunTiming::awaitNextSlot(const std::atomic<bool>& stop, const AfterSleep& afterSleep) const
{
    Clock& clock = Clock::instance();
    const qint64 due = m_grid.begins(m_grid.next());
    // Slept to the due time in one go (in steps that keep a stop answered):
    // a wake-up every millisecond costs a loaded machine a wait for the
    // processor each time.
    for (qint64 now = clock.monotonicMs(); now < due && !stop; now = clock.monotonicMs()) {
        clock.sleepMs(int(std::min<qint64>(100, due - now)));
        if (afterSleep)
            afterSleep();
    }
    return !stop;
}

bool RunTiming::placeRead(qint64 deliveredMs, QDateTime& stamp)
{
    return m_grid.place(m_grid.slotAt(deliveredMs), stamp);
}

bool RunTiming::startTimers(const QVector<Collection*>& drivers, const std::atomic<bool>& stop,
                            const SampleGrid* grid, TimerStart* started, int intervalSeconds)
{
    Clock& clock = Clock::instance();
    if (grid) {
        // A slot that holds its sample already gets no second one: scans
        // begun inside it would each take the slot after their own, for the
        // rest of the run. They begin with the first free slot instead.
        const qint64 free = grid->begins(grid->next());
        for (qint64 now = clock.monotonicMs(); now < free; now = clock.monotonicMs()) {
            if (stop)
                return false;
            clock.sleepMs(int(std::min<qint64>(100, free - now)));
        }
    }
    // No timer runs before its start goes out.
    const qint64 sent = clock.monotonicMs();
    // The timers start once every instrument is ready.
    for (Collection* driver : drivers) {
        if (stop || !driver->Start())
            return false;
    }
    // An instrument answers in order: its answer to a question sent after
    // the start proves that it has started, and that is all the run knows.
    // A busy instrument gets to its start late, up to the moment it
    // answers; a busy machine reads an answer late. Scans dated from the
    // answer are never dated before they were taken, only later.
    QVector<QVector<Count>> counts(drivers.size());
    for (int i = 0; i < drivers.size(); ++i) {
        Count count{clock.monotonicMs(), 0, 0};
        if (stop || !drivers.at(i)->GetPointCount(count.held))
            return false;
        count.answeredMs = clock.monotonicMs();
        counts[i] << count;
    }
    const qint64 answered = clock.monotonicMs();
    if (intervalSeconds > 0)
        watchFirstScans(drivers, stop, answered + qint64(intervalSeconds) * 1000, counts);
    if (started)
        *started = TimerStart{sent, answered, counts};
    return true;
}

void RunTiming::watchFirstScans(const QVector<Collection*>& drivers, const std::atomic<bool>& stop, qint64 untilMs,
                                 QVector<QVector<Count>>& counts)
{
    // A scan shows in the memory once measured, some time after its timer
    // took it; the 500 ms between the acquisition's counts would leave that
    // moment uncertain by as much for many scans. Each first scan is seen
    // closely instead: taken by the answer that proved the start, shown at
    // most an interval later (a second more for slow answers).
    constexpr int kWatchPollMs = 10;
    constexpr qint64 kSlowAnswersMs = 1000;
    Clock& clock = Clock::instance();
    QVector<bool> seen(drivers.size());
    for (int i = 0; i < drivers.size(); ++i)
        seen[i] = counts.at(i).last().held > 0;
    while (seen.contains(false) && !stop && clock.monotonicMs() <= untilMs + kSlowAnswersMs) {
        clock.sleepMs(kWatchPollMs);
        for (int i = 0; i < drivers.size(); ++i) {
            if (seen.at(i))
                continue;
            Count count{clock.monotonicMs(), 0, 0};
            if (stop || !drivers.at(i)->GetPointCount(count.held))
                return;
            count.answeredMs = clock.monotonicMs();
            seen[i] = count.held > 0;
            // The answer that proved the start, the last count without the
            // scan, the first with it.
            if (seen.at(i) || counts.at(i).size() == 1)
                counts[i] << count;
            else
                counts[i].last() = count;
        }
    }
}

qint64 RunTiming::trackSlackMs(qint64 intervalMs)
{
    // The stamps follow the latest moment the timers' tracks allow for each
    // scan, named on the wall clock to within half the pairing of the two
    // clocks: up to the clocks' readings, a hold-up the measuring time's
    // spread can hide and an interval's drift of the widest clock followed
    // past the moment it was taken at the latest, before the sightings
    // narrow it.
    return kPairingMs / 2 + 2 * TimerTrack::kJitterMs + TimerTrack::unseenHoldUpMs(intervalMs)
        + intervalMs * TimerTrack::kFollowedDriftPpm / 1000000;
}

qint64 RunTiming::slotsFrom(const TimerStart& timers, qint64 intervalMs)
{
    // A start answered that close to the end of its slot would have its
    // scans counted in slots that end before those moments, and the stamps
    // would leave the grid to follow them: its scans take the slots after
    // instead, an interval late.
    return timers.answeredMs + trackSlackMs(intervalMs);
}

RunTiming::Moment RunTiming::beginScans(const Moment& started, const TimerStart& timers, int intervalSeconds,
                                        qint64 slotCount)
{
    const qint64 intervalMs = qint64(std::max(1, intervalSeconds)) * 1000;
    const qint64 passed = std::max<qint64>(0, slotsFrom(timers, intervalMs) - started.ms) / intervalMs * intervalMs;
    const Moment origin{started.wall.addMSecs(passed), started.ms + passed};
    begin(origin, intervalSeconds, slotCount, SampleGrid::Stamp::IntervalEnd);
    timerStarted(timers);
    return origin;
}

void RunTiming::timerStarted(const TimerStart& timers)
{
    m_timerMs = timers.answeredMs;
    m_slotsFromMs = slotsFrom(timers, m_grid.begins(1) - m_grid.begins(0));
    m_scans = 0;
    m_stampedScan = -1;
    // Told the slots left when their set-up began; a set-up that outlasted
    // that slot before the starts went out leaves the last ones taken past
    // the run's end, and those are not the run's.
    m_scansLeft = std::max<qint64>(0, m_runSlots - std::max<qint64>(0, m_grid.slotAt(timers.sentMs)));
}

bool RunTiming::placeScan(QDateTime& stamp, qint64 takenByMs, qint64 driftPpm, qint64 steppedByMs)
{
    if (m_scansLeft <= 0)
        return m_grid.place(m_grid.count(), stamp);
    // While the link holds, the instrument's memory hands its scans over one
    // after the other, however late they are read: the k-th since the timer
    // started was taken k intervals after its start, at the latest k
    // intervals after the answer that proved it.
    const qint64 scan = m_scans++;
    const qint64 slot = m_grid.scanSlot(m_slotsFromMs, scan);
    --m_scansLeft;
    // Dated from that answer, the scans the timer took inside the run may
    // reach past its last slot: they are kept, never dropped.
    if (slot >= m_grid.count())
        m_grid.extend(slot + 1);
    if (!m_grid.place(slot, stamp))
        return false;
    if (takenByMs == kTakenUnknown)
        return true;
    // The slots stay one a scan, so that a clock that runs off the PC's
    // makes no gap; the stamp follows the timer.
    // The wall time names the monotonic moment only as closely as the two
    // clocks were read together at the start; the stamp is the first slot
    // end not before that later name, on the grid, never between the two.
    // The slots follow the beat, which moves evenly; the answers' bound only
    // keeps each stamp from being early.
    const QDateTime takenBy = m_grid.wallAt(takenByMs + kPairingMs / 2);
    const qint64 steppedByNamedMs = std::min(steppedByMs == kTakenUnknown ? takenByMs : steppedByMs, takenByMs)
        + kPairingMs / 2;
    const QDateTime steppedBy = m_grid.wallAt(steppedByNamedMs);
    QDateTime wanted = m_grid.wallAt(m_grid.begins(m_grid.slotAt(steppedByNamedMs - 1) + 1));
    const qint64 intervalMs = m_grid.begins(1) - m_grid.begins(0);
    if (m_stampedScan < 0) {
        // The first of a timer keeps the slot the grid gave it: one after
        // those of a timer before, and an interval after the last stamp of
        // that timer, which may have followed its clock past its slot.
        const QDateTime own = wanted;
        wanted = std::max(wanted, stamp);
        if (m_stamped.isValid())
            wanted = std::max(wanted, m_stamped.addMSecs(intervalMs));
        m_keptLate = wanted > own;
    } else {
        // Where the slot it was taken in moves by none or by two (the
        // clocks part by a whole interval), the stamps move by one, within
        // the drift, until they meet the slots again.
        const qint64 span = (scan - m_stampedScan) * intervalMs;
        const qint64 drift = (span * std::max<qint64>(0, driftPpm) + 999999) / 1000000;
        // A latest taking within the interval before the step keeps it
        // whole. One that falls back further is a clock that runs fast (or
        // a bound the counts narrowed): its stamps walk back to the slots,
        // rather than lie more than an interval after the latest taking.
        // A timer whose first stamp the grid kept a slot past its latest
        // taking (its start answered close to its slot's end) keeps the
        // step while the bound falls back by no more than the track's
        // slack as well: that is the bound moving, not the clock, and its
        // stamps stay on the grid.
        // The step is the one the slots gave the scan before, not its stamp:
        // a scan whose latest taking the counts left late (a run behind its
        // timer sees a scan only as its reads get to it, and their answers
        // slide through the interval) is stamped that late on its own, and
        // the next one whose counts allow it is back at the end of the slot
        // it was taken in. Stepped on from the late stamp, every later one
        // would keep that lateness for good.
        const QDateTime step = m_stepped.addMSecs(span);
        const qint64 held = intervalMs + (m_keptLate ? trackSlackMs(intervalMs) : 0);
        if (steppedBy <= step && steppedBy > step.addMSecs(-held))
            wanted = step;
        wanted = std::min(std::max(wanted, m_stepped.addMSecs(span - drift)), m_stepped.addMSecs(span + drift));
        // Still after the stamp before: where that one lay an interval or
        // more past its step, the stamps step on from it, walking back
        // within the drift as before.
        if (wanted <= m_stamped)
            wanted = m_stamped.addMSecs(span - drift);
    }
    m_stepped = wanted;
    // Never before it was taken.
    stamp = std::max(wanted, takenBy);
    m_stampedScan = scan;
    m_stamped = stamp;
    return true;
}

void RunTiming::scanLost()
{
    if (m_scansLeft <= 0)
        return;
    ++m_scans;
    --m_scansLeft;
}

void RunTiming::stopScansAt(qint64 stopMs, qint64 storedByStop)
{
    // Without sightings: the k-th scan since the timers' start was taken k
    // intervals after it, at the latest k intervals after the answer that
    // proved it.
    const qint64 intervalMs = m_grid.begins(1) - m_grid.begins(0);
    const qint64 taken = storedByStop >= 0 ? storedByStop
                         : stopMs < m_timerMs ? 0
                                              : (stopMs - m_timerMs) / intervalMs + 1;
    m_scansLeft = std::max<qint64>(0, std::min(m_scansLeft, taken - m_scans));
}

void RunTiming::giveUpScans()
{
    if (m_scansLeft <= 0)
        return;
    const qint64 last = m_grid.scanSlot(m_slotsFromMs, m_scans + m_scansLeft - 1);
    m_grid.extend(last + 1);
    m_grid.giveUpBefore(last + 1);
    m_scans += m_scansLeft;
    m_scansLeft = 0;
}

void RunTiming::stopReadsAt(qint64 stopMs)
{
    m_grid.giveUpBefore(m_grid.slotAt(stopMs));
}

RunTiming::Scan RunTiming::awaitScan(Collection* driver, int intervalSeconds, const std::atomic<bool>& stop,
                                     const AfterSleep& afterSleep, QStringList& values, TimerTrack* track,
                                     qint64 consumed, const CountFits& fits)
{
    Clock& clock = Clock::instance();
    const qint64 overdueMs = clock.monotonicMs() + (qint64(std::max(0, intervalSeconds)) + 60) * 1000;
    qint64 askedMs = -1;
    // The count that proved the scan read before is one the instrument
    // answered: where it shows the next scan held, that one is read without
    // asking again, so that a run behind its timer reads a scan in the
    // exchanges of its read alone.
    int count = 0;
    qint64 sentMs = 0;
    qint64 answeredMs = 0;
    bool carried = driver->ReadMemoryCount(count, sentMs, answeredMs);
    for (;;) {
        if (stop)
            return Scan::Stopped;
        if (!carried) {
            clock.sleepMs(int(nextCountIn(track, consumed, clock.monotonicMs(), askedMs)));
            if (afterSleep)
                afterSleep();
            count = 0;
            sentMs = clock.monotonicMs();
            if (!driver->GetPointCount(count))
                return Scan::CountFailed;
            answeredMs = clock.monotonicMs();
        }
        carried = false;
        askedMs = sentMs;
        if (fits && !fits(count, sentMs, answeredMs))
            return Scan::ReadFailed;
        if (track && track->started()) {
            // Fewer than the run's timer has surely stored an interval before
            // the question, or a count no timer running on gives: a timer
            // stopped, or started again later, from outside. Its scans would
            // be stamped before they were taken.
            if (consumed + count < track->fewestShownBy(sentMs - qint64(std::max(1, intervalSeconds)) * 1000))
                return Scan::ReadFailed;
            switch (track->follow(sentMs, answeredMs, consumed + count)) {
            case TimerTrack::Sighting::Explained:
                break;
            case TimerTrack::Sighting::PastAllowance:
                qWarning().noquote() << "an instrument's timer no longer keeps to its start: its clock runs further "
                                        "off the PC's than"
                                     << TimerTrack::kMaxDriftPpm
                                     << "ppm, or its timer was held up at the instrument; its scans are stamped no "
                                        "earlier than the counts that showed them, and a reconnection sets it up again";
                break;
            case TimerTrack::Sighting::Unexplained:
                return Scan::ReadFailed;
            }
        }
        if (count > 0) {
            if (stop)
                return Scan::Stopped;
            // Its link closed since it answered: the read cannot go out. A
            // link that closes after this is taken for one that carried the
            // read, which is the safe side.
            if (!driver->IsOpen())
                return Scan::ReadNotSent;
            values.clear();
            return driver->ReadMemory(values) ? Scan::Read : Scan::ReadFailed;
        }
        if (clock.monotonicMs() >= overdueMs)
            return Scan::Overdue;
    }
}

qint64 RunTiming::nextCountIn(const TimerTrack* track, qint64 next, qint64 nowMs, qint64 askedMs)
{
    // Counts every 500 ms see a scan show only to within as much, and may
    // never ask inside the moments where a scan is late: a timer held up
    // at the instrument, its count kept, would go on being dated from its
    // old phase, early. So counts also go out where the track is unsure
    // whether the next scan has shown: halfway through that window while
    // it is wide, which narrows the beat (and the latest taking with it),
    // and just after its end, by when the scan must have shown.
    constexpr qint64 kPollMs = 500;
    constexpr qint64 kNarrowEnoughMs = 20;
    constexpr qint64 kApartMs = 10;
    if (!track || !track->started())
        return kPollMs;
    const qint64 earliest = track->earliestShown(next);
    const qint64 latest = track->latestShown(next) + 1;
    const qint64 notBefore = askedMs < 0 ? nowMs : std::max(nowMs, askedMs + kApartMs);
    qint64 at = nowMs + kPollMs;
    if (latest - earliest > kNarrowEnoughMs) {
        const qint64 half = earliest + (latest - earliest) / 2;
        if (half > askedMs)
            at = std::min(at, std::max(half, notBefore));
    }
    if (latest > askedMs)
        at = std::min(at, std::max(latest, notBefore));
    return std::max<qint64>(0, at - nowMs);
}

qint64 RunTiming::clockStep()
{
    return m_steps.check(Clock::instance());
}
