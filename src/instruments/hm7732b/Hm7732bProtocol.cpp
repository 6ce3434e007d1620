/*
 * Builds the 7732B register request bodies and decodes their replies, leaving addressing and CRC
 * to the caller's frame layer. Channel settings become a packed configuration word from the
 * Hm7732bModel tables, plus optional coefficient and scaling float writes addressed by channel
 * number. Live readings are decoded from 8-hex-digit floats, one per channel in the order of the
 * configured list, and the log header matcher records one flag and one unit per column for the CSV
 * reader.
 */
#include "hm7732b/Hm7732bProtocol.h"

#include "common/NumberText.h"
#include "common/ReadingMark.h"
#include "hexframe/HexFrame.h"
#include "hm7732b/Hm7732bModel.h"

namespace Hm7732bProtocol {

using HexFrame::word;

QString idnBody() { return QStringLiteral("0310000005"); }
QString pointCountBody() { return QStringLiteral("03101B0002"); }
QString readValuesBody() { return QStringLiteral("0301000000"); }
QString triggerBody() { return QStringLiteral("06101A0001"); }
QString startStopBody(bool run) { return QStringLiteral("06101800") + (run ? QStringLiteral("01") : QStringLiteral("00")); }
// 6 header digits, 8 per channel and 4 more; for 3 channels, 34 digits.
int readingReplyDigits(int channels) { return 8 * channels + 10; }

bool isScanReply(const QString& reply, int channels)
{
    bool ok = false;
    // The length must fit, and hex digits 4-5 must hold 4 bytes per channel, e.g. 12 for 3
    // channels.
    return reply.size() == readingReplyDigits(channels) && reply.mid(4, 2).toInt(&ok, 16) == 4 * channels && ok;
}

QString clockBody(const QDateTime& t)
{
    // The year is sent as an offset from 2000, followed by month, day, hour, minute and second,
    // each as its own field.
    return QStringLiteral("101010000306") + word(quint32(t.date().year() - 2000), 2) + word(quint32(t.date().month()), 2)
           + word(quint32(t.date().day()), 2) + word(quint32(t.time().hour()), 2)
           + word(quint32(t.time().minute()), 2) + word(quint32(t.time().second()), 2);
}

QString setScanBody(int interval)
{
    // Example: 3725 s gives 1 hour, 62 - 60 = 2 minutes and 5 seconds.
    const int hours = interval / 3600;
    const int minutes = interval / 60 - 60 * hours;
    const int seconds = interval % 60;
    return QStringLiteral("101019000204") + word(quint32(hours), 2) + word(quint32(minutes), 2)
           + word(quint32(seconds), 2) + QStringLiteral("00");
}

QString speedBody(const QString& speed)
{
    return QStringLiteral("06000E") + Hm7732bModel::speedCode(speed);
}

std::optional<quint16> channelWord(const Collection::Channel& c)
{
    if (!Hm7732bModel::isKnownType(c.Type))
        return std::nullopt;
    const Hm7732bModel::TypeRow& row = Hm7732bModel::typeRow(c.Type);
    // A range that is not in the type's list makes the whole word invalid.
    const int r = row.ranges.indexOf(c.Range);
    if (r < 0)
        return std::nullopt;
    // Example: "铂电阻", "PT100-385", three-wire, unit "Ω": 0x8000 | range 0 | curve 2 << 8 | wire 1
    // << 4 | unit bit 0x80 = 0x8290.
    quint16 w = quint16(row.function << 12);
    w |= quint16(row.rangeCodes.isEmpty() ? row.fixedRangeCode : row.rangeCodes[r]);
    if (!row.curveCodes.isEmpty())
        w |= quint16(row.curveCodes[r] << 8);
    if (row.wiringInWord) {
        if (!row.wires.contains(c.Wire))
            return std::nullopt;
        w |= quint16(Hm7732bModel::wireCode(c.Wire) << 4);
    }
    // The compensation mode index goes into bit 6, and an unknown mode rejects the channel.
    if (row.function == 10) { // thermocouple: the cold junction is the option bit
        const int mode = Hm7732bModel::compensationModes().indexOf(c.CompensationMode);
        if (mode < 0)
            return std::nullopt;
        w |= quint16(mode << 6);
    } else if (row.function == 1 && c.Range == QStringLiteral("100mA-24V")) {
        w |= 0x40; // loop supply on
    }
    // The unit bit is only set for types whose row sets unitFlag.
    if (row.unitFlag && c.Unit != QStringLiteral("℃"))
        w |= 0x80;
    return w;
}

QString channelWordBody(int number, quint16 w)
{
    // The configuration register is the channel number plus 4027, so channel 101 uses register
    // 4128.
    return QStringLiteral("06") + word(quint32(number + 4027)) + word(w);
}

static QString floatsBody(int number, const QString& countAndBytes, const QStringList& texts, bool& ok)
{
    QString data;
    for (const QString& t : texts) {
        // Any text that is not a plain number fails the whole body, with ok false.
        if (!NumberText::isPlainNumber(t)) {
            ok = false;
            return QString();
        }
        data += Collection::FloatToHex(t.trimmed().toFloat());
    }
    ok = true;
    // Each channel owns two registers from 0x0010 on, so channel 103 starts at 0x0014.
    return QStringLiteral("10") + word(quint32(0x0010 + 2 * (number - 101))) + countAndBytes + data;
}

std::optional<QString> coefficientBody(const Collection::Channel& c)
{
    bool ok = true;
    QString body;
    const int n = c.Number.toInt();
    // Values go out in the order R0, A, B, C, A4, B4 for ITS90, R0 alone for other resistor
    // curves, and A to D for the thermistor R(T) curve.
    if (c.Type == QStringLiteral("铂电阻") && c.Range == QStringLiteral("ITS90"))
        body = floatsBody(n, QStringLiteral("000C18"), {c.R0_C4, c.A_C0, c.B_C1, c.C_C2, c.A4_C5, c.B4_C6}, ok);
    else if (c.Type == QStringLiteral("铂电阻"))
        body = floatsBody(n, QStringLiteral("000204"), {c.R0_C4}, ok);
    else if (c.Type == QStringLiteral("热敏电阻") && c.Range == QStringLiteral("R(T)"))
        body = floatsBody(n, QStringLiteral("000810"), {c.A_C0, c.B_C1, c.C_C2, c.D_C3}, ok);
    else
        return QString(QLatin1String(""));
    if (!ok)
        return std::nullopt;
    return body;
}

QString scalingBody(int number, float m, float b)
{
    // Writes the m and b factors to the same per-channel register as the coefficients.
    return QStringLiteral("10") + word(quint32(0x0010 + 2 * (number - 101))) + QStringLiteral("000408")
           + Collection::FloatToHex(m) + Collection::FloatToHex(b);
}

std::optional<QString> coldJunctionBody(const QString& temperature)
{
    // A temperature that is not a plain number yields no body, and SetChannel fails.
    if (!NumberText::isPlainNumber(temperature))
        return std::nullopt;
    return QStringLiteral("1001F0000204") + Collection::FloatToHex(temperature.trimmed().toFloat());
}

std::optional<quint64> maskBit(const QString& number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 101 || n > 126)
        return std::nullopt;
    return quint64(1) << (n - 101);
}

QString maskBody(quint64 mask)
{
    // Zero-padded to 16 hex digits; channels 101 and 103 give mask 5, "0000000000000005".
    return QStringLiteral("101017000408") + QStringLiteral("%1").arg(mask, 16, 16, QLatin1Char('0'));
}

double scaleByUnit(double v, const QString& unit)
{
    // Example: 0.0125 on an "mV" channel becomes 12.5; "kΩ" and "MΩ" divide instead.
    if (unit == QStringLiteral("mV") || unit == QStringLiteral("mA"))
        return v * 1000.0;
    if (unit == QStringLiteral("μA"))
        return v * 1000000.0;
    if (unit == QStringLiteral("kΩ"))
        return v / 1000.0;
    if (unit == QStringLiteral("MΩ"))
        return v / 1000000.0;
    return v;
}

bool decodeReadings(const QString& reply, const QList<Collection::Channel>& channels, QStringList& out)
{
    static const QStringList physical = {"℃", "%RH", "bar", "Pa", "KPa", "MPa"};
    QStringList values;
    for (int j = 0; j < channels.size(); ++j) {
        // Channel j's float sits at hex digit 6 + 8j.
        double v = scaleByUnit(double(Collection::HexToFloat(reply.mid(6 + 8 * j, 8))), channels[j].Unit);
        // An overloaded input (+inf) loses its own channel; a broken
        // conversion (NaN) makes the whole reply suspect.
        if (ReadingMark::isOverload(v)) {
            values << ReadingMark::text();
            continue;
        }
        if (!qIsFinite(v))
            return false;
        // Current channels shown in a physical unit are multiplied by 1000 on top of the unit
        // scaling.
        if (channels[j].Type == QStringLiteral("直流电流") && physical.contains(channels[j].Unit))
            v *= 1000.0;
        values << QString::number(v, 'f', 6);
    }
    out = values;
    return true;
}

bool mapHeader(const QStringList& titles, const QList<Collection::Channel>& channels, CsvHeader& header)
{
    header = CsvHeader();
    // The first title must start with "Time", and there must be at least as many titles as
    // channels.
    if (titles.size() < channels.size() || titles.isEmpty() || !titles[0].startsWith(QLatin1String("Time")))
        return false;
    header.flags << false;
    header.units << QStringLiteral("℃");
    int matched = 0;
    for (int i = 1; i < titles.size(); ++i) {
        // The first title shorter than four characters ends the scan, and the columns after it get
        // no flags.
        if (titles[i].size() < 4)
            break;
        // Characters 2-3 of a title, prefixed with '1', give the channel number; a title whose
        // characters 2-3 are "05" maps to "105".
        const QString number = QLatin1Char('1') + titles[i].mid(2, 2);
        // Columns that match no channel keep "℃", which leaves their values unscaled.
        QString unit = QStringLiteral("℃");
        bool hit = false;
        for (const Collection::Channel& c : channels)
            if (c.Number == number) {
                unit = c.Unit;
                hit = true;
                break;
            }
        header.flags << hit;
        header.units << unit;
        matched += hit ? 1 : 0;
    }
    return matched == channels.size();
}

} // namespace Hm7732bProtocol
