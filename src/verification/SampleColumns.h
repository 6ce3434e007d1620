#pragma once

#include "SampleArray.h"

#include <vector>

// Samples of a run kept by column: one array of times (milliseconds since
// the epoch) and one array of values per channel, NaN where a sample gave no
// value, so a channel-sample costs eight bytes.
class SampleColumns
{
public:
    // Drops every sample and sets the number of value columns.
    void reset(int columns);
    // One sample: values[0, count) for the first count columns, NaN for the
    // others.
    void append(double msecs, const double* values, int count);

    int rows() const { return m_times.size(); }
    int columns() const { return int(m_values.size()); }
    const SampleArray& times() const { return m_times; }
    const SampleArray& values(int column) const { return m_values[size_t(column)]; }
    double value(int row, int column) const { return m_values[size_t(column)].at(row); }

private:
    SampleArray m_times;
    std::vector<SampleArray> m_values;
};
