#pragma once

#include <QString>

// A reading that is no number (an open probe, an overloaded input) is kept as
// this mark from the driver to the report: stored as its text, shown as its
// text, and carried as NaN where readings are numbers, so that statistics and
// sterilisation values leave it out instead of counting it as 0.
namespace ReadingMark {
// "OL", as the instruments themselves show an open probe.
QString text();
// Whether a stored or logged reading is the mark.
bool isMark(const QString& reading);
// The instrument's own text for an open probe: "OL" (any case, a sign or
// blanks around it).
bool isOpenProbeText(const QString& part);
// What an instrument sends for an open probe or an overload: its open-probe
// text or the SCPI overflow 9.9E37 and beyond.
bool isOverload(const QString& part);
bool isOverload(double value);
// The number of a stored reading; NaN for the mark.
double toNumber(const QString& reading);
} // namespace ReadingMark
