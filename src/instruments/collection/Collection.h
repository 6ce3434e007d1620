#pragma once

#include "common/ReadingStep.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class ToolCommHost;

// An acquisition instrument: capability lists for the configuration pages,
// and blocking operations (called from worker threads) that talk to the
// instrument through the driver's own ToolComm. Log files already on disk are
// read with OpenCSV/GetCSVData/CloseCSV without touching the transport.
class Collection : public QObject
{
    Q_OBJECT
public:
    // One measuring channel as a channel configuration stores it. Texts stay
    // texts (stored Chinese words for types, wiring and compensation).
    struct Channel
    {
        QString Number;
        QString Type;
        QString Range;
        QString Wire;
        QString Unit;
        QString CompensationMode;
        QString CompensationValue;
        QString A_C0;
        QString B_C1;
        QString C_C2;
        QString D_C3;
        QString R0_C4;
        QString A4_C5;
        QString B4_C6;
        float MX_B_M = 1.0f;
        float MX_B_B = 0.0f;
    };
    // MX_B_M of exactly this value marks a channel without Mx+B scaling.
    static constexpr float NoScaling = -1000.0f;

    Collection();
    ~Collection() override;

    virtual QStringList GetScanRateList() = 0;
    virtual QStringList GetCommList() = 0;
    virtual QStringList GetCompensationList() = 0;
    virtual QStringList GetUnitList(QString type) = 0;
    virtual QList<bool> GetCoefficientFlags(QString range) = 0;
    virtual QStringList GetWireList(QString type) = 0;
    virtual QStringList GetTypeList(int channel) = 0;
    virtual QStringList GetRangeList(QString type) = 0;
    virtual QStringList GetChannelList(int count, QString modules) = 0;
    virtual int GetChannelCount(QString modules) = 0;
    virtual bool CheckChannel(QList<Collection::Channel> channels, QString& error) = 0;
    virtual bool Open(QString mode, QString address, QString parameter) = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen();
    virtual bool WriteData(QString command) = 0;
    virtual bool ReadData(QString& reply) = 0;
    virtual bool GetIDN(QString& id) = 0;
    virtual bool SetTime(QDateTime time) = 0;
    virtual bool SetScan(int interval, int count) = 0;
    virtual bool GetPointCount(int& count) = 0;
    virtual bool ReadScan(QStringList& values) = 0;
    virtual bool Trigger() = 0;
    virtual bool FetchData(QStringList& values) = 0;
    virtual bool ReadBuffer(QStringList& values) = 0;
    virtual bool ReadMemory(QStringList& values) = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool SetChannel(QString speed, QList<Collection::Channel> channels) = 0;
    virtual bool SetChannelOffset(QString channel, double offset) = 0;
    virtual bool GetLogFiles(QStringList& names) = 0;
    virtual bool ReadLogFile(QString name) = 0;
    virtual bool SetAutoLog(bool on) = 0;
    virtual bool OpenCSV(QString path, QList<Collection::Channel> channels) = 0;
    virtual bool GetCSVData(QDateTime time, QStringList& values) = 0;
    virtual bool CloseCSV();
    virtual bool EnableReferenceChannel() = 0;
    virtual bool GetReferenceData(QString& value) = 0;
    virtual bool SetReferenceChannel(QString range, QString wire, QString A_C0, QString B_C1,
                                     QString C_C2, QString D_C3, QString R0_C4, QString A4_C5,
                                     QString B4_C6) = 0;

    // How an instrument that scans on its own timer is set to scan, and the
    // scans its memory holds. Read after a link came back, so that a run can
    // tell an instrument that went on scanning for it from one that was
    // switched off and on (its settings back at their defaults, its memory
    // empty).
    struct ScanState
    {
        bool timer = false; // scans are triggered by the timer
        int intervalSeconds = 0;
        int count = 0;      // scans after a start; 0 until stopped
        int held = 0;       // scans in the memory, not yet read
    };
    // False when the instrument cannot tell (it has no timed scans), or an
    // answer did not come or was none; `state` is then undefined.
    virtual bool GetScanState(ScanState& state);

    // Whether the instrument still holds the set-up that SetChannel(speed,
    // channels) gave it, read back from the instrument: the scan list (those
    // channels on, and no other where the instrument can show it), each
    // channel's function, sensor and scaling settings, the unit and the
    // rate. `held`: the scans its memory holds, as just asked. NoAnswer
    // when a question went unanswered or the answers came out of step (a
    // line where no answer was due), for then the instrument told nothing;
    // also from an instrument that cannot tell.
    enum class SetUpCheck { Holds, Differs, NoAnswer };
    virtual SetUpCheck CheckSetUp(QString speed, QList<Collection::Channel> channels, int held);

    // Whether the readings handed out are the instrument's own answers. The
    // ticket of the reading the last successful read handed out (ReadScan,
    // FetchData, ReadBuffer, ReadMemory, GetReferenceData...); tickets grow,
    // 0 = no reading. ReadingInStep: Pending until the link has shown itself
    // in step after the reading, Refuted once a line found waiting (at a
    // later command, or after an answer) put it in doubt, Confirmed after
    // that proof; a ticket never handed out, or long forgotten, is Refuted.
    // SettleReadings resolves every Pending reading now; false only when the
    // link failed (went, fell silent), and the Pending readings are then
    // Refuted: nothing proved them. A link that goes or falls silent before
    // the proof refutes them as well; a Confirmed one stays so.
    // Drivers whose replies carry their own proof (frames with address and
    // CRC) keep no tickets: 0, and every reading Confirmed at once.
    virtual quint64 LastReadingTicket() const;
    virtual ReadingStep ReadingInStep(quint64 ticket) const;
    virtual bool SettleReadings();
    // Trigger, with the question SettleReadings asks in the same write: the
    // next FetchData then takes its answer after the scan's, and the scan
    // and every reading before it are proved by that one exchange, at the
    // cost of the answer's bytes. An instrument without one triggers as
    // Trigger does.
    virtual bool TriggerAndConfirm();
    // After a ReadMemory that succeeded, once: the scans the memory held
    // once the one read was taken off, as the count it asked to prove that
    // one told, and when that count was sent and answered (monotonic ms),
    // for the caller to take as a count of its own; false when it asked
    // none, or anything else has been sent since.
    virtual bool ReadMemoryCount(int& held, qint64& sentMs, qint64& answeredMs);

    // After a ReadData that returned false: true when the instrument ended a
    // transfer with an empty line, false when nothing complete came in time
    // (a stalled log download). Drivers without text replies never end one.
    virtual bool ReadDataEnded() const;
    // After a ReadData that returned false for another reason than an
    // ended transfer: why, for the user (a time-out, a line too long, more
    // than the receive buffer holds). Empty when the driver cannot tell.
    virtual QString ReadDataFailure() const;

    void ClearData();
    QByteArray GetData();

    // The earliest and latest row times GetCSVData has read since the last
    // resetCsvSpan, to tell a user which times a log holds; invalid when it
    // read no row.
    void resetCsvSpan();
    QDateTime CsvFirstRow() const { return m_csvFirstRow; }
    QDateTime CsvLastRow() const { return m_csvLastRow; }

    // The first row GetCSVData turned down since the last resetCsvSpan, so a
    // user can be told which line of the log to mend and why.
    enum class CsvFault {
        None,
        CheckDigits, // the check digits do not match the row
        Malformed,   // too few fields, or no time stamp where one belongs
        NotNumber,   // a reading the driver takes as a number is none
    };
    struct CsvRefusal
    {
        CsvFault fault = CsvFault::None;
        qint64 offset = -1; // of the row's first byte in the file
        QByteArray row;     // as read, line end included
        QString field;      // the reading, for NotNumber
    };
    const CsvRefusal& CsvRefusedRow() const { return m_csvRefusal; }

    // IEEE-754 single as 8 lowercase hex digits, lowest byte first.
    static QString FloatToHex(float value);
    // Inverse of FloatToHex; blanks are ignored, fewer than 8 digits give 0.
    static float HexToFloat(QString text);

signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();

protected:
    ToolCommHost& host() { return *m_host; }
    // Each GetCSVData notes every row time it reads.
    void noteCsvRow(const QDateTime& time);
    // Each GetCSVData notes a row it turns down; only the first is kept.
    void refuseCsvRow(CsvFault fault, qint64 offset, const QByteArray& row, const QString& field = QString());

    QFile CsvFile;
    QList<bool> CsvColumnFlags;

private:
    std::unique_ptr<ToolCommHost> m_host;
    QDateTime m_csvFirstRow;
    QDateTime m_csvLastRow;
    CsvRefusal m_csvRefusal;
};
