/*
 * Converts between scaled integers and sign-first packed digits, with decoding, encoding and the
 * intact check all numbering half-bytes alike: 0 is the sign, odd indexes are low halves.
 */
#include "store/packed_decimal.h"

namespace store {
namespace {

// Half-byte i of the field: 0 is the sign, 1 ... 2n - 1 the digits.
unsigned halfByte(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::uint8_t b = bytes[i / 2];
  return i % 2 == 0 ? unsigned(b >> 4) : unsigned(b & 0x0F);
}

}  // namespace

std::int64_t packedDecimalLimit(int digits) {
  std::int64_t limit = 0;
  for (int i = 0; i < digits; ++i) limit = limit * 10 + 9;
  return limit;
}

std::int64_t decodePackedDecimal(std::span<const std::uint8_t> bytes) {
  std::int64_t value = 0;
  // At most 17 digits follow the sign, so value cannot overflow 64 bits.
  for (std::size_t i = 1; i < bytes.size() * 2; ++i) {
    const unsigned digit = halfByte(bytes, i);
    value = value * 10 + (digit > 9 ? 9 : digit);
  }
  return halfByte(bytes, 0) == 0x0F ? -value : value;
}

bool encodePackedDecimal(std::int64_t scaled, int digits, std::span<std::uint8_t> bytes) {
  const std::int64_t limit = packedDecimalLimit(digits);
  // Checked before any byte is written, so a refusal leaves the field untouched; it also keeps the
  // negation below from overflowing.
  if (scaled < -limit || scaled > limit) return false;
  std::uint64_t magnitude = scaled < 0 ? std::uint64_t(-scaled) : std::uint64_t(scaled);
  const std::uint8_t sign = scaled < 0 ? 0xF0 : 0x00;
  // Fills from the last digit backwards, padding with zeros once magnitude runs out: -300 in four
  // bytes puts 0, 0, 3 at half-bytes 7, 6, 5. Stopping at 1 spares the sign and keeps the unsigned
  // index from wrapping.
  for (std::size_t i = bytes.size() * 2 - 1; i >= 1; --i) {
    const auto digit = std::uint8_t(magnitude % 10);
    magnitude /= 10;
    std::uint8_t& b = bytes[i / 2];
    b = i % 2 == 0 ? std::uint8_t((b & 0x0F) | (digit << 4)) : std::uint8_t((b & 0xF0) | digit);
  }
  bytes[0] = std::uint8_t(sign | (bytes[0] & 0x0F));
  return true;
}

bool packedDecimalIntact(std::span<const std::uint8_t> bytes) {
  const unsigned sign = halfByte(bytes, 0);
  if (sign != 0 && sign != 0x0F) return false;
  bool zero = true;
  for (std::size_t i = 1; i < bytes.size() * 2; ++i) {
    const unsigned digit = halfByte(bytes, i);
    if (digit > 9) return false;
    zero = zero && digit == 0;
  }
  return !(sign == 0x0F && zero);
}

}  // namespace store
