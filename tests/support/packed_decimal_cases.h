#pragma once
// Byte patterns of a DECIMAL(7,2) field, intact and damaged, with the value each reads as by the
// engine's one rule (src/store/packed_decimal.h). Every reader of the field is tested on them.

#include <array>
#include <cstdint>

namespace test_support {

struct PackedDecimalCase {
  std::array<std::uint8_t, 4> bytes;
  std::int64_t hundredths;  // the value the bytes read as
  bool intact;              // bytes the encoder itself writes
  const char* text;         // the value as the comma-separated file and reelcab write it
};

inline constexpr PackedDecimalCase kPackedDecimalCases[] = {
  {{0x00, 0x00, 0x12, 0x50}, 1250, true, "12.50"},
  {{0xF0, 0x00, 0x03, 0x00}, -300, true, "-3.00"},
  {{0x00, 0x00, 0x00, 0x00}, 0, true, "0.00"},
  {{0x09, 0x99, 0x99, 0x99}, 9999999, true, "99999.99"},
  {{0xF9, 0x99, 0x99, 0x99}, -9999999, true, "-99999.99"},
  {{0x00, 0x00, 0x00, 0x05}, 5, true, "0.05"},
  // Damaged: a sign half other than 0 and 0xF is positive.
  {{0x80, 0x00, 0x12, 0x50}, 1250, false, "12.50"},
  {{0x10, 0x00, 0x00, 0x01}, 1, false, "0.01"},
  {{0xE0, 0x00, 0x03, 0x00}, 300, false, "3.00"},
  // Damaged: a digit half above 9 reads as 9.
  {{0x00, 0x00, 0x1A, 0x50}, 1950, false, "19.50"},
  {{0x0F, 0x00, 0x00, 0x00}, 9000000, false, "90000.00"},
  {{0xFF, 0xFF, 0xFF, 0xFF}, -9999999, false, "-99999.99"},
  {{0x8A, 0xBC, 0xDE, 0xF0}, 9999990, false, "99999.90"},
  // A negative zero is zero.
  {{0xF0, 0x00, 0x00, 0x00}, 0, false, "0.00"},
};

}  // namespace test_support
