/*
 * Checks the byte layout of the catalogue and stars records, the display keys built from title and
 * stars, and the table descriptions made for the engine. Struct and description state the same
 * layout separately, for instance VALUE at 460 and a length of 14422, so a change to one needs the
 * same change in the other. The key tests fill a record, let buildKeys() write the four key fields
 * in place, and compare the text; BUILDKEYS() does the same on the global MOV.
 */
#include "frame/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/program_state.h"

namespace frame {
namespace {

// Offset of a field found by writing a marker through the member and looking for it in the
// bytes: checks the packing as the engine will see it, independently of offsetof.
template <typename R, typename F>
std::ptrdiff_t markerOffset(F R::*field) {
  R r;
  // Zeroes the record first, so that the marker byte cannot occur outside the field. The cast to
  // void* keeps the compiler from warning about memset on a class type.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  std::memset(static_cast<void*>(&(r.*field)), 0xA5, sizeof(F));
  const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
  // The whole field is filled with the marker, so the first marked byte is its offset: for
  // MovRecord::VALUE the scan stops at 460.
  for (std::size_t i = 0; i < sizeof r; ++i)
    if (bytes[i] == 0xA5) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

TEST(CatalogueRecord, FieldsLieAtTheirDeclaredOffsets) {
  EXPECT_EQ(sizeof(MovRecord), 14422u);
  // ChgRecord has the same length and the same VALUE offset as MovRecord although the two store
  // VALUE differently; both forms take four bytes.
  EXPECT_EQ(sizeof(ChgRecord), 14422u);
  // 80 bytes, 100 bytes and one byte: the odd total shows that no padding is added at the end.
  EXPECT_EQ(sizeof(StrRecord), 181u);
  EXPECT_EQ(markerOffset(&MovRecord::TITLE), 0);
  EXPECT_EQ(markerOffset(&MovRecord::VALUE), 460);
  EXPECT_EQ(markerOffset(&MovRecord::LOCATION), 464);
  EXPECT_EQ(markerOffset(&MovRecord::DELETED), 1114);
  EXPECT_EQ(markerOffset(&MovRecord::LISTBYSTARS), 1421);
  EXPECT_EQ(markerOffset(&MovRecord::CAST), 6422);
  EXPECT_EQ(markerOffset(&ChgRecord::VALUE), 460);
  EXPECT_EQ(markerOffset(&StrRecord::DELETED), 180);

  // The group and its members share their bytes; LONGs are little-endian.
  MovRecord r;
  r.CREATEDDATE = 0x01020304;
  r.CREATEDTIME = 0x0A0B0C0D;
  const auto* b = reinterpret_cast<const unsigned char*>(&r);
  // CREATED starts at 1115, right after the one-byte DELETED at 1114. The low byte 04 of the date
  // comes first, its high byte 01 is at 1118, and the time starts with 0D at 1119.
  EXPECT_EQ(b[1115], 0x04);
  EXPECT_EQ(b[1118], 0x01);
  EXPECT_EQ(b[1119], 0x0D);
  // Assigning the group copies date and time together, as both members lie inside it.
  r.CHANGED = r.CREATED;
  EXPECT_EQ(r.CHANGEDDATE, 0x01020304);
  EXPECT_EQ(r.CHANGEDTIME, 0x0A0B0C0D);
}

TEST(CatalogueRecord, ValueIsPackedInTheCatalogueAndLongInTheWorkingRecord) {
  MovRecord mov;
  mov.VALUE.setScaled(1250);
  const auto* b = reinterpret_cast<const unsigned char*>(&mov);
  // 1250 stands for 12.50 and is stored as decimal digits, two to a byte with the highest first:
  // 00 00 12 50. The explicit length 4 is needed because a string built from the bare literal
  // would end at its first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 460), 4),
            std::string("\x00\x00\x12\x50", 4));
  ChgRecord chg;
  chg.VALUE = -3;
  const auto* c = reinterpret_cast<const unsigned char*>(&chg);
  // As a LONG, -3 is FF FF FF FD in two's complement, and little-endian order puts FD first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 460), 4),
            std::string("\xFD\xFF\xFF\xFF", 4));
}

TEST(CatalogueRecord, ClearBlanksTextsAndZeroesNumbers) {
  MovRecord r;
  // Filling with 'x' makes texts non-blank and numbers non-zero, so the checks below pass only if
  // clear() really writes those fields.
  std::memset(static_cast<void*>(&r), 'x', sizeof r);
  r.clear();
  EXPECT_TRUE(r.TITLE.blank());
  EXPECT_TRUE(r.CAST.blank());
  EXPECT_TRUE(r.DATELENT.blank());
  EXPECT_EQ(r.VALUE.scaled(), 0);
  // Looks at the bytes as well as the number, because sameBytes() compares the stored form.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.VALUE.bytes), 4), std::string(4, '\0'));
  EXPECT_EQ(r.DELETED, 0);
  EXPECT_EQ(r.CREATEDDATE, 0);
  EXPECT_EQ(r.CHANGEDTIME, 0);
  EXPECT_EQ(r.LISTBYSTARS, 0);
  // A fresh record is the same as a cleared one.
  EXPECT_TRUE(MovRecord{}.sameBytes(r));
}

// Makes a record for the key tests. Stars left out are assigned as empty text and become blank,
// and the fixed category lets a test see that buildKeys() leaves other fields alone.
MovRecord entry(std::string_view title, std::string_view s1, std::string_view s2 = "",
                std::string_view s3 = "") {
  MovRecord r;
  r.TITLE = title;
  r.STAR1 = s1;
  r.STAR2 = s2;
  r.STAR3 = s3;
  r.CATEGORY = "Drama";
  return r;
}

TEST(DisplayKeys, TitleKeyCarriesTheFirstStarInBrackets) {
  MovRecord r = entry("Casablanca", "Humphrey Bogart", "Ingrid Bergman", "Paul Henreid");
  buildKeys(r);
  EXPECT_EQ(r.TITLEKEY.trimmed(), "Casablanca (Humphrey Bogart)");
  // Star keys turn the order round: the star comes first and the title goes in the brackets.
  EXPECT_EQ(r.STARKEY.trimmed(), "Humphrey Bogart (Casablanca)");
  EXPECT_EQ(r.STAR2KEY.trimmed(), "Ingrid Bergman (Casablanca)");
  EXPECT_EQ(r.STAR3KEY.trimmed(), "Paul Henreid (Casablanca)");
  // Nothing else changes.
  EXPECT_EQ(r.CATEGORY.trimmed(), "Drama");
  EXPECT_TRUE(r.CAST.blank());
}

TEST(DisplayKeys, BlankFirstStarGivesEmptyBracketsAndBlankStarKey) {
  MovRecord r = entry("Metropolis", "", "Brigitte Helm");
  // Old text in the key must be overwritten with blanks; merely skipping a blank star would leave
  // "stale" behind.
  r.STARKEY = "stale";
  buildKeys(r);
  // The two kinds of key treat a blank star differently: the title key keeps its empty brackets,
  // while a star key is blank altogether.
  EXPECT_EQ(r.TITLEKEY.trimmed(), "Metropolis ()");
  EXPECT_TRUE(r.STARKEY.blank());
  // The second star's key does not depend on the first star being filled.
  EXPECT_EQ(r.STAR2KEY.trimmed(), "Brigitte Helm (Metropolis)");
  EXPECT_TRUE(r.STAR3KEY.blank());
}

TEST(DisplayKeys, AreCutToTheirWidths) {
  const std::string title100(100, 'T');
  MovRecord r = entry(title100, "Star");
  buildKeys(r);
  // The key is 50 wide, so a title of 100 characters fills it and leaves no room for the bracket
  // or the star.
  EXPECT_EQ(r.TITLEKEY.view(), std::string(50, 'T'));
  // "Star (" takes 6 of the 80 characters, which leaves 74 for the title; the closing bracket is
  // cut off.
  EXPECT_EQ(r.STARKEY.view(), "Star (" + std::string(74, 'T'));

  // Two 48-character titles alike, different stars: the star falls off, the keys are equal.
  const std::string title48(48, 'M');
  MovRecord a = entry(title48, "Alice");
  MovRecord b = entry(title48, "Bob");
  buildKeys(a);
  buildKeys(b);
  // 48 characters and " (" make exactly 50. Different entries can therefore share a title key, so
  // it cannot serve to identify an entry.
  EXPECT_EQ(a.TITLEKEY.view(), title48 + " (");
  EXPECT_TRUE(a.TITLEKEY == b.TITLEKEY);
}

TEST(DisplayKeys, InnerAndLeadingBlanksStay) {
  MovRecord r = entry(" The  Thing ", " Kurt ");
  buildKeys(r);
  // Trailing blanks are removed from each part before joining, so " Kurt " becomes " Kurt" inside
  // the brackets; leading and double blanks are kept.
  EXPECT_EQ(r.TITLEKEY.trimmed(), " The  Thing ( Kurt)");
  EXPECT_EQ(r.STARKEY.trimmed(), " Kurt ( The  Thing)");
}

TEST(DisplayKeys, BuildKeysWorksOnTheRecordBuffer) {
  resetProgramState();
  MOV.TITLE = "Alien";
  MOV.STAR3 = "Sigourney Weaver";
  // BUILDKEYS() takes no argument and works on the global MOV, hence the reset before and after.
  BUILDKEYS();
  EXPECT_EQ(MOV.TITLEKEY.trimmed(), "Alien ()");
  EXPECT_EQ(MOV.STAR3KEY.trimmed(), "Sigourney Weaver (Alien)");
  resetProgramState();
}

TEST(TableDescription, CatalogueHas33FieldsTwoGroups22Keys) {
  const store::TableDescription t = catalogueTableDescription();
  EXPECT_EQ(t.name, "UNNAMED");
  EXPECT_EQ(t.recordLength, 14422);
  EXPECT_FALSE(t.oem);
  // The counts are asserted, not just expected, because the code below indexes into these vectors.
  ASSERT_EQ(t.fields.size(), 33u);
  EXPECT_TRUE(t.memos.empty());
  ASSERT_EQ(t.keys.size(), 22u);

  EXPECT_EQ(t.fields[0].type, store::FieldType::String);
  EXPECT_EQ(t.fields[0].offset, 0);
  EXPECT_EQ(t.fields[0].size, 100);
  EXPECT_EQ(t.fields[0].name, "MOV:TITLE");

  int groups = 0;
  // Groups are left out since their bytes belong to the members that follow. With the two 8-byte
  // groups counted as well, the sum would be 14438 instead of 14422.
  std::uint32_t covered = 0;  // bytes of the plain (non-group) fields
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const auto& f = t.fields[i];
    EXPECT_EQ(f.elements, 1) << f.name;
    EXPECT_FALSE(f.overlay) << f.name;
    // rfind with position 0 looks at the start of the name only, so this is a prefix test.
    EXPECT_EQ(f.name.rfind("MOV:", 0), 0u) << f.name;
    if (f.type == store::FieldType::Group) {
      ++groups;
      // Asserted because the next checks read two members after the group.
      ASSERT_EQ(f.groupMembers, 2);
      // A group spans exactly its members, which follow it.
      EXPECT_EQ(t.fields[i + 1].offset, f.offset);
      EXPECT_EQ(t.fields[i + 1].size + t.fields[i + 2].size, f.size);
    } else {
      covered += f.size;
    }
    // Plain fields follow each other without gaps.
    if (i > 0 && f.type != store::FieldType::Group &&
        t.fields[i - 1].type != store::FieldType::Group) {
      // Pairs that include a group are skipped: a group's first member starts at the group's own
      // offset, not behind its end.
      EXPECT_EQ(t.fields[i - 1].offset + t.fields[i - 1].size, f.offset) << f.name;
    }
  }
  EXPECT_EQ(groups, 2);
  EXPECT_EQ(covered, 14422u);

  const auto& value = t.fields[kFieldValue];
  EXPECT_EQ(value.name, "MOV:VALUE");
  EXPECT_EQ(value.type, store::FieldType::Decimal);
  EXPECT_EQ(value.offset, 460);
  EXPECT_EQ(value.size, 4);
  // Seven digits with two places reach 99999.99; at two digits to a byte they fit into the four
  // bytes.
  EXPECT_EQ(value.digits, 7);
  EXPECT_EQ(value.places, 2);
  // The kField constants are positions in t.fields, so inserting or moving a field without
  // adjusting them fails here.
  EXPECT_EQ(t.fields[kFieldCreated].name, "MOV:CREATED");
  EXPECT_EQ(t.fields[kFieldChangedTime].name, "MOV:CHANGEDTIME");
  EXPECT_EQ(t.fields[kFieldChangedTime].type, store::FieldType::Long);
  EXPECT_EQ(t.fields[kFieldDeleted].type, store::FieldType::Byte);
  EXPECT_EQ(t.fields[kFieldCast].name, "MOV:CAST");
}

TEST(TableDescription, KeysHaveTheirLabelsFlagsAndComponents) {
  const store::TableDescription t = catalogueTableDescription();
  const std::uint8_t dupOptNocase = store::KeyDuplicates | store::KeyOptional | store::KeyNoCase;
  struct Expected {
    const char* label;
    std::uint8_t flags;
    std::vector<const char*> components;
  };
  // The two keys with these flags, STARSKEY and STARSKEYKEY, are described without components.
  const std::uint8_t index = dupOptNocase | store::KeyIndex | store::KeyDynamic;
  // Compared by position, so the order of the keys matters as well as their contents. CREATEDKEY
  // is the exception among the flags: it allows duplicates but is neither optional nor case-blind.
  const Expected expected[22] = {
    {"MOV:CREATEDKEY", store::KeyDuplicates, {"MOV:CREATEDDATE", "MOV:CREATEDTIME", "MOV:DELETED"}},
    {"MOV:DELETEKEY", dupOptNocase, {"MOV:DELETED"}},
    {"MOV:STARSKEY", index, {}},
    {"MOV:LENTTOKEY", dupOptNocase, {"MOV:LENTTO", "MOV:DATELENT"}},
    {"MOV:DATELENTKEY", dupOptNocase, {"MOV:DATELENT", "MOV:LENTTO"}},
    {"MOV:STARSKEYKEY", index, {}},
    {"MOV:TITLEKEYKEY", dupOptNocase, {"MOV:TITLE", "MOV:CATEGORY", "MOV:STAR1"}},
    {"MOV:STAR1KEY", dupOptNocase, {"MOV:STAR1", "MOV:TITLE", "MOV:CATEGORY"}},
    {"MOV:STAR2K", dupOptNocase, {"MOV:STAR2", "MOV:TITLE", "MOV:CATEGORY"}},
    {"MOV:STAR3K", dupOptNocase, {"MOV:STAR3", "MOV:TITLE", "MOV:CATEGORY"}},
    {"MOV:COPYDATEKEY", dupOptNocase, {"MOV:COPYDATE", "MOV:TITLE"}},
    {"MOV:CATEGORYKEY", dupOptNocase, {"MOV:CATEGORY", "MOV:TITLE"}},
    {"MOV:REVIEWKEY", dupOptNocase, {"MOV:REVIEW", "MOV:TITLE"}},
    {"MOV:CUSTOM2KEY", dupOptNocase, {"MOV:CUSTOM2", "MOV:TITLE"}},
    {"MOV:LENTHKEY", dupOptNocase, {"MOV:LENGTH", "MOV:TITLE"}},
    {"MOV:PRODUCERKEY", dupOptNocase, {"MOV:PRODUCER", "MOV:TITLE"}},
    {"MOV:CONDITIONKEY", dupOptNocase, {"MOV:CONDITION", "MOV:TITLE"}},
    {"MOV:LOCATIONKEY", dupOptNocase, {"MOV:LOCATION", "MOV:TITLE"}},
    {"MOV:CUSTOM1KEY", dupOptNocase, {"MOV:CUSTOM1", "MOV:TITLE"}},
    {"MOV:DIRECTORKEY", dupOptNocase, {"MOV:DIRECTOR", "MOV:TITLE"}},
    {"MOV:RATINGKEY", dupOptNocase, {"MOV:RATING", "MOV:TITLE"}},
    {"MOV:VALUEKEY", dupOptNocase, {"MOV:VALUE", "MOV:TITLE"}},
  };
  for (std::size_t k = 0; k < 22; ++k) {
    const auto& key = t.keys[k];
    EXPECT_EQ(key.label, expected[k].label);
    EXPECT_FALSE(key.externalName.has_value()) << key.label;
    EXPECT_EQ(key.flags, expected[k].flags) << key.label;
    // Asserted so that the inner loop cannot run past the end of the expected components.
    ASSERT_EQ(key.components.size(), expected[k].components.size()) << key.label;
    for (std::size_t c = 0; c < key.components.size(); ++c) {
      ASSERT_LT(key.components[c].field, t.fields.size());
      // A component holds the index of a field, not its name. Looking the name up shows that the
      // index still points at the intended field.
      EXPECT_EQ(t.fields[key.components[c].field].name, expected[k].components[c]) << key.label;
      EXPECT_FALSE(key.components[c].descending);
    }
  }
}

TEST(TableDescription, PrefixRenamesEveryFieldAndKeyButNothingElse) {
  const auto mov = catalogueTableDescription();
  const auto in = catalogueTableDescription("IN");
  EXPECT_EQ(in.fields[0].name, "IN:TITLE");
  EXPECT_EQ(in.keys[6].label, "IN:TITLEKEYKEY");
  ASSERT_EQ(in.fields.size(), mov.fields.size());
  for (std::size_t i = 0; i < in.fields.size(); ++i) {
    // Cuts off "IN:" (3 characters) and "MOV:" (4), so that "IN:TITLE" and "MOV:TITLE" both leave
    // "TITLE".
    EXPECT_EQ(in.fields[i].name.substr(3), mov.fields[i].name.substr(4));
    EXPECT_EQ(in.fields[i].offset, mov.fields[i].offset);
    EXPECT_EQ(in.fields[i].type, mov.fields[i].type);
  }
}

TEST(TableDescription, StarsFileHasThreeFieldsAndOneKey) {
  const auto t = starsTableDescription();
  EXPECT_EQ(t.recordLength, 181);
  ASSERT_EQ(t.fields.size(), 3u);
  EXPECT_EQ(t.fields[0].name, "STR:STARS");
  EXPECT_EQ(t.fields[1].offset, 80);
  EXPECT_EQ(t.fields[1].size, 100);
  EXPECT_EQ(t.fields[2].type, store::FieldType::Byte);
  // The offsets follow from the sizes: 80 for the first field, 100 for the second, so the deletion
  // byte sits at 180 and ends the record at 181.
  EXPECT_EQ(t.fields[2].offset, 180);
  ASSERT_EQ(t.keys.size(), 1u);
  EXPECT_EQ(t.keys[0].label, "STR:STARKEY");
  EXPECT_EQ(t.keys[0].flags, store::KeyDuplicates | store::KeyOptional | store::KeyNoCase);
  ASSERT_EQ(t.keys[0].components.size(), 2u);
  // Components are field indexes: the key sorts by STR:STARS first and by the 100-byte field after
  // it second.
  EXPECT_EQ(t.keys[0].components[0].field, 0);
  EXPECT_EQ(t.keys[0].components[1].field, 1);
}

}  // namespace
}  // namespace frame
