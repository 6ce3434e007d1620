#pragma once

#include "hexframe/SimFramedInstrument.h"

// Simulated 582C reference thermometer: identity, one temperature as a
// double, and the six probe coefficients.
class Sim582C : public SimFramedInstrument
{
    Q_OBJECT
public:
    explicit Sim582C(quint8 address = 0x01);
    QString model() const override { return QStringLiteral("582C"); }

    void setTemperature(double celsius);
    QString probeData() const; // the 96 digits of the last coefficient write

protected:
    QString onRequest(const QString& frame) override;

private:
    double m_temperature = 25.0;
    QString m_probe;
};
