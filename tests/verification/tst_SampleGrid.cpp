/*
 * Checks SampleGrid's slot bookkeeping with data-driven QtTest functions, each fed its rows by a
 * _data twin through QFETCH. A grid is reset with a wall-clock origin, a monotonic origin, a 10-s
 * interval and a slot count. Monotonic times are then mapped to slots with slotAt or scanSlot, and
 * each slot is claimed with place, which hands back the slot's wall-clock stamp. Skipped slots and
 * slots handed back with giveUpTaken must appear among gaps, and missed must equal the sum of the
 * gap counts. Results are compared as hh:mm:ss strings built by the two helpers below.
 */
#include <QtTest>

#include "SampleGrid.h"

namespace {
const QDateTime kOrigin = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 0));
// The start on the monotonic clock: time since boot, unrelated to the wall.
const qint64 kOriginMs = 7654321;

// Drops the date, so a slot a day on, such as 8649, prints the same as one on the first day.
QString text(const QDateTime& t)
{
    return t.toString(QStringLiteral("hh:mm:ss"));
}

// Each gap becomes "from-to:count" in the order gaps() returns them; slots 1 to 9 of the 10-s grid
// give "10:00:10-10:01:30:9".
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
    void takenSlotsGivenUp_data();
    void takenSlotsGivenUp();
};

void tst_SampleGrid::slotAt_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("slot");
    // The rows expect floor division by the 10000-ms interval: 9999 ms is still slot 0, 86400000
    // ms is slot 8640, and -1 ms rounds down to slot -1 rather than toward zero.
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
    grid.reset(kOrigin, kOriginMs, 10, 100);
    QCOMPARE(grid.slotAt(kOriginMs + ms), slot);
    // begins inverts slotAt at the boundary, so slot 8640 begins at kOriginMs + 86400000 and slot
    // -1 at kOriginMs - 10000.
    QCOMPARE(grid.begins(slot), kOriginMs + slot * 10000);
}

void tst_SampleGrid::readsPlacedOnTheGrid_data()
{
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("atEnd");
    // Moments the reads began, in ms after the origin (10:00:00), 10-s grid,
    // on the monotonic clock.
    QTest::addColumn<QList<qint64>>("reads");
    QTest::addColumn<QStringList>("stamps");
    QTest::addColumn<QStringList>("gaps");
    QTest::addColumn<bool>("ended");

    QTest::newRow("on time") << 10 << false << QList<qint64>{0, 10000, 20000}
                             << QStringList{"10:00:00", "10:00:10", "10:00:20"} << QStringList() << false;
    // A read is placed in the slot its start falls in, so 15000 ms still fills slot 1 and is
    // stamped 10:00:10.
    QTest::newRow("woke half an interval late")
        << 10 << false << QList<qint64>{0, 15000, 20000} << QStringList{"10:00:00", "10:00:10", "10:00:20"}
        << QStringList() << false;
    QTest::newRow("late by the read's own length")
        << 10 << false << QList<qint64>{40, 10040, 20040} << QStringList{"10:00:00", "10:00:10", "10:00:20"}
        << QStringList() << false;
    // 25000 ms is slot 2, which leaves slot 1 as a one-slot gap.
    QTest::newRow("woke one and a half intervals late")
        << 10 << false << QList<qint64>{0, 25000, 30000} << QStringList{"10:00:00", "10:00:20", "10:00:30"}
        << QStringList{"10:00:10-10:00:10:1"} << false;
    QTest::newRow("outage of 95 s") << 20 << false << QList<qint64>{0, 104500}
                                    << QStringList{"10:00:00", "10:01:40"} << QStringList{"10:00:10-10:01:30:9"}
                                    << false;
    // 30000 and 31000 ms both map to slot 3, so the second read takes slot 4 (10:00:40), and the
    // gaps are slots 1-2 and 5-6.
    QTest::newRow("two outages") << 20 << false << QList<qint64>{0, 30000, 31000, 70000}
                                 << QStringList{"10:00:00", "10:00:30", "10:00:40", "10:01:10"}
                                 << QStringList{"10:00:10-10:00:20:2", "10:00:50-10:01:00:2"} << false;
    QTest::newRow("a slot taken already gives the next") << 10 << false << QList<qint64>{0, 5000}
                                                        << QStringList{"10:00:00", "10:00:10"} << QStringList()
                                                        << false;
    // 29999 ms is still slot 2, the last of three, so the grid has ended even though no read was
    // refused.
    QTest::newRow("last slot filled") << 3 << false << QList<qint64>{0, 10000, 29999}
                                      << QStringList{"10:00:00", "10:00:10", "10:00:20"} << QStringList() << true;
    // 35000 ms is slot 3, past the last slot, so place returns false and stamps nothing; slots 1-2
    // are still reported, and the grid has ended.
    QTest::newRow("read past the last slot") << 3 << false << QList<qint64>{0, 35000} << QStringList{"10:00:00"}
                                             << QStringList{"10:00:10-10:00:20:2"} << true;
    // With IntervalEnd, each stamp and each gap bound is its slot's end, so slot 2 is reported as
    // 10:00:30-10:00:30.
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
    grid.reset(kOrigin, kOriginMs, 10, slotCount,
               atEnd ? SampleGrid::Stamp::IntervalEnd : SampleGrid::Stamp::IntervalStart);
    QStringList placed;
    for (qint64 ms : reads) {
        QDateTime stamp;
        // Only a placed read adds a stamp, so a refused read shows up as a shorter list.
        if (grid.place(grid.slotAt(kOriginMs + ms), stamp))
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
    grid.reset(kOrigin, kOriginMs, 10, slotCount);
    QCOMPARE(grid.missed(), 0);
    QCOMPARE(grid.next(), qint64(0));
}

void tst_SampleGrid::scansAfterAReconnection_data()
{
    QTest::addColumn<int>("taken");          // slots 0 .. taken-1 hold samples
    QTest::addColumn<qint64>("restartedMs"); // timer started again, ms after the origin
    QTest::addColumn<qint64>("index");       // scans taken since, before this one
    QTest::addColumn<qint64>("slot");
    QTest::addColumn<QString>("stamp");
    // Started 300 ms before an interval ends, its first scan taken then is
    // found by a poll 200 ms into the next interval: it is the earlier one's.
    QTest::newRow("restarted late in slot 9, found in slot 10") << 3 << qint64(99700) << qint64(0) << qint64(9)
                                                                << "10:01:40";
    // Restarting in slot 9 with index 1 gives slot 10, stamped at its end, 10:01:50.
    QTest::newRow("the scan after it") << 3 << qint64(99700) << qint64(1) << qint64(10) << "10:01:50";
    QTest::newRow("restarted early in slot 9") << 3 << qint64(90200) << qint64(0) << qint64(9) << "10:01:40";
    // 100000 ms is exactly where slot 10 begins, so slot 9 is not given.
    QTest::newRow("restarted on a boundary") << 3 << qint64(100000) << qint64(0) << qint64(10) << "10:01:50";
    // Index 8640 is a day of 10-s slots: 9 + 8640 = 8649, which ends 86500 s after the origin, at
    // 10:01:40 the next day.
    QTest::newRow("a day of scans since") << 3 << qint64(99700) << qint64(8640) << qint64(8649) << "10:01:40";
    // A slot that holds its sample already is not taken again.
    QTest::newRow("restarted inside a slot taken") << 3 << qint64(25000) << qint64(0) << qint64(3) << "10:00:40";
}

void tst_SampleGrid::scansAfterAReconnection()
{
    QFETCH(int, taken);
    QFETCH(qint64, restartedMs);
    QFETCH(qint64, index);
    QFETCH(qint64, slot);
    QFETCH(QString, stamp);
    SampleGrid grid;
    // 100000 slots keep every row far from the end; IntervalEnd stamps slot n at (n + 1) * 10 s.
    grid.reset(kOrigin, kOriginMs, 10, 100000, SampleGrid::Stamp::IntervalEnd);
    QDateTime placed;
    for (int i = 0; i < taken; ++i)
        QVERIFY(grid.place(i, placed));
    // The expected slot is slotAt(restart) + index, moved forward to the first untaken slot: 25000
    // ms is slot 2, already taken, so slot 3.
    QCOMPARE(grid.scanSlot(kOriginMs + restartedMs, index), slot);
    QVERIFY(grid.place(slot, placed));
    QCOMPARE(text(placed), stamp);
    // The slots between are one gap.
    QCOMPARE(grid.missed(), int(slot - taken));
}

void tst_SampleGrid::takenSlotsGivenUp_data()
{
    // Slots 0-9 of a 10-s grid placed from 10:00:00, those listed passed
    // over (a gap when placed); then those given up after they were taken.
    QTest::addColumn<QList<qint64>>("passed");
    QTest::addColumn<QList<qint64>>("givenUp");
    QTest::addColumn<QStringList>("gaps");
    // giveUpTaken turns a placed slot into a gap and merges it with the gaps beside it, as the
    // rows after this one show.
    QTest::newRow("alone") << QList<qint64>{} << QList<qint64>{4}
                           << QStringList{"10:00:40-10:00:40:1"};
    // Slots given up as 9 then 0 still come out in slot order.
    QTest::newRow("the first and the last") << QList<qint64>{} << QList<qint64>{9, 0}
                                            << QStringList{"10:00:00-10:00:00:1", "10:01:30-10:01:30:1"};
    QTest::newRow("after a gap") << QList<qint64>{2, 3} << QList<qint64>{4}
                                 << QStringList{"10:00:20-10:00:40:3"};
    QTest::newRow("before a gap") << QList<qint64>{5, 6} << QList<qint64>{4}
                                  << QStringList{"10:00:40-10:01:00:3"};
    QTest::newRow("between two gaps") << QList<qint64>{3, 5} << QList<qint64>{4}
                                      << QStringList{"10:00:30-10:00:50:3"};
    QTest::newRow("two in a row") << QList<qint64>{} << QList<qint64>{6, 7}
                                  << QStringList{"10:01:00-10:01:10:2"};
    // Giving up a slot that is already a gap leaves its count at 1; slots not yet placed, as in
    // the next row, are ignored.
    QTest::newRow("a gap already") << QList<qint64>{3} << QList<qint64>{3}
                                   << QStringList{"10:00:30-10:00:30:1"};
    QTest::newRow("not taken yet") << QList<qint64>{} << QList<qint64>{10, 20} << QStringList();
}

void tst_SampleGrid::takenSlotsGivenUp()
{
    QFETCH(QList<qint64>, passed);
    QFETCH(QList<qint64>, givenUp);
    QFETCH(QStringList, gaps);
    SampleGrid grid;
    // 20 slots leave slot 10 free to place after the give-ups.
    grid.reset(kOrigin, kOriginMs, 10, 20);
    QDateTime stamp;
    for (qint64 slot = 0; slot < 10; ++slot) {
        if (!passed.contains(slot))
            QVERIFY(grid.place(slot, stamp));
    }
    for (qint64 slot : givenUp)
        grid.giveUpTaken(slot);
    QCOMPARE(gapTexts(grid), gaps);
    int missed = 0;
    for (const SampleGrid::Gap& gap : grid.gaps())
        missed += gap.count;
    QCOMPARE(grid.missed(), missed);
    // The slots to come are placed as before.
    QVERIFY(grid.place(10, stamp));
    // Slot 10 begins 100 s after 10:00:00.
    QCOMPARE(text(stamp), QStringLiteral("10:01:40"));
}

QTEST_APPLESS_MAIN(tst_SampleGrid)
#include "tst_SampleGrid.moc"
