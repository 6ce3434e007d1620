#pragma once

#include "hexframe/HexFrame.h"

#include <QString>

// Judges what has arrived of a framed reply (lowercase hex text).
namespace ReplyCheck {

enum class Verdict {
    Incomplete, // keep polling
    Accept,     // a whole frame with a valid CRC
    Reject,     // give up at once (other address, unknown function)
    BadCrc      // whole frame, wrong CRC
};

// 7731B family and 7732B: a frame is known only by its CRC, so a wrong CRC
// means "more bytes may still come" (Incomplete), never BadCrc.
Verdict byCrc(const QString& text, const QString& address, HexFrame::CrcOrder order);

// 582C: the frame length follows from the function code and byte count, so
// a complete frame with a wrong CRC is rejected at once (BadCrc).
Verdict byLength(const QString& text, const QString& address);

} // namespace ReplyCheck
