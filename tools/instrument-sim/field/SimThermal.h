#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

// The temperature of a simulated source: it moves toward the set point at a
// settable rate and carries noise, so a stability judgement can pass or fail
// for real. Time is given by the caller in milliseconds of instrument time.
class SimThermal
{
public:
    struct Settings
    {
        double ratePerMinute = 10.0; // how fast the block heats or cools
        double noise = 0.005;        // peak amplitude of the reading noise
        double band = 0.1;           // |T - set point| counted as on target
        qint64 holdMs = 30000;       // time on target before "stable"
        double ambient = 25.0;       // where the block drifts with control off
    };

    explicit SimThermal(double start = 25.0) : m_temperature(start) {}

    void setSettings(const Settings& s) { m_settings = s; }
    const Settings& settings() const { return m_settings; }

    void setSetpoint(double setpoint, qint64 nowMs);
    double setpoint() const { return m_setpoint; }
    void setControl(bool on, qint64 nowMs);
    bool control() const { return m_control; }
    // Places the block at a temperature (test set-up); it counts as on
    // target from now if that is the set point.
    void setTemperature(double t, qint64 nowMs);

    // The true block temperature at `nowMs`.
    double temperature(qint64 nowMs);
    // One reading: the temperature plus noise.
    double reading(qint64 nowMs);
    bool stable(qint64 nowMs);

private:
    void advance(qint64 nowMs);

    Settings m_settings;
    double m_temperature;
    double m_setpoint = 25.0;
    bool m_control = true;
    qint64 m_lastMs = -1;
    qint64 m_onTargetSince = -1;
    QRandomGenerator m_random{5800};
};
