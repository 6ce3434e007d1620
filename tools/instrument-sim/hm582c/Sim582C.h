#pragma once

#include "hexframe/SimFramedInstrument.h"

#include <memory>

class SimBlock;
class SimProfile;

// Simulated 582C reference thermometer: identity, one temperature as a
// double, and the six probe coefficients.
class Sim582C : public SimFramedInstrument
{
    Q_OBJECT
public:
    explicit Sim582C(quint8 address = 0x01);
    QString model() const override { return QStringLiteral("582C"); }

    void setTemperature(double celsius);
    // Reads a profile (channel 1) instead of the set temperature.
    void setProfile(std::shared_ptr<SimProfile> profile);
    // Reads the block (not owned) with this peak noise; before the profile.
    void followBlock(const SimBlock* block, double noise);
    QString probeData() const; // the 96 digits of the last coefficient write

protected:
    QString onRequest(const QString& frame) override;

private:
    double m_temperature = 25.0;
    QString m_probe;
    std::shared_ptr<SimProfile> m_cycle;
    const SimBlock* m_block = nullptr;
    double m_blockNoise = 0.0;
};
