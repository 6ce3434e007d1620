/*
 * Holds the 7732B capabilities as constant tables: one TypeRow per sensor type, with its ranges,
 * the codes that go into the channel word, its units and its wiring. Lookups search the table by
 * type name, and typeRow falls back to the last row for unknown names, so isKnownType is the check
 * to use when that fallback would be wrong. Speed names map to codes, and curve names map to the
 * coefficients they need.
 */
#include "hm7732b/Hm7732bModel.h"

namespace Hm7732bModel {

namespace {
const QString C = QStringLiteral("℃");
// Every unit the instrument offers; the frequency row accepts all of them.
const QStringList kAllUnits = {C, "mV", "V", "Ω", "kΩ", "MΩ", "μA", "mA", "A", "%RH", "bar", "Pa", "KPa", "MPa"};
// The temperature-resistor curves, in the order the curve codes of the first table row follow.
const QStringList kRtdCurves = {"ITS90", "Ni100-618", "Ni120-672", "PT100-385", "PT100-3926", "PT100-3916",
                                "Pt200-385", "Pt500-385", "Pt1000-385", "Cu10-427", "Cu50-428", "Cu100-428"};
const QStringList kWires3 = {QStringLiteral("二线制"), QStringLiteral("三线制"), QStringLiteral("四线制")};
const QStringList kTwoWire = {QStringLiteral("二线制")};
} // namespace

// Field order matches TypeRow: type, function, ranges, range codes, curve codes, fixed range code,
// units, wires, wiring-in-word flag and unit flag. "100mA-24V" and "100mA" share range code 1;
// channelWord tells them apart with the loop-supply bit.
const QList<TypeRow>& types()
{
    static const QList<TypeRow> rows = {
        {QStringLiteral("铂电阻"), 8, kRtdCurves, {},
         {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0,
         {C, "Ω", "kΩ", "MΩ"}, kWires3, true, true},
        {QStringLiteral("热敏电阻"), 9, {"2.252kΩ", "5kΩ", "10kΩ", "R(T)"}, {}, {0, 1, 2, 3}, 15,
         {C, "Ω", "kΩ", "MΩ"}, {QStringLiteral("二线制"), QStringLiteral("四线制")}, true, true},
        {QStringLiteral("热电偶"), 10,
         {"A", "B", "C", "D", "E", "G", "J", "K", "M", "N", "P", "R", "S", "T", "Au-Pt", "Pt-Pd"}, {},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0,
         {C, "mV", "V"}, kTwoWire, false, true},
        {QStringLiteral("直流电压"), 0, {"Auto", "100mV", "1V", "10V", "100V"}, {15, 3, 2, 1, 0}, {}, 0,
         {"mV", "V", C, "%RH", "bar", "Pa", "KPa", "MPa"}, kTwoWire, false, false},
        {QStringLiteral("直流电流"), 1, {"Auto", "1μA", "10μA", "100μA", "1mA", "10mA", "100mA-24V", "100mA", "1A"},
         {15, 6, 5, 4, 3, 2, 1, 1, 0}, {}, 0,
         {"μA", "mA", "A", C, "%RH", "bar", "Pa", "KPa", "MPa"}, kTwoWire, false, false},
        {QStringLiteral("电阻"), 2, {"Auto", "100Ω", "1kΩ", "10kΩ", "100kΩ", "1MΩ"}, {15, 4, 3, 2, 1, 0}, {}, 0,
         {"Ω", "kΩ", "MΩ"}, kWires3, true, false},
        {QStringLiteral("频率"), 3, {"Auto"}, {}, {}, 15, kAllUnits, kTwoWire, false, false},
    };
    return rows;
}

const TypeRow& typeRow(const QString& type)
{
    for (const TypeRow& r : types())
        if (r.type == type)
            return r;
    // Unknown types get the frequency row, since it is last.
    return types().last();
}

bool isKnownType(const QString& type)
{
    for (const TypeRow& r : types())
        if (r.type == type)
            return true;
    return false;
}

const QStringList& allUnits()
{
    return kAllUnits;
}

const QStringList& compensationModes()
{
    static const QStringList modes = {QStringLiteral("内部补偿"), QStringLiteral("固定冷端")};
    return modes;
}

const QStringList& speeds()
{
    static const QStringList s = {QStringLiteral("快速"), QStringLiteral("中速"), QStringLiteral("慢速")};
    return s;
}

QString speedCode(const QString& speed)
{
    const int i = speeds().indexOf(speed);
    // The first speed gives "0003", the second "0002", the third "0001", and an unknown name
    // "0000".
    return i < 0 ? QStringLiteral("0000") : QStringLiteral("000%1").arg(3 - i);
}

QList<bool> coefficientFlags(const QString& range)
{
    //                                 A      B      C      D      R0     A4     B4
    if (range == QLatin1String("ITS90")) return {true, true, true, false, true, true, true};
    if (range == QLatin1String("R(T)"))  return {true, true, true, true, false, false, false};
    // The remaining resistor curves take only R0; anything else, including the other thermistor
    // ranges, takes no coefficients.
    if (kRtdCurves.contains(range))      return {false, false, false, false, true, false, false};
    return {false, false, false, false, false, false, false};
}

int wireCode(const QString& wire)
{
    // 0 for two-wire, 1 for three-wire, 2 for four-wire; this value is shifted into bits 4-5 by
    // channelWord.
    return kWires3.indexOf(wire);
}

} // namespace Hm7732bModel
