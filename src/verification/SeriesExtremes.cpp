/*
 * update summarises new samples in three steps: one byte per full eight holding where its lowest
 * and highest lie, then level-0 blocks of 32 built from those bytes, then pairs of blocks merged
 * upward level by level. Only complete eights and blocks are summarised; a shorter tail waits for
 * a later call. find walks its range left to right, taking at each index the largest aligned block
 * that fits, else an eight's byte, else one sample. A series shorter than what was counted is
 * taken as new and rebuilt from the start.
 */
#include "SeriesExtremes.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kShift = 5;
constexpr int kBlock = 1 << kShift;
// Offsets inside an eight run 0 to 7, so each fits in four bits of the byte.
constexpr int kEight = 8;
// Real bytes reach at most 0x77, so 0xff cannot be mistaken for one.
constexpr quint8 kNoSample = 0xff;
}

void SeriesExtremes::clear()
{
    m_levels.clear();
    m_eights.clear();
    m_counted = 0;
}

void SeriesExtremes::take(Block& into, const Block& later)
{
    // A block without samples changes nothing.
    if (later.minAt < 0)
        return;
    if (into.minAt < 0) {
        into = later;
        return;
    }
    // Strict comparisons keep the earlier index on a tie.
    if (later.min < into.min) {
        into.min = later.min;
        into.minAt = later.minAt;
    }
    if (later.max > into.max) {
        into.max = later.max;
        into.maxAt = later.maxAt;
    }
}

void SeriesExtremes::takeSample(Block& into, double value, int at)
{
    if (std::isnan(value))
        return;
    if (into.minAt < 0) {
        into = Block{value, value, at, at};
        return;
    }
    if (value < into.min) {
        into.min = value;
        into.minAt = at;
    }
    if (value > into.max) {
        into.max = value;
        into.maxAt = at;
    }
}

void SeriesExtremes::update(const SampleArray& values)
{
    const int size = values.size();
    // A shrunken series cannot extend the old summary.
    if (size < m_counted)
        clear();
    if (m_levels.isEmpty())
        m_levels.resize(1);
    // Resumes after the eights already stored; with 20 samples and none stored, eights start at 0
    // and 8 and the last 4 samples wait.
    for (int at = m_eights.size() * kEight; at + kEight <= size; at += kEight) {
        Block eight{0, 0, -1, -1};
        for (int i = at; i < at + kEight; ++i)
            takeSample(eight, values.at(i), i);
        // Offsets from the eight's start: lowest at 13 and highest at 10 in the eight from 8 give
        // 5 | 2 << 4 = 0x25.
        m_eights.append(eight.minAt < 0 ? kNoSample : quint8((eight.minAt - at) | ((eight.maxAt - at) << 4)));
    }
    // Level-0 blocks already made tell how many samples are done.
    int done = m_levels.at(0).size() * kBlock;
    while (done + kBlock <= size) {
        // A block from its four eights, each the lowest first as a query
        // takes them: the same extremes as every sample in order would give.
        Block block{0, 0, -1, -1};
        // The four eights of this block exist, as every full eight up to size was stored above.
        for (int eight = done / kEight; eight < (done + kBlock) / kEight; ++eight) {
            const quint8 at = m_eights.at(eight);
            if (at == kNoSample)
                continue;
            const int base = eight * kEight;
            takeSample(block, values.at(base + (at & 15)), base + (at & 15));
            takeSample(block, values.at(base + (at >> 4)), base + (at >> 4));
        }
        m_levels[0].append(block);
        done += kBlock;
        // Two blocks of one level make one of the next.
        for (int k = 0; m_levels.at(k).size() % 2 == 0; ++k) {
            if (k + 1 == m_levels.size())
                m_levels.resize(k + 2);
            const QVector<Block>& level = m_levels.at(k);
            Block pair = level.at(level.size() - 2);
            take(pair, level.constLast());
            m_levels[k + 1].append(pair);
        }
    }
    m_counted = size;
}

SeriesExtremes::Range SeriesExtremes::find(const SampleArray& values, int first, int last) const
{
    Block found{0, 0, -1, -1};
    // The range is cut to the samples present, and to index 0 at the start.
    last = std::min(last, values.size());
    int i = std::max(0, first);
    const int levels = m_levels.size();
    while (i < last) {
        // The largest summarised block that starts at i and ends within the range.
        int level = -1;
        for (int k = 0; k < levels; ++k) {
            const int shift = kShift + k;
            const int index = i >> shift;
            // Stops at the first level whose block is misaligned, overruns the range or is not
            // built yet; a block aligned for a larger level is aligned for every smaller one.
            if ((index << shift) != i || i + (1 << shift) > last || index >= m_levels.at(k).size())
                break;
            level = k;
        }
        if (level < 0) {
            const int eight = i / kEight;
            // An eight serves only when aligned, inside the range and summarised; otherwise one
            // sample is read.
            if (i % kEight == 0 && i + kEight <= last && eight < m_eights.size()) {
                const quint8 at = m_eights.at(eight);
                if (at != kNoSample) {
                    // The lowest first: a tie with what was found keeps the earlier.
                    takeSample(found, values.at(i + (at & 15)), i + (at & 15));
                    takeSample(found, values.at(i + (at >> 4)), i + (at >> 4));
                }
                i += kEight;
                continue;
            }
            takeSample(found, values.at(i), i);
            ++i;
            continue;
        }
        // The block lies wholly inside [i, last), so its extremes stand for every sample it
        // covers.
        take(found, m_levels.at(level).at(i >> (kShift + level)));
        i += 1 << (kShift + level);
    }
    Range range;
    range.minAt = found.minAt;
    range.maxAt = found.maxAt;
    return range;
}
