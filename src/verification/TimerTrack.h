#pragma once

#include "BeatPolygon.h"

#include <QtGlobal>

#include <algorithm>
#include <deque>

// Where an instrument's own timer takes its scans, and when they show in
// its memory, on the PC's monotonic clock, as far as the run has seen it.
// Scan k (from 0, since the timer's start) is taken at phase + k x period
// and shows in the memory once measured, a measuring time later: unknown,
// the same for every scan but for a little spread, and never more than the
// interval (else the instrument could not keep up). The counts the run asks
// see only the showing: the scans a count holds had shown by the time its
// answer came back, the next one had not when its question went out. So
// the track follows the showing (a beat of its own, learnt from every
// count), and bounds the taking by the start (which lies between the
// moment it went out and the answer that proved it) and by the showing (a
// scan is taken no later than it shows).
// The instrument's clock runs off the PC's by up to kMaxDriftPpm either
// way: the proof of a timer after a reconnection rests on that. A count
// that no timer within it can have given shows a clock past it (or a timer
// that is not the run's), and the track is no longer proven: a
// reconnection sets it up again, and no scan is dated before the answer
// that first showed it. Until such a count comes, a clock a little past
// the allowance looks like one within it; so the latest taking, which
// dates the scans, allows for any clock within kFollowedDriftPpm. Past
// that too, the track learns the beat again from its latest counts.
class TimerTrack
{
public:
    // The most an instrument's clock may run off the PC's, fast or slow.
    static constexpr qint64 kMaxDriftPpm = 500;
    // How far off a clock past that may be for the run to follow it from
    // its latest sightings.
    static constexpr qint64 kFollowedDriftPpm = 5000;
    // How far a scan may stray from the even beat: clocks read in whole
    // milliseconds, a timer that ticks in steps of its own.
    static constexpr qint64 kJitterMs = 5;
    // And how much its measuring time may vary from scan to scan either
    // way: a scan of many channels autoranges, or checks a thermocouple
    // for a break, on some scans and not on others; in ms and thousandths
    // of the interval (an instrument set to a long interval has the time
    // for more channels).
    static constexpr qint64 kSpreadMs = 50;
    static constexpr qint64 kSpreadPerMille = 20;
    // Those together at an interval of `intervalMs`, rounded up.
    static constexpr qint64 spreadAllowanceMs(qint64 intervalMs)
    {
        return kJitterMs + kSpreadMs + (intervalMs * kSpreadPerMille + 999) / 1000;
    }
    // How long the timer can be held up unseen: the scans before and after
    // the hold-up still show within the spread of one beat (twice the
    // allowance), and a measuring time that shortened meanwhile by as much
    // as the spread allows hides as much again. Only the showing tells the
    // run where the timer is; a scan's place after the start counts with
    // this much more.
    static constexpr qint64 unseenHoldUpMs(qint64 intervalMs) { return 4 * spreadAllowanceMs(intervalMs); }

    // A timer started after `sentMs` and known to run by `answeredMs`, one
    // scan each `intervalSeconds` by its own clock, `count` of them (0: until
    // stopped).
    void start(qint64 sentMs, qint64 answeredMs, int intervalSeconds, qint64 count = 0);
    bool started() const { return m_started; }

    // A count asked at `sentMs` and answered at `answeredMs`: `shown` scans
    // of the timer had shown in its memory (those the run took from it and
    // those it held). Learnt from, and true, only where the track can
    // explain it as it stands; otherwise false, and nothing is learnt.
    bool sight(qint64 sentMs, qint64 answeredMs, qint64 shown);
    // Whether sight() would take it.
    bool fits(qint64 sentMs, qint64 answeredMs, qint64 shown) const;

    // What follow() made of a count.
    enum class Sighting {
        Explained,     // learnt from
        PastAllowance, // only a clock past the allowance gives it: learnt anew from
                       // the latest sightings, the track no longer proven
        Unexplained,   // no timer that runs on gives it: nothing learnt
    };
    // As sight(), but a count the track cannot explain is learnt from anew
    // where a clock running further off can give it: the acquisition's
    // counts, which it reads on with.
    Sighting follow(qint64 sentMs, qint64 answeredMs, qint64 shown);
    // Whether every count since the start fits a clock within the allowance.
    bool proven() const { return m_started && !m_allowed.empty(); }

    // The earliest and the latest moment scan `index` shows in the memory.
    qint64 earliestShown(qint64 index) const;
    qint64 latestShown(qint64 index) const;
    // The latest moment scan `index` is taken at: no earlier than it was
    // taken (for a clock within kFollowedDriftPpm, or once the counts
    // showed it past the allowance, and for a hold-up as long as the
    // counts can have missed), provided the timer took its first scan by
    // the answer that proved its start (a hold-up before that cannot be
    // told from a measuring time). Once proven, the sooner of its place
    // after the start (with those allowances) and its showing (the later
    // of the beat's latest moment, the steady beat's while it holds, and
    // the answers that showed it or a later scan); before, the answer that
    // showed it.
    qint64 latestTaken(qint64 index) const;
    // The same as the beat alone gives it, without the answers' bound: it
    // moves evenly from scan to scan where the answers of a run behind its
    // timer slide through the interval, but a hold-up the counts have not
    // seen yet can make it early. Stamps step on from it; latestTaken()
    // keeps each one from being early.
    qint64 beatTaken(qint64 index) const;
    // Whether a count after the one that first showed scan `index` has
    // shown a scan after it: only that sighting bounds a hold-up at the
    // instrument just before the scan (its own may have been wide), and
    // the run dates the scan once it has it.
    bool sightedAfter(qint64 index) const;
    // How wide the moments are at which scan `index` can show: as the
    // allowance leaves them, or narrower while every count fits a
    // measuring time as steady as kSteadySpreadPerMille (most instruments'
    // scans, whose windows the run then sees as narrowly as before the
    // allowance was widened).
    qint64 showingWindowMs(qint64 index) const;
    bool steady() const { return m_steadyHolds; }
    static constexpr qint64 kSteadySpreadPerMille = 5;

    // The fewest scans that have surely shown by `ms`, and the most that
    // can have shown by then.
    qint64 fewestShownBy(qint64 ms) const;
    // The fewest scans surely taken by `ms`: shown by then or not.
    qint64 fewestTakenBy(qint64 ms) const;
    // The earliest moment scan `index` can have been taken: its place after
    // the earliest start at the shortest period the track allows, and no
    // sooner than an interval (its longest measuring time) before the
    // beat's earliest showing of it. A hold-up only makes it later.
    qint64 earliestTaken(qint64 index) const;
    // The most scans that can have been taken by `ms`: the track cannot
    // place any of them after it.
    qint64 mostTakenBy(qint64 ms) const;
    qint64 mostShownBy(qint64 ms) const;

private:
    // A count that grew: the scans it showed first had shown by its answer.
    struct Growth
    {
        qint64 shown;      // scans 0 .. shown - 1 had shown ...
        qint64 answeredMs; // ... by this answer
    };
    struct Count
    {
        qint64 sentMs;
        qint64 answeredMs;
        qint64 shown;
    };
    // The beat the track follows: within the allowance while proven.
    const BeatPolygon& beat() const { return proven() ? m_allowed : m_followed; }
    bool valid(qint64 sentMs, qint64 answeredMs, qint64 shown) const;
    bool learn(BeatPolygon& beat, const Count& count) const { return learn(beat, count, spreadMs()); }
    bool learn(BeatPolygon& beat, const Count& count, double spread) const;
    // Learns the steady beat from a count, or gives it up for good.
    void learnSteady(const Count& count);
    // Notes a count; `foretoldMs`: the earliest moment the beat gave the
    // first scan not shown before it.
    void note(const Count& count, qint64 foretoldMs);
    qint64 mostShown() const { return m_growth.empty() ? 0 : m_growth.back().shown; }
    // Learns the followed beat again from the latest sightings; false when
    // even those fit no timer within kFollowedDriftPpm.
    bool relearn();
    // The answer that first showed scan `index`, or -1.
    qint64 firstShown(qint64 index) const;
    // The growth that first showed scan `index`, or the end.
    std::deque<Growth>::const_iterator firstGrowth(qint64 index) const;
    // How far after the latest moment the beat gives scan `index` to show
    // a count answered at `answeredMs` came.
    qint64 excessMs(qint64 index, qint64 answeredMs) const;
    // latestTaken(), or beatTaken() without `byAnswers`.
    qint64 latestTaken(qint64 index, bool byAnswers) const;
    // The latest taking of a scan no count has shown while the track is
    // not proven: never counted as taken.
    static constexpr qint64 kNotYetShown = qint64(1) << 60;
    // The n whose scans 0 .. n-1 all have their `moment` by `ms` (the moment
    // rises with the scan), at most the count the timer takes.
    qint64 scansBy(qint64 ms, qint64 (TimerTrack::*moment)(qint64) const) const;
    qint64 limit(qint64 scans) const { return m_count > 0 ? std::min(scans, m_count) : scans; }
    double spreadMs() const { return kJitterMs + kSpreadMs + m_intervalMs * kSpreadPerMille / 1000.0; }
    double steadySpreadMs() const { return kJitterMs + m_intervalMs * kSteadySpreadPerMille / 1000.0; }

    bool m_started = false;
    qint64 m_count = 0;
    double m_intervalMs = 1000;
    // When the timer's start went out and the answer that proved it.
    double m_startLow = 0;
    double m_startHigh = 0;
    // The beat of the showing: every count since the start within the
    // allowance; and, within kFollowedDriftPpm, every count since it was
    // last learnt anew.
    BeatPolygon m_allowed;
    BeatPolygon m_followed;
    // The beat within the allowance as a steady measuring time leaves it,
    // while every count since the start fits one.
    BeatPolygon m_steady;
    bool m_steadyHolds = false;
    // The latest counts, to learn anew from.
    std::deque<Count> m_latest;
    // Each count that grew.
    std::deque<Growth> m_growth;
    // How far apart the first count that showed a scan and the moment
    // before which none had shown were: the beat is known that well, and a
    // hold-up seen against it only past that.
    qint64 m_firstWidthMs = -1;
};
