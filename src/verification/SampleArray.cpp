/*
 * Holds doubles either as a strided view into an adopted QPointF or double vector, or as owned
 * values in fixed-size blocks; the first append converts a view to blocks, and the bounds
 * binary-search ascending values.
 */
#include "SampleArray.h"

SampleArray SampleArray::ofPoints(const QVector<QPointF>& points, bool y)
{
    static_assert(sizeof(QPointF) == 2 * sizeof(double), "QPointF holds its x and y as two doubles");
    SampleArray array;
    array.m_points = points;
    array.m_size = points.size();
    if (!points.isEmpty())
        array.m_shared = reinterpret_cast<const double*>(array.m_points.constData()) + (y ? 1 : 0);
    array.m_stride = 2;
    return array;
}

SampleArray SampleArray::ofValues(const QVector<double>& values)
{
    SampleArray array;
    array.m_values = values;
    array.m_size = values.size();
    if (!values.isEmpty())
        array.m_shared = array.m_values.constData();
    array.m_stride = 1;
    return array;
}

void SampleArray::append(double value)
{
    if (m_shared) {
        // Appending to shared points makes the array its own first.
        const SampleArray copy = std::move(*this);
        clear();
        for (int i = 0; i < copy.size(); ++i)
            append(copy.at(i));
    }
    // A block is added only at a block boundary once every existing block is full.
    if ((m_size & kMask) == 0 && size_t(m_size >> kShift) == m_blocks.size())
        m_blocks.emplace_back(new double[size_t(kMask) + 1]);
    m_blocks[size_t(m_size >> kShift)][m_size & kMask] = value;
    ++m_size;
}

void SampleArray::clear()
{
    m_blocks.clear();
    m_size = 0;
    m_points = QVector<QPointF>();
    m_values = QVector<double>();
    m_shared = nullptr;
}

int SampleArray::lowerBound(double x) const
{
    int first = 0, count = m_size;
    // Finds the first index not below x: for 1,2,2,3 and x=2 it gives 1.
    while (count > 0) {
        const int step = count / 2;
        if (at(first + step) < x) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

int SampleArray::upperBound(double x) const
{
    int first = 0, count = m_size;
    while (count > 0) {
        const int step = count / 2;
        // Finds the first index above x: for 1,2,2,3 and x=2 it gives 3.
        if (!(x < at(first + step))) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}
