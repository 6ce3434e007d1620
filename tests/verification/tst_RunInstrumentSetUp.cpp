// A reconnection during a run sets the instruments up again, against the
// Fluke 1586A simulator over loopback TCP, in real time.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "MeasuringFluke.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "RunTiming.h"
#include "common/Clock.h"
#include "PacedClock.h"
#include "SampleGrid.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QMap>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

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

// Answers as a serial instrument does unless told otherwise. A reconnection
// reads on only once it has seen a scan come between two answers of its
// count less than half an interval apart; at the short intervals that keep
// these tests quick, answers of 100-450 ms never allow that, and the run
// rightly sets up again. Where the test's point is which outages keep the
// scans, or how late one answer came, the instrument answers at once; the
// table of outages keeps a row whose answers all come after 450 ms, seen too
// coarsely and set up again.
struct Fluke
{
    explicit Fluke(int answerMs = SerialAnswers::kDrawn)
        : sim(MeasuringFluke::make(MeasuringFluke::kMeasureMsPerChannel, answerMs))
    {
    }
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
    void scanCountReachesTheEnd_data();
    void scanCountReachesTheEnd();
    void startsWithTheFirstFreeSlot_data();
    void startsWithTheFirstFreeSlot();
    void failureAndStopPaths_data();
    void failureAndStopPaths();
    void reconnectedCountedRunKeepsEveryScan_data();
    void reconnectedCountedRunKeepsEveryScan();
    void reconnectionKeepsScansOrSetsUpAgain_data();
    void reconnectionKeepsScansOrSetsUpAgain();
    void setUpCutShortIsNotReadOn_data();
    void setUpCutShortIsNotReadOn();
    void unansweredQuestionSetsNothingUp_data();
    void unansweredQuestionSetsNothingUp();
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
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted));
    QTRY_VERIFY(sent(fluke).contains(QStringLiteral("INIT")));
    const QStringList lines = sent(fluke);
    QCOMPARE(lines.filter(QStringLiteral("TRIG:COUN")), QStringList{QStringLiteral("TRIG:COUN %1").arg(count)});
    // Told before its timer starts.
    QVERIFY(lines.indexOf(QStringLiteral("TRIG:COUN %1").arg(count)) < lines.indexOf(QStringLiteral("INIT")));
    QVERIFY(restarted.sentMs >= 0 && restarted.answeredMs >= restarted.sentMs);
}

void tst_RunInstrumentSetUp::scanCountReachesTheEnd_data()
{
    QTest::addColumn<int>("span"); // seconds from the asked start to the asked end
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("lateMs"); // the scans start this long after the asked start (< 0: before it)
    QTest::addColumn<int>("count");
    QTest::newRow("13:33:24 to 13:33:31 at 2 s: 4, the last at 13:33:32") << 7 << 2 << 0 << 4;
    QTest::newRow("6 s at 2 s: 3, the last on the end") << 6 << 2 << 0 << 3;
    QTest::newRow("61 s at 10 s: 7") << 61 << 10 << 0 << 7;
    QTest::newRow("1 s at 5 s: 1") << 1 << 5 << 0 << 1;
    QTest::newRow("one day at 1 s") << 86400 << 1 << 0 << 86400;
    QTest::newRow("no end: until stopped") << 0 << 2 << 0 << 0;
    QTest::newRow("end before the start: until stopped") << -7 << 2 << 0 << 0;
    // The scans start when the set-up is done, which may be after the end
    // asked for: then one scan, as a clocked run then takes one sample.
    QTest::newRow("asked for later: the whole span") << 7 << 2 << -5000 << 4;
    QTest::newRow("started 6.9 s late, before the end: the whole span") << 7 << 2 << 6900 << 4;
    QTest::newRow("started on the end: one, as a clocked run") << 7 << 2 << 7000 << 1;
    QTest::newRow("started 9 s late, after the end: one, as a clocked run") << 7 << 2 << 9000 << 1;
    QTest::newRow("no end, started late: until stopped") << 0 << 2 << 9000 << 0;
}

// The instrument stamps a scan at the end of its interval: the last one is
// at or after the end asked for, as in a clocked run, and not one more.
void tst_RunInstrumentSetUp::scanCountReachesTheEnd()
{
    QFETCH(int, span);
    QFETCH(int, interval);
    QFETCH(int, lateMs);
    QFETCH(int, count);
    RunInstrumentSetUp::Run r;
    r.devices << device(1, kFluke, QStringLiteral("cfg"), interval);
    r.start = QDateTime(QDate(2026, 3, 1), QTime(13, 33, 24));
    r.end = r.start.addSecs(span);
    QCOMPARE(RunInstrumentSetUp(r).scanCount(r.start.addMSecs(lateMs)), count);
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
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted));
    QTRY_VERIFY(fluke.sim.as<Sim1586A>()->memoryCount() > 0);
    // Its first scan, by the simulator's own account, lies in the slot the
    // run gives it, and that slot is free. The simulator dates it on the
    // wall clock, set by then.
    const QDateTime taken = fluke.sim.as<Sim1586A>()->takenAt(0);
    QVERIFY(taken.isValid());
    const qint64 takenMs = taken.toMSecsSinceEpoch() - wallAtZero - setByMs;
    // Taken between the start going out and the answer after it; dated from
    // the answer, which came back at once.
    QVERIFY2(restarted.sentMs <= takenMs && takenMs <= restarted.answeredMs && restarted.answeredMs - takenMs < 1000,
             qPrintable(QStringLiteral("%1 %2 %3").arg(restarted.sentMs).arg(takenMs).arg(restarted.answeredMs)));
    const qint64 slot = grid.scanSlot(restarted.answeredMs, 0);
    if (sampled) {
        QVERIFY(slot >= 1);
        QVERIFY(takenMs >= grid.begins(1));
    } else {
        QCOMPARE(slot, grid.slotAt(restarted.answeredMs));
    }
    // Never before the slot it was taken in.
    QVERIFY(slot >= grid.slotAt(takenMs));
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
// the run is stored, never in a slot before the one it took it in, and the
// only gap is the outage's and the slots the answer came late by. Time
// passes while the thread is held, as on the machine's own clock.
void tst_RunInstrumentSetUp::reconnectedCountedRunKeepsEveryScan()
{
    QFETCH(QString, answered);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    const qint64 wallAtZero = clock.now().toMSecsSinceEpoch() - clock.monotonicMs();
    const int interval = 2;
    const int slotCount = 6;
    Fluke fluke(SerialAnswers::kAtOnce);
    QVERIFY(fluke.sim.listenTcp());
    Sim1586A* sim = fluke.sim.as<Sim1586A>();
    const RunInstrumentSetUp setUp(run({&fluke}, interval, slotCount * interval));
    QCOMPARE(setUp.scanCount(), slotCount);
    RunTiming timing;
    const qint64 originMs = clock.monotonicMs() - 3 * interval * 1000;
    timing.begin(RunTiming::Moment{clock.wallAt(originMs), originMs}, interval, slotCount,
                 SampleGrid::Stamp::IntervalEnd);
    const SampleGrid& grid = timing.grid();
    timing.timerStarted({originMs, originMs});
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
    RunTiming::TimerStart restarted;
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
    // The slots by which the answer came after the start, counted from as
    // far past the answer as the bound of each scan's taking may lie (the
    // clocks' pairing and readings, 35 ms; a hold-up the measuring time's
    // spread hides, four times 5 + 50 + 40 ms; an interval's drift, 10 ms):
    // an answer that close to its slot's end has its scans take the next.
    constexpr qint64 kBoundPastAnswerMs = 35 + 4 * 95 + 10;
    const qint64 late = grid.slotAt(restarted.answeredMs + kBoundPastAnswerMs) - slotOf(0);
    while (!timing.scansEnded()) {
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
        matched = matched && slot >= slotOf(scan) && slot - slotOf(scan) <= late;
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
    QCOMPARE(grid.gaps().first().count, 1 + late);
    QCOMPARE(grid.gaps().first().from, grid.time(2));
}

void tst_RunInstrumentSetUp::reconnectionKeepsScansOrSetsUpAgain_data()
{
    QTest::addColumn<int>("instruments");
    QTest::addColumn<int>("told");     // scans the run told; 0 until stopped
    QTest::addColumn<QString>("what"); // befell the last instrument during the outage
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("measureMs"); // each scan shows in the memory this long after its timer took it
    QTest::addColumn<bool>("watched");  // the run saw its first scan show
    QTest::newRow("link dropped, scans on") << 1 << 0 << "link dropped" << true << 50 << true;
    // Its last scan held, the whole count, as a memory that stopped storing
    // when full would hold it: nothing it answers tells the two apart.
    QTest::newRow("counted, finished while the link was down, its last scan held")
        << 1 << 3 << "finished" << false << 50 << true;
    QTest::newRow("counted, finished, every scan read before the link dropped")
        << 1 << 2 << "finished" << true << 50 << true;
    QTest::newRow("two, the second's link dropped") << 2 << 0 << "link dropped" << true << 50 << true;
    QTest::newRow("switched off and on") << 1 << 0 << "switched off and on" << false << 50 << true;
    QTest::newRow("two, the second switched off and on") << 2 << 0 << "switched off and on" << false << 50 << true;
    QTest::newRow("two, the second stopped") << 2 << 0 << "stopped" << false << 50 << true;
    // A read whose answer never came: the counts tell whether it took the
    // scan, and either way the run reads on, that one scan at most lost.
    QTest::newRow("two, a read of the second unanswered, no scan taken")
        << 2 << 0 << "answer lost" << true << 50 << true;
    QTest::newRow("two, a read of the second unanswered, its scan taken")
        << 2 << 0 << "scan lost" << true << 50 << true;
    QTest::newRow("given another interval") << 1 << 0 << "another interval" << false << 50 << true;
    QTest::newRow("given another count") << 1 << 0 << "another count" << false << 50 << true;
    QTest::newRow("stopped some intervals ago") << 1 << 0 << "stopped" << false << 50 << true;
    QTest::newRow("a read unanswered, no scan taken") << 1 << 0 << "answer lost" << true << 50 << true;
    QTest::newRow("a read unanswered, its scan taken") << 1 << 0 << "scan lost" << true << 50 << true;
    QTest::newRow("a read unanswered, its scan taken, shown as it is taken")
        << 1 << 0 << "scan lost" << true << 0 << true;
    QTest::newRow("link dropped, scans on, shown as they are taken") << 1 << 0 << "link dropped" << true << 0 << true;
    // A measuring time of nearly the interval shows each scan about when
    // the next is taken. Where the run has not seen when its scans show (a
    // count that failed right after the start), a scan not lost then shows
    // where one lost could too: the run sets it up again, the outage a
    // reported gap. Seen once, it tells them apart.
    QTest::newRow("a read unanswered, no scan taken, measured in 995 ms")
        << 1 << 0 << "answer lost" << true << 995 << true;
    QTest::newRow("a read unanswered, no scan taken, measured in 995 ms, its first scan not seen")
        << 1 << 0 << "answer lost" << false << 995 << false;
    QTest::newRow("counted, a read unanswered, its scan taken") << 1 << 12 << "scan lost" << true << 50 << true;
    // Its memory cleared and one scan taken anew: with the two read, the
    // whole count the run told, as if the timer had finished.
    QTest::newRow("counted, started again just before the link came back")
        << 1 << 3 << "started again" << false << 50 << true;
    // Its memory stops storing once it holds the one scan the run has still
    // to read, and the count stays while the other timer runs on.
    QTest::newRow("counted, memory full, a timer started again runs on")
        << 1 << 3 << "started again, full" << false << 50 << true;
    // Its timer the run's own, its set-up another hand's.
    QTest::newRow("channel 102 in place of 101") << 1 << 0 << "channel 102" << false << 50 << true;
    QTest::newRow("two, the second on thermocouple J") << 2 << 0 << "thermocouple J" << false << 50 << true;
    QTest::newRow("platinum in place of the thermocouple") << 1 << 0 << "platinum" << false << 50 << true;
    QTest::newRow("℉ in place of ℃") << 1 << 0 << "fahrenheit" << false << 50 << true;
    // Its readings unchanged, its logging not the run's.
    QTest::newRow("automatic logging turned on") << 1 << 0 << "logging on" << false << 50 << true;
    // Answers so slow that each scan is seen too coarsely to tell, the last
    // of the count among them: nothing comes after it to watch. Its whole
    // count then held, it is set up again, and the reconnection ends by itself.
    QTest::newRow("counted, its last scans seen through slow answers")
        << 1 << 10 << "slow answers" << false << 50 << true;
}

// An instrument whose link alone dropped still scans on the run's timer and
// holds every scan it took meanwhile: the reconnection neither resets nor
// restarts it, and the next scan read is the one after the last read
// before. Any sign that its scans are not the run's (settings at their
// defaults or changed, a timer that stopped, a scan perhaps handed over
// unseen) sets every instrument up again, their timers started together.
void tst_RunInstrumentSetUp::reconnectionKeepsScansOrSetsUpAgain()
{
    QFETCH(int, instruments);
    QFETCH(int, told);
    QFETCH(QString, what);
    QFETCH(bool, kept);
    QFETCH(int, measureMs);
    QFETCH(bool, watched);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    const int interval = 1;
    std::vector<std::unique_ptr<Fluke>> flukes;
    QList<Fluke*> list;
    QVector<Collection*> drivers;
    for (int i = 0; i < instruments; ++i) {
        flukes.push_back(std::make_unique<Fluke>(SerialAnswers::kAtOnce));
        flukes.back()->sim.as<Sim1586A>()->setMeasureMs(measureMs);
        QVERIFY(flukes.back()->sim.listenTcp());
        list << flukes.back().get();
        drivers << &flukes.back()->driver;
    }
    const RunInstrumentSetUp setUp(run(list, interval, told * interval));
    std::atomic<bool> stop{false};
    for (int i = 0; i < instruments; ++i)
        QCOMPARE(setUp.prepare(drivers.at(i), i), RunInstrumentSetUp::Step::Done);
    for (Collection* driver : drivers)
        QVERIFY(driver->SetAutoLog(false) && driver->SetScan(interval, told));
    RunTiming::TimerStart timers;
    QVERIFY(RunTiming::startTimers(drivers, stop, nullptr, &timers, watched ? interval : 0));
    RunInstrumentSetUp::Progress progress;
    progress.restart(timers, told, instruments);
    const int starts = progress.starts;
    // Two scans read of each before the link drops.
    QList<int> last;
    for (int i = 0; i < instruments; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(flukes.at(i)->sim.as<Sim1586A>()->memoryCount() >= 2, 10000);
        QStringList values;
        QVERIFY(drivers.at(i)->ReadMemory(values));
        QVERIFY(drivers.at(i)->ReadMemory(values));
        progress.read[i] = 2;
        last << qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
    }

    Fluke& hit = *flukes.back();
    const bool scanLost = what == QLatin1String("scan lost");
    if (what == QLatin1String("answer lost")) {
        progress.unsure.last() = true;
    } else if (scanLost) {
        // The read went out and the instrument handed its scan over; the
        // answer never reached the run.
        QTRY_VERIFY_WITH_TIMEOUT(hit.sim.as<Sim1586A>()->memoryCount() >= 1, 10000);
        QStringList values;
        QVERIFY(hit.driver.ReadMemory(values));
        progress.unsure.last() = true;
    } else if (what != QLatin1String("link dropped") && what != QLatin1String("finished")
               && !what.startsWith(QLatin1String("started again")) && what != QLatin1String("slow answers")) {
        // Done at the instrument while the run was away from it.
        const QMap<QString, QStringList> done{
            {"switched off and on", {"*RST"}},
            {"another interval", {"TRIG:TIM 2"}},
            {"another count", {"TRIG:COUN 100"}},
            {"stopped", {"ABOR"}},
            {"channel 102", {"ROUT:CHAN:STAT OFF,(@101)", "ROUT:CHAN:STAT ON,(@102)", "TEMP:TC:TYPE K,(@102)"}},
            {"thermocouple J", {"TEMP:TC:TYPE J,(@101)"}},
            {"platinum", {"TEMP:FRTD:TYPE A385,(@101)", "TEMP:FRTD:A385:RZER 100,(@101)"}},
            {"fahrenheit", {"UNIT:TEMP F"}},
            {"logging on", {"DATA:LOG:AUTO ON"}},
        };
        QVERIFY(done.contains(what));
        const QStringList commands = done.value(what);
        for (const QString& command : commands)
            QVERIFY(hit.driver.WriteData(command + QStringLiteral("\r\n")));
        QString id;
        QVERIFY(hit.driver.GetIDN(id));
    }
    for (Collection* driver : drivers)
        driver->Close();
    hit.sim.setLinkDown(true);
    const qint64 downMs = clock.monotonicMs();
    clock.holdUntil(downMs + 3500);
    hit.sim.setLinkDown(false);
    if (what.startsWith(QLatin1String("started again"))) {
        if (what.endsWith(QLatin1String("full")))
            hit.sim.as<Sim1586A>()->setMemoryLimit(told - 2);
        Collection1586A panel;
        QVERIFY(panel.Open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(hit.sim.tcpPort())));
        for (const QString& command : QStringList{"ABOR", "DATA:CLE", "INIT"})
            QVERIFY(panel.WriteData(command + QStringLiteral("\r\n")));
        QString id;
        QVERIFY(panel.GetIDN(id));
        panel.Close();
    }
    if (what == QLatin1String("finished"))
        QVERIFY(!hit.sim.as<Sim1586A>()->running());

    for (const std::unique_ptr<Fluke>& fluke : flukes)
        fluke->sim.clearRequests();
    SampleGrid grid;
    grid.reset(clock.now(), clock.monotonicMs(), interval, told > 0 ? told : 2147483647,
               SampleGrid::Stamp::IntervalEnd);
    if (what == QLatin1String("slow answers"))
        hit.sim.setFaults(SerialAnswers::faults(450));
    RunTiming::TimerStart restarted{-1, -1};
    // A reconnection ends by itself: one still going after this long is
    // stopped, and fails.
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 600 && !returned; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!returned)
            stop = true;
    });
    const bool reopened = setUp.reopen(drivers, stop, &grid, &restarted, &progress);
    returned = true;
    watchdog.join();
    QVERIFY2(!stop, "the reconnection waited on without end");
    QVERIFY(reopened);
    QString id;
    for (Collection* driver : drivers)
        QVERIFY(driver->GetIDN(id));
    for (int i = 0; i < instruments; ++i) {
        const QStringList got = sent(*flukes.at(i));
        if (kept) {
            QVERIFY2(!got.contains(QStringLiteral("*RST")) && !got.contains(QStringLiteral("DATA:CLE"))
                         && !got.contains(QStringLiteral("INIT")),
                     qPrintable(got.join(' ')));
        } else {
            // Logging too is as the run sets it.
            QVERIFY2(got.contains(QStringLiteral("DATA:CLE")) && got.contains(QStringLiteral("INIT"))
                         && got.contains(QStringLiteral("DATA:LOG:AUTO OFF")),
                     qPrintable(got.join(' ')));
        }
    }
    if (!kept) {
        // The others are not watched for a scan that the set-up clears
        // anyway: their count is asked with their settings, and once more.
        for (int i = 0; i + 1 < instruments; ++i) {
            const QStringList got = sent(*flukes.at(i));
            const QStringList asked = got.mid(0, got.indexOf(QStringLiteral("DATA:CLE")));
            QVERIFY2(asked.count(QStringLiteral("DATA:POIN?")) <= 2, qPrintable(got.join(' ')));
        }
        QCOMPARE(progress.starts, starts + 1);
        QCOMPARE(progress.timerMs, restarted.answeredMs);
        QCOMPARE(progress.read, QVector<int>(instruments, 0));
        return;
    }
    QCOMPARE(progress.starts, starts);
    QCOMPARE(restarted.answeredMs, qint64(-1));
    // The one whose read took a scan unseen counts it among those it read.
    QCOMPARE(progress.unsure, QVector<bool>(instruments, false));
    QCOMPARE(progress.read.last(), scanLost ? 3 : 2);
    // The memories hand over what follows the scans read before.
    for (int i = 0; i < instruments; ++i) {
        // A count read whole leaves nothing to hand over.
        if (told > 0 && progress.read.at(i) == told) {
            QCOMPARE(flukes.at(i)->sim.as<Sim1586A>()->memoryCount(), 0);
            continue;
        }
        QStringList values;
        QVERIFY(drivers.at(i)->ReadMemory(values));
        const int lost = scanLost && i == instruments - 1 ? 1 : 0;
        QCOMPARE(qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01), last.at(i) + 1 + lost);
    }
}

void tst_RunInstrumentSetUp::setUpCutShortIsNotReadOn_data()
{
    QTest::addColumn<QString>("cut"); // where the link went again during the set-up
    QTest::newRow("after its memory was cleared") << "after the scan set";
    QTest::newRow("after its timer started again") << "after the start";
}

// A reconnection that found the instrument switched off and on sets it up
// again, and the link goes once more in the middle of that: its memory was
// cleared (its timer perhaps started again), while the run's count of its
// scans still tells of the timer it started first. The next reconnection
// finds its settings right and about as many scans as that timer took; they
// are not that timer's, and reading on would number them as if they were.
void tst_RunInstrumentSetUp::setUpCutShortIsNotReadOn()
{
    QFETCH(QString, cut);
    PacedClock clock(1);
    ScopedClock installed(&clock);
    // Long beside the set-up and its timeouts: the run's count of scans still
    // looks right when the link is back.
    const int interval = 10;
    Fluke fluke;
    QVERIFY(fluke.sim.listenTcp());
    const RunInstrumentSetUp setUp(run({&fluke}, interval, 0));
    std::atomic<bool> stop{false};
    QCOMPARE(setUp.prepare(&fluke.driver, 0), RunInstrumentSetUp::Step::Done);
    QVERIFY(fluke.driver.SetAutoLog(false) && fluke.driver.SetScan(interval, 0));
    RunTiming::TimerStart timers;
    QVERIFY(RunTiming::startTimers({&fluke.driver}, stop, nullptr, &timers));
    RunInstrumentSetUp::Progress progress;
    progress.restart(timers, 0, 1);
    QStringList values;
    QVERIFY(RunTiming::awaitScan(&fluke.driver, interval, stop, {}, values) == RunTiming::Scan::Read);
    progress.read[0] = 1;
    const int starts = progress.starts;

    // Switched off and on: back at its defaults.
    QVERIFY(fluke.driver.WriteData(QStringLiteral("*RST\r\n")));
    QString id;
    QVERIFY(fluke.driver.GetIDN(id));
    fluke.driver.Close();
    // The link goes once the instrument has taken the command before.
    bool dropped = false;
    const auto dropAfter = [&](const QString& command) {
        if (dropped)
            return;
        QTRY_VERIFY(sent(fluke).contains(command));
        dropped = true;
        fluke.sim.setLinkDown(true);
    };
    bool started = false;
    if (cut == QLatin1String("after the scan set")) {
        fluke.driver.afterScanSet = [&] { dropAfter(QStringLiteral("DATA:CLE")); };
    } else {
        fluke.driver.beforeStart = [&] { started = true; };
        fluke.driver.beforePointCount = [&] {
            if (started)
                dropAfter(QStringLiteral("INIT"));
        };
    }
    fluke.sim.clearRequests();
    SampleGrid grid;
    grid.reset(clock.now(), clock.monotonicMs(), interval, 2147483647, SampleGrid::Stamp::IntervalEnd);
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(!setUp.reopen({&fluke.driver}, stop, &grid, &restarted, &progress));
    QVERIFY(dropped);
    QVERIFY(sent(fluke).contains(QStringLiteral("DATA:CLE")));
    fluke.driver.afterScanSet = nullptr;
    fluke.driver.beforeStart = nullptr;
    fluke.driver.beforePointCount = nullptr;
    fluke.driver.Close();
    fluke.sim.setLinkDown(false);

    fluke.sim.clearRequests();
    QVERIFY(setUp.reopen({&fluke.driver}, stop, &grid, &restarted, &progress));
    QVERIFY(fluke.driver.GetIDN(id));
    const QStringList got = sent(fluke);
    QVERIFY2(got.contains(QStringLiteral("DATA:CLE")) && got.contains(QStringLiteral("INIT")), qPrintable(got.join(' ')));
    QCOMPARE(progress.starts, starts + 1);
    QCOMPARE(progress.timerMs, restarted.answeredMs);
}

void tst_RunInstrumentSetUp::unansweredQuestionSetsNothingUp_data()
{
    QTest::addColumn<int>("instruments");
    QTest::addColumn<QString>("fault"); // of the last instrument, while the reconnection asks
    QTest::addColumn<bool>("firstUnsure"); // the run lost a read's answer of the first
    QTest::newRow("silent link") << 1 << "silent" << false;
    QTest::newRow("two, the second's link silent") << 2 << "silent" << false;
    QTest::newRow("two, the first unsure, the second's link silent") << 2 << "silent" << true;
    QTest::newRow("two, the second's answers cut") << 2 << "cut" << false;
    QTest::newRow("two, the second's answers broken") << 2 << "broken" << false;
    QTest::newRow("link silent from its TRIG:COUN? on") << 1 << "silent at count" << false;
}

// The port opens, and the instrument does not answer the reconnection's
// question, or not with a whole answer: that tells nothing of any
// instrument. The reconnection fails, nothing is sent to any instrument but
// the questions, no instrument is marked unsure, and once the link carries
// again the next reconnection finds the scans kept.
void tst_RunInstrumentSetUp::unansweredQuestionSetsNothingUp()
{
    QFETCH(int, instruments);
    QFETCH(QString, fault);
    QFETCH(bool, firstUnsure);
    const int interval = 1;
    std::vector<std::unique_ptr<Fluke>> flukes;
    QList<Fluke*> list;
    QVector<Collection*> drivers;
    for (int i = 0; i < instruments; ++i) {
        flukes.push_back(std::make_unique<Fluke>(SerialAnswers::kAtOnce));
        QVERIFY(flukes.back()->sim.listenTcp());
        list << flukes.back().get();
        drivers << &flukes.back()->driver;
    }
    const RunInstrumentSetUp setUp(run(list, interval, 0));
    std::atomic<bool> stop{false};
    for (int i = 0; i < instruments; ++i)
        QCOMPARE(setUp.prepare(drivers.at(i), i), RunInstrumentSetUp::Step::Done);
    for (Collection* driver : drivers)
        QVERIFY(driver->SetAutoLog(false) && driver->SetScan(interval, 0));
    RunTiming::TimerStart timers;
    QVERIFY(RunTiming::startTimers(drivers, stop, nullptr, &timers, interval));
    RunInstrumentSetUp::Progress progress;
    progress.restart(timers, 0, instruments);
    if (firstUnsure)
        progress.unsure.first() = true;
    const RunInstrumentSetUp::Progress before = progress;
    for (Collection* driver : drivers)
        driver->Close();
    for (const std::unique_ptr<Fluke>& fluke : flukes)
        fluke->sim.clearRequests();

    Fluke& hit = *flukes.back();
    if (fault == QLatin1String("silent")) {
        hit.sim.setLinkSilent(true);
    } else if (fault == QLatin1String("silent at count")) {
        hit.sim.instrument()->cutLinkAt({QStringLiteral("TRIG:COUN?"), QString(), false, true, {}});
    } else {
        SimFaults faults;
        if (fault == QLatin1String("cut"))
            faults.holdAfter = 1;
        else
            faults.nonNumeric = true;
        hit.sim.setFaults(faults);
    }
    SampleGrid grid;
    grid.reset(QDateTime::currentDateTime(), Clock::instance().monotonicMs(), interval, 2147483647,
               SampleGrid::Stamp::IntervalEnd);
    RunTiming::TimerStart restarted{-1, -1};
    QVERIFY(!setUp.reopen(drivers, stop, &grid, &restarted, &progress));
    QCOMPARE(restarted.answeredMs, qint64(-1));
    QCOMPARE(progress.starts, before.starts);
    QCOMPARE(progress.unsure, before.unsure);
    QCOMPARE(progress.read, before.read);
    if (fault == QLatin1String("silent at count"))
        QVERIFY(hit.sim.instrument()->linkCut());
    hit.sim.setLinkSilent(false);
    hit.sim.setFaults(SimFaults());
    // Whatever the instruments took, they took before this question.
    QString id;
    for (Collection* driver : drivers) {
        driver->Close();
        QVERIFY(driver->Open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"),
                             QString::number(flukes.at(drivers.indexOf(driver))->sim.tcpPort())));
        QVERIFY(driver->GetIDN(id));
    }
    for (const std::unique_ptr<Fluke>& fluke : flukes) {
        const QStringList got = sent(*fluke);
        for (const QString& command : got)
            QVERIFY2(command.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1Char('?')), qPrintable(got.join(' ')));
    }
    for (Collection* driver : drivers)
        driver->Close();
    // The link carries again: they read on, the unsure one too, whose
    // count shows that its unanswered read took no scan.
    for (const std::unique_ptr<Fluke>& fluke : flukes)
        fluke->sim.clearRequests();
    QVERIFY(setUp.reopen(drivers, stop, &grid, &restarted, &progress));
    for (Collection* driver : drivers)
        QVERIFY(driver->GetIDN(id));
    for (const std::unique_ptr<Fluke>& fluke : flukes) {
        const QStringList got = sent(*fluke);
        QVERIFY2(!got.contains(QStringLiteral("DATA:CLE")) && !got.contains(QStringLiteral("INIT")),
                 qPrintable(got.join(' ')));
    }
    QCOMPARE(progress.starts, before.starts);
    QCOMPARE(progress.unsure, QVector<bool>(instruments, false));
}

QTEST_MAIN(tst_RunInstrumentSetUp)
#include "tst_RunInstrumentSetUp.moc"
