/*
 * Checks the fixed-width text fields and packed decimals, with the parsing and formatting of
 * amounts around them. An amount travels as a whole number scaled by its places: "12.50" with two
 * places parses to 1250, setScaled packs that into half-bytes, and scaled and text read it back.
 * Most tests run a table of cases and print the failing input. The tests share no state, so their
 * order does not matter.
 */
#include "frame/types.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/packed_decimal_cases.h"

namespace frame {
namespace {

// Copies a built-in array into a std::array, so that EXPECT_EQ compares contents. N comes from the
// field itself, so a change in its storage size no longer compiles against the expected four
// bytes.
template <std::size_t N>
std::array<std::uint8_t, N> raw(const std::uint8_t (&b)[N]) {
  std::array<std::uint8_t, N> a{};
  std::memcpy(a.data(), b, N);
  return a;
}

// view shows the full width, pads included, while trimmed drops the trailing blanks. Each
// assignment replaces the whole field, so nothing of "abcde" is left after the empty text.
TEST(StringField, AssignPadsWithBlanksAndCutsToWidth) {
  String<5> s;
  EXPECT_EQ(s.view(), "     ");
  s = "ab";
  EXPECT_EQ(s.view(), "ab   ");
  EXPECT_EQ(s.trimmed(), "ab");
  s = "abcdefgh";
  EXPECT_EQ(s.view(), "abcde");
  s = "";
  EXPECT_TRUE(s.blank());
  // Text longer than the target is cut when copied between widths.
  String<3> t(String<5>("xyzzy"));
  EXPECT_EQ(t.view(), "xyz");
  // Leading and inner blanks are kept, only trailing ones are ignored.
  s = " a b";
  EXPECT_EQ(s.trimmed(), " a b");
}

// Width plays no part in equality: the shorter side counts as if padded with blanks, so two blank
// fields of 4 and 9 are equal.
TEST(StringField, ComparisonIgnoresTrailingBlanksOnly) {
  const String<80> all("ALL");
  EXPECT_TRUE(all == "ALL");
  EXPECT_TRUE(all == "ALL      ");
  EXPECT_TRUE(all == String<3>("ALL"));
  EXPECT_FALSE(all == "All");
  EXPECT_FALSE(all == "all");
  EXPECT_FALSE(all == " ALL");
  EXPECT_FALSE(all == "ALLX");
  EXPECT_TRUE(String<4>("") == String<9>("   "));
}

TEST(StringField, OrderingIsBytewiseAsIfPaddedWithBlanks) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of a <=> b
  };
  const Case cases[] = {
    {"A", "B", -1},    {"B", "a", -1},       // upper case sorts before lower case
    {"AB", "AB ", 0},  {"AB", "AB\x01", 1},  // the blank pad (0x20) is above control bytes
    {"AB", "ABC", -1}, {"Z", "\xC9", -1},    // bytes compare unsigned: 0xC9 above 'Z'
    {"", "", 0},
  };
  for (const Case& c : cases) {
    // The two widths differ on purpose, so each case also compares across widths. The result of
    // <=> is an ordering and not an int, hence the folding to a sign below.
    const auto r = String<10>(c.a) <=> String<6>(c.b);
    const int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

// The reference holds no text of its own: writes land in caption and are cut to its nine
// characters. The field must therefore outlive the reference.
TEST(StringField, RefSharesTheFieldItNames) {
  String<9> caption("Title");
  StringRef ref(caption);
  EXPECT_EQ(ref.size(), 9u);
  ref = "A much longer caption";
  EXPECT_EQ(caption.view(), "A much lo");
  EXPECT_TRUE(ref == "A much lo");
  ref.clear();
  EXPECT_TRUE(caption.blank());
}

// Seven digits and a sign fill eight half-bytes, or four bytes. The sign comes first, 0 or F, so
// -300 is F then 0000300, giving F0 00 03 00.
TEST(PackedDecimal, StoresSignThenDigitsMostSignificantFirst) {
  struct Case {
    std::int64_t cents;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
    {1250, {0x00, 0x00, 0x12, 0x50}},  // 12.50
    {-300, {0xF0, 0x00, 0x03, 0x00}},  // -3.00
    {0, {0x00, 0x00, 0x00, 0x00}},        {1, {0x00, 0x00, 0x00, 0x01}},
    {9999999, {0x09, 0x99, 0x99, 0x99}},  // 99999.99, the largest value
    {-9999999, {0xF9, 0x99, 0x99, 0x99}}, {1234567, {0x01, 0x23, 0x45, 0x67}},
  };
  for (const Case& c : cases) {
    Decimal<7, 2> d;
    ASSERT_TRUE(d.setScaled(c.cents)) << c.cents;
    EXPECT_EQ(raw(d.bytes), c.bytes) << c.cents;
    EXPECT_EQ(d.scaled(), c.cents);
  }
}

// A refused value must leave the old one whole, so the range has to be settled before a byte is
// written. The limit applies after scaling: "100000" becomes 10000000, eight digits.
TEST(PackedDecimal, RefusesValuesBeyondItsDigits) {
  Decimal<7, 2> d = Decimal<7, 2>::fromScaled(1250);
  EXPECT_FALSE(d.setScaled(10000000));  // 100000.00 needs eight digits
  EXPECT_FALSE(d.setScaled(-10000000));
  EXPECT_EQ(d.scaled(), 1250);  // unchanged
  EXPECT_FALSE(d.setText("100000"));
  EXPECT_EQ(d.scaled(), 1250);
}

TEST(PackedDecimal, ReadsNegativeOnlyFromSignF) {
  Decimal<7, 2> d;
  const std::uint8_t bytes[4] = {0xF0, 0x00, 0x12, 0x50};
  std::memcpy(d.bytes, bytes, 4);
  EXPECT_EQ(d.scaled(), -1250);
  EXPECT_EQ(d.text(), "-12.50");
  d.bytes[0] = 0x00;
  EXPECT_EQ(d.text(), "12.50");
}

TEST(PackedDecimal, ThreePlacesAndEvenDigitCounts) {
  Decimal<7, 3> k;
  ASSERT_TRUE(k.setText("1.55"));
  EXPECT_EQ(k.scaled(), 1550);
  EXPECT_EQ(raw(k.bytes), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x15, 0x50}));
  EXPECT_EQ(k.text(), "1.550");
  // Six digits still take four bytes; the first digit half-byte stays zero.
  Decimal<6, 0> e;
  // Sign and six digits need seven half-bytes, rounded up to four bytes. The spare half-byte could
  // hold a seventh digit, yet 1000000 is refused: the declared digit count sets the limit, not the
  // storage.
  ASSERT_TRUE(e.setScaled(999999));
  EXPECT_EQ(raw(e.bytes), (std::array<std::uint8_t, 4>{0x00, 0x99, 0x99, 0x99}));
  EXPECT_FALSE(e.setScaled(1000000));
}

TEST(PackedDecimal, TextRoundTrips) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> cents;
    const char* out;
  };
  // Halves round away from zero: 0.005 gives 1 and -0.005 gives -1. The digit limit is applied
  // after rounding, so 99999.995 becomes 10000000 and is refused, while leading zeros do not count
  // towards it. Where no value is expected, the empty out text is not compared.
  const Case cases[] = {
    {"12.50", 1250, "12.50"},
    {"12.5", 1250, "12.50"},
    {"-3", -300, "-3.00"},
    {" 7 ", 700, "7.00"},
    {".25", 25, "0.25"},
    {"-0.05", -5, "-0.05"},
    {"0.005", 1, "0.01"},
    {"0.004", 0, "0.00"},
    {"-0.005", -1, "-0.01"},
    {"99999.99", 9999999, "99999.99"},
    {"99999.995", std::nullopt, ""},
    {"+4.1", 410, "4.10"},
    {"", std::nullopt, ""},
    {"abc", std::nullopt, ""},
    {"1.2.3", std::nullopt, ""},
    {"-", std::nullopt, ""},
    {"1 2", std::nullopt, ""},
    {"000000000012.50", 1250, "12.50"},
  };
  for (const Case& c : cases) {
    const auto v = parseScaledDecimal(c.in, 2, 7);
    EXPECT_EQ(v, c.cents) << '"' << c.in << '"';
    if (v) { EXPECT_EQ(formatScaledDecimal(*v, 2), c.out) << c.in; }
  }
  EXPECT_EQ(formatScaledDecimal(-5, 0), "-5");
  EXPECT_EQ(formatScaledDecimal(5, 3), "0.005");
}

// The window's field reads every byte pattern, damaged ones included, as the engine's codec does.
TEST(PackedDecimal, ReadsDamagedBytesByTheOneRule) {
  for (const auto& c : test_support::kPackedDecimalCases) {
    Decimal<7, 2> d;
    // The bytes are copied in directly, past setScaled, so that patterns it would not write can be
    // read too.
    std::memcpy(d.bytes, c.bytes.data(), 4);
    EXPECT_EQ(d.scaled(), c.hundredths) << c.text;
    EXPECT_EQ(d.text(), c.text);
  }
}

// Commas are taken only between digit groups of three; every other comma refuses the text.
TEST(ValueText, DigitGroupsSignAndPointOnly) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> cents;
  };
  // The first group has one to three digits and each later one exactly three, so "1234,567" fails.
  // "100,000.00" is grouped correctly but needs eight digits. "0,001" is one, hence 100.
  const Case cases[] = {
    {"1,234.56", 123456},         {"1234.56", 123456},        {"-1,234", -123400},
    {"12,345.5", 1234550},        {" 99,999.99 ", 9999999},   {"0,001", 100},
    {"12,5", std::nullopt},       {",5", std::nullopt},       {"5,", std::nullopt},
    {"1,2345", std::nullopt},     {"1234,567", std::nullopt}, {"1,,234", std::nullopt},
    {"1,23", std::nullopt},       {"1.234,5", std::nullopt},  {"1,234,5", std::nullopt},
    {"100,000.00", std::nullopt}, {"1e3", std::nullopt},      {"12.5x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseScaledDecimal(c.in, 2, 7), c.cents) << c.in;
  // With Refuse, a digit that would have to be rounded off rejects the text instead of changing
  // the amount.
  EXPECT_EQ(parseScaledDecimal("12.505", 2, 7, DecimalRounding::Refuse), std::nullopt);
  EXPECT_EQ(parseScaledDecimal("12.50", 2, 7, DecimalRounding::Refuse), 1250);
}

// Empty or blank text means zero here, while parseScaledDecimal refuses it. Once a dollar or sign
// is typed, digits must follow.
TEST(ValueText, MoneyTakesASignBeforeTheDollar) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> cents;
  };
  const Case cases[] = {
    {"", 0},
    {"  ", 0},
    {"$7", 700},
    {"-$1,234.50", -123450},
    {"$ 2.5", 250},
    {"+3", 300},
    {"$-1", std::nullopt},
    {"--1", std::nullopt},
    {"$", std::nullopt},
    {"12,5", std::nullopt},
    {"$,5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseValueText(c.in), c.cents) << c.in;
}

// Comparing raw bytes would go wrong: -3.00 starts with F0 and 12.50 with 00. The extra
// parentheses keep the comma in Decimal<7, 2> from splitting the macro's argument.
TEST(PackedDecimal, OrdersByValue) {
  const auto a = Decimal<7, 2>::fromScaled(-300);
  const auto b = Decimal<7, 2>::fromScaled(1250);
  EXPECT_LT(a, b);
  EXPECT_TRUE(b == (Decimal<7, 2>::fromScaled(1250)));
}

}  // namespace
}  // namespace frame
