#pragma once

#include <QList>

// Running figures of one before-calibration window of a batch: the spread
// of the reference, and per probe its spread and its largest distance from
// the reference. The first row of a window starts them afresh.
class WindowStatistics
{
public:
    void reset();
    void add(double reference, const QList<double>& readings);

    bool isEmpty() const { return m_rows == 0; }
    int rows() const { return m_rows; }
    int probes() const { return m_probeMin.size(); }

    double referenceSpread() const { return m_rows ? m_criteriaMax - m_criteriaMin : 0.0; }
    double spread(int probe) const { return m_probeMax.at(probe) - m_probeMin.at(probe); }
    double deviation(int probe) const { return m_deviation.at(probe); }

    // The first probe with the largest spread or deviation (a later probe
    // replaces it only when strictly larger); 0 for an empty window.
    int worstStability() const;
    int worstDeviation() const;

private:
    int m_rows = 0;
    double m_criteriaMin = 1000.0;
    double m_criteriaMax = -1000.0;
    QList<double> m_probeMin, m_probeMax, m_deviation;
};
