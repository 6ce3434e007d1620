/*
 * Implements the SCPI base shared by both models over a TextLineReader bound to the host
 * transport. query sends a CR LF-terminated line and reads one answer; setExchange also requires
 * the set acknowledgement. A scan is either asked and read at once by ReadScan, or triggered by
 * Trigger or TriggerAndConfirm and fetched later by FetchData. Each accepted scan takes a ticket
 * from the reader, which the reading-step calls look up. resetAndKeep must run before scans
 * because Channels supplies the units for decoding; the CSV helpers keep the open file and one
 * held-back row between calls.
 */
#include "hm7731scpi/Collection7731Scpi.h"

#include "common/Clock.h"
#include "common/NumberText.h"
#include "common/Timing.h"
#include "common/InstrumentLog.h"
#include "field/ReplyNumber.h"
#include "hm7731scpi/ScpiProtocol.h"
#include "logfile/LogFileCount.h"
#include "transport/ToolCommHost.h"

#include <QSet>

// The reader works over the same host transport that Open and Close drive.
Collection7731Scpi::Collection7731Scpi()
    : m_reader(host())
{
}

Collection7731Scpi::~Collection7731Scpi() = default;

QStringList Collection7731Scpi::GetScanRateList()
{
    return {QStringLiteral("默认")};
}

QStringList Collection7731Scpi::GetCommList()
{
    return {QStringLiteral("串口"), QStringLiteral("网络")};
}

QStringList Collection7731Scpi::GetCompensationList()
{
    return {QStringLiteral("内部补偿")};
}

QList<bool> Collection7731Scpi::GetCoefficientFlags(QString)
{
    // Returns seven flags, every one false, whatever the range.
    return QList<bool>() << false << false << false << false << false << false << false;
}

double Collection7731Scpi::GetScanTime(QString, QList<Collection::Channel>)
{
    // A fixed one second, whatever the speed or channels.
    return 1.0;
}

bool Collection7731Scpi::CheckChannel(QList<Collection::Channel> channels, QString& error)
{
    if (channels.isEmpty()) {
        error = tr("通道未设置！");
        return false;
    }
    QSet<QString> units;
    for (const Channel& c : channels) {
        const QString prefix = tr("通道") + c.Number;
        // The type list is looked up by channel number; the range, wire and unit lists are looked
        // up by the channel's type.
        if (!GetTypeList(c.Number.toInt()).contains(c.Type)) {
            error = prefix + tr("类型错误！");
            return false;
        }
        if (!GetRangeList(c.Type).contains(c.Range)) {
            error = prefix + tr("功能错误！");
            return false;
        }
        if (!GetWireList(c.Type).contains(c.Wire)) {
            error = prefix + tr("接线线制错误！");
            return false;
        }
        if (!GetUnitList(c.Type).contains(c.Unit)) {
            error = prefix + tr("单位错误！");
            return false;
        }
        units.insert(c.Unit);
    }
    // At most two distinct units are allowed across all channels: ℃ with %RH passes, but ℃, mV and
    // V together do not.
    if (units.size() > 2) {
        error = tr("单位不许超过2个！");
        return false;
    }
    return true;
}

bool Collection7731Scpi::Open(QString mode, QString address, QString parameter)
{
    // The parameter text is converted to an int, and a non-number gives 0.
    if (!host().openWait(mode, address, parameter.toInt()))
        return false;
    // The front panel is locked at once. If the lock is not acknowledged, the link is closed again
    // and Open fails.
    if (setExchange(QStringLiteral("SYST:KLOC 1")))
        return true;
    host().requestClose();
    return false;
}

bool Collection7731Scpi::WriteData(QString command)
{
    return m_reader.writeCommand(command);
}

bool Collection7731Scpi::ReadData(QString& reply)
{
    return m_reader.readLine(reply);
}

bool Collection7731Scpi::ReadDataEnded() const
{
    return m_reader.endedByEmptyLine();
}

QString Collection7731Scpi::ReadDataFailure() const
{
    return TextLineReader::failureText(m_reader.lastFailure());
}

bool Collection7731Scpi::query(const QString& command, QString& reply)
{
    // The reply is read only when the write went out.
    return WriteData(command + QStringLiteral("\r\n")) && m_reader.readAnswer(reply);
}

bool Collection7731Scpi::setExchange(const QString& command)
{
    QString reply;
    return query(command, reply) && ScpiProtocol::isSetOk(reply);
}

bool Collection7731Scpi::GetIDN(QString& id)
{
    return query(QStringLiteral("*IDN?"), id);
}

bool Collection7731Scpi::SetTime(QDateTime time)
{
    return setExchange(QStringLiteral("SYST:DATE ") + ScpiProtocol::dateText(time));
}

bool Collection7731Scpi::SetScan(int, int)
{
    return true;
}

bool Collection7731Scpi::GetPointCount(int&)
{
    return false;
}

bool Collection7731Scpi::convertScan(const QString& reply, QStringList& values)
{
    QStringList units;
    for (const Channel& c : Channels)
        units << c.Unit;
    return ScpiProtocol::scanValues(reply, units, values);
}

bool Collection7731Scpi::ReadScan(QStringList& values)
{
    QString reply;
    if (!query(QStringLiteral("DATA?"), reply) || !convertScan(reply, values))
        return false;
    // A ticket is taken only after the reply decoded, so a failed scan leaves the previous ticket
    // in place.
    m_lastTicket = m_reader.holdReading();
    return true;
}

bool Collection7731Scpi::Trigger()
{
    // Only the scan question is sent. FetchData reads the answer later and, after this call,
    // expects no confirming answer.
    m_confirmOwed = false;
    return WriteData(QStringLiteral("DATA:OFFS?\r\n"));
}

bool Collection7731Scpi::TriggerAndConfirm()
{
    m_confirmOwed = true;
    // The scan question and the confirming question are written together, so FetchData will expect
    // both answers.
    return m_reader.writeCommand(QStringLiteral("DATA:OFFS?\r\n"), confirmQuestion());
}

QString Collection7731Scpi::confirmQuestion()
{
    return QStringLiteral("*IDN?\r\n");
}

bool Collection7731Scpi::FetchData(QStringList& values)
{
    // A line was waiting when the trigger went out: its answer is taken and
    // refused, as readAnswer refuses one.
    const bool inDoubt = m_reader.foundUnread();
    const bool confirm = m_confirmOwed;
    // Cleared at once, so a second FetchData without a new trigger never expects a confirmation.
    m_confirmOwed = false;
    QString reply;
    bool got = false;
    // Read again only where the answer may still come: it was slower than
    // a read's wait, or an empty line came before it. A line refused (it
    // stopped and went on, overflowed or ran too long) was the answer, and
    // two more reads would wait their whole time for nothing before the
    // run could go on.
    for (int i = 0; i < Timing::ScpiFetchReads && !got; ++i) {
        got = ReadData(reply);
        const TextLineReader::Failure failure = m_reader.lastFailure();
        if (!got && failure != TextLineReader::Failure::TimedOut && failure != TextLineReader::Failure::EmptyLine)
            break;
    }
    if (!got)
        return false;
    if (inDoubt) {
        // The identity asked with it is taken too: left unread, it would put
        // the next exchange in doubt, and that one's the one after.
        if (confirm)
            m_reader.confirmAfterAnswer(confirmQuestion(), &ReplyNumber::isIdentity, Timing::ScpiFetchReads);
        // An answer in doubt is never used, even when it would decode.
        return false;
    }
    if (!confirm) {
        // Without a confirmation, any line after the answer makes the scan unusable.
        if (!m_reader.nothingFollows() || !convertScan(reply, values))
            return false;
        m_lastTicket = m_reader.holdReading();
        return true;
    }
    // The identity answered right after the scan, and nothing else: the
    // scan was this question's answer, and the readings before it theirs.
    const bool scan = convertScan(reply, values);
    if (scan)
        m_lastTicket = m_reader.holdReading();
    // Both the decode and the confirmation must succeed, though the ticket is taken on the decode
    // alone.
    return m_reader.confirmAfterAnswer(confirmQuestion(), &ReplyNumber::isIdentity, Timing::ScpiFetchReads) && scan;
}

quint64 Collection7731Scpi::LastReadingTicket() const
{
    return m_lastTicket;
}

ReadingStep Collection7731Scpi::ReadingInStep(quint64 ticket) const
{
    return m_reader.stepOf(ticket);
}

bool Collection7731Scpi::SettleReadings()
{
    // The confirming question and its identity test settle what the reader still holds.
    return m_reader.settle(confirmQuestion(), &ReplyNumber::isIdentity);
}

// Buffer, memory, Start and Stop each return false without any exchange.
bool Collection7731Scpi::ReadBuffer(QStringList&)
{
    return false;
}

bool Collection7731Scpi::ReadMemory(QStringList&)
{
    return false;
}

bool Collection7731Scpi::Start()
{
    return false;
}

bool Collection7731Scpi::Stop()
{
    return false;
}

bool Collection7731Scpi::SetAutoLog(bool on)
{
    // Sends 1 to switch the instrument's own logging on and 0 to switch it off.
    return setExchange(QStringLiteral("DATA:LOG:AUTO ") + (on ? QLatin1Char('1') : QLatin1Char('0')));
}

bool Collection7731Scpi::GetLogFiles(QStringList& names)
{
    QString countText;
    if (!query(QStringLiteral("MEM:LOG:NFIL?"), countText))
        return false;
    int count = 0;
    // The count reply must parse; a refused one is logged with at most its first 40 characters.
    if (!LogFileCount::parse(countText, count)) {
        qCWarning(lcInstruments) << "log file count refused:" << countText.left(40);
        return false;
    }
    // Names are asked by position from 1 and appended to whatever names already holds. A failing
    // query returns false and leaves the names gathered so far.
    for (int i = 1; i <= count; ++i) {
        QString name;
        if (!query(QStringLiteral("MEM:LOG:NAME? ") + QString::number(i), name))
            return false;
        names << name;
    }
    return true;
}

bool Collection7731Scpi::ReadLogFile(QString name)
{
    // The file name is quoted, and only the request is written; no answer is read here.
    return WriteData(QStringLiteral("MEM:LOG:READ? \"") + name + QStringLiteral("\"\r\n"));
}

bool Collection7731Scpi::EnableReferenceChannel()
{
    return false;
}

bool Collection7731Scpi::GetReferenceData(QString&)
{
    return false;
}

bool Collection7731Scpi::SetReferenceChannel(QString, QString, QString, QString, QString, QString,
                                             QString, QString, QString)
{
    return false;
}

bool Collection7731Scpi::resetAndKeep(const QList<Collection::Channel>& channels)
{
    // The reset goes out before the empty check, so an empty list still resets the instrument but
    // leaves the old Channels.
    if (!setExchange(QStringLiteral("*RST")))
        return false;
    if (channels.isEmpty())
        return false;
    Channels = channels;
    return true;
}

QStringList Collection7731Scpi::channelNumbers() const
{
    QStringList numbers;
    for (const Channel& c : Channels)
        numbers << c.Number;
    return numbers;
}

bool Collection7731Scpi::enableChannels()
{
    QStringList ones;
    // One "1" per kept channel, matching the channel list that follows.
    for (int i = 0; i < Channels.size(); ++i)
        ones << QStringLiteral("1");
    if (!setExchange(QStringLiteral("ROUT:CHAN:STAT ") + ones.join(QLatin1Char(','))
                     + ScpiProtocol::channelList(channelNumbers())))
        return false;
    // The fixed Timing wait follows only an acknowledged enable.
    Clock::instance().sleepMs(Timing::ScpiAfterEnableMs);
    return true;
}

bool Collection7731Scpi::openCsvHeader(const QString& path, QStringList& titles)
{
    // A file still open is not replaced; the call fails instead.
    if (CsvFile.isOpen())
        return false;
    // A row held back from an earlier file must not carry over into this one.
    m_keptRow.clear();
    CsvFile.setFileName(path);
    // An empty file fails and yields no titles.
    if (!CsvFile.open(QIODevice::ReadOnly | QIODevice::Text) || CsvFile.atEnd())
        return false;
    QByteArray header = CsvFile.readLine();
    // Line endings are chopped before splitting, so the last title has none.
    while (header.endsWith('\n') || header.endsWith('\r'))
        header.chop(1);
    titles = QString::fromUtf8(header).split(QLatin1Char(','));
    return true;
}

bool Collection7731Scpi::nextCsvRow(QByteArray& line, qint64& offset)
{
    if (!CsvFile.isOpen())
        return false;
    // A held-back row is handed out once, before reading on.
    if (!m_keptRow.isEmpty()) {
        line = m_keptRow;
        offset = m_keptRowOffset;
        m_keptRow.clear();
        return true;
    }
    if (CsvFile.atEnd())
        return false;
    // The offset is taken before readLine, so it marks the row's first byte.
    offset = CsvFile.pos();
    line = CsvFile.readLine();
    return true;
}
