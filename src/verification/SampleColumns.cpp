#include "SampleColumns.h"

#include <limits>

void SampleColumns::reset(int columns)
{
    m_times.clear();
    m_values = QVector<QVector<double>>(columns);
}

void SampleColumns::append(double msecs, const double* values, int count)
{
    m_times.append(msecs);
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i].append(i < count ? values[i] : std::numeric_limits<double>::quiet_NaN());
}
