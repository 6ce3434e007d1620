#include "ScanCountBound.h"

#include <algorithm>

namespace {
// Scans one interval apart, the first at the span's start: at most this
// many fall in a span of `ms` on the PC's clock, whatever the instrument's.
// A fast clock's interval is the PC's times (1 - ppm): the span counts as
// that much longer, a little more than ppm of it over hours.
qint64 atMost(qint64 ms, qint64 intervalMs)
{
    if (ms < 0)
        return 0;
    constexpr qint64 kWhole = 1000000;
    const qint64 widened = (ms * kWhole + kWhole - ScanCountBound::ClockMarginPpm - 1)
                               / (kWhole - ScanCountBound::ClockMarginPpm)
        + ScanCountBound::marginMs(intervalMs);
    return widened / intervalMs + 1;
}

// And at least this many, for a timer that ran the whole span.
qint64 atLeast(qint64 ms, qint64 intervalMs)
{
    const qint64 narrowed = ms - (ms * ScanCountBound::ClockMarginPpm + 999999) / 1000000
        - ScanCountBound::marginMs(intervalMs);
    if (narrowed < 0)
        return 0;
    return narrowed / intervalMs + 1;
}
} // namespace

ScanCountBound::ScanCountBound(qint64 startSentMs, qint64 startAnsweredMs)
    : m_startSentMs(startSentMs)
    , m_startAnsweredMs(std::max(startSentMs, startAnsweredMs))
    , m_sinceMs(startSentMs)
{
}

bool ScanCountBound::believe(qint64 read, qint64 held, qint64 sentMs, qint64 answeredMs, int intervalSeconds,
                             int told)
{
    if (held < 0 || read < 0)
        return false;
    const qint64 intervalMs = qint64(std::max(1, intervalSeconds)) * 1000;
    const qint64 taken = read + held;
    // A scan is stored once all its channels are measured, which may take
    // up to its interval: the one begun last may not be held yet.
    qint64 least = atLeast(sentMs - m_startAnsweredMs - intervalMs, intervalMs);
    qint64 most = std::min(atMost(answeredMs - m_startSentMs, intervalMs),
                           m_taken + atMost(answeredMs - m_sinceMs, intervalMs));
    if (told > 0) {
        least = std::min<qint64>(least, told);
        most = std::min<qint64>(most, told);
    }
    // Never below what the run has read and believed already.
    least = std::max({least, m_taken, read});
    if (taken < least || taken > most)
        return false;
    m_taken = taken;
    m_sinceMs = std::max(m_sinceMs, sentMs);
    return true;
}
