#pragma once
// The packed decimal (DECIMAL) field, decoded and encoded in one place: the record types, the
// comma-separated files, the command-line tool and the key encoder all read it through here.
//
// Bytes: n bytes hold 2n - 1 decimal digits. The high half of the first byte is the sign, its low
// half the first digit, every further byte two digits (high half first), most significant first;
// the decimal point is implied by the declared places. 12.50 as DECIMAL(7,2) is 00 00 12 50;
// -3.00 is F0 00 03 00. A DECIMAL of even digit count has one more half-byte than digits; that
// first digit is always 0.
//
// Damaged bytes (only a damaged or foreign record holds them) are read by one rule:
//   - the sign half 0xF is negative, every other sign half (0x1 ... 0xE) is positive;
//   - a digit half above 9 (0xA ... 0xF) reads as 9.
// So `80 00 12 50` is 12.50 and `00 00 1A 50` is 19.50, wherever they are read. Every byte
// pattern reads as a value that fits the field, and encoding that value gives the pattern's
// canonical bytes (equal to the pattern itself for every intact pattern but a negative zero).

#include <cstddef>
#include <cstdint>
#include <span>

namespace store {

// The value of the bytes as an integer scaled by 10^places (cents for two places).
// REQUIRES: 1 <= bytes.size() <= 9.
std::int64_t decodePackedDecimal(std::span<const std::uint8_t> bytes);

// Writes `scaled` into the bytes, for a field of `digits` declared digits. Returns false, changing
// nothing, when its magnitude needs more digits. Zero is stored positive.
// REQUIRES: 1 <= bytes.size() <= 9, digits <= 2 * bytes.size() - 1.
bool encodePackedDecimal(std::int64_t scaled, int digits, std::span<std::uint8_t> bytes);

// True when every half-byte is one the encoder writes (sign 0 or 0xF, digits 0 to 9, no
// negative zero).
bool packedDecimalIntact(std::span<const std::uint8_t> bytes);

// The largest magnitude a field of `digits` digits holds (99999.99 as 9999999 for seven).
std::int64_t packedDecimalLimit(int digits);

}  // namespace store
