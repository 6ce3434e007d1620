#pragma once

#include "Tool.h"

#include "../BenchProcess.h"

// The run both report benchmarks print: by default a day at one sample a
// second on two instruments of 20 channels each, 36 channels in ℃ and 4 in
// %RH; larger runs keep 20 channels an instrument and a tenth in %RH.
namespace BenchRun {

inline int channels() { return BenchProcess::channels(); }
inline int rows() { return BenchProcess::rows(); }
inline int instruments() { return (channels() + 19) / 20; }

// One entry per instrument in the run's instrument lists.
inline void addInstruments(Tool::Struct_Parameters& p)
{
    for (int d = 0; d < instruments(); ++d) {
        p.DeviceMode << QStringLiteral("7731B-TC");
        p.DeviceSerialNumber << QString(QChar('A' + d % 26));
        p.ChannelConfig << QStringLiteral("c%1").arg(d + 1);
        p.CalibrationSource << QStringLiteral("空");
    }
}

inline void addChannels(Tool::Struct_Parameters& p)
{
    const int count = channels();
    for (int i = 0; i < count; ++i) {
        p.ChannelNumber << QStringLiteral("%1-%2").arg(i / 20 + 1).arg(i % 20 + 1);
        p.ChannelLabel << QStringLiteral("T%1").arg(i + 1);
        p.ChannelUnit << (i < count - count / 10 ? QStringLiteral("℃") : QStringLiteral("%RH"));
        p.ChannelState << QStringLiteral("合格");
        p.ChannelOffset << QStringLiteral("0.1");
    }
}

}
