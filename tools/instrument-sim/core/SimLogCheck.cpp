/*
 * Appends to a log line body the XOR of all its bytes, written as two hex digits with the high
 * nibble first.
 */
#include "core/SimLogCheck.h"

namespace SimLogCheck {

QByteArray withXorCheck(const QByteArray& body, bool upperCase)
{
    unsigned char x = 0;
    // Example: body "AB" gives 0x41 ^ 0x42 = 0x03, so the output is "AB03".
    for (const char c : body)
        x = static_cast<unsigned char>(x ^ static_cast<unsigned char>(c));
    static const char upper[] = "0123456789ABCDEF";
    static const char lower[] = "0123456789abcdef";
    const char* digits = upperCase ? upper : lower;
    QByteArray out = body;
    out.append(digits[x >> 4]);
    out.append(digits[x & 0x0F]);
    return out;
}

} // namespace SimLogCheck
