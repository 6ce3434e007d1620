#pragma once

#include <QByteArray>
#include <QString>

// The register frames as the instruments see them, written for the
// simulators from the protocol description alone (bytes, not hex text), so
// that a misreading in the drivers' frame code cannot hide behind the same
// misreading here.
namespace SimFrame {

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR. Table-driven here; "123456789" gives 0x4B37.
quint16 crc16(const QByteArray& bytes);

// The frame with its CRC: high byte first for the 7731B family, low byte
// first (the Modbus RTU order) for the 7732B and the 582C.
QByteArray withCrc(const QByteArray& body, bool highFirst);
bool crcOk(const QByteArray& frame, bool highFirst);

// Lowercase hex digits of the bytes of numbers inside frames.
QString hexByte(quint8 value);
QString hexWord(quint16 value);             // high byte first
QString hexFloat(float value);              // IEEE-754 single, lowest byte first
QString hexDouble(double value);            // IEEE-754 double, lowest byte first
QString hexUInt32(quint32 value);           // lowest byte first

} // namespace SimFrame
