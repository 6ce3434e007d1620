#pragma once

#include "Tool.h"

#include <sys/resource.h>

// The run both report benchmarks print: a day at one sample a second on two
// instruments of 20 channels each, 36 channels in ℃ and 4 in %RH.
namespace BenchRun {

constexpr int kChannels = 40;
constexpr int kRows = 86400;

inline void addChannels(Tool::Struct_Parameters& p)
{
    for (int i = 0; i < kChannels; ++i) {
        p.ChannelNumber << QStringLiteral("%1-%2").arg(i / 20 + 1).arg(i % 20 + 1);
        p.ChannelLabel << QStringLiteral("T%1").arg(i + 1);
        p.ChannelUnit << (i < 36 ? QStringLiteral("℃") : QStringLiteral("%RH"));
        p.ChannelState << QStringLiteral("合格");
        p.ChannelOffset << QStringLiteral("0.1");
    }
}

// The process's peak resident memory so far.
inline long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}
