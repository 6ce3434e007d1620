/*
 * Feeds samples into the live chart page and the statistics page, then checks what their tables,
 * legend and chart show. Checks read cell texts, foreground colours, headers, legend icons and the
 * pixels of a grabbed chart. Both pages keep rows in a SampleTableModel. The helpers call
 * commitRows before reading, because rows appended but not yet committed are not counted. Pictures
 * and fonts are set up once in initTestCase, before any page is built. Most tests are data-driven:
 * a `_data` function lists inputs with their expected cells.
 */
#include "UnstarvedWaits.h"
#include <QtTest>

#include "ChartView.h"
#include "Fonts.h"
#include "ParametersChart.h"
#include "ParametersStatistics.h"
#include "Pictures.h"
#include "SampleTableModel.h"
#include "nLineSeries.h"

#include <QTableView>
#include <QTableWidget>
#include <QtCharts/QChart>

using namespace QtCharts;

namespace {
// A fixed start makes the time column predictable: row 0 reads 08:00:00, and a row k seconds later
// reads k seconds on.
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0, 0));

// Display texts of row `r`, column 0 being the time. Without the commit, rows appended since the
// last commit would not be counted.
QStringList row(SampleTableModel* model, int r)
{
    model->commitRows();
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->data(model->index(r, c)).toString();
    return texts;
}

// Indexes of the columns in row `r` whose foreground colour equals `colour` exactly. Table columns
// count the time as column 0.
QList<int> cellsColoured(SampleTableModel* model, int r, const QColor& colour)
{
    model->commitRows();
    QList<int> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->data(model->index(r, c), Qt::ForegroundRole).value<QColor>() == colour)
            columns << c;
    }
    return columns;
}
}

class tst_LivePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void chartTableMarks_data();
    void chartTableMarks();
    void chartTableTexts();
    void legendToggles_data();
    void legendToggles();
    void hiddenSeriesShownAgain();
    void livePagePicture();

    void statisticsRow_data();
    void statisticsRow();
    void fValueRows_data();
    void fValueRows();
    void fValueWrongCount();
    void ownCellsShowTheirTexts_data();
    void ownCellsShowTheirTexts();
};

// Runs once before the first test, so every page below is built after Pictures::init and
// Fonts::install.
void tst_LivePages::initTestCase()
{
    Pictures::init();
    Fonts::install();
}

// Within each unit group, the largest value is marked red and the smallest green, and a tie goes
// to the first column. In "unit order" the kPa group holds only 5 in column 1, so it is green and
// never red. The ℃ group's 121 (column 2) is green and its 122 (column 3) is red.
void tst_LivePages::chartTableMarks_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("red");    // table columns, the time being column 0
    QTest::addColumn<QList<int>>("green");

    const QString c = QStringLiteral("℃");
    const QString kpa = QStringLiteral("kPa");
    QTest::newRow("equal largest: only the first red") << QStringList{c, c, c} << QList<double>{121, 121, 120}
                                                       << QList<int>{1} << QList<int>{3};
    QTest::newRow("equal smallest: only the first green") << QStringList{c, c, c} << QList<double>{119, 121, 119}
                                                          << QList<int>{2} << QList<int>{1};
    QTest::newRow("two units, two groups") << QStringList{c, c, kpa, kpa} << QList<double>{120, 122, 200, 190}
                                           << QList<int>{2, 3} << QList<int>{1, 4};
    QTest::newRow("unit order: temperature first") << QStringList{kpa, c, c} << QList<double>{5, 121, 122}
                                                   << QList<int>{3} << QList<int>{1, 2};
    QTest::newRow("group of one shows green") << QStringList{c} << QList<double>{121} << QList<int>{}
                                              << QList<int>{1};
}

// One row at two decimals. A second vertical axis, shown on the right, appears only when the units
// hold more than one distinct value.
void tst_LivePages::chartTableMarks()
{
    QFETCH(QStringList, units);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, red);
    QFETCH(QList<int>, green);
    ParametersChart page;
    QStringList labels;
    for (int i = 0; i < units.size(); ++i)
        labels << QStringLiteral("T%1").arg(i + 1);
    page.SetChartData(2, labels, units);
    page.AddChartData(kStart, values);
    QCOMPARE(cellsColoured(page.dataModel(), 0, QColor(255, 0, 0)), red);
    QCOMPARE(cellsColoured(page.dataModel(), 0, QColor(0, 255, 0)), green);
    // toSet drops repeated units, so {℃, ℃, kPa} counts as two.
    const bool twoUnits = units.toSet().size() > 1;
    QCOMPARE(page.chartView()->isRightAxisShown(), twoUnits);
    QCOMPARE(page.chartView()->chart()->axes(Qt::Vertical).size(), twoUnits ? 2 : 1);
}

// Headers read "label(unit)" after the time column. Cells use the page's three decimals, so
// 120.98765 rounds to "120.988" and 121.0 pads to "121.000".
void tst_LivePages::chartTableTexts()
{
    ParametersChart page;
    page.SetChartData(3, {QStringLiteral("前门"), QStringLiteral("后门")}, {QStringLiteral("℃"), QStringLiteral("℃")});
    QCOMPARE(page.dataModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("采集时间"));
    QCOMPARE(page.dataModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("后门(℃)"));
    page.AddChartData(kStart, {121.2, 120.98765});
    page.AddChartData(kStart.addSecs(1), {121.25, 121.0});
    QCOMPARE(row(page.dataModel(), 0), (QStringList{"2026-03-01 08:00:00", "121.200", "120.988"}));
    QCOMPARE(row(page.dataModel(), 1), (QStringList{"2026-03-01 08:00:01", "121.250", "121.000"}));
    QCOMPARE(page.dataModel()->data(page.dataModel()->index(1, 1), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
    // The table widget on the page must show the page's own model, not a copy.
    auto* table = page.findChild<QTableView*>(QStringLiteral("tableWidget_Data"));
    QVERIFY(table);
    QCOMPARE(table->model(), page.dataModel());
}

// Only a click in the tick-box column, 0, hides a series; clicks on the colour or label cell
// change nothing.
void tst_LivePages::legendToggles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("tick box") << 0 << true;
    QTest::newRow("colour") << 1 << false;
    QTest::newRow("label") << 2 << false;
}

// Hiding series 1 takes it out of the chart's series list (two down to one) and swaps its tick
// icon. A second tick-box click brings back both the series and the original icon.
void tst_LivePages::legendToggles()
{
    QFETCH(int, column);
    QFETCH(bool, toggles);
    ParametersChart page;
    page.SetChartData(2, {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("℃"), QStringLiteral("℃")});
    auto* legend = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_Chart"));
    QVERIFY(legend);
    QCOMPARE(legend->rowCount(), 2);
    // The icon as first shown, ticked, kept to compare with after each click.
    const QImage checked = legend->item(1, 0)->icon().pixmap(16).toImage();
    emit legend->cellClicked(1, column);
    QCOMPARE(page.chartView()->isSeriesShown(1), !toggles);
    QCOMPARE(page.chartView()->chart()->series().size(), toggles ? 1 : 2);
    QCOMPARE(legend->item(1, 0)->icon().pixmap(16).toImage() == checked, !toggles);
    if (!toggles)
        return;
    emit legend->cellClicked(1, 0);
    QVERIFY(page.chartView()->isSeriesShown(1));
    QVERIFY(legend->item(1, 0)->icon().pixmap(16).toImage() == checked);
}

// Series 0 is hidden after its first sample, and 19 more rows arrive while it is hidden.
void tst_LivePages::hiddenSeriesShownAgain()
{
    ParametersChart page;
    page.resize(900, 700);
    page.SetChartData(2, {QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("℃"), QStringLiteral("℃")});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* legend = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_Chart"));
    page.AddChartData(kStart, {120, 121});
    emit legend->cellClicked(0, 0);
    for (int i = 1; i < 20; ++i)
        page.AddChartData(kStart.addSecs(i), {120.0 + i, 121});
    // The table keeps every value whatever the series' visibility; the view
    // learns of the rows within a fifth of a second.
    QTRY_COMPARE(page.dataModel()->rowCount(), 20);
    // The last row's first value is 120 + 19 = 139, at the page's two decimals.
    QCOMPARE(row(page.dataModel(), 19).at(1), QStringLiteral("139.00"));
    emit legend->cellClicked(0, 0);
    // Once shown again, the series draws all 20 points, including those added while it was hidden,
    // and ends at 139.
    const QVector<QPointF> drawn = page.chartView()->drawnPoints(0);
    QCOMPARE(drawn.size(), 20);
    QCOMPARE(drawn.at(19).y(), 139.0);
}

// Eight series: six in ℃ and two in kPa, so the right axis is shown. Series 2 is unticked before
// any sample arrives.
void tst_LivePages::livePagePicture()
{
    ParametersChart page;
    page.resize(1100, 800);
    QStringList labels, units;
    for (int i = 0; i < 8; ++i) {
        labels << QStringLiteral("探头%1").arg(i + 1);
        units << (i < 6 ? QStringLiteral("℃") : QStringLiteral("kPa"));
    }
    // The chart table and the chart use two decimals.
    page.SetChartData(2, labels, units);
    // Colours of their own, far apart and wide enough that the middle of
    // every line keeps its exact colour under antialiasing; the readings lie
    // far enough apart that no line covers another.
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 0, 255),
                              QColor(0, 200, 200), QColor(200, 200, 0), QColor(128, 0, 0), QColor(0, 0, 128)};
    // A 5-pixel pen gives each line a centre wide enough to keep its exact colour.
    for (int i = 0; i < 8; ++i)
        page.chartView()->series(i)->setPen(QPen(colours[i], 5));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* legend = page.findChild<QTableWidget*>(QStringLiteral("tableWidget_Chart"));
    emit legend->cellClicked(2, 0);
    // 600 samples, one per second. `heat` climbs from 0 to 1 over the first 200, then holds. At s
    // = 200, ℃ series i lies near 121 + 8i, for example 161 for i = 5, with a ±0.2 wobble. kPa
    // series i lies at 205 + 20i: 325 for i = 6 and 345 for i = 7.
    for (int s = 0; s < 600; ++s) {
        QList<double> values;
        for (int i = 0; i < 8; ++i) {
            const double heat = std::min(1.0, s / 200.0);
            values << (i < 6 ? 20 + 101 * heat + 8 * i + 0.2 * std::sin(s / 9.0 + i) : 100 + 105 * heat + 20 * i);
        }
        page.AddChartData(kStart.addSecs(s), values);
    }
    ChartView* view = page.chartView();
    view->RefreshSeries();
    QCOMPARE(legend->item(2, 2)->text(), QStringLiteral("探头3"));
    QVERIFY(view->isRightAxisShown());

    // Pixels of each colour inside and outside the plot area.
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The plot rectangle is mapped from chart coordinates through the scene into the view's
    // pixels, so it can be compared with the grabbed image.
    const QRect plot = view->mapFromScene(view->chart()->mapToScene(view->chart()->plotArea())).boundingRect();
    QVERIFY(plot.width() > 500 && plot.height() > 300);
    int inside[8] = {}, outside[8] = {};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Setting the alpha byte to opaque lets the pixel compare equal to QColor::rgb, which
            // is always fully opaque.
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            for (int i = 0; i < 8; ++i) {
                if (pixel == colours[i].rgb())
                    ++(plot.adjusted(-3, -3, 3, 3).contains(x, y) ? inside[i] : outside[i]);
            }
        }
    }
    for (int i = 0; i < 8; ++i) {
        const QByteArray which = "series " + QByteArray::number(i) + ": " + QByteArray::number(inside[i]) + " inside, "
                                 + QByteArray::number(outside[i]) + " outside";
        // The unticked series is not drawn; every other one is a line across the plot.
        if (i == 2)
            QVERIFY2(inside[i] == 0, which);
        else
            QVERIFY2(inside[i] > plot.width() / 2, which);
        // No series colour may appear outside the plot area, and the unticked series may not
        // appear anywhere.
        QVERIFY2(outside[i] == 0, which);
    }
}

// The 18 cells are two groups of nine: maximum, its label, minimum, its label, mean, max − min,
// max − mean, mean − min, and the population standard deviation. For 120, 122, 121 the deviation
// is sqrt((1 + 1 + 0) / 3) = 0.82. A second group that does not exist leaves its nine cells empty.
void tst_LivePages::statisticsRow_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("expected");  // the 18 cells after the time

    const QString c = QStringLiteral("℃");
    const QStringList empty9 = QVector<QString>(9).toList();
    QTest::newRow("one group") << QStringList{c, c, c} << QList<double>{120.0, 122.0, 121.0}
                               << (QStringList{"122.00", "T2", "120.00", "T1", "121.00", "2.00", "1.00", "1.00",
                                               "0.82"}
                                   + empty9);
    QTest::newRow("equal largest names the first") << QStringList{c, c, c} << QList<double>{122.0, 122.0, 121.0}
                                                   << (QStringList{"122.00", "T1", "121.00", "T3", "121.67", "1.00",
                                                                   "0.33", "0.67", "0.47"}
                                                       + empty9);
    QTest::newRow("two groups") << QStringList{c, QStringLiteral("%RH"), c, QStringLiteral("%RH")}
                                << QList<double>{120.0, 50.0, 124.0, 40.0}
                                << QStringList{"124.00", "T3", "120.00", "T1", "122.00", "4.00", "2.00", "2.00",
                                               "2.00", "50.00", "T2", "40.00", "T4", "45.00", "10.00", "5.00",
                                               "5.00", "5.00"};
}

// 19 columns: the time plus the 18 statistics cells.
void tst_LivePages::statisticsRow()
{
    QFETCH(QStringList, units);
    QFETCH(QList<double>, values);
    QFETCH(QStringList, expected);
    ParametersStatistics page;
    QStringList labels;
    for (int i = 0; i < units.size(); ++i)
        labels << QStringLiteral("T%1").arg(i + 1);
    page.SetStatisticsData(2, QStringLiteral("湿热灭菌F0"), QStringLiteral("10"), QStringLiteral("121"),
                           QStringLiteral("10"), QStringLiteral("整个验证周期"), QStringLiteral("0"), labels, units);
    page.AddStatisticsData(kStart, values);
    SampleTableModel* model = page.statisticsModel();
    QCOMPARE(model->columnCount(), 19);
    QCOMPARE(row(model, 0), QStringList{"2026-03-01 08:00:00"} + expected);
    const bool twoUnits = units.toSet().size() > 1;
    // Column 10 is the second group's maximum. With a single unit that group has no unit, so its
    // header ends in "()". Column 9 is the first group's standard deviation, in ℃.
    QCOMPARE(model->headerData(10, Qt::Horizontal).toString(),
             twoUnits ? QStringLiteral("最大值(%RH)") : QStringLiteral("最大值()"));
    QCOMPARE(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("标准差(℃)"));
}

// The expected values fit each row adding 10^((T − 121) / 10): 131 ℃ adds 10 and 121 adds 1. In
// "mean above 121" the 120 and 121 rows add nothing. Then 121.5 adds 1.12, and 119 adds 0.63, for
// 1.75. The Fahrenheit 267.8 equals 131 ℃, so the total goes 10, then 20.
void tst_LivePages::fValueRows_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("calcMode");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QList<QList<double>>>("samples");
    QTest::addColumn<QStringList>("expected");  // cells after the time, rows joined by "|"

    const QString c = QStringLiteral("℃");
    QTest::newRow("mean above 121") << QStringLiteral("湿热灭菌F0") << QStringLiteral("平均温度>xx") << 2
                                    << QStringList{c}
                                    << QList<QList<double>>{{120}, {121}, {121.5}, {119}}
                                    << QStringList{"0.00", "0.00", "1.12", "1.75"};
    // The freeze-drying cells stay "0.00" even though three decimals are asked for.
    QTest::newRow("freeze drying keeps the literal") << QStringLiteral("冻干验证") << QStringLiteral("整个验证周期")
                                                     << 3 << QStringList{c} << QList<QList<double>>{{-40}, {-41}}
                                                     << QStringList{"0.00", "0.00"};
    // A kPa channel in a second group shows zero at the page's decimals.
    QTest::newRow("second group shows zero") << QStringLiteral("湿热灭菌F0") << QStringLiteral("整个验证周期") << 3
                                             << QStringList{c, QStringLiteral("kPa")}
                                             << QList<QList<double>>{{131, 200}}
                                             << QStringList{"10.000,0.000"};
    QTest::newRow("fahrenheit channel") << QStringLiteral("湿热灭菌F0") << QStringLiteral("整个验证周期") << 2
                                        << QStringList{QStringLiteral("℉")}
                                        << QList<QList<double>>{{267.8}, {267.8}}
                                        << QStringList{"10.00", "20.00"};
}

// Samples are one minute apart. Each expected string is the row's cells after the time, joined by
// commas.
void tst_LivePages::fValueRows()
{
    QFETCH(QString, type);
    QFETCH(QString, calcMode);
    QFETCH(int, decimals);
    QFETCH(QStringList, units);
    QFETCH(QList<QList<double>>, samples);
    QFETCH(QStringList, expected);
    ParametersStatistics page;
    QStringList labels;
    for (int i = 0; i < units.size(); ++i)
        labels << QStringLiteral("T%1").arg(i + 1);
    page.SetStatisticsData(decimals, type, QStringLiteral("60"), QStringLiteral("121"), QStringLiteral("10"),
                           calcMode, QStringLiteral("121"), labels, units);
    for (int i = 0; i < samples.size(); ++i)
        page.AddStatisticsData(kStart.addSecs(60 * i), samples.at(i));
    SampleTableModel* model = page.fValueModel();
    model->commitRows();
    QCOMPARE(model->rowCount(), expected.size());
    // Column 1's header is the first label with its unit in parentheses.
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T1(") + units.first() + ")");
    for (int r = 0; r < expected.size(); ++r)
        QCOMPARE(row(model, r).mid(1).join(','), expected.at(r));
}

// A row with fewer values than channels leaves every F cell empty and adds nothing. The next full
// row starts from zero: 131 gives 10.00, not 20.00, and 121 gives 1.00.
void tst_LivePages::fValueWrongCount()
{
    ParametersStatistics page;
    page.SetStatisticsData(2, QStringLiteral("湿热灭菌F0"), QStringLiteral("60"), QStringLiteral("121"),
                           QStringLiteral("10"), QStringLiteral("整个验证周期"), QString(), {"A", "B"},
                           {QStringLiteral("℃"), QStringLiteral("℃")});
    page.AddStatisticsData(kStart, {131});
    QCOMPARE(row(page.fValueModel(), 0), (QStringList{"2026-03-01 08:00:00", "", ""}));
    page.AddStatisticsData(kStart.addSecs(60), {131, 121});
    QCOMPARE(row(page.fValueModel(), 1).mid(1), (QStringList{"10.00", "1.00"}));
}

// Values sit at rounding halves, at signed zeros, beyond float range, and at six decimals, where
// compact storage could change the shown text.
void tst_LivePages::ownCellsShowTheirTexts_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("decimals");
    QTest::newRow("temperatures near a rounding edge")
        << QList<double>{121.004999, 121.005001, 120.995, 121.0, -0.004, -0.0051, 0.125, 99.995} << 2;
    QTest::newRow("channel numbers and whole values") << QList<double>{0, 1, 299, 7, -3} << 2;
    QTest::newRow("a week of sterilisation value")
        << QList<double>{11300.004999, 11300.005, 98765.43215, 123456.785, 7654321.125} << 2;
    QTest::newRow("next to zero") << QList<double>{1e-9, -1e-9, 0.0, -0.0} << 2;
    QTest::newRow("beyond a float") << QList<double>{1e39, -1e39, 3.4e38, 1e300} << 2;
    QTest::newRow("six decimals") << QList<double>{3.14159265358979, 2.718281828459045, 121.0000005} << 6;
}

// The statistics and F tables keep their cells compactly; every cell shows
// the text its number showed when the table kept doubles, across the blocks
// of rows the cells are kept in.
void tst_LivePages::ownCellsShowTheirTexts()
{
    QFETCH(QList<double>, values);
    QFETCH(int, decimals);
    // The model is used alone: a time column and two value columns.
    SampleTableModel model;
    model.setLayout({QStringLiteral("t"), QStringLiteral("v"), QStringLiteral("w")}, decimals);
    QVector<double> given;
    const qint64 t0 = kStart.toMSecsSinceEpoch();
    // 9000 rows, enough to span the several blocks the model keeps its cells in.
    for (int k = 0; k < 9000; ++k) {
        // A slow drift makes each block's cells differ from its first one.
        const double v = values.at(k % values.size()) + (k / values.size()) * 0.001;
        const double cells[2] = {v, -v};
        given << v;
        // The time is given in milliseconds since the epoch, then a pointer to the two cells and
        // their count.
        model.appendRow(t0 + k * 1000, cells, 2);
    }
    model.commitRows();
    QCOMPARE(model.rowCount(), 9000);
    for (int k = 0; k < 9000; ++k) {
        // The expected text is the double formatted with 'f' and the row's decimals, for the value
        // and its negation alike.
        const QString expected = QString::number(given.at(k), 'f', decimals);
        QCOMPARE(model.text(k, 1), expected);
        QCOMPARE(model.text(k, 2), QString::number(-given.at(k), 'f', decimals));
    }
    // Row 8999 is 8999 s after the 08:00:00 start, which reads 10:29:59.
    QCOMPARE(model.text(8999, 0), QStringLiteral("2026-03-01 10:29:59"));
}

QTEST_MAIN(tst_LivePages)
#include "tst_LivePages.moc"
