#include "SeriesExtremes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kShift = 5;
constexpr int kBlock = 1 << kShift;
}

void SeriesExtremes::clear()
{
    m_levels.clear();
    m_counted = 0;
}

// Strict comparisons with the earlier index kept first: on a tie the earlier
// sample stands, as a scan from left to right would find it.
void SeriesExtremes::merge(const SampleArray& values, Range& into, int minAt, int maxAt)
{
    if (minAt >= 0 && (into.minAt < 0 || values.at(minAt) < values.at(into.minAt)))
        into.minAt = minAt;
    if (maxAt >= 0 && (into.maxAt < 0 || values.at(maxAt) > values.at(into.maxAt)))
        into.maxAt = maxAt;
}

void SeriesExtremes::update(const SampleArray& values)
{
    const int size = values.size();
    if (size < m_counted)
        clear();
    if (m_levels.isEmpty())
        m_levels.resize(1);
    int done = m_levels.at(0).size() * kBlock;
    while (done + kBlock <= size) {
        Range block;
        for (int i = done; i < done + kBlock; ++i) {
            if (!std::isnan(values.at(i)))
                merge(values, block, i, i);
        }
        m_levels[0].append(Block{block.minAt, block.maxAt});
        done += kBlock;
        // Two blocks of one level make one of the next.
        for (int k = 0; m_levels.at(k).size() % 2 == 0; ++k) {
            if (k + 1 == m_levels.size())
                m_levels.resize(k + 2);
            const QVector<Block>& level = m_levels.at(k);
            const Block& a = level.at(level.size() - 2);
            const Block& b = level.constLast();
            Range pair{a.minAt, a.maxAt};
            merge(values, pair, b.minAt, b.maxAt);
            m_levels[k + 1].append(Block{pair.minAt, pair.maxAt});
        }
    }
    m_counted = size;
}

SeriesExtremes::Range SeriesExtremes::find(const SampleArray& values, int first, int last) const
{
    Range range;
    last = std::min(last, values.size());
    int i = std::max(0, first);
    while (i < last) {
        // The largest summarised block that starts at i and ends within the range.
        int level = -1;
        for (int k = 0; k < m_levels.size(); ++k) {
            const int shift = kShift + k;
            const int index = i >> shift;
            if ((index << shift) != i || i + (1 << shift) > last || index >= m_levels.at(k).size())
                break;
            level = k;
        }
        if (level < 0) {
            if (!std::isnan(values.at(i)))
                merge(values, range, i, i);
            ++i;
            continue;
        }
        const Block& block = m_levels.at(level).at(i >> (kShift + level));
        merge(values, range, block.minAt, block.maxAt);
        i += 1 << (kShift + level);
    }
    return range;
}
