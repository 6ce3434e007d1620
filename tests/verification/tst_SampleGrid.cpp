#include <QtTest>

#include "SampleGrid.h"

namespace {
const QDateTime kOrigin = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 0));

QString text(const QDateTime& t)
{
    return t.toString(QStringLiteral("hh:mm:ss"));
}

QStringList gapTexts(const SampleGrid& grid)
{
    QStringList gaps;
    for (const SampleGrid::Gap& gap : grid.gaps())
        gaps << QStringLiteral("%1-%2:%3").arg(text(gap.from), text(gap.to)).arg(gap.count);
    return gaps;
}
}

class tst_SampleGrid : public QObject
{
    Q_OBJECT

private slots:
    void slotAt_data();
    void slotAt();
    void readsPlacedOnTheGrid_data();
    void readsPlacedOnTheGrid();
    void scansAfterAReconnection_data();
    void scansAfterAReconnection();
};

void tst_SampleGrid::slotAt_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("slot");
    QTest::newRow("the origin") << qint64(0) << qint64(0);
    QTest::newRow("end of the first interval") << qint64(9999) << qint64(0);
    QTest::newRow("start of the second") << qint64(10000) << qint64(1);
    QTest::newRow("a day later") << qint64(86400000) << qint64(8640);
    QTest::newRow("just before the origin") << qint64(-1) << qint64(-1);
    QTest::newRow("an interval before") << qint64(-10000) << qint64(-1);
}

void tst_SampleGrid::slotAt()
{
    QFETCH(qint64, ms);
    QFETCH(qint64, slot);
    SampleGrid grid;
    grid.reset(kOrigin, 10, 100);
    QCOMPARE(grid.slotAt(kOrigin.addMSecs(ms)), slot);
}

void tst_SampleGrid::readsPlacedOnTheGrid_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("atEnd");
    // Moments the reads began, in ms after the origin (10:00:00), 10-s grid.
    QTest::addColumn<QList<qint64>>("reads");
    QTest::addColumn<QStringList>("stamps");
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<bool>("ended");

    QTest::newRow("on time") << 10 << false << QList<qint64>{0, 10000, 20000}
                             << QStringList{"10:00:00", "10:00:10", "10:00:20"} << QStringList() << false;
    QTest::newRow("woke half an interval late")
        << 10 << false << QList<qint64>{0, 15000, 20000} << QStringList{"10:00:00", "10:00:10", "10:00:20"}
        << QStringList() << false;
    QTest::newRow("late by the read's own length")
        << 10 << false << QList<qint64>{40, 10040, 20040} << QStringList{"10:00:00", "10:00:10", "10:00:20"}
        << QStringList() << false;
    QTest::newRow("woke one and a half intervals late")
        << 10 << false << QList<qint64>{0, 25000, 30000} << QStringList{"10:00:00", "10:00:20", "10:00:30"}
        << QStringList{"10:00:10-10:00:10:1"} << false;
    QTest::newRow("outage of 95 s") << 20 << false << QList<qint64>{0, 104500}
                                    << QStringList{"10:00:00", "10:01:40"} << QStringList{"10:00:10-10:01:30:9"}
                                    << false;
    QTest::newRow("two outages") << 20 << false << QList<qint64>{0, 30000, 31000, 70000}
                                 << QStringList{"10:00:00", "10:00:30", "10:00:40", "10:01:10"}
                                 << QStringList{"10:00:10-10:00:20:2", "10:00:50-10:01:00:2"} << false;
    QTest::newRow("a slot taken already gives the next") << 10 << false << QList<qint64>{0, 5000}
                                                        << QStringList{"10:00:00", "10:00:10"} << QStringList()
                                                        << false;
    QTest::newRow("last slot filled") << 3 << false << QList<qint64>{0, 10000, 29999}
                                      << QStringList{"10:00:00", "10:00:10", "10:00:20"} << QStringList() << true;
    QTest::newRow("read past the last slot") << 3 << false << QList<qint64>{0, 35000} << QStringList{"10:00:00"}
                                             << QStringList{"10:00:10-10:00:20:2"} << true;
    QTest::newRow("scans dated at the end of their interval")
        << 10 << true << QList<qint64>{0, 10000, 35000} << QStringList{"10:00:10", "10:00:20", "10:00:40"}
        << QStringList{"10:00:30-10:00:30:1"} << false;
}

void tst_SampleGrid::readsPlacedOnTheGrid()
{
    QFETCH(int, slotCount);
    QFETCH(bool, atEnd);
    QFETCH(QList<qint64>, reads);
    QFETCH(QStringList, stamps);
    QFETCH(QStringList, gaps);
    QFETCH(bool, ended);
    SampleGrid grid;
    grid.reset(kOrigin, 10, slotCount, atEnd ? SampleGrid::Stamp::IntervalEnd : SampleGrid::Stamp::IntervalStart);
    QStringList placed;
    for (qint64 ms : reads) {
        QDateTime stamp;
        if (grid.place(grid.slotAt(kOrigin.addMSecs(ms)), stamp))
            placed << text(stamp);
    }
    QCOMPARE(placed, stamps);
    QCOMPARE(gapTexts(grid), gaps);
    QCOMPARE(grid.ended(), ended);
    int missed = 0;
    for (const SampleGrid::Gap& gap : grid.gaps())
        missed += gap.count;
    QCOMPARE(grid.missed(), missed);

    // A new run starts clean.
    grid.reset(kOrigin, 10, slotCount);
    QCOMPARE(grid.missed(), 0);
    QCOMPARE(grid.next(), qint64(0));
}

void tst_SampleGrid::scansAfterAReconnection_data()
{
    QTest::addColumn<int>("taken");     // slots 0 .. taken-1 hold samples
    QTest::addColumn<qint64>("askedMs"); // memory asked, ms after the origin
    QTest::addColumn<int>("held");       // scans the memory held then
    QTest::addColumn<qint64>("slot");
    // The instrument went on scanning while the link was down: the oldest
    // scan in its memory follows the last one read.
    QTest::newRow("memory kept every scan") << 3 << qint64(95000) << 7 << qint64(3);
    // Switched off and on: its memory starts with the scans after the restart.
    QTest::newRow("memory lost in a restart") << 3 << qint64(95000) << 2 << qint64(8);
    QTest::newRow("one scan since the restart") << 3 << qint64(95000) << 1 << qint64(9);
    // More scans than slots since the last read cannot be: no slot twice.
    QTest::newRow("more scans than slots") << 3 << qint64(45000) << 9 << qint64(3);
    QTest::newRow("nothing reported held") << 3 << qint64(45000) << 0 << qint64(4);
}

void tst_SampleGrid::scansAfterAReconnection()
{
    QFETCH(int, taken);
    QFETCH(qint64, askedMs);
    QFETCH(int, held);
    QFETCH(qint64, slot);
    SampleGrid grid;
    grid.reset(kOrigin, 10, 100, SampleGrid::Stamp::IntervalEnd);
    QDateTime stamp;
    for (int i = 0; i < taken; ++i)
        QVERIFY(grid.place(i, stamp));
    QCOMPARE(grid.scanSlot(kOrigin.addMSecs(askedMs), held), slot);
}

QTEST_APPLESS_MAIN(tst_SampleGrid)
#include "tst_SampleGrid.moc"
