#pragma once

#include "hexframe/SimFramedInstrument.h"

#include <QDateTime>
#include <QVector>

#include <memory>

class SimProfile;

// Simulated 7731B / 7731B-TC: 16 channels, readings as floats in two
// register blocks (0x0100 temperatures, 0x0200 other units).
class Sim7731B : public SimFramedInstrument
{
    Q_OBJECT
public:
    explicit Sim7731B(quint8 address = 0x01);
    QString model() const override { return QStringLiteral("7731B-TC"); }

    void setReading(int index, float celsius, float millivolt);
    // Temperatures follow a profile (channel index + 1); null: the set readings.
    void setProfile(std::shared_ptr<SimProfile> profile);
    QString clockHex() const;   // the six clock bytes last written
    QString speedCode() const;
    QString typeCode() const;
    QString factors(int index) const; // the 16 factor digits last written, or empty

    // A log file as the instrument writes it: "Time,CH01,...", rows one
    // second apart with uppercase check digits.
    static QList<QByteArray> makeLog(const QDateTime& start, int rows, const QList<int>& channels);

protected:
    QString onRequest(const QString& frame) override;

private:
    QVector<float> m_celsius, m_millivolt;
    QString m_clock, m_speed, m_type;
    QVector<QString> m_factors;
    std::shared_ptr<SimProfile> m_cycle;
};
