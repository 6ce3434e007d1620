/*
 * Builds a Collection::Channel from the six values test tables give, with the Mx+B slope and
 * offset left at 1 and 0 unless passed.
 */
#pragma once

#include "collection/Collection.h"

#include <QMetaType>

// Channel records for tests: number, type, range, wiring, unit, Mx+B.
inline Collection::Channel channel(const QString& number, const QString& type, const QString& range,
                                   const QString& wire, const QString& unit, float m = 1.0f,
                                   float b = 0.0f)
{
    Collection::Channel c;
    c.Number = number;
    c.Type = type;
    c.Range = range;
    c.Wire = wire;
    c.Unit = unit;
    c.MX_B_M = m;
    c.MX_B_B = b;
    return c;
}

// Lets a Channel travel in a QVariant, as QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(Collection::Channel)
