/*
 * Tracks, across the rows of one window, the minimum and maximum of the reference and of each
 * probe, plus each probe's largest distance from the reference. The first add after reset seeds
 * everything from its own row, and the worst queries choose by strictly larger values.
 */
#include "WindowStatistics.h"

#include <QtMath>

void WindowStatistics::reset()
{
    m_rows = 0;
    m_criteriaMin = 1000.0;
    m_criteriaMax = -1000.0;
    m_probeMin.clear();
    m_probeMax.clear();
    m_deviation.clear();
}

void WindowStatistics::add(double reference, const QList<double>& readings)
{
    // Seeding from the first row means the ±1000 sentinels never enter a comparison, and that row
    // fixes the number of probes.
    if (m_rows == 0) {
        m_criteriaMin = m_criteriaMax = reference;
        m_probeMin = m_probeMax = readings;
        m_deviation.clear();
    }
    ++m_rows;
    m_criteriaMin = qMin(m_criteriaMin, reference);
    m_criteriaMax = qMax(m_criteriaMax, reference);
    // A row with fewer readings than the window's first leaves the missing
    // probes as they were rather than reading past its end.
    for (int i = 0; i < readings.size() && i < m_probeMin.size(); ++i) {
        m_probeMin[i] = qMin(m_probeMin[i], readings[i]);
        m_probeMax[i] = qMax(m_probeMax[i], readings[i]);
        const double d = qAbs(readings[i] - reference);
        // Indices advance one by one, so a missing deviation entry is always exactly the next one
        // and append puts it at index i.
        if (m_deviation.size() <= i)
            m_deviation.append(d);
        else if (d > m_deviation[i])
            m_deviation[i] = d;
    }
}

int WindowStatistics::worstStability() const
{
    int worst = 0;
    // Starting from 0 means a window whose spreads are all 0 reports probe 0.
    double largest = 0.0;
    for (int i = 0; i < m_probeMin.size(); ++i)
        if (spread(i) > largest) {
            largest = spread(i);
            worst = i;
        }
    return worst;
}

int WindowStatistics::worstDeviation() const
{
    int worst = 0;
    double largest = 0.0;
    for (int i = 0; i < m_deviation.size(); ++i)
        if (m_deviation[i] > largest) {
            largest = m_deviation[i];
            worst = i;
        }
    return worst;
}
