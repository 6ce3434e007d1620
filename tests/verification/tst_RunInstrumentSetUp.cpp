// A reconnection during a run sets the instruments up again, against the
// Fluke 1586A simulator over loopback TCP, in real time.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "RunTiming.h"
#include "common/Clock.h"
#include "PacedClock.h"
#include "SampleGrid.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <functional>
#include <memory>

using namespace RunFixture;

namespace {
const QString kFluke = QStringLiteral("Fluke 1586A");

// The real driver; a hook lets the link go, or the run be stopped, at the
// moment a test needs it.
class HookedFluke : public Collection1586A
{
public:
    std::function<void()> afterScanSet;
    std::function<void()> beforeStart;
    std::function<void()> beforePointCount;

    bool SetScan(int interval, int count) override
    {
        const bool ok = Collection1586A::SetScan(interval, count);
        if (afterScanSet)
            afterScanSet();
        return ok;
    }
    bool Start() override
    {
        if (beforeStart)
            beforeStart();
        return Collection1586A::Start();
    }
    bool GetPointCount(int& count) override
    {
        if (beforePointCount)
            beforePointCount();
        return Collection1586A::GetPointCount(count);
    }
};

struct Fluke
{
    Fluke() : sim(new Sim1586A) {}
    SimServer sim;
    HookedFluke driver;
};

RunInstrumentSetUp::Run run(const QList<Fluke*>& flukes, int interval, int spanSeconds)
{
    RunInstrumentSetUp::Run r;
    for (int i = 0; i < flukes.size(); ++i) {
        Tool::Struct_AcquisitionDevice d = device(i + 1, kFluke, QStringLiteral("cfg%1").arg(i), interval);
        d.Port_BaudRate = QString::number(flukes.at(i)->sim.tcpPort());
        r.devices << d;
        r.configs << config(d.ChannelConfig, kFluke, {QStringLiteral("℃")});
        RunChannel channel;
        channel.DeviceIndex = i;
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("%1-101").arg(i + 1);
        r.channels << channel;
    }
    r.start = QDateTime::currentDateTime();
    r.end = r.start.addSecs(spanSeconds);
    return r;
}

QStringList sent(const Fluke& fluke)
{
    QStringList lines;
    for (const QString& request : fluke.sim.requests())
        lines << request.trimmed();
    return lines;
}
}

class tst_RunInstrumentSetUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void scansLeft_data();
    void scansLeft();
    void startsWithTheFirstFreeSlot_data();
    void startsWithTheFirstFreeSlot();
    void failureAndStopPaths_data();
    void failureAndStopPaths();
    void reconnectedCountedRunKeepsEveryScan_data();
    void reconnectedCountedRunKeepsEveryScan();
};

void tst_RunInstrumentSetUp::init()
{
    Clock::setInstance(nullptr);
}

void tst_RunInstrumentSetUp::scansLeft_data()
{
    QTest::addColumn<int>("span");    // seconds the run was asked to last
    QTest::addColumn<int>("elapsed"); // whole intervals passed when the link came back
    QTest::addColumn<int>("taken");   // slots holding samples then
    QTest::addColumn<int>("count");   // scans the instrument is told to take
    QTest::newRow("run without end: until stopped") << 0 << 40 << 30 << 0;
    QTest::newRow("back in slot 40 of 60: the 20 left") << 600 << 40 << 30 << 20;
    QTest::newRow("back at once: the slots left after the last sample") << 600 << 30 << 30 << 30;
    QTest::newRow("back after the end: the one scan that proves the link") << 600 << 70 << 30 << 1;
}

// A late reconnection gives the instrument the scans left, so it neither
// scans (and logs) past the run's end nor stops before it.
void tst_RunInstrumentSetUp::scansLeft()
{
    QFETCH(int, span);
    QFETCH(int, elapsed);
    QFETCH(int, taken);
    QFETCH(int, count);
    const int interval = 10;
    Fluke fluke;
    QVERIFY(fluke.sim.listenTcp());
    const RunInstrumentSetUp setUp(run({&fluke}, interval, span));
    QCOMPARE(setUp.scanCount(), span / interval);
    SampleGrid grid;
    // Half an interval into slot `elapsed`: the set-up is done long before
    // the next boundary.
    const qint64 into = qint64(elapsed * 2 + 1) * interval * 500;
    grid.reset(QDateTime::currentDateTime().addMSecs(-into), Clock::instance().monotonicMs() - into, interval,
               span > 0 ? span / interval : 2147483647, SampleGrid::Stamp::IntervalEnd);
    QDateTime stamp;
    for (int i = 0; i < taken; ++i)
        QVERIFY(grid.place(i, stamp));
    std::atomic<bool> stop{false};
    qint64 restarted = -1;
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted));
    QTRY_VERIFY(sent(fluke).contains(QStringLiteral("INIT")));
    const QStringList lines = sent(fluke);
    QCOMPARE(lines.filter(QStringLiteral("TRIG:COUN")), QStringList{QStringLiteral("TRIG:COUN %1").arg(count)});
    // Told before its timer starts.
    QVERIFY(lines.indexOf(QStringLiteral("TRIG:COUN %1").arg(count)) < lines.indexOf(QStringLiteral("INIT")));
    QVERIFY(restarted >= 0);
}

void tst_RunInstrumentSetUp::startsWithTheFirstFreeSlot_data()
{
    QTest::addColumn<bool>("sampled"); // the slot the link came back in holds its sample
    QTest::addColumn<int>("setByMs");  // the PC's clock set while the run waits for the next
    QTest::addColumn<int>("heldMs");   // the thread held up just before the start goes out
    QTest::newRow("slot free: at once") << false << 0 << 0;
    QTest::newRow("slot sampled already: with the next") << true << 0 << 0;
    QTest::newRow("clock set back 4 s during the wait") << true << -4000 << 0;
    QTest::newRow("clock set ahead 4 s during the wait") << true << 4000 << 0;
    // A busy machine: the start reaches the instrument an interval late,
    // and its scans are taken a slot later than when it was asked to start.
    QTest::newRow("start held up past the slot's end") << false << 0 << 4000;
}

// Scans begun inside a slot that holds its sample already would each take
// the slot after their own, for the rest of the run. The wait for the next
// is the run's own time: the PC's clock set meanwhile neither lengthens it
// (the instrument idle) nor cuts it short (into the slot sampled already).
void tst_RunInstrumentSetUp::startsWithTheFirstFreeSlot()
{
    QFETCH(bool, sampled);
    QFETCH(int, setByMs);
    QFETCH(int, heldMs);
    // Real time, passing also while a thread is held up, with a wall clock
    // that can be set.
    PacedClock clock(1);
    ScopedClock installed(&clock);
    const qint64 wallAtZero = clock.now().toMSecsSinceEpoch() - clock.monotonicMs();
    const int interval = 4;
    Fluke fluke;
    QVERIFY(fluke.sim.listenTcp());
    const RunInstrumentSetUp setUp(run({&fluke}, interval, 0));
    SampleGrid grid;
    const qint64 originMs = clock.monotonicMs() - 300;
    grid.reset(clock.now().addMSecs(-300), originMs, interval, 2147483647, SampleGrid::Stamp::IntervalEnd);
    QDateTime stamp;
    if (sampled)
        QVERIFY(grid.place(0, stamp));
    if (setByMs != 0)
        clock.stepWallAt(originMs + 1000, setByMs);
    if (heldMs > 0)
        fluke.driver.beforeStart = [heldMs] { QThread::msleep(heldMs); };
    std::atomic<bool> stop{false};
    qint64 restarted = -1;
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted));
    QTRY_VERIFY(fluke.sim.as<Sim1586A>()->memoryCount() > 0);
    // Its first scan, by the simulator's own account, lies in the slot the
    // run gives it, and that slot is free. The simulator dates it on the
    // wall clock, set by then.
    const QDateTime taken = fluke.sim.as<Sim1586A>()->takenAt(0);
    QVERIFY(taken.isValid());
    const qint64 takenMs = taken.toMSecsSinceEpoch() - wallAtZero - setByMs;
    // Dated from when the start went out, which reached the instrument a
    // link's delay later.
    QVERIFY2(restarted >= 0 && restarted - takenMs < 1000, qPrintable(QStringLiteral("%1 %2").arg(restarted).arg(takenMs)));
    const qint64 slot = grid.scanSlot(restarted, 0);
    if (sampled) {
        QCOMPARE(slot, qint64(1));
        QVERIFY(takenMs >= grid.begins(1));
    } else {
        QCOMPARE(slot, grid.slotAt(restarted));
    }
    QCOMPARE(grid.slotAt(takenMs), slot);
}

void tst_RunInstrumentSetUp::failureAndStopPaths_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("firstGot");  // the first instrument's last requests
    QTest::addColumn<bool>("secondOpened");
    // The link of the first instrument goes just before its INIT.
    QTest::newRow("Start refused") << "refused" << QStringList{"DATA:LOG:AUTO OFF", "TRIG:SOUR TIM", "TRIG:TIM 2",
                                                             "TRIG:COUN 0", "DATA:CLE"}
                                   << true;
    QTest::newRow("stop between two instruments")
        << "stop" << QStringList{"DATA:LOG:AUTO OFF", "TRIG:SOUR TIM", "TRIG:TIM 2", "TRIG:COUN 0", "DATA:CLE"}
        << false;
}

// Both end the reconnection with false and start no instrument's scans:
// the run then asks the user, or ends, instead of reading a timer that was
// never started.
void tst_RunInstrumentSetUp::failureAndStopPaths()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, firstGot);
    QFETCH(bool, secondOpened);
    Fluke first;
    Fluke second;
    QVERIFY(first.sim.listenTcp());
    QVERIFY(second.sim.listenTcp());
    const RunInstrumentSetUp setUp(run({&first, &second}, 2, 0));
    std::atomic<bool> stop{false};
    if (fault == QLatin1String("refused"))
        first.driver.beforeStart = [&first] { first.driver.Close(); };
    else
        first.driver.afterScanSet = [&stop] { stop = true; };
    SampleGrid grid;
    grid.reset(QDateTime::currentDateTime(), Clock::instance().monotonicMs(), 2, 2147483647,
               SampleGrid::Stamp::IntervalEnd);
    QVERIFY(!setUp.reopen({&first.driver, &second.driver}, stop, &grid));
    // The commands are written without a reply to wait for: on a loaded
    // machine the simulator may take a while to read them. An INIT would
    // follow the last of them on the same link. Once a question asked after
    // the set-up gave up is answered on a link, the simulator has read all
    // that went before it there; a link that was closed carries nothing
    // after its close.
    QTRY_VERIFY_WITH_TIMEOUT(sent(first).size() >= firstGot.size()
                                 && sent(first).mid(sent(first).size() - firstGot.size()) == firstGot,
                             30000);
    const QString marker = QStringLiteral("*IDN?");
    for (Fluke* fluke : {&first, &second}) {
        QString id;
        if (fluke->driver.IsOpen())
            QVERIFY(fluke->driver.GetIDN(id));
    }
    QStringList got = sent(first);
    if (first.driver.IsOpen())
        QCOMPARE(got.takeLast(), marker);
    QCOMPARE(got.mid(got.size() - firstGot.size()), firstGot);
    QVERIFY(!got.contains(QStringLiteral("INIT")));
    QStringList gotSecond = sent(second);
    if (second.driver.IsOpen())
        QCOMPARE(gotSecond.takeLast(), marker);
    QVERIFY(!gotSecond.contains(QStringLiteral("INIT")));
    QCOMPARE(second.driver.IsOpen(), secondOpened);
    QCOMPARE(gotSecond.isEmpty(), !secondOpened);
}

void tst_RunInstrumentSetUp::reconnectedCountedRunKeepsEveryScan_data()
{
    // When the instrument's answer to the question after its start comes
    // back; the start goes out half a second before slot 3 ends.
    QTest::addColumn<QString>("answered");
    QTest::newRow("answered at once") << "at once";
    QTest::newRow("answered 0.7 s late, in the next slot") << "0.7 s late";
    // The instrument has taken its next scan by then.
    QTest::newRow("answered one whole interval late") << "an interval late";
}

// A run of six scans of 2 s: slots 0 and 1 hold theirs, slot 2 passes in an
// outage, the link is back as slot 3 begins. However late the answer that
// proves the restarted timer runs, every scan the instrument takes inside
// the run is stored in the slot it took it in, and the only gap is the
// outage's. Time passes while the thread is held, as on the machine's own
// clock.
void tst_RunInstrumentSetUp::reconnectedCountedRunKeepsEveryScan()
{
    QFETCH(QString, answered);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    const qint64 wallAtZero = clock.now().toMSecsSinceEpoch() - clock.monotonicMs();
    const int interval = 2;
    const int slotCount = 6;
    Fluke fluke;
    QVERIFY(fluke.sim.listenTcp());
    Sim1586A* sim = fluke.sim.as<Sim1586A>();
    const RunInstrumentSetUp setUp(run({&fluke}, interval, slotCount * interval));
    QCOMPARE(setUp.scanCount(), slotCount);
    RunTiming timing;
    const qint64 originMs = clock.monotonicMs() - 3 * interval * 1000;
    timing.begin(RunTiming::Moment{clock.wallAt(originMs), originMs}, interval, slotCount,
                 SampleGrid::Stamp::IntervalEnd);
    const SampleGrid& grid = timing.grid();
    timing.timerStarted(originMs);
    QDateTime stamp;
    QVERIFY(timing.placeScan(stamp));
    QVERIFY(timing.placeScan(stamp));
    const qint64 startMs = grid.begins(3) + 1500;
    fluke.driver.beforeStart = [&] { clock.holdUntil(startMs); };
    qint64 askedMs = -1;
    fluke.driver.beforePointCount = [&] {
        if (askedMs >= 0)
            return;
        if (answered == QLatin1String("0.7 s late")) {
            clock.holdUntil(startMs + 700);
        } else if (answered == QLatin1String("an interval late")) {
            UnstarvedClock waited;
            while (sim->memoryCount() < 2 && waited.elapsedMs() < 60000)
                QThread::msleep(5);
        }
        askedMs = clock.monotonicMs();
    };
    std::atomic<bool> stop{false};
    qint64 restarted = -1;
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted));
    timing.timerStarted(restarted);
    const auto slotOf = [&](int scan) {
        return grid.slotAt(sim->takenAt(scan).toMSecsSinceEpoch() - wallAtZero);
    };
    // The case the row names: the start reached the instrument in slot 3,
    // its answer came back in the slot the row names.
    QCOMPARE(slotOf(0), qint64(3));
    QCOMPARE(grid.slotAt(askedMs), qint64(answered == QLatin1String("at once") ? 3 : 4));
    if (answered == QLatin1String("an interval late"))
        QVERIFY(askedMs >= clock.msAt(sim->takenAt(1)));

    QStringList placed;
    int stored = 0;
    bool matched = true;
    while (!grid.ended()) {
        QStringList values;
        QCOMPARE(RunTiming::awaitScan(&fluke.driver, interval, stop, {}, values), RunTiming::Scan::Read);
        const int scan = qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
        if (!timing.placeScan(stamp)) {
            placed << QStringLiteral("scan %1 (slot %2) refused").arg(scan).arg(slotOf(scan));
            break;
        }
        // Stamped at the end of its slot.
        const qint64 slot = clock.wallAt(originMs).msecsTo(stamp) / (interval * 1000) - 1;
        ++stored;
        matched = matched && slot == slotOf(scan);
        placed << QStringLiteral("scan %1 (slot %2) in slot %3").arg(scan).arg(slotOf(scan)).arg(slot);
    }
    // Every scan the instrument took before the run's end.
    clock.holdUntil(grid.begins(slotCount));
    sim->memoryCount();
    int taken = 0;
    while (sim->takenAt(taken).isValid() && slotOf(taken) < slotCount)
        ++taken;
    const QString told = sent(fluke).filter(QStringLiteral("TRIG:COUN")).join(' ');
    const QString what = QStringLiteral("%1; %2; taken %3, stored %4, missed %5")
                             .arg(told, placed.join(QStringLiteral(", ")))
                             .arg(taken)
                             .arg(stored)
                             .arg(grid.missed());
    qInfo().noquote() << what;
    QVERIFY2(matched, qPrintable(what));
    QVERIFY2(taken == 3 && stored == taken, qPrintable(what));
    QCOMPARE(grid.gaps().size(), 1);
    QCOMPARE(grid.gaps().first().count, 1);
    QCOMPARE(grid.gaps().first().from, grid.time(2));
}

QTEST_MAIN(tst_RunInstrumentSetUp)
#include "tst_RunInstrumentSetUp.moc"
