#pragma once

// Statistics of one chart series as the report page computes them over the
// series' points; the hover label shows the first three.
struct SeriesStatistics
{
    double Min = 0.0;
    double Max = 0.0;
    double Mean = 0.0;
    double Sum = 0.0;
};
