#include "CellColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

void CellColumns::reset(int columns, int decimals)
{
    m_times.clear();
    m_columns.clear();
    m_columns.resize(size_t(columns));
    m_scale = decimals >= 0 && decimals <= 9 ? std::pow(10.0, decimals) : 0.0;
}

void CellColumns::append(double msecs, const double* values, int count)
{
    const int row = m_times.size();
    m_times.append(msecs);
    for (int i = 0; i < columns(); ++i) {
        Column& column = m_columns[size_t(i)];
        if ((row & kMask) == 0) {
            column.offsets.emplace_back(new float[size_t(kMask) + 1]);
            column.bases.push_back(std::numeric_limits<double>::quiet_NaN());
        }
        appendCell(column, i < count ? values[i] : std::numeric_limits<double>::quiet_NaN());
    }
}

void CellColumns::appendCell(Column& column, double value)
{
    const int row = m_times.size() - 1;
    float* offsets = column.offsets.back().get();
    double& base = column.bases.back();
    if (std::isnan(value)) {
        offsets[row & kMask] = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // The block's first number is its base; the others lie near it.
    if (std::isnan(base))
        base = std::isfinite(value) ? value : 0.0;
    const float offset = float(value - base);
    const double back = base + double(offset);
    const bool whole = value == std::floor(value);
    if (std::isfinite(back) && (whole ? back == value && std::signbit(back) == std::signbit(value)
                                      : sameScaled(value, back, m_scale))) {
        offsets[row & kMask] = offset;
        return;
    }
    offsets[row & kMask] = std::numeric_limits<float>::quiet_NaN();
    column.apart.emplace_back(row, value);
}

double CellColumns::value(int row, int column) const
{
    const Column& c = m_columns[size_t(column)];
    const float offset = c.offsets[size_t(row >> kShift)][row & kMask];
    if (!std::isnan(offset))
        return c.bases[size_t(row >> kShift)] + double(offset);
    const auto it = std::lower_bound(c.apart.cbegin(), c.apart.cend(), std::make_pair(row, -HUGE_VAL));
    if (it != c.apart.cend() && it->first == row)
        return it->second;
    return std::numeric_limits<double>::quiet_NaN();
}

// Both numbers scaled by 10^decimals lie between the same two integers and
// on the same side of the half between them, far enough from it that the
// scaling's own rounding cannot move them across: then both round to the
// same integer and, being of one sign, show the same text.
bool CellColumns::sameScaled(double a, double b, double scale)
{
    if (a == b && std::signbit(a) == std::signbit(b))
        return true;
    if (!std::isfinite(a) || !std::isfinite(b) || scale == 0.0 || (a < 0) != (b < 0))
        return false;
    const double x = a * scale;
    const double y = b * scale;
    if (std::abs(x) > 1e9 || std::abs(y) > 1e9)
        return false;
    const double fx = std::floor(x);
    if (fx != std::floor(y))
        return false;
    const double rx = x - fx;
    const double ry = y - fx;
    constexpr double kMargin = 1e-6;
    return (rx < 0.5 - kMargin && ry < 0.5 - kMargin) || (rx > 0.5 + kMargin && ry > 0.5 + kMargin);
}
