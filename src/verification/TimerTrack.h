#pragma once

#include <QtGlobal>

#include <algorithm>

// Where an instrument's own timer takes its scans, on the PC's monotonic
// clock, as far as the run has seen it: scan k (from 0, since the timer's
// start) is taken at phase + k x period. Neither is known exactly. The
// start lies between the moment it went out and the answer that proved it,
// and the instrument's clock runs off the PC's by up to kMaxDriftPpm either
// way. Every count of its memory the run asks narrows both: the scans it
// held were taken by the time its answer came back, the next one was not
// taken yet when the question went out. So where a scan far ahead falls is
// known within the drift since the latest sightings, not since the start,
// and the rate is known the better the longer the timer has been watched.
class TimerTrack
{
public:
    // The most an instrument's clock may run off the PC's, fast or slow.
    static constexpr qint64 kMaxDriftPpm = 500;
    // How far a scan may stray from the even beat: clocks read in whole
    // milliseconds, a timer that ticks in steps of its own.
    static constexpr qint64 kJitterMs = 5;

    // A timer started after `sentMs` and known to run by `answeredMs`, one
    // scan each `intervalSeconds` by its own clock, `count` of them (0: until
    // stopped).
    void start(qint64 sentMs, qint64 answeredMs, int intervalSeconds, qint64 count = 0);
    bool started() const { return m_started; }

    // A count asked at `sentMs` and answered at `answeredMs`: the timer had
    // taken `taken` scans (those the run took from its memory and those it
    // held). Learnt from, and true, only where some timer the track allows
    // can have given it; otherwise false, and nothing is learnt.
    bool sight(qint64 sentMs, qint64 answeredMs, qint64 taken);
    // Whether sight() would take it.
    bool fits(qint64 sentMs, qint64 answeredMs, qint64 taken) const;

    // The earliest and the latest moment scan `index` is taken at.
    qint64 earliest(qint64 index) const;
    qint64 latest(qint64 index) const;
    // The fewest scans the timer has surely taken by `ms`, and the most it
    // can have taken by then.
    qint64 fewestBy(qint64 ms) const;
    qint64 mostBy(qint64 ms) const;

private:
    void apply(qint64 sentMs, qint64 answeredMs, qint64 taken);
    bool consistent() const;
    // The n whose scans 0 .. n-1 all have their `moment` by `ms` (the moment
    // rises with the scan), at most the count the timer takes.
    qint64 scansBy(qint64 ms, qint64 (TimerTrack::*moment)(qint64) const) const;
    qint64 limit(qint64 scans) const { return m_count > 0 ? std::min(scans, m_count) : scans; }

    bool m_started = false;
    qint64 m_count = 0;
    double m_intervalMs = 1000;
    // Bounds of the period, in ms of the PC's clock.
    double m_periodLow = 1000;
    double m_periodHigh = 1000;
    // Scan m_lowScan was taken at m_low or later, scan m_highScan at m_high
    // or earlier: the latest sightings, each carried forward to the newest.
    qint64 m_lowScan = 0;
    double m_low = 0;
    qint64 m_highScan = 0;
    double m_high = 0;
    // The start's bounds, from which the period is measured.
    double m_startLow = 0;
    double m_startHigh = 0;
};
