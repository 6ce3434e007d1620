#include "ChartLinesItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <limits>

using namespace QtCharts;

namespace {
// Drawn where the chart draws its own series: above the grid and the
// axes, below the legend and the marker lines.
constexpr qreal kLinesZ = 4.5;

// The range of an axis the series is attached to, in the units of its
// points (milliseconds since the epoch for a time axis).
bool axisRange(QXYSeries* series, Qt::Orientation orientation, double& min, double& max)
{
    const QList<QAbstractAxis*> axes = series->attachedAxes();
    for (const QAbstractAxis* axis : axes) {
        if (axis->orientation() != orientation)
            continue;
        if (const auto* time = qobject_cast<const QDateTimeAxis*>(axis)) {
            min = double(time->min().toMSecsSinceEpoch());
            max = double(time->max().toMSecsSinceEpoch());
            return max > min;
        }
        if (const auto* value = qobject_cast<const QValueAxis*>(axis)) {
            min = value->min();
            max = value->max();
            return max > min;
        }
    }
    return false;
}
}

ChartLinesItem::ChartLinesItem(QChart* chart)
    : QGraphicsItem(chart)
    , m_chart(chart)
{
    setZValue(kLinesZ);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    m_area = chart->plotArea();
}

void ChartLinesItem::setSeries(const QVector<QXYSeries*>& series)
{
    m_lines.clear();
    m_lines.resize(series.size());
    for (int i = 0; i < series.size(); ++i)
        m_lines[i].series = series.at(i);
    update();
}

void ChartLinesItem::setPoints(int index, QVector<QPointF> points)
{
    if (index < 0 || index >= m_lines.size())
        return;
    QVector<QPointF>& held = m_lines[index].points;
    // New samples change the end of a line: only the plot from the first
    // point that changed on is painted again.
    int same = 0;
    const int common = std::min(held.size(), points.size());
    while (same < common && held.at(same) == points.at(same))
        ++same;
    if (same == held.size() && same == points.size())
        return;
    double changedFrom = -std::numeric_limits<double>::infinity();
    if (same > 0)
        changedFrom = held.at(same - 1).x();
    held = std::move(points);
    QXYSeries* series = m_lines.at(index).series.data();
    double xmin, xmax;
    if (same == 0 || !series || !axisRange(series, Qt::Horizontal, xmin, xmax)) {
        update();
        return;
    }
    const double left = m_area.left() + (changedFrom - xmin) * m_area.width() / (xmax - xmin);
    // Wide pens reach a few pixels to the left of the first changed point.
    update(QRectF(QPointF(std::max(m_area.left(), left) - 8, m_area.top() - 4), m_area.bottomRight() + QPointF(4, 4)));
}

QVector<QPointF> ChartLinesItem::points(int index) const
{
    return index >= 0 && index < m_lines.size() ? m_lines.at(index).points : QVector<QPointF>();
}

void ChartLinesItem::plotAreaChanged()
{
    prepareGeometryChange();
    m_area = m_chart->plotArea();
    update();
}

QRectF ChartLinesItem::boundingRect() const
{
    // Lines two pixels wide reach a pixel beyond the plot's edge.
    return m_area.adjusted(-2, -2, 2, 2);
}

void ChartLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (m_area.width() <= 0 || m_area.height() <= 0)
        return;
    // A redraw after a few samples repaints a strip at the end of the plot.
    const QRectF exposed = option->exposedRect.adjusted(-3, 0, 3, 0);
    painter->save();
    // The points one beyond each edge of the window lie outside the plot.
    painter->setClipRect(m_area);
    for (const Line& line : qAsConst(m_lines)) {
        QXYSeries* series = line.series.data();
        const int n = line.points.size();
        if (!series || n < 2 || series->chart() != m_chart || !series->isVisible())
            continue;
        double xmin, xmax, ymin, ymax;
        if (!axisRange(series, Qt::Horizontal, xmin, xmax) || !axisRange(series, Qt::Vertical, ymin, ymax))
            continue;
        // The chart's own mapping of a value to the plot.
        const double xScale = m_area.width() / (xmax - xmin);
        const double yScale = m_area.height() / (ymax - ymin);
        // Only the segments that reach into the part of the plot painted now.
        const double from = xmin + (exposed.left() - m_area.left()) / xScale;
        const double to = xmin + (exposed.right() - m_area.left()) / xScale;
        const QPointF* p = line.points.constData();
        int a = int(std::lower_bound(p, p + n, from, [](const QPointF& q, double x) { return q.x() < x; }) - p);
        int b = int(std::upper_bound(p, p + n, to, [](double x, const QPointF& q) { return x < q.x(); }) - p);
        a = std::max(0, a - 1);
        b = std::min(n - 1, b);
        if (b <= a)
            continue;
        // Segment by segment, as the chart draws a solid line: a polyline
        // of a pen wider than a pixel is joined at every point, which costs
        // many times more with thousands of points.
        m_segments.resize(b - a);
        QPointF previous(m_area.left() + (p[a].x() - xmin) * xScale, m_area.bottom() - (p[a].y() - ymin) * yScale);
        for (int i = a + 1; i <= b; ++i) {
            const QPointF next(m_area.left() + (p[i].x() - xmin) * xScale, m_area.bottom() - (p[i].y() - ymin) * yScale);
            m_segments[i - a - 1] = QLineF(previous, next);
            previous = next;
        }
        painter->setPen(series->pen());
        painter->drawLines(m_segments.constData(), m_segments.size());
    }
    painter->restore();
}
