#pragma once

#include <QString>

// The number of log files an instrument says it holds. The instrument
// chooses it, and the program asks for each name in turn: a count past
// anything an instrument's memory holds would keep the query going for
// hours, and a text such as "1e308" or "NaN" is no count at all.
namespace LogFileCount {
// Far above the few hundred files a real instrument keeps.
constexpr int Max = 9999;
// One whole number from 0 to Max, blanks around it allowed; false for
// anything else (fractions, exponents past the range, NaN, text).
bool parse(const QString& reply, int& count);
} // namespace LogFileCount
