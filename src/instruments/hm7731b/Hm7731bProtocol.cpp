/*
 * Builds the register request bodies of the 7731B family as hex text and decodes its replies. The
 * requests cover identification, clock, speed, thermocouple and factor writes, scan requests and
 * the expected scan reply length. It also maps log-file headers to the asked channels and classes
 * a log row's time against the asked time. Every function keeps no state between calls.
 */
#include "hm7731b/Hm7731bProtocol.h"

#include "collection/Collection.h"
#include "common/ReadingMark.h"
#include "hexframe/HexFrame.h"

namespace Hm7731bProtocol {

using HexFrame::word;

QString speedCode(const QString& speed)
{
    if (speed == QStringLiteral("快速")) return QStringLiteral("0003");
    if (speed == QStringLiteral("中速")) return QStringLiteral("0002");
    if (speed == QStringLiteral("慢速")) return QStringLiteral("0001");
    return QStringLiteral("0000");
}

QString thermocoupleCode(const QString& type)
{
    static const QStringList types = {"A", "B", "C", "D", "E", "G", "J", "K", "L", "M",
                                      "N", "P", "R", "S", "T", "U", "BP", "XK", "Au_Pt", "Pt_Pd"};
    // indexOf gives -1 for an unknown type, so it encodes 0. "A" encodes 1 and "Pt_Pd" encodes 20,
    // in the same order as the TC model's range list.
    return word(quint32(types.indexOf(type) + 1));
}

QString idnBody()
{
    return QStringLiteral("0310000005");
}

QString clockBody(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    // The year goes as its offset from 2000, so 2024 becomes 24, and every field is a two-digit
    // word.
    return QStringLiteral("101010000306") + word(quint32(d.year() - 2000), 2) + word(quint32(d.month()), 2)
           + word(quint32(d.day()), 2) + word(quint32(h.hour()), 2) + word(quint32(h.minute()), 2)
           + word(quint32(h.second()), 2);
}

QString speedBody(const QString& speed)
{
    return QStringLiteral("06000E") + speedCode(speed);
}

QString thermocoupleBody(const QString& type)
{
    return QStringLiteral("06000D") + thermocoupleCode(type);
}

QString factorBody(int index, float m, float b)
{
    // Each channel owns two registers starting at 0x0010, so index 3 starts at 0x0016. The gain m
    // and then the offset b follow as hex floats.
    return QStringLiteral("10") + word(quint32(0x0010 + 2 * index)) + QStringLiteral("000408")
           + Collection::FloatToHex(m) + Collection::FloatToHex(b);
}

QString scanBody(bool temperature, int capacity)
{
    // Temperature and voltage readings start at different registers. Two registers are read per
    // input, so 16 inputs ask for 32.
    return QStringLiteral("03") + (temperature ? QStringLiteral("0100") : QStringLiteral("0200"))
           + word(quint32(2 * capacity));
}

int scanReplyDigits(int capacity)
{
    // Eight hex digits per input plus ten more digits: 16 inputs give 138.
    return 8 * capacity + 10;
}

bool decodeScan(const QString& reply, const QList<bool>& enabled, QStringList& values)
{
    QStringList out;
    for (int i = 0; i < enabled.size(); ++i) {
        if (!enabled[i])
            continue;
        // The position counts every input, enabled or not. Index 2 therefore reads the 8 digits
        // after the first 22.
        const double v = double(Collection::HexToFloat(reply.mid(6 + 8 * i, 8)));
        // An overloaded input (+inf) loses its own channel; a broken
        // conversion (NaN) makes the whole reply suspect.
        if (ReadingMark::isOverload(v)) {
            out << ReadingMark::text();
            continue;
        }
        if (!qIsFinite(v))
            return false;
        out << QString::number(v, 'f', 6);
    }
    values = out;
    return true;
}

QString decodeIdn(const QString& reply)
{
    QByteArray bytes = HexFrame::toBytes(reply.mid(6, 20));
    bytes.replace('\0', QByteArray());
    return QString::fromLatin1(bytes);
}

bool mapHeader(const QStringList& titles, const QStringList& numbers, QList<bool>& flags)
{
    flags.clear();
    // At least nine titles are needed, and the first must start with "Time"; otherwise no flag is
    // set.
    if (titles.size() <= 8 || !titles[0].startsWith(QLatin1String("Time")))
        return false;
    // The time column's flag keeps the flags aligned with the columns.
    flags << false;
    int found = 0;
    for (int i = 1; i < titles.size(); ++i) {
        if (titles[i].size() < 4)
            break;
        // "CH05" gives "05", which is looked up as "105".
        const bool hit = numbers.contains(QLatin1Char('1') + titles[i].mid(2, 2));
        flags << hit;
        found += hit ? 1 : 0;
    }
    // True only when the hits equal the count of asked numbers, so an asked number with no column
    // fails.
    return found == numbers.size();
}

RowFit fitRow(const QDateTime& rowTime, const QDateTime& asked)
{
    // Integer division truncates toward zero. A row 2.9 s early counts 2 and is a Candidate; one
    // 1.5 s late counts -1 and still matches.
    const qint64 s = rowTime.msecsTo(asked) / 1000;
    if (s >= 3) return RowFit::TooEarly;
    if (s >= 1) return RowFit::Candidate;
    if (s >= -1) return RowFit::Match;
    return RowFit::Past;
}

} // namespace Hm7731bProtocol
