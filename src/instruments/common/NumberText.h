#pragma once

#include <QString>

// Instruments put blanks and unit letters around their numbers ("set: 37.50 C",
// "123.456C"); replies are compared as numbers taken out of the text.
namespace NumberText {
// The first decimal number in the text (sign, digits, point, exponent).
// False when there is none ("OL", "----", "").
bool extract(const QString& text, double& value);
// General format with 6 significant digits, the shorter of fixed and
// exponent notation: 1.0 gives "1", 0.05 gives "0.05".
QString g6(double value);
// Whether a coefficient or compensation text is one plain number that can go
// into a command as it stands (no separator, no line break, no unit).
bool isPlainNumber(const QString& text);
} // namespace NumberText
