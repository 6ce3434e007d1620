/*
 * Decides, on each poll of a reply, whether to keep waiting, accept, or give up. The address
 * prefix is checked before the length, so a reply from another address is refused as soon as 6
 * digits are in.
 */
#include "hexframe/ReplyCheck.h"

namespace ReplyCheck {

Verdict byCrc(const QString& text, const QString& address, HexFrame::CrcOrder order, int expectedDigits)
{
    if (text.size() < 6)
        return Verdict::Incomplete;
    if (!address.isEmpty() && !text.startsWith(address, Qt::CaseInsensitive))
        return Verdict::Reject;
    if (text.size() < expectedDigits)
        return Verdict::Incomplete;
    return HexFrame::crcMatches(text, order) ? Verdict::Accept : Verdict::Incomplete;
}

Verdict byLength(const QString& text, const QString& address)
{
    if (text.size() < 6)
        return Verdict::Incomplete;
    if (!address.isEmpty() && !text.startsWith(address, Qt::CaseInsensitive))
        return Verdict::Reject;
    const QString function = text.mid(2, 2);
    int needed = 0;
    // The frame holds address, function, count byte, the count's data bytes and the CRC. A count
    // of 08 needs 2 × 8 + 10 = 26 digits.
    if (function == QLatin1String("03") || function == QLatin1String("10"))
        needed = 2 * text.mid(4, 2).toInt(nullptr, 16) + 10;
    else if (function == QLatin1String("06"))
        needed = 16;
    else
        return Verdict::Reject;
    if (text.size() < needed)
        return Verdict::Incomplete;
    return HexFrame::crcMatches(text, HexFrame::CrcOrder::LowFirst) ? Verdict::Accept : Verdict::BadCrc;
}

} // namespace ReplyCheck
