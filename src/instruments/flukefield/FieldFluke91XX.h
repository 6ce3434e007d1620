#pragma once

#include "field/Field.h"

// Fluke dry wells that speak SCPI: 914X, 917X, 9190. The -P models differ
// only in the query that reads the temperature.
class FieldFluke91XX : public Field
{
    Q_OBJECT
public:
    FieldFluke91XX();

    bool GetIDN(QString& id, QString& error) override;
    bool SetUnit(QString unit, QString& error) override;
    bool SetTemperature(double setpoint, QString& error) override;
    bool ReadTemperature(double& value, QString& error) override;
    bool GetStability(bool& stable, double& value, int window, double threshold, QString& error) override;
    bool StopControl(QString& error) override;

protected:
    explicit FieldFluke91XX(const QString& readQuery);
    QString ConfirmQuestion() const override;
    bool IsConfirmAnswer(const QString& line) const override;

private:
    bool query(const QString& command, QString& reply, QString& error);

    const QString m_readQuery;
};
