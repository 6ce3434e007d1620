#pragma once

#include "field/Field.h"

// The maker's dry wells RMQW-21/22/23: SCPI-style commands, identified by the
// maker id at the start of "*IDN?". The -R variants read with "READ?".
class FieldRmhbDry : public Field
{
    Q_OBJECT
public:
    FieldRmhbDry();

    bool GetIDN(QString& id, QString& error) override;
    bool SetUnit(QString unit, QString& error) override;
    bool SetTemperature(double setpoint, QString& error) override;
    bool ReadTemperature(double& value, QString& error) override;
    bool GetStability(bool& stable, double& value, int window, double threshold, QString& error) override;
    bool StopControl(QString& error) override;

    static QString MakerId() { return QStringLiteral("ORVEL-ELEC"); }

protected:
    explicit FieldRmhbDry(const QString& readQuery);
    QString ConfirmQuestion() const override;
    bool IsConfirmAnswer(const QString& line) const override;

private:
    // One line with every blank and line end removed.
    bool queryBare(const QString& command, QString& reply);

    const QString m_readQuery;
};
