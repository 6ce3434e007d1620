#pragma once

#include "criteria/Criteria.h"
#include "transport/ToolCommHost.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

// The 3950B reference thermometer, reached over Bluetooth LE by the label its
// name has in the choice list. It streams measurement frames by itself; the
// driver keeps the newest readings and ReadTemperature hands out the newest.
//
// Received bytes arrive in this object's thread (the one that created it) by
// queued signal, so that thread must run its event loop while a worker waits
// in ReadTemperature. Without the Bluetooth LE transport it never opens.
class CriteriaOrvel3950 : public Criteria
{
    Q_OBJECT
public:
    CriteriaOrvel3950();
    ~CriteriaOrvel3950() override;

    bool Open(QString port, int baud) override;
    bool Close() override;
    bool WriteData(QString command) override;
    bool GetIDN(QString& id, QString& error) override;
    bool SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                  double A4, double B4) override;
    bool ReadTemperature(double& value, QString& error) override;

    // What the thermometer is known to need: a pause before each command and
    // a reading at least every ReadPolls x ReadPollMs.
    static constexpr int CommandPauseMs = 200;
    static constexpr int ReadPolls = 1000;
    static constexpr int ReadPollMs = 10;
    // More readings than this without a take start the list afresh.
    static constexpr int MaxReadings = 10;

signals:
    void Open_signals(QString type, QString address, int value);
    void Write_signals(QByteArray bytes);
    void Close_signals();

public slots:
    void ReadData_slots(QByteArray bytes);

private:
    QString DeviceName;
    QList<double> Readings;
    QByteArray FrameBuffer;
    QMutex FrameMutex;
    ToolCommHost m_host;
};
