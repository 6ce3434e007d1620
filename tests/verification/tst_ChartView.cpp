#include "UnstarvedWaits.h"
#include <QtTest>

#include "ChartTaggingLine.h"
#include "ChartView.h"
#include "Fonts.h"
#include "nLineSeries.h"

#include <QGraphicsLineItem>
#include <QLabel>
#include <QScreen>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>

#include <memory>

using namespace QtCharts;

namespace {
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0, 0));

double span(const QValueAxis* axis)
{
    return axis->max() - axis->min();
}

double span(const QDateTimeAxis* axis)
{
    return double(axis->max().toMSecsSinceEpoch() - axis->min().toMSecsSinceEpoch());
}

void sendWheel(QWidget* viewport, QPoint pos, int delta)
{
    QWheelEvent event(QPointF(pos), QPointF(viewport->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

bool containsPoint(const QVector<QPointF>& points, QPointF p)
{
    return std::any_of(points.cbegin(), points.cend(), [&](const QPointF& q) { return q == p; });
}

// Lowest and highest value the drawn line takes over [xa, xb].
QPair<double, double> lineExtent(const QVector<QPointF>& line, double xa, double xb)
{
    double low = qInf(), high = -qInf();
    auto take = [&](double y) {
        low = std::min(low, y);
        high = std::max(high, y);
    };
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QPointF& a = line.at(i);
        const QPointF& b = line.at(i + 1);
        if (b.x() < xa || a.x() > xb)
            continue;
        auto at = [&](double x) { return b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : a.y(); };
        take(at(std::max(xa, a.x())));
        take(at(std::min(xb, b.x())));
    }
    return {low, high};
}

// Every pixel column of two pixels (as the view divides the plot) whose
// samples reach further than half a pixel beyond the drawn line; empty
// when the line shows every column's lowest and highest sample.
QString columnsMissed(ChartView* view, const QVector<QPointF>& samples, int series = 0)
{
    const QVector<QPointF> line = view->drawnPoints(series);
    const double xmin = double(view->timeAxis()->min().toMSecsSinceEpoch());
    const double xmax = double(view->timeAxis()->max().toMSecsSinceEpoch());
    const QRectF plot = view->chart()->plotArea();
    const int columns = int(plot.width()) / 2;
    const double halfPixel = 0.5 * span(view->leftAxis()) / plot.height() + 1e-9;
    QVector<double> low(columns, qInf()), high(columns, -qInf());
    for (const QPointF& p : samples) {
        if (p.x() < xmin || p.x() > xmax)
            continue;
        const int c = std::min(columns - 1, int((p.x() - xmin) * columns / (xmax - xmin)));
        low[c] = std::min(low[c], p.y());
        high[c] = std::max(high[c], p.y());
    }
    QStringList missed;
    for (int c = 0; c < columns; ++c) {
        if (low[c] > high[c])
            continue;
        const double xa = xmin + c * (xmax - xmin) / columns;
        const QPair<double, double> drawn = lineExtent(line, xa, xa + (xmax - xmin) / columns);
        if (drawn.first > low[c] + halfPixel || drawn.second < high[c] - halfPixel)
            missed << QStringLiteral("column %1: samples %2..%3, line %4..%5")
                          .arg(c).arg(low[c]).arg(high[c]).arg(drawn.first).arg(drawn.second);
    }
    return missed.join(QLatin1Char('\n'));
}
}

class tst_ChartView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void wheelZoomsByNotch_data();
    void wheelZoomsByNotch();
    void appendGrowsHomeRanges_data();
    void appendGrowsHomeRanges();
    void initRangeSides_data();
    void initRangeSides();
    void timeWindowGrowsOnlyAtTheEnd();
    void homeRestored_data();
    void homeRestored();
    void liveSeriesWithoutRightAxis();
    void seriesColours();

    void sixMarkersAtMost();
    void markerVisibility_data();
    void markerVisibility();
    void markerLabel();

    void hoverLabel_data();
    void hoverLabel();
    void legendColumns_data();
    void legendColumns();
    void reportCycleManySeries();

    void reducedCopyKeepsExtremes();
    void zoomShowsFullResolution();
    void columnsDrawLikePoints_data();
    void columnsDrawLikePoints();
    void hiddenSeriesKeepsCollecting();
    void summaryKeepsPeaks_data();
    void summaryKeepsPeaks();
    void liveRedrawsFollowSamples();
    void liveOpenProbes();
    void liveScreenOfManyChannels();
    void reportPicture();
};

void tst_ChartView::initTestCase()
{
    Fonts::install();
}

static std::unique_ptr<ChartView> liveView(const QList<bool>& flags, const QString& rightUnit = QString())
{
    auto view = std::make_unique<ChartView>();
    QStringList names;
    for (int i = 0; i < flags.size(); ++i)
        names << QStringLiteral("T%1").arg(i + 1);
    view->SetSeries(names, QStringLiteral("℃"), rightUnit, flags);
    view->resize(800, 500);
    view->show();
    return view;
}

static std::unique_ptr<ChartView> reportView(int series, const QString& rightUnit = QStringLiteral("kPa"),
                                             QWidget* host = nullptr)
{
    auto view = std::make_unique<ChartView>(host);
    view->SetReportMode();
    if (host) {
        host->resize(900, 600);
        host->show();
    }
    view->resize(900, 600);
    view->show();
    QStringList names;
    QList<bool> flags;
    for (int i = 0; i < series; ++i) {
        names << QStringLiteral("通道%1").arg(i + 1);
        flags << (rightUnit.isEmpty() || i % 4 != 3);
    }
    view->SetReportSeries(QStringLiteral("项目一"), names, QStringLiteral("℃"), rightUnit, flags);
    view->SetTimeRange(kStart, kStart.addSecs(3600));
    view->SetAxisRange(20, 140, 0, 300);
    return view;
}

void tst_ChartView::wheelZoomsByNotch_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::newRow("one notch forward zooms in") << 120 << 0.8869;
    QTest::newRow("one notch back zooms out") << -120 << 1.1276;
    QTest::newRow("two notches forward") << 240 << 0.7865;
}

void tst_ChartView::wheelZoomsByNotch()
{
    QFETCH(int, delta);
    QFETCH(double, factor);
    auto view = reportView(2);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const double timeSpan = span(view->timeAxis());
    const double leftSpan = span(view->leftAxis());
    const QPoint centre = view->chart()->plotArea().center().toPoint();
    sendWheel(view->viewport(), centre + QPoint(40, -30), delta);
    QVERIFY(qAbs(span(view->timeAxis()) / timeSpan - factor) < 0.003);
    QVERIFY(qAbs(span(view->leftAxis()) / leftSpan - factor) < 0.003);
}

void tst_ChartView::appendGrowsHomeRanges_data()
{
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<QList<QList<double>>>("samples");
    QTest::addColumn<QList<double>>("expected");  // leftMin, leftMax, rightMin, rightMax

    QTest::newRow("150 then 120 on the left") << QList<bool>{true} << QList<QList<double>>{{150.0}, {120.0}}
                                              << QList<double>{20, 151, 20, 100};
    QTest::newRow("inside home changes nothing") << QList<bool>{true, false}
                                                 << QList<QList<double>>{{50.0, 60.0}}
                                                 << QList<double>{20, 100, 20, 100};
    QTest::newRow("below on the right") << QList<bool>{true, false} << QList<QList<double>>{{50.0, 5.5}}
                                        << QList<double>{20, 100, 4.5, 100};
    QTest::newRow("both ends of one side in one sample")
        << QList<bool>{true, true} << QList<QList<double>>{{-3.0, 130.0}} << QList<double>{-4, 131, 20, 100};
}

void tst_ChartView::appendGrowsHomeRanges()
{
    QFETCH(QList<bool>, flags);
    QFETCH(QList<QList<double>>, samples);
    QFETCH(QList<double>, expected);
    auto view = liveView(flags, flags.contains(false) ? QStringLiteral("kPa") : QString());
    QDateTime t = QDateTime::currentDateTime();
    for (const QList<double>& sample : samples) {
        view->AppendData(t, sample);
        t = t.addSecs(1);
    }
    // The axes follow at the next redraw of the live chart.
    view->RefreshSeries();
    QCOMPARE(view->homeLeftMin(), expected.at(0));
    QCOMPARE(view->homeLeftMax(), expected.at(1));
    QCOMPARE(view->leftAxis()->min(), expected.at(0));
    QCOMPARE(view->leftAxis()->max(), expected.at(1));
    QCOMPARE(view->homeRightMin(), expected.at(2));
    QCOMPARE(view->homeRightMax(), expected.at(3));
    QCOMPARE(view->rightAxis()->min(), expected.at(2));
    QCOMPARE(view->rightAxis()->max(), expected.at(3));
}

void tst_ChartView::initRangeSides_data()
{
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("all left") << QList<bool>{true, true} << QList<double>{120, 125}
                              << QList<double>{119, 126, -1, 1};
    QTest::newRow("two sides") << QList<bool>{true, false, true} << QList<double>{120, 101.3, 118}
                               << QList<double>{117, 121, 100.3, 102.3};
}

void tst_ChartView::initRangeSides()
{
    QFETCH(QList<bool>, flags);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, expected);
    auto view = liveView(flags, flags.contains(false) ? QStringLiteral("kPa") : QString());
    view->AppendData(kStart, values);
    view->InitRange(kStart, values);
    QCOMPARE(view->leftAxis()->min(), expected.at(0));
    QCOMPARE(view->leftAxis()->max(), expected.at(1));
    QCOMPARE(view->rightAxis()->min(), expected.at(2));
    QCOMPARE(view->rightAxis()->max(), expected.at(3));
    QCOMPARE(view->timeAxis()->min(), kStart);
    QCOMPARE(view->timeAxis()->max(), kStart.addSecs(10));
}

void tst_ChartView::timeWindowGrowsOnlyAtTheEnd()
{
    auto view = liveView({true});
    view->AppendData(kStart, {121});
    view->InitRange(kStart, {121});
    view->AppendData(kStart.addSecs(5), {121});
    view->RefreshSeries();
    QCOMPARE(view->timeAxis()->min(), kStart);
    QCOMPARE(view->timeAxis()->max(), kStart.addSecs(10));
    view->AppendData(kStart.addSecs(25), {121});
    QCOMPARE(view->windowEnd(), kStart.addSecs(25));
    // The live timer moves the axis of a visible chart.
    QTRY_COMPARE(view->timeAxis()->max(), kStart.addSecs(25));
    QCOMPARE(view->timeAxis()->min(), kStart);
}

void tst_ChartView::homeRestored_data()
{
    QTest::addColumn<bool>("zoomFirst");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("right click after zoom") << true << false;
    QTest::newRow("double click after zoom") << true << true;
    QTest::newRow("right click alone does not zoom out") << false << false;
}

void tst_ChartView::homeRestored()
{
    QFETCH(bool, zoomFirst);
    QFETCH(bool, doubleClick);
    auto view = reportView(3);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QPoint centre = view->chart()->plotArea().center().toPoint();
    if (zoomFirst) {
        sendWheel(view->viewport(), centre, 360);
        QVERIFY(span(view->timeAxis()) < 3600.0 * 1000 * 0.8);
    }
    if (doubleClick)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    else
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centre);
    QCOMPARE(view->timeAxis()->min(), kStart);
    QCOMPARE(view->timeAxis()->max(), kStart.addSecs(3600));
    QCOMPARE(view->leftAxis()->min(), 20.0);
    QCOMPARE(view->leftAxis()->max(), 140.0);
    QCOMPARE(view->rightAxis()->min(), 0.0);
    QCOMPARE(view->rightAxis()->max(), 300.0);
}

void tst_ChartView::liveSeriesWithoutRightAxis()
{
    auto view = liveView({true, true, true});
    QVERIFY(!view->isRightAxisShown());
    QCOMPARE(view->chart()->axes(Qt::Vertical).size(), 1);
    QVERIFY(!view->chart()->legend()->isVisible());
    QCOMPARE(view->chart()->series().size(), 3);
}

void tst_ChartView::seriesColours()
{
    auto view = liveView({true, true});
    QColor first, second;
    view->GetSeriesColor(0, first);
    view->GetSeriesColor(1, second);
    QVERIFY(first.isValid());
    QCOMPARE(view->series(0)->pen().color(), first);
    QCOMPARE(view->series(1)->pen().color(), second);
    QCOMPARE(view->series(0)->pen().width(), 2);
    QColor untouched(1, 2, 3);
    view->GetSeriesColor(2, untouched);
    QCOMPARE(untouched, QColor(1, 2, 3));
    view->GetSeriesColor(-1, untouched);
    QCOMPARE(untouched, QColor(1, 2, 3));
}

void tst_ChartView::sixMarkersAtMost()
{
    auto view = reportView(1);
    for (int i = 0; i < 6; ++i)
        QVERIFY(view->AddTaggingLine(kStart.addSecs(60 * (i + 1)), QStringLiteral("标注%1").arg(i)));
    const QList<ChartTaggingLine*> six = view->taggingLines();
    QVERIFY(!view->AddTaggingLine(kStart.addSecs(600), QStringLiteral("第七")));
    QCOMPARE(view->taggingLines(), six);
    view->ClearTaggingLines();
    QVERIFY(view->taggingLines().isEmpty());
    for (int i = 0; i < 6; ++i)
        QVERIFY(view->AddTaggingLine(kStart.addSecs(60 * (i + 1)), QStringLiteral("再%1").arg(i)));
    QVERIFY(!view->AddTaggingLine(kStart.addSecs(600), QStringLiteral("第七")));
    // An empty remark still takes a place but is never shown.
    view->ClearTaggingLines();
    QVERIFY(view->AddTaggingLine(kStart.addSecs(60), QString()));
    QVERIFY(!view->taggingLines().first()->line()->isVisible());
}

void tst_ChartView::markerVisibility_data()
{
    QTest::addColumn<int>("offset");  // seconds after the window start of a one-hour window
    QTest::addColumn<bool>("shown");
    QTest::newRow("at the start") << 0 << true;
    QTest::newRow("at the end") << 3600 << true;
    QTest::newRow("inside") << 1800 << true;
    QTest::newRow("a second before") << -1 << false;
    QTest::newRow("a second after") << 3601 << false;
}

void tst_ChartView::markerVisibility()
{
    QFETCH(int, offset);
    QFETCH(bool, shown);
    auto view = reportView(2);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(view->AddTaggingLine(kStart.addSecs(offset), QStringLiteral("升温")));
    ChartTaggingLine* marker = view->taggingLines().first();
    QCOMPARE(marker->line()->isVisible(), shown);
    QCOMPARE(marker->label()->isVisible(), shown);
    if (!shown)
        return;

    const QRectF plot = view->chart()->plotArea();
    const QLineF line = marker->line()->line();
    QVERIFY(qAbs(line.x1() - (plot.left() + plot.width() * offset / 3600.0)) < 0.5);
    QCOMPARE(line.y1(), plot.bottom());
    QCOMPARE(line.y2(), plot.top());
    QCOMPARE(marker->label()->x(), int(line.x2()) - 20);

    // A window that leaves the marker out hides it; home brings it back.
    view->SetTimeRange(kStart.addSecs(4000), kStart.addSecs(5000));
    QVERIFY(!marker->line()->isVisible());
    QVERIFY(!marker->label()->isVisible());
    view->SetTimeRange(kStart, kStart.addSecs(3600));
    QVERIFY(marker->line()->isVisible());

    // Zooming by the wheel towards one border moves the other border across
    // the marker; the right click returns to the window.
    const QPoint towards = offset < 1800 ? plot.topRight().toPoint() + QPoint(-2, 2)
                                         : plot.topLeft().toPoint() + QPoint(2, 2);
    for (int i = 0; i < 10 && marker->line()->isVisible(); ++i)
        sendWheel(view->viewport(), towards, 240);
    QVERIFY(!marker->line()->isVisible());
    QVERIFY(!marker->label()->isVisible());
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, plot.center().toPoint());
    QVERIFY(marker->line()->isVisible());
    QVERIFY(marker->label()->isVisible());
}

void tst_ChartView::markerLabel()
{
    auto view = reportView(1);
    ChartTaggingLine marker(view.get());
    QVERIFY(!marker.SetTagging(QString(), kStart.addSecs(10)));
    QVERIFY(!marker.line()->isVisible());
    QVERIFY(!marker.label()->isVisible());

    QVERIFY(marker.SetTagging(QStringLiteral("保温阶段1"), kStart.addSecs(10)));
    QCOMPARE(marker.label()->text(), QStringLiteral("保\n温\n阶\n段\n1"));
    QCOMPARE(marker.label()->size(), QSize(15, 70));
    QVERIFY(marker.label()->isVisible());
    QCOMPARE(marker.line()->pen().width(), 2);

    const QList<QColor> palette = {QColor(255, 0, 0),   QColor(0, 0, 0),      QColor(0, 0, 128),
                                   QColor(0, 191, 255), QColor(0, 100, 0),    QColor(0, 255, 0),
                                   QColor(255, 255, 0), QColor(148, 0, 211), QColor(255, 130, 71),
                                   QColor(46, 139, 87)};
    QVERIFY(palette.contains(marker.colour()));
}

void tst_ChartView::hoverLabel_data()
{
    QTest::addColumn<int>("series");
    QTest::addColumn<bool>("withStatistics");
    QTest::addColumn<bool>("shown");
    QTest::newRow("left-axis series") << 1 << true << true;
    QTest::newRow("right-axis series") << 3 << true << false;
    QTest::newRow("no statistics record") << 1 << false << false;
}

void tst_ChartView::hoverLabel()
{
    QFETCH(int, series);
    QFETCH(bool, withStatistics);
    QFETCH(bool, shown);
    auto view = reportView(4);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QList<SeriesStatistics> statistics;
    if (withStatistics) {
        for (int i = 0; i < 4; ++i)
            statistics << SeriesStatistics{120.0 + i, 122.456, 121.006, 0};
    }
    view->SetStatistics(statistics);
    const QPoint cursor(300, 200);
    QCursor::setPos(view->mapToGlobal(cursor));
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 30, 15));
    emit view->series(series)->QXYSeries::hovered(QPointF(at.toMSecsSinceEpoch() + 400.0, 121.0), true);
    QCOMPARE(view->hoverLabel()->isVisible(), shown);
    if (!shown)
        return;
    QCOMPARE(view->hoverLabel()->text(),
             QStringLiteral("最小值：121.00\n最大值：122.46\n平均值：121.01\n当前时间：03-01 08:30:15"));
    QCOMPARE(view->hoverLabel()->size(), QSize(155, 75));
    QCOMPARE(view->hoverLabel()->pos(), QPoint(300 - 77, 200 - 82));
    emit view->series(series)->QXYSeries::hovered(QPointF(at.toMSecsSinceEpoch(), 121.0), false);
    QVERIFY(!view->hoverLabel()->isVisible());
}

void tst_ChartView::legendColumns_data()
{
    QTest::addColumn<int>("extra");  // view height = total legend height + extra, or absolute when below 0
    QTest::addColumn<int>("columns");  // 0: one column per pixel of total height
    QTest::newRow("just fits") << 14 << 1;
    QTest::newRow("one pixel short") << 13 << 2;
    QTest::newRow("fourteen high") << -14 << 0;
    QTest::newRow("ten high") << -10 << 0;
    QTest::newRow("zero high") << -1000 << 0;
}

void tst_ChartView::legendColumns()
{
    QFETCH(int, extra);
    QFETCH(int, columns);
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("通道%1").arg(i + 1);
    const QList<bool> flags = QVector<bool>(40, true).toList();
    // Column width and total height of the same 40 names, measured once.
    int w = 0, total = 0;
    {
        ChartView probe;
        probe.SetReportMode();
        probe.SetReportSeries(QStringLiteral("项目"), names, QStringLiteral("℃"), QString(), flags);
        w = probe.legendColumnWidth();
        total = probe.legendTotalHeight();
    }
    QVERIFY(w > 0);
    QVERIFY(total > 0);
    QCOMPARE(total % 40, 0);

    // Once laid out, a chart view keeps a least height of its own; a view
    // that was never shown can still be given any height, as a page being
    // built may give it.
    QWidget host;
    ChartView view(&host);
    view.SetReportMode();
    const int height = extra >= 0 ? total + extra : (extra == -1000 ? 0 : -extra);
    view.setGeometry(0, 0, 900, height);
    QCOMPARE(view.height(), height);
    view.SetReportSeries(QStringLiteral("项目"), names, QStringLiteral("℃"), QString(), flags);
    QCOMPARE(view.legendTotalHeight(), total);
    const int n = columns > 0 ? columns : total;
    QCOMPARE(view.chart()->margins().right(), n * w);
    const QRectF legend = view.chart()->legend()->geometry();
    QCOMPARE(legend.width(), double(n * w));
    // The legend keeps a least height of its own below that.
    QCOMPARE(legend.height(), std::max(double(std::max(1, height - 14)), view.chart()->legend()->minimumHeight()));
    QCOMPARE(legend.x(), double(900 - n * w - 2));

    // Resizing lays the columns out again: a quarter of the height (plus the
    // border) needs four columns.
    if (extra == 14) {
        host.show();
        view.show();
        view.resize(900, total / 4 + 14);
        QCOMPARE(view.chart()->margins().right(), 4 * w);
    }
}

void tst_ChartView::reportCycleManySeries()
{
    auto view = reportView(2);
    QCOMPARE(view->GetAxisFlags(), (QList<bool>{true, true}));
    view->RemoveAllSeries();
    QVERIFY(view->chart()->series().isEmpty());

    // More names than any fixed table would hold.
    QStringList names;
    QList<bool> flags;
    for (int i = 0; i < 320; ++i) {
        names << QString::number(i);
        flags << true;
    }
    view->SetReportSeries(QStringLiteral("大项目"), names, QStringLiteral("℃"), QString(), flags);
    QCOMPARE(view->seriesCount(), 320);
    QVERIFY(!view->isRightAxisShown());
    view->ReplaceSeries(319, QVector<QPointF>{{double(kStart.toMSecsSinceEpoch()), 50.0}});
    QCOMPARE(view->drawnPoints(319).size(), 1);
    QCOMPARE(view->series(319)->Number, 319);
    view->RemoveSeries(5);
    QCOMPARE(view->chart()->series().size(), 319);
    // Indexes outside the set-up are ignored.
    view->RemoveSeries(320);
    view->AddSeries(-1);
    view->ReplaceSeries(400, QList<QPointF>());
    QCOMPARE(view->chart()->series().size(), 319);
    view->RemoveAllSeries();
    QCOMPARE(view->seriesCount(), 0);
    QVERIFY(view->chart()->series().isEmpty());
}

static QVector<QPointF> dayOfSamples(int count, double value)
{
    QVector<QPointF> points;
    points.reserve(count);
    const double t0 = double(kStart.toMSecsSinceEpoch());
    for (int i = 0; i < count; ++i)
        points.append(QPointF(t0 + i * 1000.0, value + 0.1 * (i % 7)));
    return points;
}

void tst_ChartView::reducedCopyKeepsExtremes()
{
    auto view = reportView(1, QString());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVector<QPointF> points = dayOfSamples(86400, 121.0);
    points[50000].setY(150.0);
    points[70001].setY(50.0);
    view->ReplaceSeries(0, points);
    view->SetTimeRange(kStart, kStart.addSecs(86399));
    const QVector<QPointF> shown = view->drawnPoints(0);
    QVERIFY(shown.size() <= int(view->chart()->plotArea().width()) + 4);
    QVERIFY(shown.size() > 100);
    QVERIFY(containsPoint(shown, points.at(50000)));
    QVERIFY(containsPoint(shown, points.at(70001)));
    QCOMPARE(shown.first(), points.first());
    QCOMPARE(shown.last(), points.last());
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend(),
                           [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    QCOMPARE(view->seriesPoints(0).size(), 86400);
}

void tst_ChartView::zoomShowsFullResolution()
{
    auto view = reportView(1, QString());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QVector<QPointF> points = dayOfSamples(86400, 121.0);
    view->ReplaceSeries(0, points);
    view->SetTimeRange(kStart.addSecs(1000), kStart.addSecs(1099));
    // The hundred samples of the window and one beyond each edge.
    QCOMPARE(view->drawnPoints(0), points.mid(999, 102));
}

void tst_ChartView::columnsDrawLikePoints_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("seconds");
    QTest::newRow("whole day") << 0 << 86399;
    QTest::newRow("three hours") << 20000 << 10800;
    // 1,200 samples, 700 of them open probe: more samples than two a column,
    // fewer points, so every point is drawn.
    QTest::newRow("open probe fills the window") << 29900 << 1200;
    QTest::newRow("window edges on open probe") << 30100 << 500;
    QTest::newRow("two minutes") << 1000 << 120;
    QTest::newRow("before the first point") << 0 << 60;
    QTest::newRow("after the last point") << 86300 << 99;
}

// A series given as one shared time column and its values with NaN gaps
// is drawn as the same series given as points without the gaps, also when
// many such series are given at once and reduced side by side.
void tst_ChartView::columnsDrawLikePoints()
{
    QFETCH(int, from);
    QFETCH(int, seconds);
    const int series = 12;
    auto view = reportView(series, QString());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const QVector<QPointF> day = dayOfSamples(86400, 121.0);
    QVector<double> times, values;
    QVector<QPointF> points;
    for (int i = 0; i < day.size(); ++i) {
        times << day.at(i).x();
        // An open probe: every 5th sample, a long stretch, the first and the
        // last few samples of the day.
        const bool open = i % 5 == 3 || (i >= 30000 && i < 30700) || i < 10 || i >= 86380;
        // Jumps of many pixels, so that thinning keeps every point it is given.
        const double y = 30.0 + (i * 37 % 101);
        values << (open ? qQNaN() : y);
        if (!open)
            points << QPointF(day.at(i).x(), y);
    }
    view->SetTimeRange(kStart.addSecs(from), kStart.addSecs(from + seconds));
    view->ReplaceSeries(0, points);
    view->ReplaceSeries(1, times, values);
    // The same times shared by the other series, handed over together, each
    // a thousand above the one before so that none can stand for another.
    QVector<int> indexes;
    QVector<QVector<double>> lifted;
    for (int i = 2; i < series; ++i) {
        indexes << i;
        lifted << values;
        for (double& v : lifted.last())
            v += 1000.0 * i;
    }
    view->ReplaceSeries(indexes, times, lifted);
    auto lift = [](QVector<QPointF> line, int i) {
        for (QPointF& p : line)
            p.ry() += i < 2 ? 0.0 : 1000.0 * i;
        return line;
    };
    const QVector<QPointF> drawn = view->drawnPoints(0);
    QVERIFY(!drawn.isEmpty());
    for (int i = 1; i < series; ++i)
        QVERIFY2(view->drawnPoints(i) == lift(drawn, i), qPrintable(QString::number(i)));
    QCOMPARE(view->seriesPoints(1), points);
    QCOMPARE(view->seriesPoints(series - 1), lift(points, series - 1));
    // Zoomed by the wheel, all stay alike.
    sendWheel(view->viewport(), view->chart()->plotArea().center().toPoint(), 120);
    for (int i = 1; i < series; ++i)
        QVERIFY2(view->drawnPoints(i) == lift(view->drawnPoints(0), i), qPrintable(QString::number(i)));
}

void tst_ChartView::hiddenSeriesKeepsCollecting()
{
    auto view = liveView({true, true});
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->AppendData(kStart, {121, 122});
    view->InitRange(kStart, {121, 122});
    view->RemoveSeries(1);
    QCOMPARE(view->chart()->series().size(), 1);
    for (int i = 1; i <= 30; ++i)
        view->AppendData(kStart.addSecs(i), {121, 122.0 + i});
    // The live timer puts the samples on the chart of a visible view.
    QTRY_COMPARE(view->drawnPoints(0).size(), 31);
    // The hidden series still holds what it showed when it was taken off.
    QCOMPARE(view->drawnPoints(1).size(), 1);
    view->AddSeries(1);
    QCOMPARE(view->chart()->series().size(), 2);
    QCOMPARE(view->drawnPoints(1).size(), 31);
    QCOMPARE(view->drawnPoints(1).at(30), QPointF(double(kStart.addSecs(30).toMSecsSinceEpoch()), 152.0));
    QCOMPARE(view->series(1)->attachedAxes().size(), 2);
}

void tst_ChartView::summaryKeepsPeaks_data()
{
    QTest::addColumn<int>("from");  // window, seconds after the first sample
    QTest::addColumn<int>("to");
    QTest::newRow("the whole day") << 0 << 86399;
    QTest::newRow("zoomed out to three days") << -86400 << 172800;
    QTest::newRow("two hours round a peak") << 36000 << 43200;
    QTest::newRow("two minutes round a peak") << 39950 << 40070;
}

// A day of a smooth series with one-sample peaks: whatever the window, the
// chart draws stored samples only (never a value made up from several), every
// peak in the window as itself, and every pixel column's lowest and highest
// sample within half a pixel; the hover label shows the statistics it was
// given, not figures of the drawn points.
void tst_ChartView::summaryKeepsPeaks()
{
    QFETCH(int, from);
    QFETCH(int, to);
    auto view = reportView(1, QString());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const double t0 = double(kStart.toMSecsSinceEpoch());
    QVector<QPointF> samples;
    for (int i = 0; i < 86400; ++i)
        samples.append(QPointF(t0 + i * 1000.0, 121.0 + 0.4 * std::sin(i / 700.0)));
    const QList<int> peaks{12345, 40000, 40001, 86399};
    samples[12345].setY(146.0);
    samples[40000].setY(95.5);
    samples[40001].setY(131.25);
    samples[86399].setY(128.0);
    view->ReplaceSeries(0, samples);
    view->SetStatistics({SeriesStatistics{95.5, 146.0, 121.004, 0}});
    view->SetAxisRange(90, 150, 0, 1);
    view->SetTimeRange(kStart.addSecs(from), kStart.addSecs(to));

    const QVector<QPointF> line = view->drawnPoints(0);
    QVERIFY(line.size() > 1);
    for (const QPointF& p : line) {
        const int i = int((p.x() - t0) / 1000.0);
        QVERIFY2(i >= 0 && i < samples.size() && samples.at(i) == p, qPrintable(QString::number(p.x())));
    }
    for (int i : peaks) {
        if (i >= from && i <= to)
            QVERIFY2(containsPoint(line, samples.at(i)), qPrintable(QString::number(i)));
    }
    const QString missed = columnsMissed(view.get(), samples);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));

    QCursor::setPos(view->mapToGlobal(QPoint(300, 200)));
    emit view->series(0)->QXYSeries::hovered(QPointF(t0 + 40000 * 1000.0, 95.5), true);
    QCOMPARE(view->hoverLabel()->text(),
             QStringLiteral("最小值：95.50\n最大值：146.00\n平均值：121.00\n当前时间：03-01 19:06:40"));
    QCOMPARE(view->seriesPoints(0), samples);
}

// Live redraws once a second, as the timer makes them: the line keeps up
// with the samples (every column within half a pixel, a new peak drawn at the
// next redraw) though only what changed goes on the chart again, and the time
// axis ends at the newest sample or at most half a pixel after it.
void tst_ChartView::liveRedrawsFollowSamples()
{
    auto view = liveView({true});
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const double t0 = double(kStart.toMSecsSinceEpoch());
    QVector<QPointF> samples;
    for (int i = 0; i < 6000; ++i) {
        const double v = i == 5990 ? 135.0 : 121.0 + 0.5 * std::sin(i / 50.0);
        samples.append(QPointF(t0 + i * 1000.0, v));
        view->AppendData(kStart.addSecs(i), {v});
        if (i == 0)
            view->InitRange(kStart, {v});
        view->RefreshSeries();
        if (i == 5990)
            QVERIFY(containsPoint(view->drawnPoints(0), samples.at(5990)));
    }
    const qint64 end = kStart.addSecs(5999).toMSecsSinceEpoch();
    const qint64 max = view->timeAxis()->max().toMSecsSinceEpoch();
    QVERIFY(max >= end);
    QVERIFY(double(max - end) <= 0.5 * 5999000.0 / view->chart()->plotArea().width());
    const QString missed = columnsMissed(view.get(), samples);
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    // The line reaches the newest sample within half a pixel.
    const QPointF last = view->drawnPoints(0).last();
    QVERIFY((end - last.x()) * view->chart()->plotArea().width() / double(max - t0) < 0.5);
    QCOMPARE(view->seriesPoints(0), samples);
}

// An open probe (NaN) or a sample without a value for the series is no
// point of the line; the samples the live table reads keep it as NaN.
void tst_ChartView::liveOpenProbes()
{
    auto view = liveView({true, true});
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const double nan = qQNaN();
    view->AppendData(kStart, {nan, 120.0});
    view->InitRange(kStart, {nan, 120.0});
    view->AppendData(kStart.addSecs(1), {121.5, nan});
    view->AppendData(kStart.addSecs(2), {122.0});
    view->RefreshSeries();
    const double t0 = double(kStart.toMSecsSinceEpoch());
    QCOMPARE(view->seriesPoints(0), (QVector<QPointF>{{t0 + 1000, 121.5}, {t0 + 2000, 122.0}}));
    QCOMPARE(view->seriesPoints(1), (QVector<QPointF>{{t0, 120.0}}));
    QCOMPARE(view->drawnPoints(0), view->seriesPoints(0));
    QCOMPARE(view->drawnPoints(1), view->seriesPoints(1));
    const SampleColumns& live = view->liveSamples();
    QCOMPARE(live.rows(), 3);
    QVERIFY(std::isnan(live.value(0, 0)));
    QVERIFY(std::isnan(live.value(2, 1)));
    QCOMPARE(live.value(1, 0), 121.5);
    QCOMPARE(live.times().at(2), t0 + 2000);
}

// A hundred and seventy noisy channels of a long run, reduced side by side
// when the time axis moves and painted whole by several threads, on a screen
// that repaints only the end of the plot while the axis stays: each line
// keeps every column's extremes and its late peak, and what the screen shows
// after redraws of one sample each is what painting the chart whole shows.
void tst_ChartView::liveScreenOfManyChannels()
{
    const int channels = 170;
    const int count = 20000;
    auto view = liveView(QVector<bool>(channels, true).toList());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const double t0 = double(kStart.toMSecsSinceEpoch());
    QVector<QVector<QPointF>> samples(channels);
    // Each line's peak, the last ones among the newest samples.
    auto peakOf = [&](int i) { return count - 400 + 2 * i; };
    for (int s = 0; s < count; ++s) {
        QList<double> values;
        for (int i = 0; i < channels; ++i) {
            // Lines apart from each other, each a band of noise with a peak.
            const double v = s == peakOf(i) ? 140.0 + i % 10 : 20.0 + 0.5 * i + 0.3 * ((s * 7 + i) % 4);
            values << v;
            samples[i].append(QPointF(t0 + s * 1000.0, v));
        }
        view->AppendData(kStart.addSecs(s), values);
        if (s == 0)
            view->InitRange(kStart, values);
        // The last samples come one a redraw, as in a run.
        if (s == 0 || s >= count - 500) {
            view->RefreshSeries();
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    // The newest redraws left the axis where it was: they painted a strip.
    QVERIFY(view->timeAxis()->max().toMSecsSinceEpoch() > t0 + (count - 1) * 1000.0);
    int drawn = 0;
    for (int i = 0; i < channels; ++i) {
        const QString missed = columnsMissed(view.get(), samples.at(i), i);
        QVERIFY2(missed.isEmpty(), qPrintable(QString::number(i) + QLatin1Char(' ') + missed));
        QVERIFY2(containsPoint(view->drawnPoints(i), samples.at(i).at(peakOf(i))), qPrintable(QString::number(i)));
        drawn += view->drawnPoints(i).size();
    }
    // Enough points that a whole plot is painted by threads.
    QVERIFY2(drawn > 100000, qPrintable(QString::number(drawn)));
    const QImage screen = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage whole = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), whole.size());
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x)
            differ += screen.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
    }
    if (differ > 0) {
        screen.save(QStringLiteral("live-screen.png"));
        whole.save(QStringLiteral("live-whole.png"));
    }
    QCOMPARE(differ, 0);
}

void tst_ChartView::reportPicture()
{
    auto view = reportView(40);
    view->resize(1400, 800);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    for (int i = 0; i < 40; ++i) {
        QVector<QPointF> points = dayOfSamples(86400, 100.0 + i * 0.5);
        if (i % 4 == 3) {
            for (QPointF& p : points)
                p.setY(200 + i);
        }
        view->ReplaceSeries(i, points);
    }
    QList<SeriesStatistics> statistics;
    for (int i = 0; i < 40; ++i)
        statistics << SeriesStatistics{100.0 + i * 0.5, 100.6 + i * 0.5, 100.3 + i * 0.5, 0};
    view->SetStatistics(statistics);
    view->SetAxisRange(90, 130, 150, 300);
    view->SetTimeRange(kStart, kStart.addSecs(86399));
    QVERIFY(view->AddTaggingLine(kStart.addSecs(3600), QStringLiteral("升温")));
    QVERIFY(view->AddTaggingLine(kStart.addSecs(30000), QStringLiteral("保温开始")));
    QVERIFY(view->AddTaggingLine(kStart.addSecs(80000), QStringLiteral("降温")));
    QCursor::setPos(view->mapToGlobal(QPoint(500, 300)));
    emit view->series(2)->QXYSeries::hovered(QPointF(double(kStart.addSecs(40000).toMSecsSinceEpoch()), 101), true);
    const QImage image = view->grab().toImage();
    QVERIFY(image.save(QStringLiteral("report-chart.png")));
    QCOMPARE(image.size(), QSize(1400, 800));
    // The plot is not blank: many colours are drawn.
    QSet<QRgb> colours;
    for (int x = 0; x < image.width(); x += 7)
        colours.insert(image.pixel(x, image.height() / 2));
    QVERIFY(colours.size() > 5);
}

QTEST_MAIN(tst_ChartView)
#include "tst_ChartView.moc"
