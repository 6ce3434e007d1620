#include "SeriesReduction.h"

#include <QtTest>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <memory>

using namespace QtCharts;

class tst_SeriesReduction : public QObject
{
    Q_OBJECT

private slots:
    void axisOfASeries_data();
    void axisOfASeries();
};

void tst_SeriesReduction::axisOfASeries_data()
{
    QTest::addColumn<QString>("attached");  // t: time, l: left, r: right
    QTest::addColumn<bool>("onChart");
    QTest::addColumn<bool>("rightFirst");  // the right axis put on the chart first
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("ymin");
    QTest::addColumn<double>("ymax");
    QTest::newRow("its left axis") << "tl" << true << false << true << 20.0 << 140.0;
    QTest::newRow("its right axis") << "tr" << true << false << true << 0.0 << 300.0;
    QTest::newRow("its right axis, put on first") << "tr" << true << true << true << 0.0 << 300.0;
    // A series of the right axis while the chart shows none.
    QTest::newRow("no value axis: the chart's first") << "t" << true << false << true << 20.0 << 140.0;
    QTest::newRow("no value axis: the chart's first, the right") << "t" << true << true << true << 0.0 << 300.0;
    QTest::newRow("no axis at all") << "" << true << false << true << 20.0 << 140.0;
    QTest::newRow("off the chart") << "" << false << false << false << 0.0 << 0.0;
}

// The axes a series is drawn against, as the chart's reduction and the live
// lines both read them: its own of each direction, else the chart's first.
void tst_SeriesReduction::axisOfASeries()
{
    QFETCH(QString, attached);
    QFETCH(bool, onChart);
    QFETCH(bool, rightFirst);
    QFETCH(bool, found);
    QFETCH(double, ymin);
    QFETCH(double, ymax);
    QChart chart;
    const QDateTime start(QDate(2026, 3, 1), QTime(8, 0));
    auto* time = new QDateTimeAxis;
    time->setRange(start, start.addSecs(3600));
    auto* left = new QValueAxis;
    left->setRange(20, 140);
    auto* right = new QValueAxis;
    right->setRange(0, 300);
    chart.addAxis(time, Qt::AlignBottom);
    if (rightFirst)
        chart.addAxis(right, Qt::AlignRight);
    chart.addAxis(left, Qt::AlignLeft);
    if (!rightFirst)
        chart.addAxis(right, Qt::AlignRight);
    // A series on the chart belongs to it.
    auto offChart = std::make_unique<QLineSeries>();
    QLineSeries* series = offChart.get();
    if (onChart)
        chart.addSeries(offChart.release());
    if (attached.contains(QLatin1Char('t')))
        series->attachAxis(time);
    if (attached.contains(QLatin1Char('l')))
        series->attachAxis(left);
    if (attached.contains(QLatin1Char('r')))
        series->attachAxis(right);

    double min = 0, max = 0;
    QCOMPARE(SeriesReduction::axisRange(series, Qt::Vertical, min, max), found);
    if (found) {
        QCOMPARE(min, ymin);
        QCOMPARE(max, ymax);
    }
    QCOMPARE(SeriesReduction::axisRange(series, Qt::Horizontal, min, max), found);
    if (found) {
        QCOMPARE(min, double(start.toMSecsSinceEpoch()));
        QCOMPARE(max, double(start.addSecs(3600).toMSecsSinceEpoch()));
    }
    // An axis whose range is empty gives none.
    left->setRange(50, 50);
    right->setRange(50, 50);
    QVERIFY(!SeriesReduction::axisRange(series, Qt::Vertical, min, max));
}

QTEST_MAIN(tst_SeriesReduction)
#include "tst_SeriesReduction.moc"
