#include "SampleArray.h"

void SampleArray::append(double value)
{
    if ((m_size & kMask) == 0 && size_t(m_size >> kShift) == m_blocks.size())
        m_blocks.emplace_back(new double[size_t(kMask) + 1]);
    m_blocks[size_t(m_size >> kShift)][m_size & kMask] = value;
    ++m_size;
}

void SampleArray::clear()
{
    m_blocks.clear();
    m_size = 0;
}

int SampleArray::lowerBound(double x) const
{
    int first = 0, count = m_size;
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
        if (!(x < at(first + step))) {
            first += step + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}
