#include "RunAcquisition.h"

#include "collection/Collection.h"
#include "common/Clock.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
constexpr int kUntilStopped = 2147483647;

Clock& runClock()
{
    return Clock::instance();
}
}

RunAcquisition::RunAcquisition(Settings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_deviceCount(m_settings.devices.size())
    , m_info(tr("提示"))
{
}

void RunAcquisition::run()
{
    if (m_settings.setUp && m_settings.setUp->scansOnTimer())
        acquireByTrigger();
    else
        acquireByClock();
}

void RunAcquisition::stop(qint64 atMs)
{
    // The first stop names the moment; set before the flag, since a worker
    // that sees the stop reads it.
    if (!m_stop)
        m_stopMs = atMs;
    m_stop = true;
    m_pause = false;
}

QVector<quint64> RunAcquisition::lastTickets() const
{
    QVector<quint64> tickets;
    for (Collection* device : qAsConst(m_settings.devices))
        tickets << device->LastReadingTicket();
    return tickets;
}

void RunAcquisition::hold(const QDateTime& stamp, const QStringList& values, const QVector<quint64>& tickets)
{
    m_held << HeldRow{m_timing.grid().next() - 1, stamp, values, tickets};
    releaseHeld();
}

void RunAcquisition::keepUnplaced(const QStringList& values)
{
    m_unplaced << UnplacedRow{values, m_progress.lastScans(), lastTickets()};
}

bool RunAcquisition::placeUnplaced(bool all)
{
    // A scan's own sighting may have been wide (its count went out late, or
    // a spell without counts showed it with others): a hold-up at the
    // instrument just before it could hide in that. The sighting of a scan
    // after it bounds the hold-up, since every later scan is held up as
    // much; so a row is dated once the counts have shown one, or when
    // nothing more will come (a stop, the end, a reconnection).
    while (!m_unplaced.isEmpty()) {
        const UnplacedRow& row = m_unplaced.first();
        if (!all && !m_progress.sightedAfter(row.scans))
            return true;
        QDateTime stamp;
        if (!m_timing.placeScan(stamp, m_progress.rowTakenBy(row.scans), m_progress.rowDriftPpm(),
                                m_progress.rowBeatTakenBy(row.scans))) {
            m_unplaced.clear();
            return false;
        }
        if (takenByStop(row)) {
            hold(stamp, row.values, row.tickets);
        } else {
            // Read after a stop that the tracks cannot place after it, nor
            // before: maybe the run's, maybe not. Never stored as the run's,
            // its slot is reported.
            qWarning().noquote() << "a scan read at the stop may have been taken after it: its slot is a gap";
            m_timing.giveUpSlot(m_timing.grid().next() - 1);
        }
        m_unplaced.removeFirst();
    }
    return true;
}

RunAcquisition::RowStep RunAcquisition::stepOf(const HeldRow& row) const
{
    RowStep step = RowStep::Confirmed;
    for (int i = 0; i < row.tickets.size() && i < m_deviceCount; ++i) {
        switch (m_settings.devices.at(i)->ReadingInStep(row.tickets.at(i))) {
        case ReadingStep::Refuted:
            return RowStep::Refuted;
        case ReadingStep::Pending:
            step = RowStep::Pending;
            break;
        case ReadingStep::Confirmed:
            break;
        }
    }
    return step;
}

void RunAcquisition::releaseHeld(bool final)
{
    while (!m_held.isEmpty()) {
        const HeldRow& row = m_held.first();
        const RowStep step = stepOf(row);
        if (step == RowStep::Pending && !final)
            return;
        if (step == RowStep::Confirmed) {
            emit sample(row.stamp, row.values);
        } else {
            // Its instrument may have sent something else: nothing of that
            // slot is stored, and it is reported as a slot without a read.
            qWarning().noquote() << "sample of" << row.stamp.toString(Qt::ISODateWithMs)
                                 << (step == RowStep::Refuted ? "refuted by its link: a gap"
                                                              : "never shown in step by its link: a gap");
            m_timing.giveUpSlot(row.slot);
        }
        m_held.removeFirst();
    }
}

void RunAcquisition::settleHeld(qint64 untilMs)
{
    for (int i = 0; i < m_deviceCount && !m_held.isEmpty(); ++i) {
        bool pending = false;
        for (const HeldRow& row : qAsConst(m_held))
            pending = pending
                      || (i < row.tickets.size()
                          && m_settings.devices.at(i)->ReadingInStep(row.tickets.at(i)) == ReadingStep::Pending);
        if (!pending)
            continue;
        const qint64 began = runClock().monotonicMs();
        // An exchange that could outlast the wait would cost the next slot
        // its read: the readings then wait for that read instead. But not
        // for ever: a link whose reads never prove it (answers slower than
        // the interval allows for) would keep every sample off the record
        // and the screen until the run ends, so after a few slots the proof
        // is asked even at the cost of the next slot, which is then a gap.
        if (untilMs != kSettleAll && m_held.size() < kMostHeldRows
            && untilMs - began < 2 * std::max(m_settleMs, m_lastReadMs))
            break;
        m_settings.devices.at(i)->SettleReadings();
        m_settleMs = std::max(m_settleMs, runClock().monotonicMs() - began);
    }
    releaseHeld(untilMs == kSettleAll);
}

bool RunAcquisition::reopenAll(RunTiming::TimerStart* restarted)
{
    // A reconnected instrument may have been switched off and on and have
    // forgotten its set-up: each is set up again as at the start before the
    // run reads from it, unless all scan on their timers and kept them
    // running through the outage.
    return m_settings.setUp
           && m_settings.setUp->reopen(m_settings.devices, m_stop, &m_timing.grid(), restarted, &m_progress);
}

void RunAcquisition::closeAll()
{
    for (Collection* device : qAsConst(m_settings.devices)) {
        if (device->IsOpen())
            device->Close();
    }
}

void RunAcquisition::sleepWatching(int ms)
{
    runClock().sleepMs(ms);
    noteClockStep();
}

void RunAcquisition::noteClockStep()
{
    const qint64 step = m_timing.clockStep();
    if (step == 0)
        return;
    // The run goes on as before; whoever later compares its stamps with the
    // PC's clock (or with another record of the day) learns why they part.
    const QString seconds = QString::number(double(std::llabs(step)) / 1000.0, 'f', 1);
    const QString text = step > 0 ? tr("采集期间系统时钟被调快%1秒，采样时间仍按采集开始时间加采样间隔计：%2")
                                  : tr("采集期间系统时钟被调慢%1秒，采样时间仍按采集开始时间加采样间隔计：%2");
    qWarning().noquote() << "system clock stepped by" << step << "ms during the run";
    emit auditNote(text.arg(seconds, m_settings.names.join(QLatin1Char(','))));
}

bool RunAcquisition::confirmWithRead() const
{
    // The proof rides on the slot's read wherever a read with it has fitted
    // the interval (its answer's bytes are all it costs), and at the latest
    // at the held rows' bound, where it may cost the slot.
    if (m_held.size() + 1 >= kMostHeldRows)
        return true;
    const qint64 expected = m_confirmedReadMs > 0 ? m_confirmedReadMs : m_lastReadMs;
    return expected + kConfirmSpareMs <= qint64(std::max(1, m_settings.interval)) * 1000;
}

bool RunAcquisition::triggerAndFetch(QStringList& values, QString& error)
{
    values.clear();
    m_readConfirms = confirmWithRead();
    if (m_stop)
        return false;
    // Once the questions went out, their answers are read even past a
    // stop: one left unread on its link would refute there every reading
    // held, which the stop goes on to prove.
    for (Collection* device : qAsConst(m_settings.devices)) {
        if (!(m_readConfirms ? device->TriggerAndConfirm() : device->Trigger())) {
            error = tr("写通道数据失败!");
            return false;
        }
    }
    for (Collection* device : qAsConst(m_settings.devices)) {
        QStringList part;
        if (!device->FetchData(part)) {
            error = tr("获取通道数据失败!");
            return false;
        }
        values << part;
    }
    return true;
}

bool RunAcquisition::recover(const QString& help, RunTiming::TimerStart* restarted, const std::function<bool()>& read)
{
    if (m_stop)
        return false;
    emit phase(Phase::Reconnecting);
    // A link opened anew refutes the readings its old link had not yet
    // proved: those of the instruments still in step are proved before
    // every link closes, one confirming exchange each, so that one
    // instrument's outage costs the others' rows nothing. A silent link
    // costs its read deadline once; a closed one, or one that just went
    // unanswered, refutes at once.
    const auto settleOpenLinks = [this] {
        for (Collection* device : qAsConst(m_settings.devices)) {
            if (!m_stop && device->IsOpen()
                && device->ReadingInStep(device->LastReadingTicket()) == ReadingStep::Pending)
                device->SettleReadings();
        }
    };
    settleOpenLinks();
    closeAll();
    if (m_stop)
        return false;
    sleepWatching(500);
    if (reopenAll(restarted) && read()) {
        emit phase(Phase::Running);
        return true;
    }
    for (;;) {
        if (m_stop)
            return false;
        settleOpenLinks();
        closeAll();
        m_pause = true;
        emit phase(Phase::Paused);
        emit message(m_info, help);
        if (!RunTiming::awaitResume(m_pause, m_stop, [this] { noteClockStep(); }))
            return false;
        // The button shows the reconnection since the user resumed; it
        // turns back once the instruments read again.
        if (reopenAll(restarted) && read()) {
            emit phase(Phase::Running);
            return true;
        }
    }
}

bool RunAcquisition::recoverClocked(QStringList& values)
{
    values.clear();
    QString error;
    return recover(tr("通讯异常，请关闭设备重试！"), nullptr, [&] { return triggerAndFetch(values, error); });
}

void RunAcquisition::acquireByClock()
{
    emit information(tr("开始等待中..."));
    if (!RunTiming::awaitClockedStart(m_settings.start, m_stop)) {
        reportEnd();
        return;
    }
    // The wall clock names the start; every later moment of the run is
    // reckoned from it on the monotonic clock.
    const RunTiming::Moment start = RunTiming::now();
    const QDateTime asked = m_settings.start;
    m_start = start.wall;
    const int interval = std::max(1, m_settings.interval);
    if (m_settings.logging) {
        for (Collection* device : qAsConst(m_settings.devices))
            device->SetAutoLog(true);
    }
    m_timing.begin(start, interval, RunTiming::clockedSlots(asked, m_start, m_settings.end, interval),
                   SampleGrid::Stamp::IntervalStart);
    emit information(tr("采集中..."));
    QString error;
    QStringList values;
    QDateTime stamp;
    while (!m_timing.grid().ended()) {
        // Readings still unproved are proved now where the wait affords it
        // (a long interval): the display need not lag by a whole interval.
        if (!m_held.isEmpty())
            settleHeld(m_timing.grid().begins(m_timing.grid().next()));
        if (!m_timing.awaitNextSlot(m_stop, [this] { noteClockStep(); }))
            break;
        // The slots that passed before the sample's own (an outage, a read
        // slower than the interval) stay a gap. After a recovery the read
        // that proved the link again is the sample.
        const qint64 began = runClock().monotonicMs();
        if (!triggerAndFetch(values, error) && (!recoverClocked(values) || m_stop))
            break;
        const qint64 delivered = runClock().monotonicMs();
        m_lastReadMs = delivered - began;
        if (m_readConfirms)
            m_confirmedReadMs = m_lastReadMs;
        // This read's exchanges showed the links in step after the readings
        // held, or not.
        releaseHeld();
        if (m_stop)
            break;
        noteClockStep();
        if (!m_timing.placeRead(delivered, stamp))
            break;
        hold(stamp, values, lastTickets());
    }
    // The last readings, and those read before a stop, are proved before
    // the links close.
    settleHeld(kSettleAll);
    // Every slot passed: the run completed, even when a stop (the program
    // being left) came while its last sample went out or while the
    // instruments are closed below.
    m_completed = m_timing.grid().ended();
    // The slots that passed before a stop without a read are a gap, as at
    // the end of a run.
    if (m_stop && !m_completed)
        m_timing.stopReadsAt(m_stopMs);
    for (Collection* device : qAsConst(m_settings.devices)) {
        if (m_settings.logging)
            device->SetAutoLog(false);
        device->Close();
    }
    emit phase(Phase::Ended);
    if (m_completed) {
        emit auditNote(tr("采集结束"));
        emit information(tr("采集结束。"));
    }
    emit ended();
}

bool RunAcquisition::readTriggeredScan(int device, QStringList& values, QString& error)
{
    // Every count it asks follows the instrument's timer; one it cannot
    // have taken (noise, a cut reply) fails the read.
    TimerTrack* track = device < m_progress.tracks.size() ? &m_progress.tracks[device] : nullptr;
    const qint64 consumed = m_progress.read.value(device);
    const auto fits = [this, device](int held, qint64 sentMs, qint64 answeredMs) {
        return m_progress.believeCount(device, std::max(1, m_settings.interval), held, sentMs, answeredMs);
    };
    switch (RunTiming::awaitScan(m_settings.devices.at(device), m_settings.interval, m_stop, [this] { noteClockStep(); }, values, track,
                                 consumed, fits)) {
    case RunTiming::Scan::CountFailed:
        error = tr("获取触发次数失败!");
        return false;
    case RunTiming::Scan::ReadNotSent:
        error = tr("获取通道数据失败!");
        return false;
    case RunTiming::Scan::ReadFailed:
        if (device < m_progress.unsure.size())
            m_progress.unsure[device] = true;
        error = tr("获取通道数据失败!");
        return false;
    case RunTiming::Scan::Overdue:
        error = tr("设备异常停止采集!");
        return false;
    case RunTiming::Scan::Read:
        if (device < m_progress.read.size())
            ++m_progress.read[device];
        break;
    case RunTiming::Scan::Stopped:
        break;
    }
    return true;
}

bool RunAcquisition::recoverTriggered(QStringList& row, int have)
{
    QString error;
    RunTiming::TimerStart restarted;
    const int starts = m_progress.starts;
    // The timers the scans in the row were taken on.
    int rowStarts = starts;
    // The scan of those timers the row holds.
    qint64 rowScan = m_progress.read.value(0) - (have > 0 ? 1 : 0);
    const bool read = recover(tr("通讯异常，请关机重试！"), &restarted, [&] {
        // Instruments that kept their timers hand over what follows the
        // scans read already, those of the row included; timers started
        // again count afresh, and nothing read before belongs to them.
        // The grid goes by the timers that run from the moment they were
        // started, whether or not this read succeeds: a read that fails
        // again, or a stop, must reckon the scans and slots left from them,
        // not from timers a set-up has cleared.
        if (m_progress.starts != rowStarts) {
            row.clear();
            have = 0;
            rowStarts = m_progress.starts;
            rowScan = 0;
            m_timing.timerStarted(restarted);
        }
        // A read whose answer never came took that instrument's scan: the
        // row of it is lost (its slot reported), and the others' scans of
        // that row are read past, so that every row stays one scan of each.
        qint64 next = rowScan;
        for (int i = 0; i < m_deviceCount && i < m_progress.read.size(); ++i)
            next = std::max<qint64>(next, m_progress.read.at(i) - (i < have ? 1 : 0));
        if (next > rowScan) {
            for (; rowScan < next; ++rowScan)
                m_timing.scanLost();
            row.clear();
            have = 0;
            // It was the run's last: nothing follows it to read.
            if (m_timing.scansEnded())
                return true;
        }
        for (int i = 0; i < m_deviceCount && i < m_progress.read.size(); ++i) {
            while (m_progress.read.at(i) < rowScan) {
                QStringList passed;
                if (!readTriggeredScan(i, passed, error) || m_stop)
                    return false;
            }
        }
        for (; have < m_deviceCount; ++have) {
            QStringList part;
            if (!readTriggeredScan(have, part, error) || m_stop)
                return false;
            row << part;
        }
        return true;
    });
    // A reconnection that set the instruments up again cleared their memory
    // and started their timers again (the grid was told above): the row
    // read is the first scan since. Kept timers go on counting from their
    // start.
    return read;
}

void RunAcquisition::acquireByTrigger()
{
    const int interval = std::max(1, m_settings.interval);
    // A run begun after its requested end takes the one scan a clocked run
    // takes then.
    const int count = m_settings.setUp->scanCount(runClock().now());
    QString error;
    for (Collection* device : qAsConst(m_settings.devices)) {
        if (!device->SetAutoLog(m_settings.logging))
            error = tr("触发方式设置失败!");
        else if (!device->SetScan(interval, count))
            error = tr("触发设置失败!");
        if (!error.isEmpty())
            break;
    }
    emit information(tr("开始等待中..."));
    if (error.isEmpty())
        RunTiming::awaitTimedStart(m_settings.start, m_stop);
    // Read before the scans start, so that none lies before the grid.
    const RunTiming::Moment started = RunTiming::now();
    RunTiming::TimerStart timers{started.ms, started.ms};
    // A start whose answer never came may have reached the instrument: its
    // timer may run, and only the user can stop it there.
    if (error.isEmpty() && !m_stop && !RunTiming::startTimers(m_settings.devices, m_stop, nullptr, &timers, interval) && !m_stop)
        error = tr("开始扫描失败!") + tr("仪器可能正在扫描，请在仪器上停止扫描。");
    m_progress.restart(timers, count, m_deviceCount, interval);
    if (!error.isEmpty())
        emit startFailed(error);
    if (!error.isEmpty() || m_stop) {
        reportEnd();
        return;
    }
    // A scan is dated at the end of the interval in which the instrument
    // took it (the first one interval after the start).
    m_start = m_timing.beginScans(started, timers, interval, count > 0 ? count : kUntilStopped).wall;
    emit information(tr("采集中..."));
    QStringList row;
    // The instruments of the row whose scan it holds, and whether the link
    // carried the last exchange (a stop ended no recovery).
    int have = 0;
    bool carries = true;
    while (!m_timing.scansEndedWith(m_unplaced.size())) {
        // The next scan is an interval away at most; the scans wait in the
        // memories meanwhile.
        if (!m_held.isEmpty())
            settleHeld(runClock().monotonicMs() + qint64(interval) * 1000);
        row.clear();
        for (have = 0; have < m_deviceCount; ++have) {
            QStringList part;
            if (!readTriggeredScan(have, part, error)) {
                // Dated before the links go: a reconnection may start the
                // timers again, and their tracks with them.
                placeUnplaced(true);
                carries = recoverTriggered(row, have);
                have = m_deviceCount;
                break;
            }
            // Stopped while it waited: no scan was read.
            if (part.isEmpty() && m_stop)
                break;
            row << part;
            releaseHeld();
            if (m_stop) {
                ++have;
                break;
            }
        }
        if (m_stop)
            break;
        keepUnplaced(row);
        if (!placeUnplaced(false))
            break;
    }
    // A stop that came with the last sample ends no run: it was complete.
    // One that cut a reconnection short did, even where the timers it set
    // up again had no scan of the run left to take (the end passed
    // meanwhile): the run never read up to its end.
    if (m_stop && (!carries || !m_timing.scansEndedWith(m_unplaced.size()))) {
        // The run ends at the stop, as a run ends at its end: the scans its
        // timers took by then are read where the link carries, and what
        // cannot be read is a gap. A whole row read before the stop was
        // seen was in the memories before it came: it is the run's. The
        // rows not yet placed are placed as the counts after the stop show
        // the scans after them.
        if (carries && have == m_deviceCount) {
            keepUnplaced(row);
            row.clear();
            have = 0;
        }
        m_readByStop.clear();
        for (int i = 0; i < m_deviceCount; ++i)
            m_readByStop << m_progress.read.value(i);
        stopScans();
        if (carries)
            readHeldScans(row, have);
        placeUnplaced(true);
        settleHeld(kSettleAll);
        m_timing.giveUpScans();
        // Where the instruments were set up again (maybe more than once), or
        // the stop came during a set-up or a reconnection, the scans read
        // and the timers' tracks no longer tell every slot up to the stop:
        // one whose whole interval passed before it and holds no row is a
        // gap.
        if (!carries || m_progress.starts > 1)
            m_timing.stopReadsAt(m_stopMs);
        reportEnd();
        return;
    }
    placeUnplaced(true);
    settleHeld(kSettleAll);
    // Every slot of the grid holds its row or is a gap, however often the
    // timers were started on the way.
    if (m_progress.starts > 1)
        m_timing.stopReadsAt(m_timing.grid().begins(m_timing.grid().count()));
    // As for the clocked run, a recovery returns only with the samples.
    m_completed = true;
    emit auditNote(tr("采集结束"));
    emit information(tr("采集结束。"));
    reportEnd();
}

void RunAcquisition::stopScans()
{
    // Taken by the stop: as the timers' sightings tell, whatever their
    // clocks' drift. Every scan the tracks cannot place after it may be
    // the run's, and is read once shown where the link carries: stored
    // where the tracks then date it by the stop, else a gap its slot
    // reports, never a slot left empty unreported. A timer held up at the
    // stop shows its next scan late: the counts after the stop tell, and
    // it is not the run's. Never fewer than the rows read already.
    qint64 byStop = -1;
    for (const TimerTrack& track : qAsConst(m_progress.tracks)) {
        if (track.started()) {
            const qint64 taken = std::max(track.fewestTakenBy(m_stopMs), track.mostTakenBy(m_stopMs));
            byStop = byStop < 0 ? taken : std::min(byStop, taken);
        }
    }
    if (byStop >= 0) {
        qint64 read = -1;
        for (int i = 0; i < m_deviceCount && i < m_progress.read.size(); ++i)
            read = read < 0 ? m_progress.read.at(i) : std::min<qint64>(read, m_progress.read.at(i));
        byStop = std::max(byStop, read);
    }
    m_timing.stopScansAt(m_stopMs, byStop);
}

bool RunAcquisition::takenByStop(const UnplacedRow& row) const
{
    if (m_readByStop.isEmpty())
        return true;
    bool readBefore = true;
    for (int i = 0; i < row.scans.size() && i < m_readByStop.size(); ++i)
        readBefore = readBefore && row.scans.at(i) < m_readByStop.at(i);
    return readBefore || m_progress.rowTakenBy(row.scans) <= m_stopMs;
}

void RunAcquisition::readHeldScans(QStringList row, int have)
{
    // Read at once, without the polls' pause: the user waits for the end.
    // An empty memory where a scan is due tells that the scan is lost:
    // the run reads no further, and the rest is the gap.
    while (!m_timing.scansEndedWith(m_unplaced.size())) {
        for (; have < m_deviceCount; ++have) {
            Collection* device = m_settings.devices.at(have);
            int held = 0;
            QStringList part;
            if (!device->IsOpen())
                return;
            // Asked anew, not taken over from the proof of the scan read
            // before: a line of a count's shape just before that answer
            // would pass for it, and date the scans the stop counts.
            const qint64 sentMs = Clock::instance().monotonicMs();
            if (!device->GetPointCount(held) || held <= 0)
                return;
            const qint64 answeredMs = Clock::instance().monotonicMs();
            if (!m_progress.believeCount(have, std::max(1, m_settings.interval), held, sentMs, answeredMs))
                return;
            // The count sights the timer as the run's counts do; the scans
            // the stop counts as the run's are counted again with it.
            if (have < m_progress.tracks.size() && m_progress.tracks.at(have).started()) {
                if (m_progress.tracks[have].follow(sentMs, answeredMs, m_progress.read.value(have) + held)
                    == TimerTrack::Sighting::Unexplained)
                    return;
                stopScans();
                if (m_timing.scansEndedWith(m_unplaced.size()))
                    return;
            }
            if (!device->ReadMemory(part))
                return;
            if (have < m_progress.read.size())
                ++m_progress.read[have];
            row << part;
        }
        keepUnplaced(row);
        if (!placeUnplaced(false))
            return;
        row.clear();
        have = 0;
    }
}

void RunAcquisition::reportEnd()
{
    emit phase(Phase::Ended);
    emit ended();
}
