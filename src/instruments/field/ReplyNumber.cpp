/*
 * Reads numbers out of instrument replies: a pattern anchored at both ends lets only blanks and an
 * optional unit of one to three letters or degree signs stand around the number. NumberText
 * converts the captured digits, and only finite values are kept. parseAfter and isIdentity build
 * on parse, while isPlainNumber forbids even the blanks.
 */
#include "field/ReplyNumber.h"

#include "common/ReadingMark.h"

#include "common/NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
// At least one digit is needed, so "-.5", "3." and "1e5" match but a bare "." or "e5" does not.
const QString kNumber = QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?");

const QRegularExpression& replyPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\s*(") + kNumber
                                       + QStringLiteral(")\\s*(?:[A-Za-z°℃℉]{1,3})?\\s*$"));
    return re;
}

bool toFinite(const QString& digits, double& value)
{
    double v = 0;
    if (!NumberText::extract(digits, v) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
} // namespace

bool ReplyNumber::parse(const QString& text, double& value)
{
    const QRegularExpressionMatch m = replyPattern().match(text);
    return m.hasMatch() && toFinite(m.captured(1), value);
}

bool ReplyNumber::parseAfter(const QString& line, const QString& prefix, double& value)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(prefix))
        return false;
    return parse(trimmed.mid(prefix.size()), value);
}

bool ReplyNumber::isPlainNumber(const QString& text)
{
    // NumberText lets blanks stand around the number; inside a command line a
    // blank or a line break is not harmless, so none may be there.
    double ignored = 0;
    return text == text.trimmed() && NumberText::isPlainNumber(text) && toFinite(text, ignored);
}

QString ReplyNumber::fullPrecision(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool ReplyNumber::isIdentity(const QString& line)
{
    const QStringList fields = line.split(QLatin1Char(','));
    const QString first = fields.first().trimmed();
    double number = 0;
    // A line without a comma is one field and fails the size test; "12.3,45.6" fails because its
    // first field parses as a number.
    return fields.size() >= 2 && !first.isEmpty() && !parse(first, number) && !ReadingMark::isOverload(first);
}
