#include "frame/types.h"

#include <cstdlib>

namespace frame {

std::optional<std::int64_t> parseScaledDecimal(std::string_view text, int places, int maxDigits) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Integer part, then fraction; at least one digit in all.
  std::int64_t value = 0;
  int significant = 0;  // digits counted against maxDigits (leading zeros excluded)
  int digitsSeen = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value != 0) ++significant;
    if (significant > maxDigits) return std::nullopt;
    ++digitsSeen;
    ++i;
  }
  int fraction = 0;
  bool roundUp = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (fraction < places) {
        value = value * 10 + (text[i] - '0');
        if (value != 0) ++significant;
        ++fraction;
      } else if (fraction == places) {
        roundUp = text[i] >= '5';
        ++fraction;  // later digits do not change a half-away-from-zero rounding decided here
      }
      ++digitsSeen;
      ++i;
    }
  }
  if (digitsSeen == 0) return std::nullopt;
  skipBlanks();
  if (i != text.size()) return std::nullopt;
  for (int f = std::min(fraction, places); f < places; ++f) value *= 10;
  if (roundUp) ++value;
  std::int64_t limit = 1;
  for (int d = 0; d < maxDigits; ++d) limit *= 10;
  if (value >= limit) return std::nullopt;
  return negative ? -value : value;
}

std::string formatScaledDecimal(std::int64_t scaled, int places) {
  const bool negative = scaled < 0;
  std::uint64_t magnitude = negative
                              ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(scaled)
                              : static_cast<std::uint64_t>(scaled);
  std::string digits = std::to_string(magnitude);
  if (places > 0) {
    if (digits.size() <= static_cast<std::size_t>(places))
      digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace frame
