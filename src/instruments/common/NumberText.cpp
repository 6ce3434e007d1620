#include "common/NumberText.h"

#include <QRegularExpression>

namespace NumberText {

bool extract(const QString& text, double& value)
{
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
    static const QRegularExpression re(
        QStringLiteral("^\\s*[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?\\s*$"));
    return re.match(text).hasMatch();
}

double toDouble(const QString& text)
{
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const QChar* c = text.constData();
    const QChar* end = c + text.size();
    bool negative = false;
    if (c < end && (*c == QLatin1Char('-') || *c == QLatin1Char('+'))) {
        negative = *c == QLatin1Char('-');
        ++c;
    }
    qint64 mantissa = 0;
    int digits = 0;       // significant digits taken
    int decimals = -1;    // digits after the point, -1 before it
    bool any = false;
    for (; c < end; ++c) {
        const ushort u = c->unicode();
        if (u >= '0' && u <= '9') {
            any = true;
            if (mantissa == 0 && u == '0') {
                if (decimals >= 0)
                    ++decimals;
                continue;
            }
            if (++digits > 15)
                return text.toDouble();
            mantissa = mantissa * 10 + (u - '0');
            if (decimals >= 0)
                ++decimals;
        } else if (u == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return text.toDouble();
        }
    }
    if (!any || decimals > 22)
        return text.toDouble();
    double value = double(mantissa);
    if (decimals > 0)
        value /= powers[decimals];
    // "-0" and "-0.0" are negative zero for QString::toDouble as well.
    return negative ? -value : value;
}

} // namespace NumberText
