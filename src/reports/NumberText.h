#pragma once

#include <QString>

// Reads a stored reading such as "121.456" or "-0.5" as QString::toDouble
// does, with the same result, several times faster: a day of 40 channels is
// 3.5 million texts. Plain decimals of at most 15 significant digits are
// exact integers divided by an exact power of ten, which IEEE division
// rounds correctly; anything else (exponents, blanks, long digit strings,
// no number) goes to QString::toDouble.
class NumberText
{
public:
    NumberText() = delete;
    static double toDouble(const QString& text);
};
