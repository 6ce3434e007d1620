/*
 * Models the 7731B-VS on the shared SCPI base: 68 thermocouple channels and one pressure channel.
 * After a reset, its set-up writes the thermocouple type, per-channel scaling and voltage flags,
 * then enables the channels. Closing first unlocks the front panel. CSV reading follows the HT
 * model's, but it checks each line with SignJudge before parsing and gives a maxima row no special
 * treatment.
 */
#include "hm7731scpi/Collection7731B_VS.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/NumberText.h"
#include "common/Timing.h"
#include "hm7731scpi/ScpiProtocol.h"
#include "logfile/LogLine.h"
#include "transport/ToolCommHost.h"

namespace {
const QStringList kUnits = {QStringLiteral("℃"), QStringLiteral("Pa"), QStringLiteral("KPa"),
                            QStringLiteral("mV"), QStringLiteral("V")};
const QStringList kThermocouples = {"B", "E", "J", "K", "N", "R", "S", "T"};
const QString kTc = QStringLiteral("热电偶");
const QString kPressure = QStringLiteral("压力");
constexpr int kChannels = 69;
} // namespace

Collection7731B_VS::Collection7731B_VS() = default;

QStringList Collection7731B_VS::GetUnitList(QString type)
{
    if (type == kTc)
        return {QStringLiteral("℃"), QStringLiteral("mV"), QStringLiteral("V")};
    if (type == kPressure)
        return {QStringLiteral("Pa"), QStringLiteral("KPa"), QStringLiteral("mV"), QStringLiteral("V")};
    return kUnits;
}

QStringList Collection7731B_VS::GetWireList(QString)
{
    return {QStringLiteral("二线制")};
}

QStringList Collection7731B_VS::GetTypeList(int channel)
{
    // Only channel 69 is pressure; every other number is a thermocouple.
    return {channel == kChannels ? kPressure : kTc};
}

QStringList Collection7731B_VS::GetRangeList(QString type)
{
    // Thermocouples choose among eight types and pressure only "Auto"; any other type has no
    // ranges, so CheckChannel rejects it.
    if (type == kTc)
        return kThermocouples;
    if (type == kPressure)
        return {QStringLiteral("Auto")};
    return {};
}

QStringList Collection7731B_VS::GetChannelList(int count, QString)
{
    // A count outside 1 to 68 yields all 69 channels.
    if (count < 1 || count >= kChannels)
        count = kChannels;
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString::number(i);
    return out;
}

int Collection7731B_VS::GetChannelCount(QString)
{
    return kChannels;
}

bool Collection7731B_VS::Close()
{
    // The unlock's result is not checked; the link is closed either way.
    setExchange(QStringLiteral("SYST:KLOC 0"));
    return host().closeWait();
}

bool Collection7731B_VS::SetChannel(QString, QList<Collection::Channel> channels)
{
    if (!resetAndKeep(channels))
        return false;
    // One thermocouple type, taken from the first channel, is set for the whole instrument. When
    // the first channel is pressure, no type is sent.
    const Channel& first = Channels.first();
    if (first.Type == kTc && !setExchange(QStringLiteral("TEMP:TC:TYPE ") + first.Range))
        return false;
    // Scaling is written before the voltage flags and the enable.
    if (!writeScaling())
        return false;
    QStringList volt;
    // Each channel gets 0 for a temperature or pressure unit and 1 for mV or V, in channel-list
    // order. Channel 1 in ℃ and channel 2 in mV send "0,1".
    for (const Channel& c : Channels)
        volt << ((c.Unit == QStringLiteral("℃") || c.Unit == QStringLiteral("Pa") || c.Unit == QStringLiteral("KPa"))
                     ? QStringLiteral("0") : QStringLiteral("1"));
    if (!setExchange(QStringLiteral("TEMP:TC:VOLT ") + volt.join(QLatin1Char(','))
                     + ScpiProtocol::channelList(channelNumbers())))
        return false;
    return enableChannels();
}

bool Collection7731B_VS::writeScaling()
{
    QStringList numbers, gains, offsets;
    for (const Channel& c : Channels) {
        // Channels whose gain equals NoScaling get neither a gain nor an offset.
        if (c.MX_B_M == NoScaling)
            continue;
        numbers << c.Number;
        gains << NumberText::g6(c.MX_B_M);
        offsets << NumberText::g6(c.MX_B_B);
    }
    // With no scaled channel, nothing is sent and the step succeeds.
    if (numbers.isEmpty())
        return true;
    const QString list = ScpiProtocol::channelList(numbers);
    if (!setExchange(QStringLiteral("CALC:SCAL:GAIN ") + gains.join(QLatin1Char(',')) + list))
        return false;
    // A fixed Timing wait separates the gain and offset commands.
    Clock::instance().sleepMs(Timing::ScpiGainToOffsetMs);
    return setExchange(QStringLiteral("CALC:SCAL:OFFS ") + offsets.join(QLatin1Char(',')) + list);
}

bool Collection7731B_VS::SetChannelOffset(QString channel, double offset)
{
    // The offset goes to the one channel given, in the form "(@" number ")".
    return setExchange(QStringLiteral("CALC:SCAL:TEMP ") + NumberText::g6(offset) + QStringLiteral(",(@")
                       + channel + QLatin1Char(')'));
}

bool Collection7731B_VS::SignJudge(QByteArray line)
{
    return LogLine::checkOk(line, LogLine::Case::Lower);
}

bool Collection7731B_VS::OpenCSV(QString path, QList<Collection::Channel> channels)
{
    QStringList numbers;
    for (const Channel& c : channels)
        numbers << c.Number;
    CsvColumnFlags.clear();
    QStringList titles;
    return openCsvHeader(path, titles) && ScpiProtocol::mapHeaderVs(titles, numbers, CsvColumnFlags);
}

bool Collection7731B_VS::GetCSVData(QDateTime time, QStringList& values)
{
    values.clear();
    QByteArray line;
    qint64 rowStart = 0;
    while (nextCsvRow(line, rowStart)) {
        // Each line is checked before it is split; a failing line is refused as a check-digit
        // fault.
        if (!SignJudge(line)) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("SignJudge失败:") + QString::fromUtf8(line);
            refuseCsvRow(CsvFault::CheckDigits, rowStart, line);
            return false;
        }
        // Trimming drops the line endings and surrounding blanks.
        const QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char(','));
        if (fields.size() < CsvColumnFlags.size()) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("通道数量失败:") + QString::number(fields.size());
            refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        // Stamps here are parsed with the second argument true, where the HT model passes false.
        const QDateTime rowTime = LogLine::stamp(fields.value(1), true);
        noteCsvRow(rowTime);
        if (!rowTime.isValid()) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("时间格式错误:") + fields.value(1);
            refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        const qint64 diffMs = time.msecsTo(rowTime);
        // Within a second either way is the asked row; the values follow in column order.
        if (qAbs(diffMs) < 1000) {
            for (int i = 0; i < CsvColumnFlags.size(); ++i)
                if (CsvColumnFlags[i])
                    values << fields[i];
            return true;
        }
        // A row a second or more after the asked time is the sample of a
        // later call; consuming it here would lose it.
        if (diffMs > 0) {
            keepCsvRow(line, rowStart);
            qCDebug(lcInstruments).noquote() << QStringLiteral("未查到指定时间:") + fields[1];
            return false;
        }
    }
    // Rows a second or more earlier were consumed and passed over; the end of the file lands here.
    qCDebug(lcInstruments).noquote() << QStringLiteral("未查到指定时间！");
    return false;
}
