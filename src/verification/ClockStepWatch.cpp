#include "ClockStepWatch.h"

#include "common/Clock.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Two readings of the monotonic clock further apart than this do not pair
// with the wall reading between them (the thread was held up meanwhile).
constexpr qint64 kPairingMs = 50;
}

void ClockStepWatch::reset(const QDateTime& wall, qint64 monotonicMs, int intervalSeconds)
{
    m_watching = wall.isValid();
    // Milliseconds since the epoch: a change of daylight saving time or a
    // new day moves no instant, so neither is a step.
    m_offsetMs = wall.toMSecsSinceEpoch() - monotonicMs;
    m_toleranceMs = std::min<qint64>(qint64(std::max(1, intervalSeconds)) * 1000, 2000);
}

qint64 ClockStepWatch::step(const QDateTime& wall, qint64 monotonicMs)
{
    if (!m_watching || !wall.isValid())
        return 0;
    const qint64 offset = wall.toMSecsSinceEpoch() - monotonicMs;
    const qint64 step = offset - m_offsetMs;
    if (std::llabs(step) <= m_toleranceMs)
        return 0;
    // Told once: later readings are measured against the clock as set now.
    m_offsetMs = offset;
    return step;
}

qint64 ClockStepWatch::check(const Clock& clock)
{
    if (!m_watching)
        return 0;
    const qint64 before = clock.monotonicMs();
    const QDateTime wall = clock.now();
    const qint64 after = clock.monotonicMs();
    if (after - before > kPairingMs)
        return 0;
    return step(wall, before + (after - before) / 2);
}
