#pragma once

#include "collection/Collection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Pure register protocol of the 7732B (bodies after the address byte; CRC
// low byte first, the Modbus RTU order).
namespace Hm7732bProtocol {

inline const char* const OpenBody = "010300010001"; // sent whole, address 01
constexpr int OpenReplyDigits = 12;
constexpr int IdnReplyDigits = 30;
constexpr int PointCountReplyDigits = 18;
constexpr int StartStopReplyDigits = 12;
constexpr int SpeedReplyDigits = 16;
constexpr int ChannelWordReplyDigits = 14;
constexpr int ColdJunctionReplyDigits = 26;
constexpr int MaskReplyDigits = 26;
constexpr int SetScanReplyDigits = 18;

QString idnBody();
QString pointCountBody();
QString readValuesBody();
QString triggerBody();
QString startStopBody(bool run);
QString clockBody(const QDateTime& time);
QString setScanBody(int intervalSeconds);
QString speedBody(const QString& speed);
int readingReplyDigits(int channels);
// A scan's reply is laid out as a register read: its third byte counts the
// data bytes. A late reply to another request can have the same length (the
// channel mask's echo is as long as the readings of two channels) and pass
// its CRC check, but it does not carry this count.
bool isScanReply(const QString& reply, int channels);

// The configuration word of a channel; nullopt when its type, range, curve,
// wiring or compensation is outside the instrument's tables.
std::optional<quint16> channelWord(const Collection::Channel& channel);
QString channelWordBody(int number, quint16 word);
// The curve coefficients a channel needs written before its word (ITS90: R0,
// A, B, C, A4, B4; other platinum curves: R0; thermistor R(T): A, B, C, D).
// Empty string: none needed. nullopt: a needed coefficient is no plain number.
std::optional<QString> coefficientBody(const Collection::Channel& channel);
QString scalingBody(int number, float m, float b);
// nullopt when the text is no plain number.
std::optional<QString> coldJunctionBody(const QString& temperature);
// Bit i for channel 101 + i; nullopt for a number outside 101..126.
std::optional<quint64> maskBit(const QString& number);
QString maskBody(quint64 mask);

// Readings: value j at digits 6+8j, scaled by the channel's unit; current
// inputs showing a physical unit carry one more factor of 1000.
// False when a value is no finite number (an open or overloaded input).
bool decodeReadings(const QString& reply, const QList<Collection::Channel>& channels, QStringList& values);
double scaleByUnit(double value, const QString& unit);

// Log files.
struct CsvHeader
{
    QList<bool> flags;
    QStringList units;
};
bool mapHeader(const QStringList& titles, const QList<Collection::Channel>& channels, CsvHeader& header);

} // namespace Hm7732bProtocol
