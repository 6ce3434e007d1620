// Following an instrument's timer from the counts the run asks: a timer
// modelled here on its own (a phase, a rate and a measuring time after
// which each scan shows in its memory), sighted as the run sights it,
// questions going out and answers coming back some milliseconds later.
#include <QtTest>

#include "RunTiming.h"
#include "TimerTrack.h"

#include <cmath>

namespace {
// A timer that takes scan k at phaseMs + k x periodMs and stores it
// measureMs later (and up to 2 ms more), counted `count` scans (0:
// until stopped). From `pausedAtMs` on it takes no scan for `pauseMs`, and
// then takes them again at the same rate from where it stopped, its
// measuring time `dropMs` shorter from then on (the showing moves by the
// difference only, and less than the taking).
struct Timer
{
    double phaseMs;
    double periodMs;
    double measureMs = 0;
    qint64 count = 0;
    double pausedAtMs = HUGE_VAL;
    double pauseMs = 0;
    // The measuring time varies from scan to scan by up to this either way.
    double spreadMs = 0;
    double dropMs = 0;

    bool held(qint64 scan) const { return phaseMs + scan * periodMs >= pausedAtMs; }
    double at(qint64 scan) const { return phaseMs + scan * periodMs + (held(scan) ? pauseMs : 0.0); }
    double shows(qint64 scan) const
    {
        return at(scan) + measureMs - (held(scan) ? dropMs : 0.0) + (scan * 7) % 3
            + spreadMs * (double((scan * 7919) % 201) / 100.0 - 1.0);
    }
    qint64 shownBy(double ms) const { return scansBy(ms, &Timer::shows); }
    qint64 takenBy(double ms) const { return scansBy(ms, &Timer::at); }
    qint64 scansBy(double ms, double (Timer::*moment)(qint64) const) const
    {
        qint64 low = 0;
        qint64 high = count > 0 ? count : qint64(1) << 40;
        while (low < high) {
            const qint64 mid = low + (high - low) / 2;
            if ((this->*moment)(mid) <= ms)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }
};

// Counts asked as the acquisition asks them: about every half second, at
// no fixed phase to the timer, answered 1 to 40 ms later.
struct Asking
{
    qint64 ms;
    int step = 0;

    struct Count
    {
        qint64 sentMs;
        qint64 answeredMs;
        qint64 shown;
    };
    Count next(const Timer& timer)
    {
        ms += 500 + (step * 37) % 61;
        const qint64 answered = ms + 1 + (step * 13) % 40;
        const double countedAt = ms + (answered - ms) * ((step % 3) / 2.0);
        ++step;
        const Count count{ms, answered, timer.shownBy(countedAt)};
        ms = answered;
        return count;
    }
};

// A busy PC asking a slow instrument: every wait wakes up to `mostLateMs`
// late (a different lateness each time), and every question is answered
// `answerMs` after it went out, the instrument looking at its memory just
// before it answers.
struct BusyPc
{
    qint64 ms;
    int mostLateMs;
    int answerMs;
    quint32 wakes = 0;

    void sleep(qint64 waitMs) { ms += waitMs + (wakes++ * 2654435761u) % quint32(mostLateMs + 1); }
    Asking::Count ask(const Timer& timer)
    {
        const Asking::Count count{ms, ms + answerMs, timer.shownBy(double(ms + answerMs))};
        ms = count.answeredMs;
        return count;
    }
};
} // namespace

class tst_TimerTrack : public QObject
{
    Q_OBJECT

private slots:
    void followsTheTimer_data();
    void followsTheTimer();
    void clockPastTheAllowance_data();
    void clockPastTheAllowance();
    void timerThatStopsOrJumpsIsNotExplained_data();
    void timerThatStopsOrJumpsIsNotExplained();
    void countedTimerThatFinished();
    void measuringTimeThatVaries_data();
    void measuringTimeThatVaries();
    void holdUpHiddenBetweenCounts_data();
    void holdUpHiddenBetweenCounts();
    void stopCountsAgainAfterALateScan_data();
    void stopCountsAgainAfterALateScan();
};

void tst_TimerTrack::followsTheTimer_data()
{
    QTest::addColumn<int>("ppm"); // the instrument's clock: fast above 0
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("startedLateMs"); // the timer started this long after the start went out
    QTest::addColumn<int>("measureMs");     // each scan shows this long after it was taken
    QTest::newRow("500 ppm slow, 1 s") << -500 << 1 << 30 << 0;
    QTest::newRow("300 ppm slow, 1 s") << -300 << 1 << 5 << 0;
    QTest::newRow("50 ppm slow, 1 s, measured in 50 ms") << -50 << 1 << 0 << 50;
    QTest::newRow("on time, 1 s, measured in 300 ms") << 0 << 1 << 12 << 300;
    QTest::newRow("50 ppm fast, 1 s, measured in 900 ms") << 50 << 1 << 40 << 900;
    QTest::newRow("300 ppm fast, 2 s, measured in 300 ms") << 300 << 2 << 3 << 300;
    QTest::newRow("300 ppm slow, 5 s, measured in 2 s") << -300 << 5 << 3 << 2000;
    QTest::newRow("500 ppm fast, 10 s") << 500 << 10 << 20 << 0;
    QTest::newRow("500 ppm fast, 10 s, measured in 2 s") << 500 << 10 << 20 << 2000;
}

// A day of scans, a count asked about every half second: every count is
// explained, the bounds of each scan's showing hold the moment it shows,
// its latest taking is never before it was taken nor, however long the
// run, more than its measuring time and half an interval after it (or, at
// a short interval, than a hold-up the counts asked this seldom cannot
// see), a count one off fits no more, and after the day the scan half a minute ahead is
// known as closely as the spread of its measuring time lets the counts
// place it (the beat within that spread either way, the scan within it
// again), not a beat that widens with the run.
void tst_TimerTrack::followsTheTimer()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, startedLateMs);
    QFETCH(int, measureMs);
    const double intervalMs = interval * 1000.0;
    const qint64 sentMs = 100000;
    const qint64 answeredMs = sentMs + 45;
    const Timer timer{double(sentMs + startedLateMs), intervalMs / (1.0 + ppm * 1e-6), double(measureMs)};
    TimerTrack track;
    track.start(sentMs, answeredMs, interval);
    Asking asking{answeredMs};
    qint64 latestAfter = 0;
    while (asking.ms < sentMs + 86400000) {
        const Asking::Count count = asking.next(timer);
        QVERIFY2(track.follow(count.sentMs, count.answeredMs, count.shown) == TimerTrack::Sighting::Explained,
                 qPrintable(QStringLiteral("count %1 asked at %2 ms").arg(count.shown).arg(count.sentMs)));
        const qint64 next = count.shown;
        QVERIFY2(track.earliestShown(next) <= timer.shows(next) && timer.shows(next) <= track.latestShown(next),
                 qPrintable(QStringLiteral("scan %1 shows at %2, outside %3..%4")
                                .arg(next)
                                .arg(timer.shows(next), 0, 'f', 1)
                                .arg(track.earliestShown(next))
                                .arg(track.latestShown(next))));
        if (next > 0) {
            const qint64 last = next - 1;
            const qint64 after = track.latestTaken(last) - qint64(std::ceil(timer.at(last)));
            QVERIFY2(after >= 0,
                     qPrintable(QStringLiteral("scan %1 taken %2 ms after its latest").arg(last).arg(-after)));
            latestAfter = std::max(latestAfter, after);
        }
        QVERIFY(track.fewestShownBy(count.sentMs) <= count.shown && count.shown <= track.mostShownBy(count.answeredMs));
    }
    qInfo().noquote() << QTest::currentDataTag() << ": latest taking up to" << latestAfter << "ms after the scan's";
    // A count that first shows a scan is answered after the showing by up
    // to the 560 ms between two counts and two answer times (the count
    // before may have looked at the memory as it went out, this one just
    // before it answered), and a showing strays 2 ms; a hold-up could have
    // hidden in that much, and every later scan is dated as if held up by
    // it, past a bound of the showing that may itself lie the measuring
    // time's spread after it.
    const double firstAnswerAfterMs = 2 + 560 + 2 * 40 + TimerTrack::spreadAllowanceMs(qint64(intervalMs));
    QVERIFY2(latestAfter <= measureMs + std::max(intervalMs / 2, firstAnswerAfterMs),
             qPrintable(QString::number(latestAfter)));
    QVERIFY(track.proven());
    // Midway between two showings: exactly this many shown, not one more or less.
    const qint64 next = timer.shownBy(asking.ms);
    const qint64 mid = qint64(timer.shows(next) - timer.periodMs / 2);
    const qint64 ahead = timer.shownBy(mid + 30 * timer.periodMs);
    QVERIFY(track.fits(mid, mid + 20, timer.shownBy(mid)));
    QVERIFY(!track.fits(mid, mid + 20, timer.shownBy(mid) + 1));
    QVERIFY(!track.fits(mid, mid + 20, timer.shownBy(mid) - 1));
    const qint64 width = track.latestShown(ahead) - track.earliestShown(ahead);
    QVERIFY2(width <= 4 * TimerTrack::spreadAllowanceMs(qint64(intervalMs)) + qint64(intervalMs) / 100,
             qPrintable(QStringLiteral("%1 ms").arg(width)));
}

void tst_TimerTrack::clockPastTheAllowance_data()
{
    QTest::addColumn<int>("ppm");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::newRow("550 ppm slow, 1 s") << -550 << 1 << 0;
    QTest::newRow("600 ppm slow, 1 s, measured in 300 ms") << -600 << 1 << 300;
    QTest::newRow("1000 ppm slow, 1 s") << -1000 << 1 << 0;
    QTest::newRow("1000 ppm slow, 5 s, measured in 2 s") << -1000 << 5 << 2000;
    QTest::newRow("1000 ppm fast, 1 s") << 1000 << 1 << 0;
    QTest::newRow("1000 ppm fast, 10 s, measured in 300 ms") << 1000 << 10 << 300;
    QTest::newRow("4000 ppm slow, 1 s") << -4000 << 1 << 0;
    QTest::newRow("4000 ppm fast, 10 s") << 4000 << 10 << 0;
}

// A clock further off than the run allows. Eight hours of counts: some
// count once shows it, the track says so once and is no longer proven; no
// count is refused as no timer's (no read fails), and at no moment does a
// scan's latest taking fall before it was taken, nor further after it than
// its measuring time and an interval however long the run.
void tst_TimerTrack::clockPastTheAllowance()
{
    QFETCH(int, ppm);
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    const double intervalMs = interval * 1000.0;
    const qint64 sentMs = 100000;
    const Timer timer{double(sentMs + 2), intervalMs / (1.0 + ppm * 1e-6), double(measureMs)};
    TimerTrack track;
    track.start(sentMs, sentMs + 4, interval);
    Asking asking{sentMs + 4};
    int pastAllowance = 0;
    qint64 latestAfter = 0;
    while (asking.ms < sentMs + 8 * 3600000) {
        const Asking::Count count = asking.next(timer);
        QVERIFY2(count.shown >= track.fewestShownBy(count.sentMs - qint64(intervalMs)),
                 qPrintable(QStringLiteral("count %1 at %2 ms short of the track's")
                                .arg(count.shown)
                                .arg(count.sentMs)));
        const TimerTrack::Sighting sighting = track.follow(count.sentMs, count.answeredMs, count.shown);
        QVERIFY2(sighting != TimerTrack::Sighting::Unexplained,
                 qPrintable(QStringLiteral("count %1 at %2 ms").arg(count.shown).arg(count.sentMs)));
        if (sighting == TimerTrack::Sighting::PastAllowance)
            ++pastAllowance;
        if (count.shown > 0) {
            const qint64 last = count.shown - 1;
            const qint64 after = track.latestTaken(last) - qint64(std::ceil(timer.at(last)));
            QVERIFY2(after >= 0,
                     qPrintable(QStringLiteral("scan %1 taken %2 ms after its latest").arg(last).arg(-after)));
            latestAfter = std::max(latestAfter, after);
        }
    }
    qInfo().noquote() << QTest::currentDataTag() << ": latest taking up to" << latestAfter << "ms after the scan's";
    QCOMPARE(pastAllowance, 1);
    QVERIFY(!track.proven());
    QVERIFY2(latestAfter <= measureMs + intervalMs, qPrintable(QString::number(latestAfter)));
}

void tst_TimerTrack::timerThatStopsOrJumpsIsNotExplained_data()
{
    QTest::addColumn<double>("pause"); // intervals the timer stops for, from about a minute in
    QTest::addColumn<int>("measureMs");
    QTest::newRow("stopped for good") << 1e9 << 0;
    QTest::newRow("stopped for 3 intervals") << 3.0 << 300;
    QTest::newRow("stopped for 1.5 intervals") << 1.5 << 50;
}

// A timer stopped, or started again at another phase, from outside: none
// that runs on at a steady rate gives its counts. The track says so before
// the first scan of the other phase could be stamped: no timer gives them,
// or only a clock past the allowance (the track no longer proven, its scans
// then dated no earlier than the counts that show them); until then it
// stays proven and no latest taking falls before its scan's.
void tst_TimerTrack::timerThatStopsOrJumpsIsNotExplained()
{
    QFETCH(double, pause);
    QFETCH(int, measureMs);
    const qint64 sentMs = 100000;
    Timer timer{double(sentMs + 2), 1000.0, double(measureMs)};
    timer.pausedAtMs = sentMs + 60500;
    timer.pauseMs = pause * timer.periodMs;
    TimerTrack track;
    track.start(sentMs, sentMs + 4, 1);
    Asking asking{sentMs + 4};
    for (;;) {
        const Asking::Count count = asking.next(timer);
        QVERIFY2(asking.ms < timer.pausedAtMs + 10000, "not told in ten intervals");
        const bool shortOfTrack = count.shown < track.fewestShownBy(count.sentMs - 1000);
        const TimerTrack::Sighting sighting = track.follow(count.sentMs, count.answeredMs, count.shown);
        if (shortOfTrack || sighting == TimerTrack::Sighting::Unexplained)
            break;
        if (sighting == TimerTrack::Sighting::PastAllowance) {
            QVERIFY(!track.proven());
            // Followed on, the scans of the other phase are dated no earlier
            // than they were taken.
            for (qint64 until = asking.ms + 10000; asking.ms < until;) {
                const Asking::Count later = asking.next(timer);
                if (track.follow(later.sentMs, later.answeredMs, later.shown) == TimerTrack::Sighting::Unexplained)
                    break;
                if (later.shown > 0)
                    QVERIFY2(track.latestTaken(later.shown - 1) >= timer.at(later.shown - 1),
                             qPrintable(QString::number(later.shown - 1)));
            }
            break;
        }
        QVERIFY(track.proven());
        if (count.shown > 0) {
            // The first scan after the pause is not read before this is told.
            QVERIFY2(timer.at(count.shown - 1) < timer.pausedAtMs, qPrintable(QString::number(count.shown)));
            QVERIFY(track.latestTaken(count.shown - 1) >= timer.at(count.shown - 1));
        }
    }
}

// A counted timer takes no scan after its last: a count that stays at its
// end says nothing of where a next one would have fallen.
void tst_TimerTrack::countedTimerThatFinished()
{
    Timer timer{1010.0, 1000.0 / (1.0 - 300e-6), 30.0, 20};
    TimerTrack track;
    track.start(1000, 1030, 1, 20);
    for (qint64 ms = 1100; ms < 60000; ms += 480) {
        QVERIFY2(track.follow(ms, ms + 15, timer.shownBy(ms + 7)) == TimerTrack::Sighting::Explained,
                 qPrintable(QString::number(ms)));
    }
    QVERIFY(!track.fits(60000, 60010, 21));
    QCOMPARE(track.fewestShownBy(60000), qint64(20));
}

void tst_TimerTrack::measuringTimeThatVaries_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("spreadMs"); // either way
    QTest::addColumn<bool>("steady");  // within 5 ms and half a percent of the interval
    QTest::newRow("1 s, 2 ms either way") << 1 << 100 << 2 << true;
    QTest::newRow("1 s, 50 ms either way") << 1 << 100 << 50 << false;
    QTest::newRow("10 s, 30 ms either way") << 10 << 2000 << 30 << true;
    QTest::newRow("10 s, 200 ms either way") << 10 << 2000 << 200 << false;
}

// A measuring time that varies from scan to scan, for two hours: every
// count is explained and no latest taking falls before its scan's. Where
// it varies little, the window in which the next scan shows stays as
// narrow as that, a small part of the interval; where it varies more, the
// window is what the allowance leaves.
void tst_TimerTrack::measuringTimeThatVaries()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, spreadMs);
    QFETCH(bool, steady);
    const double intervalMs = interval * 1000.0;
    const qint64 sentMs = 100000;
    Timer timer{double(sentMs + 3), intervalMs, double(measureMs)};
    timer.spreadMs = spreadMs;
    TimerTrack track;
    track.start(sentMs, sentMs + 20, interval);
    Asking asking{sentMs + 20};
    while (asking.ms < sentMs + 2 * 3600000) {
        const Asking::Count count = asking.next(timer);
        QVERIFY2(track.follow(count.sentMs, count.answeredMs, count.shown) == TimerTrack::Sighting::Explained,
                 qPrintable(QStringLiteral("count %1 asked at %2 ms").arg(count.shown).arg(count.sentMs)));
        if (count.shown > 0)
            QVERIFY(track.latestTaken(count.shown - 1) >= timer.at(count.shown - 1));
    }
    QVERIFY(track.proven());
    QCOMPARE(track.steady(), steady);
    const qint64 next = timer.shownBy(asking.ms);
    const qint64 window = track.showingWindowMs(next);
    QVERIFY(track.earliestShown(next) <= timer.shows(next) && timer.shows(next) <= track.latestShown(next));
    if (steady)
        QVERIFY2(window * 8 < intervalMs, qPrintable(QString::number(window)));
    else
        QCOMPARE(window, track.latestShown(next) - track.earliestShown(next));
}

void tst_TimerTrack::holdUpHiddenBetweenCounts_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("heldMs"); // the timer held up by this much at a scan ...
    QTest::addColumn<int>("dropMs"); // ... as its measuring time drops by this much
    QTest::addColumn<int>("mostLateMs");
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<int>("outageMs"); // no count goes out for this long, some scans in
    QTest::newRow("1 s, no hold-up") << 1 << 50 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("1 s, no hold-up, waits up to 300 ms late, answered in 300 ms")
        << 1 << 300 << 0 << 0 << 300 << 300 << 0;
    QTest::newRow("1 s, held 120 ms") << 1 << 50 << 120 << 0 << 0 << 0 << 0;
    QTest::newRow("1 s, held 120 ms, waits up to 300 ms late") << 1 << 300 << 120 << 0 << 300 << 0 << 0;
    QTest::newRow("1 s, held 250 ms as measuring drops 150 ms, waits up to 300 ms late, answered in 300 ms")
        << 1 << 300 << 250 << 150 << 300 << 300 << 0;
    QTest::newRow("10 s, no hold-up, waits up to 300 ms late, answered in 300 ms")
        << 10 << 2000 << 0 << 0 << 300 << 300 << 0;
    QTest::newRow("10 s, held 500 ms, waits up to 300 ms late") << 10 << 2000 << 500 << 0 << 300 << 0 << 0;
    // A backlog: the scans a count shows at once showed long before it.
    QTest::newRow("1 s, 5 s without counts") << 1 << 50 << 0 << 0 << 0 << 0 << 5000;
    QTest::newRow("10 s, 40 s without counts, waits up to 300 ms late, answered in 300 ms")
        << 10 << 2000 << 0 << 0 << 300 << 300 << 40000;
    // Held by about an eighth of the interval as the measuring time drops
    // by twice its spread: the showing moves by more than the beat allows,
    // but the counts that could see it go out late.
    for (const int measure : {500, 600}) {
        for (const int held : {1130, 1190, 1250, 1280}) {
            for (const int answer : {0, 300}) {
                QTest::addRow("10 s, measured in %d ms, held %d ms as it drops 500 ms, waits up to 300 ms late, "
                              "answered in %d ms",
                              measure, held, answer)
                    << 10 << measure << held << 500 << 300 << answer << 0;
            }
        }
    }
    // Held far longer: the counts show a clock past the allowance, and a
    // stop must count no scan as the run's that no count has shown yet.
    for (const int outage : {0, 30000})
        QTest::addRow("10 s, measured in 600 ms, held 3000 ms as it drops 500 ms, waits up to 300 ms late, "
                      "answered in 300 ms, %d s without counts",
                      outage / 1000)
            << 10 << 600 << 3000 << 500 << 300 << 300 << outage;
    QTest::newRow("1 s, measured in 300 ms, held 300 ms as it drops 150 ms, waits up to 300 ms late, answered in 300 ms")
        << 1 << 300 << 300 << 150 << 300 << 300 << 0;
}

// The run asks its counts when the acquisition does (each wait waking up
// late), its first scan watched every 10 ms, a scan read once a count
// holds it and dated once a later count has shown the next. A hold-up at
// the instrument that no count sees (the count that could have gone out
// late, or its answer slow) may leave the beat where it was: the answers
// of the counts still bound the taking, and no latest taking of a scan
// read falls before it was taken.
// A read the track refuses is a reconnection, never early either, and a
// stop would count no scan taken after it as the run's. Scans kept through
// a spell without counts are not dated at the answer that showed them all.
void tst_TimerTrack::holdUpHiddenBetweenCounts()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, heldMs);
    QFETCH(int, dropMs);
    QFETCH(int, mostLateMs);
    QFETCH(int, answerMs);
    QFETCH(int, outageMs);
    const double intervalMs = interval * 1000.0;
    const qint64 heldAt = 60;
    const qint64 sentMs = 100000;
    BusyPc pc{sentMs, mostLateMs, answerMs};
    Timer timer{double(sentMs + 3), intervalMs, double(measureMs)};
    timer.pausedAtMs = timer.phaseMs + heldAt * intervalMs - intervalMs / 2;
    timer.pauseMs = heldMs;
    timer.dropMs = dropMs;
    // The start, and the answer after it that proves it.
    const Asking::Count proof = pc.ask(timer);
    TimerTrack track;
    track.start(sentMs, proof.answeredMs, interval);
    track.sight(proof.sentMs, proof.answeredMs, proof.shown);
    Asking::Count without = proof;
    for (;;) {
        pc.sleep(10);
        const Asking::Count count = pc.ask(timer);
        if (count.shown > 0) {
            track.sight(without.sentMs, without.answeredMs, without.shown);
            track.sight(count.sentMs, count.answeredMs, count.shown);
            break;
        }
        without = count;
    }
    qint64 latestAfter = 0;
    qint64 earlyMs = 0;
    qint64 early = 0;
    qint64 read = 0;
    qint64 dated = 0;
    // Each scan read is dated once a later count has shown a scan after
    // it, as the acquisition does (the rest at the end).
    const auto date = [&](bool all) {
        for (; dated < read && (all || track.sightedAfter(dated)); ++dated) {
            const qint64 after = track.latestTaken(dated) - qint64(std::ceil(timer.at(dated)));
            if (after < 0) {
                ++early;
                earlyMs = std::max(earlyMs, -after);
            }
            latestAfter = std::max(latestAfter, after);
        }
    };
    QString end = QStringLiteral("read on");
    while (read < heldAt + 20 && end == QLatin1String("read on")) {
        qint64 askedMs = -1;
        for (;;) {
            pc.sleep(RunTiming::nextCountIn(&track, read, pc.ms, askedMs));
            const Asking::Count count = pc.ask(timer);
            askedMs = count.sentMs;
            if (count.shown < track.fewestShownBy(count.sentMs - qint64(intervalMs))) {
                end = QStringLiteral("refused short at scan %1").arg(read);
                break;
            }
            const TimerTrack::Sighting sighting = track.follow(count.sentMs, count.answeredMs, count.shown);
            if (sighting == TimerTrack::Sighting::Unexplained) {
                end = QStringLiteral("refused at scan %1").arg(read);
                break;
            }
            // A stop now would count no scan taken after it as the run's,
            // and would read or report every one taken before it.
            QVERIFY2(track.fewestTakenBy(count.answeredMs) <= timer.takenBy(double(count.answeredMs)),
                     qPrintable(QStringLiteral("at scan %1").arg(read)));
            QVERIFY2(track.mostTakenBy(count.answeredMs) >= timer.takenBy(double(count.answeredMs)),
                     qPrintable(QStringLiteral("at scan %1: %2 taken, the track allows %3")
                                    .arg(read)
                                    .arg(timer.takenBy(double(count.answeredMs)))
                                    .arg(track.mostTakenBy(count.answeredMs))));
            if (count.shown > read)
                break;
        }
        if (end != QLatin1String("read on"))
            break;
        // The read goes out and is answered as the count was.
        pc.ms += answerMs;
        ++read;
        date(false);
        if (read == heldAt / 2)
            pc.ms += outageMs;
    }
    date(true);
    qInfo().noquote() << QTest::currentDataTag() << ":" << end << (track.proven() ? "(proven)" : "(not proven)")
                      << ", early" << early << "by up to" << earlyMs << "ms, latest taking up to" << latestAfter
                      << "ms after the scan's";
    QVERIFY2(early == 0, qPrintable(QStringLiteral("%1 early by up to %2 ms").arg(early).arg(earlyMs)));
    // Nor later than the model's bound, or than that answer: a count goes
    // out at least every 500 ms (waking up late), a read after it.
    QVERIFY2(latestAfter <= measureMs + std::max(intervalMs / 2, 500.0 + mostLateMs + 2 * answerMs),
             qPrintable(QString::number(latestAfter)));
}

void tst_TimerTrack::stopCountsAgainAfterALateScan_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("measureMs");
    QTest::addColumn<int>("heldMs");
    QTest::newRow("1 s, held 1.5 s") << 1 << 50 << 1500;
    QTest::newRow("10 s, held 3 s") << 10 << 300 << 3000;
}

// A timer held up just as the run stops, by more than the counts before
// could see: the track then takes the scan that was due for one taken by
// the stop. The counts after the stop, as the acquisition asks them, show
// it late: the track refuses them (the acquisition then reads no further,
// the rest a reported gap), or no longer counts the scan as taken by the
// stop (the acquisition counts the run's scans again with each).
void tst_TimerTrack::stopCountsAgainAfterALateScan()
{
    QFETCH(int, interval);
    QFETCH(int, measureMs);
    QFETCH(int, heldMs);
    const double intervalMs = interval * 1000.0;
    const qint64 sentMs = 100000;
    constexpr qint64 kHeld = 20;
    Timer timer{double(sentMs + 3), intervalMs, double(measureMs)};
    timer.pausedAtMs = timer.phaseMs + kHeld * intervalMs - intervalMs / 2;
    timer.pauseMs = heldMs;
    // Answered at once, every wait on time.
    BusyPc pc{sentMs, 0, 0};
    const Asking::Count proof = pc.ask(timer);
    TimerTrack track;
    track.start(sentMs, proof.answeredMs, interval);
    qint64 askedMs = -1;
    while (pc.ms < timer.pausedAtMs) {
        pc.sleep(RunTiming::nextCountIn(&track, track.fewestShownBy(pc.ms), pc.ms, askedMs));
        const Asking::Count count = pc.ask(timer);
        askedMs = count.sentMs;
        QVERIFY(track.follow(count.sentMs, count.answeredMs, count.shown) != TimerTrack::Sighting::Unexplained);
    }
    QVERIFY(track.proven());
    // Stopped once the track takes the held scan for one taken, before it
    // was.
    const qint64 stopMs = track.latestTaken(kHeld) + 1;
    QVERIFY2(stopMs < timer.at(kHeld), qPrintable(QStringLiteral("%1 %2").arg(stopMs).arg(timer.at(kHeld))));
    QCOMPARE(track.fewestTakenBy(stopMs), kHeld + 1);
    QCOMPARE(timer.takenBy(double(stopMs)), kHeld);
    pc.ms = std::max(pc.ms, stopMs);
    QString outcome = QStringLiteral("refused");
    for (;;) {
        pc.sleep(RunTiming::nextCountIn(&track, kHeld, pc.ms, askedMs));
        const Asking::Count count = pc.ask(timer);
        askedMs = count.sentMs;
        if (track.follow(count.sentMs, count.answeredMs, count.shown) == TimerTrack::Sighting::Unexplained)
            break;
        if (count.shown > kHeld) {
            outcome = QStringLiteral("counted again");
            QCOMPARE(track.fewestTakenBy(stopMs), kHeld);
            break;
        }
    }
    qInfo().noquote() << QTest::currentDataTag() << ":" << outcome;
}

QTEST_APPLESS_MAIN(tst_TimerTrack)
#include "tst_TimerTrack.moc"
