/*
 * Checks the pure calculations behind a calibration run, with no widgets. It covers how a window
 * of rows is judged for reference stability, probe stability and deviation, how verdict words
 * change, how corrections come from the first rows of the set points, and when a corrected reading
 * fails the after-check. It also checks the texts used to store set points, limits and offsets.
 * Windows are built by fill and handed to CalibrationJudge::judgeWindow with three indices and the
 * channel names used in its messages.
 */
#include "CalibrationJudge.h"
#include "CalibrationSession.h"
#include "WindowStatistics.h"

#include <QtTest>

using Rows = QList<QList<double>>;  // each row: reference, then the readings

class tst_CalibrationJudge : public QObject
{
    Q_OBJECT

private slots:
    void window_data();
    void window();
    void windowRestartsAtFirstRow();
    void verdictWords_data();
    void verdictWords();
    void corrections_data();
    void corrections();
    void afterCheck_data();
    void afterCheck();
    void recordTexts();
};

// Adds the rows in order, each row's first value as the reference and the rest as one reading per
// probe.
static WindowStatistics fill(const Rows& rows)
{
    WindowStatistics w;
    for (const QList<double>& row : rows)
        w.add(row.first(), row.mid(1));
    return w;
}

// A figure equal to its index passes: reference spread 0.02, probe 1 spread 0.2 and probe 2
// deviation -0.5 all meet their limits exactly. When the reference spread fails, no probe is
// judged and both lists stay empty. Messages list every unstable channel before any deviant one,
// each prefixed CH and the channel's name. On a tie the first worst probe is kept: index 1 where
// probes 2 and 3 both spread 0.3.
void tst_CalibrationJudge::window_data()
{
    QTest::addColumn<Rows>("rows");
    // indices: reference spread, probe spread, deviation
    QTest::addColumn<QList<double>>("indices");
    QTest::addColumn<bool>("referenceFailed");
    QTest::addColumn<QList<bool>>("unstable");
    QTest::addColumn<QList<bool>>("deviant");
    QTest::addColumn<int>("worstStability");
    QTest::addColumn<int>("worstDeviation");
    QTest::addColumn<QString>("message");

    QTest::newRow("all within")
        << Rows{{100.00, 100.1, 99.9}, {100.01, 100.12, 99.95}} << QList<double>{0.02, 0.2, 0.5} << false
        << QList<bool>{false, false} << QList<bool>{false, false} << 1 << 0 << "";
    QTest::newRow("figures equal to their indices pass")
        << Rows{{100.00, 100.3, 99.5}, {100.02, 100.5, 99.52}} << QList<double>{0.02, 0.2, 0.5} << false
        << QList<bool>{false, false} << QList<bool>{false, false} << 0 << 1 << "";
    QTest::newRow("reference unstable: probes not judged")
        << Rows{{100.00, 105.0}, {100.05, 100.0}} << QList<double>{0.02, 0.2, 0.5} << true << QList<bool>{}
        << QList<bool>{} << 0 << 0 << "";
    QTest::newRow("of two equal worst probes the first is shown")
        << Rows{{100.0, 100.0, 100.3, 100.3}, {100.0, 100.0, 100.0, 100.0}} << QList<double>{0.02, 0.2, 0.5}
        << false << QList<bool>{false, true, true} << QList<bool>{false, false, false} << 1 << 1
        << "CH2:稳定指标不合格，\nCH3:稳定指标不合格，\n";
    QTest::newRow("stability lines before deviation lines")
        << Rows{{100.0, 101.0, 100.0}, {100.0, 101.0, 100.5}} << QList<double>{0.02, 0.2, 0.5} << false
        << QList<bool>{false, true} << QList<bool>{true, false} << 1 << 0
        << "CH2:稳定指标不合格，\nCH1:偏差指标不合格，\n";
    // A reading 0.8 below the reference fails just as one above would.
    QTest::newRow("deviation below the reference counts")
        << Rows{{50.0, 49.2}, {50.0, 49.2}} << QList<double>{0.02, 0.2, 0.5} << false << QList<bool>{false}
        << QList<bool>{true} << 0 << 0 << "CH1:偏差指标不合格，\n";
}

void tst_CalibrationJudge::window()
{
    QFETCH(Rows, rows);
    QFETCH(QList<double>, indices);
    const WindowStatistics w = fill(rows);
    const QStringList channels{"1", "2", "3"};
    const auto verdict = CalibrationJudge::judgeWindow(w, indices[0], indices[1], indices[2], channels);
    QTEST(verdict.referenceFailed, "referenceFailed");
    QTEST(verdict.unstable, "unstable");
    QTEST(verdict.deviant, "deviant");
    QTEST(w.worstStability(), "worstStability");
    QTEST(w.worstDeviation(), "worstDeviation");
    QTEST(verdict.message, "message");
}

// reset drops the earlier rows entirely. From 50.0/50.1 and 50.01/50.15 alone, the reference
// spread is 0.01, the probe spread 0.05 and the deviation 0.14, which is 50.15 − 50.01. The
// dropped readings 90 and 110 would have given a spread of 20.
void tst_CalibrationJudge::windowRestartsAtFirstRow()
{
    WindowStatistics w = fill({{100.0, 90.0}, {101.0, 110.0}});
    w.reset();
    w.add(50.0, {50.1});
    w.add(50.01, {50.15});
    QCOMPARE(w.rows(), 2);
    QVERIFY(qAbs(w.referenceSpread() - 0.01) < 1e-9);
    QVERIFY(qAbs(w.spread(0) - 0.05) < 1e-9);
    QVERIFY(qAbs(w.deviation(0) - 0.14) < 1e-9);
}

// Only a passed verdict turns into the after-failure word; unused channels and earlier failures
// keep theirs. windowFailed builds one word from the two window failures, naming stability before
// deviation when both hold.
void tst_CalibrationJudge::verdictWords_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("passed becomes after failure") << "合格" << "不合格:后偏差";
    QTest::newRow("unused stays") << "无效" << "无效";
    QTest::newRow("an ignored window's verdict stays") << "不合格:稳定" << "不合格:稳定";
    QTest::newRow("after failure stays") << "不合格:后偏差" << "不合格:后偏差";
}

void tst_CalibrationJudge::verdictWords()
{
    QFETCH(QString, before);
    CalibrationJudge::markAfterFailure(before);
    QTEST(before, "after");
    QCOMPARE(CalibrationJudge::windowFailed(true, false), QStringLiteral("不合格:稳定"));
    QCOMPARE(CalibrationJudge::windowFailed(false, true), QStringLiteral("不合格:前偏差"));
    QCOMPARE(CalibrationJudge::windowFailed(true, true), QStringLiteral("不合格:稳定前偏差"));
}

// The rows given are the first row at set point 0 and, for three set points, the first row at set
// point 2, reference first. With one, two or four set points, each probe's correction is its
// reading minus the reference at set point 0: 121.35 − 121.20 = 0.15.
void tst_CalibrationJudge::corrections_data()
{
    QTest::addColumn<QList<double>>("setPoints");
    QTest::addColumn<QList<double>>("first0");  // reference, readings
    QTest::addColumn<QList<double>>("first2");
    QTest::addColumn<QStringList>("expected"); // 'f' 4
    QTest::newRow("one set point: error at set point 0")
        << QList<double>{121} << QList<double>{121.20, 121.35, 121.00} << QList<double>{} << QStringList{"0.1500", "-0.2000"};
    QTest::newRow("two set points")
        << QList<double>{100, 121} << QList<double>{100.02, 100.12} << QList<double>{} << QStringList{"0.1000"};
    // The errors at set points 0 and 2 are interpolated to R0 plus the nominal step. e0 = 0.10 at
    // 100.02 and e2 = 0.30 at 134.05, so 0.10 + 21 × 0.20 / 34.03 = 0.2234. When R2 equals R0
    // there is no slope and e0 is used.
    QTest::newRow("three set points interpolate")
        << QList<double>{100, 121, 134} << QList<double>{100.02, 100.12} << QList<double>{134.05, 134.35}
        << QStringList{"0.2234"};
    // Cooling: the nominal step from set point 0 to 1 is -13.
    QTest::newRow("three set points cooling")
        << QList<double>{134, 121, 100} << QList<double>{134.05, 134.35} << QList<double>{100.02, 100.12}
        << QStringList{"0.2236"};
    QTest::newRow("three set points with R2 equal to R0 fall back to e0")
        << QList<double>{100, 121, 134} << QList<double>{100.02, 100.12} << QList<double>{100.02, 100.32}
        << QStringList{"0.1000"};
    QTest::newRow("four set points")
        << QList<double>{50, 100, 121, 134} << QList<double>{50.00, 49.95} << QList<double>{} << QStringList{"-0.0500"};
}

void tst_CalibrationJudge::corrections()
{
    QFETCH(QList<double>, setPoints);
    QFETCH(QList<double>, first0);
    QFETCH(QList<double>, first2);
    QFETCH(QStringList, expected);
    const CalibrationJudge::AfterRow row0{first0.first(), first0.mid(1)};
    // With no second row given, row0 is passed as row2 as well.
    const CalibrationJudge::AfterRow row2 = first2.isEmpty() ? row0 : CalibrationJudge::AfterRow{first2.first(), first2.mid(1)};
    QStringList got;
    for (double c : CalibrationJudge::corrections(setPoints, row0, row2))
        got << QString::number(c, 'f', 4);
    QCOMPARE(got, expected);
}

void tst_CalibrationJudge::afterCheck_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("correction");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("limit");
    QTest::addColumn<bool>("fails");
    QTest::newRow("within") << 121.30 << 0.10 << 121.20 << 0.05 << false;
    QTest::newRow("equal to the limit fails") << 121.35 << 0.10 << 121.20 << 0.05 << true;
    QTest::newRow("beyond below") << 121.00 << 0.10 << 121.20 << 0.25 << true;
    QTest::newRow("prior correction equal to the bias passes") << 100.30 << 0.30 << 100.00 << 0.05 << false;
}

void tst_CalibrationJudge::afterCheck()
{
    QFETCH(double, value);
    QFETCH(double, correction);
    QFETCH(double, reference);
    QFETCH(double, limit);
    QTEST(CalibrationJudge::afterFails(value, correction, reference, limit), "fails");
}

// Set points get two decimals and a trailing space each, and limits two decimals and a trailing
// comma each. Offsets get four decimals joined by commas with none at the end, and -0.00001 rounds
// to 0.0000 with no minus sign.
void tst_CalibrationJudge::recordTexts()
{
    QCOMPARE(CalibrationSession::setPointsText({100, 121.5, -20}), QStringLiteral("100.00 121.50 -20.00 "));
    QCOMPARE(CalibrationSession::limitsText({0.2, 0.35}), QStringLiteral("0.20,0.35,"));
    QCOMPARE(CalibrationSession::offsetsText({0.20004, 0.0, -0.00001, -1.23456}),
             QStringLiteral("0.2000,0.0000,0.0000,-1.2346"));
}

// No application object is created, since nothing here builds a widget.
QTEST_APPLESS_MAIN(tst_CalibrationJudge)
#include "tst_CalibrationJudge.moc"
