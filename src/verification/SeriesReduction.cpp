#include "SeriesReduction.h"

#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {
// How far a dropped point may lie from the line drawn instead, in pixels.
constexpr double kHiddenPixels = 0.5;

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

bool SeriesReduction::axisRange(QXYSeries* series, Qt::Orientation orientation, double& min, double& max)
{
    QList<QAbstractAxis*> axes = series->attachedAxes();
    if (std::none_of(axes.cbegin(), axes.cend(),
                     [&](const QAbstractAxis* axis) { return axis->orientation() == orientation; })
        && series->chart())
        axes = series->chart()->axes(orientation);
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

QVector<QPointF> SeriesReduction::points(const SampleArray& xs, const SampleArray& ys)
{
    QVector<QPointF> points;
    points.reserve(ys.size());
    for (int i = 0; i < ys.size(); ++i) {
        if (!std::isnan(ys.at(i)))
            points.append(QPointF(xs.at(i), ys.at(i)));
    }
    return points;
}

void SeriesReduction::reset(int count)
{
    m_extremes.clear();
    m_extremes.resize(size_t(count));
    m_resume.clear();
    m_resume.resize(size_t(count));
    m_drawnGeneration.assign(size_t(count), 0);
    m_bounds = Bounds();
}

void SeriesReduction::forget(int index, const SampleArray* xs)
{
    if (m_bounds.xs == xs)
        m_bounds = Bounds();
    m_extremes[size_t(index)].clear();
    m_drawnGeneration[size_t(index)] = 0;
    m_resume[size_t(index)] = Resume();
}

SeriesReduction::Result SeriesReduction::reduce(int index, const Series& series, const Frame& frame)
{
    return reduced(index, series, frame, true);
}

// A redraw in which an axis moved reduces every series again: on a live
// chart of hundreds of channels the series are reduced side by side, on
// threads of this object's own that the redraw waits for. They only read
// the samples and write each its own summary and result.
QVector<SeriesReduction::Result> SeriesReduction::reduceMany(const QVector<int>& indexes,
                                                             const QVector<Series>& series, const Frame& frame,
                                                             int threads, const SampleArray* sharedTimes)
{
    if (sharedTimes) {
        const int n = sharedTimes->size();
        columnBounds(*sharedTimes, std::min(n, sharedTimes->lowerBound(frame.xmin)),
                     std::min(n, sharedTimes->upperBound(frame.xmax)), frame.xmin, frame.xmax, frame.columns);
    }
    QVector<Result> results(indexes.size());
    Result* out = results.data();
    std::atomic<int> next{0};
    m_pool.run(threads, [&](int) {
        for (int k = next++; k < indexes.size(); k = next++)
            out[k] = reduced(indexes.at(k), series.at(k), frame, false);
    });
    return results;
}

// First index of each pixel column in xs[lo, hi), the column of a time
// being int((x - xmin) * scale) as the reduction counts it, and hi at the
// end.
void SeriesReduction::workOutBounds(const SampleArray& xs, int lo, int hi, double xmin, double xmax,
                                    int columns, QVector<int>& starts)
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

bool SeriesReduction::Bounds::fits(const SampleArray& xs, int lo, int hi, double xmin, double xmax,
                                   int columns) const
{
    return this->xs == &xs && size == xs.size() && this->lo == lo && this->hi == hi && this->xmin == xmin
           && this->xmax == xmax && this->columns == columns;
}

const QVector<int>& SeriesReduction::columnBounds(const SampleArray& xs, int lo, int hi, double xmin,
                                                  double xmax, int columns)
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

SeriesReduction::Result SeriesReduction::reduced(int index, const Series& series, const Frame& frame,
                                                 bool cacheBounds)
{
    Result result;
    const SampleArray& xs = *series.xs;
    const SampleArray& ys = *series.ys;
    if (!series.sorted) {
        // Points out of time order are drawn as given.
        result.points = SeriesReduction::points(xs, ys);
        return result;
    }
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
    if (!all && series.gaps) {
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
        SeriesExtremes& extremes = m_extremes[size_t(index)];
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
        Resume& kept = m_resume[size_t(index)];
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
    const double vmin = series.ymin;
    const double vmax = series.ymax;
    const bool scaled = xmax > xmin && vmax > vmin;
    const double xScale = scaled ? plotWidth / (xmax - xmin) : 0;
    const double yScale = scaled ? frame.plotHeight / (vmax - vmin) : 0;
    result.stamp = true;
    // New samples that bring no point of the reduced line half a pixel off
    // the line on the chart leave the series as it is, on a chart whose axes
    // did not move since.
    if (scaled && isCurrent(index) && pointsOnLine(shown, 0, series.drawn, xScale, yScale)) {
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
