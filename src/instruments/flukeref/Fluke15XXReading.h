#pragma once

#include <QString>

// A reading line of a Fluke thermometer readout. Besides the bare number the
// readouts answer labelled and with a unit ("t: 25.012 C") or as comma fields
// of value, unit, channel and time stamp ("30.4567,C,2,2026-03-05 14:07:09").
// The reading is the number of the first field; a unit the line gives, in
// that field or as the second one, must be the unit the driver set.
class Fluke15XXReading
{
public:
    enum class Result {
        Value,     // `value` holds the reading
        OpenProbe, // "OL": an open or overloaded probe
        NoNumber,  // the line holds no reading
        OtherUnit, // a reading in another unit than `unit`
    };

    // `unit` is the unit the readout was set to: "C", "F" or "K".
    // `value` is left untouched unless the result is Value.
    static Result parse(const QString& line, const QString& unit, double& value);

    // "C", "F" or "K" for the ways the readouts write them ("°C", "℃",
    // "CEL" ...); empty for anything else.
    static QString temperatureUnit(const QString& text);
};
