// Key values: component encodings, text tables and the blank rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/key_encoding.h"
#include "store/table_catalogue_fixture.h"

namespace store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The size is that of the whole field in bytes, not of one element: an array of two LONGs has size
// 8 and elements 2.
FieldDescription field(FieldType type, std::uint16_t size, std::uint16_t elements = 1) {
  FieldDescription f;
  f.type = type;
  f.size = size;
  f.elements = elements;
  return f;
}

// Encodes one component into an empty buffer, so the result holds that component's bytes alone.
// The defaults mean ascending, case sensitive and the default text tables.
Bytes encode(const FieldDescription& f, const Bytes& raw, bool descending = false,
             bool noCase = false, const Collation& c = Collation{}) {
  Bytes out;
  encodeComponent(f, raw, descending, noCase, c, out);
  return out;
}

// Copies the value as the machine holds it in memory, which gives the record's byte order on a
// little-endian machine.
template <typename T>
Bytes little(T v) {
  Bytes b(sizeof(T));
  std::memcpy(b.data(), &v, sizeof(T));
  return b;
}

// Pads with blanks to the width and cuts a longer text, as a fixed-length STRING field holds it.
Bytes text(const std::string& s, std::size_t width) {
  Bytes b(width, ' ');
  std::copy_n(s.begin(), std::min(s.size(), width), b.begin());
  return b;
}

// Packed decimal of `digits` digits (odd), sign in the first half byte, from hundredths.
Bytes packDecimal(long long hundredths, int digits = 7) {
  // Seven digits and the sign make eight half bytes, so the width is 7 / 2 + 1 = 4.
  const int width = digits / 2 + 1;
  Bytes b(width, 0);
  unsigned long long m = hundredths < 0 ? -hundredths : hundredths;
  // Half bytes are counted from the left, so an odd number is the lower half of its byte. For 1250
  // the digits 0, 5, 2, 1 go to half bytes 7, 6, 5 and 4, giving 00 00 12 50.
  for (int nibble = 2 * width - 1; nibble >= 1; --nibble) {
    int d = static_cast<int>(m % 10);
    m /= 10;
    if (nibble % 2)
      b[nibble / 2] |= d;
    else
      b[nibble / 2] |= d << 4;
  }
  // The loop stops before half byte 0, so it is still zero here and can simply be set to F.
  if (hundredths < 0) b[0] |= 0xF0;
  return b;
}

// Key values are compared byte by byte, so the highest byte must come first and negatives must
// start lower than positives. Flipping the top bit does that: -1 goes from FF FF FF FF to 7F FF FF
// FF, and 1 from 00 00 00 01 to 80 00 00 01.
TEST(KeyEncoding, LongAndShortBecomeBigEndianWithTheSignFlipped) {
  EXPECT_EQ(encode(field(FieldType::Long, 4), little<std::int32_t>(-1)),
            (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(encode(field(FieldType::Long, 4), little<std::int32_t>(1)),
            (Bytes{0x80, 0x00, 0x00, 0x01}));
  EXPECT_EQ(encode(field(FieldType::Short, 2), little<std::int16_t>(0x1234)), (Bytes{0x92, 0x34}));
  EXPECT_EQ(encode(field(FieldType::ULong, 4), little<std::uint32_t>(0x01020304)),
            (Bytes{1, 2, 3, 4}));
  // A date is encoded as an unsigned number: the bytes are put in big-endian order but the top bit
  // is kept, so A0 stays A0.
  EXPECT_EQ(encode(field(FieldType::Date, 4), little<std::uint32_t>(0xA0000001)),
            (Bytes{0xA0, 0, 0, 1}));
  EXPECT_EQ(encode(field(FieldType::UShort, 2), little<std::uint16_t>(0xFF01)),
            (Bytes{0xFF, 0x01}));
  // A byte and a packed decimal with the sign last are copied unchanged.
  EXPECT_EQ(encode(field(FieldType::Byte, 1), Bytes{0xC3}), Bytes{0xC3});
  EXPECT_EQ(encode(field(FieldType::PDecimal, 2), Bytes{0x12, 0x3D}), (Bytes{0x12, 0x3D}));
}

// For each numeric type, byte order of the encodings must equal numeric order, and descending
// components must reverse it exactly.
template <typename T>
void expectNumericOrder(FieldType type, std::vector<T> values) {
  // After sorting it is enough to compare neighbours, because a break anywhere in the order shows
  // between some two of them.
  std::sort(values.begin(), values.end());
  const auto f = field(type, sizeof(T));
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    Bytes a = encode(f, little(values[i])), b = encode(f, little(values[i + 1]));
    // The random values may repeat, and two equal values have equal encodings, which the strict
    // comparisons below would reject.
    if (values[i] == values[i + 1]) continue;
    EXPECT_LT(a, b) << +values[i] << " before " << +values[i + 1];
    EXPECT_GT(encode(f, little(values[i]), true), encode(f, little(values[i + 1]), true))
      << "descending " << +values[i] << " after " << +values[i + 1];
  }
}

TEST(KeyEncoding, NumbersSortInNumericOrderAscendingAndDescending) {
  std::mt19937 rng(7);
  // The pair 255 and 256 catches a wrong byte order: stored low byte first they are FF 00 00 00
  // and 00 01 00 00, which would sort the wrong way round. The extremes check the flipped sign
  // bit.
  std::vector<std::int32_t> longs = {INT32_MIN, -65536, -256, -1, 0, 1, 255, 256, INT32_MAX};
  std::vector<std::int16_t> shorts = {INT16_MIN, -300, -1, 0, 1, 300, INT16_MAX};
  std::vector<std::uint32_t> ulongs = {0, 1, 255, 256, 65536, UINT32_MAX};
  std::vector<float> floats = {-1e30f, -2.5f, -1.0f, -0.001f, 0.0f, 0.001f, 1.0f, 2.5f, 1e30f};
  std::vector<double> doubles = {-1e300, -3.25, -1.0, -1e-10, 0.0, 1e-10, 1.0, 3.25, 1e300};
  for (int i = 0; i < 200; ++i) {
    longs.push_back(static_cast<std::int32_t>(rng()));
    shorts.push_back(static_cast<std::int16_t>(rng()));
    ulongs.push_back(rng());
    floats.push_back(std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng));
    doubles.push_back(std::uniform_real_distribution<double>(-1e9, 1e9)(rng));
  }
  expectNumericOrder(FieldType::Long, longs);
  expectNumericOrder(FieldType::Short, shorts);
  expectNumericOrder(FieldType::ULong, ulongs);
  expectNumericOrder(FieldType::SReal, floats);
  expectNumericOrder(FieldType::Real, doubles);
}

TEST(KeyEncoding, DecimalsSortNegativeBeforeZeroBeforePositive) {
  const auto f = field(FieldType::Decimal, 4);
  // The record layout's own examples: 12.50 is 00 00 12 50 and -3 is F0 00 03 00.
  ASSERT_EQ(packDecimal(1250), (Bytes{0x00, 0x00, 0x12, 0x50}));
  ASSERT_EQ(packDecimal(-300), (Bytes{0xF0, 0x00, 0x03, 0x00}));
  const Bytes minus = encode(f, packDecimal(-150)), zero = encode(f, packDecimal(0)),
              plus = encode(f, packDecimal(150));
  EXPECT_LT(minus, zero);
  EXPECT_LT(zero, plus);
  EXPECT_EQ(zero, (Bytes{0x80, 0, 0, 0}));
  EXPECT_EQ(plus, (Bytes{0x80, 0, 0x01, 0x50}));
  // A negative value is the complement of its positive counterpart: 80 00 01 50 inverted is 7F FF
  // FE AF. The inversion also makes larger magnitudes sort lower, so -200 comes before -150.
  EXPECT_EQ(minus, (Bytes{0x7F, 0xFF, 0xFE, 0xAF}));
  const Bytes dMinus = encode(f, packDecimal(-150), true), dZero = encode(f, packDecimal(0), true),
              dPlus = encode(f, packDecimal(150), true);
  EXPECT_GT(dMinus, dZero);
  EXPECT_GT(dZero, dPlus);

  std::mt19937 rng(11);
  std::vector<long long> values = {-9999999, -100, -1, 0, 1, 99, 100, 9999999};
  // The remainder runs from 0 to 19999998, so the values cover -9999999 to 9999999, the full range
  // of seven digits.
  for (int i = 0; i < 300; ++i)
    values.push_back(static_cast<long long>(rng() % 19999999) - 9999999);
  std::sort(values.begin(), values.end());
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    if (values[i] == values[i + 1]) continue;
    EXPECT_LT(encode(f, packDecimal(values[i])), encode(f, packDecimal(values[i + 1])))
      << values[i] << " < " << values[i + 1];
    EXPECT_GT(encode(f, packDecimal(values[i]), true), encode(f, packDecimal(values[i + 1]), true));
  }
}

TEST(KeyEncoding, ArraysOfNumbersAreEncodedElementByElement) {
  Bytes raw = little<std::int32_t>(-1);
  Bytes second = little<std::int32_t>(1);
  raw.insert(raw.end(), second.begin(), second.end());
  // Each element gets its own byte swap and sign flip. Reversing the eight bytes as one number
  // would put the second element first.
  EXPECT_EQ(encode(field(FieldType::Long, 8, 2), raw),
            (Bytes{0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x01}));
}

TEST(KeyEncoding, DefaultTextTables) {
  // The tests below change these tables by position in bytes: collation weights start at 0, OEM
  // weights at 256, case partners at 512, byte classes at 768 and the expansion list at 1024.
  const TextTables t = TextTables::defaults();
  for (int b = 0; b < 256; ++b) {
    ASSERT_EQ(t.collation(b), b);
    ASSERT_EQ(t.oemCollation(b), b);
  }
  EXPECT_EQ(t.casePartner('A'), 'a');
  EXPECT_EQ(t.casePartner('z'), 'Z');
  EXPECT_EQ(t.casePartner('1'), 0);
  EXPECT_EQ(t.casePartner(0xC9), 0);  // only ASCII letters have partners
  // Among the bytes tried here, 1 marks an upper-case letter, 2 a lower-case one, 4 a digit and 0
  // a blank.
  EXPECT_EQ(t.byteClass('Q'), 1);
  EXPECT_EQ(t.byteClass('q'), 2);
  EXPECT_EQ(t.byteClass('7'), 4);
  EXPECT_EQ(t.byteClass(' '), 0);
  EXPECT_FALSE(t.hasExpansions());
  EXPECT_TRUE(std::all_of(t.bytes.begin() + 1024, t.bytes.end(), [](auto b) { return b == 0; }));
}

TEST(KeyEncoding, CaseInsensitiveTextFoldsAsciiUpperCaseOnly) {
  const auto f = field(FieldType::String, 8);
  EXPECT_EQ(encode(f, text("Alien", 8), false, true), text("alien", 8));
  EXPECT_EQ(encode(f, text("Alien", 8), false, true), encode(f, text("aLIEN", 8), false, true));
  // Accented letters keep their bytes with the default tables.
  Bytes accented = text("\xC9t\xC9", 8);
  EXPECT_EQ(encode(f, accented, false, true), text("\xC9t\xC9", 8));
  // Case sensitive: every upper-case initial sorts before every lower-case one.
  EXPECT_LT(encode(f, text("Zulu", 8)), encode(f, text("alpha", 8)));
  // Case sensitive, 'Z' (5A) is below 'a' (61); folded to 'z' (7A) it is above, so the same two
  // texts change places.
  EXPECT_GT(encode(f, text("Zulu", 8), false, true), encode(f, text("alpha", 8), false, true));
  // Descending inverts every byte.
  Bytes d = encode(f, text("ab", 8), true);
  // The complement is computed as an int, so it is cut back to one byte before comparing: 'a' (61)
  // becomes 9E. The padding blanks are inverted too, from 20 to DF.
  EXPECT_EQ(d[0], static_cast<std::uint8_t>(~'a'));
  EXPECT_EQ(d[7], static_cast<std::uint8_t>(~' '));
}

TEST(KeyEncoding, CollationTableAndExpansionList) {
  Collation c;
  // Weights that put 'b' before 'a'.
  c.tables.bytes['a'] = 'b';
  c.tables.bytes['b'] = 'a';
  const auto f = field(FieldType::String, 6);
  EXPECT_GT(encode(f, text("a", 6), false, false, c), encode(f, text("b", 6), false, false, c));

  Collation e;
  // 0xDF expands to "ss"; 0xC6 to "AE".
  const std::uint8_t entries[] = {0xDF, 's', 's', 0, 0xC6, 'A', 'E', 0};
  // Each entry takes four bytes here: the byte to replace, its two replacements and a zero. The
  // table is zero after the copied entries.
  std::copy(std::begin(entries), std::end(entries), e.tables.bytes.begin() + 1024);
  ASSERT_TRUE(e.tables.hasExpansions());
  // The literal is split because the 'e' would otherwise be read as part of the hexadecimal
  // escape. The four characters grow to "Masse", and one padding blank drops off the end to keep
  // the width at 6.
  EXPECT_EQ(encode(f,
                   text("Ma\xDF"
                        "e",
                        6),
                   false, false, e),
            text("Masse", 6));
  // The width stays: characters pushed past the end are dropped.
  EXPECT_EQ(encode(f,
                   text("abcd\xDF"
                        "x",
                        6),
                   false, false, e),
            text("abcdss", 6));
  // Four characters expand to eight, and the last two are cut.
  EXPECT_EQ(encode(f, text("\xC6\xC6\xC6\xC6", 6), false, false, e), text("AEAEAE", 6));
  // Case folding comes first: "AE" produced by the expansion is not folded.
  EXPECT_EQ(encode(f, text("\xC6x", 6), false, true, e), text("AEx", 6));
}

// The steps folded into byte maps (as a build encodes many values) give what the steps give one
// by one, for every byte in both case rules, whatever the tables.
TEST(KeyEncoding, FoldedTextStepsEqualTheStepsOneByOne) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table below must not capture anything. Each
    // one alters a fresh default Collation.
    void (*change)(Collation&);
  };
  const Case cases[] = {
    {"defaults", [](Collation&) {}},
    {"a reversed collation", [](Collation& c) {
       for (int b = 0; b < 256; ++b) c.tables.bytes[std::size_t(b)] = std::uint8_t(255 - b);
     }},
    {"upper case folds to itself, lower to upper", [](Collation& c) {
       for (int b = 'a'; b <= 'z'; ++b) {
         c.tables.bytes[768 + std::size_t(b)] = 1;
         c.tables.bytes[512 + std::size_t(b)] = std::uint8_t(b - 32);
       }
     }},
    {"accented letters collate beside theirs", [](Collation& c) {
       c.tables.bytes[0xE9] = 'e';
       c.tables.bytes[0xC9] = 'E';
       // Class 1 together with a partner is what makes a byte fold, so C9 now folds to E9 when
       // case is ignored. With case kept, the two stay apart through their weights 'E' and 'e'.
       c.tables.bytes[768 + 0xC9] = 1;
       c.tables.bytes[512 + 0xC9] = 0xE9;
     }},
    {"an expansion list", [](Collation& c) {
       c.tables.bytes[1024] = 0xDF;
       c.tables.bytes[1025] = 's';
       c.tables.bytes[1026] = 's';
     }},
    {"OEM text", [](Collation& c) { c.oem = true; }},
  };
  std::string all;
  // Every byte value once, so that an error in any single map entry shows up.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  const std::string texts[] = {all, "Stra\xDF" "e Caf\xC9 caf\xE9 ZEBRA zebra 09", ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collation collation;
    c.change(collation);
    // The maps are built after the change, since they have to reflect the same tables that the
    // stepwise call reads.
    const TextMaps maps = textMaps(collation);
    // With an expansion list one byte can become two, and OEM text has its own conversion; the
    // flag is expected only when neither applies. The results must agree in those cases too.
    EXPECT_EQ(maps.byteForByte, !collation.tables.hasExpansions() && !collation.oem);
    for (const std::string& text : texts) {
      for (const bool noCase : {false, true}) {
        // collateText rewrites its argument in place, so each way of encoding needs its own copy
        // of the input.
        std::vector<std::uint8_t> stepwise(text.begin(), text.end()), folded = stepwise;
        collateText(stepwise, noCase, collation);
        collateText(folded, noCase, collation, &maps);
        EXPECT_EQ(folded, stepwise) << "noCase " << noCase;
      }
    }
  }
}

TEST(KeyEncoding, OemTablesConvertTextBeforeCollating) {
  // e acute is E9 in the Windows code page, 82 in code page 437.
  EXPECT_EQ(windowsToOem(0xE9), 0x82);
  EXPECT_EQ(oemToWindows(0x82), 0xE9);
  EXPECT_EQ(windowsToOem('A'), 'A');
  EXPECT_EQ(windowsToOem(0xFC), 0x81);  // u diaeresis
  Collation c;
  c.oem = true;
  // The weight is looked up by the converted byte: E9 becomes 82 in the OEM code page, and the
  // weight of 82 is set to 'e', so the accented text encodes as "ete".
  c.tables.bytes[256 + 0x82] = 'e';  // OEM weight of e acute: plain e
  const auto f = field(FieldType::String, 4);
  EXPECT_EQ(encode(f, text("\xE9t\xE9", 4), false, false, c), text("ete", 4));
  // The Windows collation table is not used for an OEM table.
  c.tables.bytes['t'] = 'X';
  EXPECT_EQ(encode(f, text("t", 4), false, false, c), text("t", 4));
}

TEST(KeyEncoding, ZeroEndedAndLengthPrefixedTexts) {
  const auto c = field(FieldType::CString, 6);
  // Bytes after the ending zero are left over from earlier contents and do not belong to the
  // value. They are replaced by zeros, so two fields with equal text give equal keys.
  EXPECT_EQ(encode(c, Bytes{'a', 'b', 0, 'x', 'y', 'z'}), (Bytes{'a', 'b', 0, 0, 0, 0}));
  EXPECT_EQ(encode(c, Bytes{'A', 'b', 0, 'X', 'y', 'z'}, false, true),
            (Bytes{'a', 'b', 0, 0, 0, 0}));
  const auto p = field(FieldType::PString, 6);
  // The length byte is not part of the key value: the text moves to the front and zeros fill the
  // width. Kept in front, it would sort texts by length before content.
  EXPECT_EQ(encode(p, Bytes{2, 'a', 'b', 'x', 'y', 'z'}), (Bytes{'a', 'b', 0, 0, 0, 0}));
  // A length byte beyond the width takes what there is.
  EXPECT_EQ(encode(p, Bytes{200, 'a', 'b', 'c', 'd', 'e'}), (Bytes{'a', 'b', 'c', 'd', 'e', 0}));
  // Shorter texts sort first, as with the padding removed.
  EXPECT_LT(encode(p, Bytes{2, 'a', 'b', 'q', 'q', 'q'}), encode(p, Bytes{3, 'a', 'b', 'a', 0, 0}));
}

// What counts as blank depends on the type: all blanks for STRING and GROUP, an ending zero in the
// first byte for CSTRING, length zero for PSTRING, and all zero bytes for numbers. So four zero
// bytes are a blank LONG but not a blank STRING, and a decimal zero carrying the negative sign F0
// is not blank.
TEST(KeyEncoding, BlankComponentsByType) {
  struct Case {
    FieldType type;
    Bytes bytes;
    bool blank;
  } cases[] = {
    {FieldType::String, Bytes(4, ' '), true},
    {FieldType::String, Bytes{' ', ' ', ' ', '.'}, false},
    {FieldType::String, Bytes(4, 0), false},
    {FieldType::Group, Bytes(4, ' '), true},
    {FieldType::Group, Bytes(4, 0), false},
    {FieldType::CString, Bytes{0, 'x', 'y', 'z'}, true},
    {FieldType::CString, Bytes{' ', 0, 0, 0}, false},
    {FieldType::PString, Bytes{0, 'x', 'y', 'z'}, true},
    {FieldType::PString, Bytes{1, ' ', 0, 0}, false},
    {FieldType::Long, Bytes(4, 0), true},
    {FieldType::Long, Bytes{0, 0, 0, 1}, false},
    {FieldType::Byte, Bytes{0}, true},
    {FieldType::Byte, Bytes{' '}, false},
    {FieldType::Decimal, Bytes{0xF0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isBlankComponent(field(c.type, c.bytes.size()), c.bytes), c.blank)
      << "type " << int(c.type) << " first byte " << int(c.bytes[0]);
  }
}

TEST(KeyEncoding, CatalogueKeyValues) {
  using testing::setText;
  const TableDescription t = testing::catalogueDescription();
  const Collation c;
  auto record = testing::blankCatalogueRecord(t);
  // Keys are picked by position, so the label is checked further down to notice a change in their
  // order.
  const KeyDescription& title = t.keys[6];    // title, category, first star; optional
  const KeyDescription& created = t.keys[0];  // not optional
  const KeyDescription& deleted = t.keys[1];  // a byte, optional
  const KeyDescription& dynamic = t.keys[2];  // no components
  ASSERT_EQ(title.label, "MOV:TITLEKEYKEY");
  EXPECT_EQ(keyValueWidth(t, title), 260u);

  // Blank title, category and first star: no entry in the optional key.
  EXPECT_FALSE(keyValue(t, title, record, c).has_value());
  EXPECT_FALSE(keyValue(t, deleted, record, c).has_value());
  EXPECT_FALSE(keyValue(t, dynamic, record, c).has_value());
  // A key without the optional flag has an entry even for a blank record.
  auto v = keyValue(t, created, record, c);
  ASSERT_TRUE(v.has_value());
  // Nine bytes: two signed four-byte zeros, each with its sign bit flipped to give 80 00 00 00,
  // and a single zero byte copied unchanged.
  EXPECT_EQ(*v, (Bytes{0x80, 0, 0, 0, 0x80, 0, 0, 0, 0}));

  // Any non-blank component gives an entry.
  setText(t, record, 2, "Bogart");
  v = keyValue(t, title, record, c);
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->size(), 260u);
  // Title and category fill the first 180 bytes, so the star's name begins at 180. It appears in
  // lower case because this key ignores case, and the blank components before it still take their
  // full width.
  EXPECT_EQ(Bytes(v->begin() + 180, v->begin() + 186), (Bytes{'b', 'o', 'g', 'a', 'r', 't'}));
  EXPECT_EQ((*v)[0], ' ');
  // The byte that key 1 is built on. While it was zero the optional key had no entry for this
  // record; any other value gives it one.
  record[1114] = 1;
  v = keyValue(t, deleted, record, c);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, Bytes{1});
}

}  // namespace
}  // namespace store
