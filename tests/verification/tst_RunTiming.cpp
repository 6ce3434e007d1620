#include <QtTest>

#include "RunTiming.h"

namespace {
const QDateTime kOrigin = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 0));
// The start on the monotonic clock: time since boot, unrelated to the wall.
const qint64 kOriginMs = 7654321;
}

class tst_RunTiming : public QObject
{
    Q_OBJECT

private slots:
    void clockedSlots_data();
    void clockedSlots();
    void clockedRunReachesItsEnd_data();
    void clockedRunReachesItsEnd();
    void timedScansDatedNoEarlierThanTaken_data();
    void timedScansDatedNoEarlierThanTaken();
    void countedScansEachFindASlot_data();
    void countedScansEachFindASlot();
    void clockedSlotsFromTheAskedPeriod_data();
    void clockedSlotsFromTheAskedPeriod();
    void restartedTimersKeepEveryScanOfTheRun_data();
    void restartedTimersKeepEveryScanOfTheRun();
    void restartedTimerStampsStayOnTheGrid_data();
    void restartedTimerStampsStayOnTheGrid();
};

void tst_RunTiming::clockedSlots_data()
{
    QTest::addColumn<int>("span");  // seconds from the start to the requested end
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("count");
    QTest::newRow("10:00:00 to 10:01:00 at 10 s") << 60 << 10 << qint64(7);
    // The last sample falls at or after the end.
    QTest::newRow("10:00:00 to 10:01:05 at 10 s") << 65 << 10 << qint64(8);
    QTest::newRow("end before the next interval") << 5 << 10 << qint64(2);
    QTest::newRow("end at the start: until stopped") << 0 << 10 << qint64(2147483647);
    QTest::newRow("end before the start: until stopped") << -60 << 10 << qint64(2147483647);
    QTest::newRow("interval 0 counts as 1 s") << 3 << 0 << qint64(4);
}

void tst_RunTiming::clockedSlots()
{
    QFETCH(int, span);
    QFETCH(int, interval);
    QFETCH(qint64, count);
    QCOMPARE(RunTiming::clockedSlots(kOrigin, kOrigin, kOrigin.addSecs(span), interval), count);
}

void tst_RunTiming::clockedRunReachesItsEnd_data()
{
    // The run really starts a little after the second it was asked to start
    // on (the wait for it ends once that has passed). The last sample falls
    // at or after the requested end, on time or late.
    QTest::addColumn<int>("span");   // seconds from the requested start to the end
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("lateMs"); // the real start after the requested one
    QTest::addColumn<qint64>("count");
    const struct
    {
        int span;
        int interval;
        qint64 count;
    } runs[] = {{60, 1, 61}, {61, 10, 8}, {121, 2, 62}, {3600, 1, 3601}, {3601, 5, 722}};
    for (const auto& run : runs) {
        for (int late : {0, 10, 500})
            QTest::addRow("%d s at %d s, started %d ms late", run.span, run.interval, late)
                << run.span << run.interval << late << run.count;
    }
    // Late by more than a second (a slow wake-up): the end is still reached.
    QTest::newRow("60 s at 1 s, started 1.5 s late") << 60 << 1 << 1500 << qint64(60);
    // Started after the second before the end: one more sample after it.
    QTest::newRow("1 s at 1 s, started 500 ms late") << 1 << 1 << 500 << qint64(2);
}

void tst_RunTiming::clockedRunReachesItsEnd()
{
    QFETCH(int, span);
    QFETCH(int, interval);
    QFETCH(int, lateMs);
    QFETCH(qint64, count);
    const QDateTime started = kOrigin.addMSecs(lateMs);
    const QDateTime end = kOrigin.addSecs(span);
    QCOMPARE(RunTiming::clockedSlots(kOrigin, started, end, interval), count);
    const QDateTime last = started.addSecs((count - 1) * interval);
    QVERIFY(last >= end);
    // And not a sample more than it takes.
    QVERIFY(last.addSecs(-interval) < end);
}

void tst_RunTiming::timedScansDatedNoEarlierThanTaken_data()
{
    // Moments (ms after the start) by which the instruments' timers were
    // known to run: the first at the start of acquisition, any later one
    // after a reconnection; then how many scans were read after each.
    QTest::addColumn<QList<qint64>>("knownAt");
    QTest::addColumn<QList<int>>("scans");
    QTest::addColumn<QStringList>("stamps");
    QTest::addColumn<int>("missed");
    QTest::newRow("known at once") << QList<qint64>{40} << QList<int>{3}
                                   << QStringList{"10:00:10", "10:00:20", "10:00:30"} << 0;
    // The start went out in the first interval, the answer came in the
    // second: the scans may have been taken there, so they are dated so.
    QTest::newRow("known only in the next interval") << QList<qint64>{10200} << QList<int>{2}
                                                     << QStringList{"10:00:20", "10:00:30"} << 1;
    QTest::newRow("restarted late in slot 9")
        << QList<qint64>{40, 98800} << QList<int>{2, 2}
        << QStringList{"10:00:10", "10:00:20", "10:01:40", "10:01:50"} << 7;
    // Scans begun inside a slot that holds its sample take the next one.
    QTest::newRow("restarted inside a slot sampled already")
        << QList<qint64>{40, 15000} << QList<int>{2, 1} << QStringList{"10:00:10", "10:00:20", "10:00:30"} << 0;
}

void tst_RunTiming::timedScansDatedNoEarlierThanTaken()
{
    QFETCH(QList<qint64>, knownAt);
    QFETCH(QList<int>, scans);
    QFETCH(QStringList, stamps);
    QFETCH(int, missed);
    RunTiming timing;
    timing.begin(RunTiming::Moment{kOrigin, kOriginMs}, 10, 1000, SampleGrid::Stamp::IntervalEnd);
    QStringList got;
    for (int i = 0; i < knownAt.size(); ++i) {
        timing.timerStarted({kOriginMs + knownAt.at(i), kOriginMs + knownAt.at(i)});
        for (int k = 0; k < scans.at(i); ++k) {
            QDateTime stamp;
            QVERIFY(timing.placeScan(stamp));
            got << stamp.toString(QStringLiteral("hh:mm:ss"));
        }
    }
    QCOMPARE(got, stamps);
    QCOMPARE(timing.grid().missed(), missed);
}

void tst_RunTiming::countedScansEachFindASlot_data()
{
    // When the instruments, their timers started just after 10:00:00 for
    // three scans, were known to run (ms after the start).
    QTest::addColumn<qint64>("knownAt");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("stamps");
    QTest::newRow("known at once") << qint64(40) << "10:00:00" << QStringList{"10:00:10", "10:00:20", "10:00:30"};
    // A slow answer (a busy machine, several instruments on slow links):
    // the scans may each have been taken an interval later than they were
    // due, and are dated so; the third still has its slot, and none is
    // missing before the first.
    QTest::newRow("known in the next interval")
        << qint64(10200) << "10:00:10" << QStringList{"10:00:20", "10:00:30", "10:00:40"};
    QTest::newRow("known two intervals on")
        << qint64(25000) << "10:00:20" << QStringList{"10:00:30", "10:00:40", "10:00:50"};
}

void tst_RunTiming::countedScansEachFindASlot()
{
    QFETCH(qint64, knownAt);
    QFETCH(QString, start);
    QFETCH(QStringList, stamps);
    RunTiming timing;
    const RunTiming::Moment begun =
        timing.beginScans(RunTiming::Moment{kOrigin, kOriginMs}, {kOriginMs, kOriginMs + knownAt}, 10, stamps.size());
    QCOMPARE(begun.wall.toString(QStringLiteral("hh:mm:ss")), start);
    QStringList got;
    QDateTime stamp;
    for (int k = 0; k < stamps.size(); ++k) {
        QVERIFY2(timing.placeScan(stamp), qPrintable(got.join(' ')));
        got << stamp.toString(QStringLiteral("hh:mm:ss"));
    }
    QCOMPARE(got, stamps);
    QCOMPARE(timing.grid().missed(), 0);
    QVERIFY(timing.grid().ended());
    // The instruments take no more: a further scan has no slot.
    QVERIFY(!timing.placeScan(stamp));
}

void tst_RunTiming::clockedSlotsFromTheAskedPeriod_data()
{
    // Seconds after the asked start: the end asked for and the real start
    // (a set-up may outlast a short run).
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("startedMs");
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("count");
    QTest::newRow("started 3 s after a 5-s run's end: one sample") << 5 << 8000 << 1 << qint64(1);
    QTest::newRow("started on the end: one sample") << 5 << 5000 << 1 << qint64(1);
    QTest::newRow("started 10 min after the end: one sample") << 60 << 660000 << 10 << qint64(1);
    QTest::newRow("started just before the end: the end reached") << 5 << 4900 << 1 << qint64(2);
    QTest::newRow("end at the asked start, started late: until stopped") << 0 << 3000 << 1 << qint64(2147483647);
    QTest::newRow("end before the asked start, started late: until stopped")
        << -60 << 1000 << 10 << qint64(2147483647);
}

// A fixed run stays fixed however late it really starts; only one asked
// without an end runs until stopped.
void tst_RunTiming::clockedSlotsFromTheAskedPeriod()
{
    QFETCH(int, end);
    QFETCH(int, startedMs);
    QFETCH(int, interval);
    QFETCH(qint64, count);
    QCOMPARE(RunTiming::clockedSlots(kOrigin, kOrigin.addMSecs(startedMs), kOrigin.addSecs(end), interval), count);
}

void tst_RunTiming::restartedTimersKeepEveryScanOfTheRun_data()
{
    // A run of ten slots of 10 s; slots 0 and 1 hold their samples. The
    // timers restarted: when the start went out and when the answer after
    // it came back (ms after the start).
    QTest::addColumn<qint64>("sentMs");
    QTest::addColumn<qint64>("answeredMs");
    QTest::addColumn<int>("scans");   // placed until the timers take no more of the run
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("missed");
    QTest::newRow("answered at once") << qint64(25000) << qint64(25040) << 8 << "10:00:30" << "10:01:40" << 0;
    // It may have got to its start only then: dated from it, the last scan
    // lands past the run's last slot, and is kept.
    QTest::newRow("answered in the next slot") << qint64(29500) << qint64(30300) << 8 << "10:00:40" << "10:01:50"
                                               << 1;
    QTest::newRow("answered three slots on") << qint64(25000) << qint64(55000) << 8 << "10:01:00" << "10:02:10" << 3;
    // Told the eight scans left when its set-up began in slot 2: the last
    // is taken past the end, and is not the run's.
    QTest::newRow("start went out a slot after the set-up began")
        << qint64(31000) << qint64(31040) << 7 << "10:00:40" << "10:01:40" << 1;
    QTest::newRow("restarted after the end") << qint64(105000) << qint64(105040) << 0 << "" << "" << 8;
}

void tst_RunTiming::restartedTimersKeepEveryScanOfTheRun()
{
    QFETCH(qint64, sentMs);
    QFETCH(qint64, answeredMs);
    QFETCH(int, scans);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, missed);
    RunTiming timing;
    timing.begin(RunTiming::Moment{kOrigin, kOriginMs}, 10, 10, SampleGrid::Stamp::IntervalEnd);
    timing.timerStarted({kOriginMs, kOriginMs});
    QDateTime stamp;
    QVERIFY(timing.placeScan(stamp));
    QVERIFY(timing.placeScan(stamp));
    timing.timerStarted({kOriginMs + sentMs, kOriginMs + answeredMs});
    QStringList got;
    while (!timing.scansEnded()) {
        QVERIFY2(timing.placeScan(stamp), qPrintable(got.join(' ')));
        got << stamp.toString(QStringLiteral("hh:mm:ss"));
    }
    QCOMPARE(got.size(), scans);
    QCOMPARE(got.value(0), first);
    QCOMPARE(got.value(got.size() - 1), last);
    // One an interval after the other.
    for (int i = 1; i < got.size(); ++i)
        QCOMPARE(QTime::fromString(got.at(i - 1)).secsTo(QTime::fromString(got.at(i))), 10);
    QVERIFY(!timing.placeScan(stamp));
    QVERIFY(timing.grid().ended());
    QCOMPARE(timing.grid().missed(), missed);
}

void tst_RunTiming::restartedTimerStampsStayOnTheGrid_data()
{
    // A run of 10 s slots; two scans read, then the instrument's timer is
    // started again. The answer that proved the start came this long before
    // slot 6 began (10:01:00): each scan was taken by then, 5 ms for the
    // timer's own step, plus whole intervals.
    QTest::addColumn<int>("answeredBeforeMs");
    QTest::addColumn<QString>("first"); // its first scan's stamp
    QTest::newRow("two seconds before") << 2000 << "10:01:00.000";
    // The timer's track may put the latest taking past the answer by the
    // clocks' pairing (25 ms) and readings (10), a hold-up the measuring
    // time's spread hides (four times 5 + 50 + 200 ms) and an interval's
    // drift of the widest clock followed (50): a start answered closer to
    // its slot's end takes the next slots, so that its stamps keep to the
    // grid however the track's bound moves.
    QTest::newRow("1106 ms before") << 1106 << "10:01:00.000";
    QTest::newRow("1105 ms before") << 1105 << "10:01:10.000";
    QTest::newRow("a second before") << 1000 << "10:01:10.000";
    QTest::newRow("30 ms before") << 30 << "10:01:10.000";
    QTest::newRow("5 ms before") << 5 << "10:01:10.000";
    QTest::newRow("50 ms after") << -50 << "10:01:10.000";
}

// Scans of a timer whose rate is known are stamped at the end of the slot
// they were taken in at the latest, each an interval after the one before,
// never before they were taken: on the grid, wherever in its slot the timer
// started.
void tst_RunTiming::restartedTimerStampsStayOnTheGrid()
{
    QFETCH(int, answeredBeforeMs);
    QFETCH(QString, first);
    RunTiming timing;
    timing.begin(RunTiming::Moment{kOrigin, kOriginMs}, 10, 20, SampleGrid::Stamp::IntervalEnd);
    timing.timerStarted({kOriginMs, kOriginMs});
    QDateTime stamp;
    QVERIFY(timing.placeScan(stamp, kOriginMs + 5));
    QVERIFY(timing.placeScan(stamp, kOriginMs + 10005));
    const qint64 answered = kOriginMs + 60000 - answeredBeforeMs;
    timing.timerStarted({answered - 40, answered});
    QStringList got;
    for (int k = 0; k < 4; ++k) {
        const qint64 takenBy = answered + 5 + k * 10000;
        QVERIFY(timing.placeScan(stamp, takenBy));
        got << stamp.toString(QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY2(stamp >= timing.grid().wallAt(takenBy), qPrintable(got.join(' ')));
    }
    QCOMPARE(got.first(), first);
    for (int k = 1; k < got.size(); ++k)
        QCOMPARE(QTime::fromString(got.at(k - 1), QStringLiteral("hh:mm:ss.zzz"))
                     .msecsTo(QTime::fromString(got.at(k), QStringLiteral("hh:mm:ss.zzz"))),
                 10000);
}

QTEST_MAIN(tst_RunTiming)
#include "tst_RunTiming.moc"
