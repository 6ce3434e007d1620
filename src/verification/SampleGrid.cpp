/*
 * Keeps a cursor m_next of the first free slot and a list of gaps sorted by time; place and
 * giveUpBefore turn the slots they pass over into one new gap through skipTo, while giveUpTaken
 * edits the list to fold a taken slot in. The mutex is taken wherever the gap list is written or
 * read, since gaps() and missed() may be called from the dialog while the worker places samples.
 */
#include "SampleGrid.h"

#include <QMutexLocker>

#include <algorithm>

void SampleGrid::reset(const QDateTime& origin, qint64 originMs, int intervalSeconds, qint64 slotCount, Stamp stamp)
{
    QMutexLocker lock(&m_mutex);
    m_slots = slotCount;
    m_origin = origin;
    m_originMs = originMs;
    // Clamped to one second at least, so slotAt never divides by zero.
    m_intervalMs = qint64(std::max(1, intervalSeconds)) * 1000;
    m_stamp = stamp;
    m_next = 0;
    m_gaps.clear();
}

QDateTime SampleGrid::time(qint64 slot) const
{
    // With IntervalEnd and a 60 s interval, slot 0 is stamped origin + 60 s and slot 2 is stamped
    // origin + 180 s.
    const qint64 k = m_stamp == Stamp::IntervalEnd ? slot + 1 : slot;
    return m_origin.addMSecs(k * m_intervalMs);
}

qint64 SampleGrid::slotAt(qint64 ms) const
{
    // With a 1000 ms interval, into = -1500 gives -((1500 + 999) / 1000) = -2, the slot that
    // begins at -2000.
    const qint64 into = ms - m_originMs;
    // Rounded down also before the origin, where division truncates upwards.
    return into >= 0 ? into / m_intervalMs : -((-into + m_intervalMs - 1) / m_intervalMs);
}

qint64 SampleGrid::begins(qint64 slot) const
{
    return m_originMs + slot * m_intervalMs;
}

qint64 SampleGrid::scanSlot(qint64 restartedMs, qint64 index) const
{
    // Scan 3 of a timer restarted in slot 10 falls in slot 13, unless m_next already lies past it.
    return std::max(m_next, slotAt(restartedMs) + std::max<qint64>(0, index));
}

void SampleGrid::extend(qint64 slotCount)
{
    m_slots = std::max(m_slots, slotCount);
}

bool SampleGrid::place(qint64 slot, QDateTime& stamp)
{
    if (slot >= m_slots) {
        skipTo(m_slots);
        return false;
    }
    skipTo(slot);
    stamp = time(m_next);
    ++m_next;
    return true;
}

void SampleGrid::giveUpBefore(qint64 slot)
{
    skipTo(std::min(slot, m_slots));
}

void SampleGrid::skipTo(qint64 slot)
{
    if (slot <= m_next)
        return;
    // A span longer than an int can count is recorded with the largest int.
    const int count = int(std::min<qint64>(slot - m_next, 2147483647));
    QMutexLocker lock(&m_mutex);
    m_gaps << Gap{time(m_next), time(slot - 1), count};
    m_next = slot;
}

void SampleGrid::giveUpTaken(qint64 slot)
{
    // Only slots below m_next can have been taken.
    if (slot < 0 || slot >= m_next)
        return;
    const QDateTime at = time(slot);
    QMutexLocker lock(&m_mutex);
    int i = 0;
    // Skips the gaps that end before this slot; the gap reached next is the first that could hold
    // it or follow it.
    while (i < m_gaps.size() && m_gaps.at(i).to < at)
        ++i;
    // The slot already lies inside a gap, so it was given up, not taken.
    if (i < m_gaps.size() && m_gaps.at(i).from <= at)
        return;
    // Neighbours are matched by stamp: a gap joins when its edge is exactly one interval from this
    // slot.
    const bool joinsBefore = i > 0 && m_gaps.at(i - 1).to == time(slot - 1);
    const bool joinsAfter = i < m_gaps.size() && m_gaps.at(i).from == time(slot + 1);
    if (joinsBefore && joinsAfter) {
        m_gaps[i - 1].to = m_gaps.at(i).to;
        m_gaps[i - 1].count += m_gaps.at(i).count + 1;
        m_gaps.removeAt(i);
    } else if (joinsBefore) {
        m_gaps[i - 1].to = at;
        ++m_gaps[i - 1].count;
    } else if (joinsAfter) {
        m_gaps[i].from = at;
        ++m_gaps[i].count;
    } else {
        m_gaps.insert(i, Gap{at, at, 1});
    }
}

QList<SampleGrid::Gap> SampleGrid::gaps() const
{
    QMutexLocker lock(&m_mutex);
    return m_gaps;
}

int SampleGrid::missed() const
{
    QMutexLocker lock(&m_mutex);
    qint64 missed = 0;
    for (const Gap& gap : m_gaps)
        missed += gap.count;
    return int(std::min<qint64>(missed, 2147483647));
}
