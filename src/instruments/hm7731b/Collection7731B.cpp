/*
 * Implements the 7731B operations over a FrameExchange that finds replies by CRC alone, high byte
 * first, on the host the Collection base provides. Open learns the instrument's address, and
 * settings and scans also need a positive Capacity, which ready() checks. Operations the
 * instrument lacks return fixed results. A second path reads logged values from a CSV file:
 * OpenCSV maps the header to the wanted channels, and GetCSVData walks the rows forward, one asked
 * time per call.
 */
#include "hm7731b/Collection7731B.h"

#include "hexframe/HexFrame.h"
#include "hm7731b/Hm7731bProtocol.h"
#include "logfile/LogLine.h"
#include "transport/ToolCommHost.h"

#include <QFile>
#include <QSet>

namespace P = Hm7731bProtocol;

namespace {
constexpr int kChannels = 16;
constexpr int kFourWireChannels = 8;
// Each scan is asked up to 4 times. Settings are sent up to 4 times, and clock and factor writes
// up to 3 times.
constexpr int kScanAttempts = 4;
constexpr int kSettingSends = 4;
constexpr int kWriteSends = 3;
} // namespace

Collection7731B::Collection7731B()
    : m_link(host(), HexFrame::CrcOrder::HighFirst, FrameReader::Style::ByCrc)
{
}

Collection7731B::~Collection7731B() = default;

QString Collection7731B::Crc16(QString hexText)
{
    return HexFrame::crcText(hexText, HexFrame::CrcOrder::HighFirst);
}

QStringList Collection7731B::GetScanRateList() { return {QStringLiteral("慢速")}; }
QStringList Collection7731B::GetCommList() { return {QStringLiteral("串口"), QStringLiteral("网络")}; }
QStringList Collection7731B::GetCompensationList() { return {QStringLiteral("内部补偿")}; }

QList<bool> Collection7731B::GetCoefficientFlags(QString range)
{
    //                       A      B      C      D      R0     A4     B4
    if (range == QLatin1String("R(T)"))  return {true, true, true, true, false, false, false};
    if (range == QLatin1String("PT385")) return {false, false, false, false, true, false, false};
    if (range == QLatin1String("ITS90")) return {true, true, true, false, true, true, true};
    // Any other range asks for no coefficients.
    return {false, false, false, false, false, false, false};
}

QStringList Collection7731B::GetChannelList(int count, QString)
{
    // A count outside 1 to 16 gives all 16. GetChannelList(3, ...) gives 101, 102, 103, and
    // GetChannelList(0, ...) gives 101 to 116.
    if (count < 1 || count > kChannels)
        count = kChannels;
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(101 + i);
    return out;
}

int Collection7731B::GetChannelCount(QString) { return kChannels; }

double Collection7731B::GetScanTime(QString speed, QList<Collection::Channel> channels)
{
    // An unknown speed name counts as the slow one.
    const double perChannel = speed == QStringLiteral("快速") ? 0.01 : speed == QStringLiteral("中速") ? 0.075 : 0.15;
    const bool twoWire = channels.isEmpty() || channels.first().Wire == QStringLiteral("二线制");
    // Slow and four-wire gives 0.15 × 8 = 1.2; slow and two-wire gives 0.15 × 16 = 2.4. An empty
    // channel list counts as two-wire.
    return perChannel * (twoWire ? kChannels : kFourWireChannels);
}

bool Collection7731B::CheckChannel(QList<Collection::Channel> channels, QString& error)
{
    if (channels.isEmpty()) {
        error = tr("通道未设置！");
        return false;
    }
    const bool twoWire = channels.first().Wire == QStringLiteral("二线制");
    QSet<QString> units;
    for (const Channel& c : channels) {
        // The first channel's wiring decides for all channels. With four-wire, "109" and above are
        // refused.
        if (c.Number.toInt() >= 101 + kFourWireChannels && !twoWire) {
            error = tr("四线制下通道编号超限！");
            return false;
        }
        units.insert(c.Unit);
    }
    // All channels must share one unit.
    if (units.size() > 1) {
        error = tr("单位不许超过1个！");
        return false;
    }
    return true;
}

bool Collection7731B::Open(QString mode, QString address, QString parameter)
{
    if (IsOpen())
        return false;
    if (!host().openWait(mode, address, parameter.toInt()))
        return false;
    QString reply;
    if (!m_link.send(QString::fromLatin1(P::OpenFrame)) || !m_link.read(reply, P::OpenReplyDigits)) {
        host().requestClose();
        return false;
    }
    // A reply of any other length leaves the address unlearnt, so later requests refuse.
    if (reply.size() == P::OpenReplyDigits)
        m_link.address = reply.mid(6, 2);
    return IsOpen();
}

bool Collection7731B::Close()
{
    if (!IsOpen())
        return false;
    // Only asks the host to close and does not wait. True means the request was made.
    host().requestClose();
    return true;
}

bool Collection7731B::WriteData(QString command)
{
    return m_link.send(command);
}

bool Collection7731B::ReadData(QString& reply)
{
    return m_link.read(reply);
}

bool Collection7731B::GetIDN(QString& id)
{
    // Without a learnt address a request would be malformed.
    if (!m_link.hasAddress())
        return false;
    QString reply;
    if (m_link.request(P::idnBody(), P::IdnReplyDigits, reply) != FrameExchange::Outcome::Accepted)
        return false;
    id = P::decodeIdn(reply);
    return true;
}

bool Collection7731B::SetTime(QDateTime time)
{
    if (!m_link.hasAddress())
        return false;
    QString reply;
    // With an expected length of 0, the reader accepts a CRC match once a poll brings no further
    // bytes.
    return m_link.requestWithRetries(P::clockBody(time), 0, kWriteSends, reply);
}

bool Collection7731B::writeFactors(const Collection::Channel& c)
{
    if (!ready())
        return false;
    // Channels without scaling write nothing and count as done.
    if (c.MX_B_M == NoScaling)
        return true;
    QString reply;
    // The channel index starts at 0 for "101".
    return m_link.requestWithRetries(P::factorBody(c.Number.toInt() - 101, c.MX_B_M, c.MX_B_B), 0,
                                     kWriteSends, reply);
}

bool Collection7731B::writeSpeed(const QString& speed)
{
    QString reply;
    return ready() && m_link.requestWithRetries(P::speedBody(speed), P::WriteOneReplyDigits, kSettingSends, reply);
}

bool Collection7731B::writeThermocouple(const QString& type)
{
    QString reply;
    return ready()
           && m_link.requestWithRetries(P::thermocoupleBody(type), P::WriteOneReplyDigits, kSettingSends, reply);
}

bool Collection7731B::ReadScan(QStringList& values)
{
    if (!ready())
        return false;
    // Cleared first, so a failed scan leaves the list empty.
    values.clear();
    // An accepted reply that decodeScan refuses ends the call at once. Only unaccepted replies use
    // further attempts.
    for (int attempt = 0; attempt < kScanAttempts; ++attempt) {
        QString reply;
        // A failed send counts as one of the attempts here: a scan may be
        // retried after the link came back.
        if (m_link.request(P::scanBody(TemperatureMode, Capacity), P::scanReplyDigits(Capacity), reply)
            == FrameExchange::Outcome::Accepted)
            return P::decodeScan(reply, Enabled, values);
    }
    return false;
}

bool Collection7731B::FetchData(QStringList& values) { return ReadScan(values); }
// These operations do nothing. Those returning true count as done, and those returning false as
// unsupported.
bool Collection7731B::SetScan(int, int) { return true; }
bool Collection7731B::GetPointCount(int&) { return false; }
bool Collection7731B::Trigger() { return true; }
bool Collection7731B::ReadBuffer(QStringList&) { return false; }
bool Collection7731B::ReadMemory(QStringList&) { return false; }
bool Collection7731B::Start() { return false; }
bool Collection7731B::Stop() { return false; }
bool Collection7731B::SetChannelOffset(QString, double) { return true; }
bool Collection7731B::GetLogFiles(QStringList&) { return false; }
bool Collection7731B::ReadLogFile(QString) { return false; }
bool Collection7731B::SetAutoLog(bool) { return true; }
bool Collection7731B::EnableReferenceChannel() { return false; }
bool Collection7731B::GetReferenceData(QString&) { return false; }
bool Collection7731B::SetReferenceChannel(QString, QString, QString, QString, QString, QString, QString,
                                          QString, QString)
{
    return false;
}

bool Collection7731B::OpenCSV(QString path, QList<Collection::Channel> channels)
{
    QStringList numbers;
    for (const Channel& c : channels)
        numbers << c.Number;
    CsvColumnFlags.clear();
    if (CsvFile.isOpen())
        return false;
    CsvFile.setFileName(path);
    // An empty file has no header and is refused.
    if (!CsvFile.open(QIODevice::ReadOnly | QIODevice::Text) || CsvFile.atEnd())
        return false;
    QByteArray header = CsvFile.readLine();
    // Strips LF and CRLF endings before the header is split at commas.
    while (header.endsWith('\n') || header.endsWith('\r'))
        header.chop(1);
    return P::mapHeader(QString::fromUtf8(header).split(QLatin1Char(',')), numbers, CsvColumnFlags);
}

bool Collection7731B::GetCSVData(QDateTime time, QStringList& values)
{
    values.clear();
    QStringList held;
    bool haveHeld = false;
    while (CsvFile.isOpen() && !CsvFile.atEnd()) {
        // Kept so that a row belonging to the next asked time can be read again.
        const qint64 rowStart = CsvFile.pos();
        const QByteArray line = CsvFile.readLine();
        // A row whose check fails is reported with its start offset and ends the call with false.
        if (!LogLine::checkOk(line, LogLine::Case::Upper)) {
            refuseCsvRow(CsvFault::CheckDigits, rowStart, line);
            return false;
        }
        const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char(','));
        // A row with fewer fields than mapped columns gets no time. This refuses the row and also
        // keeps fields[i] below in range.
        const QDateTime rowTime = fields.size() < CsvColumnFlags.size()
            ? QDateTime()
            : QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!rowTime.isValid()) {
            refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        noteCsvRow(rowTime);
        QStringList rowValues;
        for (int i = 0; i < CsvColumnFlags.size(); ++i)
            if (CsvColumnFlags[i])
                rowValues << fields[i];
        // TooEarly rows are skipped. Each Candidate replaces the one held, so the latest candidate
        // wins. A Match is returned at once.
        switch (P::fitRow(rowTime, time)) {
        case P::RowFit::TooEarly:
            break;
        case P::RowFit::Candidate:
            held = rowValues;
            haveHeld = true;
            break;
        case P::RowFit::Match:
            values = rowValues;
            return true;
        case P::RowFit::Past:
            // The row past the asked time is the next call's candidate:
            // consumed here, a log whose rows lie 1 or 2 s before the asked
            // times would lose every sample after the first.
            CsvFile.seek(rowStart);
            // With no candidate held, the asked time has no sample, and the past row stays unread
            // for the next call.
            if (!haveHeld)
                return false;
            values = held;
            return true;
        }
    }
    // The last row of the log may lie 1 or 2 s before the last asked time.
    if (haveHeld)
        values = held;
    return haveHeld;
}
