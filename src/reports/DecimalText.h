#pragma once

// The text QString::number(value, 'f', decimals) gives, written into a
// caller's buffer without allocating: the exact binary value rounded half
// away from zero to the decimals, a minus sign for a negative value even
// where it rounds to zero, none for -0. A report writes millions of these;
// Qt builds each in a string that grows digit by digit.
namespace DecimalText {

constexpr int kSize = 32;

// Writes into out (kSize bytes at least, no terminating zero) and returns
// the length; 0 for what this does not cover, which the caller leaves to Qt:
// a value that is not finite or not below 1e15 in size, decimals outside 0..9.
int write(double value, int decimals, char* out);

} // namespace DecimalText
