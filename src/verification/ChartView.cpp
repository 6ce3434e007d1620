#include "ChartView.h"
#include "ChartAxisTicks.h"

#include "ChartLinesItem.h"
#include "ChartTaggingLine.h"
#include "ThreadBudget.h"
#include "nLineSeries.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QPen>
#include <QTimer>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace QtCharts;

namespace {
// The live timer: a visible chart shows new samples within half a second.
constexpr int kLiveRefreshMs = 500;
constexpr int kMaxTaggingLines = 6;
// Series a thread takes at least when a redraw reduces them side by side.
constexpr int kSeriesPerThread = 16;
constexpr int kReportSeriesPerThread = 4;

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
    m_samples.reset(names.size(), m_reportMode);
    m_reduction.reset(names.size());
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
    return validIndex(index) ? m_samples.points(index) : QVector<QPointF>();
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
    m_samples.reset(0, false);
    m_reduction.reset(0);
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
    m_samples.setPoints(index, points);
    m_reduction.forget(index, &m_samples.xs(index));
    reduce(index);
}

void ChartView::ReplaceSeries(int index, QVector<double> times, QVector<double> values)
{
    if (!validIndex(index))
        return;
    m_samples.setColumns(index, times, std::move(values));
    m_reduction.forget(index, &m_samples.xs(index));
    reduce(index);
}

void ChartView::ReplaceSeries(QVector<int> indexes, QVector<double> times, QVector<QVector<double>> values)
{
    const int count = std::min(indexes.size(), values.size());
    QVector<int> replaced;
    for (int k = 0; k < count; ++k) {
        const int index = indexes.at(k);
        if (!validIndex(index))
            continue;
        m_samples.setColumns(index, times, std::move(values[k]));
        m_reduction.forget(index, &m_samples.xs(index));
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
    m_samples.append(t, values);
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
    m_reduction.viewChanged();
    for (int i = 0; i < m_dirty.size(); ++i)
        m_dirty[i] = true;
}

void ChartView::blankSeries()
{
    // A new axis range makes the chart map and outline every point it holds
    // again; emptied first, the series are outlined once, with their new
    // reduced points.
    m_reduction.viewChanged();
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
    m_reduction.viewChanged();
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
// chart of hundreds of channels side by side, on threads of the reduction's
// own. The chart is read before and changed after, on this thread.
void ChartView::reduceMany(const QVector<int>& indexes)
{
    // A report series is reduced for a whole run at once, its summary made
    // first: a few of them are worth a thread.
    const int perThread = m_liveLines ? kSeriesPerThread : kReportSeriesPerThread;
    const int threads = ThreadBudget::threads(indexes.size(), perThread);
    if (threads < 2 || !m_timeAxis) {
        for (int i : indexes)
            reduce(i);
        return;
    }
    QVector<int> todo;
    QVector<SeriesReduction::Series> inputs;
    for (int i : indexes) {
        if (validIndex(i) && m_shown.at(i)) {
            todo.append(i);
            inputs.append(reductionInput(i));
        }
    }
    // The live series share their times, so their pixel columns are worked
    // out once for all.
    const SampleArray* shared = m_liveLines ? &m_samples.live().times() : nullptr;
    QVector<SeriesReduction::Result> results = m_reduction.reduceMany(todo, inputs, currentFrame(), threads, shared);
    for (int k = 0; k < todo.size(); ++k)
        apply(todo.at(k), std::move(results[k]));
}

SeriesReduction::Frame ChartView::currentFrame() const
{
    SeriesReduction::Frame f;
    f.xmin = double(m_timeAxis->min().toMSecsSinceEpoch());
    f.xmax = double(m_timeAxis->max().toMSecsSinceEpoch());
    const QRectF plot = chart()->plotArea();
    f.plotWidth = plot.width();
    f.plotHeight = plot.height();
    // A column of two pixels: the chart outlines every point it holds on each
    // change of view, and that cost limits the redraw.
    f.columns = std::max(1, int(f.plotWidth >= 2 ? f.plotWidth : std::max(width(), 640)) / 2);
    return f;
}

SeriesReduction::Series ChartView::reductionInput(int index) const
{
    SeriesReduction::Series series;
    series.xs = &m_samples.xs(index);
    series.ys = &m_samples.ys(index);
    series.sorted = m_samples.sorted(index);
    series.gaps = m_samples.gaps(index);
    if (!SeriesReduction::axisRange(m_series.at(index), Qt::Vertical, series.ymin, series.ymax))
        series.ymin = series.ymax = 0;
    // What the chart draws of a series belongs to this thread.
    if (m_reduction.isCurrent(index))
        series.drawn = drawnPoints(index);
    return series;
}

void ChartView::reduce(int index)
{
    if (!validIndex(index) || !m_shown.at(index) || !m_timeAxis)
        return;
    apply(index, m_reduction.reduce(index, reductionInput(index), currentFrame()));
}

void ChartView::apply(int index, SeriesReduction::Result&& result)
{
    if (result.draw)
        draw(index, std::move(result.points));
    if (result.stamp)
        m_reduction.stamp(index);
    m_dirty[index] = false;
}
