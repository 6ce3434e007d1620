/*
 * Every append adds one time and one value to every column, NaN past count, so all columns keep
 * the time array's length.
 */
#include "SampleColumns.h"

#include <limits>

void SampleColumns::reset(int columns)
{
    m_times.clear();
    m_values.clear();
    m_values.resize(size_t(columns));
}

void SampleColumns::append(double msecs, const double* values, int count)
{
    m_times.append(msecs);
    for (int i = 0; i < columns(); ++i)
        m_values[size_t(i)].append(i < count ? values[i] : std::numeric_limits<double>::quiet_NaN());
}
