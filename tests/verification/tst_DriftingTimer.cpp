// Runs of timed scans on a Fluke 1586A whose own clock runs slow or fast
// against the PC's, and which takes its time to measure each scan, over
// loopback TCP to its simulator: the stamps follow the instrument's timer
// for hours of scans (on a fast clock, and on one whose time passes while
// threads wait), a reconnection after hours (answered in real time) proves
// the timer as well as one after minutes, and a clock past what the run
// allows is never stamped early.
#include "UnstarvedWaits.h"
#include <QtTest>

#include "MeasuringFluke.h"
#include "PacedClock.h"
#include "RunAcquisition.h"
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
#include <QTemporaryDir>
#include <QRegularExpression>

#include <algorithm>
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

// A busy PC: every wait of the run, and of its driver, wakes up late, by
// up to `mostLateMs` (a different lateness each time, the same sequence in
// every run), while time passes as on PacedClock.
class LateWakes : public PacedClock
{
public:
    LateWakes(int rate, int mostLateMs) : PacedClock(rate), m_mostLateMs(mostLateMs) {}
    void sleepMs(int ms) override
    {
        const quint32 n = m_wakes.fetchAndAddOrdered(1);
        PacedClock::sleepMs(ms + int((n * 2654435761u) % quint32(m_mostLateMs + 1)));
    }

private:
    int m_mostLateMs;
    QAtomicInteger<quint32> m_wakes{0};
};

int scanOf(const QStringList& values)
{
    return qRound((values.first().toDouble() - Sim1586A::channelValue(101, 0)) / 0.01);
}

// A run of timed scans as the acquisition makes it, without its dialog:
// the instrument set up, its timer started and its first scan watched,
// each scan awaited, read and placed, every count a sighting of its timer.
struct TimedRun
{
    TimedRun(int ppm, int interval, int measureMs = MeasuringFluke::kMeasureMsPerChannel)
        // Answers at once: a serial line's answer times, drawn on a clock
        // thousands of times faster than the simulator can look at it, would
        // come whole seconds late and say nothing of a real one.
        : server(MeasuringFluke::make(measureMs, SerialAnswers::kAtOnce))
        , setUp(untilStopped(kFluke, 0, interval))
        , interval(interval)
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
        if (!RunTiming::startTimers({&driver}, stop, nullptr, &timers, interval))
            return false;
        timing.beginScans(started, timers, interval, 2147483647);
        progress.restart(timers, 0, 1, interval);
        return true;
    }
    bool readOne()
    {
        QStringList values;
        // Every count passes the run's bound, as the acquisition's do.
        const auto fits = [this](int held, qint64 sentMs, qint64 answeredMs) {
            slowestAnswerMs = std::max(slowestAnswerMs, answeredMs - sentMs);
            return progress.believeCount(0, interval, held, sentMs, answeredMs);
        };
        if (RunTiming::awaitScan(&driver, interval, stop, {}, values, &progress.tracks[0], progress.read.at(0), fits)
            != RunTiming::Scan::Read)
            return false;
        ++progress.read[0];
        scans << scanOf(values);
        timers << progress.starts;
        unplaced << progress.read.at(0) - 1;
        return place(false);
    }
    // Places the scans read, as the acquisition does: each once a count has
    // shown a scan after it (`all`: every one).
    bool place(bool all)
    {
        while (!unplaced.isEmpty()) {
            const QVector<qint64> row{unplaced.first()};
            if (!all && !progress.sightedAfter(row))
                return true;
            QDateTime stamp;
            if (!timing.placeScan(stamp, progress.rowTakenBy(row), progress.rowDriftPpm(), progress.rowBeatTakenBy(row)))
                return false;
            stamps << stamp;
            unplaced.removeFirst();
        }
        return true;
    }
    // The link drops for `seconds` and the run reconnects: true once it
    // reads on, or has set the instrument up again and its timer runs.
    bool dropLink(int seconds, FastThenPaced* fastThenPaced)
    {
        if (!place(true))
            return false;
        {
            // Closed as fast as it really closes: on the fast clock the wait
            // for it would run out before the link's thread got to it.
            AwaitRealEvent realClose(fastThenPaced ? fastThenPaced->fast() : Clock::instance());
            driver.Close();
        }
        Clock::instance().sleepMs(seconds * 1000);
        if (fastThenPaced)
            fastThenPaced->pace();
        const int starts = progress.starts;
        RunTiming::TimerStart restarted;
        if (!setUp.reopen({&driver}, stop, &timing.grid(), &restarted, &progress))
            return false;
        if (progress.starts != starts)
            timing.timerStarted(restarted);
        return true;
    }

    SimServer server;
    Collection1586A driver;
    RunInstrumentSetUp setUp;
    int interval;
    std::atomic<bool> stop{false};
    RunTiming timing;
    RunInstrumentSetUp::Progress progress;
    QList<int> scans;
    QList<int> timers; // the timer each scan was read of: counts its starts
    QList<QDateTime> stamps;
    QList<qint64> unplaced; // the scans read and not yet placed
    // The longest a count of the run took to be answered, on the run's
    // clock (on the fast clock, each poll for the reply counts 10 ms).
    qint64 slowestAnswerMs = 0;
};

// A run of timed scans through the run's own acquisition, its loops, its
// bound on the counts and its proof of each reading: one instrument over
// TCP answering at once, `seconds` long from now.
struct AcquiredRun
{
    AcquiredRun(int ppm, int interval, int measureMs)
        : server(MeasuringFluke::make(measureMs, SerialAnswers::kAtOnce))
        , setUp(untilStopped(kFluke, 0, interval))
    {
        server.as<Sim1586A>()->setClockPpm(ppm);
        settings.devices = {&driver};
        settings.setUp = &setUp;
        settings.interval = interval;
        settings.names = QStringList{QStringLiteral("run")};
    }
    // The instrument set up as the run's start would; false where it fails.
    bool prepare(FastClock& fast, int seconds)
    {
        if (!server.listenTcp())
            return false;
        RunInstrumentSetUp::Run asked = untilStopped(kFluke, server.tcpPort(), settings.interval);
        asked.start = Clock::instance().now();
        asked.end = asked.start.addSecs(seconds);
        setUp = RunInstrumentSetUp(asked);
        settings.start = asked.start;
        settings.end = asked.end;
        AwaitRealEvent realLinks(fast);
        return setUp.scansOnTimer() && setUp.prepare(&driver, 0) == RunInstrumentSetUp::Step::Done;
    }

    SimServer server;
    RunInstrumentSetUp setUp;
    Collection1586A driver;
    RunAcquisition::Settings settings;
};

// What a run's stamps show against when the instrument took each scan.
struct StampCheck
{
    int firstEarly = -1;  // scan number of the first stamped before it was taken
    int early = 0;
    qint64 earlyMs = 0; // by how much at most
    qint64 worstStepMs = 0; // the step between stamps furthest from an interval
    qint64 latestMs = 0;    // the longest from a scan's taking to its stamp
    // The same for scans taken within the first 1, 2, 4 and 8 hours.
    QVector<qint64> latestWithinMs = QVector<qint64>(4, -1);
    int skipped = 0;        // scans of the timer never read

    StampCheck(TimedRun& run, Sim1586A* sim)
    {
        run.place(true);
        const qint64 intervalMs = run.interval * 1000;
        QDateTime first;
        for (int i = 0; i < run.scans.size(); ++i) {
            const QDateTime taken = sim->takenAt(run.scans.at(i), run.timers.at(i));
            if (!first.isValid())
                first = taken;
            const qint64 after = taken.msecsTo(run.stamps.at(i));
            if (after < 0) {
                ++early;
                earlyMs = std::max(earlyMs, -after);
                if (firstEarly < 0)
                    firstEarly = run.scans.at(i);
            }
            latestMs = std::max(latestMs, after);
            for (int h = 0; h < latestWithinMs.size(); ++h) {
                if (first.msecsTo(taken) < (qint64(1) << h) * 3600000)
                    latestWithinMs[h] = std::max(latestWithinMs.at(h), after);
            }
            if (i > 0 && run.timers.at(i) == run.timers.at(i - 1)) {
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
        QStringList within;
        for (int h = 0; h < latestWithinMs.size(); ++h) {
            if (latestWithinMs.at(h) >= 0)
                within << QStringLiteral("%1 h: %2 ms").arg(1 << h).arg(latestWithinMs.at(h));
        }
        return QStringLiteral("early %1 by up to %6 ms (first: scan %2), worst step %3 ms off the interval, "
                              "stamped up to %4 ms after the taking (%7), skipped %5")
            .arg(early)
            .arg(firstEarly)
            .arg(worstStepMs)
            .arg(latestMs)
            .arg(skipped)
            .arg(earlyMs)
            .arg(within.join(QStringLiteral(", ")));
    }
};
// The run's driver, noting the longest a count of the run took from its
// question to its answer: the count asked on its own, and the one that
// proved a read.
class TimedCounts : public Collection1586A
{
public:
    bool GetPointCount(int& count) override
    {
        const qint64 sent = Clock::instance().monotonicMs();
        const bool answered = Collection1586A::GetPointCount(count);
        if (answered)
            note(Clock::instance().monotonicMs() - sent);
        return answered;
    }
    bool ReadMemoryCount(int& held, qint64& sentMs, qint64& answeredMs) override
    {
        const bool carried = Collection1586A::ReadMemoryCount(held, sentMs, answeredMs);
        if (carried)
            note(answeredMs - sentMs);
        return carried;
    }
    qint64 slowestMs() const { return m_slowestMs; }

private:
    void note(qint64 ms) { m_slowestMs = std::max<qint64>(m_slowestMs, ms); }
    std::atomic<qint64> m_slowestMs{0};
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
    void stampsFollowForHours_data();
    void stampsFollowForHours();
    void stampsWithinTheMeasuringTime_data();
    void stampsWithinTheMeasuringTime();
    void clockPastTheAllowanceIsNeverEarly_data();
    void clockPastTheAllowanceIsNeverEarly();
    void clockTheRunFollowsFailsNoRead_data();
    void clockTheRunFollowsFailsNoRead();
    void acquisitionFollowsTheClock_data();
    void acquisitionFollowsTheClock();
    void stopRightAfterAReadKeepsTheRow_data();
    void stopRightAfterAReadKeepsTheRow();
    void inflatedCountSetsUpAgainPromptly();
    void timerStartedAgainAtTheInstrumentIsNotReadOn_data();
    void timerStartedAgainAtTheInstrumentIsNotReadOn();
    void timerHeldAtTheInstrumentIsNeverEarly_data();
    void timerHeldAtTheInstrumentIsNeverEarly();
    void measuringTimeThatVariesIsReadOn_data();
    void measuringTimeThatVariesIsReadOn();
    void lateWakeUpsNeverEarlyAfterAnOutage_data();
    void lateWakeUpsNeverEarlyAfterAnOutage();
    void stampsOfARunBehindItsTimer_data();
    void stampsOfARunBehindItsTimer();

private:
    // Gives how long after its taking a scan was stamped at the latest, and
    // the slowest answer of a count.
    void followTheClock(qint64* latestMs = nullptr, qint64* slowestAnswerMs = nullptr);
};

namespace {
// The columns of a run that follows the instrument's clock.
void followColumns()
{
    QTest::addColumn<int>("ppm"); // the instrument's clock: fast above 0, slow below
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs"); // each scan shows in the memory this long after its timer took it
    QTest::addColumn<int>("intoSlotMs"); // the timer starts this long into its slot
    QTest::addColumn<int>("scans");      // read before the end or the outage
    QTest::addColumn<bool>("paced"); // time passes while threads wait; else a clock moved by sleeps
    QTest::addColumn<int>("outage"); // then the link drops this many intervals and the run reconnects (0: not)
}
} // namespace

void tst_DriftingTimer::stampsFollowTheInstrumentsClock_data()
{
    followColumns();
    QTest::newRow("50 ppm slow, 6000 scans") << -50 << 1 << 50 << 900 << 6000 << false << 0;
    QTest::newRow("50 ppm fast, 6000 scans, not measured") << 50 << 1 << 0 << 900 << 6000 << false << 0;
    QTest::newRow("300 ppm slow, 6000 scans") << -300 << 1 << 50 << 900 << 6000 << false << 0;
    QTest::newRow("300 ppm fast, 12000 scans") << 300 << 1 << 50 << 900 << 12000 << false << 0;
    QTest::newRow("300 ppm slow, 450 scans, measured in 300 ms, time passing while threads wait")
        << -300 << 1 << 300 << 900 << 450 << true << 4;
    QTest::newRow("300 ppm fast, 450 scans, time passing while threads wait")
        << 300 << 1 << 50 << 900 << 450 << true << 4;
    QTest::newRow("300 ppm slow, a day, then 5 s out") << -300 << 1 << 50 << 900 << 86400 << false << 5;
    // A link that drops right after the start: the run has watched the
    // first scan show, and its few sightings since carry it.
    QTest::newRow("measured in 300 ms, 3 scans, then 4 s out") << 0 << 1 << 300 << 0 << 3 << false << 4;
    QTest::newRow("measured in 300 ms, 3 scans, then 4 s out, time passing while threads wait")
        << 0 << 1 << 300 << 900 << 3 << true << 4;
}

void tst_DriftingTimer::stampsFollowTheInstrumentsClock()
{
    followTheClock();
}

void tst_DriftingTimer::stampsFollowForHours_data()
{
    followColumns();
    // Eight hours of scans: every measuring time where it fits in the
    // interval, the timer at either end of its slot, the clock on time or
    // 300 ppm off either way, each at least once.
    QTest::newRow("1 s, measured in 300 ms, 900 ms into its slot, on time, 8 h, then 4 s out")
        << 0 << 1 << 300 << 900 << 28800 << false << 4;
    QTest::newRow("1 s, measured in 300 ms, at its slot's start, 300 ppm fast, 8 h, then 4 s out")
        << 300 << 1 << 300 << 0 << 28800 << false << 4;
    QTest::newRow("1 s, not measured, at its slot's start, 300 ppm slow, 8 h, then 4 s out")
        << -300 << 1 << 0 << 0 << 28800 << false << 4;
    QTest::newRow("10 s, measured in 50 ms, 900 ms into its slot, 300 ppm fast, 8 h, then 40 s out")
        << 300 << 10 << 50 << 900 << 2880 << false << 4;
    QTest::newRow("10 s, measured in 2 s, at its slot's start, 300 ppm slow, 8 h, then 40 s out")
        << -300 << 10 << 2000 << 0 << 2880 << false << 4;
}

void tst_DriftingTimer::stampsFollowForHours()
{
    followTheClock();
}

void tst_DriftingTimer::stampsWithinTheMeasuringTime_data()
{
    followColumns();
    QTest::newRow("5 s, measured in 300 ms, 900 ms into its slot, 300 ppm fast, 2 h")
        << 300 << 5 << 300 << 900 << 1440 << false << 0;
    QTest::newRow("5 s, measured in 300 ms, 900 ms into its slot, 300 ppm slow, 2 h")
        << -300 << 5 << 300 << 900 << 1440 << false << 0;
    QTest::newRow("5 s, measured in 300 ms, 3 s into its slot, 500 ppm fast, 2 h")
        << 500 << 5 << 300 << 3000 << 1440 << false << 0;
    QTest::newRow("5 s, measured in 1 s, 900 ms into its slot, 300 ppm fast, 2 h")
        << 300 << 5 << 1000 << 900 << 1440 << false << 0;
    QTest::newRow("1 s, measured in 300 ms, 200 ms into its slot, 300 ppm fast, 2 h")
        << 300 << 1 << 300 << 200 << 7200 << false << 0;
    QTest::newRow("10 s, measured in 2 s, 900 ms into its slot, 300 ppm fast, 4 h")
        << 300 << 10 << 2000 << 900 << 1440 << false << 0;
    QTest::newRow("2 s, measured in 50 ms, 900 ms into its slot, 500 ppm fast, 2 h")
        << 500 << 2 << 50 << 900 << 3600 << false << 0;
}

// A steady measuring time, and a timer started where the grid keeps its
// first scan in the slot it was taken in: however far its clock runs off
// the PC's, no scan is stamped before it was taken, nor more than the
// interval, its measuring time and 200 ms (the clocks' pairing, a count's
// delay, the steady beat's width) after it. A clock that runs fast takes
// each scan a little earlier in its slot than the one before: its stamps
// walk back with it as soon as its latest taking leaves the interval
// before the stamp, not a hold-up's allowance later.
void tst_DriftingTimer::stampsWithinTheMeasuringTime()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    qint64 latestMs = -1;
    qint64 slowestAnswerMs = 0;
    followTheClock(&latestMs, &slowestAnswerMs);
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << QTest::currentDataTag() << ": slowest answer" << slowestAnswerMs << "ms";
    QVERIFY2(latestMs <= interval * 1000 + measureMs + 200,
             qPrintable(QStringLiteral("stamped up to %1 ms after the taking, slowest answer %2 ms")
                            .arg(latestMs)
                            .arg(slowestAnswerMs)));
}

// No scan is stamped before the instrument took it, nor later than its
// measuring time and an interval (and a quarter) after it however long
// the run; stamps lie an interval apart within the drift the run follows,
// and no slot is reported missing. A link dropped for some intervals is
// found with the run's timer: the run reads on with nothing lost.
void tst_DriftingTimer::followTheClock(qint64* latestMs, qint64* slowestAnswerMs)
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, intoSlotMs);
    QFETCH(int, scans);
    QFETCH(bool, paced);
    QFETCH(int, outage);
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
    TimedRun run(ppm, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(intoSlotMs, fastThenPaced ? &fastThenPaced->fast() : nullptr));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    const StampCheck before(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << before.text();
    if (outage > 0) {
        QVERIFY(run.dropLink(outage * interval, fastThenPaced));
        qInfo().noquote() << "after" << outage << "intervals out:"
                          << (run.progress.starts == 1 ? "read on" : "set up again");
        QCOMPARE(sim->timerStarts(), 1);
        QCOMPARE(run.progress.starts, 1);
        // The outage's scans and a few more.
        for (int i = 0; i < outage + 5; ++i)
            QVERIFY2(run.readOne(), qPrintable(QStringLiteral("after the outage, scan %1").arg(i)));
    }
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text() << ", missed" << run.timing.grid().missed();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0 && run.scans.first() == 0, qPrintable(check.text()));
    QCOMPARE(run.timing.grid().missed(), 0);
    // Until the counts have narrowed the rate, a scan is dated as late as
    // any clock the run follows can have taken it (and the clocks are read
    // in whole milliseconds).
    const qint64 intervalMs = interval * 1000;
    const qint64 drift = (intervalMs * TimerTrack::kFollowedDriftPpm + 999999) / 1000000 + 1;
    // A scan the beat placed no later than the answer that first showed it
    // is dated no earlier than that answer: a timer held up could have
    // hidden in the time the answer took. Where the stamps follow the
    // latest taking closely (a clock off the PC's for hours), one moves off
    // the step by as much as that answer came after the moment the beat
    // gave it, never by more than the slowest answer of the run (a busy
    // machine makes the fast clock's answers slow).
    QVERIFY2(std::llabs(check.worstStepMs) <= drift + run.slowestAnswerMs,
             qPrintable(check.text() + QStringLiteral(", slowest answer %1 ms").arg(run.slowestAnswerMs)));
    // At the end of the interval it was taken in, or of the one its
    // measuring reached into; later by at most a hold-up the measuring
    // time's spread can hide, twice: the scans' slots count from that far
    // past the start's answer, and the bound of each taking lies as far
    // past it.
    QVERIFY2(check.latestMs <= measureMs + intervalMs + intervalMs / 4 + 2 * TimerTrack::unseenHoldUpMs(intervalMs),
             qPrintable(check.text()));
    if (latestMs)
        *latestMs = check.latestMs;
    if (slowestAnswerMs)
        *slowestAnswerMs = run.slowestAnswerMs;
}

void tst_DriftingTimer::clockPastTheAllowanceIsNeverEarly_data()
{
    QTest::addColumn<int>("ppm");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("intoSlotMs");
    QTest::addColumn<int>("scans");
    QTest::newRow("550 ppm slow, 1 s, 2 h") << -550 << 1 << 0 << 900 << 7200;
    QTest::newRow("600 ppm slow, 1 s, 2 h") << -600 << 1 << 0 << 900 << 7200;
    QTest::newRow("1000 ppm slow, 1 s, 2 h") << -1000 << 1 << 0 << 900 << 7200;
    QTest::newRow("1000 ppm slow, 5 s, measured in 2 s, 2 h") << -1000 << 5 << 2000 << 0 << 1440;
    QTest::newRow("1000 ppm fast, 1 s, measured in 300 ms, 2 h") << 1000 << 1 << 300 << 0 << 7200;
    QTest::newRow("1000 ppm fast, 10 s, 2 h") << 1000 << 10 << 0 << 900 << 720;
}

// A clock past the drift the run allows, for two hours: the run says so
// in its log and reads on; no scan is stamped before it was taken, nor
// later than its measuring time, an interval and a half and a count's
// half second after it. A link dropped for four intervals is no longer
// read on: the run sets the instrument up again, and stamps the new
// timer's scans no earlier either.
void tst_DriftingTimer::clockPastTheAllowanceIsNeverEarly()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, intoSlotMs);
    QFETCH(int, scans);
    FastThenPaced clock(10000, 1);
    clock.fast().setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    TimedRun run(ppm, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(intoSlotMs, &clock.fast()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("clock runs further off the PC's")));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    const StampCheck before(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << before.text();
    QVERIFY(!run.progress.tracks.first().proven());
    QVERIFY(run.dropLink(4 * interval, &clock));
    qInfo().noquote() << "after 4 intervals out:" << (run.progress.starts == 1 ? "read on" : "set up again");
    QCOMPARE(run.progress.starts, 2);
    QCOMPARE(sim->timerStarts(), 2);
    for (int i = 0; i < 5; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("after the set-up, scan %1").arg(i)));
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text() << ", missed" << run.timing.grid().missed();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0, qPrintable(check.text()));
    // A slow clock leaves the outage's slots empty, reported; a fast one
    // took more scans than slots passed (a slot a scan), and the new timer
    // starts with the first free one.
    if (ppm < 0)
        QVERIFY(run.timing.grid().missed() >= 4);
    const qint64 intervalMs = interval * 1000;
    QVERIFY2(check.latestMs <= measureMs + intervalMs + intervalMs / 2 + 500, qPrintable(check.text()));
}

void tst_DriftingTimer::clockTheRunFollowsFailsNoRead_data()
{
    QTest::addColumn<int>("ppm");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("intoSlotMs");
    QTest::addColumn<int>("hours");
    QTest::newRow("2000 ppm fast, 1 s") << 2000 << 1 << 50 << 900 << 2;
    QTest::newRow("3000 ppm fast, 1 s") << 3000 << 1 << 50 << 900 << 2;
    QTest::newRow("4000 ppm fast, 1 s") << 4000 << 1 << 50 << 0 << 2;
    QTest::newRow("5000 ppm fast, 1 s, measured in 300 ms") << 5000 << 1 << 300 << 900 << 2;
    QTest::newRow("2000 ppm slow, 1 s") << -2000 << 1 << 50 << 900 << 2;
    QTest::newRow("4000 ppm slow, 1 s") << -4000 << 1 << 50 << 0 << 2;
    QTest::newRow("5000 ppm slow, 1 s, not measured") << -5000 << 1 << 0 << 900 << 2;
    QTest::newRow("4000 ppm fast, 10 s, not measured") << 4000 << 10 << 0 << 900 << 2;
    QTest::newRow("5000 ppm slow, 10 s, measured in 2 s") << -5000 << 10 << 2000 << 0 << 2;
    QTest::newRow("5000 ppm fast, 10 s, measured in 300 ms") << 5000 << 10 << 300 << 900 << 2;
}

// A clock as far off as the run follows, for hours, each count through
// the run's bound: a read that fails costs a reconnection, a set-up again
// and a gap, so none may. The run recovers from one as the acquisition
// does and reads on, so that the figure per hour shows.
void tst_DriftingTimer::clockTheRunFollowsFailsNoRead()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, intoSlotMs);
    QFETCH(int, hours);
    FastThenPaced clock(10000, 1);
    clock.fast().setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    TimedRun run(ppm, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(intoSlotMs, &clock.fast()));
    const int scans = hours * 3600 / interval;
    int failed = 0;
    QStringList where;
    while (run.scans.size() < scans) {
        if (run.readOne())
            continue;
        ++failed;
        where << QString::number(run.scans.size());
        QVERIFY2(failed < 200, "no end of failed reads");
        // Answered as fast as the link really answers.
        AwaitRealEvent realLinks(clock.fast());
        QVERIFY(run.place(true));
        run.driver.Close();
        const int starts = run.progress.starts;
        RunTiming::TimerStart restarted;
        QVERIFY(run.setUp.reopen({&run.driver}, run.stop, &run.timing.grid(), &restarted, &run.progress));
        if (run.progress.starts != starts)
            run.timing.timerStarted(restarted);
    }
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << failed << "failed reads," << double(failed) / hours
                      << "an hour (after scans" << where.join(QLatin1Char(' ')) << "),"
                      << "missed" << run.timing.grid().missed() << "," << check.text();
    QVERIFY2(failed == 0, qPrintable(where.join(QLatin1Char(' '))));
    QCOMPARE(run.timing.grid().missed(), 0);
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0, qPrintable(check.text()));
}

void tst_DriftingTimer::acquisitionFollowsTheClock_data()
{
    QTest::addColumn<int>("ppm");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("hours");
    QTest::newRow("4000 ppm fast, 1 s") << 4000 << 1 << 50 << 1;
    QTest::newRow("4000 ppm slow, 1 s") << -4000 << 1 << 50 << 1;
    QTest::newRow("4000 ppm fast, 10 s, not measured") << 4000 << 10 << 0 << 2;
}

// The same through the run's own acquisition, its loops, its bound on the
// counts and its proof of each reading, to the run's end: not one
// reconnection, no slot missed, every scan of the run stamped once and
// none before the instrument took it.
void tst_DriftingTimer::acquisitionFollowsTheClock()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, hours);
    FastThenPaced clock(10000, 1);
    clock.fast().setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    AcquiredRun run(ppm, interval, measureMs);
    QVERIFY(run.prepare(clock.fast(), hours * 3600));
    Sim1586A* sim = run.server.as<Sim1586A>();
    RunAcquisition acquisition(run.settings);
    QList<int> scans;
    QList<int> timers;
    QList<QDateTime> stamps;
    int reconnections = 0;
    connect(&acquisition, &RunAcquisition::sample, this, [&](const QDateTime& time, const QStringList& values) {
        scans << scanOf(values);
        timers << sim->timerStarts();
        stamps << time;
    });
    connect(&acquisition, &RunAcquisition::phase, this, [&](RunAcquisition::Phase phase) {
        if (phase == RunAcquisition::Phase::Reconnecting)
            ++reconnections;
        // As the user would, should the reconnection wait for one.
        if (phase == RunAcquisition::Phase::Paused)
            acquisition.resume();
    });
    acquisition.run();
    QVERIFY(acquisition.completed());
    int early = 0;
    qint64 earlyMs = 0;
    qint64 latestMs = 0;
    for (int i = 0; i < scans.size(); ++i) {
        const qint64 after = sim->takenAt(scans.at(i), timers.at(i)).msecsTo(stamps.at(i));
        if (after < 0) {
            ++early;
            earlyMs = std::max(earlyMs, -after);
        }
        latestMs = std::max(latestMs, after);
    }
    const QString text = QStringLiteral("%1 reconnections, %2 set-ups again, %3 of %4 slots missed, %5 samples, "
                                        "early %6 by up to %7 ms, stamped up to %8 ms after the taking")
                             .arg(reconnections)
                             .arg(acquisition.progress().starts - 1)
                             .arg(acquisition.timing().grid().missed())
                             .arg(acquisition.timing().grid().count())
                             .arg(scans.size())
                             .arg(early)
                             .arg(earlyMs)
                             .arg(latestMs);
    qInfo().noquote() << QTest::currentDataTag() << ":" << text;
    QVERIFY2(reconnections == 0, qPrintable(text));
    QCOMPARE(sim->timerStarts(), 1);
    QVERIFY2(early == 0, qPrintable(text));
    QCOMPARE(acquisition.timing().grid().missed(), 0);
    // Every scan the run told, each once, in order.
    QCOMPARE(scans.size(), hours * 3600 / interval);
    for (int i = 0; i < scans.size(); ++i)
        QCOMPARE(scans.at(i), i);
}

void tst_DriftingTimer::stopRightAfterAReadKeepsTheRow_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::newRow("1 s") << 1 << 50;
    QTest::newRow("10 s, measured in 2 s") << 10 << 2000;
}

// A stop the moment a row has been read, before a later count dates it:
// the scans that row holds were in the memories before the stop, and are
// the run's whatever the tracks can yet say of their taking. Every scan
// read from the memory is stored or its slot reported, none stamped before
// it was taken.
void tst_DriftingTimer::stopRightAfterAReadKeepsTheRow()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    constexpr int kSamples = 12;
    FastThenPaced clock(10000, 1);
    clock.fast().setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    AcquiredRun run(0, interval, measureMs);
    QVERIFY(run.prepare(clock.fast(), 3600));
    Sim1586A* sim = run.server.as<Sim1586A>();
    RunAcquisition acquisition(run.settings);
    QList<int> scans;
    QList<QDateTime> stamps;
    // A row is placed once the next has been read: the stop comes then.
    connect(&acquisition, &RunAcquisition::sample, this, [&](const QDateTime& time, const QStringList& values) {
        scans << scanOf(values);
        stamps << time;
        if (scans.size() == kSamples)
            acquisition.stop(Clock::instance().monotonicMs());
    });
    acquisition.run();
    QVERIFY(!acquisition.completed());
    // What the run took from the memory: every scan taken so far but those
    // still held.
    int taken = 0;
    while (sim->takenAt(taken, 1).isValid())
        ++taken;
    const int read = taken - sim->memoryCount();
    const QString text = QStringLiteral("%1 samples (scans %2 to %3), %4 missed, %5 scans read from the memory")
                             .arg(scans.size())
                             .arg(scans.value(0))
                             .arg(scans.value(scans.size() - 1))
                             .arg(acquisition.timing().grid().missed())
                             .arg(read);
    qInfo().noquote() << QTest::currentDataTag() << ":" << text;
    QVERIFY2(scans.size() > kSamples, qPrintable(text));
    QVERIFY2(scans.size() + acquisition.timing().grid().missed() >= read, qPrintable(text));
    for (int i = 0; i < scans.size(); ++i) {
        QCOMPARE(scans.at(i), i);
        QVERIFY2(sim->takenAt(i, 1) <= stamps.at(i), qPrintable(text));
    }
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
    {
        AwaitRealEvent realClose(clock);
        run.driver.Close();
    }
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

void tst_DriftingTimer::timerHeldAtTheInstrumentIsNeverEarly_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("intoSlotMs"); // the timer starts this long into its slot
    QTest::addColumn<int>("heldMs");     // then is held up at the instrument, its count kept
    QTest::addColumn<int>("scans");      // read before the hold-up
    QTest::addColumn<bool>("paced"); // time passes while threads wait; else a clock moved by sleeps
    // Whether an outage after it must set the instrument up again: held up
    // far longer than a measuring time that varies can hide (ten times
    // 75 ms at 1 s, 255 ms at 10 s).
    QTest::addColumn<bool>("setsUpAgain");
    // Each hold-up moves the scans past the end of the slot they were
    // taken in before.
    QTest::newRow("1 s, 955 ms into its slot, held 60 ms") << 1 << 50 << 955 << 60 << 600 << false << false;
    QTest::newRow("1 s, 930 ms into its slot, held 245 ms") << 1 << 50 << 930 << 245 << 600 << false << false;
    QTest::newRow("1 s, measured in 300 ms, 930 ms into its slot, held 120 ms")
        << 1 << 300 << 930 << 120 << 600 << false << false;
    QTest::newRow("1 s, 930 ms into its slot, held 245 ms, time passing while threads wait")
        << 1 << 50 << 930 << 245 << 120 << true << false;
    QTest::newRow("1 s, 900 ms into its slot, held 800 ms") << 1 << 50 << 900 << 800 << 600 << false << true;
    QTest::newRow("10 s, 9.9 s into its slot, held 600 ms") << 10 << 50 << 9900 << 600 << 100 << false << false;
    QTest::newRow("10 s, measured in 2 s, 9.8 s into its slot, held 3 s")
        << 10 << 2000 << 9800 << 3000 << 100 << false << true;
}

// Minutes into a run, the instrument's timer is held up by a fraction of
// an interval (its count and memory kept): every later scan is taken that
// much later than the timer's start would say, and shows as much later as
// a longer measuring time would. No scan is stamped before it was taken,
// none is lost and no slot reported missing; a hold-up longer than the
// beat can place makes a reconnection set the instrument up again.
void tst_DriftingTimer::timerHeldAtTheInstrumentIsNeverEarly()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, intoSlotMs);
    QFETCH(int, heldMs);
    QFETCH(int, scans);
    QFETCH(bool, paced);
    QFETCH(bool, setsUpAgain);
    std::unique_ptr<Clock> clock;
    FastClock* fast = nullptr;
    if (paced) {
        clock = std::make_unique<PacedClock>(20);
    } else {
        auto fastClock = std::make_unique<FastClock>(10000);
        fastClock->setRealEventPolls(Timing::LinePollMs);
        fast = fastClock.get();
        clock = std::move(fastClock);
    }
    ScopedClock installed(clock.get());
    TimedRun run(0, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(intoSlotMs, fast));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    sim->holdTimer(heldMs);
    // Read on, or refused: a hold-up no clock the run follows explains is
    // a timer started anew at another phase, and its scan a failed read.
    int readOn = 0;
    while (readOn < 30 && run.readOne())
        ++readOn;
    const StampCheck check(run, sim);
    const bool proven = run.progress.tracks.first().proven();
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text() << ", missed" << run.timing.grid().missed()
                      << (readOn == 30 ? (proven ? ", read on, still proven" : ", read on, no longer proven")
                                       : QStringLiteral(", refused after %1 scans").arg(readOn));
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0 && run.scans.first() == 0, qPrintable(check.text()));
    QCOMPARE(run.timing.grid().missed(), 0);
    const qint64 intervalMs = interval * 1000;
    QVERIFY2(check.latestMs <= measureMs + heldMs + intervalMs + intervalMs / 2 + 500, qPrintable(check.text()));
    // Held up by well more than the spread a scan's measuring may have
    // either way, the timer is no longer the run's: read on after an
    // outage, its scans would be dated from a start they no longer keep to.
    if (setsUpAgain) {
        QVERIFY(readOn < 30 || !proven);
        {
            AwaitRealEvent realClose(Clock::instance());
            run.driver.Close();
        }
        Clock::instance().sleepMs(4 * interval * 1000);
        const int starts = run.progress.starts;
        RunTiming::TimerStart restarted;
        {
            AwaitRealEvent realLinks(Clock::instance());
            QVERIFY(run.setUp.reopen({&run.driver}, run.stop, &run.timing.grid(), &restarted, &run.progress));
        }
        QCOMPARE(run.progress.starts, starts + 1);
        QCOMPARE(sim->timerStarts(), 2);
    }
}

void tst_DriftingTimer::measuringTimeThatVariesIsReadOn_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("spreadMs"); // the measuring time varies by up to this either way
    QTest::addColumn<int>("ppm");
    QTest::newRow("1 s, measured in 50 ms, 10 ms either way") << 1 << 50 << 10 << 0;
    QTest::newRow("1 s, measured in 300 ms, 10 ms either way, 300 ppm slow") << 1 << 300 << 10 << -300;
    QTest::newRow("10 s, measured in 2 s, 55 ms either way, 300 ppm fast") << 10 << 2000 << 55 << 300;
    // Many channels autoranging, or checking for an open thermocouple,
    // vary by more than a clock's readings.
    QTest::newRow("1 s, measured in 100 ms, 50 ms either way") << 1 << 100 << 50 << 0;
    QTest::newRow("1 s, measured in 300 ms, 50 ms either way, 300 ppm fast") << 1 << 300 << 50 << 300;
    QTest::newRow("10 s, measured in 2 s, 100 ms either way, 300 ppm slow") << 10 << 2000 << 100 << -300;
    QTest::newRow("10 s, measured in 2 s, 200 ms either way") << 10 << 2000 << 200 << 0;
}

// An instrument whose measuring time varies from scan to scan by as much
// as the run allows (more than a clock's whole milliseconds, as one that
// answers a question while it stores a scan may): every count that looks
// just after a scan must have shown still finds it, the run reads on for
// an hour without a gap and nothing early, and a link dropped for some
// intervals reads on.
void tst_DriftingTimer::measuringTimeThatVariesIsReadOn()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, spreadMs);
    QFETCH(int, ppm);
    FastThenPaced clock(10000, 1);
    clock.fast().setRealEventPolls(Timing::LinePollMs);
    ScopedClock installed(&clock);
    TimedRun run(ppm, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    sim->setMeasureSpreadMs(spreadMs);
    QVERIFY(run.start(0, &clock.fast()));
    const int scans = 3600 / interval;
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    QVERIFY(run.progress.tracks.first().proven());
    QVERIFY(run.dropLink(4 * interval, &clock));
    QCOMPARE(run.progress.starts, 1);
    for (int i = 0; i < 9; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("after the outage, scan %1").arg(i)));
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << check.text() << ", missed" << run.timing.grid().missed();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0, qPrintable(check.text()));
    QCOMPARE(run.timing.grid().missed(), 0);
}

void tst_DriftingTimer::lateWakeUpsNeverEarlyAfterAnOutage_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("mostLateMs"); // every wait wakes up to this late
    QTest::addColumn<int>("scans");      // read before the outage
    QTest::addColumn<int>("outage");     // intervals
    QTest::newRow("1 s, up to 100 ms late") << 1 << 50 << 100 << 40 << 4;
    QTest::newRow("1 s, up to 300 ms late") << 1 << 50 << 300 << 40 << 4;
    QTest::newRow("1 s, measured in 300 ms, up to 300 ms late") << 1 << 300 << 300 << 40 << 3;
    QTest::newRow("2 s, up to 300 ms late, 1 interval out") << 2 << 50 << 300 << 20 << 1;
    QTest::newRow("10 s, up to 300 ms late") << 10 << 50 << 300 << 8 << 2;
}

// A healthy timer on a PC whose waits all wake up late, through an outage:
// none of its scans is stamped before the instrument took it, none is
// skipped, and the outage either reads on with every slot kept or sets the
// instrument up again with its slots reported. Which of the two it came to
// is logged: a sighting of the next scan as wide as the late wakes make it
// cannot tell a timer held up from the run's own, and the run then sets up
// again rather than risk an early stamp.
void tst_DriftingTimer::lateWakeUpsNeverEarlyAfterAnOutage()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, mostLateMs);
    QFETCH(int, scans);
    QFETCH(int, outage);
    LateWakes clock(20, mostLateMs);
    ScopedClock installed(&clock);
    TimedRun run(0, interval, measureMs);
    QVERIFY(run.listen());
    Sim1586A* sim = run.server.as<Sim1586A>();
    QVERIFY(run.start(0, nullptr));
    for (int i = 0; i < scans; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("scan %1").arg(i)));
    QVERIFY(run.dropLink(outage * interval, nullptr));
    const bool readOn = run.progress.starts == 1;
    for (int i = 0; i < outage + 3; ++i)
        QVERIFY2(run.readOne(), qPrintable(QStringLiteral("after the outage, scan %1").arg(i)));
    const StampCheck check(run, sim);
    qInfo().noquote() << QTest::currentDataTag() << ":" << (readOn ? "read on" : "set up again") << ","
                      << check.text() << ", missed" << run.timing.grid().missed();
    QVERIFY2(check.early == 0, qPrintable(check.text()));
    QVERIFY2(check.skipped == 0, qPrintable(check.text()));
    QCOMPARE(sim->timerStarts(), readOn ? 1 : 2);
    if (readOn)
        QCOMPARE(run.timing.grid().missed(), 0);
    else
        QVERIFY(run.timing.grid().missed() >= outage);
}

void tst_DriftingTimer::stampsOfARunBehindItsTimer_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("answerMs"); // each answer begins this long after its question, its bytes at 9600 baud
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("rate"); // time passes this many times faster than real time
    QTest::newRow("8 channels, answers after 300 ms") << 8 << 300 << 30 << 1;
    QTest::newRow("8 channels, answers after 200 ms") << 8 << 200 << 30 << 1;
    QTest::newRow("32 channels, answers after 300 ms") << 32 << 300 << 30 << 1;
    QTest::newRow("32 channels, answers after 200 ms") << 32 << 200 << 30 << 1;
    QTest::newRow("8 channels, answers after 300 ms, 5 min five times faster") << 8 << 300 << 300 << 5;
}

// A 1586A on a serial line that answers slowly, read through the run's own
// acquisition: a count, the read and its proof take longer than the timer's
// interval, so the run falls behind, and its counts show each scan later
// and later after it was taken, until they show two at once. No scan is
// stamped before the instrument took it. Each lies at the end of the
// interval its latest taking lies in, as the counts place it (its
// measuring time and a count's answer time after it), or, where only the
// answers of its counts bound it, by no more than the slowest count's
// answer and the newest scan a count shows (an interval before its
// question) allow: the stamp of one such scan makes the next no later, and
// the lateness never grows with the run.
void tst_DriftingTimer::stampsOfARunBehindItsTimer()
{
    QFETCH(int, channels);
    QFETCH(int, answerMs);
    QFETCH(int, slotCount);
    QFETCH(int, rate);
    constexpr int kInterval = 1;
    constexpr int kMeasurePerChannelMs = 10;
    PacedClock clock(rate);
    ScopedClock installed(&clock);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto* sim = MeasuringFluke::make(kMeasurePerChannelMs, SerialAnswers::kAtOnce);
    SimServer server(sim);
    QVERIFY(server.openPty(dir.filePath(QStringLiteral("ttyFLUKE"))));
    RunInstrumentSetUp::Run asked = untilStopped(kFluke, 0, kInterval);
    asked.devices[0].SignalMode = QStringLiteral("串口");
    asked.devices[0].IP_COM = server.ptyPath();
    asked.devices[0].Port_BaudRate = QStringLiteral("9600");
    QStringList units;
    asked.channels.clear();
    for (int c = 0; c < channels; ++c) {
        // The 1586A's input channels: 101-120, then 201-220.
        const int number = c < 20 ? 101 + c : 201 + c - 20;
        units << QStringLiteral("℃");
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(number);
        asked.channels << channel;
    }
    asked.configs = {config(asked.devices.first().ChannelConfig, kFluke, units)};
    for (int c = 0; c < channels; ++c)
        asked.configs[0].ChannelNumber[c] = QString::number(c < 20 ? 101 + c : 201 + c - 20);
    asked.start = clock.now();
    asked.end = asked.start.addSecs(slotCount * kInterval);
    RunInstrumentSetUp setUp(asked);
    TimedCounts driver;
    // Set up at once; the run's own exchanges answer slowly.
    QCOMPARE(setUp.prepare(&driver, 0), RunInstrumentSetUp::Step::Done);
    sim->setFaults(SerialAnswers::faults(answerMs));
    RunAcquisition acquisition(
        RunAcquisition::Settings{{&driver}, &setUp, kInterval, false, asked.start, asked.end, {QStringLiteral("run")}});
    QList<int> scans;
    QList<QDateTime> stamps;
    connect(&acquisition, &RunAcquisition::sample, this, [&](const QDateTime& time, const QStringList& values) {
        scans << scanOf(values);
        stamps << time;
    });
    acquisition.run();
    driver.Close();
    QVERIFY(acquisition.completed());
    QCOMPARE(acquisition.progress().starts, 1);
    QCOMPARE(scans.size(), slotCount);
    QList<qint64> after;
    QStringList text;
    for (int i = 0; i < scans.size(); ++i) {
        QCOMPARE(scans.at(i), i);
        const QDateTime taken = sim->takenAt(scans.at(i), 1);
        QVERIFY(taken.isValid());
        after << taken.msecsTo(stamps.at(i));
        text << QString::number(after.last());
    }
    const qint64 intervalMs = kInterval * 1000;
    const qint64 measureMs = channels * kMeasurePerChannelMs;
    const qint64 worst = *std::max_element(after.begin(), after.end());
    const QString all = QStringLiteral("stamp - taking, ms: %1; slowest count %2 ms")
                            .arg(text.join(QLatin1Char(' ')))
                            .arg(driver.slowestMs());
    qInfo().noquote() << QTest::currentDataTag() << ": worst" << worst << "ms, last" << after.last() << "ms";
    QVERIFY2(*std::min_element(after.begin(), after.end()) >= 0, qPrintable(all));
    // The clocks' pairing, a whole millisecond of each reading, the
    // measuring time's spread and the drift the run allows. A first scan
    // whose latest taking, as the start's answer and the first counts
    // place it, lay past the end of its interval is stamped at the end of
    // the next: the stamps after it come back within the drift, and lie no
    // later than it.
    // The last scan of the run has no later one for a count to show: only
    // the count that first showed it bounds it, a read's time after it.
    const qint64 allowanceMs = 100;
    const qint64 worstBeforeLast = *std::max_element(after.begin(), after.end() - 1);
    QVERIFY2(worstBeforeLast <= std::max(after.first(), intervalMs + measureMs + driver.slowestMs() + allowanceMs),
             qPrintable(all));
    // A lateness the counts left on some scans is not carried on to the
    // rest: most of the second half lies as far from its taking as most of
    // the first.
    const auto median = [](QList<qint64> ms) {
        std::sort(ms.begin(), ms.end());
        return ms.at(ms.size() / 2);
    };
    QVERIFY2(median(after.mid(after.size() / 2)) <= median(after.mid(0, after.size() / 2)) + 50, qPrintable(all));
}

QTEST_MAIN(tst_DriftingTimer)
#include "tst_DriftingTimer.moc"
