/*
 * Stores the points of each chart series so they can be reduced and drawn. Live series take rows
 * through append and share one time column held in SampleColumns. setPoints and setColumns give a
 * series its own x and y arrays and set its own flag, after which xs and ys read those arrays
 * instead of the live columns. reset must come first, because it sizes every per-index vector used
 * by the other methods.
 */
#include "ChartSamples.h"

#include "SeriesReduction.h"

#include <algorithm>
#include <cmath>

void ChartSamples::reset(int count, bool own)
{
    m_live.reset(count);
    m_xs.clear();
    m_ys.clear();
    m_xs.resize(size_t(count));
    m_ys.resize(size_t(count));
    m_own = QVector<bool>(count, own);
    m_gaps = QVector<bool>(count, false);
    m_sorted = QVector<bool>(count, true);
}

void ChartSamples::append(double time, const QList<double>& values)
{
    // Values beyond the series count are dropped.
    const int count = std::min(values.size(), this->count());
    // A QList<double> holds its values apart; they are copied into one row.
    m_row.resize(count);
    for (int i = 0; i < count; ++i)
        m_row[i] = values.at(i);
    // A time earlier than the last stored row clears the sorted flag of each series still on the
    // live columns; series with their own arrays keep theirs.
    if (m_live.rows() > 0 && m_live.times().last() > time) {
        for (int i = 0; i < m_sorted.size(); ++i)
            m_sorted[i] = m_sorted.at(i) && m_own.at(i);
    }
    m_live.append(time, m_row.constData(), count);
}

void ChartSamples::setPoints(int index, const QVector<QPointF>& points)
{
    // Equal x values still count as sorted, since only a strictly smaller x after a larger one
    // fails the check.
    m_sorted[index] = std::is_sorted(points.cbegin(), points.cend(),
                                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // The points are read where they are; they are shared, not copied.
    m_xs[size_t(index)] = SampleArray::ofPoints(points, false);
    m_ys[size_t(index)] = SampleArray::ofPoints(points, true);
    m_own[index] = true;
    m_gaps[index] = false;
}

void ChartSamples::setColumns(int index, const QVector<double>& times, QVector<double> values)
{
    // The values are cut or padded to the length of times, so the two columns pair up by index.
    values.resize(times.size());
    if (!std::is_sorted(times.cbegin(), times.cend())) {
        // Out of time order the series is drawn as given, and its points
        // are what tell whether it is.
        QVector<QPointF> points;
        // NaNs are dropped here, which is why setPoints can leave gaps false for the result.
        for (int i = 0; i < times.size(); ++i) {
            if (!std::isnan(values.at(i)))
                points.append(QPointF(times.at(i), values.at(i)));
        }
        setPoints(index, points);
        return;
    }
    m_sorted[index] = true;
    m_xs[size_t(index)] = SampleArray::ofValues(times);
    m_ys[size_t(index)] = SampleArray::ofValues(values);
    m_own[index] = true;
    // The values keep their NaNs, and gaps tells readers that each NaN is a missing point.
    m_gaps[index] = true;
}

const SampleArray& ChartSamples::xs(int index) const
{
    // A series without its own arrays reads the time column shared by every live series.
    return m_own.at(index) ? m_xs[size_t(index)] : m_live.times();
}

const SampleArray& ChartSamples::ys(int index) const
{
    return m_own.at(index) ? m_ys[size_t(index)] : m_live.values(index);
}

QVector<QPointF> ChartSamples::points(int index) const
{
    return SeriesReduction::points(xs(index), ys(index));
}
