#pragma once

#include "Tool.h"

// A channel configuration of `count` type K thermocouples without scaling,
// as the run benchmarks set their collectors up.
inline Tool::Struct_ChannelConfig benchChannelConfig(const QString& name, const QString& model, int count)
{
    Tool::Struct_ChannelConfig c;
    c.Name = name;
    c.Mode = model;
    c.Number = count;
    for (int i = 0; i < count; ++i) {
        c.ChannelNumber << QString::number(i + 1);
        c.ChannelLabel << QStringLiteral("CH%1").arg(i + 1);
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("K");
        c.ChannelWire << QStringLiteral("二线制");
        c.MX_B_M << QStringLiteral("-1000");
        c.MX_B_B << QStringLiteral("0");
        for (QStringList* k : {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6})
            *k << QStringLiteral("0");
        c.ChannelUnit << QStringLiteral("℃");
    }
    return c;
}
