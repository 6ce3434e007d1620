/*
 * Models the block moving linearly toward its set point, or toward ambient with control off. Each
 * setter first advances to the given time, so the time already past runs under the old state.
 */
#include "field/SimThermal.h"

#include <cmath>

// Example: at 10 per minute, 3000 ms gives a step of 0.5. A gap of 2 moves 0.5 closer, and a gap
// of 0.3 lands on the target. Leaving the band clears the on-target start.
void SimThermal::advance(qint64 nowMs)
{
    if (m_lastMs < 0)
        m_lastMs = nowMs;
    const qint64 dt = nowMs - m_lastMs;
    if (dt > 0) {
        const double target = m_control ? m_setpoint : m_settings.ambient;
        const double step = m_settings.ratePerMinute * double(dt) / 60000.0;
        const double gap = target - m_temperature;
        m_temperature = std::fabs(gap) <= step ? target : m_temperature + std::copysign(step, gap);
        m_lastMs = nowMs;
    }
    const bool onTarget = m_control && std::fabs(m_temperature - m_setpoint) <= m_settings.band;
    if (!onTarget)
        m_onTargetSince = -1;
    else if (m_onTargetSince < 0)
        m_onTargetSince = nowMs;
}

void SimThermal::setSetpoint(double setpoint, qint64 nowMs)
{
    advance(nowMs);
    m_setpoint = setpoint;
    advance(nowMs);
}

void SimThermal::setControl(bool on, qint64 nowMs)
{
    advance(nowMs);
    m_control = on;
    advance(nowMs);
}

void SimThermal::setTemperature(double t, qint64 nowMs)
{
    advance(nowMs);
    m_temperature = t;
    m_onTargetSince = -1;
    advance(nowMs);
}

double SimThermal::temperature(qint64 nowMs)
{
    advance(nowMs);
    return m_temperature;
}

double SimThermal::reading(qint64 nowMs)
{
    advance(nowMs);
    const double n = m_settings.noise * (2.0 * m_random.generateDouble() - 1.0);
    return m_temperature + n;
}

bool SimThermal::stable(qint64 nowMs)
{
    advance(nowMs);
    // Stable only once the block has stayed inside the band for holdMs without a break.
    return m_onTargetSince >= 0 && nowMs - m_onTargetSince >= m_settings.holdMs;
}
