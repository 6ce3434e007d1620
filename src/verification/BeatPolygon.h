#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

// The beats a timer can have, as far as bounds on single scans show: a
// phase (the moment of scan `reference`) and a period, scan k falling at
// phase + (k - reference) x period. Each bound on one scan cuts the set
// along a line, so it stays a convex polygon, and the earliest and latest
// moment of any scan are found at its corners. Unlike bounds carried from
// sighting to sighting, it keeps every pairing of a phase with a period
// that the bounds allow together: how narrow the rate is follows from the
// bounds alone, however wide the first of them was.
class BeatPolygon
{
public:
    BeatPolygon() = default;
    // Every beat whose scan `reference` falls from `phaseLow` to `phaseHigh`
    // with a period from `periodLow` to `periodHigh`.
    BeatPolygon(qint64 reference, double phaseLow, double phaseHigh, double periodLow, double periodHigh);

    // Scan `k` falls at `ms` or later (notBefore), at `ms` or earlier
    // (notAfter). False when no beat is left.
    bool notBefore(qint64 k, double ms);
    bool notAfter(qint64 k, double ms);
    bool empty() const { return m_corners.empty(); }

    // The earliest and the latest moment scan `k` can fall at (not empty).
    double earliest(qint64 k) const;
    double latest(qint64 k) const;
    double shortestPeriod() const;
    double longestPeriod() const;

private:
    // Keeps the beats with a x phase + b x period <= c.
    bool cut(double a, double b, double c);
    void simplify();

    qint64 m_reference = 0;
    // Phases are kept relative to the first phase bound, which keeps the
    // products with the period exact for runs of weeks.
    double m_originMs = 0;
    std::vector<std::pair<double, double>> m_corners; // (phase, period)
};
