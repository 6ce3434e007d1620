#pragma once

#include "SampleArray.h"

#include <QVector>

// The lowest and the highest sample of every 8 samples and of every block of
// 32, 64, 128, ...
// consecutive samples of one series, kept up to date as samples are added,
// so that the extremes of any run of samples are found in a few dozen steps
// whatever the series' length. Samples are found by index; NaN samples (open
// probes) are no sample. A block keeps its two values beside their indexes:
// a query then reads the samples themselves only at the ends of its run,
// and not once per block, scattered over the whole history.
//
// A chart reduces a series to the lowest and the highest sample of every
// pixel column with one query per column: a redraw then costs the plot's
// width, not the run's length.
class SeriesExtremes
{
public:
    struct Range
    {
        int minAt = -1;  // -1: no sample in the range
        int maxAt = -1;
    };

    void clear();
    // Takes in the samples added to values since the last call; values
    // holds the whole series, earlier samples unchanged.
    void update(const SampleArray& values);
    // Extremes of values[first, last). On a tie the earlier sample stands.
    Range find(const SampleArray& values, int first, int last) const;

    int counted() const { return m_counted; }

private:
    struct Block
    {
        double min;
        double max;
        qint32 minAt;  // -1: only NaN samples
        qint32 maxAt;
    };
    // Extremes found so far, earlier blocks or samples first: a later one
    // replaces them only when strictly lower or higher, so a tie keeps the
    // earlier sample.
    static void take(Block& into, const Block& later);
    static void takeSample(Block& into, double value, int at);

    // m_levels[k] holds the blocks of kBlock << k samples.
    QVector<QVector<Block>> m_levels;
    // Per 8 samples where their lowest (low 4 bits) and highest (high 4
    // bits) sample lies, 0xff when all 8 are NaN: a byte that spares a query
    // most of the samples it would read at the ends of its run.
    QVector<quint8> m_eights;
    int m_counted = 0;
};
