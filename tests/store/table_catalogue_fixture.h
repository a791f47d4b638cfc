/*
 * Builds the description of a wide record with its keys, makes record images that fit it, and runs
 * tests on a table in a page store. A test derives from StoreTest, which opens the store before
 * the test body and closes it afterwards, and calls createAndOpen with a description to fill
 * table_. blankCatalogueRecord and setText take offsets and sizes from the description they are
 * given, so the layout is written down once. allRecords reads beneath the table and returns raw
 * store records. The store must be open before a table is created, and the table must go before
 * the store closes.
 */
#pragma once
// A table description with the catalogue record's layout and keys, built here so that the
// engine's tests need nothing above the engine. `prefix` names the fields and keys ("MOV:").

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "store/file_io.h"
#include "store/keys.h"
#include "store/page_store.h"
#include "store/table.h"
#include "store/table_description.h"

namespace store::testing {

inline TableDescription catalogueDescription(const std::string& prefix = "MOV:") {
  TableDescription t;
  // The last field ends the record: CAST starts at 6422 and is 8000 long, which gives 14422. A
  // field that changes size moves the offsets after it and this length.
  t.recordLength = 14422;
  struct F {
    const char* name;
    FieldType type;
    std::uint16_t offset, size;
  };
  // Each field starts where the one before ends, except inside a group: CREATED covers 1115 to
  // 1122, and CREATEDDATE and CREATEDTIME lie over those same eight bytes. The position in this
  // array becomes the field's ordinal.
  const F fields[] = {
    {"TITLE", FieldType::String, 0, 100},         {"CATEGORY", FieldType::String, 100, 80},
    {"STAR1", FieldType::String, 180, 80},        {"REVIEW", FieldType::String, 260, 15},
    {"STAR2", FieldType::String, 275, 80},        {"LENGTH", FieldType::String, 355, 25},
    {"STAR3", FieldType::String, 380, 80},        {"VALUE", FieldType::Decimal, 460, 4},
    {"LOCATION", FieldType::String, 464, 50},     {"COPYDATE", FieldType::String, 514, 50},
    {"CONDITION", FieldType::String, 564, 50},    {"CUSTOM1", FieldType::String, 614, 50},
    {"PRODUCER", FieldType::String, 664, 80},     {"CUSTOM2", FieldType::String, 744, 50},
    {"DIRECTOR", FieldType::String, 794, 80},     {"RATING", FieldType::String, 874, 10},
    {"LENTTO", FieldType::String, 884, 80},       {"DATELENT", FieldType::String, 964, 30},
    {"GRAPHICFILE", FieldType::String, 994, 120}, {"DELETED", FieldType::Byte, 1114, 1},
    {"CREATED", FieldType::Group, 1115, 8},       {"CREATEDDATE", FieldType::Long, 1115, 4},
    {"CREATEDTIME", FieldType::Long, 1119, 4},    {"CHANGED", FieldType::Group, 1123, 8},
    {"CHANGEDDATE", FieldType::Long, 1123, 4},    {"CHANGEDTIME", FieldType::Long, 1127, 4},
    {"STARKEY", FieldType::String, 1131, 80},     {"STAR2KEY", FieldType::String, 1211, 80},
    {"STAR3KEY", FieldType::String, 1291, 80},    {"TITLEKEY", FieldType::String, 1371, 50},
    {"LISTBYSTARS", FieldType::Byte, 1421, 1},    {"CONTENTS", FieldType::String, 1422, 5000},
    {"CAST", FieldType::String, 6422, 8000},
  };
  for (const auto& f : fields) {
    FieldDescription d;
    d.type = f.type;
    d.offset = f.offset;
    d.size = f.size;
    d.name = prefix + f.name;
    // The picture follows from the size: TITLE, 100 bytes long, gets "@s100".
    if (f.type == FieldType::String) d.picture = "@s" + std::to_string(f.size);
    if (f.type == FieldType::Decimal) {
      d.digits = 7;
      d.places = 2;
    }
    // CREATED and CHANGED are each followed directly by their two LONG members, so a new field
    // must not come between them.
    if (f.type == FieldType::Group) d.groupMembers = 2;
    t.fields.push_back(d);
  }
  // Field ordinals (from 0) used by the keys.
  enum : std::uint16_t {
    // These must match the positions in `fields`; a field inserted there shifts those after it. 18
    // (GRAPHICFILE) and 20 (CREATED) are left out because no key uses them.
    TITLE = 0,
    CATEGORY = 1,
    STAR1 = 2,
    REVIEW = 3,
    STAR2 = 4,
    LENGTH = 5,
    STAR3 = 6,
    VALUE = 7,
    LOCATION = 8,
    COPYDATE = 9,
    CONDITION = 10,
    CUSTOM1 = 11,
    PRODUCER = 12,
    CUSTOM2 = 13,
    DIRECTOR = 14,
    RATING = 15,
    LENTTO = 16,
    DATELENT = 17,
    DELETED = 19,
    CREATEDDATE = 21,
    CREATEDTIME = 22,
  };
  const std::uint8_t dupOptNoCase = KeyDuplicates | KeyOptional | KeyNoCase;
  const std::uint8_t dynamicIndex = KeyIndex | KeyDynamic | dupOptNoCase;
  struct K {
    const char* label;
    std::uint8_t flags;
    std::vector<std::uint16_t> components;
  };
  // The order here is the order in t.keys, so a key's position is its number. The two dynamic
  // indexes name no components.
  const K keys[] = {
    {"CREATEDKEY", KeyDuplicates, {CREATEDDATE, CREATEDTIME, DELETED}},
    {"DELETEKEY", dupOptNoCase, {DELETED}},
    {"STARSKEY", dynamicIndex, {}},
    {"LENTTOKEY", dupOptNoCase, {LENTTO, DATELENT}},
    {"DATELENTKEY", dupOptNoCase, {DATELENT, LENTTO}},
    {"STARSKEYKEY", dynamicIndex, {}},
    {"TITLEKEYKEY", dupOptNoCase, {TITLE, CATEGORY, STAR1}},
    {"STAR1KEY", dupOptNoCase, {STAR1, TITLE, CATEGORY}},
    {"STAR2K", dupOptNoCase, {STAR2, TITLE, CATEGORY}},
    {"STAR3K", dupOptNoCase, {STAR3, TITLE, CATEGORY}},
    {"COPYDATEKEY", dupOptNoCase, {COPYDATE, TITLE}},
    {"CATEGORYKEY", dupOptNoCase, {CATEGORY, TITLE}},
    {"REVIEWKEY", dupOptNoCase, {REVIEW, TITLE}},
    {"CUSTOM2KEY", dupOptNoCase, {CUSTOM2, TITLE}},
    {"LENTHKEY", dupOptNoCase, {LENGTH, TITLE}},
    {"PRODUCERKEY", dupOptNoCase, {PRODUCER, TITLE}},
    {"CONDITIONKEY", dupOptNoCase, {CONDITION, TITLE}},
    {"LOCATIONKEY", dupOptNoCase, {LOCATION, TITLE}},
    {"CUSTOM1KEY", dupOptNoCase, {CUSTOM1, TITLE}},
    {"DIRECTORKEY", dupOptNoCase, {DIRECTOR, TITLE}},
    {"RATINGKEY", dupOptNoCase, {RATING, TITLE}},
    {"VALUEKEY", dupOptNoCase, {VALUE, TITLE}},
  };
  for (const auto& k : keys) {
    KeyDescription d;
    d.label = prefix + k.label;
    d.flags = k.flags;
    for (auto c : k.components) d.components.push_back({c, false});
    t.keys.push_back(d);
  }
  return t;
}

// A blank catalogue record: texts spaces, numbers zero.
inline std::vector<std::uint8_t> blankCatalogueRecord(const TableDescription& t) {
  // Zero comes first for the whole record, then blanks go over the strings alone, which leaves
  // numbers, bytes and groups at zero.
  std::vector<std::uint8_t> r(t.recordLength, 0);
  for (const auto& f : t.fields) {
    if (f.type == FieldType::String) std::memset(r.data() + f.offset, ' ', f.size);
  }
  return r;
}

// Writes `text` blank padded into field `field` of `record`.
inline void setText(const TableDescription& t, std::vector<std::uint8_t>& record, int field,
                    const std::string& text) {
  const auto& f = t.fields[field];
  // Blanking the whole field first removes the tail of a longer earlier text. "Alien" in TITLE
  // leaves 95 blanks behind it; text longer than the field is cut at f.size and cannot run into
  // the next field.
  std::memset(record.data() + f.offset, ' ', f.size);
  std::memcpy(record.data() + f.offset, text.data(), std::min<std::size_t>(text.size(), f.size));
}

// Every store record of a store after the empty-key record, as (key, data) pairs.
inline std::vector<std::pair<std::string, std::string>> allRecords(PageStore& store) {
  std::vector<std::pair<std::string, std::string>> out;
  StoreCursor c(store);
  bool found = false;
  // The search starts from the empty key and goes to the next one, which is how the empty-key
  // record is passed over.
  EXPECT_TRUE(c.findNext(std::string_view(), &found).ok());
  while (found) {
    out.emplace_back(std::string(c.key()), std::string(c.data()));
    EXPECT_TRUE(c.next(&found).ok());
  }
  return out;
}

// A page store on an in-memory file, fresh for every test.
class StoreTest : public ::testing::Test {
protected:
  void SetUp() override { reopenStore(); }
  void TearDown() override { closeStore(); }

  // Can be called again when nothing is open, since store_ is null after the first call. A test
  // may therefore close the store itself and still go through TearDown.
  void closeStore() {
    table_.reset();
    if (store_) { EXPECT_EQ(store_->close().code, 0); }
    store_ = nullptr;
  }
  // Opens the same path on the same fs_ again. table_ is empty afterwards, so a test that goes on
  // with its table has to open it anew.
  void reopenStore() {
    closeStore();
    ASSERT_EQ(PageStore::open(path_, OpenMode(0x22), true, &store_, &fs_).code, 0);
  }
  // Ends the access as the table handle does after every operation.
  void commit() { ASSERT_EQ(store_->endAccess().code, 0); }

  // Creates table `name` with `d` and opens it into table_ (with a copy of `d` that lives as
  // long as the test).
  void createAndOpen(const TableDescription& d, std::string_view name = "UNNAMED",
                     const TextTables& tables = TextTables::defaults()) {
    ASSERT_EQ(Table::create(*store_, name, d, tables).code, 0);
    commit();
    // The table gets a plain pointer to the description. Holding each one by unique_ptr keeps its
    // address fixed when the vector grows, and earlier ones stay alive when a second table is
    // opened.
    descriptions_.push_back(std::make_unique<TableDescription>(d));
    ASSERT_EQ(Table::open(*store_, name, descriptions_.back().get(), table_).code, 0);
  }
  std::vector<std::unique_ptr<TableDescription>> descriptions_;

  FaultFileSystem fs_;
  std::string path_ = "/mem/test.flm";
  PageStore* store_ = nullptr;
  // Declared after descriptions_ and fs_, so it is destroyed before them.
  std::unique_ptr<Table> table_;
};

}  // namespace store::testing
