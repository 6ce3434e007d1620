/*
 * Builds one driver channel per index from the configuration's parallel lists. Index-based value()
 * yields default values where a list is short. Compensation mode and value are shared by all
 * channels, and a count of 0 or less gives an empty list.
 */
#include "ConfigChannels.h"

QList<Collection::Channel> ConfigChannels::of(const Tool::Struct_ChannelConfig& c, int count)
{
    QList<Collection::Channel> channels;
    for (int i = 0; i < count; ++i) {
        Collection::Channel ch;
        ch.Number = c.ChannelNumber.value(i);
        ch.Type = c.ChannelType.value(i);
        ch.Range = c.ChannelRange.value(i);
        ch.Wire = c.ChannelWire.value(i);
        ch.Unit = c.ChannelUnit.value(i);
        ch.CompensationMode = c.CompensationMode;
        ch.CompensationValue = c.CompensationValue;
        ch.A_C0 = c.A_C0.value(i);
        ch.B_C1 = c.B_C1.value(i);
        ch.C_C2 = c.C_C2.value(i);
        ch.D_C3 = c.D_C3.value(i);
        ch.R0_C4 = c.R0_C4.value(i);
        ch.A4_C5 = c.A4_C5.value(i);
        ch.B4_C6 = c.B4_C6.value(i);
        // Empty or non-numeric factor text becomes 0 through toFloat.
        ch.MX_B_M = c.MX_B_M.value(i).toFloat();
        ch.MX_B_B = c.MX_B_B.value(i).toFloat();
        channels << ch;
    }
    return channels;
}
