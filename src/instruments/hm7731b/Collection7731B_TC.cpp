/*
 * Describes the thermocouple model of the 7731B. Its unit, wire, type and range lists are fixed.
 * The channel set-up takes the mode, capacity and thermocouple type from the first channel, marks
 * each listed channel enabled and writes its factors, then writes the speed and the thermocouple
 * type.
 */
#include "hm7731b/Collection7731B_TC.h"

Collection7731B_TC::Collection7731B_TC() = default;

QStringList Collection7731B_TC::GetUnitList(QString) { return {QStringLiteral("℃"), QStringLiteral("mV")}; }
QStringList Collection7731B_TC::GetWireList(QString) { return {QStringLiteral("二线制")}; }
QStringList Collection7731B_TC::GetTypeList(int) { return {QStringLiteral("热电偶")}; }

QStringList Collection7731B_TC::GetRangeList(QString)
{
    return {"A", "B", "C", "D", "E", "G", "J", "K", "L", "M",
            "N", "P", "R", "S", "T", "U", "BP", "XK", "Au_Pt", "Pt_Pd"};
}

bool Collection7731B_TC::SetChannel(QString speed, QList<Collection::Channel> channels)
{
    if (channels.isEmpty())
        return false;
    const Channel& first = channels.first();
    TemperatureMode = first.Unit == QStringLiteral("℃");
    // Two-wire gives 16 inputs; any other wire text gives 8.
    Capacity = first.Wire == QStringLiteral("二线制") ? 16 : 8;
    Enabled = QList<bool>();
    for (int i = 0; i < Capacity; ++i)
        Enabled << false;
    for (const Channel& c : channels) {
        // Channel numbers start at 101, so "101" is index 0 and "116" is index 15. A number
        // outside the capacity stops the set-up, and the factors of the channels before it stay
        // written.
        const int index = c.Number.toInt() - 101;
        if (index < 0 || index >= Capacity)
            return false;
        Enabled[index] = true;
        if (!writeFactors(c))
            return false;
    }
    return writeSpeed(speed) && writeThermocouple(first.Range);
}
