#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>

// The time grid of a run's samples: slot k lies k intervals after the run's
// start. A sample takes the slot in whose interval its reading was taken,
// however late in it (a busy machine wakes late); a slot whose whole
// interval passed without one stays empty, and runs of empty slots are kept
// as gaps. The acquisition worker places the samples; the dialog reads the
// gaps, also while the worker runs.
// Slots are reckoned on the monotonic clock from the start, so that the PC's
// clock being set mid-run moves no slot; the wall clock only names the
// start, and a slot's stamp is that name plus whole intervals.
class SampleGrid
{
public:
    // Where in its interval a slot's time stamp lies: at its start for a read
    // the computer begins, at its end for a scan an instrument took on its own
    // timer during the interval.
    enum class Stamp { IntervalStart, IntervalEnd };
    struct Gap
    {
        QDateTime from;
        QDateTime to;
        int count;
    };

    // Starts a new grid of `slotCount` slots (no slot taken, no gap) from
    // the start read on both clocks: `origin` on the wall clock, `originMs`
    // on the monotonic one.
    void reset(const QDateTime& origin, qint64 originMs, int intervalSeconds, qint64 slotCount,
               Stamp stamp = Stamp::IntervalStart);

    // The time stamp of a slot.
    QDateTime time(qint64 slot) const;
    // The wall time that names the monotonic moment `ms` in this grid.
    QDateTime wallAt(qint64 ms) const { return m_origin.addMSecs(ms - m_originMs); }
    // The slot in whose interval the monotonic moment `ms` lies (negative
    // before the origin).
    qint64 slotAt(qint64 ms) const;
    // The first slot neither taken nor given up.
    qint64 next() const { return m_next; }
    // Every slot is taken or given up.
    bool ended() const { return m_next >= m_slots; }
    // When slot `slot` begins, on the monotonic clock.
    qint64 begins(qint64 slot) const;
    // Slots in the grid, taken, given up or to come.
    qint64 count() const { return m_slots; }
    // Lets the grid hold `slotCount` slots, where it holds fewer.
    void extend(qint64 slotCount);
    // The slot of the `index`-th scan (from 0) an instrument took on its
    // timer, started at `restartedMs` (monotonic): it took the first as the
    // start reached it, and one an interval after the other. Not the moment
    // the scan was found in its memory: that comes up to a poll later, often
    // in the next interval. Never a slot already passed.
    qint64 scanSlot(qint64 restartedMs, qint64 index) const;

    // Takes a slot for a sample and gives its stamp; the slots passed over
    // since the last one become a gap. A slot already taken or given up is
    // not taken again: the next free one is taken instead. False for a slot
    // past the last: every slot left is then given up.
    bool place(qint64 slot, QDateTime& stamp);

    // Gives up the free slots before `slot` (no further than the last):
    // they become a gap.
    void giveUpBefore(qint64 slot);

    // A slot taken whose sample turned out not to be one (a reading its
    // link later put in doubt): it becomes a gap after all, joined to the
    // gaps beside it. Slots not taken yet, or given up, stay as they are.
    void giveUpTaken(qint64 slot);

    QList<Gap> gaps() const;
    // Slots given up so far.
    int missed() const;

private:
    // Gives up the slots from next() up to `slot` (excluded) as a gap.
    void skipTo(qint64 slot);

    mutable QMutex m_mutex;
    QDateTime m_origin;
    qint64 m_originMs = 0;
    qint64 m_intervalMs = 1000;
    Stamp m_stamp = Stamp::IntervalStart;
    qint64 m_next = 0;
    qint64 m_slots = 0;
    QList<Gap> m_gaps;
};
