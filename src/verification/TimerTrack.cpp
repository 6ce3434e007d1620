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

void TimerTrack::note(const Count& count)
{
    m_latest.push_back(count);
    if (m_latest.size() > kLatestCounts)
        m_latest.pop_front();
    if (count.shown > 0 && (m_growth.empty() || count.shown > m_growth.back().first)) {
        m_growth.emplace_back(count.shown, count.answeredMs);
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
    tried.note(count);
    *this = tried;
    return true;
}

TimerTrack::Sighting TimerTrack::follow(qint64 sentMs, qint64 answeredMs, qint64 shown)
{
    if (!valid(sentMs, answeredMs, shown))
        return Sighting::Unexplained;
    const Count count{sentMs, answeredMs, shown};
    TimerTrack tried = *this;
    const bool wasProven = proven();
    if (wasProven)
        learn(tried.m_allowed, count);
    tried.learnSteady(count);
    tried.note(count);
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

qint64 TimerTrack::firstShown(qint64 index) const
{
    // The counts grow along the deque.
    const auto first = std::upper_bound(m_growth.begin(), m_growth.end(), index,
                                        [](qint64 scan, const std::pair<qint64, qint64>& growth) {
                                            return scan < growth.first;
                                        });
    return first == m_growth.end() ? -1 : first->second;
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

qint64 TimerTrack::latestTaken(qint64 index) const
{
    if (!proven()) {
        const qint64 shown = latestShown(index);
        // Past the allowance the beat is a guess from the latest counts:
        // the scan was surely taken by the answer that first showed it.
        const qint64 answer = firstShown(index);
        return answer >= 0 ? std::max(shown, answer + kJitterMs) : shown;
    }
    // Taken no later than it shows, and no later than its place after the
    // start at the longest period the counts allow, held up by as much as
    // the spread hides. Both within the wider bound: a clock past the
    // allowance shows only once the counts have seen it drift further than
    // they can place a scan, and its scans must not be stamped early until
    // then.
    const double carried = m_startHigh + index * m_followed.longestPeriod() + kJitterMs
        + unseenHoldUpMs(qint64(m_intervalMs));
    const qint64 shown = qint64(std::ceil(m_followed.latest(index) + spreadMs()));
    // Not capped by the answer that first showed it: that moment jumps
    // from scan to scan with the counts, and the stamps that follow the
    // bound would leave the interval's step by as much.
    return std::min(shown, qint64(std::ceil(carried)));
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

qint64 TimerTrack::mostShownBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::earliestShown);
}
