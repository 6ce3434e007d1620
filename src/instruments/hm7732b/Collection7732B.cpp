/*
 * Drives the 7732B recorder through hex register frames and reads back its live and logged
 * readings. Capability lists come from Hm7732bModel, frame bodies and decoding from
 * Hm7732bProtocol, and every exchange goes through m_link, whose device address is learnt in Open;
 * without that address, requests fail without being sent. SetChannel stores the channel list that
 * later reads use to size and decode replies, so it has to run before ReadScan, FetchData or
 * ReadBuffer. Logged data is read by calling OpenCSV once and then GetCSVData once per sample
 * time, which walks the file forward row by row.
 */
#include "hm7732b/Collection7732B.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/NumberText.h"
#include "common/Timing.h"
#include "hexframe/HexFrame.h"
#include "hm7732b/Hm7732bModel.h"
#include "hm7732b/Hm7732bProtocol.h"
#include "logfile/LogLine.h"
#include "transport/ToolCommHost.h"

#include <QCoreApplication>
#include <QSet>

namespace P = Hm7732bProtocol;
namespace M = Hm7732bModel;
using Outcome = FrameExchange::Outcome;

namespace {
// 24 universal inputs plus two current inputs; also the fallback length of GetChannelList.
constexpr int kChannels = 26;
// How far a logged row may lie from the expected sample time, either way.
constexpr int kRowToleranceSeconds = 2;
// Marks that GetCSVData has not yet been given a request time since OpenCSV.
const QDateTime& unsetCsvTime()
{
    static const QDateTime t(QDate(1990, 1, 1), QTime(12, 1, 1));
    return t;
}
} // namespace

Collection7732B::Collection7732B()
    : m_link(host(), HexFrame::CrcOrder::LowFirst, FrameReader::Style::ByCrc)
{
}

Collection7732B::~Collection7732B() = default;

QString Collection7732B::Crc16(QString hexText)
{
    return HexFrame::crcText(hexText, HexFrame::CrcOrder::LowFirst);
}

quint32 Collection7732B::HexToUInt(QString text)
{
    return HexFrame::hexToUInt(text);
}

// ---- capability lists and channel check ----

QStringList Collection7732B::GetScanRateList() { return M::speeds(); }
QStringList Collection7732B::GetCommList() { return {QStringLiteral("串口"), QStringLiteral("网络")}; }
QStringList Collection7732B::GetCompensationList() { return M::compensationModes(); }
QStringList Collection7732B::GetUnitList(QString type) { return M::typeRow(type).units; }
QList<bool> Collection7732B::GetCoefficientFlags(QString range) { return M::coefficientFlags(range); }
QStringList Collection7732B::GetWireList(QString type) { return M::typeRow(type).wires; }
QStringList Collection7732B::GetRangeList(QString type) { return M::typeRow(type).ranges; }
int Collection7732B::GetChannelCount(QString) { return kChannels; }

// Only the two current inputs 125 and 126 are restricted to "直流电流"; every other number, valid or
// not, gets the universal list.
QStringList Collection7732B::GetTypeList(int channel)
{
    if (channel == 125 || channel == 126)
        return {QStringLiteral("直流电流")};
    return {QStringLiteral("铂电阻"), QStringLiteral("热敏电阻"), QStringLiteral("热电偶"),
            QStringLiteral("直流电压"), QStringLiteral("电阻"), QStringLiteral("频率")};
}

QStringList Collection7732B::GetChannelList(int count, QString)
{
    // Any count outside 1..26 falls back to 26. Numbers start at 101, so a count of 3 gives "101",
    // "102", "103".
    if (count < 1 || count > kChannels)
        count = kChannels;
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(101 + i);
    return out;
}

bool Collection7732B::CheckChannel(QList<Collection::Channel> channels, QString& error)
{
    if (channels.isEmpty()) {
        error = QStringLiteral("No Channel！");
        return false;
    }
    for (const Channel& c : channels) {
        // Checks run in this order for each channel, and the first failure names that channel and
        // stops.
        if (!GetTypeList(c.Number.toInt()).contains(c.Type)) { error = c.Number + QStringLiteral(":Type Error！"); return false; }
        if (!GetRangeList(c.Type).contains(c.Range)) { error = c.Number + QStringLiteral(":Range Error！"); return false; }
        if (!GetWireList(c.Type).contains(c.Wire)) { error = c.Number + QStringLiteral(":Wire Error！"); return false; }
        if (!GetUnitList(c.Type).contains(c.Unit)) { error = c.Number + QStringLiteral(":Unit Error！"); return false; }
    }
    QSet<QString> numbers, units;
    for (const Channel& c : channels) {
        numbers.insert(c.Number);
        units.insert(c.Unit);
    }
    const QString two = QStringLiteral("二线制");
    for (const Channel& c : channels) {
        const int n = c.Number.toInt();
        // A channel from 101 to 112 wired other than "二线制" needs its partner twelve numbers up.
        // Example: 103 set to three-wire while 115 is also configured fails with "115已被占用！".
        if (n <= 112 && c.Wire != two && numbers.contains(QString::number(n + 12))) {
            error = QString::number(n + 12) + QCoreApplication::translate("Collection7732B", "已被占用！");
            return false;
        }
        // The partner channels 113 to 124 may only be two-wire.
        if (n >= 113 && n <= 124 && c.Wire != two) {
            error = c.Number + QCoreApplication::translate("Collection7732B", "不能被设置为:")
                + QCoreApplication::translate("QObject", c.Wire.toUtf8().constData());
            return false;
        }
    }
    // At most two distinct units are allowed across all channels.
    if (units.size() >= 3) {
        error = QCoreApplication::translate("Collection7732B", "通道单位不许超过2个！");
        return false;
    }
    return true;
}

// ---- connection and requests ----

bool Collection7732B::write(const QString& body, int replyDigits, int sends)
{
    QString reply;
    // Sends the body and retries up to `sends` times; the reply is discarded, and without an
    // address nothing is sent.
    return m_link.hasAddress() && m_link.requestWithRetries(body, replyDigits, sends, reply);
}

bool Collection7732B::Open(QString mode, QString address, QString parameter)
{
    // A second Open while connected is refused rather than reconnecting.
    if (IsOpen())
        return false;
    if (!host().openWait(mode, address, parameter.toInt()))
        return false;
    QString reply;
    // Framed with only a CRC: it is sent before any device address is known.
    const QString frame = HexFrame::withCrc(QString::fromLatin1(P::OpenBody), HexFrame::CrcOrder::LowFirst);
    if (!m_link.send(frame) || !m_link.read(reply, P::OpenReplyDigits)) {
        // On a failed exchange the transport is closed again, so IsOpen stays false and Open can
        // be retried.
        host().requestClose();
        return false;
    }
    // The address is taken from hex digits 6 and 7, and only when the reply has the full expected
    // length.
    if (reply.size() == P::OpenReplyDigits)
        m_link.address = reply.mid(6, 2);
    return IsOpen();
}

bool Collection7732B::Close()
{
    return host().closeWait();
}

bool Collection7732B::WriteData(QString command)
{
    return m_link.send(command);
}

bool Collection7732B::ReadData(QString& reply)
{
    return m_link.read(reply);
}

bool Collection7732B::GetIDN(QString& id)
{
    // Without a learnt address the request would be malformed.
    QString reply;
    if (!m_link.hasAddress() || m_link.request(P::idnBody(), P::IdnReplyDigits, reply) != Outcome::Accepted)
        return false;
    // The identity is the 20 hex digits after the 6-digit reply header, ten bytes, with NUL
    // padding removed.
    QByteArray bytes = HexFrame::toBytes(reply.mid(6, 20));
    bytes.replace('\0', QByteArray());
    id = QString::fromLatin1(bytes);
    return true;
}

bool Collection7732B::SetTime(QDateTime time)
{
    return write(P::clockBody(time), 0, 3);
}

bool Collection7732B::SetScan(int interval, int)
{
    if (!m_link.hasAddress())
        return false;
    // Up to three attempts. A send failure ends at once; any other outcome that is not Accepted
    // waits Hm7732SetScanRetryMs and tries again. The count argument is not used.
    for (int i = 0; i < 3; ++i) {
        QString reply;
        const Outcome o = m_link.request(P::setScanBody(interval), P::SetScanReplyDigits, reply);
        if (o == Outcome::Accepted)
            return true;
        if (o == Outcome::SendFailed)
            return false;
        Clock::instance().sleepMs(Timing::Hm7732SetScanRetryMs);
    }
    return false;
}

bool Collection7732B::GetPointCount(int& count)
{
    QString reply;
    if (!m_link.hasAddress()
        || m_link.request(P::pointCountBody(), P::PointCountReplyDigits, reply) != Outcome::Accepted)
        return false;
    // The point count is the 8 hex digits that follow the 6-digit reply header.
    count = int(HexToUInt(reply.mid(6, 8)));
    return true;
}

bool Collection7732B::startStop(bool run)
{
    return write(P::startStopBody(run), P::StartStopReplyDigits, 3);
}

bool Collection7732B::Start() { return startStop(true); }
bool Collection7732B::Stop() { return startStop(false); }

bool Collection7732B::readValues(QStringList& values)
{
    values.clear();
    if (!m_link.hasAddress())
        return false;
    QString reply;
    // The expected reply length comes from ChannelCount, so before SetChannel it allows no channel
    // data at all.
    if (!m_link.requestWithRetries(P::readValuesBody(), P::readingReplyDigits(ChannelCount), 4, reply))
        return false;
    return P::decodeReadings(reply, Channels, values);
}

bool Collection7732B::ReadBuffer(QStringList& values) { return readValues(values); }
bool Collection7732B::ReadMemory(QStringList& values) { return readValues(values); }

bool Collection7732B::ReadScan(QStringList& values)
{
    values.clear();
    if (!m_link.hasAddress())
        return false;
    const int expected = P::readingReplyDigits(ChannelCount);
    const QString frame = m_link.frame(P::triggerBody());
    // Each trigger is followed by up to Hm7732ScanReads reads. A read that times out just reads
    // again, while a reply of the wrong shape breaks out to send the trigger afresh.
    for (int send = 0; send < Timing::Hm7732ScanSends; ++send) {
        if (!m_link.send(frame))
            return false;
        for (int read = 0; read < Timing::Hm7732ScanReads; ++read) {
            QString reply;
            if (!m_link.read(reply, expected))
                continue;
            if (!P::isScanReply(reply, ChannelCount))
                break;
            return P::decodeReadings(reply, Channels, values);
        }
    }
    return false;
}

bool Collection7732B::Trigger()
{
    return m_link.hasAddress() && m_link.send(m_link.frame(P::triggerBody()));
}

bool Collection7732B::FetchData(QStringList& values)
{
    values.clear();
    const int expected = P::readingReplyDigits(ChannelCount);
    // Reads only, for a reply to an earlier Trigger; a wrong-shaped reply ends the fetch at once
    // instead of reading on.
    for (int read = 0; read < Timing::Hm7732FetchReads; ++read) {
        QString reply;
        if (!m_link.read(reply, expected))
            continue;
        if (!P::isScanReply(reply, ChannelCount))
            return false;
        return P::decodeReadings(reply, Channels, values);
    }
    return false;
}

// These calls make no exchange: offset and auto-log report success, and the log-file and reference
// calls report failure.
bool Collection7732B::SetChannelOffset(QString, double) { return true; }
bool Collection7732B::SetAutoLog(bool) { return true; }
bool Collection7732B::GetLogFiles(QStringList&) { return false; }
bool Collection7732B::ReadLogFile(QString) { return false; }
bool Collection7732B::EnableReferenceChannel() { return false; }
bool Collection7732B::GetReferenceData(QString&) { return false; }
bool Collection7732B::SetReferenceChannel(QString, QString, QString, QString, QString, QString, QString,
                                          QString, QString)
{
    return false;
}

// ---- channel set-up ----

bool Collection7732B::setUpChannel(const Collection::Channel& c)
{
    // Both parts are built before anything is written, so a channel with bad settings sends
    // nothing.
    const std::optional<QString> coefficients = P::coefficientBody(c);
    const std::optional<quint16> word = P::channelWord(c);
    if (!coefficients || !word)
        return false;
    // An empty coefficient body means the type and range take no coefficients, and the write is
    // skipped.
    if (!coefficients->isEmpty() && !write(*coefficients, 0, 3))
        return false;
    if (!write(P::channelWordBody(c.Number.toInt(), *word), P::ChannelWordReplyDigits, 3))
        return false;
    // The NoScaling value of the MX_B_M factor skips the scaling write.
    if (c.MX_B_M == NoScaling)
        return true;
    return write(P::scalingBody(c.Number.toInt(), c.MX_B_M, c.MX_B_B), 0, 3);
}

bool Collection7732B::SetChannel(QString speed, QList<Collection::Channel> channels)
{
    if (channels.isEmpty())
        return false;
    // Acquisition is stopped and given Hm7732StopSettleMs before the speed and channels are
    // reconfigured.
    if (!Stop())
        return false;
    Clock::instance().sleepMs(Timing::Hm7732StopSettleMs);
    if (!write(P::speedBody(speed), P::SpeedReplyDigits, 4))
        return false;
    // Stored before the channels are written, so a failure part way through still leaves the new
    // list and count in place.
    Channels = channels;
    ChannelCount = channels.size();
    quint64 mask = 0;
    for (const Channel& c : channels) {
        // Channel 101 is bit 0 and 126 is bit 25; any number outside that range aborts the set-up.
        const std::optional<quint64> bit = P::maskBit(c.Number);
        if (!bit)
            return false;
        mask |= *bit;
        if (!setUpChannel(c))
            return false;
    }
    const Channel& first = channels.first();
    // Only the first channel's compensation mode decides whether a fixed cold-junction temperature
    // is sent.
    if (first.CompensationMode == QStringLiteral("固定冷端")) {
        const std::optional<QString> body = P::coldJunctionBody(first.CompensationValue);
        if (!body || !write(*body, P::ColdJunctionReplyDigits, 4))
            return false;
    }
    // The enable mask is written last, after every channel has been set up.
    return write(P::maskBody(mask), P::MaskReplyDigits, 3);
}

// ---- logged files ----

bool Collection7732B::SignJudge(QByteArray line)
{
    // The check-digit test on a log row, using the upper-case variant.
    return LogLine::checkOk(line, LogLine::Case::Upper);
}

bool Collection7732B::OpenCSV(QString path, QList<Collection::Channel> channels)
{
    CsvUnits.clear();
    CsvColumnFlags.clear();
    CsvFile.close();
    CsvFile.setFileName(path);
    // An empty file is refused as well as one that will not open.
    if (!CsvFile.open(QIODevice::ReadOnly | QIODevice::Text) || CsvFile.atEnd())
        return false;
    const QStringList titles = QString::fromUtf8(CsvFile.readLine()).trimmed().split(QLatin1Char(','));
    P::CsvHeader header;
    // Flags and units are stored even when the header does not match.
    const bool ok = P::mapHeader(titles, channels, header);
    CsvColumnFlags = header.flags;
    CsvUnits = header.units;
    if (!ok)
        return false;
    CsvFirst = true;
    CsvShift = 0;
    // Both times are set to the unset marker so that the first GetCSVData call seeds them from its
    // own time.
    CsvRowTime = CsvAskedTime = unsetCsvTime();
    return true;
}

bool Collection7732B::GetCSVData(QDateTime time, QStringList& values)
{
    values.clear();
    if (CsvRowTime == unsetCsvTime())
        CsvRowTime = CsvAskedTime = time;
    // The row expected now: the last row handed out, moved on by the caller's
    // step since. Computed afresh each call, so a call that found nothing does
    // not move the expectation a second time.
    CsvShift = int(CsvAskedTime.secsTo(time));
    // Example: a row at 10:00:00 was handed out for a request at 10:00:00; a request at 10:00:05
    // gives a shift of 5 and an expected time of 10:00:05.
    const QDateTime expected = CsvRowTime.addSecs(CsvShift);
    while (CsvFile.isOpen() && !CsvFile.atEnd()) {
        // Kept so that a row can be pushed back with seek or reported by its position.
        const qint64 rowStart = CsvFile.pos();
        const QByteArray line = CsvFile.readLine();
        if (!SignJudge(line)) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("SignJudge:") + QString::fromUtf8(line);
            refuseCsvRow(CsvFault::CheckDigits, rowStart, line);
            return false;
        }
        const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char(','));
        // A row with fewer fields than the header has columns is refused.
        if (fields.size() < CsvColumnFlags.size()) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("CVSChannelState:") + QString::number(fields.size());
            refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        const QDateTime rowTime = QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        noteCsvRow(rowTime);
        // Seconds from the expected time to the row time, negative for an early row; 0 for an
        // invalid time, which is then refused.
        const qint64 ahead = rowTime.isValid() ? expected.secsTo(rowTime) : 0;
        // The first row after OpenCSV may be at most 1 s late; later rows may be up to
        // kRowToleranceSeconds late.
        if (!rowTime.isValid() || ahead > (CsvFirst ? 1 : kRowToleranceSeconds)) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("time:") + fields[0];
            // A row too far ahead is the sample of a later call: leave it
            // there, or every call after a gap in the log would fail too.
            if (rowTime.isValid())
                CsvFile.seek(rowStart);
            else
                refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        // Before the first row has been handed out, rows more than 1 s early are skipped.
        if (CsvFirst && ahead < -1)
            continue;
        // Rows well before the expected time belong to samples the caller
        // stepped over; handing one out would shift the values in time.
        if (!CsvFirst && ahead < -kRowToleranceSeconds)
            continue;
        // An early row is skipped while the next row is still not later than
        // the expected time (the instrument logged faster than asked).
        if (ahead < 0 && nextRowNotAfter(expected))
            continue;
        QStringList out;
        for (int i = 0; i < CsvColumnFlags.size(); ++i) {
            if (!CsvColumnFlags[i])
                continue;
            double v = 0;
            if (!NumberText::extract(fields[i], v)) {
                qCDebug(lcInstruments).noquote() << QStringLiteral("no number in log value:") << fields[i];
                refuseCsvRow(CsvFault::NotNumber, rowStart, line, fields[i]);
                return false;
            }
            // Each value is scaled by its column's unit and written with 6 significant digits, not
            // the 6 decimals of live readings.
            out << QString::number(P::scaleByUnit(v, CsvUnits.value(i)), 'g', 6);
        }
        // The expectation only moves when a row is actually handed out.
        CsvFirst = false;
        CsvRowTime = rowTime;
        CsvAskedTime = time;
        values = out;
        return true;
    }
    // End of file or a closed file gives no values.
    return false;
}

bool Collection7732B::nextRowNotAfter(const QDateTime& expected)
{
    // Peeks at the next row and restores the position, so the caller's current row is still the
    // one it reads next.
    const qint64 pos = CsvFile.pos();
    const QByteArray next = CsvFile.readLine();
    CsvFile.seek(pos);
    // A next row that fails its check digits counts as later, so the current early row is used.
    if (!SignJudge(next))
        return false;
    const QDateTime t = QDateTime::fromString(QString::fromUtf8(next).section(QLatin1Char(','), 0, 0),
                                              QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return t.isValid() && t <= expected;
}

bool Collection7732B::CloseCSV()
{
    CsvFile.close();
    // After a close, the next OpenCSV sets CsvFirst again.
    CsvFirst = false;
    return true;
}
