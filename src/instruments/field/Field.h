#pragma once

#include "common/ReadingStep.h"

#include <QObject>
#include <QString>
#include <memory>

class ToolCommHost;
class TextLineReader;

// A temperature source (dry well, dry block or bath) on a serial port. The
// base owns the transport and its thread and gives the blocking steps; each
// model family implements the instrument operations on top of them. All
// operations block the calling worker thread.
class Field : public QObject
{
    Q_OBJECT
public:
    Field();
    ~Field() override;

    virtual bool GetIDN(QString& id, QString& error) = 0;
    virtual bool SetUnit(QString unit, QString& error) = 0;
    virtual bool SetTemperature(double setpoint, QString& error) = 0;
    virtual bool ReadTemperature(double& value, QString& error) = 0;
    virtual bool GetStability(bool& stable, double& value, int window, double threshold, QString& error) = 0;
    virtual bool StopControl(QString& error) = 0;

    // Whether the readings handed out are the instrument's own answers. The
    // ticket of the reading the last successful read handed out (ReadTemperature,
    // GetStability); tickets grow,
    // 0 = no reading. ReadingInStep: Pending until the link has shown itself
    // in step after the reading, Refuted once a line found waiting (at a
    // later command, or after an answer) put it in doubt, Confirmed after
    // that proof; a ticket never handed out, or long forgotten, is Refuted.
    // SettleReadings resolves every Pending reading now; false only when the
    // link failed (went, fell silent), and the Pending readings are then
    // Refuted: nothing proved them.
    // Drivers whose replies carry their own proof (frames with address and
    // CRC) keep no tickets: 0, and every reading Confirmed at once.
    virtual quint64 LastReadingTicket() const;
    virtual ReadingStep ReadingInStep(quint64 ticket) const;
    virtual bool SettleReadings();

    // An open source stays open: the transport ignores the request and the
    // wait sees it open at once.
    bool Open(QString port, int baud);
    bool Close();
    bool ReadData(QString& reply);
    bool WriteData(QString command);

    // Set points travel with two decimals.
    static QString SetpointText(double setpoint);

signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();

protected:
    static void Sleep(int ms);
    // The answer just read is handed out as a reading (see LastReadingTicket).
    void holdReading();
    // Whether the answers read since the last proof are the source's own
    // (a set point read back), proved by the link found quiet once every
    // answer owed has begun (TextLineReader::settle without a question);
    // false when the link went right after them.
    bool answersInStep();
    // A question whose answer no reading of the source passes for, and how
    // to know that answer; SettleReadings asks it. Empty: none, and
    // SettleReadings waits until the link can show itself quiet.
    virtual QString ConfirmQuestion() const;
    virtual bool IsConfirmAnswer(const QString& line) const;

    QString WriteFailedText;

private:
    std::unique_ptr<ToolCommHost> m_host;
    std::unique_ptr<TextLineReader> m_reader;
    quint64 m_lastTicket = 0;
};
