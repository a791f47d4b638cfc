#pragma once
// The fixed-width field types of records, lists and program-wide variables. Each type is exactly
// its bytes (no padding, alignment 1 for texts and decimals), so a record is a packed struct of
// them and the engine stores the struct's bytes as they are.
//
//   String<N>          N bytes of Windows-1252 text, padded on the right with blanks, no
//                      terminator. Comparisons ignore trailing blanks and are exact byte for byte
//                      otherwise (upper and lower case differ; bytes compare unsigned).
//   Decimal<D, P>      packed decimal of D digits, P of them after the point, in D / 2 + 1 bytes:
//                      the first half-byte is the sign (0 positive, 0xF negative), then the digits,
//                      one per half-byte, most significant first. 12.5 as Decimal<7,2> is
//                      00 00 12 50; -3 is F0 00 03 00. Coded in store/packed_decimal.h, with
//                      the one rule for damaged bytes.
//   BYTE, SHORT, LONG  unsigned 8-bit, signed 16-bit, signed 32-bit, little-endian in records.
//   Packed<T>          a number of type T stored in its bytes with alignment 1, so that records
//                      need no packing pragma and a reference to the field is always aligned.

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/packed_decimal.h"

namespace frame {

static_assert(std::endian::native == std::endian::little,
              "records are stored as their in-memory bytes: little-endian machines only");

using BYTE = std::uint8_t;
using SHORT = std::int16_t;
using LONG = std::int32_t;

// A number held in its own bytes, at any address. Reads and writes like the number itself:
// `r.CREATEDDATE = today(); if (r.CREATEDDATE > 4) ...`.
template <typename T>
struct Packed {
  static_assert(std::is_trivially_copyable_v<T>);
  unsigned char bytes[sizeof(T)];

  // No constructors, so that it can be a member of the records' group unions: like a plain
  // number, a default-made Packed is uninitialized; Packed{} and the records' clear() give zero.
  static Packed of(T value) {
    Packed p;
    p.set(value);
    return p;
  }
  Packed& operator=(T value) {
    set(value);
    return *this;
  }

  T get() const {
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  void set(T value) { std::memcpy(bytes, &value, sizeof(T)); }
  operator T() const { return get(); }  // NOLINT

  Packed& operator+=(T d) {
    set(static_cast<T>(get() + d));
    return *this;
  }
  Packed& operator-=(T d) {
    set(static_cast<T>(get() - d));
    return *this;
  }
  Packed& operator++() { return *this += 1; }
  Packed& operator--() { return *this -= 1; }
};

// ---------------------------------------------------------------------------------------------
// Blank-padded text helpers shared by String<N> and StringRef.

// `text` without its trailing blanks.
constexpr std::string_view trimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

// Three-way comparison of two blank-padded texts: the shorter one is taken as padded with blanks
// to the length of the longer; bytes compare as unsigned numbers.
constexpr std::strong_ordering comparePadded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  // string_view compares its characters as unsigned char, like memcmp.
  const int c = a.substr(0, common).compare(b.substr(0, common));
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  const bool aLonger = a.size() > common;
  const std::string_view rest = aLonger ? a.substr(common) : b.substr(common);
  for (const char ch : rest) {
    if (ch != ' ') {
      const bool restAbove = static_cast<unsigned char>(ch) > static_cast<unsigned char>(' ');
      return (restAbove == aLonger) ? std::strong_ordering::greater : std::strong_ordering::less;
    }
  }
  return std::strong_ordering::equal;
}

constexpr bool isBlank(std::string_view text) { return trimRight(text).empty(); }

// ---------------------------------------------------------------------------------------------

template <std::size_t N>
struct String {
  static_assert(N > 0);
  static constexpr std::size_t width = N;

  char bytes[N];

  String() { clear(); }
  String(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose, like a literal
  String(const char* text) { assign(text); }       // NOLINT

  template <std::size_t M>
  explicit String(const String<M>& other) {
    assign(other.view());
  }

  // Copies `text`, cut to N bytes or padded with blanks to N bytes.
  void assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::memcpy(bytes, text.data(), n);
    std::memset(bytes + n, ' ', N - n);
  }
  String& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  String& operator=(const char* text) {
    assign(text);
    return *this;
  }
  template <std::size_t M>
  String& operator=(const String<M>& other) requires(M != N) {
    assign(other.view());
    return *this;
  }

  void clear() { std::memset(bytes, ' ', N); }

  // All N bytes, trailing blanks included.
  std::string_view view() const { return std::string_view(bytes, N); }
  // The text without its trailing blanks.
  std::string_view trimmed() const { return trimRight(view()); }
  std::string str() const { return std::string(trimmed()); }
  bool blank() const { return trimmed().empty(); }

  char* data() { return bytes; }
  const char* data() const { return bytes; }
  static constexpr std::size_t size() { return N; }
  char& operator[](std::size_t i) { return bytes[i]; }
  const char& operator[](std::size_t i) const { return bytes[i]; }

  friend bool operator==(const String& a, std::string_view b) {
    return comparePadded(a.view(), b) == 0;
  }
  friend std::strong_ordering operator<=>(const String& a, std::string_view b) {
    return comparePadded(a.view(), b);
  }
  template <std::size_t M>
  friend bool operator==(const String& a, const String<M>& b) {
    return comparePadded(a.view(), b.view()) == 0;
  }
  template <std::size_t M>
  friend std::strong_ordering operator<=>(const String& a, const String<M>& b) {
    return comparePadded(a.view(), b.view());
  }
  friend bool operator==(const String& a, const char* b) { return a == std::string_view(b); }
  friend std::strong_ordering operator<=>(const String& a, const char* b) {
    return comparePadded(a.view(), std::string_view(b));
  }
};

// A non-owning handle on some String<N> whose width is known only at run time (a numbered
// family of different widths, a window control bound to a text variable).
class StringRef {
public:
  StringRef(char* data, std::size_t width) : data_(data), width_(width) {}
  template <std::size_t N>
  StringRef(String<N>& s) : data_(s.bytes), width_(N) {}  // NOLINT: implicit on purpose

  void assign(std::string_view text) const {
    const std::size_t n = std::min(text.size(), width_);
    std::memcpy(data_, text.data(), n);
    std::memset(data_ + n, ' ', width_ - n);
  }
  const StringRef& operator=(std::string_view text) const {
    assign(text);
    return *this;
  }
  void clear() const { std::memset(data_, ' ', width_); }
  std::string_view view() const { return std::string_view(data_, width_); }
  std::string_view trimmed() const { return trimRight(view()); }
  std::string str() const { return std::string(trimmed()); }
  bool blank() const { return trimmed().empty(); }
  std::size_t size() const { return width_; }
  char* data() const { return data_; }

  friend bool operator==(const StringRef& a, std::string_view b) {
    return comparePadded(a.view(), b) == 0;
  }

private:
  char* data_;
  std::size_t width_;
};

// ---------------------------------------------------------------------------------------------

// The one reader of number texts for decimal values (the window's fields, the command-line tool).
// Reads "12.50", "-3", " 7.5", ".25", "1,234.56" as an integer scaled by 10^places (cents for
// two places): blanks around the number, an optional sign, digits, an optional point and
// fraction. Commas are taken only between digit groups of the integer part: one to three digits,
// then groups of exactly three ("1,234,567.5"); "12,5", ",5", "1,2345" and "1,,234" are refused.
// More fractional digits than `places` are rounded half away from zero, or refused with
// `DecimalRounding::Refuse`. Returns nothing for an empty or malformed text, or one whose
// magnitude needs more than `maxDigits` digits in all.
enum class DecimalRounding { HalfAwayFromZero, Refuse };
std::optional<std::int64_t> parseScaledDecimal(
  std::string_view text, int places, int maxDigits,
  DecimalRounding rounding = DecimalRounding::HalfAwayFromZero);

// An amount of money as typed into a value field: blank is 0; else an optional sign, an optional
// "$", then a number as parseScaledDecimal reads it with two places ("-$1,234.50", "$ 2.5").
std::optional<std::int64_t> parseValueText(std::string_view text, int maxDigits = 7);

// The scaled integer as text with exactly `places` decimals: 1250 with 2 places -> "12.50",
// -300 -> "-3.00".
std::string formatScaledDecimal(std::int64_t scaled, int places);

template <int Digits, int Places>
struct Decimal {
  static_assert(Digits > 0 && Digits <= 17 && Places >= 0 && Places <= Digits);
  static constexpr int digits = Digits;
  static constexpr int places = Places;
  static constexpr std::size_t byteCount = Digits / 2 + 1;
  // Half-bytes after the sign; with an even digit count the first of them is always 0.
  static constexpr int nibbleCount = static_cast<int>(byteCount) * 2 - 1;
  static constexpr std::int64_t limit = [] {
    std::int64_t l = 1;
    for (int i = 0; i < Digits; ++i) l *= 10;
    return l;
  }();  // magnitudes up to limit - 1 fit

  std::uint8_t bytes[byteCount];

  Decimal() { std::memset(bytes, 0, byteCount); }

  static Decimal fromScaled(std::int64_t scaled) {
    Decimal d;
    d.setScaled(scaled);
    return d;
  }

  // Sets the value from an integer scaled by 10^Places. Returns false, changing nothing, when the
  // magnitude does not fit in Digits digits. Zero is stored positive.
  bool setScaled(std::int64_t scaled) {
    return store::encodePackedDecimal(scaled, Digits, std::span<std::uint8_t>(bytes));
  }

  // The value as an integer scaled by 10^Places (cents for two places). Damaged bytes read by
  // the engine's one rule (store/packed_decimal.h): a sign half of 0xF is negative, any other
  // positive; a digit half above 9 reads as 9.
  std::int64_t scaled() const {
    return store::decodePackedDecimal(std::span<const std::uint8_t>(bytes));
  }

  bool isZero() const { return scaled() == 0; }
  double toDouble() const {
    double d = static_cast<double>(scaled());
    for (int i = 0; i < Places; ++i) d /= 10.0;
    return d;
  }

  // "12.50", "-3.00".
  std::string text() const { return formatScaledDecimal(scaled(), Places); }
  // Reads a number text (see parseScaledDecimal). Returns false, changing nothing, when the text
  // is malformed or does not fit.
  bool setText(std::string_view text) {
    const auto v = parseScaledDecimal(text, Places, Digits);
    return v && setScaled(*v);
  }

  friend bool operator==(const Decimal& a, const Decimal& b) { return a.scaled() == b.scaled(); }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    return a.scaled() <=> b.scaled();
  }
};

static_assert(sizeof(String<80>) == 80 && alignof(String<80>) == 1);
static_assert(sizeof(Decimal<7, 2>) == 4 && alignof(Decimal<7, 2>) == 1);
static_assert(sizeof(Decimal<7, 3>) == 4);
static_assert(sizeof(SHORT) == 2 && sizeof(LONG) == 4);
static_assert(sizeof(Packed<LONG>) == 4 && alignof(Packed<LONG>) == 1);

}  // namespace frame
