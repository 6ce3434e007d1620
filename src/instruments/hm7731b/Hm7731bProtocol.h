#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Pure register protocol of the 7731B family (bodies after the address byte;
// CRC high byte first).
namespace Hm7731bProtocol {

// The handshake of this family is stored complete, address 01 and CRC included.
inline const char* const OpenFrame = "010300010001CAD5";
constexpr int OpenReplyDigits = 12;
constexpr int IdnReplyDigits = 30;
constexpr int WriteOneReplyDigits = 16;

QString speedCode(const QString& speed);        // "0003" fast … "0000" unknown
QString thermocoupleCode(const QString& type);  // "0001" A … "0000" unknown

QString idnBody();
QString clockBody(const QDateTime& time);
QString speedBody(const QString& speed);
QString thermocoupleBody(const QString& type);
QString factorBody(int index, float m, float b);
QString scanBody(bool temperature, int capacity);
int scanReplyDigits(int capacity);

// The readings of the enabled channels, in index order, as fixed-point texts.
// False when one of them is no finite number (an open or overloaded input).
bool decodeScan(const QString& reply, const QList<bool>& enabled, QStringList& values);
// The 10 identification bytes as text (NUL padding dropped).
QString decodeIdn(const QString& reply);

// Log files: "Time", then titles whose 3rd and 4th characters are the channel
// index ("CH05" is channel 105); a title shorter than 4 characters ends them.
bool mapHeader(const QStringList& titles, const QStringList& numbers, QList<bool>& flags);

// How a log row relates to the asked time, by whole seconds from the row to
// the asked time (positive when the row is earlier).
enum class RowFit { TooEarly, Candidate, Match, Past };
RowFit fitRow(const QDateTime& rowTime, const QDateTime& asked);

} // namespace Hm7731bProtocol
