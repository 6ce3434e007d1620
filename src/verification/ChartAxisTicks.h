#pragma once

#include <QtGlobal>

namespace QtCharts {
class QDateTimeAxis;
class QValueAxis;
}

// Tick marks a reader can use: value ticks at round steps (1, 2 or 5 times
// a power of ten) with as many decimals as the step needs, and time ticks at
// least a second apart, so that no two labels of the "ss" format repeat.
class ChartAxisTicks
{
public:
    struct ValueTicks
    {
        double Interval = 1.0;
        int Decimals = 0;
    };

    // The roundest step that puts at most maxTicks ticks on [min, max].
    static ValueTicks valueTicks(double min, double max, int maxTicks);
    // At most `desired` ticks, and none closer than a second.
    static int timeTickCount(qint64 spanMs, int desired);

    // Applies the above to an axis for its current range.
    static void apply(QtCharts::QValueAxis* axis, int maxTicks);
    static void apply(QtCharts::QDateTimeAxis* axis, int desired);
};
