/*
 * Turns the text replies of the SCPI instruments into values and builds command arguments, with no
 * I/O of its own. scanValues splits a comma-separated scan reply and converts each part by its
 * channel's unit, giving the reading mark for any overloaded part. mapHeaderVs and mapHeaderHt
 * share one header matcher, which differs only in how a column title yields its channel number and
 * whether the last column is looked at.
 */
#include "hm7731scpi/ScpiProtocol.h"

#include "common/InstrumentLog.h"
#include "common/NumberText.h"
#include "common/ReadingMark.h"

#include <QRegularExpression>

namespace ScpiProtocol {

namespace {
// A scan value as the instrument writes it: a number, with at most a label
// ("t:") before it and a unit after it. The first number anywhere would
// take "ERR -113" for -113, or a value cut and run into the next one's
// tail ("21.5x22") for 21.5.
bool isScanValue(const QString& part)
{
    // Static, so the pattern is compiled once; anchored at both ends, so the whole part must be an
    // optional label, one number and an optional unit, e.g. "t: -1.5e3 ℃" matches and "21.5x22"
    // does not.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:[A-Za-z]{1,8}\\s*:\\s*)?[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?\\s*(?:[A-Za-z°℃℉]{1,4})?\\s*$"));
    return re.match(part).hasMatch();
}
} // namespace

QString channelList(const QStringList& numbers)
{
    return QStringLiteral(",(@") + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString dateText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy,MM,dd,hh,mm,ss"));
}

bool isSetOk(const QString& reply)
{
    return reply.trimmed() == QLatin1String(SetOk);
}

bool scanValues(const QString& reply, const QStringList& units, QStringList& values)
{
    values.clear();
    const QStringList parts = reply.split(QLatin1Char(','));
    if (parts.size() != units.size())
        return false;
    QStringList out;
    for (int i = 0; i < parts.size(); ++i) {
        double v = 0;
        // One open probe costs its own channel, not the scan.
        if (ReadingMark::isOverload(parts[i])) {
            out << ReadingMark::text();
            continue;
        }
        // Both the shape check and NumberText::extract must pass. The first bad part fails the
        // whole reply, and values stays empty because it is only assigned once every part has
        // converted.
        if (!isScanValue(parts[i]) || !NumberText::extract(parts[i], v)) {
            qCDebug(lcInstruments).noquote() << "no number in scan value:" << parts[i];
            return false;
        }
        // Example: "1234.5" on a "V" channel becomes 1.2345, written as "1.234500".
        if (units[i] == QLatin1String("V"))
            v /= 1000.0;
        else if (units[i] == QLatin1String("Pa"))
            v *= 1000.0;
        out << QString::number(v, 'f', 6);
    }
    values = out;
    return true;
}

static bool mapHeader(const QStringList& titles, const QStringList& numbers, QList<bool>& flags,
                      bool ht)
{
    flags.clear();
    // At least five titles are needed, the first two being the record and time columns; those two
    // always get false flags.
    if (titles.size() < 5)
        return false;
    if (!titles[0].startsWith(QLatin1String("Record")) || !titles[1].startsWith(QLatin1String("Time")))
        return false;
    flags << false << false;
    int found = 0;
    // For HT the last title is left out of the loop and gets no flag, so flags ends up one entry
    // shorter than titles.
    const int end = ht ? titles.size() - 1 : titles.size();
    for (int i = 2; i < end; ++i) {
        const QString& t = titles[i];
        // Any channel title shorter than six characters rejects the whole header.
        if (t.size() < 6)
            return false;
        QString number;
        if (ht) {
            const int paren = t.indexOf(QLatin1Char('('));
            // HT: the text from character 2 up to the first '(', so "CH101(℃)" gives "101"; with
            // no '(' it is everything from character 2 on.
            number = paren < 0 ? t.mid(2) : t.mid(2, paren - 2);
            qCDebug(lcInstruments).noquote()
                << QStringLiteral("setChannel = ") + numbers.join(QLatin1Char(',')) + QStringLiteral("  str = ") + number;
        } else {
            // VS: two characters dropped in front and three at the end, so an eight-character
            // title yields its characters 2 to 4.
            number = t.mid(2, t.size() - 5);
        }
        const bool hit = numbers.contains(number);
        flags << hit;
        found += hit ? 1 : 0;
    }
    // Success needs exactly as many hits as there are configured numbers.
    return found == numbers.size();
}

bool mapHeaderVs(const QStringList& titles, const QStringList& numbers, QList<bool>& flags)
{
    return mapHeader(titles, numbers, flags, false);
}

bool mapHeaderHt(const QStringList& titles, const QStringList& numbers, QList<bool>& flags)
{
    return mapHeader(titles, numbers, flags, true);
}

} // namespace ScpiProtocol
