#include <QtTest>

#include "ClockStepWatch.h"
#include "common/Clock.h"

#include <QTimeZone>

namespace {
// Readings of both clocks: the monotonic moment and how far the wall clock
// has been set since the start (ms).
struct Reading
{
    qint64 monotonicMs;
    qint64 setByMs;
};
}
Q_DECLARE_METATYPE(QList<Reading>)

// A clock whose monotonic time moves on between two readings, as when the
// thread is held up between them.
class HeldUpClock : public Clock
{
public:
    void sleepMs(int) override {}
    qint64 monotonicMs() const override { return m_reads++ == 0 ? 1000 : 1000 + m_heldUpMs; }
    QDateTime now() const override { return m_wall; }

    QDateTime m_wall;
    qint64 m_heldUpMs = 0;
    mutable int m_reads = 0;
};

class tst_ClockStepWatch : public QObject
{
    Q_OBJECT

private slots:
    void stepsTold_data();
    void stepsTold();
    void daylightSavingIsNoStep();
    void readingsThatDoNotPairAreLeftOut();
};

void tst_ClockStepWatch::stepsTold_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<Reading>>("readings");
    QTest::addColumn<QList<qint64>>("told");
    QTest::newRow("a day without a step") << 1 << QList<Reading>{{1000, 0}, {3600000, 0}, {86400000, 0}}
                                          << QList<qint64>{};
    QTest::newRow("back 30 s, then forward 30 s")
        << 1 << QList<Reading>{{10000, 0}, {20000, -30000}, {21000, -30000}, {40000, 0}, {41000, 0}}
        << QList<qint64>{-30000, 30000};
    QTest::newRow("back 5 s, less than an interval of 10 s but more than 2 s")
        << 10 << QList<Reading>{{10000, -5000}, {20000, -5000}} << QList<qint64>{-5000};
    QTest::newRow("forward 1.5 s at 1 s: more than an interval")
        << 1 << QList<Reading>{{10000, 1500}} << QList<qint64>{1500};
    QTest::newRow("forward 1.5 s at 10 s: less than both") << 10 << QList<Reading>{{10000, 1500}}
                                                           << QList<qint64>{};
    QTest::newRow("2 s exactly at 10 s: not more than 2 s") << 10 << QList<Reading>{{10000, -2000}}
                                                           << QList<qint64>{};
    QTest::newRow("small steps adding up, told once they part by more")
        << 1 << QList<Reading>{{10000, 600}, {20000, 1200}, {30000, 1800}} << QList<qint64>{1200};
    QTest::newRow("set back further than the run has lasted")
        << 10 << QList<Reading>{{5000, -3600000}, {6000, -3600000}} << QList<qint64>{-3600000};
}

void tst_ClockStepWatch::stepsTold()
{
    QFETCH(int, interval);
    QFETCH(QList<Reading>, readings);
    QFETCH(QList<qint64>, told);
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 50));  // the run crosses midnight
    const qint64 startMs = 123456;
    ClockStepWatch watch;
    QCOMPARE(watch.step(start.addSecs(60), startMs), qint64(0));  // not watching yet
    watch.reset(start, startMs, interval);
    QList<qint64> steps;
    for (const Reading& r : readings) {
        const qint64 step = watch.step(start.addMSecs(r.monotonicMs + r.setByMs), startMs + r.monotonicMs);
        if (step != 0)
            steps << step;
    }
    QCOMPARE(steps, told);
}

void tst_ClockStepWatch::daylightSavingIsNoStep()
{
    // Summer time begins: the local clock leaps from 02:00 to 03:00 while no
    // instant is skipped.
    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    const QDateTime start(QDate(2026, 3, 29), QTime(1, 59, 0), berlin);
    ClockStepWatch watch;
    watch.reset(start, 0, 1);
    const QDateTime later = start.addSecs(120);
    QCOMPARE(later.time().hour(), 3);
    QCOMPARE(watch.step(later, 120000), qint64(0));
    QCOMPARE(watch.step(later.toLocalTime(), 120000), qint64(0));
}

void tst_ClockStepWatch::readingsThatDoNotPairAreLeftOut()
{
    // A thread held up between its readings sees the wall clock part from
    // the monotonic one by the hold-up: no step. Read promptly, a step is.
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0));
    HeldUpClock clock;
    ClockStepWatch watch;
    watch.reset(start, 0, 1);
    clock.m_wall = start.addMSecs(1000 + 3000);
    clock.m_heldUpMs = 3000;
    QCOMPARE(watch.check(clock), qint64(0));
    clock.m_reads = 0;
    clock.m_heldUpMs = 0;
    clock.m_wall = start.addMSecs(1000 - 30000);
    QCOMPARE(watch.check(clock), qint64(-30000));
}

QTEST_APPLESS_MAIN(tst_ClockStepWatch)
#include "tst_ClockStepWatch.moc"
