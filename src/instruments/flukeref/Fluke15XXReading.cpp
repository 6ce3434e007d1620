#include "flukeref/Fluke15XXReading.h"

#include "field/ReplyNumber.h"

#include <QRegularExpression>

namespace {
// A label such as "t:", "T2:" or "CH1:" in front of the number.
const QRegularExpression& labelPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9_ ]*:"));
    return re;
}

// The number and the unit word after it, if any.
const QRegularExpression& fieldPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*([A-Za-z°℃℉Ω]{1,4})?\\s*$"));
    return re;
}

const QRegularExpression& overloadWithUnit()
{
    static const QRegularExpression re(QStringLiteral("^OL\\s+[A-Za-z°℃℉Ω]{1,4}$"));
    return re;
}

const QRegularExpression& unitWordPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z°℃℉Ω]{1,4}$"));
    return re;
}

bool agrees(const QString& word, const QString& unit)
{
    return word.isEmpty() || Fluke15XXReading::temperatureUnit(word) == unit;
}
} // namespace

QString Fluke15XXReading::temperatureUnit(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("C") || t == QStringLiteral("°C") || t == QStringLiteral("℃") || t == QLatin1String("CEL"))
        return QStringLiteral("C");
    if (t == QLatin1String("F") || t == QStringLiteral("°F") || t == QStringLiteral("℉") || t == QLatin1String("FAR"))
        return QStringLiteral("F");
    if (t == QLatin1String("K") || t == QLatin1String("KEL"))
        return QStringLiteral("K");
    return QString();
}

Fluke15XXReading::Result Fluke15XXReading::parse(const QString& line, const QString& unit, double& value)
{
    const QStringList fields = line.split(QLatin1Char(','));
    QString first = fields.first().trimmed();
    first.remove(labelPattern());
    first = first.trimmed();
    // "OL" at the end of the line is how the readout reports an open or
    // overloaded probe; in the other forms it stands where the number would,
    // before the unit ("t: OL C") or the other fields.
    if (line.trimmed().endsWith(QLatin1String("OL")) || first.endsWith(QLatin1String("OL"))
        || overloadWithUnit().match(first).hasMatch())
        return Result::OpenProbe;

    const QRegularExpressionMatch m = fieldPattern().match(first);
    double number = 0;
    if (!m.hasMatch() || !ReplyNumber::parse(m.captured(1), number))
        return Result::NoNumber;
    if (!agrees(m.captured(2), unit))
        return Result::OtherUnit;
    // In the comma form the unit follows the value. A line whose second
    // field is no unit is not that form: "25,012" may be a decimal comma and
    // must not read as 25.
    if (fields.size() > 1) {
        const QString second = fields.at(1).trimmed();
        if (!unitWordPattern().match(second).hasMatch())
            return Result::NoNumber;
        if (!agrees(second, unit))
            return Result::OtherUnit;
    }
    value = number;
    return Result::Value;
}
