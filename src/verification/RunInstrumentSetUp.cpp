#include "RunInstrumentSetUp.h"

#include "RunRecordBuilder.h"
#include "RunTiming.h"
#include "common/Clock.h"

#include <algorithm>
#include <limits>
#include <utility>

RunInstrumentSetUp::RunInstrumentSetUp(Run run)
    : m_run(std::move(run))
{
}

bool RunInstrumentSetUp::scansOnTimer() const
{
    return !m_run.devices.isEmpty() && m_run.devices.first().Mode.startsWith(QStringLiteral("Fluke 1586A"));
}

int RunInstrumentSetUp::interval() const
{
    return m_run.devices.isEmpty() ? 1 : std::max(1, m_run.devices.first().ScanInterval);
}

int RunInstrumentSetUp::scanCount(const QDateTime& from) const
{
    const qint64 span = m_run.start.secsTo(m_run.end);
    if (span <= 0)
        return 0;
    // Scans that start at or after the end take the one scan a clocked run
    // takes then, not the whole span asked for.
    if (from.isValid() && !(from < m_run.end))
        return 1;
    // Rounded up: the instrument stamps each scan an interval after the
    // one before, and a span the interval does not divide would end a scan
    // short of the end.
    return int(std::min<qint64>(2147483647, (span + interval() - 1) / interval()));
}

void RunInstrumentSetUp::Progress::restart(const RunTiming::TimerStart& timers, int scans, int instruments,
                                           int intervalSeconds)
{
    timerMs = timers.answeredMs;
    sentMs = std::min(timers.sentMs, timers.answeredMs);
    told = scans;
    read.fill(0, instruments);
    unsure.fill(false, instruments);
    counts.fill(ScanCountBound(sentMs, timerMs), instruments);
    startCounts = timers.counts;
    startCounts.resize(instruments);
    tracks.clear();
    for (int i = 0; intervalSeconds > 0 && i < instruments; ++i)
        tracks << track(i, intervalSeconds);
    ++starts;
}

TimerTrack RunInstrumentSetUp::Progress::track(int device, int intervalSeconds) const
{
    if (device >= 0 && device < tracks.size() && tracks.at(device).started())
        return tracks.at(device);
    TimerTrack fresh;
    fresh.start(sentMs, timerMs, intervalSeconds, told);
    // A count the instrument cannot have given (noise, a cut reply) teaches
    // it nothing.
    for (const RunTiming::Count& count : startCounts.value(device))
        fresh.sight(count.sentMs, count.answeredMs, count.held);
    return fresh;
}

QVector<qint64> RunInstrumentSetUp::Progress::lastScans() const
{
    QVector<qint64> scans;
    for (int i = 0; i < read.size(); ++i)
        scans << qint64(read.at(i)) - 1;
    return scans;
}

qint64 RunInstrumentSetUp::Progress::rowTakenBy(const QVector<qint64>& scans) const
{
    qint64 latest = RunTiming::kTakenUnknown;
    for (int i = 0; i < tracks.size() && i < scans.size(); ++i) {
        if (tracks.at(i).started() && scans.at(i) >= 0)
            latest = std::max(latest, tracks.at(i).latestTaken(scans.at(i)));
    }
    return latest;
}

qint64 RunInstrumentSetUp::Progress::rowBeatTakenBy(const QVector<qint64>& scans) const
{
    qint64 latest = RunTiming::kTakenUnknown;
    for (int i = 0; i < tracks.size() && i < scans.size(); ++i) {
        if (tracks.at(i).started() && scans.at(i) >= 0)
            latest = std::max(latest, tracks.at(i).beatTaken(scans.at(i)));
    }
    return latest;
}

bool RunInstrumentSetUp::Progress::sightedAfter(const QVector<qint64>& scans) const
{
    for (int i = 0; i < tracks.size() && i < scans.size(); ++i) {
        if (tracks.at(i).started() && scans.at(i) >= 0 && !tracks.at(i).sightedAfter(scans.at(i)))
            return false;
    }
    return true;
}

qint64 RunInstrumentSetUp::Progress::rowDriftPpm() const
{
    for (const TimerTrack& track : tracks) {
        if (track.started() && !track.proven())
            return TimerTrack::kFollowedDriftPpm;
    }
    return TimerTrack::kMaxDriftPpm;
}

bool RunInstrumentSetUp::Progress::believeCount(int device, int intervalSeconds, int held, qint64 sentMs,
                                                qint64 answeredMs)
{
    if (device < 0 || device >= counts.size() || device >= read.size())
        return false;
    return counts[device].believe(read.at(device), held, sentMs, answeredMs, intervalSeconds, told);
}

bool RunInstrumentSetUp::open(Collection* driver, int device) const
{
    if (!driver || device < 0 || device >= m_run.devices.size() || device >= m_run.configs.size())
        return false;
    const Tool::Struct_AcquisitionDevice& record = m_run.devices.at(device);
    return driver->Open(record.SignalMode, record.IP_COM, record.Port_BaudRate);
}

RunInstrumentSetUp::Step RunInstrumentSetUp::prepare(Collection* driver, int device) const
{
    if (!open(driver, device))
        return Step::Open;
    // Every instrument gets the first device's scan rate.
    if (!driver->SetChannel(m_run.devices.first().ScanRate, RunRecordBuilder::deviceChannels(m_run.configs.at(device))))
        return Step::Channels;
    for (const RunChannel& channel : m_run.channels) {
        if (channel.DeviceIndex != device)
            continue;
        const QString number = channel.Number.mid(channel.Number.indexOf(QLatin1Char('-')) + 1);
        if (!driver->SetChannelOffset(number, -channel.Offset.toDouble()))
            return Step::Corrections;
    }
    return Step::Done;
}

bool RunInstrumentSetUp::switchOnAcquisition(Collection* driver, int scans) const
{
    if (scansOnTimer())
        return driver->SetAutoLog(m_run.logging) && driver->SetScan(interval(), scans);
    // The clocked acquisition does not consult this answer either: a
    // refused log costs the instrument's own record, not the run's samples.
    if (m_run.logging)
        driver->SetAutoLog(true);
    return true;
}

int RunInstrumentSetUp::scansLeft(const SampleGrid* grid) const
{
    const int whole = scanCount();
    if (!grid || whole == 0)
        return whole;
    // Counted from the slot the set-up begins in: the scans start in it or
    // a later one, so each boundary the set-up outlasts leaves one scan
    // taken past the end (never read), never one short of it.
    const qint64 first = std::max(grid->next(), grid->slotAt(Clock::instance().monotonicMs()));
    // Past the end the recovery still reads the one scan that proves the link.
    return int(std::max<qint64>(1, grid->count() - first));
}

RunInstrumentSetUp::Scans RunInstrumentSetUp::keepsScans(Collection* driver, int device, Progress& progress,
                                                          const std::atomic<bool>& stop, bool watch) const
{
    Collection::ScanState state;
    // No answer, or one cut or broken, tells nothing of the instrument: its
    // link may still be going (a port that opens with its cable out).
    if (!driver->GetScanState(state))
        return Scans::NoAnswer;
    if (device >= progress.read.size())
        return Scans::NotTheRuns;
    // One switched off and on is back at its own defaults with an empty
    // memory; another user's scan has its own interval or count.
    if (!state.timer || state.intervalSeconds != interval() || state.count != progress.told)
        return Scans::NotTheRuns;
    // Asked once, before the timer is watched: the read-back takes a
    // question per setting, and the watch dates its counts by their own.
    if (!watch) {
        const Scans setUp = setUpHolds(driver, device, state.held);
        if (setUp != Scans::Kept)
            return setUp;
    }
    // Settings alike do not make the timer the run's: one stopped and
    // started again with them (its memory cleared) holds about as many
    // scans, a few lost and the rest taken later than the run would date
    // them. Nor does a count alone: a start a fraction of an interval later
    // gives the same count for most of each interval. What tells them apart
    // is when its scans show in the memory, a measuring time after the
    // timer takes them. The run has followed that (its track): each count
    // fits it or not, and the run waits for the instrument's next scan,
    // sees between which two answers of its memory's count it came, and
    // reads on only when that moment fits the timer. Every count is dated
    // by its own question, asked last: the settings questions before it
    // take their time.
    // The moments that fit are as wide as the track leaves them (the drift
    // since its latest sightings) and the sighting's own width. A timer
    // started again less than that whole width off the run's phase, a full
    // scan lost, answers exactly like the run's own; the run reads on only
    // while the width stays under half an interval, and sets everything up
    // again otherwise (the outage then is a gap, reported). So slow answers
    // and wide starts set up again rather than read on unproven.
    constexpr int kCountPollMs = 10;
    constexpr int kSightings = 3;
    const qint64 intervalMs = qint64(interval()) * 1000;
    using Count = RunTiming::Count;
    Clock& clock = Clock::instance();
    const auto ask = [&](Count& count) {
        count.sentMs = clock.monotonicMs();
        if (!driver->GetPointCount(count.held) || count.held < 0)
            return false;
        count.answeredMs = clock.monotonicMs();
        return true;
    };
    // What the run took from its memory. A read whose answer never came
    // took the scan or not; the counts tell which, and cost at most that
    // one scan. Each reckoning follows the timer on its own.
    struct Reckoning
    {
        qint64 consumed = 0;
        TimerTrack track;
        qint64 due = 0; // how wide the moment of the next scan was foretold
        qint64 steadyDue = 0; // and as a steady measuring time foretold it
    };
    QVector<Reckoning> reckonings{{progress.read.at(device), progress.track(device, interval())}};
    if (progress.unsure.value(device, true))
        reckonings.append({progress.read.at(device) + 1, reckonings.first().track});
    const auto sight = [&](const Count& count) {
        QVector<Reckoning> fitting;
        for (Reckoning reckoning : qAsConst(reckonings)) {
            if (reckoning.track.sight(count.sentMs, count.answeredMs, reckoning.consumed + count.held))
                fitting.append(reckoning);
        }
        reckonings = fitting;
        return !reckonings.isEmpty();
    };
    const auto keep = [&](const Reckoning& reckoning) {
        if (!watch)
            return Scans::Kept;
        progress.read[device] = int(reckoning.consumed);
        if (device < progress.unsure.size())
            progress.unsure[device] = false;
        if (device < progress.tracks.size())
            progress.tracks[device] = reckoning.track;
        return Scans::Kept;
    };
    // A counted run that took its last scan shows no next one. Its memory
    // holds all of them only if its timer had to be done by the time it was
    // asked; one started again took them all afresh, more than the run was
    // told once it had read any, and one that has that many so far is still
    // running: an interval on, it has one more. False while no reckoning
    // has the whole count in `count`. A last scan watched coming (`seen`)
    // is asked after once more, when the run's timer must be done: nothing
    // else would ever come to watch.
    const auto finished = [&](Count count, bool seen, Scans& result) {
        const auto atEnd = [&]() -> const Reckoning* {
            for (const Reckoning& reckoning : qAsConst(reckonings)) {
                if (progress.told > 0 && reckoning.consumed + count.held == progress.told)
                    return &reckoning;
            }
            return nullptr;
        };
        if (!atEnd())
            return false;
        const qint64 last = progress.told - 1;
        if (seen) {
            const qint64 done = atEnd()->track.latestShown(last);
            for (qint64 now = clock.monotonicMs(); now <= done; now = clock.monotonicMs()) {
                if (stop) {
                    result = Scans::NoAnswer;
                    return true;
                }
                clock.sleepMs(int(std::min<qint64>(100, done - now + 1)));
            }
            const int held = count.held;
            if (!ask(count)) {
                result = Scans::NoAnswer;
                return true;
            }
            if (count.held < held || !sight(count) || !atEnd()) {
                result = Scans::NotTheRuns;
                return true;
            }
        }
        const Reckoning reckoning = *atEnd();
        if (progress.read.at(device) == 0 || count.sentMs < reckoning.track.latestShown(last)) {
            result = Scans::NotTheRuns;
            return true;
        }
        // Nor does a count that stays: a memory that stopped storing when
        // full stays too, while a timer started again runs on, and nothing
        // the instrument answers tells the two apart. Only an empty memory
        // (the run read the whole count) holds nothing of another timer.
        if (count.held > 0) {
            result = Scans::NotTheRuns;
            return true;
        }
        if (!watch) {
            result = Scans::Kept;
            return true;
        }
        const qint64 settled = count.answeredMs + intervalMs + intervalMs * TimerTrack::kMaxDriftPpm / 1000000 + 1;
        for (qint64 now = clock.monotonicMs(); now <= settled; now = clock.monotonicMs()) {
            if (stop) {
                result = Scans::NoAnswer;
                return true;
            }
            clock.sleepMs(int(std::min<qint64>(100, settled - now + 1)));
        }
        Count again;
        if (!ask(again))
            result = Scans::NoAnswer;
        else
            result = again.held == count.held ? keep(reckoning) : Scans::NotTheRuns;
        return true;
    };
    // A timer whose clock the counts showed past the allowance cannot be
    // proven below, which rests on it: it is set up again.
    if (!reckonings.first().track.proven())
        return Scans::NotTheRuns;
    Count before;
    if (!ask(before))
        return Scans::NoAnswer;
    // More than its timer can have taken (or told), or fewer than it has
    // surely taken: not the run's.
    if (!sight(before))
        return Scans::NotTheRuns;
    Scans ended = Scans::NotTheRuns;
    if (finished(before, false, ended))
        return ended;
    // Unwatched, only a count that fits no reckoning tells.
    if (!watch)
        return Scans::Kept;
    // A sighting too wide to tell (a busy machine, slow answers) is tried
    // again on the next scans, a few times, before the run gives up.
    for (int sighting = 0; sighting < kSightings; ++sighting) {
        // Asked closely only from a quarter interval before the earliest
        // moment the run's timer can take its next scan: a long interval is
        // not spent asking a serial line a hundred times a second. A scan
        // that comes while nobody asks is seen too coarsely and waited past.
        // The track bounds the wait: a count it allowed was never more than
        // the timer can have taken, so its next scan is due within about
        // an interval of the run's own time.
        qint64 watchFrom = std::numeric_limits<qint64>::max();
        for (Reckoning& reckoning : reckonings) {
            const qint64 scan = reckoning.consumed + before.held;
            reckoning.due = reckoning.track.latestShown(scan) - reckoning.track.earliestShown(scan);
            reckoning.steadyDue = reckoning.track.showingWindowMs(scan);
            watchFrom = std::min(watchFrom, reckoning.track.earliestShown(scan) - intervalMs / 4);
        }
        Count after;
        for (;;) {
            if (stop)
                return Scans::NoAnswer;
            const qint64 now = clock.monotonicMs();
            if (now < watchFrom) {
                clock.sleepMs(int(std::min<qint64>(100, watchFrom - now)));
                continue;
            }
            clock.sleepMs(kCountPollMs);
            if (!ask(after))
                return Scans::NoAnswer;
            // A count that fell, or one short of a scan the timer must have
            // taken by now (a memory that stopped storing when full, a timer
            // stopped or started later), fits no timer of the run's.
            if (after.held < before.held || !sight(after))
                return Scans::NotTheRuns;
            if (after.held != before.held)
                break;
            before = after;
        }
        // The scan seen taken: between the question of the count before it
        // and the answer of the count that holds it. Two scans between two
        // answers are seen too coarsely.
        if (after.held == before.held + 1) {
            // Each reckoning left fits it; a reckoning a scan apart would
            // want it an interval earlier or later, which a narrow width
            // leaves out.
            // A timer whose every count, this one's included, fits a steady
            // measuring time is foretold as narrowly as that allows.
            for (const Reckoning& reckoning : qAsConst(reckonings)) {
                const qint64 due = reckoning.track.steady() ? reckoning.steadyDue : reckoning.due;
                const qint64 width = due + (after.answeredMs - before.sentMs);
                if (width * 2 < intervalMs && reckonings.size() == 1)
                    return keep(reckoning);
            }
        }
        before = after;
        if (finished(before, true, ended))
            return ended;
    }
    return Scans::NotTheRuns;
}

RunInstrumentSetUp::Scans RunInstrumentSetUp::setUpHolds(Collection* driver, int device, int held) const
{
    // The timer may run on another channel, sensor or unit with the run's
    // interval and count: its scans would be stored as the run's channels.
    const Tool::Struct_ChannelConfig& config = m_run.configs.at(device);
    switch (driver->CheckSetUp(m_run.devices.first().ScanRate, RunRecordBuilder::deviceChannels(config), held)) {
    case Collection::SetUpCheck::Holds:
        return Scans::Kept;
    case Collection::SetUpCheck::Differs:
        return Scans::NotTheRuns;
    case Collection::SetUpCheck::NoAnswer:
        break;
    }
    return Scans::NoAnswer;
}

bool RunInstrumentSetUp::reopen(const QVector<Collection*>& drivers, const std::atomic<bool>& stop,
                                const SampleGrid* grid, RunTiming::TimerStart* restarted, Progress* progress) const
{
    if (progress && scansOnTimer()) {
        // Every one is asked before any is set up: a set-up on the word of
        // some while another is silent would clear memories the run still
        // needs, and fail at the silent one anyway.
        bool kept = true;
        for (int i = 0; i < drivers.size(); ++i) {
            if (stop || !open(drivers.at(i), i))
                return false;
            const Scans scans = keepsScans(drivers.at(i), i, *progress, stop, false);
            if (scans == Scans::NoAnswer)
                return false;
            kept = kept && scans == Scans::Kept;
        }
        // Only then is each watched for its next scan, which takes up to an
        // interval (a few with slow answers): one whose settings already
        // show that all are set up again costs no such wait, whose scans
        // the set-up would clear and whose slots would stay a gap.
        for (int i = 0; i < drivers.size() && kept; ++i) {
            const Scans scans = keepsScans(drivers.at(i), i, *progress, stop, true);
            if (scans == Scans::NoAnswer)
                return false;
            kept = scans == Scans::Kept;
        }
        if (kept)
            return true;
    }
    // Setting up clears the memories and may start timers the run cannot
    // date: until a start proves them all, no scan held is the run's.
    if (progress)
        progress->unsure.fill(true, drivers.size());
    const int scans = scansLeft(grid);
    for (int i = 0; i < drivers.size(); ++i) {
        if (stop)
            return false;
        if (prepare(drivers.at(i), i) != Step::Done || !switchOnAcquisition(drivers.at(i), scans))
            return false;
    }
    if (!scansOnTimer())
        return true;
    RunTiming::TimerStart started;
    if (!RunTiming::startTimers(drivers, stop, grid, &started, interval()))
        return false;
    if (restarted)
        *restarted = started;
    if (progress)
        progress->restart(started, scans, drivers.size(), interval());
    return true;
}

QStringList RunInstrumentSetUp::asStored(const QStringList& readings, const QVector<double>& softwareOffsets)
{
    QStringList stored;
    stored.reserve(readings.size());
    for (int i = 0; i < readings.size(); ++i) {
        const double offset = softwareOffsets.value(i);
        bool number = false;
        const double value = readings.at(i).toDouble(&number);
        stored << (number && offset != 0.0 ? QString::number(value - offset, 'f', 6) : readings.at(i));
    }
    return stored;
}
