// The sterilisation cycle the acquisition simulators play: its shape, its
// hold and the F value a run of it yields, worked out by hand.
#include "profile/SimProfile.h"

#include <QTest>

#include <cmath>

class tst_SimProfile : public QObject
{
    Q_OBJECT
private slots:
    void shape_data();
    void shape();
    void holdAndFValue_data();
    void holdAndFValue();
    void channelsHoldApartAndCarryNoise();
};

static SimProfile::Cycle cycle(double hold, double ramp, double holdTime, double cool, double scale)
{
    SimProfile::Cycle c;
    c.ambient = 25.0;
    c.hold = hold;
    c.rampMinutes = ramp;
    c.holdMinutes = holdTime;
    c.coolMinutes = cool;
    c.spread = 0.0;
    c.noise = 0.0;
    c.timeScale = scale;
    return c;
}

void tst_SimProfile::shape_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("expected");
    // Ramp 10 min from 25 to 125 (10 ℃ a minute), hold 15 min, cool 10 min.
    QTest::newRow("before the start: ambient") << 1.0 << qint64(-60000) << 25.0;
    QTest::newRow("at the start") << 1.0 << qint64(0) << 25.0;
    QTest::newRow("half way up") << 1.0 << qint64(5 * 60000) << 75.0;
    QTest::newRow("hold reached") << 1.0 << qint64(10 * 60000) << 125.0;
    QTest::newRow("inside the hold") << 1.0 << qint64(17 * 60000) << 125.0;
    QTest::newRow("last moment of the hold") << 1.0 << qint64(25 * 60000) << 125.0;
    QTest::newRow("half way down") << 1.0 << qint64(30 * 60000) << 75.0;
    QTest::newRow("cooled") << 1.0 << qint64(35 * 60000) << 25.0;
    QTest::newRow("long after") << 1.0 << qint64(90 * 60000) << 25.0;
    // Ten process minutes a minute: the same cycle in 3.5 minutes.
    QTest::newRow("scaled: half way up after 30 s") << 10.0 << qint64(30000) << 75.0;
    QTest::newRow("scaled: holding after 2 min") << 10.0 << qint64(120000) << 125.0;
    QTest::newRow("scaled: cooled after 3.5 min") << 10.0 << qint64(210000) << 25.0;
}

void tst_SimProfile::shape()
{
    QFETCH(double, scale);
    QFETCH(qint64, elapsedMs);
    QFETCH(double, expected);
    const SimProfile p(cycle(125.0, 10, 15, 10, scale));
    QCOMPARE(p.temperature(3, elapsedMs), expected);
    QCOMPARE(p.cycleMs(), qint64(35 * 60000 / scale));
}

void tst_SimProfile::holdAndFValue_data()
{
    QTest::addColumn<double>("hold");
    QTest::addColumn<double>("holdMinutes");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("holdSeconds"); // of instrument time
    QTest::addColumn<double>("f0");       // minutes
    // No ramp and no cool-down: the cycle is its hold. F0 = Σ Δt·10^((T−121.1)/10)
    // over readings one second apart, each standing for the second before it.
    // 131.1 ℃ counts 10 minutes a minute: 5 min give 50.
    QTest::newRow("131.1 ℃ for 5 min") << 131.1 << 5.0 << 1.0 << 300 << 50.0;
    // 121.1 ℃ counts one for one; 30 process minutes at twice the pace last
    // 15 minutes of the run, and the run's F0 is 15.
    QTest::newRow("121.1 ℃ for 30 min at time scale 2") << 121.1 << 30.0 << 2.0 << 900 << 15.0;
    // 124.1 ℃: 10^0.3 = 1.99526 a minute; 20 process minutes at time scale
    // 10 are 2 minutes of the run: 3.99052.
    QTest::newRow("124.1 ℃ for 20 min at time scale 10") << 124.1 << 20.0 << 10.0 << 120 << 3.99052;
}

void tst_SimProfile::holdAndFValue()
{
    QFETCH(double, hold);
    QFETCH(double, holdMinutes);
    QFETCH(double, scale);
    QFETCH(int, holdSeconds);
    QFETCH(double, f0);
    SimProfile p(cycle(hold, 0, holdMinutes, 0, scale));
    int atHold = 0;
    double maxT = 0.0;
    double f = 0.0;
    for (int s = 1; s <= holdSeconds + 120; ++s) {
        const double t = p.readingAt(1, s * 1000LL);
        maxT = qMax(maxT, t);
        if (std::fabs(t - hold) < 1e-9)
            ++atHold;
        f += (1.0 / 60.0) * std::pow(10.0, (t - 121.1) / 10.0);
    }
    QCOMPARE(maxT, hold);
    QCOMPARE(atHold, holdSeconds);
    QVERIFY2(std::fabs(f - f0) < 1e-4, qPrintable(QString::number(f, 'f', 6)));
}

void tst_SimProfile::channelsHoldApartAndCarryNoise()
{
    SimProfile::Cycle c = cycle(122.0, 10, 15, 10, 1);
    c.spread = 0.5;
    c.noise = 0.05;
    SimProfile p(c);
    // Offsets step by the golden ratio: channel 1 holds 0.5·(2·0.618034 − 1)
    // = +0.118034 above the hold, channel 2 0.5·(2·0.236068 − 1) = −0.263932.
    QVERIFY(std::fabs(p.temperature(1, 15 * 60000) - 122.118034) < 1e-6);
    QVERIFY(std::fabs(p.temperature(2, 15 * 60000) - 121.736068) < 1e-6);
    double low = 1e9, high = -1e9;
    for (int ch = 1; ch <= 69; ++ch) {
        const double t = p.temperature(ch, 15 * 60000);
        low = qMin(low, t);
        high = qMax(high, t);
    }
    QVERIFY(low >= 121.5 && high <= 122.5);
    QVERIFY(high - low > 0.9); // the band is used, so the ranking has a spread
    // Noise stays within its peak and is not the same reading twice.
    double first = p.readingAt(1, 15 * 60000);
    bool moved = false;
    for (int i = 0; i < 50; ++i) {
        const double r = p.readingAt(1, 15 * 60000);
        QVERIFY(std::fabs(r - 122.118034) <= 0.05 + 1e-9);
        moved = moved || r != first;
    }
    QVERIFY(moved);
}

QTEST_GUILESS_MAIN(tst_SimProfile)
#include "tst_SimProfile.moc"
