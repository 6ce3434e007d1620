#pragma once

#include "field/SimLineInstrument.h"
#include "field/SimThermal.h"

class SimBlock;

// Common ground of the simulated temperature sources: the block temperature,
// the display unit ("C" or "F") that set points and readings travel in, and
// the accessors tests use from their own thread.
class SimSource : public SimLineInstrument
{
    Q_OBJECT
public:
    explicit SimSource(const QString& model);

    QString model() const override { return m_model; }

    void setThermal(const SimThermal::Settings& settings);
    void placeAt(double celsius);          // block temperature now
    void presetSetpoint(double celsius);   // set point and control on, as if set by the panel
    double setpointCelsius() const;
    bool controlOn() const;
    QString unit() const;
    // Replies carry a unit letter after the number ("37.50 C").
    void setUnitInReplies(bool on);
    // The source ignores new set points (a locked front panel).
    void setRefuseSetpoints(bool on);
    // The block follows this source's temperature from now on.
    void driveBlock(SimBlock& block);
    double blockTemperature();

protected:
    // Under the instrument's mutex (from command()).
    double toDisplay(double celsius) const;
    double fromDisplay(double value) const;
    QString number(double celsius, int decimals) const;
    void setUnitLetter(const QString& letter);

    SimThermal m_thermal;
    bool m_unitInReplies = false;
    bool m_refuseSetpoints = false;
    // Takes a set point in the display unit unless set points are refused.
    void takeSetpoint(const QString& text);

private:
    QString m_model;
    QString m_unit = QStringLiteral("C");
};
