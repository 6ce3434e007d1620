#pragma once

#include "TimerTrack.h"

#include <QtGlobal>

// Which answers to "how many scans does your memory hold" a run can believe
// of an instrument scanning on its own timer. Its memory only grows by the
// scans its timer takes, one an interval from its start, and only shrinks
// by the scans the run reads. So the scans taken since the start (those
// read plus those held) never fall; by the time a count's question went out
// the timer had taken all it can have taken since its start was answered;
// (but the one it was still measuring, stored only by the end of its
// interval); by the time the answer came back it had taken no more than it can have
// since its start went out, and no more than it can have since the question
// of the last count believed, whose count held every scan taken before that
// question. A line of noise or a cut reply taken for the count fails one of
// these unless it happens to be the count itself (or one off it where a
// scan falls between question and answer).
// A memory that stopped storing (full) holds fewer than its timer took: its
// count is refused too, and the run sets the instrument up again.
class ScanCountBound
{
public:
    // The instrument's clock and the PC's part by up to this much; the
    // bounds widen by as much of the time they span. As far as the run
    // follows a timer: a count it would read on with is never refused here.
    static constexpr qint64 ClockMarginPpm = TimerTrack::kFollowedDriftPpm;
    // And by this, for the readings of the clocks themselves; and by a
    // scan's measuring time varying either way, at either end of the span.
    static constexpr qint64 ClockMarginMs = 20;
    static qint64 marginMs(qint64 intervalMs) { return ClockMarginMs + 2 * TimerTrack::spreadAllowanceMs(intervalMs); }

    ScanCountBound() = default;
    // A timer whose start went out at `startSentMs` and was known to run at
    // `startAnsweredMs` (monotonic), with its first scan at its start and
    // nothing read yet.
    ScanCountBound(qint64 startSentMs, qint64 startAnsweredMs);

    // Whether the count `held`, asked at `sentMs` and answered at
    // `answeredMs`, can be the instrument's, the run having read `read`
    // scans of this timer and told it to take `told` (0: until stopped)
    // every `intervalSeconds`. When it can, it is the count believed from
    // then on.
    bool believe(qint64 read, qint64 held, qint64 sentMs, qint64 answeredMs, int intervalSeconds, int told);

private:
    qint64 m_startSentMs = 0;
    qint64 m_startAnsweredMs = 0;
    qint64 m_taken = 0;   // scans taken by the last count believed
    qint64 m_sinceMs = 0; // the moment its question went out
};
