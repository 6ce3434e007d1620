#pragma once

#include "collection/Collection.h"
#include "transport/TextLineReader.h"

// What the 7731B-VS and 7731B-HT share: the SCPI line transport,
// identification, clock, scans, the instrument's own logging and the channel
// check. The two models differ in their capability lists, channel set-up,
// closing and log-file layout.
class Collection7731Scpi : public Collection
{
    Q_OBJECT
public:
    Collection7731Scpi();
    ~Collection7731Scpi() override;

    QStringList GetScanRateList() override;
    QStringList GetCommList() override;
    QStringList GetCompensationList() override;
    QList<bool> GetCoefficientFlags(QString range) override;
    bool CheckChannel(QList<Collection::Channel> channels, QString& error) override;

    bool Open(QString mode, QString address, QString parameter) override;
    bool WriteData(QString command) override;
    bool ReadData(QString& reply) override;
    bool ReadDataEnded() const override;
    QString ReadDataFailure() const override;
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
    bool GetLogFiles(QStringList& names) override;
    bool ReadLogFile(QString name) override;
    bool SetAutoLog(bool on) override;
    bool EnableReferenceChannel() override;
    bool GetReferenceData(QString& value) override;
    bool SetReferenceChannel(QString, QString, QString, QString, QString, QString, QString, QString,
                             QString) override;
    virtual double GetScanTime(QString speed, QList<Collection::Channel> channels);
    // Settled by "*IDN?", whose answer no scan passes for.
    quint64 LastReadingTicket() const override;
    ReadingStep ReadingInStep(quint64 ticket) const override;
    bool SettleReadings() override;
    bool TriggerAndConfirm() override;

protected:
    // Sends the command line and expects "SET OK".
    bool setExchange(const QString& command);
    // Sends the command line (CR LF appended) and reads its one answer line
    // (TextLineReader::readAnswer).
    bool query(const QString& command, QString& reply);
    // "*RST", then keeps the channels for the scans; false for an empty list.
    bool resetAndKeep(const QList<Collection::Channel>& channels);
    QStringList channelNumbers() const;
    // "ROUT:CHAN:STAT" with one 1 per channel, then the settling wait.
    bool enableChannels();

    // Log files: opens the file and returns the header titles; false when it
    // cannot be opened, is empty or is still open from an earlier OpenCSV.
    bool openCsvHeader(const QString& path, QStringList& titles);
    // The next row: one kept back by keepCsvRow, else the next line of the
    // file, with the offset of its first byte. False at the end of the file.
    bool nextCsvRow(QByteArray& line, qint64& offset);
    // A row later than the asked time belongs to a later call.
    void keepCsvRow(const QByteArray& line, qint64 offset)
    {
        m_keptRow = line;
        m_keptRowOffset = offset;
    }

    QList<Collection::Channel> Channels;

private:
    bool convertScan(const QString& reply, QStringList& values);
    // The question whose answer no scan passes for.
    static QString confirmQuestion();

    TextLineReader m_reader;
    quint64 m_lastTicket = 0;
    // The last trigger asked the confirming question too.
    bool m_confirmOwed = false;
    QByteArray m_keptRow;
    qint64 m_keptRowOffset = 0;
};
