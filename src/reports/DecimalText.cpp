#include "DecimalText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

int DecimalText::write(double value, int decimals, char* out)
{
    if (!(std::fabs(value) < 1e15) || decimals < 0 || decimals > 9)
        return 0;
    static const std::uint64_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
    // value = mantissa * 2^exponent exactly; scaled by 10^decimals it is an
    // integer over a power of two, rounded here without any error.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = int((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    using Wide = unsigned __int128;
    const Wide scaled = Wide(mantissa) * kPowers[decimals];
    // Below 1e15 (under 2^50) the exponent is negative; far below 1 the
    // value rounds to 0 at any decimals.
    const int shift = -exponent;
    Wide units = 0;
    if (shift < 128) {
        units = scaled >> shift;
        const Wide rest = scaled - (units << shift);
        if (rest >= (Wide(1) << (shift - 1)))
            ++units;
    }

    const std::uint64_t whole = std::uint64_t(units / kPowers[decimals]);
    std::uint64_t fraction = std::uint64_t(units % kPowers[decimals]);
    char digits[24];
    int n = 0;
    std::uint64_t w = whole;
    do {
        digits[n++] = char('0' + w % 10);
        w /= 10;
    } while (w != 0);
    int size = 0;
    if (value < 0)
        out[size++] = '-';
    while (n > 0)
        out[size++] = digits[--n];
    if (decimals > 0) {
        out[size++] = '.';
        for (int i = decimals - 1; i >= 0; --i) {
            out[size + i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        size += decimals;
    }
    return size;
}
