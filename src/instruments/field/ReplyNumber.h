#pragma once

#include <QString>

// Numbers in instrument replies and in texts that go into commands, by a
// stricter rule than NumberText, on which it builds: a reply is a number only
// when nothing but blanks and a unit stand around it (NumberText takes the
// first number anywhere, so "ERR -113" would read as -113), and the value
// must be finite.
//
// Instruments put blanks and a unit letter around a number ("37.50 C",
// " 55.69C"), so a reply is read as a number, never compared as text. Texts
// that a driver splices into a command must be a bare number: a blank, a
// separator or a line break would change the command or start a new one.
class ReplyNumber
{
public:
    // The number in `text`, which may carry blanks and a unit of up to three
    // letters (C, F, K, °C, ℃ ...) around it. False for an empty text, any
    // other text, or a value that is not finite; `value` is then untouched.
    static bool parse(const QString& text, double& value);

    // The number that follows `prefix` at the start of `line` ("t:", "set:").
    static bool parseAfter(const QString& line, const QString& prefix, double& value);

    // True when `text` is exactly a decimal number (optional sign, digits,
    // optional point and exponent), with nothing before or after it.
    static bool isPlainNumber(const QString& text);

    // Whether `line` is an identity ("MAKER,MODEL,SERIAL,VERSION"): two
    // fields or more, the first neither a number nor an overload mark, so
    // that no reading (a number, a list of numbers, "OL,...") passes for it.
    static bool isIdentity(const QString& line);

    // Shortest text that reads back as the same double, in exponent notation
    // where that is shorter ("0.0039083", "-5.775e-07").
    static QString fullPrecision(double value);
};
