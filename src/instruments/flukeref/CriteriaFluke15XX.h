#pragma once

#include "criteria/Criteria.h"

#include <QStringList>
#include <memory>

class ToolCommHost;
class TextLineReader;

// Fluke thermometer readouts (1523, 1524, 1551, 1552) on a serial port. The
// models differ only in the commands of one table row; the dialogue is one.
class CriteriaFluke15XX : public Criteria
{
    Q_OBJECT
public:
    struct Model
    {
        QStringList probeCommands; // sent by SetProbe, each only after the one before went out
        QString readCommand;
        // Tried after a silent readCommand: some readouts know only "FETC?"
        // with the channel. When it answers twice running it stays the
        // reading query for the rest of the connection (a single answer may
        // be readCommand's own reply, come late). Empty: no other query.
        QString fallbackReadCommand;
    };

    ~CriteriaFluke15XX() override;

    bool Open(QString port, int baud) override;
    bool Close() override;
    bool ReadData(QString& reply) override;
    bool WriteData(QString command) override;
    bool GetIDN(QString& id, QString& error) override;
    bool SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                  double A4, double B4) override;
    bool ReadTemperature(double& value, QString& error) override;
    // Settled by "*IDN?", whose answer no reading passes for.
    quint64 LastReadingTicket() const override;
    ReadingStep ReadingInStep(quint64 ticket) const override;
    bool SettleReadings() override;

    // The temperature in a reading line (in °C, the unit SetProbe sets).
    // False with the error text for an open or overloaded probe ("OL"), a
    // line that holds no number and a reading in another unit.
    static bool ParseReading(const QString& line, double& value, QString& error);

signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();

protected:
    explicit CriteriaFluke15XX(const Model& model);

private:
    // After a silent reading query: the other query, confirmed by a second
    // answer; the second answer is the reading.
    bool askFallback(QString& reply, QString& error);

    const Model m_model;
    QString m_readCommand;
    std::unique_ptr<ToolCommHost> m_host;
    std::unique_ptr<TextLineReader> m_reader;
    quint64 m_lastTicket = 0;
};
