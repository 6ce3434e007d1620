#include "TimerTrack.h"

#include <cmath>

namespace {
constexpr double kPpm = 1e-6;
// Far beyond any run: the searches below stop there.
constexpr qint64 kManyScans = qint64(1) << 40;
}

void TimerTrack::start(qint64 sentMs, qint64 answeredMs, int intervalSeconds, qint64 count)
{
    m_started = true;
    m_count = std::max<qint64>(0, count);
    m_intervalMs = std::max(1, intervalSeconds) * 1000.0;
    // Either way of counting the drift (the instrument's time over the
    // PC's, or the other way round) lies within these.
    m_periodLow = m_intervalMs * (1.0 - kMaxDriftPpm * kPpm);
    m_periodHigh = m_intervalMs / (1.0 - kMaxDriftPpm * kPpm);
    m_startLow = double(std::min(sentMs, answeredMs) - kJitterMs);
    m_startHigh = double(answeredMs + kJitterMs);
    m_lowScan = 0;
    m_low = m_startLow;
    m_highScan = 0;
    m_high = m_startHigh;
}

qint64 TimerTrack::earliest(qint64 index) const
{
    const qint64 steps = index - m_lowScan;
    return qint64(std::floor(m_low + steps * (steps >= 0 ? m_periodLow : m_periodHigh)));
}

qint64 TimerTrack::latest(qint64 index) const
{
    const qint64 steps = index - m_highScan;
    return qint64(std::ceil(m_high + steps * (steps >= 0 ? m_periodHigh : m_periodLow)));
}

void TimerTrack::apply(qint64 sentMs, qint64 answeredMs, qint64 taken)
{
    sentMs -= kJitterMs;
    answeredMs += kJitterMs;
    // The last scan held was taken by the time the answer came back.
    if (taken >= 1) {
        const qint64 scan = taken - 1;
        if (scan > 0)
            m_periodHigh = std::min(m_periodHigh, (answeredMs - m_startLow) / double(scan));
        const qint64 to = std::max(m_highScan, scan);
        const double carried = m_high + (to - m_highScan) * m_periodHigh;
        m_high = std::min(carried, answeredMs + (to - scan) * m_periodHigh);
        m_highScan = to;
    }
    // The next one was not taken when the question went out; a counted
    // timer that took all of its scans takes no next one.
    if (m_count == 0 || taken < m_count) {
        if (taken > 0)
            m_periodLow = std::max(m_periodLow, (sentMs - m_startHigh) / double(taken));
        const qint64 to = std::max(m_lowScan, taken);
        const double carried = m_low + (to - m_lowScan) * m_periodLow;
        m_low = std::max(carried, sentMs + (to - taken) * m_periodLow);
        m_lowScan = to;
    }
}

bool TimerTrack::consistent() const
{
    if (m_periodLow > m_periodHigh)
        return false;
    // Both bounds of the newest scan seen either way must leave it a moment.
    const qint64 scan = std::max(m_lowScan, m_highScan);
    const double low = m_low + (scan - m_lowScan) * m_periodLow;
    const double high = m_high + (scan - m_highScan) * m_periodHigh;
    return low <= high;
}

bool TimerTrack::fits(qint64 sentMs, qint64 answeredMs, qint64 taken) const
{
    TimerTrack tried = *this;
    return tried.sight(sentMs, answeredMs, taken);
}

bool TimerTrack::sight(qint64 sentMs, qint64 answeredMs, qint64 taken)
{
    if (!m_started || taken < 0 || (m_count > 0 && taken > m_count) || answeredMs < sentMs)
        return false;
    TimerTrack tried = *this;
    tried.apply(sentMs, answeredMs, taken);
    if (!tried.consistent())
        return false;
    *this = tried;
    return true;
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

qint64 TimerTrack::fewestBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::latest);
}

qint64 TimerTrack::mostBy(qint64 ms) const
{
    return scansBy(ms, &TimerTrack::earliest);
}
