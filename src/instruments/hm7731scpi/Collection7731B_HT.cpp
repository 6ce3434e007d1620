/*
 * Models the 7731B-HT on the shared SCPI base: fixed capability lists for 19 channels and a set-up
 * that only resets the instrument and enables the channels. GetCSVData walks rows from the current
 * file position. It skips rows earlier than the asked time, returns the first row within a second
 * of it and keeps back a later row for the next call, so asked times must rise from call to call.
 */
#include "hm7731scpi/Collection7731B_HT.h"

#include "common/InstrumentLog.h"
#include "hm7731scpi/ScpiProtocol.h"
#include "logfile/LogLine.h"
#include "transport/ToolCommHost.h"

namespace {
const QString kPt = QStringLiteral("铂电阻");
const QString kHumidity = QStringLiteral("湿度");
constexpr int kChannels = 19;
constexpr int kFirstHumidity = 16;
} // namespace

Collection7731B_HT::Collection7731B_HT() = default;

QStringList Collection7731B_HT::GetUnitList(QString type)
{
    if (type == kPt)
        return {QStringLiteral("℃")};
    if (type == kHumidity)
        return {QStringLiteral("%RH")};
    return {QStringLiteral("℃"), QStringLiteral("%RH")};
}

QStringList Collection7731B_HT::GetWireList(QString)
{
    return {QStringLiteral("四线制")};
}

QStringList Collection7731B_HT::GetTypeList(int channel)
{
    // Channels below 16 are platinum resistance; 16 and up are humidity.
    return {channel < kFirstHumidity ? kPt : kHumidity};
}

QStringList Collection7731B_HT::GetRangeList(QString)
{
    return {QStringLiteral("Auto")};
}

QStringList Collection7731B_HT::GetChannelList(int count, QString)
{
    // A count outside 1 to 19 yields all 19 channels.
    if (count < 1 || count > kChannels)
        count = kChannels;
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString::number(i);
    return out;
}

int Collection7731B_HT::GetChannelCount(QString)
{
    return kChannels;
}

bool Collection7731B_HT::Close()
{
    return host().closeWait();
}

bool Collection7731B_HT::SetChannel(QString, QList<Collection::Channel> channels)
{
    // The speed is not used; the channels are only reset, kept and switched on.
    return resetAndKeep(channels) && enableChannels();
}

bool Collection7731B_HT::SetChannelOffset(QString, double)
{
    // No offset is sent, and the call always succeeds.
    return true;
}

bool Collection7731B_HT::OpenCSV(QString path, QList<Collection::Channel> channels)
{
    QStringList numbers;
    for (const Channel& c : channels)
        numbers << c.Number;
    // Flags from an earlier file are cleared before the new header is mapped.
    CsvColumnFlags.clear();
    QStringList titles;
    return openCsvHeader(path, titles) && ScpiProtocol::mapHeaderHt(titles, numbers, CsvColumnFlags);
}

bool Collection7731B_HT::GetCSVData(QDateTime time, QStringList& values)
{
    values.clear();
    QByteArray line;
    qint64 rowStart = 0;
    while (nextCsvRow(line, rowStart)) {
        QByteArray body = line;
        // Line endings are chopped before splitting, so the last field carries none.
        while (body.endsWith('\n') || body.endsWith('\r'))
            body.chop(1);
        const QStringList fields = QString::fromUtf8(body).split(QLatin1Char(','));
        // The last line of a log holds the maxima ("Max,..."): the end of
        // the rows, not a row turned down.
        const bool maxima = fields.value(0) == QLatin1String("Max");
        // A row with fewer fields than flags cannot supply every flagged column.
        if (fields.size() < CsvColumnFlags.size()) {
            qCDebug(lcInstruments).noquote() << QStringLiteral("通道数量失败:") + QString::number(fields.size());
            // A short "Max" row still ends the search but is not refused.
            if (!maxima)
                refuseCsvRow(CsvFault::Malformed, rowStart, line);
            return false;
        }
        const QDateTime rowTime = LogLine::stamp(fields.value(1), false);
        // Every row read is noted, even one whose time is invalid.
        noteCsvRow(rowTime);
        if (!rowTime.isValid()) {
            if (maxima) {
                qCDebug(lcInstruments).noquote() << QStringLiteral("数据提前结束：") + fields.value(0);
            } else {
                qCDebug(lcInstruments).noquote() << QStringLiteral("时间格式错误：") + fields.value(1);
                refuseCsvRow(CsvFault::Malformed, rowStart, line);
            }
            return false;
        }
        // The difference is positive when the row is later than the asked time.
        const qint64 diffMs = time.msecsTo(rowTime);
        // Within a second either way counts as the asked row, so a row 0.6 s late matches. The
        // values come in column order.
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
            qCDebug(lcInstruments).noquote() << QStringLiteral("未查到指定时间:") + fields.value(1);
            return false;
        }
    }
    // Rows a second or more earlier were consumed and passed over; running out of rows ends here.
    qCDebug(lcInstruments).noquote() << QStringLiteral("未查到指定时间！");
    return false;
}
