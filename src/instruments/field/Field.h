#pragma once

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

    QString WriteFailedText;

private:
    std::unique_ptr<ToolCommHost> m_host;
    std::unique_ptr<TextLineReader> m_reader;
};
