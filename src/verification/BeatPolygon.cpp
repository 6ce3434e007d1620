/*
 * Keeps the (phase, period) pairs that all bounds so far allow as the corners of a convex polygon,
 * with phase held relative to m_originMs. The constructor starts from a rectangle; notBefore() and
 * notAfter() turn a bound on scan k into a half-plane and clip the polygon to it through cut(),
 * which then merges near-equal corners. Because a scan's moment is linear in phase and period,
 * earliest(), latest() and the period extremes are read off the corners.
 */
#include "BeatPolygon.h"

#include <algorithm>
#include <cmath>

BeatPolygon::BeatPolygon(qint64 reference, double phaseLow, double phaseHigh, double periodLow, double periodHigh)
    : m_reference(reference)
    , m_originMs(phaseLow)
{
    // Reversed ranges leave no corners: empty() is true and every later cut returns false.
    if (phaseLow > phaseHigh || periodLow > periodHigh)
        return;
    const double high = phaseHigh - phaseLow;
    m_corners = {{0.0, periodLow}, {high, periodLow}, {high, periodHigh}, {0.0, periodHigh}};
}

bool BeatPolygon::notBefore(qint64 k, double ms)
{
    // phase + steps x period >= ms is rewritten as -phase - steps x period <= -ms.
    return cut(-1.0, -double(k - m_reference), -(ms - m_originMs));
}

bool BeatPolygon::notAfter(qint64 k, double ms)
{
    return cut(1.0, double(k - m_reference), ms - m_originMs);
}

double BeatPolygon::earliest(qint64 k) const
{
    const double steps = double(k - m_reference);
    double low = HUGE_VAL;
    for (const auto& corner : m_corners)
        low = std::min(low, corner.first + steps * corner.second);
    return m_originMs + low;
}

double BeatPolygon::latest(qint64 k) const
{
    const double steps = double(k - m_reference);
    double high = -HUGE_VAL;
    for (const auto& corner : m_corners)
        high = std::max(high, corner.first + steps * corner.second);
    return m_originMs + high;
}

double BeatPolygon::shortestPeriod() const
{
    double low = HUGE_VAL;
    for (const auto& corner : m_corners)
        low = std::min(low, corner.second);
    return low;
}

double BeatPolygon::longestPeriod() const
{
    double high = -HUGE_VAL;
    for (const auto& corner : m_corners)
        high = std::max(high, corner.second);
    return high;
}

bool BeatPolygon::cut(double a, double b, double c)
{
    if (m_corners.empty())
        return false;
    // Bounds come in whole milliseconds with allowances of several: a beat
    // that misses one by rounding alone is kept.
    const double slack = 1e-6 + 1e-12 * std::abs(c);
    std::vector<std::pair<double, double>> kept;
    kept.reserve(m_corners.size() + 1);
    const std::size_t n = m_corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& from = m_corners[i];
        const auto& to = m_corners[(i + 1) % n];
        // Positive means the corner lies outside the kept side by that much.
        const double fromOver = a * from.first + b * from.second - c;
        const double toOver = a * to.first + b * to.second - c;
        const bool fromIn = fromOver <= slack;
        if (fromIn)
            kept.push_back(from);
        // An edge that crosses the line gets a new corner where it crosses: overs of -2 and 6 give
        // t = 0.25. A single corner has no edge to cross.
        if (n > 1 && fromIn != (toOver <= slack)) {
            const double t = std::clamp(fromOver / (fromOver - toOver), 0.0, 1.0);
            kept.emplace_back(from.first + t * (to.first - from.first), from.second + t * (to.second - from.second));
        }
    }
    m_corners.swap(kept);
    simplify();
    return !m_corners.empty();
}

void BeatPolygon::simplify()
{
    // Corners that a cut through a corner doubles, or that rounding leaves
    // a hair apart, are one.
    std::vector<std::pair<double, double>> distinct;
    distinct.reserve(m_corners.size());
    for (const auto& corner : m_corners) {
        if (!distinct.empty() && std::abs(corner.first - distinct.back().first) < 1e-7
            && std::abs(corner.second - distinct.back().second) < 1e-12)
            continue;
        distinct.push_back(corner);
    }
    // The last corner can repeat the first once the ring closes.
    while (distinct.size() > 1 && std::abs(distinct.front().first - distinct.back().first) < 1e-7
           && std::abs(distinct.front().second - distinct.back().second) < 1e-12)
        distinct.pop_back();
    m_corners.swap(distinct);
}
