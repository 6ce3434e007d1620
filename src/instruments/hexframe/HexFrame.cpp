/*
 * Builds and checks hex-text frames: the CRC-16 over the bytes the text encodes, placed in either
 * byte order, plus conversions between hex text and bytes, doubles and 32-bit integers. Multi-byte
 * values in the frames travel lowest byte first.
 */
#include "hexframe/HexFrame.h"

#include <cstring>

namespace HexFrame {

quint16 crc16(const QString& hexText)
{
    const QByteArray bytes = toBytes(hexText);
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QString crcText(const QString& hexText, CrcOrder order)
{
    quint16 crc = crc16(hexText);
    // crc16("010300010001") is 0xcad5, and HighFirst writes "cad5"; LowFirst swaps the two bytes
    // to 0xd5ca and writes "d5ca".
    if (order == CrcOrder::LowFirst)
        crc = quint16((crc << 8) | (crc >> 8));
    return word(crc, 4);
}

QString withCrc(const QString& hexText, CrcOrder order)
{
    return hexText + crcText(hexText, order);
}

bool crcMatches(const QString& frame, CrcOrder order)
{
    if (frame.size() < 4)
        return false;
    const QString body = frame.left(frame.size() - 4);
    return crcText(body, order).compare(frame.right(4), Qt::CaseInsensitive) == 0;
}

QByteArray toBytes(const QString& hexText)
{
    return QByteArray::fromHex(hexText.toLatin1());
}

QString toText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString word(quint32 value, int digits)
{
    // The field width only pads. A wider value keeps all its digits, so word(0x12345, 4) gives
    // "12345".
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

QString reverseBytes(const QString& hex)
{
    QString out;
    for (int i = hex.size() - 2; i >= 0; i -= 2)
        out += hex.mid(i, 2);
    return out;
}

QString doubleToHex(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // 1.0 has the bits 3ff0000000000000, which are written lowest byte first as 000000000000f03f.
    return reverseBytes(QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0')));
}

double hexToDouble(QString text)
{
    text.remove(QLatin1Char(' '));
    if (text.size() < 16)
        return 0.0;
    bool ok = false;
    // Only the first 16 digits are used. Text that is not hex gives bits 0, and so 0.0.
    quint64 bits = reverseBytes(text.left(16)).toULongLong(&ok, 16);
    if (!ok)
        bits = 0;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

quint32 hexToUInt(QString text)
{
    text.remove(QLatin1Char(' '));
    if (text.size() < 8)
        return 0;
    bool ok = false;
    const quint32 v = reverseBytes(text.left(8)).toUInt(&ok, 16);
    return ok ? v : 0;
}

} // namespace HexFrame
