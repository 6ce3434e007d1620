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
// With the length the exchange expects (expectedDigits > 0) nothing shorter
// is judged: a reply ending in 00 has, about once in 256, a shorter prefix
// whose last two bytes already are its CRC, and a link that hands the reply
// over in pieces would stop there. A longer text is judged whole, so that a
// reply of another length still reaches the caller and is refused there.
Verdict byCrc(const QString& text, const QString& address, HexFrame::CrcOrder order, int expectedDigits = 0);

// 582C: the frame length follows from the function code and byte count, so
// a complete frame with a wrong CRC is rejected at once (BadCrc).
Verdict byLength(const QString& text, const QString& address);

} // namespace ReplyCheck
