#pragma once

#include "SampleArray.h"
#include "SampleColumns.h"

#include <QList>
#include <QPointF>
#include <QVector>

#include <vector>

// Every point of each series of a chart, including the ones the chart does
// not draw. Live series take a row of values at a time and share one time
// array (SampleColumns, which the live table reads too); a series given
// whole keeps its own times and values, shared with the caller without a
// copy. Each series also tells whether its points are in time order (out of
// order they are drawn as given) and whether its NaNs stand for points it
// does not have.
class ChartSamples
{
public:
    // count live series, empty; `own`: each is to be given whole.
    void reset(int count, bool own);
    int count() const { return int(m_own.size()); }

    // One live row, a NaN for each missing value. A time before the last
    // one leaves every live series to be drawn as given.
    void append(double time, const QList<double>& values);
    // A series given whole, in place of what it held.
    void setPoints(int index, const QVector<QPointF>& points);
    // The same as a time column and the values at those times, a NaN where
    // the series has no point.
    void setColumns(int index, const QVector<double>& times, QVector<double> values);

    const SampleColumns& live() const { return m_live; }
    const SampleArray& xs(int index) const;
    const SampleArray& ys(int index) const;
    bool sorted(int index) const { return m_sorted.at(index); }
    bool gaps(int index) const { return m_gaps.at(index); }
    // The points without the NaNs.
    QVector<QPointF> points(int index) const;

private:
    SampleColumns m_live;
    QVector<double> m_row;
    std::vector<SampleArray> m_xs;
    std::vector<SampleArray> m_ys;
    QVector<bool> m_own;
    QVector<bool> m_gaps;
    QVector<bool> m_sorted;
};
