/*
 * Cuts a buffer for the log to its first LoggedBytes bytes, followed by its full size.
 */
#include "transport/ReceiveLimits.h"

namespace ReceiveLimits {

QByteArray logHead(const QByteArray& bytes)
{
    if (bytes.size() <= LoggedBytes)
        return bytes;
    return bytes.left(LoggedBytes) + "...(" + QByteArray::number(bytes.size()) + " bytes)";
}

} // namespace ReceiveLimits
