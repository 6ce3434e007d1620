// Following an instrument's timer from the counts the run asks: a timer
// modelled here on its own (a phase and a rate), sighted as the run sights
// it, questions going out and answers coming back some milliseconds later.
#include <QtTest>

#include "TimerTrack.h"

#include <cmath>

namespace {
// A timer that takes scan k at phaseMs + k x periodMs, counted `count` scans
// (0: until stopped).
struct Timer
{
    double phaseMs;
    double periodMs;
    qint64 count = 0;

    qint64 takenBy(double ms) const
    {
        if (ms < phaseMs)
            return 0;
        const qint64 taken = qint64(std::floor((ms - phaseMs) / periodMs)) + 1;
        return count > 0 ? std::min(taken, count) : taken;
    }
    double at(qint64 scan) const { return phaseMs + scan * periodMs; }
};
}

class tst_TimerTrack : public QObject
{
    Q_OBJECT

private slots:
    void followsTheTimer_data();
    void followsTheTimer();
    void countedTimerThatFinished();
};

void tst_TimerTrack::followsTheTimer_data()
{
    QTest::addColumn<int>("ppm"); // the instrument's clock: fast above 0
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("startedLateMs"); // the timer started this long after the start went out
    QTest::newRow("500 ppm slow, 1 s") << -500 << 1 << 30;
    QTest::newRow("300 ppm slow, 1 s") << -300 << 1 << 5;
    QTest::newRow("50 ppm slow, 1 s") << -50 << 1 << 0;
    QTest::newRow("on time, 1 s") << 0 << 1 << 12;
    QTest::newRow("50 ppm fast, 1 s") << 50 << 1 << 40;
    QTest::newRow("300 ppm fast, 2 s") << 300 << 2 << 3;
    QTest::newRow("500 ppm fast, 10 s") << 500 << 10 << 20;
}

// A day of scans, a count asked about every half second and answered 1 to
// 40 ms later: every count fits, the scans' bounds hold the moments they
// are taken, a count one off fits no more, and after the day the scan half
// a minute ahead is known within a small part of an interval.
void tst_TimerTrack::followsTheTimer()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, startedLateMs);
    const double intervalMs = interval * 1000.0;
    const qint64 sentMs = 100000;
    const qint64 answeredMs = sentMs + 45;
    const Timer timer{double(sentMs + startedLateMs), intervalMs / (1.0 + ppm * 1e-6)};
    TimerTrack track;
    track.start(sentMs, answeredMs, interval);
    const qint64 day = 86400000;
    qint64 ms = answeredMs;
    int step = 0;
    while (ms < sentMs + day) {
        // Questions at no fixed phase to the timer: half a second and some.
        ms += 500 + (step * 37) % 61;
        const qint64 answered = ms + 1 + (step * 13) % 40;
        const double answeredAt = ms + (answered - ms) * ((step % 3) / 2.0);
        const qint64 taken = timer.takenBy(answeredAt);
        QVERIFY2(track.sight(ms, answered, taken),
                 qPrintable(QStringLiteral("count %1 asked at %2 ms").arg(taken).arg(ms)));
        QVERIFY2(track.earliest(taken) <= timer.at(taken) && timer.at(taken) <= track.latest(taken),
                 qPrintable(QStringLiteral("scan %1 at %2 outside %3..%4")
                                .arg(taken)
                                .arg(timer.at(taken), 0, 'f', 1)
                                .arg(track.earliest(taken))
                                .arg(track.latest(taken))));
        QVERIFY(track.fewestBy(ms) <= taken && taken <= track.mostBy(answered));
        ms = answered;
        ++step;
    }
    // Midway between two scans: exactly this many taken, not one more or less.
    const qint64 next = timer.takenBy(ms);
    const qint64 mid = qint64(timer.at(next) - timer.periodMs / 2);
    const qint64 ahead = timer.takenBy(mid + 30 * timer.periodMs);
    QVERIFY(track.fits(mid, mid + 20, timer.takenBy(mid)));
    QVERIFY(!track.fits(mid, mid + 20, timer.takenBy(mid) + 1));
    QVERIFY(!track.fits(mid, mid + 20, timer.takenBy(mid) - 1));
    const qint64 width = track.latest(ahead) - track.earliest(ahead);
    QVERIFY2(width * 8 < intervalMs, qPrintable(QStringLiteral("%1 ms").arg(width)));
}

// A counted timer takes no scan after its last: a count that stays at its
// end says nothing of where a next one would have fallen.
void tst_TimerTrack::countedTimerThatFinished()
{
    const Timer timer{1010.0, 1000.0 / (1.0 - 300e-6), 20};
    TimerTrack track;
    track.start(1000, 1030, 1, 20);
    for (qint64 ms = 1100; ms < 60000; ms += 480) {
        QVERIFY2(track.sight(ms, ms + 15, timer.takenBy(ms + 7)), qPrintable(QString::number(ms)));
    }
    QVERIFY(!track.fits(60000, 60010, 21));
    QCOMPARE(track.fewestBy(60000), qint64(20));
}

QTEST_APPLESS_MAIN(tst_TimerTrack)
#include "tst_TimerTrack.moc"
