#pragma once

#include "field/SimLineInstrument.h"

#include <QMap>

class SimBlock;

// Fluke thermometer readouts: the 1523 (one channel, "READ? 1"), the 1524
// (two channels, "READ? 1" and "READ? 2") and the 1551/1552 ("FETC?").
// An open probe (fault `overload`) reads "OL".
class SimFlukeRef : public SimLineInstrument
{
    Q_OBJECT
public:
    explicit SimFlukeRef(const QString& model);

    QString model() const override { return m_model; }

    void setTemperature(int channel, double celsius);
    // Readings carry the unit letter ("21.1234 C").
    void setUnitInReplies(bool on);
    // Every channel reads the block (not owned) with this peak noise.
    void followBlock(const SimBlock* block, double noise);

protected:
    void command(const QString& line) override;

private:
    void replyChannel(int channel);

    QString m_model;
    QString m_modelNumber;
    int m_channels;
    QMap<int, double> m_temperature;
    bool m_unitInReplies = false;
    const SimBlock* m_block = nullptr;
    double m_blockNoise = 0.0;
};
