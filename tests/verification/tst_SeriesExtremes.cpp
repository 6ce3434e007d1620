#include <QtTest>

#include "SeriesExtremes.h"

#include <cmath>
#include <limits>

namespace {
// size samples of 0 but for: 9 at 5 and 33 (the same highest twice), -4 at
// 70, NaN at 64 and 65, 12 at 200, -6 at 290 when the series reaches there.
SampleArray fixture(int size)
{
    SampleArray values;
    for (int i = 0; i < size; ++i) {
        double v = 0;
        if (i == 5 || i == 33)
            v = 9;
        else if (i == 70)
            v = -4;
        else if (i == 64 || i == 65)
            v = std::numeric_limits<double>::quiet_NaN();
        else if (i == 200)
            v = 12;
        else if (i == 290)
            v = -6;
        values.append(v);
    }
    return values;
}
}

class tst_SeriesExtremes : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void growingSeries();
    void everyRangeAsAScan();
};

void tst_SeriesExtremes::find_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("minAt");
    QTest::addColumn<int>("maxAt");
    // Blocks of 32 samples, pairs of them of 64, and so on.
    QTest::newRow("whole series: the earlier of two equal highest") << 100 << 0 << 100 << 70 << 5;
    QTest::newRow("from after the first highest") << 100 << 6 << 100 << 70 << 33;
    QTest::newRow("one block of 64 and a raw end") << 100 << 0 << 69 << 0 << 5;
    QTest::newRow("all equal: the first sample") << 100 << 34 << 64 << 34 << 34;
    QTest::newRow("only open probes") << 100 << 64 << 66 << -1 << -1;
    QTest::newRow("an open probe at the start") << 100 << 64 << 71 << 70 << 66;
    QTest::newRow("empty range") << 100 << 40 << 40 << -1 << -1;
    QTest::newRow("range past the end") << 100 << 90 << 500 << 90 << 90;
    QTest::newRow("the incomplete last block") << 100 << 96 << 100 << 96 << 96;
    QTest::newRow("blocks of 128 and 256") << 300 << 0 << 300 << 290 << 200;
    QTest::newRow("unaligned middle") << 300 << 7 << 289 << 70 << 200;
    QTest::newRow("single sample") << 300 << 200 << 201 << 200 << 200;
}

void tst_SeriesExtremes::find()
{
    QFETCH(int, size);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, minAt);
    QFETCH(int, maxAt);
    const SampleArray values = fixture(size);
    SeriesExtremes extremes;
    extremes.update(values);
    const SeriesExtremes::Range range = extremes.find(values, first, last);
    QCOMPARE(range.minAt, minAt);
    QCOMPARE(range.maxAt, maxAt);
}

// Samples added a few at a time give the summary of the whole series.
void tst_SeriesExtremes::growingSeries()
{
    const SampleArray all = fixture(300);
    SampleArray values;
    SeriesExtremes extremes;
    for (int i = 0; i < 300; ++i) {
        values.append(all.at(i));
        if (i % 7 == 0 || i == 299)
            extremes.update(values);
    }
    QCOMPARE(extremes.counted(), 300);
    SeriesExtremes::Range range = extremes.find(values, 0, 300);
    QCOMPARE(range.minAt, 290);
    QCOMPARE(range.maxAt, 200);
    range = extremes.find(values, 0, 200);
    QCOMPARE(range.minAt, 70);
    QCOMPARE(range.maxAt, 5);
}

// Every range of a series of few distinct values (so ties are everywhere),
// with highs and lows at the ends and in the middle of eights and blocks,
// runs of open probes and a length that ends inside a block: the extremes
// are those a scan from left to right finds.
void tst_SeriesExtremes::everyRangeAsAScan()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<int> highs{31, 62, 127, 160, 190};
    const QList<int> lows{24, 95, 158, 159, 201};
    SampleArray values;
    for (int i = 0; i < 203; ++i) {
        const bool open = (i >= 40 && i < 52) || (i >= 96 && i < 104) || i % 13 == 0;
        const double v = highs.contains(i) ? 9.0 : lows.contains(i) ? -3.0 : double((i * 7) % 5);
        values.append(open ? nan : v);
    }
    SeriesExtremes extremes;
    extremes.update(values);
    for (int first = 0; first <= values.size(); ++first) {
        for (int last = first; last <= values.size() + 2; ++last) {
            int minAt = -1, maxAt = -1;
            for (int i = first; i < std::min(last, values.size()); ++i) {
                const double v = values.at(i);
                if (std::isnan(v))
                    continue;
                if (minAt < 0 || v < values.at(minAt))
                    minAt = i;
                if (maxAt < 0 || v > values.at(maxAt))
                    maxAt = i;
            }
            const SeriesExtremes::Range range = extremes.find(values, first, last);
            if (range.minAt != minAt || range.maxAt != maxAt)
                QFAIL(qPrintable(QStringLiteral("[%1, %2): %3 %4, a scan finds %5 %6")
                                     .arg(first).arg(last).arg(range.minAt).arg(range.maxAt).arg(minAt).arg(maxAt)));
        }
    }
}

QTEST_APPLESS_MAIN(tst_SeriesExtremes)
#include "tst_SeriesExtremes.moc"
