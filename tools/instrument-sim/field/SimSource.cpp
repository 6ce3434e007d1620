/*
 * Wraps a SimThermal block model behind the instrument's mutex, so tests on their own thread and
 * command handling can share it. Converts between Celsius and the display unit that set points
 * arrive in and readings leave in. Each time-based change passes nowMs(), so the model first
 * advances to the current instrument time.
 */
#include "field/SimSource.h"

#include "core/SimBlock.h"

#include <QMutexLocker>

SimSource::SimSource(const QString& model)
    : m_model(model)
{
}

void SimSource::setThermal(const SimThermal::Settings& settings)
{
    QMutexLocker lock(&mutex());
    m_thermal.setSettings(settings);
}

void SimSource::placeAt(double celsius)
{
    QMutexLocker lock(&mutex());
    m_thermal.setTemperature(celsius, nowMs());
}

// The set point goes in before control turns on, both at the same moment, so the block heads for
// the new set point and never for the old one.
void SimSource::presetSetpoint(double celsius)
{
    QMutexLocker lock(&mutex());
    m_thermal.setSetpoint(celsius, nowMs());
    m_thermal.setControl(true, nowMs());
}

double SimSource::setpointCelsius() const
{
    QMutexLocker lock(&mutex());
    return m_thermal.setpoint();
}

bool SimSource::controlOn() const
{
    QMutexLocker lock(&mutex());
    return m_thermal.control();
}

QString SimSource::unit() const
{
    QMutexLocker lock(&mutex());
    return m_unit;
}

void SimSource::setUnitInReplies(bool on)
{
    QMutexLocker lock(&mutex());
    m_unitInReplies = on;
}

// Example: 37.5 C shows as 37.5 × 9 / 5 + 32 = 99.5 F.
double SimSource::toDisplay(double celsius) const
{
    return m_unit == QLatin1String("F") ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

double SimSource::fromDisplay(double value) const
{
    return m_unit == QLatin1String("F") ? (value - 32.0) * 5.0 / 9.0 : value;
}

QString SimSource::number(double celsius, int decimals) const
{
    const QString text = QString::number(toDisplay(celsius), 'f', decimals);
    return m_unitInReplies ? text + QLatin1Char(' ') + m_unit : text;
}

// After trimming and upper-casing, any letter other than C or F leaves the unit as it is.
void SimSource::setUnitLetter(const QString& letter)
{
    const QString u = letter.trimmed().toUpper();
    if (u == QLatin1String("C") || u == QLatin1String("F"))
        m_unit = u;
}

void SimSource::setRefuseSetpoints(bool on)
{
    QMutexLocker lock(&mutex());
    m_refuseSetpoints = on;
}

// Text that is not a number is ignored; with the unit at F, 212 becomes a 100 C set point.
void SimSource::takeSetpoint(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && !m_refuseSetpoints)
        m_thermal.setSetpoint(fromDisplay(value), nowMs());
}

void SimSource::driveBlock(SimBlock& block)
{
    block.follow([this] { return blockTemperature(); });
}

double SimSource::blockTemperature()
{
    QMutexLocker lock(&mutex());
    return m_thermal.temperature(nowMs());
}
