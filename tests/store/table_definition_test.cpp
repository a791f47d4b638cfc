// The table definition stream: its bytes, its blocks, the checks of a declaration and the
// comparison made when a table is opened.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/table_catalogue_fixture.h"
#include "store/table_definition.h"

namespace store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the 12-byte record that most tests here change or write out, small enough for its stream
// to be set down by hand. The fields lie end to end, at 0 to 5, 6 to 9 and 10 to 11, so a change
// of layout here must also be made in the expected bytes and in the check cases.
TableDescription smallTable() {
  TableDescription t;
  t.recordLength = 12;
  FieldDescription name;
  name.type = FieldType::String;
  name.offset = 0;
  name.size = 6;
  name.name = "A:NAME";
  name.picture = "@s6";
  FieldDescription value;
  value.type = FieldType::Decimal;
  value.offset = 6;
  value.size = 4;
  value.digits = 7;
  value.places = 2;
  value.name = "A:VALUE";
  FieldDescription flag;
  flag.type = FieldType::Byte;
  flag.offset = 10;
  // The size covers both elements together, so the field ends exactly at the record's end: 10 + 2
  // = 12.
  flag.size = 2;
  flag.elements = 2;
  flag.name = "";
  t.fields = {name, value, flag};
  KeyDescription k;
  k.label = "A:K";
  k.flags = KeyDuplicates | KeyNoCase;
  // Each component is a field's index and whether it descends: A:VALUE descending, then A:NAME
  // ascending. The stream holds them as 1, 0, 1, 0 and 0, 0, 0, 0.
  k.components = {{1, true}, {0, false}};
  t.keys = {k};
  return t;
}

// Compares with fixed bytes because a round trip would still pass if writer and reader changed
// together. Two-byte numbers have their low byte first, so length 12 is 12, 0. Names end with a
// zero byte, and an empty name is that zero alone.
TEST(TableDefinition, StreamBytesOfASmallDeclaration) {
  const Bytes expected = {
    1,  0,  12,  0,   3,   0,   0,    0,   1,   0,       // version, length, counts
    18, 0,  0,   'A', ':', 'N', 'A',  'M', 'E', 0,       // STRING at 0, name
    1,  0,  6,   0,   0,   0,   0,    0,                 // elements, size, overlay, ordinal
    6,  0,  '@', 's', '6', 0,                            // string length, picture
    10, 6,  0,   'A', ':', 'V', 'A',  'L', 'U', 'E', 0,  // DECIMAL at 6
    1,  0,  4,   0,   0,   0,   1,    0,   2,   4,       // ..., places 2, element size 4
    1,  10, 0,   0,   0,                                 // BYTE at 10, empty name
    2,  0,  2,   0,   0,   0,   2,    0,                 // two elements of one byte
    0,  1,  'A', ':', 'K', 0,   0x05, 2,   0,   1,   0, 1, 0, 0, 0, 0, 0,  // key
  };
  EXPECT_EQ(writeDefinition(smallTable()), expected);
}

TEST(TableDefinition, CatalogueDeclaration) {
  const TableDescription t = testing::catalogueDescription();
  ASSERT_EQ(checkDeclaration(t), 0);
  const Bytes stream = writeDefinition(t);
  auto image = parseDefinition(stream);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->version, 1);
  EXPECT_EQ(image->recordLength, 14422);
  EXPECT_EQ(image->fields.size(), 33u);
  EXPECT_EQ(std::count_if(image->fields.begin(), image->fields.end(),
                          [](const auto& f) { return f.type == 22; }),
            2);
  EXPECT_EQ(image->memos.size(), 0u);
  EXPECT_EQ(image->keys.size(), 22u);
  // 18 is the type byte of a STRING, as in the stream written out above. The image keeps such raw
  // numbers; describeDefinition turns them into FieldType values.
  EXPECT_EQ(image->fields[0].type, 18);
  EXPECT_EQ(image->fields[0].offset, 0);
  EXPECT_EQ(image->fields[0].name, "MOV:TITLE");
  EXPECT_EQ(image->fields[32].ordinal, 32);
  EXPECT_EQ(image->fields[32].stringLength, 8000);
  EXPECT_EQ(image->keys[6].label, "MOV:TITLEKEYKEY");
  EXPECT_FALSE(image->keys[6].externalName.has_value());
  EXPECT_EQ(image->keys[2].components.size(), 0u);
  // The first bytes: version 1, record length 14422 (0x3856), 33 fields, 0 memos, 22 keys.
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 10),
            (Bytes{1, 0, 0x56, 0x38, 33, 0, 0, 0, 22, 0}));
  EXPECT_EQ(compareDefinition(stream, t), 0);
}

TEST(TableDefinition, BlocksOf512BytesWithTheRemainderLast) {
  // The lengths lie on both sides of a block border: 512 bytes give one block with no empty one
  // after it, 513 give a second block of 1 byte, and 1100 give 512, 512 and 76.
  for (std::size_t n : {1u, 511u, 512u, 513u, 1100u, 1536u}) {
    Bytes stream(n);
    for (std::size_t i = 0; i < n; ++i) stream[i] = static_cast<std::uint8_t>(i * 7);
    auto blocks = definitionBlocks(stream);
    ASSERT_EQ(blocks.size(), (n + 511) / 512) << n;
    Bytes joined;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      EXPECT_EQ(blocks[k].size(), k + 1 < blocks.size() ? 512u : n - 512 * k);
      joined.insert(joined.end(), blocks[k].begin(), blocks[k].end());
    }
    EXPECT_EQ(joined, stream);
  }
}

TEST(TableDefinition, OtherNamesOpenOtherLayoutsDoNot) {
  const TableDescription mov = testing::catalogueDescription("MOV:");
  const Bytes stored = writeDefinition(mov);
  EXPECT_EQ(compareDefinition(stored, testing::catalogueDescription("IN:")), 0);

  struct Change {
    const char* what;
    std::function<void(TableDescription&)> apply;
    int expected;
  };
  // The changes that give 47 alter how the record's bytes or the key entries are laid out. Those
  // that give 0 touch names, the picture, the primary bit or the digits, which the comparison
  // passes over.
  const std::vector<Change> changes = {
    {"field one byte longer", [](auto& t) { t.fields[0].size = 101; }, 47},
    {"record one byte longer", [](auto& t) { t.recordLength++; }, 47},
    {"field type", [](auto& t) { t.fields[3].type = FieldType::CString; }, 47},
    {"field offset", [](auto& t) { t.fields[4].offset++; }, 47},
    {"elements", [](auto& t) { t.fields[5].elements = 5; }, 47},
    {"overlay", [](auto& t) { t.fields[6].overlay = true; }, 47},
    {"decimal places", [](auto& t) { t.fields[7].places = 3; }, 47},
    {"one field fewer", [](auto& t) { t.fields.pop_back(); }, 47},
    {"one key fewer", [](auto& t) { t.keys.pop_back(); }, 47},
    {"a memo more",
     [](auto& t) {
       t.memos.push_back({"", "MOV:M", 10, 0});
     },
     47},
    {"key duplicates flag", [](auto& t) { t.keys[6].flags &= ~KeyDuplicates; }, 47},
    {"key case flag", [](auto& t) { t.keys[6].flags &= ~KeyNoCase; }, 47},
    {"key component field", [](auto& t) { t.keys[7].components[1].field = 1; }, 47},
    {"key component order", [](auto& t) { t.keys[7].components[0].descending = true; }, 47},
    {"component fewer", [](auto& t) { t.keys[7].components.pop_back(); }, 47},
    {"field name", [](auto& t) { t.fields[0].name = "OTHER"; }, 0},
    {"empty field name", [](auto& t) { t.fields[1].name.clear(); }, 0},
    {"picture", [](auto& t) { t.fields[0].picture = "@s20"; }, 0},
    {"key label", [](auto& t) { t.keys[0].label = "X"; }, 0},
    {"key external name", [](auto& t) { t.keys[0].externalName = "EXT"; }, 0},
    {"primary bit", [](auto& t) { t.keys[0].flags |= KeyPrimary; }, 0},
    {"table name", [](auto& t) { t.name = "OTHER"; }, 0},
    {"decimal digits", [](auto& t) { t.fields[7].digits = 6; }, 0},  // not in the stream
  };
  for (const auto& c : changes) {
    // A fresh copy for each row keeps one change from deciding the result of the next.
    TableDescription declared = mov;
    c.apply(declared);
    EXPECT_EQ(compareDefinition(stored, declared), c.expected) << c.what;
  }
}

TEST(TableDefinition, MemoRules) {
  TableDescription t = smallTable();
  t.memos = {{"EXT", "A:MEMO", 100, 0}};
  const Bytes stored = writeDefinition(t);
  TableDescription declared = t;
  declared.memos[0].label = "B:MEMO";
  declared.memos[0].externalName.clear();
  // The stored memo has flags 0, so this bit must not count in the comparison.
  declared.memos[0].flags = 0x02;
  EXPECT_EQ(compareDefinition(stored, declared), 0);
  declared.memos[0].size = 101;
  EXPECT_EQ(compareDefinition(stored, declared), 47);
  // A binary large object may change its size; it makes the stream version 2.
  declared.memos[0].flags = 0x04;
  EXPECT_EQ(writeDefinition(declared)[0], 2);
  // The size is still 101 against the stored 100, the difference refused above. With 0x04 set it
  // is accepted, and so is a stored stream written without that bit.
  EXPECT_EQ(compareDefinition(stored, declared), 0);
}

TEST(TableDefinition, DamagedStoredStreamsFailTheComparison) {
  const TableDescription t = testing::catalogueDescription();
  const Bytes stream = writeDefinition(t);
  // A missing block reads as 512 zero bytes.
  Bytes zeroed = stream;
  // Needs a stream of at least 1024 bytes, or the range would run past the end of the vector.
  std::fill(zeroed.begin() + 512, zeroed.begin() + 1024, 0);
  EXPECT_EQ(compareDefinition(zeroed, t), 47);
  EXPECT_EQ(compareDefinition(Bytes(512, 0), t), 47);
  EXPECT_EQ(compareDefinition(Bytes(stream.begin(), stream.end() - 1), t), 47);
  EXPECT_EQ(compareDefinition(Bytes{}, t), 47);
  // Every shortened stream parses to nothing rather than reading past its end.
  for (std::size_t n = 0; n < stream.size(); n += 37) {
    // The lengths tried are 0, 37, 74 and so on below the full size, so the complete stream, which
    // does parse, is left out. The bytes behind n still exist in memory, so a read past the span
    // need not crash; the empty result is what shows that the end was respected.
    EXPECT_FALSE(parseDefinition(std::span(stream.data(), n)).has_value()) << n;
  }
}

TEST(TableDefinition, ANameCutAtAZeroByteStaysAStringOfTheStream) {
  // The stream cannot hold a zero byte inside a name: the name ends there, and a name left
  // empty by that is written as the empty string, so the items after it keep their places.
  TableDescription t = smallTable();
  // The explicit length is needed: a string made from the literal alone would stop at its first
  // zero byte and lose the rest.
  t.fields[0].name = std::string("\0A:NAME", 7);
  t.keys[0].label = std::string("A:\0K", 4);
  const Bytes stream = writeDefinition(t);
  const auto image = parseDefinition(stream);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->fields[0].name, "");
  // The length follows the name in the stream, so reading 6 here shows that the reader kept its
  // place after the empty name.
  EXPECT_EQ(image->fields[0].stringLength, 6);
  EXPECT_EQ(image->keys[0].label, std::optional<std::string>("A:"));
  EXPECT_EQ(compareDefinition(stream, t), 0);
  EXPECT_EQ(compareDefinition(stream, smallTable()), 0);
}

TEST(TableDefinition, DeclarationChecks) {
  struct Case {
    const char* what;
    std::function<void(TableDescription&)> apply;
    int expected;
  };
  // Each group contains everything behind it, so a depth of 3 gives groups of 3, 2 and 1 members
  // and then the Long. All of them cover the same 4 bytes, which keeps the record length right at
  // any depth and leaves the nesting as the only thing that can fail.
  auto nestGroups = [](TableDescription& t, int depth) {
    t.fields.clear();
    t.keys.clear();
    t.recordLength = 4;
    for (int i = 0; i < depth; ++i) {
      FieldDescription g;
      g.type = FieldType::Group;
      g.size = 4;
      g.groupMembers = static_cast<std::uint16_t>(depth - i);
      t.fields.push_back(g);
    }
    FieldDescription l;
    l.type = FieldType::Long;
    l.size = 4;
    t.fields.push_back(l);
  };
  // Limits are tried at the last allowed value and the first refused one. The field made 3 bytes
  // long would end at 10 + 3 = 13 in a record of 12, and component field 3 is one past the last
  // index, 2.
  const std::vector<Case> cases = {
    {"as declared", [](auto&) {}, 0},
    {"record of 15000", [](auto& t) { t.recordLength = 15000; }, 0},
    {"record of 15001", [](auto& t) { t.recordLength = 15001; }, 47},
    {"240 keys", [](auto& t) { t.keys.resize(240, t.keys[0]); }, 0},
    {"241 keys", [](auto& t) { t.keys.resize(241, t.keys[0]); }, 47},
    {"255 memos", [](auto& t) { t.memos.resize(255); }, 0},
    {"256 memos", [](auto& t) { t.memos.resize(256); }, 47},
    {"unknown type", [](auto& t) { t.fields[2].type = static_cast<FieldType>(12); }, 79},
    {"packed decimal alone", [](auto& t) { t.fields[1].type = FieldType::PDecimal; }, 79},
    {"packed decimal overlay",
     [](auto& t) {
       t.fields[1].type = FieldType::PDecimal;
       // The overlay flag is all that separates this case from the one before it, which is refused
       // with 79.
       t.fields[1].overlay = true;
     },
     0},
    {"100 nested groups", [&](auto& t) { nestGroups(t, 100); }, 0},
    {"101 nested groups", [&](auto& t) { nestGroups(t, 101); }, 75},
    {"field beyond the record", [](auto& t) { t.fields[2].size = 3; }, 47},
    {"component names no field", [](auto& t) { t.keys[0].components[0].field = 3; }, 47},
  };
  for (const auto& c : cases) {
    TableDescription t = smallTable();
    c.apply(t);
    EXPECT_EQ(checkDeclaration(t), c.expected) << c.what;
  }
}

TEST(TableDefinition, ReadBackGivesTheSameDeclaration) {
  const TableDescription t = testing::catalogueDescription();
  auto image = parseDefinition(writeDefinition(t));
  ASSERT_TRUE(image.has_value());
  TableDescription back = describeDefinition(*image);
  // Equal streams cover every stored value at once; a value the stream does not hold needs a check
  // of its own.
  EXPECT_EQ(writeDefinition(back), writeDefinition(t));
  ASSERT_EQ(back.fields.size(), 33u);
  EXPECT_EQ(back.fields[20].type, FieldType::Group);
  EXPECT_EQ(back.fields[20].groupMembers, 2);
  EXPECT_EQ(back.fields[23].groupMembers, 2);
  // The digits are not in the stream, so describeDefinition has to work them out from what is.
  EXPECT_EQ(back.fields[7].digits, 7);
  EXPECT_EQ(back.fields[7].places, 2);
  EXPECT_EQ(back.keys[21].label, "MOV:VALUEKEY");
  EXPECT_EQ(checkDeclaration(back), 0);
}

}  // namespace
}  // namespace store
