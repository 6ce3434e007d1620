#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Wire format of the 3950B Bluetooth reference thermometer. The thermometer
// sends measurement frames by itself; the program sends only two commands.
namespace Hm3950bProtocol {

// Appends the check byte: the XOR of the bytes written by the first 16 hex
// digits of the text, as two lower-case hex digits.
QString XorCheckSum(const QString& hex);

// "Start measuring with the probe" and "stop": hex text with check byte.
QString ProbeFrame();
QString ClosingFrame();

// A measurement frame: 24 bytes starting 17 05; bytes 18 to 21 carry the
// temperature in degrees Celsius as an IEEE-754 single, big-endian.
constexpr int MeasurementLength = 24;
constexpr int TemperatureOffset = 18;

// Takes every whole measurement frame off the front of `buffer` and returns
// their temperatures in arrival order. Bytes that cannot start a frame are
// dropped up to the next 17 05; an incomplete frame stays for the next call.
// A frame whose temperature is not finite (NaN, infinity) gives no reading.
QList<double> TakeReadings(QByteArray& buffer);

} // namespace Hm3950bProtocol
