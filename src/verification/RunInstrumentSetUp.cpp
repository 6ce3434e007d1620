#include "RunInstrumentSetUp.h"

#include "RunRecordBuilder.h"
#include "RunTiming.h"
#include "common/Clock.h"

#include <algorithm>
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

int RunInstrumentSetUp::scanCount() const
{
    const qint64 span = m_run.start.secsTo(m_run.end);
    if (span <= 0)
        return 0;
    // Rounded up: the instrument stamps each scan an interval after the
    // one before, and a span the interval does not divide would end a scan
    // short of the end.
    return int(std::min<qint64>(2147483647, (span + interval() - 1) / interval()));
}

void RunInstrumentSetUp::Progress::restart(qint64 ms, int scans, int instruments)
{
    timerMs = ms;
    told = scans;
    read.fill(0, instruments);
    unsure.fill(false, instruments);
    ++starts;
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

RunInstrumentSetUp::Scans RunInstrumentSetUp::keepsScans(Collection* driver, int device,
                                                          const Progress& progress) const
{
    const qint64 asked = Clock::instance().monotonicMs();
    Collection::ScanState state;
    // No answer, or one cut or broken, tells nothing of the instrument: its
    // link may still be going (a port that opens with its cable out).
    if (!driver->GetScanState(state))
        return Scans::NoAnswer;
    // Asked all the same when its count is unsure: the answer proves the
    // link, so that nothing is set up while another instrument is silent.
    if (device >= progress.read.size() || progress.unsure.value(device, true))
        return Scans::NotTheRuns;
    // One switched off and on is back at its own defaults with an empty
    // memory; another user's scan has its own interval or count.
    if (!state.timer || state.intervalSeconds != interval() || state.count != progress.told)
        return Scans::NotTheRuns;
    const qint64 taken = qint64(progress.read.at(device)) + state.held;
    if (progress.told > 0 && taken > progress.told)
        return Scans::NotTheRuns;
    // Scans the timer has taken by the time it was asked, at the least: the
    // first as it started, then one an interval. The run dates the start
    // from the answer that proved it, the latest it can have been. One
    // fewer still passes: the instrument's timer keeps its own time, which
    // parts from the PC's over a long run.
    // A timer stopped (or started later) has fewer; one of a counted run
    // that finished meanwhile holds them all.
    const qint64 intervalMs = qint64(interval()) * 1000;
    qint64 due = asked < progress.timerMs ? 0 : (asked - progress.timerMs) / intervalMs + 1;
    if (progress.told > 0)
        due = std::min<qint64>(due, progress.told);
    return taken >= due - 1 ? Scans::Kept : Scans::NotTheRuns;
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
            const Scans scans = keepsScans(drivers.at(i), i, *progress);
            if (scans == Scans::NoAnswer)
                return false;
            kept = kept && scans == Scans::Kept;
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
    if (!RunTiming::startTimers(drivers, stop, grid, &started))
        return false;
    if (restarted)
        *restarted = started;
    if (progress)
        progress->restart(started.answeredMs, scans, drivers.size());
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
