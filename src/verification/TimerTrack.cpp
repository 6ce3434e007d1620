#include "TimerTrack.h"

#include <cmath>

namespace {
constexpr double kPpm = 1e-6;
// Far beyond any run: the searches below stop there.
constexpr qint64 kManyScans = qint64(1) << 40;
// Counts kept to learn anew from: half a minute of the acquisition's, more
// than the two scans before the latest that a new beat must explain.
constexpr std::size_t kLatestCounts = 64;
// Growths kept to date scans by past the allowance: a backlog the run reads
// after the PC or the link held it up for some minutes.
constexpr std::size_t kGrowthKept = 1024;
// Later sightings that may bound a scan's taking: the next few.
constexpr std::ptrdiff_t kLaterSightings = 3;

BeatPolygon allowing(qint64 reference, double phaseLow, double phaseHigh, double intervalMs, qint64 ppm)
{
    // Either way of counting the drift (the instrument's time over the
    // PC's, or the other way round) lies within these.
    return BeatPolygon(reference, phaseLow, phaseHigh, intervalMs * (1.0 - ppm * kPpm), intervalMs / (1.0 - ppm * kPpm));
}
} // namespace

void TimerTrack::start(qint64 sentMs, qint64 answeredMs, int intervalSeconds, qint64 count)
{
    m_started = true;
    m_count = std::max<qint64>(0, count);
    m_intervalMs = std::max(1, intervalSeconds) * 1000.0;
    m_startLow = double(std::min(sentMs, answeredMs) - kJitterMs);
    m_startHigh = double(answeredMs + kJitterMs);
    // The first scan is taken between the two and shows at most an
    // interval later.
    m_allowed = allowing(0, m_startLow, m_startHigh + m_intervalMs, m_intervalMs, kMaxDriftPpm);
    m_followed = allowing(0, m_startLow, m_startHigh + m_intervalMs, m_intervalMs, kFollowedDriftPpm);
    m_steady = m_allowed;
    m_steadyHolds = true;
    m_latest.clear();
    m_growth.clear();
    m_firstWidthMs = -1;
}

bool TimerTrack::valid(qint64 sentMs, qint64 answeredMs, qint64 shown) const
{
    return m_started && shown >= 0 && (m_count == 0 || shown <= m_count) && answeredMs >= sentMs;
}

bool TimerTrack::learn(BeatPolygon& beat, const Count& count, double spread) const
{
    // The last scan held had shown by the time the answer came back.
    if (count.shown >= 1 && !beat.notAfter(count.shown - 1, count.answeredMs + spread))
        return false;
    // The next one had not when the question went out; a counted timer
    // that took all of its scans takes no next one.
    if ((m_count == 0 || count.shown < m_count) && !beat.notBefore(count.shown, count.sentMs - spread))
        return false;
    return true;
}

void TimerTrack::learnSteady(const Count& count)
{
    if (m_steadyHolds && !learn(m_steady, count, steadySpreadMs())) {
        m_steadyHolds = false;
        m_steady = BeatPolygon();
    }
}

void TimerTrack::note(const Count& count, qint64 foretoldMs)
{
    // The scans this count shows first had not shown when the count before
    // went out (nor the first scan when the timer started), nor before the
    // earliest moment the beat gave the first of them before this count: a
    // hold-up only makes a scan later.
    const double before = std::max(m_latest.empty() ? m_startLow : double(m_latest.back().sentMs), double(foretoldMs));
    m_latest.push_back(count);
    if (m_latest.size() > kLatestCounts)
        m_latest.pop_front();
    if (count.shown > 0 && (m_growth.empty() || count.shown > m_growth.back().shown)) {
        if (m_firstWidthMs < 0)
            m_firstWidthMs = std::max<qint64>(0, count.answeredMs - qint64(std::floor(before)));
        m_growth.push_back({count.shown, count.answeredMs});
        if (m_growth.size() > kGrowthKept)
            m_growth.pop_front();
    }
}

bool TimerTrack::fits(qint64 sentMs, qint64 answeredMs, qint64 shown) const
{
    TimerTrack tried = *this;
    return tried.sight(sentMs, answeredMs, shown);
}

bool TimerTrack::sight(qint64 sentMs, qint64 answeredMs, qint64 shown)
{
    if (!valid(sentMs, answeredMs, shown))
        return false;
    const Count count{sentMs, answeredMs, shown};
    const qint64 foretold = earliestShown(mostShown());
    TimerTrack tried = *this;
    if (proven()) {
        // Within the allowance, within the wider bound too; a beat left
        // empty would place no scan at all.
        if (!learn(tried.m_allowed, count) || !learn(tried.m_followed, count))
            return false;
    } else if (!learn(tried.m_followed, count)) {
        return false;
    }
    tried.learnSteady(count);
    tried.note(count, foretold);
    *this = tried;
    return true;
}

TimerTrack::Sighting TimerTrack::follow(qint64 sentMs, qint64 answeredMs, qint64 shown)
{
    if (!valid(sentMs, answeredMs, shown))
        return Sighting::Unexplained;
    const Count count{sentMs, answeredMs, shown};
    const qint64 foretold = earliestShown(mostShown());
    TimerTrack tried = *this;
    const bool wasProven = proven();
    if (wasProven)
        learn(tried.m_allowed, count);
    tried.learnSteady(count);
    tried.note(count, foretold);
    if (!learn(tried.m_followed, count) && !tried.relearn())
        return Sighting::Unexplained;
    *this = tried;
    return wasProven && !proven() ? Sighting::PastAllowance : Sighting::Explained;
}

bool TimerTrack::relearn()
{
    // A clock running off steadily explains any two scans in a row: the
    // new beat must explain the counts from the one before the latest
    // scan but one showed on. A timer that stopped, or started again at
    // another phase, fits none with the two.
    const int newest = int(m_latest.size()) - 1;
    int required = newest;
    int first = newest;
    while (first > 0 && m_latest[first - 1].shown == m_latest[newest].shown)
        --first;
    if (first > 0) {
        int before = first - 1;
        while (before > 0 && m_latest[before - 1].shown == m_latest[first - 1].shown)
            --before;
        required = std::max(0, before - 1);
    } else if (m_latest.size() >= kLatestCounts) {
        // Half a minute of counts and not one grew: no timer runs.
        return false;
    }
    // The counts bound the beat; it starts from bounds of its newest scan
    // shown that hold for any timer started since the run's.
    const Count& latest = m_latest[newest];
    const qint64 reference = std::max<qint64>(0, latest.shown - 1);
    const double spread = spreadMs();
    const double from = std::min(double(m_latest.front().sentMs), m_startLow) - 2 * m_intervalMs - spread;
    const double to = latest.shown > 0 ? latest.answeredMs + spread
                                       : std::max(double(latest.answeredMs), m_startHigh) + 2 * m_intervalMs;
    BeatPolygon beat = allowing(reference, from, to, m_intervalMs, kFollowedDriftPpm);
    for (int i = newest; i >= 0; --i) {
        BeatPolygon tried = beat;
        if (!learn(tried, m_latest[i])) {
            if (i >= required)
                return false;
            break;
        }
        beat = tried;
    }
    m_followed = beat;
    m_allowed = BeatPolygon();
    m_steady = BeatPolygon();
    m_steadyHolds = false;
    return true;
}

std::deque<TimerTrack::Growth>::const_iterator TimerTrack::firstGrowth(qint64 index) const
{
    // The counts grow along the deque.
    return std::upper_bound(m_growth.begin(), m_growth.end(), index,
                            [](qint64 scan, const Growth& growth) { return scan < growth.shown; });
}

qint64 TimerTrack::firstShown(qint64 index) const
{
    const auto first = firstGrowth(index);
    return first == m_growth.end() ? -1 : first->answeredMs;
}

bool TimerTrack::sightedAfter(qint64 index) const
{
    const auto first = firstGrowth(index);
    return first != m_growth.end() && first + 1 != m_growth.end();
}

qint64 TimerTrack::earliestShown(qint64 index) const
{
    return qint64(std::floor(beat().earliest(index) - spreadMs()));
}

qint64 TimerTrack::latestShown(qint64 index) const
{
    return qint64(std::ceil(beat().latest(index) + spreadMs()));
}

qint64 TimerTrack::showingWindowMs(qint64 index) const
{
    if (!m_steadyHolds || !proven())
        return latestShown(index) - earliestShown(index);
    const double spread = steadySpreadMs();
    return qint64(std::ceil(m_steady.latest(index) + spread)) - qint64(std::floor(m_steady.earliest(index) - spread));
}

qint64 TimerTrack::excessMs(qint64 index, qint64 answeredMs) const
{
    return std::max<qint64>(0, answeredMs - latestShown(index));
}

qint64 TimerTrack::latestTaken(qint64 index) const
{
    return latestTaken(index, true);
}

qint64 TimerTrack::beatTaken(qint64 index) const
{
    return latestTaken(index, false);
}

qint64 TimerTrack::latestTaken(qint64 index, bool byAnswers) const
{
    const qint64 answer = firstShown(index);
    if (!proven()) {
        // Past the allowance the beat is a guess from the latest counts:
        // the scan was surely taken by the answer that first showed it,
        // and one no count has shown yet may not have been taken at all (a
        // stop counts it as the run's only once shown).
        if (answer < 0)
            return kNotYetShown;
        return byAnswers ? std::max(latestShown(index), answer + kJitterMs) : latestShown(index);
    }
    // The beat places a scan only as well as the counts saw it: a timer
    // held up at the instrument moves every later showing, and the beat
    // still explains the counts wherever none saw a showing past the
    // moment it gave it (a count that went out late, an answer that took
    // long, a spell without counts). How far past that moment a scan may
    // have shown is how far its answer came after it; the hold-up before
    // it was no longer than that of a later scan, seen by a later count.
    // A scan no count has shown yet is held up at least as much as the
    // newest one shown.
    qint64 excess = 0;
    qint64 sighted = kNotYetShown;
    if (answer >= 0) {
        excess = excessMs(index, answer);
        const auto first = firstGrowth(index);
        // A later scan was taken at least the intervals between after this
        // one by any clock the run follows, held up or not: the beat's own
        // shortest period holds only where no hold-up tilted it.
        const double period = m_intervalMs * (1.0 - kFollowedDriftPpm * kPpm);
        // Each count had shown the newest scan it holds by its answer, and
        // that one was taken the intervals between after this one: the
        // newest bounds it closest. A run behind its timer counts a scan
        // first as its reads get to it, up to an interval and more after it
        // showed, while the newest scan a count holds showed at most an
        // interval before its question.
        sighted = answer - qint64(std::floor((first->shown - 1 - index) * period));
        for (auto later = first; later != m_growth.end() && later + 1 != m_growth.end() && later - first < kLaterSightings;
             ++later) {
            // The first scan the next count showed: its answer came after
            // that one showed, as after its newest.
            const qint64 next = later->shown;
            const qint64 newest = (later + 1)->shown - 1;
            const qint64 nextAnswer = (later + 1)->answeredMs;
            sighted = std::min(sighted, nextAnswer - qint64(std::floor((newest - index) * period)));
            excess = std::min(excess, excessMs(next, nextAnswer));
        }
    } else if (!m_growth.empty()) {
        excess = excessMs(m_growth.back().shown - 1, m_growth.back().answeredMs);
    }
    // No later than its place after the start at the longest period the
    // counts allow, held up by as much as the spread hides, as much again
    // as the first scan's sighting was wide (the beat it was seen against
    // is known only that well), and the excess. Within the wider bound: a
    // clock past the allowance shows only once the counts have seen it
    // drift further than they can place a scan, and its scans must not be
    // stamped early until then.
    const qint64 carried = qint64(std::ceil(m_startHigh + index * m_followed.longestPeriod())) + kJitterMs
        + unseenHoldUpMs(qint64(m_intervalMs)) + std::max<qint64>(0, m_firstWidthMs) + excess;
    // One no count has shown yet may have been held up since the newest
    // count: only its place after the start bounds it.
    if (answer < 0)
        return carried;
    // And no later than it showed: as the beat places it where a count
    // proved that, else as a count showed it (the answer that first
    // showed it, or one that showed a later scan, less the intervals
    // between). The answers alone bound it, but each count's delay would
    // move the stamps that follow the bound off the interval's step; the
    // beat moves evenly. Its latest moment lies the measuring time's
    // spread past the beat, which lies as much past the showing: while
    // every count fits a steady measuring time, the narrower beat that
    // leaves lies closer, and the share of the spread that grows with the
    // interval is not the steady measuring time's either.
    qint64 latest = latestShown(index);
    if (m_steadyHolds) {
        const double spread = steadySpreadMs() + kSpreadMs;
        latest = std::min(latest, qint64(std::ceil(m_steady.latest(index) + spread)));
    }
    return std::min(byAnswers ? std::max(latest, sighted + kJitterMs) : latest, carried);
}

qint64 TimerTrack::scansBy(qint64 ms, qint64 (TimerTrack::*moment)(qint64) const) const
{
    qint64 low = 0;
    qint64 high = kManyScans;
    while (low < high) {
        const qint64 mid = low + (high - low) / 2;
        if ((this->*moment)(mid) <= ms)
            low = mid + 1;
        else
            high = mid;
    }
    return limit(low);
}

qint64 TimerTrack::fewestTakenBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::latestTaken);
}

qint64 TimerTrack::fewestShownBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::latestShown);
}

qint64 TimerTrack::earliestTaken(qint64 index) const
{
    // Every count since the start bounds the period while the track is
    // proven; past the allowance the beat was learnt anew from the latest
    // counts, and only the widest clock followed bounds it from the start.
    const double period = proven() ? m_allowed.shortestPeriod() : m_intervalMs * (1.0 - kFollowedDriftPpm * kPpm);
    const qint64 carried = qint64(std::floor(m_startLow + index * period)) - kJitterMs;
    const qint64 measured = earliestShown(index) - qint64(std::ceil(m_intervalMs + spreadMs()));
    return std::max(carried, measured);
}

qint64 TimerTrack::mostTakenBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::earliestTaken);
}

qint64 TimerTrack::mostShownBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::earliestShown);
}
