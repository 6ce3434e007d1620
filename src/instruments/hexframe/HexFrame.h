#pragma once

#include <QByteArray>
#include <QString>

// Register frames of the maker's instruments, laid out like Modbus RTU:
// address, function, register, count/value, data, CRC. Frames are handled as
// texts of hex digits and turned into bytes only on the wire.
namespace HexFrame {

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR, over the bytes the hex text encodes (non-hex characters are skipped).
quint16 crc16(const QString& hexText);

enum class CrcOrder {
    HighFirst, // 7731B family: "010300010001" + "cad5"
    LowFirst   // 7732B and 582C, the Modbus RTU order: + "d5ca"
};
// The CRC as 4 lowercase hex digits in the given byte order.
QString crcText(const QString& hexText, CrcOrder order);
// The text with its CRC appended.
QString withCrc(const QString& hexText, CrcOrder order);
// Whether the last 4 digits are the CRC of the rest (letter case ignored).
bool crcMatches(const QString& frame, CrcOrder order);

// Bytes for the wire: QByteArray::fromHex of the Latin-1 text.
QByteArray toBytes(const QString& hexText);
// Lowercase hex text of received bytes.
QString toText(const QByteArray& bytes);

// Unsigned numbers, high byte first, zero-padded to the width in digits.
QString word(quint32 value, int digits = 4);

// IEEE-754 double as 16 lowercase hex digits, lowest byte first.
QString doubleToHex(double value);
// Inverse; blanks ignored, fewer than 16 digits give 0.0.
double hexToDouble(QString text);
// 32-bit unsigned integer, lowest byte first; blanks ignored, fewer than 8
// digits give 0.
quint32 hexToUInt(QString text);

// Reverses the order of the 2-digit groups of a hex text.
QString reverseBytes(const QString& hex);

} // namespace HexFrame
