// A reconnection during a run of timed scans finds the instrument with the
// run's settings, but its timer is not the run's own: someone stopped and
// started it again (its memory cleared), or its memory stopped storing when
// full. Against the Fluke 1586A simulator over loopback TCP, on a clock that
// runs on while threads wait.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "PacedClock.h"
#include "MeasuringFluke.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "RunTiming.h"
#include "SampleGrid.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QMap>
#include <QSet>

#include <atomic>
#include <functional>

using namespace RunFixture;

namespace {
const QString kFluke = QStringLiteral("Fluke 1586A");
constexpr int kInterval = 2;
constexpr qint64 kIntervalMs = kInterval * 1000;
// Twice as fast as real time: a thread held up on a loaded machine still
// costs a run a small part of an interval.
constexpr int kPace = 2;

// The paced clock whose next wall reading, once asked for, is followed by a
// wait of `splitMs` before the caller can read the monotonic clock again: a
// thread held up between the two readings, as on a loaded machine.
class SplitClock : public PacedClock
{
public:
    using PacedClock::PacedClock;
    mutable std::atomic<int> splitMs{0};
    QDateTime now() const override
    {
        const QDateTime wall = PacedClock::now();
        if (const int split = splitMs.exchange(0); split > 0)
            holdUntil(msAt(wall) + split);
        return wall;
    }
};

int scanOf(const QStringList& values)
{
    return qRound((values.value(0).toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

// Starts the instrument's timer as the run starts its scans: the grid and
// the count of scans read begin with it.
bool startScans(Collection1586A& driver, std::atomic<bool>& stop, RunTiming& timing,
                RunInstrumentSetUp::Progress& progress)
{
    const RunTiming::Moment started = RunTiming::now();
    RunTiming::TimerStart timers;
    if (!RunTiming::startTimers({&driver}, stop, nullptr, &timers, kInterval))
        return false;
    timing.beginScans(started, timers, kInterval, 2147483647);
    progress.restart(timers, 0, 1);
    return true;
}

// Awaits the next scan and places it on the grid, counted as read, as the
// run does.
bool readScan(Collection1586A& driver, std::atomic<bool>& stop, RunTiming& timing,
              RunInstrumentSetUp::Progress& progress, QStringList& values, QDateTime& stamp)
{
    if (RunTiming::awaitScan(&driver, kInterval, stop, {}, values) != RunTiming::Scan::Read)
        return false;
    ++progress.read[0];
    return timing.placeScan(stamp);
}

// Sends `commands` as someone at the instrument would while the run is away
// from it; the identity asked last shows they were all taken.
bool atTheInstrument(quint16 port, const QStringList& commands)
{
    Collection1586A panel;
    if (!panel.Open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(port)))
        return false;
    for (const QString& command : commands) {
        if (!panel.WriteData(command + QStringLiteral("\r\n")))
            return false;
    }
    QString id;
    const bool taken = panel.GetIDN(id);
    panel.Close();
    return taken;
}

struct Sample
{
    int scan;
    QDateTime stamp;
    bool setUpAgain; // read after the run set the instrument up again
};

// The real driver; the test notes what the instrument took before a set-up
// resets its numbering of scans.
class NotedFluke : public Collection1586A
{
public:
    std::function<void()> beforeSetUp;
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override
    {
        if (beforeSetUp)
            beforeSetUp();
        return Collection1586A::SetChannel(speed, channels);
    }
};
}

class tst_RestartedTimer : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setInstance(nullptr); }
    void noScanEarlyNoneLostUnreported_data();
    void noScanEarlyNoneLostUnreported();
    void otherSetUpIsNotReadOn_data();
    void otherSetUpIsNotReadOn();
};

void tst_RestartedTimer::noScanEarlyNoneLostUnreported_data()
{
    // When the timer was stopped and started again with the run's interval
    // and count, in intervals into the slot after the one of the first scan
    // the run has not read; below 0: it was not.
    QTest::addColumn<double>("restartedAt");
    QTest::addColumn<int>("lateMs"); // the answers come this late while the run reconnects
    QTest::addColumn<bool>("full");  // the memory holds one scan fewer than the outage took
    QTest::addColumn<int>("splitMs"); // the run's start read the wall clock this long before its pair closed
    QTest::newRow("link dropped only: read on") << -1.0 << 0 << false << 0;
    QTest::newRow("restarted 0.25 into the slot") << 0.25 << 0 << false << 0;
    QTest::newRow("restarted 0.6 into the slot") << 0.6 << 0 << false << 0;
    QTest::newRow("restarted 0.6 into the slot, start's clocks read 30 ms apart") << 0.6 << 0 << false << 30;
    QTest::newRow("restarted 1.6 into the slot") << 1.6 << 0 << false << 0;
    QTest::newRow("restarted 0.25 into the slot, answers 3 s late") << 0.25 << 3000 << false << 0;
    QTest::newRow("restarted 0.6 into the slot, answers 3 s late") << 0.6 << 3000 << false << 0;
    QTest::newRow("restarted 1.6 into the slot, answers 3 s late") << 1.6 << 3000 << false << 0;
    QTest::newRow("memory full one scan short") << -1.0 << 0 << true << 0;
}

// Two scans read, then the link drops and, in the outage, the row's fault.
// The run reconnects and reads on for five more scans. No scan is stamped
// before the instrument took it, and every scan taken in the outage that
// the run never got lies in a slot reported as a gap (or in one whose sample
// was taken in it). A timer whose link alone dropped is read on with
// nothing lost: the check tells, it does not just set up again.
void tst_RestartedTimer::noScanEarlyNoneLostUnreported()
{
    QFETCH(double, restartedAt);
    QFETCH(int, lateMs);
    QFETCH(bool, full);
    QFETCH(int, splitMs);
    SplitClock clock(kPace);
    ScopedClock installed(&clock);
    // Answers at once: the restart's place in its interval is what is
    // varied here, and answers drawn from 100-450 ms would blur it by half
    // the offsets the rows set.
    SimServer server(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, SerialAnswers::kAtOnce));
    QVERIFY(server.listenTcp());
    Sim1586A* sim = server.as<Sim1586A>();
    NotedFluke driver;
    const RunInstrumentSetUp setUp(untilStopped(kFluke, server.tcpPort(), kInterval));
    std::atomic<bool> stop{false};
    QCOMPARE(setUp.prepare(&driver, 0), RunInstrumentSetUp::Step::Done);
    QVERIFY(driver.SetAutoLog(false) && driver.SetScan(kInterval, 0));

    RunTiming timing;
    RunInstrumentSetUp::Progress progress;
    clock.splitMs = splitMs;
    QVERIFY(startScans(driver, stop, timing, progress));
    const SampleGrid& grid = timing.grid();
    const int starts = progress.starts;
    QList<Sample> samples;
    const auto readOne = [&] {
        QStringList values;
        QDateTime stamp;
        if (!readScan(driver, stop, timing, progress, values, stamp))
            return false;
        samples.append({scanOf(values), stamp, progress.starts != starts});
        return true;
    };
    QVERIFY(readOne());
    QVERIFY(readOne());
    QCOMPARE(samples.last().scan, 1);
    driver.Close();

    const auto takenMs = [&](int scan) { return clock.msAt(sim->takenAt(scan)); };
    // When each scan of the first timers was taken, as noted before a set-up.
    QMap<int, qint64> first;
    driver.beforeSetUp = [&] {
        sim->memoryCount();
        for (int scan = 0; sim->takenAt(scan).isValid(); ++scan)
            first.insert(scan, takenMs(scan));
    };
    // The slot after the one in which the first scan not read was taken.
    const qint64 next = grid.slotAt(takenMs(0) + 2 * kIntervalMs) + 1;
    const qint64 reconnectMs = grid.begins(next) + 5 * kIntervalMs / 2;
    if (restartedAt >= 0) {
        // Done at the instrument while the run is away from it.
        clock.holdUntil(grid.begins(next) + qint64(restartedAt * kIntervalMs));
        QVERIFY(atTheInstrument(server.tcpPort(), {"ABOR", "DATA:CLE", "INIT"}));
    }
    if (full) {
        // The scans the outage will have taken, less one.
        const qint64 outage = (reconnectMs - takenMs(0)) / kIntervalMs + 1 - 2;
        sim->setMemoryLimit(int(outage - 1));
    }
    clock.holdUntil(reconnectMs);
    SimFaults faults;
    faults.delayMs = lateMs / kPace; // the simulator waits in real time
    server.setFaults(faults);
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(setUp.reopen({&driver}, stop, &grid, &restarted, &progress));
    server.setFaults(SimFaults());
    driver.beforeSetUp = nullptr;
    const bool kept = progress.starts == starts;
    QCOMPARE(first.isEmpty(), kept);
    if (kept) {
        for (int scan = 0; sim->takenAt(scan).isValid(); ++scan)
            first.insert(scan, takenMs(scan));
    }
    if (!kept)
        timing.timerStarted(restarted);
    for (int i = 0; i < 5; ++i)
        QVERIFY(readOne());
    // Those taken meanwhile too.
    if (kept) {
        sim->memoryCount();
        for (int scan = first.size(); sim->takenAt(scan).isValid(); ++scan)
            first.insert(scan, takenMs(scan));
    }
    const auto takenOf = [&](const Sample& sample) {
        return sample.setUpAgain ? takenMs(sample.scan) : first.value(sample.scan);
    };

    // Slots as the record names them: each stamp at its slot's end, a slot
    // the interval before its stamp. The run reads its two clocks for the
    // names only as closely as it can pair them (a thread held up between
    // the readings), so the named slots may lie a little off the ones it
    // counts on the monotonic clock: what a scan's taking is set against
    // is the record's name.
    const qint64 namedFromMs = clock.msAt(grid.time(0)) - kIntervalMs;
    const auto slotNamed = [&](qint64 ms) {
        const qint64 since = ms - namedFromMs;
        return since >= 0 ? since / kIntervalMs : -((-since + kIntervalMs - 1) / kIntervalMs);
    };
    const auto slotOfStamp = [&](const QDateTime& stamp) { return slotNamed(clock.msAt(stamp)) - 1; };
    QSet<qint64> gapSlots;
    for (const SampleGrid::Gap& gap : grid.gaps()) {
        for (qint64 s = slotOfStamp(gap.from); s <= slotOfStamp(gap.to); ++s)
            gapSlots.insert(s);
    }
    QMap<qint64, qint64> takenInSlot; // slot -> when its sample was taken
    QSet<int> read; // of the first timers
    int early = 0;
    qint64 earliest = 0;
    int lastFirst = -1;
    for (const Sample& sample : qAsConst(samples)) {
        if (!sample.setUpAgain) {
            read.insert(sample.scan);
            lastFirst = sample.scan;
        }
        const qint64 by = takenOf(sample) - clock.msAt(sample.stamp);
        if (by > 0) {
            ++early;
            earliest = qMax(earliest, by);
        }
        takenInSlot.insert(slotOfStamp(sample.stamp), takenOf(sample));
    }
    // Lost: taken on the first timers and never read, before the last read
    // of them or, when the run set up again, at all.
    int lost = 0;
    int unreported = 0;
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (read.contains(it.key()) || (kept && it.key() > lastFirst))
            continue;
        ++lost;
        const qint64 slot = slotNamed(it.value());
        const bool inItsSlot = takenInSlot.contains(slot) && slotNamed(takenInSlot.value(slot)) == slot;
        if (!gapSlots.contains(slot) && !inItsSlot)
            ++unreported;
    }
    const QString what = QStringLiteral("%1; stamped early %2 of %3 by up to %4 ms; lost %5, unreported %6, missed %7")
                             .arg(kept ? QStringLiteral("read on") : QStringLiteral("set up again"))
                             .arg(early)
                             .arg(samples.size())
                             .arg(earliest)
                             .arg(lost)
                             .arg(unreported)
                             .arg(grid.missed());
    qInfo().noquote() << what;
    QVERIFY2(early == 0 && unreported == 0, qPrintable(what));
    if (restartedAt < 0 && !full) {
        QVERIFY2(kept && lost == 0, qPrintable(what));
    } else {
        // The row did lose scans.
        QVERIFY2(lost > 0, qPrintable(what));
    }
}

void tst_RestartedTimer::otherSetUpIsNotReadOn_data()
{
    // Set up by another hand after a reset, with the run's trigger, before
    // its timer is started again; empty: the link alone dropped.
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<int>("phaseMs");      // the other timer starts this long after the run's would take a scan
    QTest::addColumn<int>("holdStartMs");  // the instrument takes the run's start this late
    const QStringList k101{"UNIT:TEMP C", "ROUT:CHAN:STAT ON,(@101)", "TEMP:TC:TYPE K,(@101)",
                           "TEMP:TC:RJUN:TYPE INT,(@101)"};
    QStringList k102 = k101;
    k102.replaceInStrings("(@101)", "(@102)");
    QStringList j101 = k101;
    j101.replaceInStrings("TYPE K", "TYPE J");
    QStringList f101 = k101;
    f101.replaceInStrings("UNIT:TEMP C", "UNIT:TEMP F");
    const QStringList pt101{"UNIT:TEMP C", "ROUT:CHAN:STAT ON,(@101)", "TEMP:FRTD:TYPE A385,(@101)",
                            "TEMP:FRTD:A385:RZER 100,(@101)"};
    QTest::newRow("link dropped only") << QStringList() << 0 << 0;
    QTest::newRow("link dropped only, start taken 600 ms late") << QStringList() << 0 << 600;
    QTest::newRow("102 in place of 101, at the run's phase") << k102 << 0 << 0;
    QTest::newRow("102 in place of 101, within the start's 600 ms") << k102 << -300 << 600;
    QTest::newRow("thermocouple J in place of K, at the run's phase") << j101 << 0 << 0;
    QTest::newRow("platinum in place of the thermocouple, at the run's phase") << pt101 << 0 << 0;
    QTest::newRow("℉ in place of ℃, within the start's 600 ms") << f101 << -300 << 600;
}

// Two scans read, the link drops, and another hand resets the instrument,
// sets it up with the run's interval and count but another channel, sensor
// or unit, and starts its timer close to the run's phase: its counts and the
// moments of its scans fit the run's timer. Its readings must not be stored
// as the run's channel: the run sets up again and the outage is a gap. A
// link that alone dropped is read on, nothing lost and no gap.
void tst_RestartedTimer::otherSetUpIsNotReadOn()
{
    QFETCH(QStringList, channels);
    QFETCH(int, phaseMs);
    QFETCH(int, holdStartMs);
    PacedClock clock(kPace);
    ScopedClock installed(&clock);
    SimServer server(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, SerialAnswers::kAtOnce));
    QVERIFY(server.listenTcp());
    Sim1586A* sim = server.as<Sim1586A>();
    Collection1586A driver;
    const RunInstrumentSetUp setUp(untilStopped(kFluke, server.tcpPort(), kInterval));
    std::atomic<bool> stop{false};
    QCOMPARE(setUp.prepare(&driver, 0), RunInstrumentSetUp::Step::Done);
    QVERIFY(driver.SetAutoLog(false) && driver.SetScan(kInterval, 0));
    SimFaults held;
    held.holdStartMs = holdStartMs;
    server.setFaults(held);
    RunTiming timing;
    RunInstrumentSetUp::Progress progress;
    QVERIFY(startScans(driver, stop, timing, progress));
    server.setFaults(SimFaults());
    const SampleGrid& grid = timing.grid();
    const int starts = progress.starts;
    QList<QStringList> stored;
    const auto readOne = [&] {
        QStringList values;
        QDateTime stamp;
        if (!readScan(driver, stop, timing, progress, values, stamp))
            return false;
        stored << values;
        return true;
    };
    QVERIFY(readOne());
    QVERIFY(readOne());
    driver.Close();
    const qint64 firstMs = clock.msAt(sim->takenAt(0));

    if (!channels.isEmpty()) {
        clock.holdUntil(firstMs + 2 * kIntervalMs + phaseMs);
        QVERIFY(atTheInstrument(server.tcpPort(),
                                QStringList{"ABOR", "*RST", "TRIG:SOUR TIM", QStringLiteral("TRIG:TIM %1").arg(kInterval),
                                            "TRIG:COUN 0"}
                                    + channels + QStringList{"DATA:CLE", "INIT"}));
        QCOMPARE(sim->timerStarts(), 2);
    }
    clock.holdUntil(firstMs + 5 * kIntervalMs + kIntervalMs / 2);
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(setUp.reopen({&driver}, stop, &grid, &restarted, &progress));
    const bool kept = progress.starts == starts;
    if (!kept)
        timing.timerStarted(restarted);
    const int before = stored.size();
    for (int i = 0; i < 3; ++i)
        QVERIFY(readOne());
    // Read on, every row after the outage is the other timer's.
    const int foreign = kept && !channels.isEmpty() ? stored.size() - before : 0;
    // Every row stored must be a reading of channel 101 and nothing else;
    // the simulator's channel 102 reads 0.5 above 101.
    QStringList wrong;
    QList<int> scans;
    for (const QStringList& values : qAsConst(stored)) {
        const int scan = scanOf(values);
        scans << scan;
        if (values.size() != 1 || scan < 0 || scan >= 40 || values.first() != Sim1586A::valueText(101, scan))
            wrong << values.join(',');
    }
    const QString what = QStringLiteral("%1; foreign rows stored %2; scans %3; wrong %4; slots reported missed %5")
                             .arg(kept ? QStringLiteral("read on") : QStringLiteral("set up again"))
                             .arg(foreign)
                             .arg(QStringList([&] {
                                      QStringList t;
                                      for (int scan : scans)
                                          t << QString::number(scan);
                                      return t;
                                  }())
                                      .join(' '))
                             .arg(wrong.join(' '))
                             .arg(grid.missed());
    qInfo().noquote() << what;
    QVERIFY2(wrong.isEmpty(), qPrintable(what));
    if (channels.isEmpty()) {
        // Nothing lost: the scans follow on, no slot given up.
        QVERIFY2(kept && grid.missed() == 0, qPrintable(what));
        for (int i = 0; i < scans.size(); ++i)
            QVERIFY2(scans.at(i) == i, qPrintable(what));
    } else {
        QVERIFY2(!kept && foreign == 0 && grid.missed() > 0 && !grid.gaps().isEmpty(), qPrintable(what));
    }
}

QTEST_MAIN(tst_RestartedTimer)
#include "tst_RestartedTimer.moc"
