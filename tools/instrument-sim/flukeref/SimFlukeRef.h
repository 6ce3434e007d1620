#pragma once

#include "field/SimLineInstrument.h"

#include <QMap>

#include <memory>

class SimProfile;

class SimBlock;

// Fluke thermometer readouts: the 1523 (one channel, "READ? 1"), the 1524
// (two channels, "READ? 1" and "READ? 2") and the 1551/1552 ("FETC?").
// An open probe (fault `overload`) reads "OL". "UNIT:TEMP" switches the unit
// readings are given in.
class SimFlukeRef : public SimLineInstrument
{
    Q_OBJECT
public:
    // How a reading line looks, for 21.5 °C on channel 2:
    enum class Form {
        Plain,     // "21.5000"
        WithUnit,  // "21.5000 C"
        Labelled,  // "t2: 21.5000 C" (channel 1: "t: ...")
        Stamped,   // "21.5000,C,2,2026-03-05 14:07:09" (the clock's time)
    };

    explicit SimFlukeRef(const QString& model);

    QString model() const override { return m_model; }

    void setTemperature(int channel, double celsius);
    // Out of a block, channel c reads this profile (null: the set temperatures).
    void setProfile(std::shared_ptr<SimProfile> profile);
    // Every channel reads the block (not owned) with this peak noise.
    void followBlock(const SimBlock* block, double noise);
    void setForm(Form form);
    // Firmware that knows only "FETC? n" (and "FETC?" for channel 1) and
    // stays silent on "READ?".
    void setFetchOnly(bool on);
    // The unit readings are given in until "UNIT:TEMP" changes it: "C", "F"
    // or "K" (a readout left in °F from its panel).
    void setUnit(const QString& unit);
    QString unit() const;

protected:
    void command(const QString& line) override;

private:
    void replyChannel(int channel);

    QString m_model;
    QString m_modelNumber;
    int m_channels;
    QMap<int, double> m_temperature;
    const SimBlock* m_block = nullptr;
    double m_blockNoise = 0.0;
    std::shared_ptr<SimProfile> m_cycle;
    Form m_form = Form::Plain;
    bool m_fetchOnly = false;
    QString m_unit = QStringLiteral("C");
};
