#include "ChartView.h"
#include "ChartAxisTicks.h"

#include "ChartLinesItem.h"
#include "ChartTaggingLine.h"
#include "Cores.h"
#include "nLineSeries.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QPen>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace QtCharts;

namespace {
// The live timer: a visible chart shows new samples within half a second.
constexpr int kLiveRefreshMs = 500;
constexpr int kMaxTaggingLines = 6;
// How far a dropped point may lie from the line drawn instead, in pixels.
constexpr double kHiddenPixels = 0.5;
// Series a thread takes at least when a redraw reduces them side by side.
constexpr int kSeriesPerThread = 16;
constexpr int kReportSeriesPerThread = 4;

// Drops the points whose removal moves the drawn line by less than kHiddenPixels:
// a point stays unless the straight line between the points kept on either
// side of it passes within that distance (measured vertically, so at least
// as close across the line). The first and the last point stay. xScale and
// yScale are pixels per unit; x must not decrease.
void dropHiddenPoints(QVector<QPointF>& points, double xScale, double yScale)
{
    const int n = points.size();
    if (n < 3)
        return;
    const double inf = std::numeric_limits<double>::infinity();
    int kept = 1;
    int anchor = 0;
    // Slopes from the anchor whose line passes close enough to every point
    // after it considered so far.
    double low = -inf, high = inf;
    for (int j = 1; j < n; ++j) {
        double dx = (points.at(j).x() - points.at(anchor).x()) * xScale;
        double dy = (points.at(j).y() - points.at(anchor).y()) * yScale;
        const bool fits = dx > 0 && dy / dx >= low && dy / dx <= high;
        if (!fits && j - 1 > anchor) {
            // The point before j ends the straight stretch and starts the next.
            anchor = j - 1;
            points[kept++] = points.at(anchor);
            low = -inf;
            high = inf;
            dx = (points.at(j).x() - points.at(anchor).x()) * xScale;
            dy = (points.at(j).y() - points.at(anchor).y()) * yScale;
        }
        if (dx > 0) {
            low = std::max(low, (dy - kHiddenPixels) / dx);
            high = std::min(high, (dy + kHiddenPixels) / dx);
        } else if (std::abs(dy) > kHiddenPixels) {
            // Straight above or below the anchor: no later line passes near it.
            low = inf;
            high = -inf;
        }
    }
    points[kept++] = points.at(n - 1);
    points.resize(kept);
}

// Whether every point of `points` from index `from` on lies less than
// kHiddenPixels above or below `line` at its time (or, past the line's last
// point, less than that from it either way).
bool pointsOnLine(const QVector<QPointF>& points, int from, const QVector<QPointF>& line, double xScale,
                  double yScale)
{
    if (line.isEmpty())
        return from >= points.size();
    int segment = std::max(0, from - 1);
    for (int i = from; i < points.size(); ++i) {
        const QPointF& p = points.at(i);
        while (segment + 1 < line.size() && line.at(segment + 1).x() < p.x())
            ++segment;
        double y;
        if (p.x() <= line.first().x()) {
            if ((line.first().x() - p.x()) * xScale >= kHiddenPixels)
                return false;
            y = line.first().y();
        } else if (segment + 1 >= line.size()) {
            if ((p.x() - line.last().x()) * xScale >= kHiddenPixels)
                return false;
            y = line.last().y();
        } else {
            const QPointF& a = line.at(segment);
            const QPointF& b = line.at(segment + 1);
            y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x()) : b.y();
        }
        if (std::abs(p.y() - y) * yScale >= kHiddenPixels)
            return false;
    }
    return true;
}
}

ChartView::ChartView(QWidget* parent)
    : QChartView(new QChart, parent)
    , m_start(QDateTime::currentDateTime())
    , m_end(m_start.addSecs(20))
{
    chart()->setTitle(tr("数据采集"));
    m_liveTimer = new QTimer(this);
    m_liveTimer->setInterval(kLiveRefreshMs);
    connect(m_liveTimer, &QTimer::timeout, this, &ChartView::liveTick);
    connect(chart(), &QChart::plotAreaChanged, this, [this] {
        if (m_liveLines)
            m_liveLines->plotAreaChanged();
        viewChanged();
    });
    // Every redraw changes the outline of every series; an index of the
    // scene's items would be rebuilt each time for the few items it holds.
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
}

ChartView::~ChartView()
{
    ClearTaggingLines();
    // Hidden series and a right axis that is off the chart belong to the
    // view, not to the chart.
    const QList<QAbstractSeries*> onChart = chart()->series();
    for (nLineSeries* series : qAsConst(m_series)) {
        if (!onChart.contains(series))
            delete series;
    }
    if (m_rightAxis && !chart()->axes().contains(m_rightAxis))
        delete m_rightAxis;
}

// "1" is the stand-in unit of a chart that shows no run yet: the title then
// reads as the plain caption, not as "Unit (1)".
QString ChartView::axisTitle(const QString& unit)
{
    if (unit.isEmpty() || unit == QLatin1String("1"))
        return tr("单位");
    return tr("单位") + QStringLiteral(" (") + unit + QStringLiteral(")");
}

// The axis's tick count is read as the most ticks it may show; the ticks
// themselves fall on round values.
void ChartView::roundTicks(QValueAxis* axis)
{
    auto apply = [axis] { ChartAxisTicks::apply(axis, axis->tickCount()); };
    connect(axis, &QValueAxis::rangeChanged, this, apply);
    connect(axis, &QValueAxis::tickCountChanged, this, apply);
    apply();
}

void ChartView::SetAxes(QString leftUnit, QString rightUnit)
{
    m_timeAxis = new QDateTimeAxis;
    m_timeAxis->setFormat(QStringLiteral("MM-dd HH:mm:ss"));
    m_timeAxis->setRange(m_start, m_end);
    m_timeTicks = 5;
    m_timeAxis->setTickCount(m_timeTicks);
    m_timeAxis->setTitleText(tr("采集时间"));
    chart()->addAxis(m_timeAxis, Qt::AlignBottom);
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, [this] { viewChanged(); });
    connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this,
            [this] { ChartAxisTicks::apply(m_timeAxis, m_timeTicks); });
    ChartAxisTicks::apply(m_timeAxis, m_timeTicks);

    m_leftAxis = new QValueAxis;
    m_leftAxis->setRange(20, 100);
    m_leftAxis->setTitleText(axisTitle(leftUnit));
    m_leftAxis->setLabelFormat(QStringLiteral("%.2f"));
    m_leftAxis->setTickCount(5);
    roundTicks(m_leftAxis);
    chart()->addAxis(m_leftAxis, Qt::AlignLeft);

    m_rightAxis = new QValueAxis;
    m_rightAxis->setRange(20, 100);
    m_rightAxis->setTitleText(axisTitle(rightUnit));
    m_rightAxis->setLabelFormat(QStringLiteral("%.2f"));
    m_rightAxis->setTickCount(5);
    roundTicks(m_rightAxis);
    if (!rightUnit.isEmpty())
        chart()->addAxis(m_rightAxis, Qt::AlignRight);
}

nLineSeries* ChartView::createSeries(int index, const QString& name)
{
    auto* series = new nLineSeries;
    series->Number = index;
    QPen pen(m_colors.value(index), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    series->setPen(pen);
    series->setName(name);
    return series;
}

void ChartView::attach(nLineSeries* series, bool left)
{
    series->attachAxis(m_timeAxis);
    QValueAxis* axis = left ? m_leftAxis : m_rightAxis;
    if (chart()->axes().contains(axis))
        series->attachAxis(axis);
}

void ChartView::SetSeries(QStringList names, QString leftUnit, QString rightUnit, QList<bool> leftAxis)
{
    m_axisFlags = leftAxis;
    while (m_axisFlags.size() < names.size())
        m_axisFlags << true;
    chart()->setMargins(QMargins(2, 2, 2, 2));
    chart()->legend()->hide();
    SetAxes(leftUnit, rightUnit);
    if (!m_liveLines) {
        m_liveLines = new ChartLinesItem(chart());
        // The item maps its points with the axes when it paints.
        connect(m_timeAxis, &QDateTimeAxis::rangeChanged, this, [this] { m_liveLines->update(); });
        connect(m_leftAxis, &QValueAxis::rangeChanged, this, [this] { m_liveLines->update(); });
        connect(m_rightAxis, &QValueAxis::rangeChanged, this, [this] { m_liveLines->update(); });
    }
    addAllSeries(names);
    for (int i = 0; i < names.size(); ++i)
        attach(m_series[i], m_axisFlags.at(i));
    m_liveTimer->start();
}

void ChartView::SetReportMode()
{
    m_reportMode = true;
    setRubberBand(QChartView::RectangleRubberBand);
    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignLeft);
    SetAxes(QStringLiteral("1"), QStringLiteral("1"));
    m_timeAxis->setLabelsAngle(90);
    m_leftAxis->setTickCount(10);
    m_rightAxis->setTickCount(10);
    m_timeTicks = 24;
    ChartAxisTicks::apply(m_timeAxis, m_timeTicks);
}

void ChartView::SetReportSeries(QString title, QStringList names, QString leftUnit, QString rightUnit,
                                QList<bool> leftAxis)
{
    chart()->setTitle(title);
    chart()->setAcceptHoverEvents(true);
    setRenderHint(QPainter::Antialiasing);

    if (!m_hoverLabel) {
        m_hoverLabel = new QLabel(this);
        m_hoverLabel->setStyleSheet(QStringLiteral(
            "QLabel{color:#1564FF; font-family:\"Microsoft Yahei\"; font-size:12px; font-weight:bold; "
            "background-color:rgba(21, 100, 255, 51); border-radius:4px; text-align:center;}"));
        m_hoverLabel->setMargin(5);
        m_hoverLabel->setFixedSize(155, 75);
        m_hoverLabel->setAlignment(Qt::AlignVCenter);
        m_hoverLabel->hide();
    }

    m_axisFlags = leftAxis;
    while (m_axisFlags.size() < names.size())
        m_axisFlags << true;

    m_leftAxis->setTitleText(axisTitle(leftUnit));
    m_rightAxis->setTitleText(axisTitle(rightUnit));
    if (chart()->axes().contains(m_rightAxis))
        chart()->removeAxis(m_rightAxis);
    if (!rightUnit.isEmpty())
        chart()->addAxis(m_rightAxis, Qt::AlignRight);

    addAllSeries(names);
    for (int i = 0; i < names.size(); ++i) {
        nLineSeries* series = m_series[i];
        connect(series, qOverload<const QPointF&, bool>(&QXYSeries::hovered), series, &nLineSeries::tooltip);
        // Only series of the left axis show the hover label.
        if (m_axisFlags.at(i))
            connect(series, qOverload<int, QPointF, bool>(&nLineSeries::hovered), this, &ChartView::tooltip);
        attach(series, m_axisFlags.at(i));
    }

    QLegend* legend = chart()->legend();
    legend->detachFromChart();
    legend->setBackgroundVisible(true);
    legend->setAlignment(Qt::AlignTop);
    m_legendWidth = std::max(int(legend->preferredWidth()), legendColumnWidth(names));
    const int rowHeight = int(legend->preferredHeight() - 15);
    m_legendHeight = rowHeight * legend->markers().size();
    legend->setAlignment(Qt::AlignLeft);
    placeLegend();
}

// The series of a new set-up, empty and on the chart, in both modes.
void ChartView::addAllSeries(const QStringList& names)
{
    SetSeriesColors(names.size());
    m_series.resize(names.size());
    m_live.reset(names.size());
    m_xs.clear();
    m_ys.clear();
    m_xs.resize(size_t(names.size()));
    m_ys.resize(size_t(names.size()));
    m_own = QVector<bool>(names.size(), m_reportMode);
    m_gaps = QVector<bool>(names.size(), false);
    m_extremes = QVector<SeriesExtremes>(names.size());
    m_seriesGeneration = QVector<quint64>(names.size(), 0);
    m_reduced = QVector<Reduced>(names.size());
    m_bounds = Bounds();
    m_sorted = QVector<bool>(names.size(), true);
    m_shown = QVector<bool>(names.size(), true);
    m_dirty = QVector<bool>(names.size(), false);
    for (int i = 0; i < names.size(); ++i) {
        m_series[i] = createSeries(i, names.at(i));
        chart()->addSeries(m_series[i]);
        if (m_liveLines)
            connect(m_series[i], &QXYSeries::penChanged, this, [this] { m_liveLines->update(); });
    }
    if (m_liveLines)
        m_liveLines->setSeries(QVector<QXYSeries*>(m_series.cbegin(), m_series.cend()));
}

// The legend's own preferred width, taken while its markers are not laid out
// yet, leaves room for the first letters of a name only.
int ChartView::legendColumnWidth(const QStringList& names) const
{
    const QFontMetrics metrics(chart()->legend()->font());
    int widest = 0;
    for (const QString& name : names)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // The coloured square is as high as the text; the rest is the gaps
    // around it and the legend's border.
    return widest + metrics.height() + 24;
}

void ChartView::placeLegend()
{
    // A view 14 px high or less still has one pixel to lay the legend out in.
    const int usable = std::max(1, height() - 14);
    const int columns = m_legendHeight / usable + (m_legendHeight % usable > 0 ? 1 : 0);
    chart()->setMargins(QMargins(2, 2, columns * m_legendWidth, 2));
    chart()->legend()->setGeometry(
        QRectF(width() - columns * m_legendWidth - 2, 7, columns * m_legendWidth, usable));
}

void ChartView::SetSeriesColors(int count)
{
    m_colors.clear();
    for (int i = 0; i < count; ++i) {
        const int lightness = std::rand() % 200;
        const int saturation = std::rand() % 256;
        const int hue = std::rand() % 360;
        m_colors << QColor::fromHsl(hue, saturation, lightness, 255);
    }
}

void ChartView::GetSeriesColor(int index, QColor& color)
{
    if (index >= 0 && index < m_colors.size())
        color = m_colors.at(index);
}

nLineSeries* ChartView::series(int index) const
{
    return validIndex(index) ? m_series.at(index) : nullptr;
}

bool ChartView::isSeriesShown(int index) const
{
    return validIndex(index) && m_shown.at(index);
}

QVector<QPointF> ChartView::seriesPoints(int index) const
{
    QVector<QPointF> points;
    if (!validIndex(index))
        return points;
    const SampleArray& xs = xValues(index);
    const SampleArray& ys = yValues(index);
    points.reserve(ys.size());
    for (int i = 0; i < ys.size(); ++i) {
        if (!std::isnan(ys.at(i)))
            points.append(QPointF(xs.at(i), ys.at(i)));
    }
    return points;
}

QVector<QPointF> ChartView::drawnPoints(int index) const
{
    if (!validIndex(index))
        return QVector<QPointF>();
    return m_liveLines ? m_liveLines->points(index) : m_series.at(index)->pointsVector();
}

void ChartView::draw(int index, QVector<QPointF> points)
{
    if (m_liveLines)
        m_liveLines->setPoints(index, std::move(points));
    else
        m_series.at(index)->replace(points);
}

const SampleArray& ChartView::xValues(int index) const
{
    return m_own.at(index) ? m_xs[size_t(index)] : m_live.times();
}

const SampleArray& ChartView::yValues(int index) const
{
    return m_own.at(index) ? m_ys[size_t(index)] : m_live.values(index);
}

bool ChartView::isRightAxisShown() const
{
    return m_rightAxis && chart()->axes().contains(m_rightAxis);
}

void ChartView::RemoveSeries(int index)
{
    if (!validIndex(index) || !m_shown.at(index))
        return;
    chart()->removeSeries(m_series.at(index));
    m_shown[index] = false;
    if (m_liveLines)
        m_liveLines->update();
}

void ChartView::AddSeries(int index)
{
    if (!validIndex(index) || m_shown.at(index))
        return;
    applyPendingAxes();
    chart()->addSeries(m_series.at(index));
    attach(m_series.at(index), m_axisFlags.value(index, true));
    m_shown[index] = true;
    reduce(index);
    if (m_liveLines)
        m_liveLines->update();
}

void ChartView::RemoveAllSeries()
{
    for (nLineSeries* series : qAsConst(m_series)) {
        if (chart()->series().contains(series))
            chart()->removeSeries(series);
        delete series;
    }
    m_series.clear();
    if (m_liveLines)
        m_liveLines->setSeries({});
    m_live.reset(0);
    m_xs.clear();
    m_ys.clear();
    m_own.clear();
    m_gaps.clear();
    m_extremes.clear();
    m_seriesGeneration.clear();
    m_reduced.clear();
    m_bounds = Bounds();
    m_sorted.clear();
    m_shown.clear();
    m_dirty.clear();
    if (m_hoverLabel)
        m_hoverLabel->hide();
}

void ChartView::ReplaceSeries(int index, QList<QPointF> points)
{
    ReplaceSeries(index, points.toVector());
}

void ChartView::ReplaceSeries(int index, QVector<QPointF> points)
{
    if (!validIndex(index))
        return;
    m_sorted[index] = std::is_sorted(points.cbegin(), points.cend(),
                                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // The view reads the points it was given; they are shared, not copied.
    setOwnSamples(index, SampleArray::ofPoints(points, false), SampleArray::ofPoints(points, true), false);
}

void ChartView::setOwnSamples(int index, SampleArray xs, SampleArray ys, bool gaps, bool reduceNow)
{
    if (m_bounds.xs == &m_xs[size_t(index)])
        m_bounds = Bounds();
    m_xs[size_t(index)] = std::move(xs);
    m_ys[size_t(index)] = std::move(ys);
    m_own[index] = true;
    m_gaps[index] = gaps;
    m_extremes[index].clear();
    m_seriesGeneration[index] = 0;
    m_reduced[index] = Reduced();
    if (reduceNow)
        reduce(index);
}

void ChartView::ReplaceSeries(int index, QVector<double> times, QVector<double> values)
{
    if (!validIndex(index))
        return;
    values.resize(times.size());
    if (!std::is_sorted(times.cbegin(), times.cend())) {
        // Out of time order the series is drawn as given, and its points
        // are what tell whether it is.
        QVector<QPointF> points;
        for (int i = 0; i < times.size(); ++i) {
            if (!std::isnan(values.at(i)))
                points.append(QPointF(times.at(i), values.at(i)));
        }
        ReplaceSeries(index, std::move(points));
        return;
    }
    m_sorted[index] = true;
    setOwnSamples(index, SampleArray::ofValues(times), SampleArray::ofValues(values), true);
}

void ChartView::ReplaceSeries(QVector<int> indexes, QVector<double> times, QVector<QVector<double>> values)
{
    const int count = std::min(indexes.size(), values.size());
    if (!std::is_sorted(times.cbegin(), times.cend())) {
        for (int k = 0; k < count; ++k)
            ReplaceSeries(indexes.at(k), times, values.at(k));
        return;
    }
    QVector<int> replaced;
    for (int k = 0; k < count; ++k) {
        const int index = indexes.at(k);
        if (!validIndex(index))
            continue;
        values[k].resize(times.size());
        m_sorted[index] = true;
        setOwnSamples(index, SampleArray::ofValues(times), SampleArray::ofValues(values.at(k)), true, false);
        replaced.append(index);
    }
    reduceMany(replaced);
}

QList<bool> ChartView::GetAxisFlags()
{
    return m_axisFlags;
}

void ChartView::SetStatistics(QList<SeriesStatistics> statistics)
{
    m_statistics = statistics;
}

void ChartView::SetAxisRange(double leftMin, double leftMax, double rightMin, double rightMax)
{
    m_leftDirty = m_rightDirty = false;
    m_leftMin = leftMin;
    m_leftMax = leftMax;
    m_rightMin = rightMin;
    m_rightMax = rightMax;
    if (m_leftAxis)
        m_leftAxis->setRange(leftMin, leftMax);
    if (m_rightAxis)
        m_rightAxis->setRange(rightMin, rightMax);
}

void ChartView::SetTimeRange(QDateTime start, QDateTime end)
{
    m_start = start;
    m_end = end;
    m_timeDirty = false;
    changeView([&] {
        if (m_timeAxis)
            m_timeAxis->setRange(start, end);
    });
    for (ChartTaggingLine* line : qAsConst(m_taggingLines))
        line->UpdatePosition();
}

void ChartView::InitRange(QDateTime time, QList<double> values)
{
    m_start = time;
    m_end = time.addSecs(10);
    m_timeDirty = false;
    if (m_timeAxis)
        m_timeAxis->setRange(m_start, m_end);

    bool haveLeft = false, haveRight = false;
    double lmin = 0, lmax = 0, rmin = 0, rmax = 0;
    for (int i = 0; i < values.size(); ++i) {
        const double v = values.at(i);
        if (std::isnan(v))
            continue;
        if (m_axisFlags.value(i, true)) {
            lmin = haveLeft ? std::min(lmin, v) : v;
            lmax = haveLeft ? std::max(lmax, v) : v;
            haveLeft = true;
        } else {
            rmin = haveRight ? std::min(rmin, v) : v;
            rmax = haveRight ? std::max(rmax, v) : v;
            haveRight = true;
        }
    }
    SetAxisRange(lmin - 1, lmax + 1, rmin - 1, rmax + 1);
}

void ChartView::AppendData(QDateTime time, QList<double> values)
{
    const double t = double(time.toMSecsSinceEpoch());
    const int count = std::min(values.size(), m_series.size());
    // A QList<double> holds its values apart; they are copied into one row.
    m_row.resize(count);
    for (int i = 0; i < count; ++i)
        m_row[i] = values.at(i);
    // Live series share one time array: a time before the last one leaves
    // every live series to be drawn as given.
    if (m_live.rows() > 0 && m_live.times().last() > t) {
        for (int i = 0; i < m_series.size(); ++i)
            m_sorted[i] = m_sorted.at(i) && m_own.at(i);
    }
    m_live.append(t, m_row.constData(), count);
    double lmin = m_leftMin, lmax = m_leftMax, rmin = m_rightMin, rmax = m_rightMax;
    for (int i = 0; i < count; ++i) {
        const double v = values.at(i);
        // An open probe has no point; its line resumes with the next reading.
        if (std::isnan(v))
            continue;
        m_dirty[i] = true;
        if (m_axisFlags.value(i, true)) {
            lmin = std::min(lmin, v);
            lmax = std::max(lmax, v);
        } else {
            rmin = std::min(rmin, v);
            rmax = std::max(rmax, v);
        }
    }

    // The window grows from the first sample and never scrolls.
    if (time > m_end) {
        m_end = time;
        m_timeDirty = true;
    }
    if (lmin < m_leftMin) {
        m_leftMin = lmin - 1;
        m_leftDirty = true;
    }
    if (lmax > m_leftMax) {
        m_leftMax = lmax + 1;
        m_leftDirty = true;
    }
    if (rmin < m_rightMin) {
        m_rightMin = rmin - 1;
        m_rightDirty = true;
    }
    if (rmax > m_rightMax) {
        m_rightMax = rmax + 1;
        m_rightDirty = true;
    }
}

bool ChartView::AddTaggingLine(QDateTime time, QString text)
{
    if (m_taggingLines.size() >= kMaxTaggingLines)
        return false;
    auto* line = new ChartTaggingLine(this);
    line->SetTagging(text, time);
    m_taggingLines << line;
    return true;
}

void ChartView::ClearTaggingLines()
{
    qDeleteAll(m_taggingLines);
    m_taggingLines.clear();
}

void ChartView::tooltip(int Number, QPointF point, bool state)
{
    if (!m_hoverLabel)
        return;
    if (!state || Number < 0 || Number >= m_statistics.size()) {
        m_hoverLabel->hide();
        return;
    }
    const SeriesStatistics& s = m_statistics.at(Number);
    const QString time = QDateTime::fromMSecsSinceEpoch(qint64(point.x())).toString(QStringLiteral("MM-dd hh:mm:ss"));
    m_hoverLabel->setText(tr("最小值：") + QString::number(s.Min, 'f', 2) + QLatin1Char('\n') + tr("最大值：")
                          + QString::number(s.Max, 'f', 2) + QLatin1Char('\n') + tr("平均值：")
                          + QString::number(s.Mean, 'f', 2) + QLatin1Char('\n') + tr("当前时间：") + time);
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    m_hoverLabel->move(cursor.x() - m_hoverLabel->width() / 2, cursor.y() - int(1.1 * m_hoverLabel->height()));
    m_hoverLabel->show();
    m_hoverLabel->raise();
}

void ChartView::restoreHome()
{
    m_timeDirty = m_leftDirty = m_rightDirty = false;
    if (m_timeAxis)
        m_timeAxis->setRange(m_start, m_end);
    if (m_leftAxis)
        m_leftAxis->setRange(m_leftMin, m_leftMax);
    if (m_rightAxis)
        m_rightAxis->setRange(m_rightMin, m_rightMax);
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_lastPan = event->pos();
        setCursor(Qt::OpenHandCursor);
    }
    QChartView::mousePressEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Not passed on: the view's own right click would zoom out.
        changeView([this] { restoreHome(); });
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        m_panning = false;
        setCursor(Qt::ArrowCursor);
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent*)
{
    changeView([this] { restoreHome(); });
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning) {
        const QPoint pos = event->pos();
        changeView([&] { chart()->scroll(m_lastPan.x() - pos.x(), pos.y() - m_lastPan.y()); });
        m_lastPan = pos;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    // 120 eighths of a degree per notch: 0.999^120 ≈ 0.8869 forward, 1.1276 back.
    const double f = std::pow(0.999, event->angleDelta().y());
    QRectF r = chart()->plotArea();
    const QPointF c = r.center();
    const QPointF p = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    r.setWidth(r.width() * f);
    r.setHeight(r.height() * f);
    r.moveCenter(QPointF(2 * c.x() - p.x() - (c.x() - p.x()) / f, 2 * c.y() - p.y() - (c.y() - p.y()) / f));
    changeView([&] { chart()->zoomIn(r); });
    QGraphicsView::wheelEvent(event);
}

void ChartView::resizeEvent(QResizeEvent* event)
{
    if (m_legendWidth > 0 && !chart()->legend()->isAttachedToChart())
        placeLegend();
    QChartView::resizeEvent(event);
}

void ChartView::showEvent(QShowEvent* event)
{
    QChartView::showEvent(event);
    RefreshSeries();
}

void ChartView::liveTick()
{
    if (isVisible())
        RefreshSeries();
}

void ChartView::RefreshSeries()
{
    // A new axis range makes the chart map every point of every series
    // again, so live samples move the axes here, with the redraw, and not
    // once per sample.
    applyPendingAxes();
    QVector<int> dirty;
    for (int i = 0; i < m_series.size(); ++i) {
        if (m_dirty.at(i))
            dirty.append(i);
    }
    reduceMany(dirty);
}

// Whole seconds that fit in half a pixel of the time axis ending at the
// newest sample, 0 while a second is wider than that.
qint64 ChartView::timeLead() const
{
    const double plotWidth = chart()->plotArea().width();
    if (!m_timeAxis || plotWidth < 2)
        return 0;
    const double span = double(m_end.toMSecsSinceEpoch() - m_timeAxis->min().toMSecsSinceEpoch());
    return qint64(0.5 * span / plotWidth / 1000) * 1000;
}

void ChartView::applyPendingAxes()
{
    // The time axis runs up to half a pixel past the newest sample, so that
    // the samples of the next seconds fall on the chart as it is: while the
    // axes stay, a series is put on the chart again only where its line
    // changes by half a pixel or more.
    if (m_timeDirty && m_timeAxis) {
        const qint64 end = m_end.toMSecsSinceEpoch();
        const qint64 max = m_timeAxis->max().toMSecsSinceEpoch();
        if (max >= end && max - end <= timeLead())
            m_timeDirty = false;
    }
    if (!m_timeDirty && !m_leftDirty && !m_rightDirty)
        return;
    blankSeries();
    m_batch = true;
    if (m_timeDirty && m_timeAxis)
        m_timeAxis->setMax(m_end.addMSecs(timeLead()));
    if (m_leftDirty && m_leftAxis)
        m_leftAxis->setRange(m_leftMin, m_leftMax);
    if (m_rightDirty && m_rightAxis)
        m_rightAxis->setRange(m_rightMin, m_rightMax);
    m_batch = false;
    m_timeDirty = m_leftDirty = m_rightDirty = false;
    ++m_viewGeneration;
    for (int i = 0; i < m_dirty.size(); ++i)
        m_dirty[i] = true;
}

void ChartView::blankSeries()
{
    // A new axis range makes the chart map and outline every point it holds
    // again; emptied first, the series are outlined once, with their new
    // reduced points.
    ++m_viewGeneration;
    for (int i = 0; i < m_series.size(); ++i) {
        if (m_shown.at(i) && m_series.at(i)->count() > 0) {
            m_series.at(i)->replace(QVector<QPointF>());
            m_dirty[i] = true;
        }
    }
}

void ChartView::viewChanged()
{
    // New window or new plot width: every shown series is reduced again,
    // except while a live sample only moves the axes.
    ++m_viewGeneration;
    for (int i = 0; i < m_dirty.size(); ++i)
        m_dirty[i] = true;
    if (m_batch || (!m_reportMode && !isVisible()))
        return;
    reduceAll();
}

void ChartView::reduceAll()
{
    QVector<int> indexes;
    indexes.reserve(m_series.size());
    for (int i = 0; i < m_series.size(); ++i)
        indexes.append(i);
    reduceMany(indexes);
}

// A redraw in which an axis moved reduces every series again: on a live
// chart of hundreds of channels the series are reduced side by side, on
// threads of the view's own that the redraw waits for. They only read the
// samples and write each its own summary and result; the chart itself is
// read before and changed after, on this thread.
void ChartView::reduceMany(const QVector<int>& indexes)
{
    // A report series is reduced for a whole run at once, its summary made
    // first: a few of them are worth a thread.
    const int perThread = m_liveLines ? kSeriesPerThread : kReportSeriesPerThread;
    const int workers = std::min(Cores::usable(), indexes.size() / perThread);
    if (workers < 2 || !m_timeAxis) {
        for (int i : indexes)
            reduce(i);
        return;
    }
    const Frame frame = currentFrame();
    if (m_liveLines) {
        // The live series share their times, so their pixel columns are
        // worked out once for all.
        const SampleArray& times = m_live.times();
        const int n = times.size();
        columnBounds(times, std::min(n, times.lowerBound(frame.xmin)), std::min(n, times.upperBound(frame.xmax)),
                     frame.xmin, frame.xmax, frame.columns);
    }
    QVector<int> todo;
    for (int i : indexes) {
        if (validIndex(i) && m_shown.at(i))
            todo.append(i);
    }
    // What the chart draws of a series now, read here: a series of the
    // chart's own belongs to this thread.
    QVector<QVector<QPointF>> drawn(todo.size());
    for (int k = 0; k < todo.size(); ++k) {
        if (m_seriesGeneration.at(todo.at(k)) == m_viewGeneration)
            drawn[k] = drawnPoints(todo.at(k));
    }
    QVector<Reduction> results(todo.size());
    std::atomic<int> next{0};
    auto work = [&] {
        for (int k = next++; k < todo.size(); k = next++)
            results[k] = reduced(todo.at(k), frame, false, &drawn.at(k));
    };
    if (!m_pool) {
        m_pool = new QThreadPool(this);
        m_pool->setMaxThreadCount(std::max(1, Cores::usable() - 1));
    }
    m_extremes.detach();
    m_reduced.detach();
    for (int w = 1; w < workers; ++w)
        m_pool->start(QRunnable::create(work));
    work();
    m_pool->waitForDone();
    for (int k = 0; k < todo.size(); ++k)
        apply(todo.at(k), std::move(results[k]));
}

// First index of each pixel column in xs[lo, hi), the column of a time
// being int((x - xmin) * scale) as the reduction counts it, and hi at the
// end.
void ChartView::workOutBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns,
                              QVector<int>& starts)
{
    starts.resize(columns + 1);
    const double scale = columns / (xmax - xmin);
    auto columnOf = [&](double x) { return std::min(columns - 1, int((x - xmin) * scale)); };
    int from = lo;
    for (int c = 0; c < columns; ++c) {
        // First index from `from` on whose column is c or later.
        int count = hi - from;
        while (count > 0) {
            const int step = count / 2;
            if (columnOf(xs.at(from + step)) < c) {
                from += step + 1;
                count -= step + 1;
            } else {
                count = step;
            }
        }
        starts[c] = from;
    }
    starts[columns] = hi;
}

bool ChartView::Bounds::fits(const SampleArray& xs, int lo, int hi, double xmin, double xmax, int columns) const
{
    return this->xs == &xs && size == xs.size() && this->lo == lo && this->hi == hi && this->xmin == xmin
           && this->xmax == xmax && this->columns == columns;
}

const QVector<int>& ChartView::columnBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax,
                                            int columns)
{
    Bounds& b = m_bounds;
    if (b.fits(xs, lo, hi, xmin, xmax, columns))
        return b.starts;
    b.xs = &xs;
    b.size = xs.size();
    b.lo = lo;
    b.hi = hi;
    b.xmin = xmin;
    b.xmax = xmax;
    b.columns = columns;
    workOutBounds(xs, lo, hi, xmin, xmax, columns, b.starts);
    return b.starts;
}

ChartView::Frame ChartView::currentFrame() const
{
    Frame f;
    f.xmin = double(m_timeAxis->min().toMSecsSinceEpoch());
    f.xmax = double(m_timeAxis->max().toMSecsSinceEpoch());
    const QRectF plot = chart()->plotArea();
    f.plotWidth = plot.width();
    f.plotHeight = plot.height();
    // A column of two pixels: the chart outlines every point it holds on each
    // change of view, and that cost limits the redraw.
    f.columns = std::max(1, int(f.plotWidth >= 2 ? f.plotWidth : std::max(width(), 640)) / 2);
    f.rightShown = isRightAxisShown();
    f.leftMin = m_leftAxis->min();
    f.leftMax = m_leftAxis->max();
    f.rightMin = m_rightAxis->min();
    f.rightMax = m_rightAxis->max();
    return f;
}

void ChartView::reduce(int index)
{
    if (!validIndex(index) || !m_shown.at(index) || !m_timeAxis)
        return;
    apply(index, reduced(index, currentFrame(), true));
}

void ChartView::apply(int index, Reduction&& result)
{
    if (result.draw)
        draw(index, std::move(result.points));
    if (result.stamp)
        m_seriesGeneration[index] = m_viewGeneration;
    m_dirty[index] = false;
}

ChartView::Reduction ChartView::reduced(int index, const Frame& frame, bool cacheBounds,
                                        const QVector<QPointF>* drawn)
{
    Reduction result;
    if (!m_sorted.at(index)) {
        // Points out of time order are drawn as given.
        result.points = seriesPoints(index);
        return result;
    }
    const SampleArray& xs = xValues(index);
    const SampleArray& ys = yValues(index);
    const int n = ys.size();
    auto nextValid = [&](int i) {
        while (i < n && std::isnan(ys.at(i)))
            ++i;
        return i;
    };
    auto previousValid = [&](int i) {
        while (i >= 0 && std::isnan(ys.at(i)))
            --i;
        return i;
    };

    const double xmin = frame.xmin;
    const double xmax = frame.xmax;
    const double plotWidth = frame.plotWidth;
    const int columns = frame.columns;

    const int lo = std::min(n, xs.lowerBound(xmin));
    const int hi = std::min(n, xs.upperBound(xmax));
    // One point beyond each edge, so the line runs to the border of the plot.
    const int before = previousValid(lo - 1);
    const int after = nextValid(hi);
    const int first = before >= 0 ? before : nextValid(0);
    const int last = after < n ? after : previousValid(n - 1);
    QVector<QPointF>& shown = result.points;
    if (first >= n || last < 0)
        return result;
    int emitted = -1;
    auto emitPoint = [&](int i) {
        if (i > emitted && i >= 0 && i < n) {
            shown.append(QPointF(xs.at(i), ys.at(i)));
            emitted = i;
        }
    };
    // Every point is drawn when there are no more than two a column.
    bool all = last - first + 1 <= 2 * columns || xmax <= xmin;
    if (!all && m_gaps.at(index)) {
        int points = 0;
        for (int i = first; i <= last && points <= 2 * columns; ++i)
            points += std::isnan(ys.at(i)) ? 0 : 1;
        all = points <= 2 * columns;
    }
    if (all) {
        shown.reserve(last - first + 1);
        for (int i = first; i <= last; ++i) {
            if (!std::isnan(ys.at(i)))
                emitPoint(i);
        }
    } else {
        SeriesExtremes& extremes = m_extremes[index];
        extremes.update(ys);
        // Side by side, a reduction only reads the shared columns, or works
        // out its own when its times are not the shared ones.
        QVector<int> ownStarts;
        const QVector<int>* starts = &ownStarts;
        if (cacheBounds)
            starts = &columnBounds(xs, lo, hi, xmin, xmax, columns);
        else if (m_bounds.fits(xs, lo, hi, xmin, xmax, columns))
            starts = &m_bounds.starts;
        else
            workOutBounds(xs, lo, hi, xmin, xmax, columns, ownStarts);
        // While the axes stay, new samples change the last column or add
        // columns after it: the columns before it are taken as they were.
        Reduced& kept = m_reduced[index];
        int column = 0;
        if (kept.generation == m_viewGeneration && kept.columns == columns && kept.lo == lo
            && kept.first == first && kept.size <= n && kept.resumeColumn >= 0) {
            shown = kept.points;
            shown.resize(kept.resumeAt);
            emitted = kept.emittedBefore;
            column = kept.resumeColumn;
        } else {
            shown.reserve(2 * columns + 4);
            emitPoint(first);
            // The first and the last sample of the window always stay, so the
            // line reaches both ends of what was recorded.
            const int firstInside = nextValid(lo);
            if (firstInside < hi)
                emitPoint(firstInside);
        }
        kept.resumeColumn = -1;
        for (int c = column; c < columns; ++c) {
            const int from = starts->at(c);
            const int to = starts->at(c + 1);
            if (from == to)
                continue;
            if (to == hi && kept.resumeColumn < 0) {
                kept.resumeColumn = c;
                kept.resumeAt = shown.size();
                kept.emittedBefore = emitted;
            }
            const SeriesExtremes::Range r = extremes.find(ys, from, to);
            if (r.minAt < 0)
                continue;
            emitPoint(std::min(r.minAt, r.maxAt));
            emitPoint(std::max(r.minAt, r.maxAt));
        }
        kept.generation = m_viewGeneration;
        kept.columns = columns;
        kept.lo = lo;
        kept.first = first;
        kept.size = n;
        kept.points = shown;
        const int lastInside = previousValid(hi - 1);
        if (lastInside >= lo)
            emitPoint(lastInside);
        emitPoint(last);
    }
    const bool right = !m_axisFlags.value(index, true) && frame.rightShown;
    const double vmin = right ? frame.rightMin : frame.leftMin;
    const double vmax = right ? frame.rightMax : frame.leftMax;
    const bool scaled = xmax > xmin && vmax > vmin;
    const double xScale = scaled ? plotWidth / (xmax - xmin) : 0;
    const double yScale = scaled ? frame.plotHeight / (vmax - vmin) : 0;
    result.stamp = true;
    // New samples that bring no point of the reduced line half a pixel off
    // the line on the chart leave the series as it is, on a chart whose axes
    // did not move since.
    if (scaled && m_seriesGeneration.at(index) == m_viewGeneration
        && pointsOnLine(shown, 0, drawn ? *drawn : drawnPoints(index), xScale, yScale)) {
        result.draw = false;
        result.stamp = false;
        return result;
    }
    // Points closer than four pixels apart on average are thinned out: the
    // chart outlines every point it holds again on each move of an axis,
    // which a live chart of many channels makes every few seconds.
    if (shown.size() > plotWidth / 4 && scaled)
        dropHiddenPoints(shown, xScale, yScale);
    return result;
}
