/*
 * Picks round value-axis steps and the decimals to show them, and date-time tick counts at least a
 * second apart; apply() writes these onto Qt Charts axes for their current range.
 */
#include "ChartAxisTicks.h"

#include <QDateTime>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

#include <cmath>

ChartAxisTicks::ValueTicks ChartAxisTicks::valueTicks(double min, double max, int maxTicks)
{
    const double span = max - min;
    if (!std::isfinite(span) || span <= 0 || maxTicks < 2)
        return {};
    // Span 7 with 5 ticks: raw 1.75, magnitude 1, step 2, decimals 0; span 0.3 with 4 ticks gives
    // step 0.1, decimals 1.
    const double raw = span / (maxTicks - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10.0 * magnitude;
    for (double factor : {1.0, 2.0, 5.0}) {
        // A hair of tolerance: 0.3 / 3 is not exactly 0.1 in binary.
        if (raw <= factor * magnitude * (1 + 1e-9)) {
            step = factor * magnitude;
            break;
        }
    }
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    return {step, decimals};
}

int ChartAxisTicks::timeTickCount(qint64 spanMs, int desired)
{
    if (spanMs <= 0)
        return 2;
    const qint64 wholeSeconds = spanMs / 1000;
    // A span of 2500 ms has 2 whole seconds, so at most 3 ticks.
    return int(std::max<qint64>(2, std::min<qint64>(desired, wholeSeconds + 1)));
}

void ChartAxisTicks::apply(QtCharts::QValueAxis* axis, int maxTicks)
{
    if (!axis)
        return;
    const ValueTicks ticks = valueTicks(axis->min(), axis->max(), maxTicks);
    axis->setTickType(QtCharts::QValueAxis::TicksDynamic);
    // Anchored at zero, ticks fall on whole multiples of the step; an empty or invalid range gets
    // the default step 1 with no decimals.
    axis->setTickAnchor(0.0);
    axis->setTickInterval(ticks.Interval);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(ticks.Decimals) + QStringLiteral("f"));
}

void ChartAxisTicks::apply(QtCharts::QDateTimeAxis* axis, int desired)
{
    if (!axis)
        return;
    const int count = timeTickCount(axis->min().msecsTo(axis->max()), desired);
    if (axis->tickCount() != count)
        axis->setTickCount(count);
}
