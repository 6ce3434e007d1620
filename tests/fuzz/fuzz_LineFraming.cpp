// The transport's line cutter, as the text drivers use it on what an
// instrument sends: every cut stays inside the input and bounded by the line
// limit, and taking lines until none is complete ends.
#include "transport/LineFraming.h"
#include "transport/ReceiveLimits.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const int limit : {0, 16, ReceiveLimits::MaxLineBytes}) {
        bool skipLf = size > 0 && (data[0] & 1);
        int at = 0;
        while (at < bytes.size()) {
            const LineCut cut = cutLine(bytes.constData() + at, bytes.size() - at, skipLf, limit);
            if (!cut.complete && !cut.tooLong)
                break;
            if (cut.consumed <= 0 || cut.consumed > bytes.size() - at)
                std::abort();
            if (limit > 0 && cut.line.size() > limit)
                std::abort();
            at += cut.consumed;
            skipLf = cut.endedWithBareCr;
        }
    }
    return 0;
}
