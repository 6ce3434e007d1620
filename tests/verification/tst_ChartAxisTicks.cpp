/*
 * Tests how ChartAxisTicks chooses value-axis steps and decimals and time-axis tick counts. It
 * checks both directly, through data rows, and through a report-mode ChartView whose axes must
 * follow SetAxisRange, SetTimeRange and later range changes. It also checks the view's axis titles
 * and that the legend column is wide enough for the longest names. Fonts are installed before any
 * test so that text measurements depend on those fonts.
 */
#include "ChartAxisTicks.h"
#include "ChartView.h"
#include "Fonts.h"

#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace QtCharts;

// Axis ticks and legend room of the chart: what a reader can tell apart.
class tst_ChartAxisTicks : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other test function.
    void initTestCase() { Fonts::install(); }
    void valueSteps_data();
    void valueSteps();
    void timeTicks_data();
    void timeTicks();
    void reportAxesFollowTheRange();
    void emptyChartTitle();
    void legendHoldsTheNames();
};

void tst_ChartAxisTicks::valueSteps_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("decimals");
    // 8.8 / 9 = 0.98: no step of 0.5 gives 10 ticks or fewer, 1 does.
    QTest::newRow("a sterilising plateau") << 119.5 << 128.3 << 10 << 1.0 << 0;
    // A span of 80 with at most 5 ticks leaves 4 gaps, so the step is 20.
    QTest::newRow("live default range") << 20.0 << 100.0 << 5 << 20.0 << 0;
    // 0.3 over 9 gaps is about 0.033, so the step is 0.05, which needs two decimals.
    QTest::newRow("a narrow band") << 120.0 << 120.3 << 10 << 0.05 << 2;
    QTest::newRow("a tenth exactly") << 0.0 << 0.9 << 10 << 0.1 << 1;
    QTest::newRow("across zero") << -50.0 << 150.0 << 5 << 50.0 << 0;
    // 0.004 over 4 gaps is exactly 0.001, so three decimals.
    QTest::newRow("thousandths") << 100.0 << 100.004 << 5 << 0.001 << 3;
    QTest::newRow("pressure in kPa") << 0.0 << 300.0 << 10 << 50.0 << 0;
    // An empty range, a reversed range, and a single tick all still expect a step of 1 with no
    // decimals.
    QTest::newRow("empty range") << 5.0 << 5.0 << 10 << 1.0 << 0;
    QTest::newRow("reversed range") << 6.0 << 5.0 << 10 << 1.0 << 0;
    QTest::newRow("one tick asked") << 0.0 << 100.0 << 1 << 1.0 << 0;
}

void tst_ChartAxisTicks::valueSteps()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, maxTicks);
    const ChartAxisTicks::ValueTicks ticks = ChartAxisTicks::valueTicks(min, max, maxTicks);
    // QTEST compares with the named column of the current row.
    QTEST(ticks.Interval, "interval");
    QTEST(ticks.Decimals, "decimals");
}

void tst_ChartAxisTicks::timeTicks_data()
{
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("desired");
    QTest::addColumn<int>("count");
    // Ten seconds gives 11 ticks, one per second, and 10.5 s gives the same. An hour or a day is
    // capped at `desired`, and half a second or no span still gives 2.
    QTest::newRow("live start window, 10 s") << qint64(10000) << 24 << 11;
    QTest::newRow("10.5 s") << qint64(10500) << 24 << 11;
    QTest::newRow("one hour") << qint64(3600000) << 24 << 24;
    QTest::newRow("a day, live") << qint64(86400000) << 5 << 5;
    QTest::newRow("half a second") << qint64(500) << 24 << 2;
    QTest::newRow("no span") << qint64(0) << 5 << 2;
}

void tst_ChartAxisTicks::timeTicks()
{
    QFETCH(qint64, spanMs);
    QFETCH(int, desired);
    // The count depends only on the span in milliseconds and the desired cap.
    QTEST(ChartAxisTicks::timeTickCount(spanMs, desired), "count");
}

void tst_ChartAxisTicks::reportAxesFollowTheRange()
{
    ChartView view;
    // Report mode must be set before the series for these axes to be tested.
    view.SetReportMode();
    view.resize(900, 600);
    view.SetReportSeries(QStringLiteral("项目"), {QStringLiteral("T1"), QStringLiteral("P1")}, QStringLiteral("℃"),
                         QStringLiteral("kPa"), {true, false});
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0));
    view.SetTimeRange(start, start.addSecs(10));
    view.SetAxisRange(119.5, 128.3, 0, 300);
    // Dynamic ticks anchored at 0 put the ticks on multiples of the interval, for example 120,
    // 121, … for the plateau.
    QCOMPARE(view.leftAxis()->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(view.leftAxis()->tickAnchor(), 0.0);
    QCOMPARE(view.leftAxis()->tickInterval(), 1.0);
    // Zero decimals shows as the label format "%.0f".
    QCOMPARE(view.leftAxis()->labelFormat(), QStringLiteral("%.0f"));
    // The right axis, 0..300, gets step 50, as in the "pressure in kPa" row.
    QCOMPARE(view.rightAxis()->tickInterval(), 50.0);
    // Ten seconds on the time axis: eleven ticks a second apart, not 24.
    QCOMPARE(view.timeAxis()->tickCount(), 11);
    // Zooming into a narrow band brings the decimals back.
    view.leftAxis()->setRange(120.0, 120.3);
    QCOMPARE(view.leftAxis()->tickInterval(), 0.05);
    QCOMPARE(view.leftAxis()->labelFormat(), QStringLiteral("%.2f"));
    view.SetTimeRange(start, start.addSecs(3600));
    // An hour on the time axis reaches the cap of 24 ticks.
    QCOMPARE(view.timeAxis()->tickCount(), 24);
}

void tst_ChartAxisTicks::emptyChartTitle()
{
    ChartView view;
    view.SetReportMode();
    // Before any series is set, both titles are the bare "单位".
    QCOMPARE(view.leftAxis()->titleText(), QStringLiteral("单位"));
    QCOMPARE(view.rightAxis()->titleText(), QStringLiteral("单位"));
    // Only a left unit is given; the right unit is empty.
    view.SetReportSeries(QStringLiteral("项目"), {QStringLiteral("T1")}, QStringLiteral("℃"), QString(), {true});
    QCOMPARE(view.leftAxis()->titleText(), QStringLiteral("单位 (℃)"));
}

void tst_ChartAxisTicks::legendHoldsTheNames()
{
    // Report names are "device-channel label": the legend must show all of
    // it to tell the channels apart.
    QStringList names;
    QList<bool> flags;
    for (int i = 0; i < 12; ++i) {
        // The twelve names are zero-padded to two digits, CH01 to CH12. A CJK name is added below,
        // so the widest name may be in either script.
        names << QStringLiteral("1-CH%1 Chamber drain").arg(i + 1, 2, 10, QLatin1Char('0'));
        flags << true;
    }
    names << QStringLiteral("2-CH01 灭菌柜中心位置");
    flags << true;
    ChartView view;
    view.SetReportMode();
    view.resize(1200, 700);
    view.SetReportSeries(QStringLiteral("项目"), names, QStringLiteral("℃"), QString(), flags);
    // Widths are measured with the legend's own font, so the comparison matches what the legend
    // draws.
    const QFontMetrics metrics(view.chart()->legend()->font());
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // The name plus its colour square (as high as the text).
    QVERIFY2(view.legendColumnWidth() >= widest + metrics.height(),
             qPrintable(QStringLiteral("%1 < %2").arg(view.legendColumnWidth()).arg(widest + metrics.height())));
    // The chart's right margin is exactly the legend column width, so at this size the legend
    // takes one column.
    QCOMPARE(view.chart()->margins().right(), view.legendColumnWidth());
}

// QTEST_MAIN creates the application and runs all the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ChartAxisTicks)
#include "tst_ChartAxisTicks.moc"
