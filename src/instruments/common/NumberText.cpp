/*
 * Takes numbers out of instrument reply text and formats numbers back.
 */
#include "common/NumberText.h"

#include <QRegularExpression>

namespace NumberText {

bool extract(const QString& text, double& value)
{
    // Unanchored, so the first number anywhere counts: "set: 37.50 C" gives 37.5, and "1e" gives
    // only 1.
    static const QRegularExpression re(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    value = m.captured(0).toDouble(&ok);
    return ok;
}

QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

bool isPlainNumber(const QString& text)
{
    // The same pattern anchored, with blanks allowed only at the ends.
    static const QRegularExpression re(
        QStringLiteral("^\\s*[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

} // namespace NumberText
