// Marks and building keys: appends leave key entries to a build, indexes only lower their
// marks, a build sorts and inserts the missing entries, commits as pages pile up, and finds
// duplicates in unique keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/table.h"
#include "store/page_test_support.h"
#include "store/table_catalogue_fixture.h"

namespace store {
namespace {

using testing::allRecords;
using Records = std::vector<std::pair<std::string, std::string>>;

std::vector<std::uint8_t> filledCatalogueRecord(const TableDescription& t, int i) {
  auto r = testing::blankCatalogueRecord(t);
  // Every field that a key names gets a value, so that no optional key leaves the record out.
  for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
    testing::setText(t, r, f, "v" + std::to_string((i * 37 + f * 11) % 23) + (i % 2 ? "a" : "B"));
  }
  r[460] = 0x00;  // VALUE: i.50
  r[461] = 0x00;
  r[462] = static_cast<std::uint8_t>(((i / 10) % 10) << 4 | i % 10);
  r[463] = 0x50;
  r[1114] = static_cast<std::uint8_t>(1 + i % 2);  // DELETED, never zero
  const std::int32_t date = 80000 + i % 7, time = 100 + i;
  std::memcpy(r.data() + 1115, &date, 4);
  std::memcpy(r.data() + 1119, &time, 4);
  return r;
}

class KeyBuild : public testing::StoreTest {};

TEST_F(KeyBuild, AppendLowersEveryMarkAndBuildingCompletesTheKeys) {
  const TableDescription d = testing::catalogueDescription();
  createAndOpen(d);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(table_->add(filledCatalogueRecord(d, i)).code, 0);
  commit();
  const std::uint32_t firstAppended = 5;  // the table took 1, the adds 2 to 4
  for (int i = 3; i < 103; ++i) ASSERT_EQ(table_->append(filledCatalogueRecord(d, i)).code, 0);
  commit();
  std::uint32_t n = 0, mark = 0;
  for (int k = 0; k < 22; ++k) {
    if (k == 2 || k == 5) continue;  // the indexes without components have no counter
    ASSERT_EQ(table_->mark(k, mark).code, 0);
    EXPECT_EQ(mark, firstAppended) << "key " << k;
    ASSERT_EQ(table_->records(k, n).code, 0);
    EXPECT_EQ(n, 3u) << "key " << k;
  }
  ASSERT_EQ(table_->build().code, 0);
  commit();
  for (int k = 0; k < 22; ++k) {
    ASSERT_EQ(table_->mark(k, mark).code, 0);
    EXPECT_EQ(mark, 0u) << "key " << k;
    ASSERT_EQ(table_->records(k, n).code, 0);
    EXPECT_EQ(n, (k == 2 || k == 5) ? 0u : 103u) << "key " << k;
  }
  const Records built = allRecords(*store_);

  // The same records added one by one, in a second file, give the same store records.
  closeStore();
  path_ = "/mem/added.flm";
  reopenStore();
  createAndOpen(d);
  for (int i = 0; i < 103; ++i) ASSERT_EQ(table_->add(filledCatalogueRecord(d, i)).code, 0);
  commit();
  EXPECT_EQ(allRecords(*store_), built);
}

TEST_F(KeyBuild, ABuiltKeyFillsItsPagesInOrderAndTheFileStaysValid) {
  // The same 400 records appended and built, or added one by one: the same store records, both
  // files valid, and the built one needs fewer pages, its keys' pages filled in order.
  const TableDescription d = testing::catalogueDescription();
  const auto pagesAfter = [&](bool build) {
    createAndOpen(d);
    for (int i = 0; i < 400; ++i) {
      const auto r = filledCatalogueRecord(d, (i * 151) % 400);
      ASSERT_EQ((build ? table_->append(r) : table_->add(r)).code, 0);
      if (i % 100 == 99) commit();
    }
    if (build) ASSERT_EQ(table_->build().code, 0);
    commit();
  };
  pagesAfter(true);
  const Records built = allRecords(*store_);
  closeStore();
  testing::expectVerified(fs_, path_);
  const std::size_t builtPages = testing::pagesOf(fs_.contents(path_)).size();

  path_ = "/mem/added.flm";
  reopenStore();
  pagesAfter(false);
  EXPECT_EQ(allRecords(*store_), built);
  closeStore();
  testing::expectVerified(fs_, path_);
  const std::size_t addedPages = testing::pagesOf(fs_.contents(path_)).size();
  EXPECT_LT(builtPages, addedPages);
  reopenStore();
}

TEST_F(KeyBuild, BuildingCommitsWhilePagesPileUp) {
  // One wide key, so that its entries need several hundred pages (a few entries per page).
  TableDescription d;
  d.recordLength = 4000;
  FieldDescription f;
  f.type = FieldType::String;
  f.size = 4000;
  d.fields = {f};
  d.keys = {{"W:WIDE", std::nullopt, KeyDuplicates, {{0, false}}}};
  createAndOpen(d);
  const int count = 1000;
  std::vector<std::uint8_t> r(4000, ' ');
  for (int i = 0; i < count; ++i) {
    const std::string text = std::to_string((i * 7919) % count + 1000);
    std::memcpy(r.data(), text.data(), text.size());
    std::memset(r.data() + text.size(), 'x', 8);
    ASSERT_EQ(table_->append(r).code, 0);
    std::memset(r.data(), ' ', 20);
  }
  commit();
  const auto commitsBefore = store_->stats().commits;
  ASSERT_EQ(table_->build().code, 0);
  commit();
  EXPECT_GE(store_->stats().commits - commitsBefore, 2u) << "a commit before the end of the build";
  std::uint32_t n = 0, mark = 1;
  ASSERT_EQ(table_->records(0, n).code, 0);
  EXPECT_EQ(n, static_cast<std::uint32_t>(count));
  ASSERT_EQ(table_->mark(0, mark).code, 0);
  EXPECT_EQ(mark, 0u);
  table_->setKeyOrder(0);
  std::string previous;
  int seen = 0;
  while (table_->next(r).ok()) {
    std::string value(r.begin(), r.end());
    EXPECT_LE(previous, value);
    previous = value;
    ++seen;
  }
  EXPECT_EQ(seen, count);
}

// NUM LONG at 0, NAME STRING(6) at 4: 10 bytes. Key 0 NUM unique, key 1 NAME an index.
TableDescription uniqueTable() {
  TableDescription d;
  d.recordLength = 10;
  FieldDescription num;
  num.type = FieldType::Long;
  num.size = 4;
  FieldDescription name;
  name.type = FieldType::String;
  name.offset = 4;
  name.size = 6;
  d.fields = {num, name};
  d.keys = {{"U:NUM", std::nullopt, 0, {{0, false}}},
            {"U:NAME", std::nullopt, KeyIndex | KeyDuplicates, {{1, false}}}};
  return d;
}

std::vector<std::uint8_t> numRecord(std::int32_t num, const char* name = "n") {
  std::vector<std::uint8_t> r(10, ' ');
  std::memcpy(r.data(), &num, 4);
  std::memcpy(r.data() + 4, name, std::strlen(name));
  return r;
}

std::vector<std::uint32_t> keyWalk(Table& table, int key) {
  std::vector<std::uint32_t> out;
  std::vector<std::uint8_t> b(table.description().recordLength);
  table.setKeyOrder(key);
  while (table.next(b).ok()) out.push_back(table.pointer());
  return out;
}

TEST_F(KeyBuild, ADuplicateInAUniqueKeyFailsTheBuildAndKeepsItsMark) {
  const TableDescription d = uniqueTable();
  createAndOpen(d);
  for (int v : {1, 2, 2, 3, 2}) ASSERT_EQ(table_->append(numRecord(v)).code, 0);  // 2..6
  commit();
  EXPECT_EQ(table_->build().code, DuplicateKey);
  commit();
  std::uint32_t n = 0, mark = 0;
  ASSERT_EQ(table_->records(0, n).code, 0);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(table_->mark(0, mark).code, 0);
  EXPECT_EQ(mark, 4u);  // the lowest record whose entry could not go in
  EXPECT_EQ(keyWalk(*table_, 0), (std::vector<std::uint32_t>{2, 3, 5}));
  // Mend the duplicates and build again: the mark clears.
  std::vector<std::uint8_t> b(10);
  ASSERT_EQ(table_->get(4, b).code, 0);
  ASSERT_EQ(table_->put(numRecord(9)).code, 0);
  ASSERT_EQ(table_->get(6, b).code, 0);
  ASSERT_EQ(table_->erase().code, 0);
  commit();
  ASSERT_EQ(table_->build().code, 0);
  commit();
  ASSERT_EQ(table_->mark(0, mark).code, 0);
  EXPECT_EQ(mark, 0u);
  ASSERT_EQ(table_->records(0, n).code, 0);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(keyWalk(*table_, 0), (std::vector<std::uint32_t>{2, 3, 5, 4}));
}

TEST_F(KeyBuild, AmongEqualValuesOfAUniqueKeyTheLowestRecordKeepsTheEntry) {
  // Enough equal values that the sort of the collected entries cannot get by on small runs.
  const TableDescription d = uniqueTable();
  createAndOpen(d);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(table_->append(numRecord(i % 2 ? 7 : 8)).code, 0);
  commit();  // records 2 to 201: 8 at the even numbers, 7 at the odd ones
  EXPECT_EQ(table_->build().code, DuplicateKey);
  commit();
  EXPECT_EQ(keyWalk(*table_, 0), (std::vector<std::uint32_t>{3, 2}));
  std::uint32_t mark = 0;
  ASSERT_EQ(table_->mark(0, mark).code, 0);
  EXPECT_EQ(mark, 4u);  // 4 is the lowest record after the first of its value
}

TEST_F(KeyBuild, AnIndexOnlyLowersItsMarkAndBuildingLeavesItOut) {
  const TableDescription d = uniqueTable();
  createAndOpen(d);
  ASSERT_EQ(table_->add(numRecord(5, "e")).code, 0);  // 2
  ASSERT_EQ(table_->add(numRecord(3, "c")).code, 0);  // 3
  commit();
  std::uint32_t n = 9, mark = 0;
  ASSERT_EQ(table_->mark(1, mark).code, 0);
  EXPECT_EQ(mark, 2u);
  ASSERT_EQ(table_->records(1, n).code, 0);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(keyWalk(*table_, 1).empty());
  ASSERT_EQ(table_->build().code, 0);
  commit();
  ASSERT_EQ(table_->mark(1, mark).code, 0);
  EXPECT_EQ(mark, 2u);
  EXPECT_EQ(keyWalk(*table_, 0), (std::vector<std::uint32_t>{3, 2}));
}

TEST_F(KeyBuild, AFullBuildStartsOverWithTheTablesInForce) {
  TableDescription d = uniqueTable();
  d.keys[1].flags = KeyDuplicates;  // an ordinary key on NAME
  createAndOpen(d);
  ASSERT_EQ(table_->add(numRecord(1, "a")).code, 0);  // 2
  ASSERT_EQ(table_->add(numRecord(2, "b")).code, 0);  // 3
  ASSERT_EQ(table_->add(numRecord(3, "c")).code, 0);  // 4
  commit();
  const Records complete = allRecords(*store_);
  // Damage key 1: lose an entry, add one that points nowhere.
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  const Collation c;
  auto lost = buildEntry(d, 1, numRecord(2, "b"), 3, 1, c);
  ASSERT_TRUE(lost);
  ASSERT_EQ(store_->remove(lost->key).code, 0);
  auto stray = buildEntry(d, 1, numRecord(7, "q"), 77, 1, c);
  ASSERT_EQ(store_->insert(stray->record(), static_cast<std::uint16_t>(stray->key.size())).code, 0);
  commit();
  ASSERT_NE(allRecords(*store_), complete);
  ASSERT_EQ(table_->build(true).code, 0);
  commit();
  EXPECT_EQ(allRecords(*store_), complete);

  // With other tables in force the collation record is rewritten and the order follows them.
  TextTables reversed = TextTables::defaults();
  reversed.bytes['a'] = 'c';
  reversed.bytes['c'] = 'a';
  ASSERT_EQ(table_->build(true, reversed).code, 0);
  commit();
  EXPECT_EQ(keyWalk(*table_, 1), (std::vector<std::uint32_t>{4, 3, 2}));
  std::unique_ptr<Table> again;
  ASSERT_EQ(Table::open(*store_, "UNNAMED", &d, again).code, 0);
  EXPECT_EQ(again->collation().tables, reversed);
}

// ---- Building in batches -------------------------------------------------------------------

// Sets the key build's batch budget, and whether it merges batches through a scratch file, for
// one scope.
class BuildBudget {
public:
  BuildBudget(std::size_t bytes, bool scratch)
    : before_(setKeyBuildBudget(bytes)), scratchBefore_(setKeyBuildScratch(scratch)) {}
  ~BuildBudget() {
    setKeyBuildBudget(before_);
    setKeyBuildScratch(scratchBefore_);
  }
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;

private:
  std::size_t before_;
  bool scratchBefore_;
};

// Budgets from one entry per batch to a few dozen entries: every key is built in many batches.
constexpr std::size_t kSmallBudgets[] = {0, 1, 300, 4000};

class KeyBuildInBatches : public testing::StoreTest {
protected:
  struct Built {
    int code = -1;
    Records records;
    std::vector<std::uint32_t> marks, counts;
    friend bool operator==(const Built&, const Built&) = default;
  };

  // In a file of its own: `fill` adds and appends, then the keys are built under `budget`,
  // the batches merged through a scratch file or inserted one after another.
  template <class Fill>
  Built buildIn(const std::string& file, const TableDescription& d, std::size_t budget, Fill fill,
                bool scratch = true) {
    Built out;
    closeStore();
    path_ = file;
    reopenStore();
    createAndOpen(d);
    fill();
    commit();
    {
      BuildBudget b(budget, scratch);
      out.code = table_->build().code;
    }
    commit();
    out.records = allRecords(*store_);
    for (std::size_t k = 0; k < d.keys.size(); ++k) {
      if (d.keys[k].flags & KeyDynamic) continue;
      std::uint32_t mark = 99, n = 99;
      EXPECT_EQ(table_->mark(static_cast<int>(k), mark).code, 0);
      EXPECT_EQ(table_->records(static_cast<int>(k), n).code, 0);
      out.marks.push_back(mark);
      out.counts.push_back(n);
    }
    return out;
  }
};

TEST_F(KeyBuildInBatches, ManySmallBatchesGiveWhatOneBatchGives) {
  const TableDescription d = testing::catalogueDescription();
  const auto fill = [&] {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(table_->add(filledCatalogueRecord(d, i)).code, 0);
    for (int i = 3; i < 120; ++i) ASSERT_EQ(table_->append(filledCatalogueRecord(d, i)).code, 0);
  };
  const Built whole = buildIn("/mem/whole.flm", d, std::size_t(8) << 20, fill);
  ASSERT_EQ(whole.code, 0);
  for (std::size_t i = 0; i < whole.marks.size(); ++i) {
    EXPECT_EQ(whole.marks[i], 0u) << i;
    EXPECT_EQ(whole.counts[i], 120u) << i;
  }
  for (bool scratch : {true, false}) {
    for (std::size_t budget : kSmallBudgets) {
      SCOPED_TRACE(::testing::Message() << budget << (scratch ? " merged" : " in turn"));
      const std::string file = "/mem/b" + std::to_string(budget) + (scratch ? "m" : "t") + ".flm";
      EXPECT_EQ(buildIn(file, d, budget, fill, scratch), whole);
    }
  }
}

TEST_F(KeyBuildInBatches, EqualValuesOfAUniqueKeyInDifferentBatches) {
  TableDescription d = uniqueTable();
  d.keys[1].flags = KeyDuplicates;  // an ordinary key on NAME beside the unique one
  // Record 2 holds 5 before the build. The appends, 3 to 62: values 100 to 139 at 3 to 42, then
  // 43 to 62 repeat 5 and the values of 22 down to 4 (record 43 holds 5, 44 holds 119, ...,
  // 62 holds 101): each repeat is refused in a later batch than the record that keeps its value.
  const auto fill = [&] {
    ASSERT_EQ(table_->add(numRecord(5, "first")).code, 0);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(table_->append(numRecord(100 + i, i % 2 ? "odd" : "even")).code, 0);
    }
    ASSERT_EQ(table_->append(numRecord(5, "again")).code, 0);
    for (int v = 119; v >= 101; --v) ASSERT_EQ(table_->append(numRecord(v, "again")).code, 0);
  };
  const Built whole = buildIn("/mem/whole.flm", d, std::size_t(8) << 20, fill);
  EXPECT_EQ(whole.code, DuplicateKey);
  EXPECT_EQ(whole.marks, (std::vector<std::uint32_t>{43, 0}));  // the lowest refused record
  EXPECT_EQ(whole.counts, (std::vector<std::uint32_t>{41, 61}));
  std::vector<std::uint32_t> kept{2};
  for (std::uint32_t r = 3; r <= 42; ++r) kept.push_back(r);
  EXPECT_EQ(keyWalk(*table_, 0), kept);  // the lowest record of each value keeps the entry
  for (bool scratch : {true, false}) {
    for (std::size_t budget : kSmallBudgets) {
      SCOPED_TRACE(::testing::Message() << budget << (scratch ? " merged" : " in turn"));
      const std::string file = "/mem/b" + std::to_string(budget) + (scratch ? "m" : "t") + ".flm";
      EXPECT_EQ(buildIn(file, d, budget, fill, scratch), whole);
      EXPECT_EQ(keyWalk(*table_, 0), kept);
    }
  }
}

TEST_F(KeyBuildInBatches, AlternatingEqualValuesKeepTheLowestRecordOfEach) {
  const TableDescription d = uniqueTable();
  const auto fill = [&] {
    for (int i = 0; i < 200; ++i) ASSERT_EQ(table_->append(numRecord(i % 2 ? 7 : 8)).code, 0);
  };
  for (bool scratch : {true, false}) {
    for (std::size_t budget : kSmallBudgets) {
      SCOPED_TRACE(::testing::Message() << budget << (scratch ? " merged" : " in turn"));
      const std::string file = "/mem/b" + std::to_string(budget) + (scratch ? "m" : "t") + ".flm";
      const Built built = buildIn(file, d, budget, fill, scratch);
      EXPECT_EQ(built.code, DuplicateKey);
      EXPECT_EQ(keyWalk(*table_, 0), (std::vector<std::uint32_t>{3, 2}));
      EXPECT_EQ(built.marks[0], 4u);
      EXPECT_EQ(built.counts[0], 2u);
    }
  }
}

// Keys of every shape built from appended records give exactly the entries, in the same order,
// that adding the records one by one gives, and both files pass the verifier: keys unique or
// with duplicates, ascending and descending parts, an empty table, one page, several levels,
// in one batch or merged from many.
TEST_F(KeyBuildInBatches, BuiltKeysOfEveryShapeEqualKeysKeptInStep) {
  // NUM LONG at 0, NAME STRING(width) at 4.
  const auto table = [](std::uint16_t width, std::vector<KeyDescription> keys) {
    TableDescription d;
    d.recordLength = 4 + width;
    FieldDescription num;
    num.type = FieldType::Long;
    num.size = 4;
    FieldDescription name;
    name.type = FieldType::String;
    name.offset = 4;
    name.size = width;
    d.fields = {num, name};
    d.keys = std::move(keys);
    return d;
  };
  const KeyDescription numUp{"S:NUMUP", std::nullopt, 0, {{0, false}}};
  const KeyDescription numDown{"S:NUMDOWN", std::nullopt, 0, {{0, true}}};
  const KeyDescription nameNum{"S:NAMENUM", std::nullopt, KeyDuplicates, {{1, false}, {0, true}}};
  const KeyDescription nameDown{"S:NAMEDOWN", std::nullopt, KeyDuplicates | KeyNoCase, {{1, true}}};
  const KeyDescription nameOptional{"S:NAMEOPT", std::nullopt, KeyDuplicates | KeyOptional,
                                    {{1, false}}};
  // NAME again in the orders and case rules the keys above do not take it in.
  const KeyDescription nameNoCase{"S:NAMENOCASE", std::nullopt, KeyDuplicates | KeyNoCase,
                                  {{1, false}, {0, false}}};
  const KeyDescription nameDownCase{"S:NAMEDOWNCASE", std::nullopt, KeyDuplicates,
                                    {{0, true}, {1, true}}};
  struct Case {
    const char* name;
    TableDescription d;
    int records;
    int levels;  // at least, in the built file (0: not checked)
  };
  const Case cases[] = {
    {"empty table", table(6, {numUp, nameNum}), 0, 0},
    {"one page", table(6, {numUp, nameNum, nameDown}), 5, 1},
    {"unique ascending and descending", table(6, {numUp, numDown}), 600, 2},
    {"duplicates, mixed directions, no case", table(12, {nameNum, nameDown, nameOptional}), 600, 2},
    {"one field in every order and case rule",
     table(12, {nameNum, nameNoCase, nameDown, nameDownCase, nameOptional}), 300, 2},
    {"several levels", table(700, {nameNum, numDown}), 1200, 3},
  };
  for (const Case& c : cases) {
    for (const std::size_t budget : {std::size_t(8) << 20, std::size_t(3000)}) {
      SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
      const auto record = [&](int i) {
        std::vector<std::uint8_t> r(c.d.recordLength, ' ');
        const std::int32_t num = (i * 7919) % 1000003 - 500000;  // distinct, both signs
        std::memcpy(r.data(), &num, 4);
        // Repeated names, some of them blank (left out of the optional key), of both cases.
        if (i % 9 != 4) {
          const std::string name = (i % 2 ? "n" : "N") + std::to_string(i % 37);
          std::memcpy(r.data() + 4, name.data(), name.size());
        }
        return r;
      };
      const Built built = buildIn("/mem/built.flm", c.d, budget, [&] {
        for (int i = 0; i < c.records; ++i) ASSERT_EQ(table_->append(record(i)).code, 0);
      });
      std::vector<std::vector<std::uint32_t>> builtWalks;
      for (int k = 0; k < int(c.d.keys.size()); ++k) builtWalks.push_back(keyWalk(*table_, k));
      closeStore();
      testing::expectVerified(fs_, path_);
      const auto pages = testing::pagesOf(fs_.contents(path_));
      ASSERT_FALSE(pages.empty());
      EXPECT_GE(pages.front().level + 1, c.levels);

      // The same records added one by one (nothing left to build).
      const Built added = buildIn("/mem/added.flm", c.d, budget, [&] {
        for (int i = 0; i < c.records; ++i) ASSERT_EQ(table_->add(record(i)).code, 0);
      });
      EXPECT_EQ(built.code, 0);
      EXPECT_TRUE(built == added);
      for (int k = 0; k < int(c.d.keys.size()); ++k) {
        const auto walk = keyWalk(*table_, k);
        EXPECT_EQ(builtWalks[std::size_t(k)], walk) << "key " << k;
        const bool optional = c.d.keys[std::size_t(k)].flags & KeyOptional;
        EXPECT_EQ(walk.size(), optional ? std::size_t(c.records - (c.records + 4) / 9)
                                        : std::size_t(c.records))
          << "key " << k;
      }
      closeStore();
      testing::expectVerified(fs_, path_);
      reopenStore();
    }
  }
}

}  // namespace
}  // namespace store
