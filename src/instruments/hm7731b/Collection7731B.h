#pragma once

#include "collection/Collection.h"
#include "hexframe/FrameExchange.h"

// The 7731B register protocol: handshake, identification, clock, scan speed,
// thermocouple type, Mx+B factors and scans. Channels "101" to "116"; with
// a first channel wired other than two-wire only the first eight exist.
// The sensor lists and the channel set-up belong to the subclass.
class Collection7731B : public Collection
{
    Q_OBJECT
public:
    Collection7731B();
    ~Collection7731B() override;

    QStringList GetScanRateList() override;
    QStringList GetCommList() override;
    QStringList GetCompensationList() override;
    QList<bool> GetCoefficientFlags(QString range) override;
    QStringList GetChannelList(int count, QString modules) override;
    int GetChannelCount(QString modules) override;
    bool CheckChannel(QList<Collection::Channel> channels, QString& error) override;

    bool Open(QString mode, QString address, QString parameter) override;
    bool Close() override;
    bool WriteData(QString command) override;
    bool ReadData(QString& reply) override;
    bool GetIDN(QString& id) override;
    bool SetTime(QDateTime time) override;
    bool SetScan(int interval, int count) override;
    bool GetPointCount(int& count) override;
    bool ReadScan(QStringList& values) override;
    bool Trigger() override;
    bool FetchData(QStringList& values) override;
    bool ReadBuffer(QStringList& values) override;
    bool ReadMemory(QStringList& values) override;
    bool Start() override;
    bool Stop() override;
    bool SetChannelOffset(QString channel, double offset) override;
    bool GetLogFiles(QStringList& names) override;
    bool ReadLogFile(QString name) override;
    bool SetAutoLog(bool on) override;
    bool OpenCSV(QString path, QList<Collection::Channel> channels) override;
    bool GetCSVData(QDateTime time, QStringList& values) override;
    bool EnableReferenceChannel() override;
    bool GetReferenceData(QString& value) override;
    bool SetReferenceChannel(QString, QString, QString, QString, QString, QString, QString, QString,
                             QString) override;
    virtual double GetScanTime(QString speed, QList<Collection::Channel> channels);

    // CRC-16/MODBUS of the bytes a hex text encodes, high byte first.
    static QString Crc16(QString hexText);

protected:
    bool writeFactors(const Collection::Channel& channel);
    bool writeSpeed(const QString& speed);
    bool writeThermocouple(const QString& type);
    bool ready() const { return m_link.hasAddress() && Capacity > 0; }

    bool TemperatureMode = false;
    int Capacity = 0;
    QList<bool> Enabled;
    FrameExchange m_link;
};
