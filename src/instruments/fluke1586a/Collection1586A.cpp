#include "fluke1586a/Collection1586A.h"
#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "logfile/LogFileCount.h"

#include "fluke1586a/Fluke1586ACapabilities.h"
#include "fluke1586a/Fluke1586ALogFormat.h"
#include "fluke1586a/Fluke1586AProtocol.h"
#include "transport/ToolCommHost.h"

#include <QSet>

#include <algorithm>

Collection1586A::Collection1586A()
    : m_reader(host())
{
}

Collection1586A::~Collection1586A() = default;

QStringList Collection1586A::GetScanRateList() { return Fluke1586ACapabilities::scanRates(); }
QStringList Collection1586A::GetCommList() { return Fluke1586ACapabilities::transports(); }
QStringList Collection1586A::GetCompensationList() { return Fluke1586ACapabilities::compensations(); }
QStringList Collection1586A::GetUnitList(QString) { return Fluke1586ACapabilities::units(); }
QList<bool> Collection1586A::GetCoefficientFlags(QString range) { return Fluke1586ACapabilities::coefficientFlags(range); }
QStringList Collection1586A::GetWireList(QString type) { return Fluke1586ACapabilities::wires(type); }
QStringList Collection1586A::GetTypeList(int channel) { return Fluke1586ACapabilities::typesOnChannel(channel); }
QStringList Collection1586A::GetRangeList(QString type) { return Fluke1586ACapabilities::ranges(type); }

QStringList Collection1586A::GetChannelList(int count, QString modules)
{
    return Fluke1586ACapabilities::channels(count, modules);
}

int Collection1586A::GetChannelCount(QString modules)
{
    return Fluke1586ACapabilities::channelCount(modules);
}

bool Collection1586A::CheckChannel(QList<Collection::Channel> channels, QString& error)
{
    return Fluke1586ACapabilities::checkChannels(channels, error);
}

bool Collection1586A::Open(QString mode, QString address, QString parameter)
{
    m_unanswered = false;
    return host().openWait(mode, address, parameter.toInt(nullptr, 10));
}

bool Collection1586A::Close()
{
    return host().closeWait();
}

bool Collection1586A::WriteData(QString command)
{
    m_readCount = Count();
    return m_reader.writeCommand(command);
}

bool Collection1586A::ReadData(QString& reply)
{
    return m_reader.readLine(reply);
}

bool Collection1586A::ReadDataEnded() const
{
    return m_reader.endedByEmptyLine();
}

QString Collection1586A::ReadDataFailure() const
{
    return TextLineReader::failureText(m_reader.lastFailure());
}

bool Collection1586A::writeAll(const QStringList& commands)
{
    for (const QString& command : commands) {
        if (!WriteData(command))
            return false;
    }
    return true;
}

bool Collection1586A::GetIDN(QString& id)
{
    if (!WriteData(QStringLiteral("*IDN?\r\n")))
        return false;
    QString reply;
    if (!ReadData(reply))
        return false;
    id = reply;
    return Fluke1586AProtocol::isIdentity(reply);
}

bool Collection1586A::SetTime(QDateTime time)
{
    return writeAll(Fluke1586AProtocol::clockCommands(time));
}

bool Collection1586A::SetScan(int interval, int count)
{
    return writeAll(Fluke1586AProtocol::scanSetupCommands(interval, count));
}

bool Collection1586A::GetPointCount(int& count)
{
    // A question just went unanswered on this link: the count fails as the
    // one after an unanswered read always did, and a reconnection decides.
    if (m_unanswered) {
        m_unanswered = false;
        return false;
    }
    if (!WriteData(QStringLiteral("DATA:POIN?\r\n")))
        return false;
    // A line was waiting where no answer was due: the exchange before this
    // one was out of step, and so is the link until a reconnection shows
    // otherwise.
    if (m_reader.foundUnread())
        return false;
    QString reply;
    if (!ReadData(reply))
        return false;
    // A reply that is not a count is a failed read, not an empty memory:
    // a line of noise, or a reading the question met on its way.
    if (!Fluke1586AProtocol::pointCount(reply, count)) {
        qCWarning(lcInstruments).noquote() << "scan count refused:" << reply.left(40);
        return false;
    }
    return true;
}

bool Collection1586A::GetScanState(ScanState& state)
{
    QStringList replies;
    for (const QString& query : Fluke1586AProtocol::scanSettingQueries()) {
        QString reply;
        if (!WriteData(query) || !ReadData(reply))
            return false;
        replies << reply;
    }
    if (!Fluke1586AProtocol::scanSettings(replies, state))
        return false;
    // Asked last: a scan taken while the settings were read is counted.
    return GetPointCount(state.held);
}

Collection::SetUpCheck Collection1586A::CheckSetUp(QString speed, QList<Collection::Channel> channels, int)
{
    // What SetChannel sends for these channels; a list it refuses was never
    // set up.
    if (channels.isEmpty())
        return SetUpCheck::Differs;
    QStringList commands{Fluke1586AProtocol::rateCommand(speed)};
    QSet<QString> scanned;
    if (channels.first().CompensationMode == QStringLiteral("外部补偿")) {
        Collection::Channel junction;
        QStringList sent;
        if (!Fluke1586AProtocol::junctionChannel(channels.first().CompensationValue, junction)
            || !Fluke1586AProtocol::channelCommands(junction, sent))
            return SetUpCheck::Differs;
        commands << sent;
        scanned.insert(junction.Number);
    }
    for (const Collection::Channel& channel : qAsConst(channels)) {
        QStringList sent;
        if (!Fluke1586AProtocol::channelCommands(channel, sent))
            return SetUpCheck::Differs;
        commands << sent;
        scanned.insert(channel.Number);
    }
    // Logging switched at the instrument changes no reading, yet leaves it
    // other than the run set it up, as any other setting changed there.
    if (m_autoLog)
        commands << Fluke1586AProtocol::autoLogCommand(*m_autoLog);
    // An answer out of step (a stray line taken for it, the true one then
    // taken for the next question) would make a changed setting read back
    // as set, or a kept one as changed: such a read-back tells nothing, as
    // an unanswered one tells nothing, and the reconnection fails to be
    // tried again. Setting up on its word would clear the scans the
    // instrument held through the outage.
    bool holds = true;
    for (const Fluke1586AProtocol::ReadBack& check : Fluke1586AProtocol::readBacks(commands)) {
        QString reply;
        if (!askBack(check.query, reply))
            return SetUpCheck::NoAnswer;
        if (!Fluke1586AProtocol::answerShows(check, reply)) {
            holds = false;
            break;
        }
    }
    // A channel switched on beside the run's adds its reading to every
    // scan: each channel of the front input and of the modules the run's
    // channels lie on is asked whether it scans. A scan with a part too
    // many (a channel of another module) is refused when it is read.
    if (holds) {
        constexpr int kChannelsPerModule = 22;
        QList<int> modules;
        for (const QString& number : qAsConst(scanned)) {
            const int module = number.toInt() / 100;
            if (module > 0 && !modules.contains(module))
                modules << module;
        }
        std::sort(modules.begin(), modules.end());
        QStringList others;
        if (!scanned.contains(QStringLiteral("001")) && !ReferenceEnabled)
            others << QStringLiteral("001");
        for (const int module : qAsConst(modules)) {
            for (int c = 1; c <= kChannelsPerModule; ++c) {
                const QString number = QString::number(module * 100 + c);
                if (!scanned.contains(number))
                    others << number;
            }
        }
        for (const QString& number : qAsConst(others)) {
            QString state;
            if (!askBack(QStringLiteral("ROUT:CHAN:STAT? (@%1)\r\n").arg(number), state))
                return SetUpCheck::NoAnswer;
            if (state.trimmed() != QLatin1String("0")) {
                holds = false;
                break;
            }
        }
    }
    if (!readBackInStep())
        return SetUpCheck::NoAnswer;
    return holds ? SetUpCheck::Holds : SetUpCheck::Differs;
}

bool Collection1586A::askBack(const QString& query, QString& reply)
{
    if (!WriteData(query))
        return false;
    // A line was waiting: an answer before this one was another line's.
    if (m_reader.foundUnread())
        return false;
    return ReadData(reply);
}

bool Collection1586A::readBackInStep()
{
    // The last answer may have been a stray line with the true one still
    // to come, which then comes before the answer to a question asked at
    // once. Its answer must be one no read-back answer passes for: the
    // count would not do, for a state reads back as "0" or "1".
    // Unanswered, the link went or fell silent, and the set-up is unknown.
    return m_reader.confirmInStep(QStringLiteral("*IDN?\r\n"), &Fluke1586AProtocol::isIdentity, ConfirmReplyAttempts);
}

bool Collection1586A::readReading(int attempts, QStringList& values, Count* proof)
{
    // Lines were waiting when the question went out: which line answers it
    // is unknown, and the count that led to it may have been another's.
    if (m_reader.foundUnread())
        return scanMissed();
    QString reply;
    bool got = false;
    // Read again only where the answer may still come (a slow scan): a
    // line refused (it stopped and went on, overflowed or ran too long) was
    // the answer, and each read after it would wait its whole time for
    // nothing.
    for (int i = 0; i < attempts && !got; ++i) {
        got = ReadData(reply);
        const TextLineReader::Failure failure = m_reader.lastFailure();
        if (!got && failure != TextLineReader::Failure::TimedOut && failure != TextLineReader::Failure::EmptyLine)
            break;
    }
    if (!got)
        return scanMissed();
    // Only a reply with a value for every part the instrument was set up to
    // scan, each one a value, is a scan: anything else (noise, a reply cut
    // and finished by another's tail) is a failed read.
    const int parts = m_scanChannels < 0 ? -1 : m_scanChannels + (ReferenceEnabled ? 1 : 0) + (ExternalJunction ? 1 : 0);
    if (!Fluke1586AProtocol::isReading(reply, parts)) {
        qCWarning(lcInstruments).noquote() << "reading of" << parts << "parts refused:" << reply.left(80);
        return scanMissed();
    }
    // A stray line (a late reply, one sent twice) that came before the
    // answer would pass for it, and the true answer would follow it. So the
    // reading is held until the next exchange shows the link in step: a
    // count, asked at once, whose answer comes after every line the
    // instrument still owed, and which no reading (a number with a decimal
    // point or an exponent, or a mark) passes for.
    // A count that never comes proves nothing: the link went or fell
    // silent, maybe with the true answer, and the reading is a failed read.
    int count = 0;
    const qint64 sentMs = Clock::instance().monotonicMs();
    if (!m_reader.confirmInStep(QStringLiteral("DATA:POIN?\r\n"), [&count](const QString& line) {
            return Fluke1586AProtocol::pointCount(line, count);
        }, std::min(attempts, ConfirmReplyAttempts))) {
        m_unanswered = m_reader.lastFailure() == TextLineReader::Failure::TimedOut
                       || m_reader.lastFailure() == TextLineReader::Failure::LinkDown;
        return scanMissed();
    }
    values = Fluke1586AProtocol::splitReading(reply, ReferenceEnabled, ExternalJunction, &ReferenceData);
    ++m_lastTicket;
    if (proof)
        *proof = {count, sentMs, Clock::instance().monotonicMs()};
    return true;
}

quint64 Collection1586A::LastReadingTicket() const
{
    return m_lastTicket;
}

ReadingStep Collection1586A::ReadingInStep(quint64 ticket) const
{
    return ticket != 0 && ticket <= m_lastTicket ? ReadingStep::Confirmed : ReadingStep::Refuted;
}

bool Collection1586A::scanMissed()
{
    // The reference belongs to the scan that was missed; keeping the one
    // before would hand out an old temperature as a new one.
    ReferenceData.clear();
    return false;
}

bool Collection1586A::ReadScan(QStringList& values)
{
    if (!WriteData(QStringLiteral("READ?\r\n")))
        return scanMissed();
    return readReading(ScanReplyAttempts, values);
}

bool Collection1586A::Trigger()
{
    return WriteData(QStringLiteral("READ?\r\n"));
}

bool Collection1586A::FetchData(QStringList& values)
{
    return readReading(ScanReplyAttempts, values);
}

bool Collection1586A::ReadBuffer(QStringList& values)
{
    if (!WriteData(QStringLiteral("DATA?\r\n")))
        return scanMissed();
    return readReading(1, values);
}

bool Collection1586A::ReadMemory(QStringList& values)
{
    // "DATA:READ?" answers the oldest scan and takes it off the memory; the
    // count asked right after it proves the answer the instrument's own and
    // tells what the memory still holds. A link that goes before that proof
    // leaves unknown whether the question got there: the reconnection's
    // counts tell whether the scan went, and one gone unproved is a gap.
    if (!WriteData(QStringLiteral("DATA:READ?\r\n")))
        return scanMissed();
    Count count;
    if (!readReading(1, values, &count))
        return false;
    m_readCount = count;
    return true;
}

bool Collection1586A::ReadMemoryCount(int& held, qint64& sentMs, qint64& answeredMs)
{
    if (m_readCount.held < 0)
        return false;
    held = m_readCount.held;
    sentMs = m_readCount.sentMs;
    answeredMs = m_readCount.answeredMs;
    m_readCount = Count();
    return true;
}

bool Collection1586A::Start()
{
    return WriteData(QStringLiteral("INIT\r\n"));
}

bool Collection1586A::Stop()
{
    return WriteData(QStringLiteral("ABOR\r\n"));
}

bool Collection1586A::ConfigureChannel(const Collection::Channel& channel)
{
    QStringList commands;
    if (!Fluke1586AProtocol::channelCommands(channel, commands))
        return false;
    return writeAll(commands);
}

bool Collection1586A::SetChannel(QString speed, QList<Collection::Channel> channels)
{
    // Whatever the reset leaves of the logging, this set-up has not sent it.
    m_autoLog.reset();
    if (!WriteData(QStringLiteral("*RST\r\n")))
        return false;
    if (!WriteData(Fluke1586AProtocol::rateCommand(speed)))
        return false;
    // The reset dropped any junction of an earlier configuration, so the flag
    // follows this configuration only; a stale flag would shift every value.
    ExternalJunction = !channels.isEmpty() && channels.first().CompensationMode == QStringLiteral("外部补偿");
    m_scanChannels = channels.size();
    if (ExternalJunction) {
        Collection::Channel junction;
        if (!Fluke1586AProtocol::junctionChannel(channels.first().CompensationValue, junction))
            return false;
        if (!ConfigureChannel(junction))
            return false;
    }
    if (channels.isEmpty())
        return false;
    for (const Collection::Channel& channel : qAsConst(channels)) {
        if (!ConfigureChannel(channel))
            return false;
    }
    return true;
}

bool Collection1586A::SetChannelOffset(QString, double)
{
    return true;
}

bool Collection1586A::GetLogFiles(QStringList& names)
{
    if (!WriteData(Fluke1586AProtocol::logCountQuery()))
        return false;
    QString reply;
    if (!ReadData(reply))
        return false;
    // A count that is no number is a failed read, not an empty memory.
    int count = 0;
    if (!LogFileCount::parse(reply, count)) {
        qCWarning(lcInstruments) << "log file count refused:" << reply.left(40);
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        if (!WriteData(Fluke1586AProtocol::logNameQuery(i)))
            return false;
        QString name;
        if (!ReadData(name))
            return false;
        names << name;
    }
    return true;
}

bool Collection1586A::ReadLogFile(QString name)
{
    return WriteData(Fluke1586AProtocol::logReadCommand(name));
}

bool Collection1586A::SetAutoLog(bool on)
{
    // Asked for, whether or not it got there: a read-back that finds
    // otherwise sets it up again.
    m_autoLog = on;
    return WriteData(Fluke1586AProtocol::autoLogCommand(on));
}

bool Collection1586A::OpenCSV(QString path, QList<Collection::Channel> channels)
{
    QStringList numbers;
    for (const Collection::Channel& c : qAsConst(channels))
        numbers << c.Number;
    CsvColumnFlags.clear();
    m_csvAhead.clear();
    m_csvAheadOffsets.clear();
    if (CsvFile.isOpen())
        CsvFile.close();
    CsvFile.setFileName(path);
    if (!CsvFile.open(QIODevice::ReadOnly | QIODevice::Text) || CsvFile.atEnd())
        return false;
    const QString header = QString::fromUtf8(CsvFile.readLine()).remove(QLatin1Char('\n'));
    return Fluke1586ALogFormat::mapHeader(header, numbers, CsvColumnFlags);
}

bool Collection1586A::GetCSVData(QDateTime time, QStringList& values)
{
    values.clear();
    if (!CsvFile.isOpen())
        return false;
    // The nearest record within the window wins, and it stays for the next
    // call: taking the first one in the window, or consuming the one taken,
    // would give a neighbour's readings to this time and, after a missing
    // record, to every later time as well.
    int best = -1;
    qint64 bestDistance = 0;
    for (int i = 0;; ++i) {
        if (i == m_csvAhead.size()) {
            if (CsvFile.atEnd())
                break;
            m_csvAheadOffsets << CsvFile.pos();
            QString line = QString::fromUtf8(CsvFile.readLine());
            line.remove(QLatin1Char('\n'));
            line.remove(QLatin1Char('\r'));
            m_csvAhead << line;
        }
        const QStringList fields = m_csvAhead.at(i).split(QLatin1Char(','));
        const QDateTime stamp =
            fields.size() < CsvColumnFlags.size() ? QDateTime() : Fluke1586ALogFormat::recordTime(fields);
        if (!stamp.isValid()) {
            refuseCsvRow(CsvFault::Malformed, m_csvAheadOffsets.at(i), m_csvAhead.at(i).toUtf8());
            return false;
        }
        noteCsvRow(stamp);
        const qint64 late = time.msecsTo(stamp);
        if (late > Fluke1586ALogFormat::MatchWindowMs)
            break;
        if (late < -Fluke1586ALogFormat::MatchWindowMs) {
            // Too early for this time and so for every later one.
            if (best < 0) {
                m_csvAhead.removeAt(i);
                m_csvAheadOffsets.removeAt(i--);
            }
            continue;
        }
        if (best >= 0 && qAbs(late) >= bestDistance)
            break;
        best = i;
        bestDistance = qAbs(late);
    }
    if (best < 0)
        return false;
    // Records before the one taken are passed over.
    m_csvAhead.erase(m_csvAhead.begin(), m_csvAhead.begin() + best);
    m_csvAheadOffsets.erase(m_csvAheadOffsets.begin(), m_csvAheadOffsets.begin() + best);
    values = Fluke1586ALogFormat::selectedValues(m_csvAhead.first().split(QLatin1Char(',')), CsvColumnFlags);
    return true;
}

bool Collection1586A::EnableReferenceChannel()
{
    ReferenceEnabled = true;
    return true;
}

bool Collection1586A::GetReferenceData(QString& value)
{
    value = ReferenceData;
    return true;
}

bool Collection1586A::SetReferenceChannel(QString range, QString wire, QString A_C0, QString B_C1, QString C_C2,
                                          QString D_C3, QString R0_C4, QString A4_C5, QString B4_C6)
{
    return ConfigureChannel(Fluke1586AProtocol::referenceChannel(
        range, wire, {A_C0, B_C1, C_C2, D_C3, R0_C4, A4_C5, B4_C6}));
}
