/*
 * Checks FValueCalculator against hand-worked values for its accumulated per-channel value, when
 * accumulation starts, reset and bad input. The accumulates rows all fit interval/60 × 10^((T −
 * T0)/z) added per reading once accumulation is on, kept per channel. The startModes rows cover
 * the ways accumulation can switch on: at once, or when the highest, lowest or mean reading is
 * strictly above the threshold, with unreadable probes skipped. The remaining slots cover reset(),
 * a sample of the wrong width and a default-constructed calculator.
 */
#include <QtTest>

#include <limits>

#include "FValueCalculator.h"

using Samples = QVector<QVector<double>>;
// Registers the alias with Qt's metatype system, so QFETCH can pull a column of this type out of
// the data tables.
Q_DECLARE_METATYPE(Samples)

// Expected values were worked out by hand (powers of ten from tables), never
// with the class under test.
class tst_FValueCalculator : public QObject
{
    Q_OBJECT

private slots:
    void accumulates_data();
    void accumulates();
    void startModes_data();
    void startModes();
    void resetStartsAgain();
    void wrongSampleSizeIsIgnored();
};

// Builds count samples with a single channel each, all holding the same reading, so one channel
// sees a steady temperature.
static QVector<QVector<double>> constant(double value, int count)
{
    return QVector<QVector<double>>(count, QVector<double>{value});
}

void tst_FValueCalculator::accumulates_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("calcMode");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<Samples>("samples");
    // After sample i (1-based) of checkAt, channel j shows expected[i][j].
    QTest::addColumn<QVector<int>>("checkAt");
    QTest::addColumn<QStringList>("expected");

    const QString whole = QStringLiteral("整个验证周期");
    const QString f0 = QStringLiteral("湿热灭菌F0");
    // 10 s is a sixth of a minute at T0, so each reading adds 0.1667: one reading shows 0.17 and
    // six show 1.00.
    QTest::newRow("F0 at T0, 10 s") << f0 << 121.0 << 10.0 << 10 << whole << 0.0 << "℃"
                                    << constant(121.0, 6) << QVector<int>{1, 6}
                                    << QStringList{"0.17", "1.00"};
    QTest::newRow("F0 10 above T0, 60 s") << f0 << 121.0 << 10.0 << 60 << whole << 0.0 << "℃"
                                          << constant(131.0, 3) << QVector<int>{1, 2, 3}
                                          << QStringList{"10.00", "20.00", "30.00"};
    QTest::newRow("F0 10 below T0, 60 s") << f0 << 121.0 << 10.0 << 60 << whole << 0.0 << "℃"
                                          << constant(111.0, 10) << QVector<int>{1, 10}
                                          << QStringList{"0.10", "1.00"};
    // 10 above T0 with z 20 gives 10^0.5 = 3.162 a reading, hence 3.16, 6.32 and 9.49 after
    // rounding.
    QTest::newRow("FH 180") << QStringLiteral("干热灭菌FH") << 170.0 << 20.0 << 60 << whole << 0.0
                            << "℃" << constant(180.0, 3) << QVector<int>{1, 2, 3}
                            << QStringList{"3.16", "6.32", "9.49"};
    // Each 1 s reading at 10 above T0 adds 10/60, so 30 readings reach 5.00 and 60 reach 10.00.
    QTest::newRow("A0 90, 1 s") << QStringLiteral("巴氏灭菌A0") << 80.0 << 10.0 << 1 << whole << 0.0
                                << "℃" << constant(90.0, 60) << QVector<int>{30, 60}
                                << QStringList{"5.00", "10.00"};
    QTest::newRow("F0 in fahrenheit") << f0 << 121.0 << 10.0 << 10 << whole << 0.0 << "℉"
                                      << constant(249.8, 6) << QVector<int>{6}
                                      << QStringList{"1.00"};
    // The mean must be strictly above 121, so 120 and 121 add nothing. 121.5 both starts it and
    // counts, adding 10^0.05 = 1.122. 119 then adds 10^-0.2 = 0.631, giving 1.75.
    QTest::newRow("mean above 121") << f0 << 121.0 << 10.0 << 60 << QStringLiteral("平均温度>xx")
                                    << 121.0 << "℃"
                                    << Samples{{120.0}, {121.0}, {121.5}, {119.0}}
                                    << QVector<int>{1, 2, 3, 4}
                                    << QStringList{"0.00", "0.00", "1.12", "1.75"};
    // Sample 1 has mean 120.5, so neither channel runs. Sample 2 has mean 121.5, which starts
    // both, and each adds its own value: 10^-0.1 = 0.79 for 120 and 10^0.2 = 1.58 for 123.
    QTest::newRow("two channels, mean starts both")
        << f0 << 121.0 << 10.0 << 60 << QStringLiteral("平均温度>xx") << 121.0 << "℃"
        << Samples{{119.0, 122.0}, {120.0, 123.0}} << QVector<int>{1, 2}
        << QStringList{"0.00,0.00", "0.79,1.58"};
    const double open = std::numeric_limits<double>::quiet_NaN();
    // The open probe adds nothing and has no F while open; F of 131 ℃ at
    // 60 s is 10 a reading.
    QTest::newRow("open probe, then read again") << f0 << 121.0 << 10.0 << 60 << whole << 0.0 << "℃"
                                                 << Samples{{121.0, 131.0}, {121.0, open}, {121.0, 131.0}}
                                                 << QVector<int>{1, 2, 3}
                                                 << QStringList{"1.00,10.00", "2.00,nan", "3.00,20.00"};
    // With the freeze-drying type, every expected value stays 0.00, whatever T0 and z are given.
    QTest::newRow("freeze drying") << QStringLiteral("冻干验证") << 0.0 << 0.0 << 60 << whole << 0.0
                                   << "℃" << constant(-40.0, 3) << QVector<int>{1, 3}
                                   << QStringList{"0.00", "0.00"};
    QTest::newRow("freeze drying with T0 and z typed")
        << QStringLiteral("冻干验证") << 121.0 << 10.0 << 60 << whole << 0.0 << "℃"
        << constant(121.0, 3) << QVector<int>{3} << QStringList{"0.00"};
    // A z of 0 and a pressure unit both leave the value at 0.00, where 130 or 131 ℃ would
    // otherwise add to it.
    QTest::newRow("z of 0 gives no value") << f0 << 121.0 << 0.0 << 60 << whole << 0.0 << "℃"
                                           << constant(130.0, 2) << QVector<int>{2}
                                           << QStringList{"0.00"};
    QTest::newRow("no temperature unit") << f0 << 121.0 << 10.0 << 60 << whole << 0.0 << "kPa"
                                         << constant(131.0, 2) << QVector<int>{2}
                                         << QStringList{"0.00"};
}

// Feeds the samples one at a time and compares the channels, formatted with two decimals and
// joined by commas, after each sample listed in checkAt.
void tst_FValueCalculator::accumulates()
{
    QFETCH(QString, type);
    QFETCH(double, t0);
    QFETCH(double, z);
    QFETCH(int, interval);
    QFETCH(QString, calcMode);
    QFETCH(double, threshold);
    QFETCH(QString, unit);
    QFETCH(Samples, samples);
    QFETCH(QVector<int>, checkAt);
    QFETCH(QStringList, expected);

    // The channel count comes from the first sample, so every row needs at least one sample.
    FValueCalculator calc(type, t0, z, interval, calcMode, threshold, unit, samples.first().size());
    int next = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const QVector<double>& f = calc.addSample(samples.at(i));
        // checkAt must be ascending, because next only ever moves forward past each checkpoint it
        // matches.
        if (next < checkAt.size() && checkAt.at(next) == i + 1) {
            QStringList texts;
            for (double v : f)
                texts << QString::number(v, 'f', 2);
            QCOMPARE(texts.join(','), expected.at(next));
            ++next;
        }
    }
    // Fails if a checkpoint was never reached, for example a number beyond the sample count or one
    // given out of order.
    QCOMPARE(next, checkAt.size());
}

void tst_FValueCalculator::startModes_data()
{
    QTest::addColumn<QString>("calcMode");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<Samples>("samples");
    // Number of the first sample that starts the accumulation, 0 for none.
    QTest::addColumn<int>("startsAt");

    QTest::newRow("whole cycle") << QStringLiteral("整个验证周期") << 500.0 << "℃"
                                 << Samples{{20.0}} << 1;
    QTest::newRow("unknown word counts as whole cycle") << QStringLiteral("别的") << 500.0 << "℃"
                                                       << Samples{{20.0}} << 1;
    // Sample 1's highest reading equals 100, which is not above it. Sample 2's 100.5 is.
    QTest::newRow("highest equal is not above") << QStringLiteral("最高温度>xx") << 100.0 << "℃"
                                                << Samples{{100.0, 90.0}, {100.5, 80.0}, {50.0, 50.0}}
                                                << 2;
    // The lowest readings are 120, 121 and 121.5, so only sample 3 is strictly above 121.
    QTest::newRow("lowest") << QStringLiteral("最低温度>xx") << 121.0 << "℃"
                            << Samples{{125.0, 120.0}, {122.0, 121.0}, {122.0, 121.5}} << 3;
    QTest::newRow("mean") << QStringLiteral("平均温度>xx") << 121.0 << "℃"
                          << Samples{{130.0, 110.0}, {130.0, 112.5}} << 2;
    // 249.8 ℉ is 121 ℃ exactly and 251.6 ℉ is 122 ℃; compared unconverted,
    // 249.8 would already lie far above 121.
    QTest::newRow("fahrenheit compared in celsius") << QStringLiteral("平均温度>xx") << 121.0 << "℉"
                                                    << Samples{{249.8}, {251.6}} << 2;
    const double open = std::numeric_limits<double>::quiet_NaN();
    // The unreadable probe is skipped, so the lowest reading is 125 and it starts at once.
    // Likewise the mean is 120 and then 122 in the next row.
    QTest::newRow("open probe not the lowest") << QStringLiteral("最低温度>xx") << 121.0 << "℃"
                                               << Samples{{open, 125.0}} << 1;
    QTest::newRow("open probe not in the mean") << QStringLiteral("平均温度>xx") << 121.0 << "℃"
                                                << Samples{{open, 120.0}, {open, 122.0}} << 2;
    QTest::newRow("all probes open never start") << QStringLiteral("最高温度>xx") << 121.0 << "℃"
                                                 << Samples{{open, open}} << 0;
    QTest::newRow("never") << QStringLiteral("最高温度>xx") << 121.0 << "℃"
                           << Samples{{100.0}, {121.0}} << 0;
}

// Records the first sample after which started() holds, and checks the value stays zero until
// then.
void tst_FValueCalculator::startModes()
{
    QFETCH(QString, calcMode);
    QFETCH(double, threshold);
    QFETCH(QString, unit);
    QFETCH(Samples, samples);
    QFETCH(int, startsAt);

    FValueCalculator calc(QStringLiteral("湿热灭菌F0"), 121.0, 10.0, 60, calcMode, threshold, unit,
                          samples.first().size());
    int started = 0;
    for (int i = 0; i < samples.size(); ++i) {
        calc.addSample(samples.at(i));
        if (calc.started() && started == 0)
            started = i + 1;
        if (started == 0)
            QVERIFY(calc.fValues().first() == 0.0);
    }
    // The recheck only means something when later samples came after the start, so a start on the
    // last sample skips it.
    QCOMPARE(started, startsAt);
    // Once started it stays started, whatever later samples show.
    if (startsAt != 0 && startsAt < samples.size())
        QVERIFY(calc.started());
}

// In threshold mode, reset clears both the value and the start, so 120 must not restart it, while
// 131 restarts it and adds 10.
void tst_FValueCalculator::resetStartsAgain()
{
    FValueCalculator calc(QStringLiteral("湿热灭菌F0"), 121.0, 10.0, 60,
                          QStringLiteral("平均温度>xx"), 121.0, QStringLiteral("℃"), 1);
    calc.addSample({131.0});
    QCOMPARE(QString::number(calc.fValues().first(), 'f', 2), QStringLiteral("10.00"));
    calc.reset();
    QVERIFY(!calc.started());
    QCOMPARE(calc.fValues().first(), 0.0);
    calc.addSample({120.0});
    QCOMPARE(calc.fValues().first(), 0.0);
    calc.addSample({121.0 + 10.0});
    QCOMPARE(QString::number(calc.fValues().first(), 'f', 2), QStringLiteral("10.00"));

    // In whole-cycle mode, reset clears the value but leaves accumulation running. The next 121
    // reading then shows 1.00, not 11.00.
    FValueCalculator whole(QStringLiteral("湿热灭菌F0"), 121.0, 10.0, 60,
                           QStringLiteral("整个验证周期"), 0.0, QStringLiteral("℃"), 1);
    whole.addSample({131.0});
    whole.reset();
    QVERIFY(whole.started());
    whole.addSample({121.0});
    QCOMPARE(QString::number(whole.fValues().first(), 'f', 2), QStringLiteral("1.00"));
}

// A sample whose width differs from the channel count leaves the values untouched, at their two
// zeros.
void tst_FValueCalculator::wrongSampleSizeIsIgnored()
{
    FValueCalculator calc(QStringLiteral("湿热灭菌F0"), 121.0, 10.0, 60,
                          QStringLiteral("整个验证周期"), 0.0, QStringLiteral("℃"), 2);
    calc.addSample({131.0});
    QCOMPARE(calc.fValues(), (QVector<double>{0.0, 0.0}));
    calc.addSample({131.0, 121.0});
    QCOMPARE(QString::number(calc.fValues().at(0), 'f', 2), QStringLiteral("10.00"));
    QCOMPARE(QString::number(calc.fValues().at(1), 'f', 2), QStringLiteral("1.00"));

    // A calculator built without arguments reports inactive and returns an empty vector from
    // addSample.
    FValueCalculator inactive;
    QVERIFY(!inactive.active());
    QVERIFY(inactive.addSample({131.0}).isEmpty());
}

// Builds a test main without creating an application object. The included moc output supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_APPLESS_MAIN(tst_FValueCalculator)
#include "tst_FValueCalculator.moc"
