#pragma once

#include "collection/Collection.h"
#include "transport/TextLineReader.h"

#include <optional>

// Fluke 1586A over SCPI text, by serial port or TCP: scans read at once or
// from the instrument's scan memory, channel configuration, the instrument's
// own logging and its log files, and the front channel "001" as the reading
// of a platinum-resistance reference thermometer.
class Collection1586A : public Collection
{
    Q_OBJECT
public:
    Collection1586A();
    ~Collection1586A() override;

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
    bool ReadDataEnded() const override;
    QString ReadDataFailure() const override;
    bool GetIDN(QString& id) override;
    bool SetTime(QDateTime time) override;
    bool SetScan(int interval, int count) override;
    bool GetPointCount(int& count) override;
    bool GetScanState(ScanState& state) override;
    // Its readings are confirmed before they are handed out.
    quint64 LastReadingTicket() const override;
    ReadingStep ReadingInStep(quint64 ticket) const override;
    // Reads back its automatic logging too, as last switched since the set-up.
    SetUpCheck CheckSetUp(QString speed, QList<Collection::Channel> channels, int held) override;
    bool ReadScan(QStringList& values) override;
    bool Trigger() override;
    bool FetchData(QStringList& values) override;
    bool ReadBuffer(QStringList& values) override;
    bool ReadMemory(QStringList& values) override;
    bool ReadMemoryCount(int& held, qint64& sentMs, qint64& answeredMs) override;
    bool Start() override;
    bool Stop() override;
    bool SetChannel(QString speed, QList<Collection::Channel> channels) override;
    bool SetChannelOffset(QString channel, double offset) override;
    bool GetLogFiles(QStringList& names) override;
    bool ReadLogFile(QString name) override;
    bool SetAutoLog(bool on) override;
    bool OpenCSV(QString path, QList<Collection::Channel> channels) override;
    bool GetCSVData(QDateTime time, QStringList& values) override;
    bool EnableReferenceChannel() override;
    bool GetReferenceData(QString& value) override;
    bool SetReferenceChannel(QString range, QString wire, QString A_C0, QString B_C1, QString C_C2,
                             QString D_C3, QString R0_C4, QString A4_C5, QString B4_C6) override;

    // A slow scan may take longer than one reply wait.
    static constexpr int ScanReplyAttempts = 40;
    // The count that shows a reading in step is answered at once; these
    // waits cover a link slower than one wait without holding a scan long
    // on one that fell silent.
    static constexpr int ConfirmReplyAttempts = 3;

private:
    bool writeAll(const QStringList& commands);
    bool ConfigureChannel(const Collection::Channel& channel);
    // `count`, when given, gets the count that proved the reading.
    struct Count
    {
        int held = -1;
        qint64 sentMs = 0;
        qint64 answeredMs = 0;
    };
    bool readReading(int attempts, QStringList& values, Count* count = nullptr);
    // One question of the set-up read-back and its answer; false also when
    // a line was found waiting as it went out.
    bool askBack(const QString& query, QString& reply);
    // Whether the read-back's last answer was the instrument's own, shown
    // by the answer to a question asked right after it.
    bool readBackInStep();
    bool scanMissed();

    TextLineReader m_reader;
    // The count that would have confirmed a reading went unanswered.
    bool m_unanswered = false;
    // The count that proved the last scan read from the memory, not yet
    // handed on (held -1: none).
    Count m_readCount;
    // Automatic logging as last switched since the reset of the set-up;
    // none: left as the instrument had it.
    std::optional<bool> m_autoLog;
    quint64 m_lastTicket = 0;
    bool ReferenceEnabled = false;
    bool ExternalJunction = false;
    QString ReferenceData;
    // Channels of the last set-up, each a part of every reading reply;
    // -1 before any.
    int m_scanChannels = -1;
    // Log lines read but not yet passed over: the record last handed out and
    // any read beyond it.
    QStringList m_csvAhead;
    QList<qint64> m_csvAheadOffsets; // of each row read ahead, in the file
};
