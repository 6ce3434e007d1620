/*
 * Computes what a probe reads over a ramp–hold–cool cycle. temperature gives the noiseless curve
 * from elapsed time and a per-channel hold offset. The reading calls anchor that time to a start
 * fixed by startAt or by the first reading, then add noise from one seeded generator. m_mutex
 * guards the start and the generator, so the profile can be shared across threads.
 */
#include "profile/SimProfile.h"

#include "common/Clock.h"

#include <QMutexLocker>

#include <cmath>

SimProfile::SimProfile(const Cycle& cycle)
    : m_cycle(cycle)
{
    // A time scale of zero or below becomes 1, which keeps cycleMs and temperature from dividing
    // by zero.
    if (m_cycle.timeScale <= 0.0)
        m_cycle.timeScale = 1.0;
}

qint64 SimProfile::cycleMs() const
{
    const double minutes = m_cycle.rampMinutes + m_cycle.holdMinutes + m_cycle.coolMinutes;
    // The default is 35 minutes at scale 1, or 2,100,000 ms; at scale 10 it is 210,000 ms.
    return qint64(std::llround(minutes * 60000.0 / m_cycle.timeScale));
}

double SimProfile::channelOffset(int channel) const
{
    // Golden-ratio steps spread the channels over the band without two
    // neighbours holding alike, so the ranking is not the channel order.
    const double x = std::fmod(channel * 0.6180339887498949, 1.0);
    return m_cycle.spread * (2.0 * x - 1.0);
}

double SimProfile::temperature(int channel, qint64 elapsedMs) const
{
    const double minute = double(elapsedMs) * m_cycle.timeScale / 60000.0;
    const double top = m_cycle.hold + channelOffset(channel);
    double share = 0.0; // of the way from ambient to this channel's hold
    // With ramp 10 and channel 1 (offset +0.118, top 122.118), minute 5 gives share 0.5 and 73.559
    // ℃. A ramp of 0 goes straight to hold, and with no cool time the reading drops to ambient
    // once the hold ends.
    if (minute <= 0.0)
        share = 0.0;
    else if (minute < m_cycle.rampMinutes)
        share = minute / m_cycle.rampMinutes;
    else if (minute <= m_cycle.rampMinutes + m_cycle.holdMinutes)
        share = 1.0;
    else if (m_cycle.coolMinutes > 0.0 && minute < m_cycle.rampMinutes + m_cycle.holdMinutes + m_cycle.coolMinutes)
        share = 1.0 - (minute - m_cycle.rampMinutes - m_cycle.holdMinutes) / m_cycle.coolMinutes;
    return m_cycle.ambient + (top - m_cycle.ambient) * share;
}

void SimProfile::startAt(qint64 monotonicMs)
{
    QMutexLocker lock(&m_mutex);
    m_startMs = monotonicMs;
}

double SimProfile::reading(int channel)
{
    return readingAtClock(channel, Clock::instance().monotonicMs());
}

double SimProfile::readingAtClock(int channel, qint64 monotonicMs)
{
    qint64 start = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_startMs < 0)
            m_startMs = monotonicMs;
        start = m_startMs;
    }
    return readingAt(channel, monotonicMs - start);
}

double SimProfile::readingAt(int channel, qint64 elapsedMs)
{
    const double t = temperature(channel, elapsedMs);
    QMutexLocker lock(&m_mutex);
    return t + m_cycle.noise * (2.0 * m_random.generateDouble() - 1.0);
}
