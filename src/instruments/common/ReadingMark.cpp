/*
 * Makes and recognises the "OL" mark for readings that are no number, and turns it into NaN.
 */
#include "common/ReadingMark.h"

#include <cmath>
#include <limits>

namespace ReadingMark {

namespace {
// SCPI instruments report an overflow as 9.9E37.
constexpr double kOverflow = 9.9e37;
}

QString text()
{
    return QStringLiteral("OL");
}

bool isMark(const QString& reading)
{
    return reading.trimmed() == text();
}

bool isOpenProbeText(const QString& part)
{
    QString t = part.trimmed();
    // One leading sign is dropped, so "-OL" and "+ ol" match.
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t = t.mid(1).trimmed();
    return t.compare(text(), Qt::CaseInsensitive) == 0;
}

bool isOverload(const QString& part)
{
    if (isOpenProbeText(part))
        return true;
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    return ok && isOverload(v);
}

bool isOverload(double value)
{
    // fabs makes -9.9E37 an overload too; NaN is none, as both tests fail for it.
    return std::isinf(value) || std::fabs(value) >= kOverflow;
}

double toNumber(const QString& reading)
{
    if (isMark(reading))
        return std::numeric_limits<double>::quiet_NaN();
    // Other text that is no number gives 0 here, not NaN.
    return reading.toDouble();
}

} // namespace ReadingMark
