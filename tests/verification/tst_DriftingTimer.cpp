// Runs of timed scans on a Fluke 1586A whose own clock runs slow or fast
// against the PC's, over loopback TCP to its simulator: the stamps follow
// the instrument's timer for tens of thousands of scans (on a fast clock,
// and on one whose time passes while threads wait), and a reconnection
// after a day (answered in real time) proves the timer as well as
// one after minutes.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "PacedClock.h"
#include "RunFixture.h"
#include "RunInstrumentSetUp.h"
#include "RunTiming.h"
#include "SampleGrid.h"
#include "TimerTrack.h"
#include "common/Clock.h"
#include "common/Timing.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace RunFixture;

namespace {
const QString kFluke = QStringLiteral("Fluke 1586A");

// Instrument time run fast (moved by sleeps) until pace() is called, then
// passing with real time (`rate` times faster), while threads wait too: a
// day of scans read in a minute or two, and the reconnection after it
// answered as slowly as the machine answers.
class FastThenPaced : public Clock
{
public:
    FastThenPaced(int divisor, int rate) : m_fast(divisor), m_rate(rate) {}
    FastClock& fast() { return m_fast; }
    void pace()
    {
        m_baseMs = m_fast.monotonicMs();
        m_real.start();
        m_paced = true;
    }
    void sleepMs(int ms) override
    {
        if (!m_paced)
            m_fast.sleepMs(ms);
        else if (ms > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms) * 1000 / m_rate));
    }
    qint64 monotonicMs() const override
    {
        return m_paced ? m_baseMs + m_real.nsecsElapsed() * m_rate / 1000000 : m_fast.monotonicMs();
    }
    QDateTime now() const override { return m_fast.wallAt(monotonicMs()); }

private:
    FastClock m_fast;
    int m_rate;
    std::atomic<bool> m_paced{false};
    qint64 m_baseMs = 0;
    QElapsedTimer m_real;
};

int scanOf(const QStringList& values)
{
    return qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

// A run of timed scans as the acquisition makes it, without its dialog:
// the instrument set up, its timer started, each scan awaited, read and
// placed, every count a sighting of its timer.
struct TimedRun
{
    TimedRun(int ppm, int interval) : setUp(untilStopped(kFluke, 0, interval)), interval(interval)
    {
        server.as<Sim1586A>()->setClockPpm(ppm);
    }
    bool listen()
    {
        if (!server.listenTcp())
            return false;
        setUp = RunInstrumentSetUp(untilStopped(kFluke, server.tcpPort(), interval));
        return true;
    }
    // Starts the timer `heldMs` after the run read its start (a thread held
    // up before the starts: the timer starts late in its slot).
    bool start(int heldMs, FastClock* fast)
    {
        // The link opens and the set-up is answered as fast as it really is.
        AwaitRealEvent realLinks(fast ? *fast : Clock::instance());
        if (setUp.prepare(&driver, 0) != RunInstrumentSetUp::Step::Done || !driver.SetAutoLog(false)
            || !driver.SetScan(interval, 0))
            return false;
        const RunTiming::Moment started = RunTiming::now();
        Clock::instance().sleepMs(heldMs);
        RunTiming::TimerStart timers;
        if (!RunTiming::startTimers({&driver}, stop, nullptr, &timers))
            return false;
        timing.beginScans(started, timers, interval, 2147483647);
        progress.restart(timers, 0, 1, interval);
        return true;
    }
    bool readOne()
    {
        QStringList values;
        if (RunTiming::awaitScan(&driver, interval, stop, {}, values, &progress.tracks[0], progress.read.at(0))
            != RunTiming::Scan::Read)
            return false;
        ++progress.read[0];
        QDateTime stamp;
        if (!timing.placeScan(stamp, progress.rowTakenBy()))
            return false;
        scans << scanOf(values);
        stamps << stamp;
        return true;
    }

    SimServer server{new Sim1586A};
    Collection1586A driver;
    RunInstrumentSetUp setUp;
    int interval;
    std::atomic<bool> stop{false};
    RunTiming timing;
    RunInstrumentSetUp::Progress progress;
    QList<int> scans;
    QList<QDateTime> stamps;
};

// What a run's stamps show against when the instrument took each scan.
struct StampCheck
{
    int firstEarly = -1;  // scan number of the first stamped before it was taken
    int early = 0;
    qint64 earlyMs = 0; // by how much at most
    qint64 worstStepMs = 0; // the step between stamps furthest from an interval
    qint64 latestMs = 0;    // the longest from a scan's taking to its stamp
    int skipped = 0;        // scans of the timer never read

    StampCheck(const TimedRun& run, Sim1586A* sim)
    {
        const qint64 intervalMs = run.interval * 1000;
        for (int i = 0; i < run.scans.size(); ++i) {
            const QDateTime taken = sim->takenAt(run.scans.at(i));
            const qint64 after = taken.msecsTo(run.stamps.at(i));
            if (after < 0) {
                ++early;
                earlyMs = std::max(earlyMs, -after);
                if (firstEarly < 0)
                    firstEarly = run.scans.at(i);
            }
            latestMs = std::max(latestMs, after);
            if (i > 0) {
                const int apart = run.scans.at(i) - run.scans.at(i - 1);
                skipped += apart - 1;
                const qint64 step = run.stamps.at(i - 1).msecsTo(run.stamps.at(i)) - apart * intervalMs;
                if (std::llabs(step) > std::llabs(worstStepMs))
                    worstStepMs = step;
            }
        }
    }
    QString text() const
    {
        return QStringLiteral("early %1 by up to %6 ms (first: scan %2), worst step %3 ms off the interval, stamped up to %4 ms "
                              "after the taking, skipped %5")
            .arg(early)
            .arg(firstEarly)
            .arg(worstStepMs)
            .arg(latestMs)
            .arg(skipped)
            .arg(earlyMs);
    }
};
} // namespace

class tst_DriftingTimer : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setInstance(nullptr); }
    void cleanup() { Clock::setInstance(nullptr); }
    void stampsFollowTheInstrumentsClock_data();
    void stampsFollowTheInstrumentsClock();
    void inflatedCountSetsUpAgainPromptly();
    void timerStartedAgainAtTheInstrumentIsNotReadOn_data();
    void timerStartedAgainAtTheInstrumentIsNotReadOn();
};

void tst_DriftingTimer::stampsFollowTheInstrumentsClock_data()
{
    QTest::addColumn<int>("ppm");   // the instrument's clock: fast above 0, slow below
    QTest::addColumn<int>("scans"); // read before the end or the outage
    QTest::addColumn<bool>("paced"); // time passes while threads wait; else a clock moved by sleeps
    QTest::addColumn<int>("outageSeconds"); // then the link drops this long and the run reconnects (0: not)
    QTest::newRow("50 ppm slow, 6000 scans") << -50 << 6000 << false << 0;
    QTest::newRow("50 ppm fast, 6000 scans") << 50 << 6000 << false << 0;
    QTest::newRow("300 ppm slow, 6000 scans") << -300 << 6000 << false << 0;
    QTest::newRow("300 ppm fast, 12000 scans") << 300 << 12000 << false << 0;
    QTest::newRow("300 ppm slow, 450 scans, time passing while threads wait") << -300 << 450 << true << 0;
    QTest::newRow("300 ppm fast, 450 scans, time passing while threads wait") << 300 << 450 << true << 0;
    QTest::newRow("300 ppm slow, a day, then 5 s out") << -300 << 86400 << false << 5;
}

// One scan a second; the timer starts 0.9 s into its slot. No scan is
// stamped before the instrument took it, nor more than about an interval
// after the end of the interval it took it in; stamps lie an interval
// apart within the drift the run allows, and no slot is reported missing.
// After a day of reading, a link dropped for some seconds is found with
// the run's timer: the run reads on with nothing lost.
void tst_DriftingTimer::stampsFollowTheInstrumentsClock()
{
    QFETCH(int, ppm);
    QFETCH(int, scans);
    QFETCH(bool, paced);
    QFETCH(int, outageSeconds);
    std::unique_ptr<Clock> clock;
    FastThenPaced* fastThenPaced = nullptr;
    if (paced) {
        clock = std::make_unique<PacedClock>(20);
    } else {
        auto fast = std::make_unique<FastThenPaced>(10000, 1);
        // Replies are waited for as long as they really take.
        fast->fast().setRealEventPolls(Timing::LinePollMs);
        fastThenPaced = fast.get();
        clock = std::move(fast);
    }
    ScopedClock installed(clock.get());
    const int interval = 1;
    TimedRun run(ppm, interval);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(900, fastThenPaced ? &fastThenPaced->fast() : nullptr));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    int starts = run.progress.starts;
    if (outageSeconds > 0) {
        run.driver.Close();
        clock->sleepMs(outageSeconds * 1000);
        if (fastThenPaced)
            fastThenPaced->pace();
        RunTiming::TimerStart restarted;
        QVERIFY(run.setUp.reopen({&run.driver}, run.stop, &run.timing.grid(), &restarted, &run.progress));
        QCOMPARE(sim->timerStarts(), 1);
        QCOMPARE(run.progress.starts, starts);
        // The outage's scans and a few more.
        for (int i = 0; i < outageSeconds + 5; ++i)
            QVERIFY2(run.readOne(), qPrintable(QStringLiteral("after the outage, scan %1").arg(i)));
    }
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text() << ", missed" << run.timing.grid().missed();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0 && run.scans.first() == 0, qPrintable(check.text()));
    QCOMPARE(run.timing.grid().missed(), 0);
    const qint64 intervalMs = interval * 1000;
    const qint64 drift = (intervalMs * TimerTrack::kMaxDriftPpm + 999999) / 1000000;
    QVERIFY2(std::llabs(check.worstStepMs) <= drift, qPrintable(check.text()));
    // At the end of the interval it was taken in, or the one after while
    // the stamps catch up with a clock that ran a whole interval ahead.
    QVERIFY2(check.latestMs <= 2 * intervalMs + intervalMs / 4, qPrintable(check.text()));
}

// After an outage, the instrument's count answers fifteen scans more than
// its timer can have taken: no timer of the run's. The reconnection sets it
// up again, the outage a reported gap, without waiting for the scans such
// a count would put far ahead.
void tst_DriftingTimer::inflatedCountSetsUpAgainPromptly()
{
    FastClock clock(20);
    clock.setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    const int interval = 2;
    TimedRun run(0, interval);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(0, &clock));
    for (int i = 0; i < 3; ++i)
        QVERIFY(run.readOne());
    run.driver.Close();
    clock.sleepMs(3 * interval * 1000);
    sim->setCountInflated(15);
    RunTiming::TimerStart restarted;
    const int starts = run.progress.starts;
    const qint64 from = clock.monotonicMs();
    {
        AwaitRealEvent realLinks;
        QVERIFY(run.setUp.reopen({&run.driver}, run.stop, &run.timing.grid(), &restarted, &run.progress));
    }
    const qint64 took = clock.monotonicMs() - from;
    qInfo().noquote() << "reconnection took" << took << "ms of the run's time";
    QCOMPARE(run.progress.starts, starts + 1);
    QCOMPARE(sim->timerStarts(), 2);
    // The set-up waits for the first free slot: up to an interval, and its
    // questions their answers.
    QVERIFY2(took < 3 * interval * 1000, qPrintable(QString::number(took)));
}

void tst_DriftingTimer::timerStartedAgainAtTheInstrumentIsNotReadOn_data()
{
    QTest::addColumn<int>("scans");        // read before
    QTest::addColumn<int>("pauseSeconds"); // between the stop and the start
    QTest::newRow("an hour in, 3 s") << 3600 << 3;
    QTest::newRow("two hours in, 6 s") << 7200 << 6;
}

// Hours into a run, with its link carrying, someone stops the instrument's
// timer at the instrument and starts it again a few seconds later (its
// memory kept): the counts stay within what a timer can have taken since
// the start, given the clocks' margin over hours, but fall short of what
// the run's own timer has stored. Read on, the other timer's scans would be
// stamped as the run's, seconds before they were taken; the short count
// fails the read.
void tst_DriftingTimer::timerStartedAgainAtTheInstrumentIsNotReadOn()
{
    QFETCH(int, scans);
    QFETCH(int, pauseSeconds);
    FastClock clock(10000);
    clock.setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    const int interval = 1;
    TimedRun run(0, interval);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(0, &clock));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    sim->atPanel(QStringLiteral("ABOR"));
    clock.sleepMs(pauseSeconds * 1000);
    sim->atPanel(QStringLiteral("INIT"));
    QCOMPARE(sim->timerStarts(), 2);
    bool failed = false;
    for (int i = 0; i < pauseSeconds + 5 && !failed; ++i)
        failed = !run.readOne();
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(failed, qPrintable(QStringLiteral("read on after the timer started again: ") + check.text()));
}

QTEST_MAIN(tst_DriftingTimer)
#include "tst_DriftingTimer.moc"
