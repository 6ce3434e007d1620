#pragma once

#include "field/Field.h"

#include <QList>

// Fluke baths 7320, 7321, 7340, 7341, 7380 and 6331: a short line protocol
// ("sn", "t", "s=") and no stability test of their own, so the driver judges
// stability from the spread of its own last readings.
class FieldFluke73XX : public Field
{
    Q_OBJECT
public:
    FieldFluke73XX();

    bool GetIDN(QString& id, QString& error) override;
    bool SetUnit(QString unit, QString& error) override;
    bool SetTemperature(double setpoint, QString& error) override;
    bool ReadTemperature(double& value, QString& error) override;
    bool GetStability(bool& stable, double& value, int window, double threshold, QString& error) override;
    bool StopControl(QString& error) override;

    // Adds a reading to `recent` and, once more than `window` readings are
    // held, keeps the last `window` and judges them: stable when their spread
    // is below `threshold`, which also starts the next judgement afresh.
    // Until then `stable` is left as it was.
    static void JudgeStability(QList<double>& recent, double reading, int window, double threshold, bool& stable);

private:
    bool identifyByVersion(QString& id, QString& error);

    QList<double> RecentReadings;
};
