#pragma once

#include "field/Field.h"

#include <QList>

// Fluke baths 7320, 7321, 7340, 7341, 7380 and 6331: a short line protocol
// ("sn", "t", "s=") and no stability test of their own, so the driver judges
// stability from the spread of its own last readings. Set-up puts the bath
// into half duplex ("du=h"); firmware that does not know "sn" is identified
// by its "*ver" line.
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
    // Until then `stable` is left as it was. The set point plays no part: a
    // bath whose readings hardly move reads as stable wherever it stands.
    static void JudgeStability(QList<double>& recent, double reading, int window, double threshold, bool& stable);

protected:
    QString ConfirmQuestion() const override;
    bool IsConfirmAnswer(const QString& line) const override;

private:
    bool identifyByVersion(QString& id, QString& error);

    QList<double> RecentReadings;
};
