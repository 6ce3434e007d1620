/*
 * Declares the 7732B driver as a Collection whose overrides cover capability lists, connection,
 * live readings, channel set-up and logged-CSV reading. A FrameExchange holds the device address
 * and carries every frame. The channel list stored by SetChannel and the CSV cursor state are
 * shared across calls, so set-up has to come before reads, and OpenCSV before GetCSVData.
 */
#pragma once

#include "collection/Collection.h"
#include "hexframe/FrameExchange.h"

#include <QDateTime>

// 7732B: 24 universal inputs "101" to "124" and two current inputs "125",
// "126", spoken to in register frames (CRC low byte first).
class Collection7732B : public Collection
{
    Q_OBJECT
public:
    Collection7732B();
    ~Collection7732B() override;

    QStringList GetScanRateList() override;
    QStringList GetCommList() override;
    QStringList GetCompensationList() override;
    QStringList GetUnitList(QString type) override;
    QList<bool> GetCoefficientFlags(QString range) override;
    QStringList GetWireList(QString type) override;
    QStringList GetTypeList(int channel) override;
    QStringList GetRangeList(QString type) override;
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
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override;
    bool SetChannelOffset(QString channel, double offset) override;
    bool GetLogFiles(QStringList& names) override;
    bool ReadLogFile(QString name) override;
    bool SetAutoLog(bool on) override;
    bool OpenCSV(QString path, QList<Collection::Channel> channels) override;
    bool GetCSVData(QDateTime time, QStringList& values) override;
    bool CloseCSV() override;
    bool EnableReferenceChannel() override;
    bool GetReferenceData(QString& value) override;
    bool SetReferenceChannel(QString, QString, QString, QString, QString, QString, QString, QString,
                             QString) override;

    // CRC-16/MODBUS of the bytes a hex text encodes, low byte first.
    static QString Crc16(QString hexText);
    // Parses hex text into an unsigned value, via HexFrame::hexToUInt.
    static quint32 HexToUInt(QString text);
    // True when a log row passes its upper-case check-digit test.
    bool SignJudge(QByteArray line);

private:
    bool startStop(bool run);
    bool readValues(QStringList& values);
    bool setUpChannel(const Collection::Channel& channel);
    // Sends a frame body with up to `sends` attempts; only success counts and the reply is
    // dropped.
    bool write(const QString& body, int replyDigits, int sends);
    // Whether the row after the current one is valid and not later than `expected`.
    bool nextRowNotAfter(const QDateTime& expected);

    // Carries every frame; its address, empty until Open learns it, gates every request.
    FrameExchange m_link;
    // The channels of the last SetChannel, in the order their values come back in a reading reply.
    QList<Collection::Channel> Channels;
    // Sizes the expected reading reply: 8 hex digits per channel plus 10.
    int ChannelCount = 0;
    // One unit per CSV column, matching CsvColumnFlags by index; the first entry is for the time
    // column.
    QStringList CsvUnits;
    // The time of the last row handed out, or the request time just after OpenCSV.
    QDateTime CsvRowTime;
    // The request time that CsvRowTime answered, from which the next call's shift is measured.
    QDateTime CsvAskedTime;
    // Seconds between CsvAskedTime and the current request, recomputed on each GetCSVData.
    int CsvShift = 0;
    // True from OpenCSV until the first row is handed out; it tightens the tolerance for late rows
    // and loosens it for early ones.
    bool CsvFirst = false;
};
