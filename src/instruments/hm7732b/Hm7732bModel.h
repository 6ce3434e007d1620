#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The 7732B's capabilities as data: sensor types with their ranges, units
// and wiring, the curves and their coefficients, and the codes that make up
// a channel configuration word.
namespace Hm7732bModel {

struct TypeRow
{
    QString type;
    int function;              // bits 12-15 of the channel word
    QStringList ranges;        // offered ranges or curves, in order
    QList<int> rangeCodes;     // bits 0-3 per range (empty: the fixed code below)
    QList<int> curveCodes;     // bits 8-11 per range (empty: 0)
    int fixedRangeCode;
    QStringList units;
    QStringList wires;
    bool wiringInWord;         // bits 4-5 come from the channel's wiring
    bool unitFlag;             // bit 7: 1 unless the unit is "℃"
};

const QList<TypeRow>& types();
// The row for a type; the frequency row for any type not in the list.
const TypeRow& typeRow(const QString& type);
bool isKnownType(const QString& type);

const QStringList& allUnits();
const QStringList& compensationModes();
const QStringList& speeds();
QString speedCode(const QString& speed);

// Which of A, B, C, D, R0, A4, B4 a curve uses.
QList<bool> coefficientFlags(const QString& range);
int wireCode(const QString& wire); // -1 when unknown

} // namespace Hm7732bModel
