// Walking a table in record order and key order: every pending start, the ends, position texts,
// reset, reread and get by key; a walk that passes over the records its test refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/keys.h"
#include "store/page_test_support.h"
#include "store/table.h"
#include "store/table_catalogue_fixture.h"

namespace store {
namespace {

// NAME STRING(8) at 0, NUM LONG at 8, VAL DECIMAL(5,2) at 12: 15 bytes.
// Keys: 0 NAME dup no case, 1 NUM unique, 2 VAL dup, 3 VAL descending dup, 4 NAME dup with case.
TableDescription walkTable() {
  TableDescription t;
  t.recordLength = 15;
  auto field = [](FieldType type, std::uint16_t offset, std::uint16_t size) {
    FieldDescription f;
    f.type = type;
    f.offset = offset;
    f.size = size;
    return f;
  };
  t.fields = {field(FieldType::String, 0, 8), field(FieldType::Long, 8, 4),
              field(FieldType::Decimal, 12, 3)};
  t.fields[2].digits = 5;
  t.fields[2].places = 2;
  t.keys = {
    {"W:NAME", std::nullopt, KeyDuplicates | KeyNoCase, {{0, false}}},
    {"W:NUM", std::nullopt, 0, {{1, false}}},
    {"W:VAL", std::nullopt, KeyDuplicates, {{2, false}}},
    {"W:VALDOWN", std::nullopt, KeyDuplicates, {{2, true}}},
    {"W:NAMECASE", std::nullopt, KeyDuplicates, {{0, false}}},
  };
  return t;
}

// Hundredths as DECIMAL(5,2): sign half byte, then five digits.
void putDecimal(std::uint8_t* p, int hundredths) {
  unsigned m = hundredths < 0 ? -hundredths : hundredths;
  p[0] = static_cast<std::uint8_t>((hundredths < 0 ? 0xF0 : 0) | (m / 10000) % 10);
  p[1] = static_cast<std::uint8_t>(((m / 1000) % 10) << 4 | (m / 100) % 10);
  p[2] = static_cast<std::uint8_t>(((m / 10) % 10) << 4 | m % 10);
}

std::vector<std::uint8_t> row(const std::string& name, std::int32_t num = 0, int hundredths = 0) {
  std::vector<std::uint8_t> r(15, ' ');
  std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 8));
  std::memcpy(r.data() + 8, &num, 4);
  putDecimal(r.data() + 12, hundredths);
  return r;
}

class KeyWalk : public testing::StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    createAndOpen(d_);
    // Record numbers 2 to 6 (the table took 1).
    for (const auto& r : {row("Bravo", 20, 150), row("alpha", 10, -150), row("Alpha", 30, 0),
                          row("charlie", 40, 150), row("BRAVO", 50, -200)}) {
      ASSERT_EQ(table_->add(r).code, 0);
    }
    commit();
  }

  // Reads with next (or previous) until 33 and lists the record numbers.
  std::vector<std::uint32_t> walk(bool forward, std::size_t limit = 100) {
    std::vector<std::uint32_t> out;
    std::vector<std::uint8_t> b(15);
    for (std::size_t i = 0; i < limit; ++i) {
      Status st = forward ? table_->next(b) : table_->previous(b);
      if (st.code == RecordNotAvailable) break;
      EXPECT_EQ(st.code, 0);
      if (!st.ok()) break;
      out.push_back(table_->pointer());
    }
    return out;
  }
  std::uint32_t step(bool forward) {
    std::vector<std::uint8_t> b(15);
    Status st = forward ? table_->next(b) : table_->previous(b);
    return st.ok() ? table_->pointer() : 1000 + st.code;
  }

  TableDescription d_ = walkTable();
  using R = std::vector<std::uint32_t>;
};

TEST_F(KeyWalk, EveryKeyInBothDirections) {
  struct Case {
    int key;
    R order;
  } cases[] = {
    {0, {3, 4, 2, 6, 5}},  // alpha alpha bravo bravo charlie, equal values by record number
    {4, {4, 6, 2, 3, 5}},  // Alpha BRAVO Bravo alpha charlie: upper case first
    {1, {3, 2, 4, 5, 6}},  // 10 20 30 40 50
    {2, {6, 3, 4, 2, 5}},  // -2.00 -1.50 0.00 1.50 1.50
    {3, {2, 5, 4, 3, 6}},  // 1.50 1.50 0.00 -1.50 -2.00
  };
  for (const auto& c : cases) {
    table_->setKeyOrder(c.key);
    EXPECT_EQ(walk(true), c.order) << "key " << c.key;
    table_->setKeyOrder(c.key);
    EXPECT_EQ(walk(false), R(c.order.rbegin(), c.order.rend())) << "key " << c.key;
    EXPECT_EQ(table_->keyInUse(), c.key);
  }
  table_->setRecordOrder();
  EXPECT_EQ(walk(true), (R{2, 3, 4, 5, 6}));
  EXPECT_FALSE(table_->keyInUse().has_value());
  table_->setRecordOrder();
  EXPECT_EQ(walk(false), (R{6, 5, 4, 3, 2}));
}

TEST_F(KeyWalk, AtTheEndsTheSequenceStaysWhereItWas) {
  // Without a set there is nothing to read.
  EXPECT_EQ(step(true), 1000u + RecordNotAvailable);
  EXPECT_EQ(step(false), 1000u + RecordNotAvailable);
  table_->setKeyOrder(1);
  EXPECT_EQ(walk(true), (R{3, 2, 4, 5, 6}));
  std::vector<std::uint8_t> b(15, 0xAA);
  EXPECT_EQ(table_->next(b).code, RecordNotAvailable);
  EXPECT_EQ(b, std::vector<std::uint8_t>(15, 0xAA));  // the buffer is left alone
  EXPECT_EQ(step(false), 5u);                         // the record before the last
  bool end = true, start = true;
  ASSERT_EQ(table_->atEnd(end).code, 0);
  ASSERT_EQ(table_->atStart(start).code, 0);
  EXPECT_FALSE(end);
  EXPECT_FALSE(start);
  EXPECT_EQ(step(true), 6u);
  ASSERT_EQ(table_->atEnd(end).code, 0);
  EXPECT_TRUE(end);
  EXPECT_EQ(table_->pointer(), 6u);  // a test reads nothing

  table_->setRecordOrder();
  EXPECT_EQ(step(true), 2u);
  EXPECT_EQ(step(false), 1000u + RecordNotAvailable);
  EXPECT_EQ(step(true), 3u);
}

TEST_F(KeyWalk, PendingStartsInRecordOrder) {
  table_->setRecordOrder(4);
  EXPECT_EQ(walk(true), (R{4, 5, 6}));
  table_->setRecordOrder(4);
  EXPECT_EQ(walk(false), (R{4, 3, 2}));
  // Beyond the last record both directions begin at the last record.
  table_->setRecordOrder(77);
  EXPECT_EQ(walk(true), (R{6}));
  table_->setRecordOrder(77);
  EXPECT_EQ(walk(false), (R{6, 5, 4, 3, 2}));
  // A missing number in between: the neighbour in the direction of reading.
  std::vector<std::uint8_t> b(15);
  ASSERT_EQ(table_->get(4, b).code, 0);
  ASSERT_EQ(table_->erase().code, 0);
  commit();
  table_->setRecordOrder(4);
  EXPECT_EQ(walk(true), (R{5, 6}));
  table_->setRecordOrder(4);
  EXPECT_EQ(walk(false), (R{3, 2}));
  // From the record a key finds, then on in record order.
  table_->setRecordOrderByKey(1, row("", 20));
  EXPECT_EQ(walk(true), (R{2, 3, 5, 6}));
  EXPECT_FALSE(table_->keyInUse().has_value());
  table_->setRecordOrderByKey(0, row("CHARLIE"));
  EXPECT_EQ(walk(false), (R{5, 3, 2}));
}

TEST_F(KeyWalk, PendingStartsInKeyOrder) {
  // From a value of a duplicates key: the first entry at or after it, the last at or before it.
  table_->setKeyOrderFromValue(0, row("BRAVO"));
  EXPECT_EQ(walk(true), (R{2, 6, 5}));
  table_->setKeyOrderFromValue(0, row("bravo"));
  EXPECT_EQ(walk(false), (R{6, 2, 4, 3}));
  table_->setKeyOrderFromValue(0, row("b"));
  EXPECT_EQ(walk(true), (R{2, 6, 5}));
  table_->setKeyOrderFromValue(0, row("b"));
  EXPECT_EQ(walk(false), (R{4, 3}));
  // A unique key takes the exact value first in both directions.
  table_->setKeyOrderFromValue(1, row("", 30));
  EXPECT_EQ(walk(true), (R{4, 5, 6}));
  table_->setKeyOrderFromValue(1, row("", 30));
  EXPECT_EQ(walk(false), (R{4, 2, 3}));
  table_->setKeyOrderFromValue(1, row("", 35));
  EXPECT_EQ(step(true), 5u);
  table_->setKeyOrderFromValue(1, row("", 35));
  EXPECT_EQ(step(false), 4u);
  // From a value and a number: that exact entry.
  table_->setKeyOrderFromValue(0, row("bravo"), 6);
  EXPECT_EQ(walk(true), (R{6, 5}));
  table_->setKeyOrderFromValue(0, row("bravo"), 6);
  EXPECT_EQ(walk(false), (R{6, 2, 4, 3}));
  table_->setKeyOrderFromValue(0, row("bravo"), 3);  // no such entry: its neighbours
  EXPECT_EQ(step(true), 6u);
  table_->setKeyOrderFromValue(0, row("bravo"), 3);
  EXPECT_EQ(step(false), 2u);
  // From a record's number: its entry; a missing record starts at the key's last entry.
  table_->setKeyOrderFromNumber(2, 4);
  EXPECT_EQ(walk(true), (R{4, 2, 5}));
  table_->setKeyOrderFromNumber(2, 4);
  EXPECT_EQ(walk(false), (R{4, 3, 6}));
  table_->setKeyOrderFromNumber(2, 99);
  EXPECT_EQ(walk(true), (R{5}));
  EXPECT_EQ(table_->keyInUse(), 2);
  // An unknown key finds nothing.
  table_->setKeyOrder(17);
  EXPECT_EQ(step(true), 1000u + RecordNotAvailable);
}

TEST_F(KeyWalk, PositionTextsResetAndReread) {
  table_->setKeyOrder(0);
  EXPECT_EQ(walk(true, 3), (R{3, 4, 2}));
  EXPECT_EQ(table_->position(), std::string("\0\0\0\x02", 4));
  const std::string keyText = table_->position(0);
  EXPECT_EQ(keyText, std::string("\0\0\0\x02", 4) + "bravo   ");
  const std::string recordText = table_->position();
  EXPECT_EQ(walk(true), (R{6, 5}));

  ASSERT_EQ(table_->reset(0, keyText).code, 0);
  EXPECT_EQ(table_->keyInUse(), 0);
  EXPECT_EQ(walk(true), (R{2, 6, 5}));
  ASSERT_EQ(table_->reset(0, keyText).code, 0);
  EXPECT_EQ(walk(false), (R{2, 4, 3}));
  ASSERT_EQ(table_->reset(recordText).code, 0);
  EXPECT_EQ(walk(true), (R{2, 3, 4, 5, 6}));

  std::vector<std::uint8_t> b(15);
  ASSERT_EQ(table_->reread(0, keyText, b).code, 0);
  EXPECT_EQ(table_->pointer(), 2u);
  EXPECT_EQ(b, row("Bravo", 20, 150));
  // Once the record's value changes, the key text no longer finds it; the number still does.
  ASSERT_EQ(table_->put(row("Delta", 20, 150)).code, 0);
  commit();
  EXPECT_EQ(table_->reread(0, keyText, b).code, RecordNotFound);
  ASSERT_EQ(table_->reread(recordText, b).code, 0);
  EXPECT_EQ(b, row("Delta", 20, 150));
  // In a unique key a text whose value matches but whose number differs is refused.
  const std::string twenty("\x80\0\0\x14", 4);  // LONG 20 as a key component
  EXPECT_EQ(table_->reread(1, std::string("\0\0\0\x03", 4) + twenty, b).code, RecordNotFound);
  ASSERT_EQ(table_->reread(1, std::string("\0\0\0\x02", 4) + twenty, b).code, 0);
  EXPECT_EQ(table_->pointer(), 2u);
  ASSERT_EQ(table_->erase().code, 0);
  commit();
  EXPECT_EQ(table_->reread(recordText, b).code, RecordNotFound);
}

// The position of a record just added, appended or changed is the one its reading gives.
TEST_F(KeyWalk, APositionTextNamesTheRecordJustAddedAppendedOrChanged) {
  struct Case {
    const char* name;
    Status (*change)(Table& t, const std::vector<std::uint8_t>& b);
    std::vector<std::uint8_t> record;
  };
  const Case cases[] = {
    {"added", [](Table& t, const std::vector<std::uint8_t>& b) { return t.add(b); },
     row("Foxtrot", 60, -75)},
    {"appended", [](Table& t, const std::vector<std::uint8_t>& b) { return t.append(b); },
     row("golf", 70, 125)},
    {"changed", [](Table& t, const std::vector<std::uint8_t>& b) { return t.put(b); },
     row("Hotel", 80, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> b(15);
    ASSERT_EQ(table_->get(3, b).code, 0);  // the record a change rewrites
    ASSERT_EQ(c.change(*table_, c.record).code, 0);
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < d_.keys.size(); ++k) texts.push_back(table_->position(int(k)));
    commit();
    ASSERT_EQ(table_->get(table_->pointer(), b).code, 0);
    ASSERT_EQ(b, c.record);
    for (std::size_t k = 0; k < d_.keys.size(); ++k)
      EXPECT_EQ(texts[k], table_->position(int(k))) << "key " << k;
  }
}

TEST_F(KeyWalk, GetByKeyLeavesTheSequenceAlone) {
  table_->setKeyOrder(1);
  EXPECT_EQ(step(true), 3u);
  std::vector<std::uint8_t> b = row("BRAVO");
  ASSERT_EQ(table_->getByKey(0, b).code, 0);
  EXPECT_EQ(table_->pointer(), 2u);  // the first of the equal values
  b = row("BRAVO");
  ASSERT_EQ(table_->getByKey(4, b).code, 0);
  EXPECT_EQ(table_->pointer(), 6u);
  b = row("", 40);
  ASSERT_EQ(table_->getByKey(1, b).code, 0);
  EXPECT_EQ(b, row("charlie", 40, 150));
  b = row("", 41);
  EXPECT_EQ(table_->getByKey(1, b).code, RecordNotFound);
  b = row("brav");
  EXPECT_EQ(table_->getByKey(0, b).code, RecordNotFound);
  EXPECT_EQ(step(true), 2u);  // still after record 3 in key 1
}

TEST_F(KeyWalk, ChangesDoNotMoveThePosition) {
  table_->setKeyOrder(1);
  EXPECT_EQ(walk(true, 2), (R{3, 2}));
  ASSERT_EQ(table_->erase().code, 0);
  EXPECT_EQ(table_->pointer(), 0u);
  EXPECT_EQ(step(true), 4u);  // the record after the deleted one
  ASSERT_EQ(table_->add(row("echo", 35)).code, 0);
  EXPECT_EQ(table_->pointer(), 7u);
  EXPECT_EQ(walk(true), (R{7, 5, 6}));
}

TEST_F(KeyWalk, AnEntryWithoutItsRecordIsPassedOver) {
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  ASSERT_EQ(store_->remove(dataKey(1, 4)).code, 0);
  commit();
  table_->setKeyOrder(1);
  EXPECT_EQ(walk(true), (R{3, 2, 5, 6}));
  table_->setKeyOrder(1);
  EXPECT_EQ(walk(false), (R{6, 5, 2, 3}));
  table_->setKeyOrderFromValue(1, row("", 30));
  EXPECT_EQ(walk(true), (R{5, 6}));
  table_->setRecordOrderByKey(1, row("", 30));
  EXPECT_EQ(walk(true), (R{5, 6}));
  std::vector<std::uint8_t> b = row("", 30);
  EXPECT_EQ(table_->getByKey(1, b).code, RecordNotFound);
}

// A walk with a test takes the records next() would read, in the same order, less those the
// test refuses; the test sees every record once (with its number, when it asks for it), and a
// refused one never reaches the buffer.
TEST_F(KeyWalk, AWalkWithATestTakesOnlyTheRecordsItAccepts) {
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  ASSERT_EQ(store_->remove(dataKey(1, 4)).code, 0);  // an entry of every key without its record
  commit();
  using Set = std::function<void()>;
  const std::pair<const char*, Set> starts[] = {
    {"record order", [&] { table_->setRecordOrder(); }},
    {"record order from 5", [&] { table_->setRecordOrder(5); }},
    {"key NAME", [&] { table_->setKeyOrder(0); }},
    {"key VALDOWN", [&] { table_->setKeyOrder(3); }},
    {"key NUM from 20", [&] { table_->setKeyOrderFromValue(1, row("", 20)); }},
    {"key NUM finds 20, then record order", [&] { table_->setRecordOrderByKey(1, row("", 20)); }},
  };
  using Keep = std::function<bool(const std::uint8_t*)>;
  const std::pair<const char*, Keep> tests[] = {
    {"every record", [](const std::uint8_t*) { return true; }},
    {"none", [](const std::uint8_t*) { return false; }},
    {"names starting with b", [](const std::uint8_t* r) { return (r[0] | 0x20) == 'b'; }},
    {"odd numbers of tens",
     [](const std::uint8_t* r) {
       std::int32_t n = 0;
       std::memcpy(&n, r + 8, 4);
       return n / 10 % 2 == 1;
     }},
  };
  using Read = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
  for (const auto& [startName, start] : starts) {
    for (const auto& [testName, keep] : tests) {
      SCOPED_TRACE(std::string(startName) + ", " + testName);
      Read all, kept;
      std::vector<std::uint8_t> b(15);
      start();
      while (table_->next(b).ok()) {
        all.emplace_back(table_->pointer(), b);
        if (keep(b.data())) kept.push_back(all.back());
      }
      ASSERT_FALSE(all.empty());

      // nextWhere, and nextWhereNumbered, which shows each record's number too.
      for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "numbered" : "without numbers");
        const std::uint32_t before = table_->pointer();
        const std::vector<std::uint8_t> untouched(15, 0xA5);
        b = untouched;
        Read shown, taken;
        const auto see = [&](std::uint32_t n, Table::ConstBuffer r) {
          const std::vector<std::uint8_t> image(r.begin(), r.end());
          // The record shown is not the buffer: the buffer holds the last one taken.
          EXPECT_EQ(b, taken.empty() ? untouched : taken.back().second);
          shown.emplace_back(n, image);
          return keep(image.data());
        };
        start();
        Status st;
        while ((st = numbered ? table_->nextWhereNumbered(b, see)
                              : table_->nextWhere(b, [&](Table::ConstBuffer r) { return see(0, r); }))
                 .ok()) {
          taken.emplace_back(table_->pointer(), b);
        }
        EXPECT_EQ(st.code, RecordNotAvailable);
        EXPECT_EQ(taken, kept);
        ASSERT_EQ(shown.size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
          EXPECT_EQ(shown[i].second, all[i].second);
          if (numbered) {
            EXPECT_EQ(shown[i].first, all[i].first);
          }
        }
        // At the end the buffer and the current record are the last ones taken.
        EXPECT_EQ(b, kept.empty() ? untouched : kept.back().second);
        EXPECT_EQ(table_->pointer(), kept.empty() ? before : kept.back().first);
      }
    }
  }
}

// A table that stores OEM text shows its records to the test in the buffer's code page.
class KeyWalkOem : public testing::StoreTest {};

TEST_F(KeyWalkOem, TheTestSeesTheRecordAsTheBufferHoldsIt) {
  TableDescription d = walkTable();
  d.oem = true;
  createAndOpen(d, "OEM");
  ASSERT_EQ(table_->add(row("Caf\xE9", 1)).code, 0);
  ASSERT_EQ(table_->add(row("\xC9t\xE9", 2)).code, 0);
  commit();
  std::vector<std::uint8_t> b(15);
  std::vector<std::vector<std::uint8_t>> shown;
  table_->setRecordOrder();
  ASSERT_EQ(table_
              ->nextWhere(b,
                          [&](Table::ConstBuffer r) {
                            shown.emplace_back(r.begin(), r.end());
                            return r[0] == 0xC9;
                          })
              .code,
            0);
  EXPECT_EQ(shown,
            (std::vector<std::vector<std::uint8_t>>{row("Caf\xE9", 1), row("\xC9t\xE9", 2)}));
  EXPECT_EQ(b, row("\xC9t\xE9", 2));
  EXPECT_EQ(table_->pointer(), 3u);
}

// Records of every size a table's leaves hold (many to a leaf, a few, one alone, the longest),
// plain and compressed, with OEM text and without, read cold from the file and again from the
// images kept of their pages: in record order both ways, in key order, through a test, and by
// number, every buffer holds the record as it was added.
class TableReads : public testing::StoreTest {};

// The walk table with records of `length` bytes, a text at 12 in place of the value, and its
// first `keys` keys.
TableDescription textTable(std::uint16_t length, bool oem, std::size_t keys) {
  TableDescription d = walkTable();
  d.recordLength = length;
  d.fields[2].type = FieldType::String;
  d.fields[2].size = std::uint16_t(length - 12);
  d.fields[2].digits = d.fields[2].places = 0;
  d.keys.resize(keys);
  d.oem = oem;
  return d;
}

TEST_F(TableReads, EveryShapeOfRecordReadsAsItWasAddedWhicheverWayItIsRead) {
  const testing::CacheBound bound(64 * 1024);
  struct Case {
    std::uint16_t length;
    bool oem, noise;
  };
  const Case cases[] = {{15, false, false},   {3000, false, true},  {3000, true, false},
                        {9000, false, false}, {9000, true, true},   {9000, false, true},
                        {15000, true, false}, {15000, false, true}};
  int name = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.oem ? " bytes, OEM" : " bytes") +
                 (c.noise ? ", no runs" : ", runs of blanks"));
    const TableDescription d = textTable(c.length, c.oem, 2);  // keys NAME, NUM
    const std::string table = "T" + std::to_string(name++);
    createAndOpen(d, table);
    std::mt19937 rng(c.length + c.oem);
    std::map<std::uint32_t, std::vector<std::uint8_t>> rows;  // by record number
    const char* const names[] = {"Caf\xE9", "\xC9t\xE9", "alpha", "Bravo", "charlie"};
    for (int i = 0; i < 24; ++i) {
      std::vector<std::uint8_t> r = row(names[i % 5], (i * 7) % 24);
      r.resize(c.length, ' ');
      std::size_t at = 12;
      while (at < r.size()) {
        const std::size_t text = c.noise ? r.size() - at : rng() % 50;
        for (std::size_t k = 0; k < text && at < r.size(); ++k, ++at)
          r[at] = k % 7 == 6 ? 0xE9 : std::uint8_t('a' + (k + i) % 26);
        at += rng() % 900;  // blanks
      }
      ASSERT_EQ(table_->add(r).code, 0);
      rows[table_->pointer()] = r;
    }
    commit();
    // Cold: the table opened again on a store opened again.
    table_.reset();
    reopenStore();
    ASSERT_EQ(Table::open(*store_, table, descriptions_.back().get(), table_).code, 0);
    const std::uint64_t imagesBefore = store_->stats().imageLeaves;
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "from kept images" : "from the file");
      std::vector<std::uint8_t> b(c.length);
      const auto expectRow = [&] {
        ASSERT_EQ(rows.count(table_->pointer()), 1u);
        EXPECT_TRUE(b == rows[table_->pointer()]) << "record " << table_->pointer();
      };
      for (const bool forward : {true, false}) {
        table_->setRecordOrder();
        std::vector<std::uint32_t> order;
        while ((forward ? table_->next(b) : table_->previous(b)).ok()) {
          expectRow();
          order.push_back(table_->pointer());
        }
        EXPECT_EQ(order.size(), rows.size());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(),
                                   [&](auto x, auto y) { return forward ? x < y : x > y; }));
      }
      for (const int key : {0, 1}) {
        table_->setKeyOrder(key);
        std::size_t seen = 0;
        while ((key ? table_->next(b) : table_->previous(b)).ok()) {
          expectRow();
          ++seen;
        }
        EXPECT_EQ(seen, rows.size());
      }
      table_->setRecordOrder();
      std::size_t shown = 0, taken = 0;
      std::vector<std::uint8_t> last = b;
      while (table_
               ->nextWhereNumbered(b,
                                   [&](std::uint32_t n, Table::ConstBuffer r) {
                                     ++shown;
                                     EXPECT_TRUE(std::vector<std::uint8_t>(r.begin(), r.end()) ==
                                                 rows[n]);
                                     EXPECT_TRUE(b == last);  // the buffer is not touched
                                     return n % 2 == 1;
                                   })
               .ok()) {
        expectRow();
        last = b;
        ++taken;
      }
      EXPECT_EQ(shown, rows.size());
      EXPECT_EQ(taken, rows.size() / 2);
      for (const auto& [n, r] : rows) {
        ASSERT_EQ(table_->get(n, b).code, 0);
        EXPECT_TRUE(b == r);
      }
    }
    // Records alone on their leaves were read from the leaves' images.
    if (c.length >= 9000) EXPECT_GT(store_->stats().imageLeaves, imagesBefore);
  }
}

// A walk with a test over a table whose records stand one to a leaf (or several, at 3000 bytes),
// plain and compressed, with OEM text and without, cold from the file and again from the images
// kept of the leaves: in record order and in key order, the test is shown every record as next()
// reads it, the walk takes exactly the records next() and the same test take, and while the test
// refuses the buffer stays as it was. On leaves damaged on the file both walks read the same
// records and stop at the same place, with the same fault.
TEST_F(TableReads, AWalkWithATestTakesWhatNextAndTheTestTakeFromLeavesOfOneRecord) {
  // Kept images for all the leaves (at 64 KB a walk in record order reads each leaf into the
  // cache instead, found again from the root).
  const testing::CacheBound bound(1024 * 1024);
  struct Case {
    std::uint16_t length;
    bool oem, noise;
  };
  const Case cases[] = {{9000, false, false},  {9000, true, false}, {9000, false, true},
                        {15000, true, true},   {15000, false, false}, {3000, true, false}};
  using Keep = std::function<bool(std::uint32_t, const std::vector<std::uint8_t>&)>;
  const std::pair<const char*, Keep> tests[] = {
    {"every record", [](std::uint32_t, const auto&) { return true; }},
    {"none", [](std::uint32_t, const auto&) { return false; }},
    {"every third number", [](std::uint32_t n, const auto&) { return n % 3 == 0; }},
    // Far into the record, where the blanks of one record are the text of another.
    {"a letter at 2000 or a blank at the end",
     [](std::uint32_t, const auto& r) { return r[2000] == 'e' || r.back() == ' '; }},
  };
  const std::pair<const char*, int> orders[] = {{"record order", -1}, {"key NAME", 0}};
  int name = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.oem ? " bytes, OEM" : " bytes") +
                 (c.noise ? ", no runs" : ", runs of blanks"));
    const TableDescription d = textTable(c.length, c.oem, 1);  // keys NAME
    const std::string table = "W" + std::to_string(name++);
    createAndOpen(d, table);
    std::mt19937 rng(c.length * 3 + c.oem + c.noise);
    const char* const names[] = {"Caf\xE9", "\xC9t\xE9", "alpha", "Bravo", "charlie"};
    for (int i = 0; i < 30; ++i) {
      // Text and blanks at places of their own in each record.
      std::vector<std::uint8_t> r = row(names[i % 5], i);
      r.resize(c.length, rng() % 2 ? ' ' : '\0');
      for (std::size_t at = 12 + rng() % 400; at < r.size(); at += rng() % 1500) {
        const std::size_t text = c.noise ? r.size() - at : 1 + rng() % 300;
        for (std::size_t k = 0; k < text && at < r.size(); ++k, ++at)
          r[at] = k % 5 == 4 ? 0xE9 : std::uint8_t('a' + rng() % 26);
      }
      ASSERT_EQ(table_->add(r).code, 0);
    }
    commit();
    const auto reopen = [&] {
      table_.reset();
      reopenStore();
      ASSERT_EQ(Table::open(*store_, table, descriptions_.back().get(), table_).code, 0);
    };
    using Read = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
    // The walk with the test first (cold, it reads the leaves from the file), then next().
    const auto compare = [&](int key, const Keep& keep, Status* failed) {
      const auto start = [&] {
        if (key < 0) {
          table_->setRecordOrder();
        } else {
          table_->setKeyOrder(key);
        }
      };
      const std::vector<std::uint8_t> untouched(c.length, 0xA5);
      std::vector<std::uint8_t> b = untouched;
      Read shown, taken;
      start();
      Status st;
      while ((st = table_->nextWhereNumbered(b, [&](std::uint32_t n, Table::ConstBuffer r) {
                const std::vector<std::uint8_t> image(r.begin(), r.end());
                EXPECT_TRUE(b == (taken.empty() ? untouched : taken.back().second));
                shown.emplace_back(n, image);
                return keep(n, image);
              })).ok()) {
        taken.emplace_back(table_->pointer(), b);
      }
      Read all, kept;
      start();
      Status plain;
      while ((plain = table_->next(b)).ok()) {
        all.emplace_back(table_->pointer(), b);
        if (keep(all.back().first, b)) kept.push_back(all.back());
      }
      EXPECT_EQ(st.code, plain.code);
      EXPECT_TRUE(shown == all);
      EXPECT_TRUE(taken == kept);
      if (failed) *failed = plain;
    };
    for (const auto& [orderName, key] : orders) {
      for (const auto& [testName, keep] : tests) {
        SCOPED_TRACE(std::string(orderName) + ", " + testName);
        reopen();
        const PageStore::Stats cold = store_->stats();
        {
          SCOPED_TRACE("from the file");
          compare(key, keep, nullptr);
        }
        const PageStore::Stats kept = store_->stats();
        {
          SCOPED_TRACE("from kept images");
          compare(key, keep, nullptr);
        }
        // Records alone on their leaves were read from the leaves' images, the second time
        // from the images kept.
        if (c.length >= 9000) {
          EXPECT_GT(kept.imageLeaves, cold.imageLeaves);
          EXPECT_GT(store_->stats().keptImageHits, kept.keptImageHits);
        }
      }
    }
    if (c.noise) continue;
    // The compressed leaves of one record of this size with a byte of their header changed: the
    // count of records or the uncompressed size (the page then fails to read), or the unabridged
    // size (refused by the check, and read the long way, which does not look at that size). Both
    // walks read the same records and stop at the same place with the same fault.
    table_.reset();
    closeStore();
    const std::vector<std::uint8_t> sound = fs_.contents(path_);
    int failures = 0;
    for (const std::size_t field : {std::size_t(10), std::size_t(6), std::size_t(8)}) {
      std::vector<std::uint8_t> bytes = sound;
      int damaged = 0;
      bool fails = false;
      for (const auto& leaf : testing::leavesOf(bytes)) {
        if (leaf.records.size() != 1 || !leaf.compressed) continue;
        if (leaf.records[0].bytes.size() - leaf.records[0].keyLength != c.length) continue;
        const std::uint32_t home = leaf.number * kUnit + kHeaderSize;
        std::uint8_t* image = bytes.data() + home;
        image[field] ^= 0x01;
        std::vector<PageEntry> parsed;
        int level = -1;
        fails =
          !parseImage(image, std::size_t(leaf.sizeClass) * kUnit, home, &level, &parsed).ok();
        ++damaged;
      }
      if (damaged == 0) break;  // records of 3000 bytes share their leaves
      failures += fails;
      fs_.setContents(path_, bytes);
      for (const auto& [orderName, key] : orders) {
        SCOPED_TRACE(std::string(orderName) + ", byte " + std::to_string(field) + " changed");
        reopen();
        Status ended;
        compare(key, tests[2].second, &ended);
        EXPECT_EQ(ended.code == RecordNotAvailable, !fails) << ended.code;
      }
      table_.reset();
      closeStore();
    }
    EXPECT_TRUE(failures > 0 || c.length < 9000);
    fs_.setContents(path_, sound);
    reopenStore();
  }
}

}  // namespace
}  // namespace store
