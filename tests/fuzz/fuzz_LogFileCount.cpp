// The log file count an instrument reports: whatever the text, a count that
// is accepted lies within the limit.
#include "logfile/LogFileCount.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int count = -1;
    if (LogFileCount::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)), count)
        && (count < 0 || count > LogFileCount::Max))
        std::abort();
    return 0;
}
