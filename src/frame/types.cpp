#include "frame/types.h"

#include <cstdlib>

namespace frame {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The integer part's digits with their group commas removed; nothing when a comma stands
// anywhere but between digit groups (one to three digits first, then exactly three each).
std::optional<std::string> ungroupedDigits(std::string_view part) {
  std::string digits;
  std::size_t group = 0;  // digits since the last comma (or the start)
  bool grouped = false;
  for (char c : part) {
    if (c == ',') {
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
      continue;
    }
    digits.push_back(c);
    ++group;
  }
  if (grouped && group != 3) return std::nullopt;
  return digits;
}

}  // namespace

std::optional<std::int64_t> parseScaledDecimal(std::string_view text, int places, int maxDigits,
                                               DecimalRounding rounding) {
  text = trimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Integer part (digits and group commas), then the fraction; at least one digit in all.
  std::size_t i = 0;
  while (i < text.size() && (isDigit(text[i]) || text[i] == ',')) ++i;
  const auto whole = ungroupedDigits(text.substr(0, i));
  if (!whole) return std::nullopt;
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    fraction = text.substr(start, i - start);
  }
  if (i != text.size() || (whole->empty() && fraction.empty())) return std::nullopt;
  if (fraction.size() > std::size_t(places) && rounding == DecimalRounding::Refuse)
    return std::nullopt;

  std::int64_t limit = 1;
  for (int d = 0; d < maxDigits; ++d) limit *= 10;
  std::int64_t value = 0;
  const auto take = [&](char c) {
    value = value * 10 + (c - '0');
    return value < limit;
  };
  for (char c : *whole)
    if (!take(c)) return std::nullopt;
  for (int f = 0; f < places; ++f)
    if (!take(std::size_t(f) < fraction.size() ? fraction[std::size_t(f)] : '0'))
      return std::nullopt;
  // Later digits do not change a half-away-from-zero rounding decided by the first of them.
  if (fraction.size() > std::size_t(places) && fraction[std::size_t(places)] >= '5') ++value;
  if (value >= limit) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::int64_t> parseValueText(std::string_view text, int maxDigits) {
  text = trimBlanks(text);
  if (text.empty()) return 0;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text = trimBlanks(text.substr(1));
  }
  if (!text.empty() && text.front() == '$') text = trimBlanks(text.substr(1));
  // The sign stands before the "$" only ("$-1" and "--1" are refused).
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  const auto value = parseScaledDecimal(text, 2, maxDigits);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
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
