/*
 * Builds and checks the register-frame byte strings the simulated instruments send. crc16 uses a
 * 256-entry lookup table computed on first use, and withCrc and crcOk append or verify its two
 * bytes in either order. The hex helpers turn numbers into lowercase hex text in the byte order
 * the frames carry.
 */
#include "hexframe/SimFrame.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace SimFrame {

namespace {
std::array<quint16, 256> makeTable()
{
    // Each entry is the CRC state after one byte value has been shifted through eight reflected
    // steps.
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 r = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 1) ? quint16((r >> 1) ^ 0xA001) : quint16(r >> 1);
        table[size_t(i)] = r;
    }
    return table;
}

template <class T> QString littleEndianHex(T value)
{
    // Converting to little-endian first makes the byte order the same on every host.
    const T le = qToLittleEndian(value);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(&le), sizeof le).toHex());
}
} // namespace

quint16 crc16(const QByteArray& bytes)
{
    // Built once, on the first call.
    static const std::array<quint16, 256> table = makeTable();
    quint16 crc = 0xFFFF;
    // Empty input returns 0xFFFF unchanged.
    for (const char c : bytes)
        crc = quint16((crc >> 8) ^ table[(crc ^ quint8(c)) & 0xFF]);
    return crc;
}

QByteArray withCrc(const QByteArray& body, bool highFirst)
{
    const quint16 crc = crc16(body);
    const char hi = char(crc >> 8);
    const char lo = char(crc & 0xFF);
    QByteArray out = body;
    // For a CRC of 0x4B37, highFirst appends 4B then 37; otherwise 37 then 4B.
    out.append(highFirst ? hi : lo);
    out.append(highFirst ? lo : hi);
    return out;
}

bool crcOk(const QByteArray& frame, bool highFirst)
{
    // At least one body byte is required; the CRC is recomputed over all but the last two bytes
    // and the whole frame is compared.
    return frame.size() >= 3 && withCrc(frame.left(frame.size() - 2), highFirst) == frame;
}

QString hexByte(quint8 value)
{
    // Always two digits: 10 gives "0a".
    return QString::fromLatin1(QByteArray(1, char(value)).toHex());
}

QString hexWord(quint16 value)
{
    return hexByte(quint8(value >> 8)) + hexByte(quint8(value & 0xFF));
}

QString hexFloat(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    // 1.0f, whose bits are 0x3F800000, gives "0000803f".
    return littleEndianHex(bits);
}

QString hexDouble(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return littleEndianHex(bits);
}

QString hexUInt32(quint32 value)
{
    return littleEndianHex(value);
}

} // namespace SimFrame
