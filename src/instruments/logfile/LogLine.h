#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Data lines of the instruments' log files may end in two hex check digits:
// the XOR of every byte before them. Models differ in the letter case they
// write, and the readers compare the texts exactly.
namespace LogLine {
enum class Case { Lower, Upper };
// The XOR of all bytes, as two hex digits.
QString xorDigits(const QByteArray& bytes, Case letterCase);
// A line as read in text mode (ending in "\n"): the XOR of all bytes but the
// last three equals the two characters before the last one.
bool checkOk(const QByteArray& line, Case letterCase);
// For writers (simulators): the line with its check digits appended.
QByteArray withCheck(const QByteArray& lineBody, Case letterCase);
// A row's time stamp "yyyy-MM-dd hh:mm:ss", with withMs ".zzz" after it,
// read as QDateTime::fromString reads it with that format. A day of logged
// rows is read per import, and the general parser costs more than the rest
// of a row; texts in any other shape still go through it.
QDateTime stamp(const QString& text, bool withMs);
} // namespace LogLine
