#pragma once

#include "hexframe/SimFramedInstrument.h"

#include <QDateTime>
#include <QMap>
#include <QVector>

#include <memory>

class SimProfile;

// Simulated 7732B: 26 channels; readings (in volts, amperes, ohms or ℃, as
// floats) of the channels enabled by the mask, in channel order.
class Sim7732B : public SimFramedInstrument
{
    Q_OBJECT
public:
    explicit Sim7732B(quint8 address = 0x01);
    QString model() const override { return QStringLiteral("7732B"); }

    void setReading(int number, float value);
    // Readings follow a profile (channel number - 100); null: the set readings.
    void setProfile(std::shared_ptr<SimProfile> profile);
    void setPointCount(quint32 count);
    bool running() const;
    QString speedCode() const;
    QString clockHex() const;
    QString scanHex() const;
    quint16 channelWord(int number) const;   // 0 when never written
    QString registerData(int reg) const;     // data last written by a "10" write
    quint64 mask() const;

    // A log file as the instrument writes it: "Time,CH01,…,CS", rows one
    // second apart with uppercase check digits; values in base units.
    static QList<QByteArray> makeLog(const QDateTime& start, int rows, const QList<int>& numbers);

protected:
    QString onRequest(const QString& frame) override;

private:
    QString readings() const;

    QVector<float> m_values;
    quint32 m_points = 0;
    bool m_running = true;
    QString m_speed, m_clock, m_scan;
    QMap<int, quint16> m_words;
    QMap<int, QString> m_data;
    quint64 m_mask = 0;
    std::shared_ptr<SimProfile> m_cycle;
};
