#include "logfile/LogFileCount.h"

#include "common/NumberText.h"

#include <cmath>

namespace LogFileCount {

bool parse(const QString& reply, int& count)
{
    if (!NumberText::isPlainNumber(reply))
        return false;
    bool ok = false;
    const double value = reply.trimmed().toDouble(&ok);
    // Compared as a double before any conversion: int(1e308) is undefined.
    if (!ok || !std::isfinite(value) || value < 0 || value > Max || value != std::floor(value))
        return false;
    count = int(value);
    return true;
}

} // namespace LogFileCount
