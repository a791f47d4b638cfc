// The packed decimal codec, and the key order of decimal fields, over intact and damaged bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "store/key_encoding.h"
#include "store/packed_decimal.h"
#include "support/packed_decimal_cases.h"

namespace store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::kPackedDecimalCases;

// Builds the key bytes of one DECIMAL(7,2) field: four raw bytes hold a sign half byte and seven
// digits, so the raw input must be four bytes long.
Bytes keyOf(const Bytes& raw, bool descending = false) {
  FieldDescription f;
  f.type = FieldType::Decimal;
  f.size = 4;
  f.digits = 7;
  f.places = 2;
  Bytes out;
  encodeComponent(f, raw, descending, false, Collation{}, out);
  return out;
}

TEST(PackedDecimal, EveryPatternReadsByOneRuleAndEncodesBackCanonically) {
  for (const auto& c : kPackedDecimalCases) {
    const Bytes raw(c.bytes.begin(), c.bytes.end());
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodePackedDecimal(raw), c.hundredths);
    EXPECT_EQ(packedDecimalIntact(raw), c.intact);
    // The filler's half bytes are A, which is no decimal digit, so a byte the encoder left
    // unwritten could not pass for part of a canonical value.
    Bytes again(4, 0xAA);
    ASSERT_TRUE(encodePackedDecimal(c.hundredths, 7, again));
    EXPECT_EQ(decodePackedDecimal(again), c.hundredths);
    EXPECT_TRUE(packedDecimalIntact(again));
    // Only intact patterns come back byte for byte; a damaged 80 00 12 50 reads as 1250 and is
    // written as 00 00 12 50.
    if (c.intact) EXPECT_EQ(again, raw);
  }
}

TEST(PackedDecimal, EncodingRefusesWhatDoesNotFitAndKeepsTheBytes) {
  Bytes b{0x00, 0x00, 0x12, 0x50};
  // Eight digits are one more than DECIMAL(7,2) holds, whichever the sign.
  EXPECT_FALSE(encodePackedDecimal(10000000, 7, b));
  EXPECT_FALSE(encodePackedDecimal(-10000000, 7, b));
  EXPECT_EQ(b, (Bytes{0x00, 0x00, 0x12, 0x50}));
  // An even digit count leaves the first digit 0: DECIMAL(6,2) holds up to 9999.99.
  EXPECT_FALSE(encodePackedDecimal(1000000, 6, b));
  EXPECT_TRUE(encodePackedDecimal(999999, 6, b));
  EXPECT_EQ(b, (Bytes{0x00, 0x99, 0x99, 0x99}));
  EXPECT_EQ(packedDecimalLimit(7), 9999999);
}

// A key sorts a damaged value where the value reads: `80 00 12 50` is 12.50, not -12.50.
TEST(PackedDecimal, KeysOrderEveryPatternByTheValueItReadsAs) {
  for (bool descending : {false, true}) {
    for (const auto& a : kPackedDecimalCases) {
      for (const auto& b : kPackedDecimalCases) {
        const Bytes ka = keyOf(Bytes(a.bytes.begin(), a.bytes.end()), descending);
        const Bytes kb = keyOf(Bytes(b.bytes.begin(), b.bytes.end()), descending);
        // Values compare as whole hundredths, strictly, so a pattern paired with itself expects
        // false in both directions.
        const bool less = descending ? a.hundredths > b.hundredths : a.hundredths < b.hundredths;
        // Vectors compare byte by byte as unsigned values, the order the keys must sort in.
        EXPECT_EQ(ka < kb, less) << a.text << " vs " << b.text << (descending ? " desc" : "");
        if (a.hundredths == b.hundredths) EXPECT_EQ(ka, kb) << a.text << " vs " << b.text;
      }
    }
  }
}

}  // namespace
}  // namespace store
