#pragma once

#include <QVector>

// Samples of a run kept by column: one array of times (milliseconds since
// the epoch) and one array of values per channel, NaN where a sample gave no
// value, so a channel-sample costs eight bytes and a channel's history is
// one contiguous array.
class SampleColumns
{
public:
    // Drops every sample and sets the number of value columns.
    void reset(int columns);
    // One sample: values[0, count) for the first count columns, NaN for the
    // others.
    void append(double msecs, const double* values, int count);

    int rows() const { return m_times.size(); }
    int columns() const { return m_values.size(); }
    const QVector<double>& times() const { return m_times; }
    const QVector<double>& values(int column) const { return m_values.at(column); }
    double value(int row, int column) const { return m_values.at(column).at(row); }

private:
    QVector<double> m_times;
    QVector<QVector<double>> m_values;
};
