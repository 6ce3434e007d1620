#include "ChartLinesItem.h"

#include "SeriesReduction.h"
#include "ThreadBudget.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <limits>

using namespace QtCharts;

namespace {
// Drawn where the chart draws its own series: above the grid and the
// axes, below the legend and the marker lines.
constexpr qreal kLinesZ = 4.5;
// Threads that paint one strip of a whole plot each, and the narrowest strip.
constexpr int kMostStrips = 8;
constexpr int kStripWidth = 64;
// Fewer points than this are painted sooner by one painter than by threads.
constexpr int kStripPoints = 100000;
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
    if (same == 0 || !series || !SeriesReduction::axisRange(series, Qt::Horizontal, xmin, xmax)) {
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

QVector<ChartLinesItem::Job> ChartLinesItem::jobs() const
{
    QVector<Job> jobs;
    for (const Line& line : m_lines) {
        QXYSeries* series = line.series.data();
        if (!series || line.points.size() < 2 || series->chart() != m_chart || !series->isVisible())
            continue;
        Job job;
        if (!SeriesReduction::axisRange(series, Qt::Horizontal, job.xmin, job.xmax)
            || !SeriesReduction::axisRange(series, Qt::Vertical, job.ymin, job.ymax))
            continue;
        job.points = line.points;
        job.pen = series->pen();
        jobs.append(job);
    }
    return jobs;
}

// The lines within [left, right] of the plot, clipped to `clip`.
void ChartLinesItem::paintLines(QPainter* painter, const QVector<Job>& jobs, const QRectF& area, double left,
                                double right, const QRectF& clip)
{
    QVector<QLineF> segments;
    painter->setClipRect(clip);
    for (const Job& job : jobs) {
        const int n = job.points.size();
        // The chart's own mapping of a value to the plot.
        const double xScale = area.width() / (job.xmax - job.xmin);
        const double yScale = area.height() / (job.ymax - job.ymin);
        // Only the segments that reach into the part of the plot painted now.
        const double from = job.xmin + (left - area.left()) / xScale;
        const double to = job.xmin + (right - area.left()) / xScale;
        const QPointF* p = job.points.constData();
        int a = int(std::lower_bound(p, p + n, from, [](const QPointF& q, double x) { return q.x() < x; }) - p);
        int b = int(std::upper_bound(p, p + n, to, [](double x, const QPointF& q) { return x < q.x(); }) - p);
        a = std::max(0, a - 1);
        b = std::min(n - 1, b);
        if (b <= a)
            continue;
        // Segment by segment, as the chart draws a solid line: a polyline
        // of a pen wider than a pixel is joined at every point, which costs
        // many times more with thousands of points.
        segments.resize(b - a);
        QPointF previous(area.left() + (p[a].x() - job.xmin) * xScale, area.bottom() - (p[a].y() - job.ymin) * yScale);
        for (int i = a + 1; i <= b; ++i) {
            const QPointF next(area.left() + (p[i].x() - job.xmin) * xScale,
                               area.bottom() - (p[i].y() - job.ymin) * yScale);
            segments[i - a - 1] = QLineF(previous, next);
            previous = next;
        }
        painter->setPen(job.pen);
        painter->drawLines(segments.constData(), segments.size());
    }
}

void ChartLinesItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (m_area.width() <= 0 || m_area.height() <= 0)
        return;
    const QVector<Job> todo = jobs();
    if (todo.isEmpty())
        return;
    // A redraw after a few samples repaints a strip at the end of the plot.
    const QRectF exposed = option->exposedRect.adjusted(-3, 0, 3, 0) & boundingRect();
    // The points one beyond each edge of the window lie outside the plot.
    const QRectF clip = m_area;
    const QTransform device = painter->deviceTransform();
    const int strips = ThreadBudget::threads(ThreadBudget::kUncounted, 1, kMostStrips);
    const bool shifted = device.type() <= QTransform::TxTranslate && painter->device()->devicePixelRatioF() == 1.0;
    painter->save();
    int points = 0;
    for (const Job& job : todo)
        points += job.points.size();
    if (strips < 2 || !shifted || exposed.width() < strips * kStripWidth || points < kStripPoints) {
        paintLines(painter, todo, m_area, exposed.left(), exposed.right(), clip);
        painter->restore();
        return;
    }
    // Hundreds of lines across the whole plot, after an axis moved: each of
    // a few threads paints every line within one vertical strip into an
    // image of its own, pixel for pixel where the painter would have put it,
    // and the strips are put side by side.
    const QRect pixels = device.mapRect(exposed).toAlignedRect();
    // The images are kept from one paint to the next: fresh memory costs
    // more than the painting of a strip.
    m_strips.resize(strips);
    QImage* images = m_strips.data();
    QVector<QRect> parts(strips);
    for (int k = 0; k < strips; ++k) {
        const int x0 = pixels.left() + pixels.width() * k / strips;
        const int x1 = pixels.left() + pixels.width() * (k + 1) / strips;
        parts[k] = QRect(x0, pixels.top(), x1 - x0, pixels.height());
    }
    const QPainter::RenderHints hints = painter->renderHints();
    const QTransform toDevice = device;
    const QTransform toLogical = device.inverted();
    const QRectF area = m_area;
    auto paintStrip = [&](int k) {
        const QRect part = parts.at(k);
        QImage& image = images[k];
        if (image.size() != part.size())
            image = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter strip(&image);
        strip.setRenderHints(hints);
        strip.setTransform(toDevice * QTransform::fromTranslate(-part.left(), -part.top()));
        const QRectF logical = toLogical.mapRect(QRectF(part));
        paintLines(&strip, todo, area, logical.left() - 3, logical.right() + 3, clip & logical);
        strip.end();
    };
    m_pool.run(strips, paintStrip);
    // The painter only shifts, so each image lands pixel for pixel.
    for (int k = 0; k < strips; ++k)
        painter->drawImage(toLogical.map(QPointF(parts.at(k).topLeft())), images[k]);
    painter->restore();
}
