/*
 * Computes and checks the two hex XOR digits that end a log data line, and reads a row's time
 * stamp. The stamp is parsed by hand when its text has exactly the digit-and-separator shape; any
 * other text goes to QDateTime::fromString with the same format.
 */
#include "logfile/LogLine.h"

namespace LogLine {

QString xorDigits(const QByteArray& bytes, Case letterCase)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    // Field width 2, base 16 and a '0' fill keep the result two digits: a XOR of 0x0A gives "0a",
    // or "0A" in upper case.
    const QString digits = QStringLiteral("%1").arg(x, 2, 16, QLatin1Char('0'));
    return letterCase == Case::Upper ? digits.toUpper() : digits;
}

bool checkOk(const QByteArray& line, Case letterCase)
{
    const int n = line.size();
    if (n < 3)
        return false;
    quint8 x = 0;
    // The last three bytes (two check digits and the line end) are left out of the XOR.
    for (int i = 0; i < n - 3; ++i)
        x ^= quint8(line.at(i));
    const char* digits = letterCase == Case::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    return line.at(n - 3) == digits[x >> 4] && line.at(n - 2) == digits[x & 0x0F];
}

QByteArray withCheck(const QByteArray& lineBody, Case letterCase)
{
    return lineBody + xorDigits(lineBody, letterCase).toLatin1();
}

QDateTime stamp(const QString& text, bool withMs)
{
    // Positions of the separators in "yyyy-MM-dd hh:mm:ss.zzz".
    static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    const int length = withMs ? 23 : 19;
    bool canonical = text.size() == length;
    for (int i = 0; canonical && i < length; ++i) {
        const QChar c = text.at(i);
        // Each 'd' position must hold an ASCII digit and every other position must hold that exact
        // separator; one miss sends the text to the general parser.
        canonical = shape[i] == 'd' ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : c == QLatin1Char(shape[i]);
    }
    if (!canonical)
        return QDateTime::fromString(text, withMs ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    auto number = [&text](int from, int digits) {
        int v = 0;
        for (int i = from; i < from + digits; ++i)
            v = v * 10 + (text.at(i).unicode() - '0');
        return v;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), withMs ? number(20, 3) : 0);
    // The digits may still be out of range, such as a month of 13 or an hour of 25; the result is
    // then a null QDateTime.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace LogLine
