#include "logfile/LogLine.h"

namespace LogLine {

QString xorDigits(const QByteArray& bytes, Case letterCase)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    const QString digits = QStringLiteral("%1").arg(x, 2, 16, QLatin1Char('0'));
    return letterCase == Case::Upper ? digits.toUpper() : digits;
}

bool checkOk(const QByteArray& line, Case letterCase)
{
    if (line.size() < 3)
        return false;
    const QString expected = xorDigits(line.left(line.size() - 3), letterCase);
    return expected == QString::fromLatin1(line.mid(line.size() - 3, 2));
}

QByteArray withCheck(const QByteArray& lineBody, Case letterCase)
{
    return lineBody + xorDigits(lineBody, letterCase).toLatin1();
}

} // namespace LogLine
