// Which counts of an instrument's scan memory a run believes: noise and cut
// replies taken for a count are refused, every count its timer can give is
// taken.
#include <QtTest>

#include "ScanCountBound.h"

// Each row drives a single ScanCountBound through its believe calls in order, so every verdict
// depends on the history the earlier steps built.
class tst_ScanCountBound : public QObject
{
    Q_OBJECT

private slots:
    void countsItsTimerCanGive_data();
    void countsItsTimerCanGive();
};

void tst_ScanCountBound::countsItsTimerCanGive_data()
{
    // The timer's start went out at 0 ms and was answered at 100 ms; it
    // scans every second. Each step is "read,held,sent,answered" (ms); all
    // but the last are believed, the last is as `believed` says.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("told"); // 0: until stopped
    QTest::addColumn<bool>("believed");
    // Near the start, one held scan after 520 ms is believed, and so is 0; 7 is not.
    QTest::newRow("the first count, the scan at the start held") << QStringList{"0,1,500,520"} << 0 << true;
    QTest::newRow("the first count, that scan still measured") << QStringList{"0,0,500,520"} << 0 << true;
    QTest::newRow("noise 7 half a second after the start") << QStringList{"0,7,500,520"} << 0 << false;
    // By 1010 ms two scans are believed, one at each end of the second, but three are not.
    QTest::newRow("two scans a second after the start: one at each end")
        << QStringList{"0,2,1000,1010"} << 0 << true;
    QTest::newRow("three a second after the start") << QStringList{"0,3,1000,1010"} << 0 << false;
    QTest::newRow("the run keeping up") << QStringList{"0,1,500,520", "1,1,1500,1520", "2,1,2500,2520"} << 0 << true;
    QTest::newRow("noise 2 where the run keeps up")
        << QStringList{"0,1,500,520", "1,1,1500,1520", "2,2,2500,2520"} << 0 << false;
    // A held count may drop from 3 to 2 only when a scan was read in between: read 0 is refused,
    // read 1 is believed.
    QTest::newRow("a count that fell without a read")
        << QStringList{"0,1,500,520", "0,3,2500,2520", "0,2,3000,3020"} << 0 << false;
    QTest::newRow("a count that fell by the scan read") << QStringList{"0,1,500,520", "0,3,2500,2520", "1,2,3000,3020"}
                                                        << 0 << true;
    QTest::newRow("a read count ahead of the memory's") << QStringList{"0,1,500,520", "0,3,2500,2520", "2,0,3000,3020"}
                                                        << 0 << false;
    QTest::newRow("after a silence of 8 s, what the timer took") << QStringList{"0,1,500,520", "1,8,9500,9520"} << 0
                                                                  << true;
    QTest::newRow("after a silence of 8 s, noise 2") << QStringList{"0,1,500,520", "1,2,9500,9520"} << 0 << false;
    QTest::newRow("after a silence of 8 s, noise 70") << QStringList{"0,1,500,520", "1,70,9500,9520"} << 0 << false;
    QTest::newRow("an answer 3 s late holds the scans taken meanwhile")
        << QStringList{"0,1,500,520", "1,4,1500,4520"} << 0 << true;
    // With told 5, the last step's read and held add up to 3 + 2 = 5, which is believed, while 4 +
    // 2 = 6 is refused.
    QTest::newRow("a counted timer done: its count held")
        << QStringList{"0,1,500,520", "3,2,20500,20520"} << 5 << true;
    QTest::newRow("a counted timer: more than it was told") << QStringList{"0,1,500,520", "4,2,20500,20520"} << 5
                                                            << false;
    // Read plus held against the elapsed seconds: 86400 + 26 = 86426 is 26 over a day, and 26 is
    // about 300 ppm of 86400; 86000 + 374 is 26 short.
    QTest::newRow("a day on, a clock 300 ppm fast") << QStringList{"0,1,500,520", "86400,26,86400000,86400020"} << 0
                                                    << true;
    QTest::newRow("a day on, a clock 300 ppm slow") << QStringList{"0,1,500,520", "86000,374,86400000,86400020"} << 0
                                                    << true;
    // As far off as the run follows a timer, and past it.
    QTest::newRow("two hours on, a clock 5000 ppm fast")
        << QStringList{"0,1,500,520", "7200,37,7200000,7200020"} << 0 << true;
    // Over 7200 s, 5000 ppm is 36 scans and 7000 ppm is about 50: 7237 and 7165 are believed, 7251
    // and 7150 are refused.
    QTest::newRow("two hours on, a clock 5000 ppm slow")
        << QStringList{"0,1,500,520", "7100,65,7200000,7200020"} << 0 << true;
    QTest::newRow("two hours on, a clock 7000 ppm fast")
        << QStringList{"0,1,500,520", "7200,51,7200000,7200020"} << 0 << false;
    QTest::newRow("two hours on, a clock 7000 ppm slow")
        << QStringList{"0,1,500,520", "7100,50,7200000,7200020"} << 0 << false;
}

void tst_ScanCountBound::countsItsTimerCanGive()
{
    QFETCH(QStringList, steps);
    QFETCH(int, told);
    QFETCH(bool, believed);
    // Constructed with the timer start sent at 0 ms and answered at 100 ms, the times the data
    // comments assume.
    ScanCountBound bound(0, 100);
    for (int i = 0; i < steps.size(); ++i) {
        const QStringList n = steps.at(i).split(QLatin1Char(','));
        // A malformed step fails here instead of feeding missing fields to believe.
        QCOMPARE(n.size(), 4);
        const bool last = i + 1 == steps.size();
        // Steps before the last must return true. The fifth argument, 1, matches the one-second
        // scan interval the data assumes, and told 0 means the timer runs until stopped.
        QCOMPARE(bound.believe(n[0].toLongLong(), n[1].toLongLong(), n[2].toLongLong(), n[3].toLongLong(), 1, told),
                 last ? believed : true);
    }
}

QTEST_MAIN(tst_ScanCountBound)
#include "tst_ScanCountBound.moc"
