/*
 * Turns each sample of a group of channels into running sterilisation values. The constructor
 * fixes the start mode and whether the calculator is active, and reset() clears the sums and the
 * start flag. Each addSample() call converts the values to ℃, runs the start test until it passes
 * once, and from then on adds each channel's lethal rate to its sum. F is the sample spacing in
 * minutes times that sum, so reset() must be called between report segments.
 */
#include "FValueCalculator.h"

#include <cmath>

namespace {
const QString kCelsius = QStringLiteral("℃");
const QString kFahrenheit = QStringLiteral("℉");
}

FValueCalculator::StartMode FValueCalculator::startModeOf(const QString& calcMode)
{
    if (calcMode == QStringLiteral("最高温度>xx"))
        return HighestAbove;
    if (calcMode == QStringLiteral("最低温度>xx"))
        return LowestAbove;
    if (calcMode == QStringLiteral("平均温度>xx"))
        return MeanAbove;
    return WholeCycle;
}

bool FValueCalculator::accumulatesFor(const QString& type)
{
    return type != QStringLiteral("冻干验证");
}

bool FValueCalculator::isTemperatureUnit(const QString& unit)
{
    return unit == kCelsius || unit == kFahrenheit;
}

double FValueCalculator::toCelsius(double value, const QString& unit)
{
    // For example, 212 ℉ gives (212 − 32) × 5 / 9 = 100 ℃.
    if (unit == kFahrenheit)
        return (value - 32.0) * 5.0 / 9.0;
    return value;
}

bool FValueCalculator::isStartReached(bool accumulates, StartMode mode, double threshold,
                                      const QVector<double>& celsius)
{
    if (!accumulates)
        return false;
    if (mode == WholeCycle)
        return true;
    if (celsius.isEmpty())
        return false;
    // The n == 0 test seeds the largest and smallest values from the first non-NaN reading, so
    // these starting zeros never count.
    double largest = 0.0;
    double smallest = 0.0;
    double sum = 0.0;
    int n = 0;
    for (double value : celsius) {
        // An open probe (NaN) takes no part in the start test.
        if (std::isnan(value))
            continue;
        largest = n == 0 ? value : std::max(largest, value);
        smallest = n == 0 ? value : std::min(smallest, value);
        sum += value;
        ++n;
    }
    if (n == 0)
        return false;
    switch (mode) {
    case HighestAbove:
        return largest > threshold;
    case LowestAbove:
        return smallest > threshold;
    case MeanAbove:
        // The mean covers only the non-NaN readings: 120, NaN, 124 gives 244 / 2 = 122.
        return sum / n > threshold;
    default:
        return false;
    }
}

FValueCalculator::FValueCalculator(const QString& type, double t0, double z, int intervalSeconds,
                                   const QString& calcMode, double threshold, const QString& unit,
                                   int channels)
    : m_mode(startModeOf(calcMode))
    , m_t0(t0)
    , m_z(z)
    , m_minutes(intervalSeconds / 60.0)
    , m_threshold(threshold)
    , m_unit(unit)
{
    // z = 0 would print "inf" or "nan" for every channel; such a project has
    // no sterilisation value to show.
    m_active = accumulatesFor(type) && isTemperatureUnit(unit) && z != 0.0;
    // A negative channel count gives empty vectors, so addSample then accepts only empty samples.
    m_sums.fill(0.0, std::max(0, channels));
    m_f.fill(0.0, m_sums.size());
    reset();
}

void FValueCalculator::reset()
{
    m_sums.fill(0.0);
    m_f.fill(0.0);
    // WholeCycle starts at once; the other modes wait until addSample's start test passes.
    m_started = m_active && m_mode == WholeCycle;
}

double FValueCalculator::lethalRate(double celsius) const
{
    // With T0 = 121.1 and z = 10, a reading of 111.1 ℃ gives 10^(−1) = 0.1.
    return std::pow(10.0, (celsius - m_t0) / m_z);
}

const QVector<double>& FValueCalculator::addSample(const QVector<double>& values)
{
    if (!m_active || values.size() != m_sums.size())
        return m_f;
    m_celsius.resize(values.size());
    for (int i = 0; i < values.size(); ++i)
        m_celsius[i] = toCelsius(values.at(i), m_unit);
    // Once set, m_started stays true until reset(), so a later drop below the threshold does not
    // stop accumulation.
    if (!m_started)
        m_started = isStartReached(true, m_mode, m_threshold, m_celsius);
    if (!m_started)
        return m_f;
    for (int i = 0; i < m_celsius.size(); ++i) {
        // A sample without a reading of this channel adds nothing to its F,
        // and its F at this sample is not known: NaN, shown as the mark.
        if (std::isnan(m_celsius.at(i))) {
            m_f[i] = m_celsius.at(i);
            continue;
        }
        m_sums[i] += lethalRate(m_celsius.at(i));
        // With a 60 s interval, m_minutes is 1.0, so two samples exactly at T0 give a sum of 2 and
        // F = 2.
        m_f[i] = m_minutes * m_sums.at(i);
    }
    return m_f;
}
