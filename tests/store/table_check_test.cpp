// The table-level check: a sound table passes, an append leaves a note, and each kind of damage
// made behind the engine's back is named as a fault.

#include "store/table_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/table.h"
#include "store/table_catalogue_fixture.h"

namespace store {
namespace {

// NAME STRING(10) at 0 (key 0, duplicates), NUM LONG at 10 (key 1, unique); 14 bytes.
TableDescription checkedTable() {
  TableDescription t;
  t.recordLength = 14;
  FieldDescription name;
  name.type = FieldType::String;
  name.offset = 0;
  name.size = 10;
  name.name = "C:NAME";
  FieldDescription num;
  num.type = FieldType::Long;
  num.offset = 10;
  num.size = 4;
  num.name = "C:NUM";
  // Key 0 is built on field 0 and key 1 on field 1; the tests rely on these numbers, and the
  // expected messages on the labels below.
  t.fields = {name, num};
  t.keys = {KeyDescription{"C:NAMEKEY", std::nullopt, KeyDuplicates, {{0, false}}},
            KeyDescription{"C:NUMKEY", std::nullopt, 0, {{1, false}}}};
  return t;
}

// Starts from 14 blanks, so a short name is already padded, and cuts a name at 10 bytes.
// checkedRecord("Film 2", 2) gives "Film 2", four blanks, then the four bytes of 2 as they lie in
// memory.
std::vector<std::uint8_t> checkedRecord(const std::string& name, std::int32_t num) {
  std::vector<std::uint8_t> r(14, ' ');
  std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 10));
  std::memcpy(r.data() + 10, &num, 4);
  return r;
}

class TableCheck : public testing::StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    createAndOpen(checkedTable(), "CHECKED");
    for (int i = 1; i <= 5; ++i) {
      ASSERT_EQ(table_->add(checkedRecord("Film " + std::to_string(i), i)).code, 0);
      // Read straight after the add, while the table still points to the new record. numbers[0]
      // belongs to "Film 1" and numbers[4] to "Film 5".
      numbers.push_back(table_->pointer());
    }
    commit();
  }
  void check() {
    // Both lists are emptied so that a test can check twice and see the second result alone.
    faults.clear();
    notes.clear();
    checkTable(*table_, faults, notes);
  }
  std::uint32_t t() const { return table_->tableNumber(); }
  // The stored entry of key k for the record `image` under number r.
  KeyEntry entryFor(int k, const std::vector<std::uint8_t>& image, std::uint32_t r) {
    auto e = buildEntry(table_->description(), static_cast<std::uint8_t>(k), image, r, t(),
                        table_->collation());
    // A function that returns a value cannot use ASSERT, so a failed build is recorded here and an
    // empty entry is returned.
    EXPECT_TRUE(e.has_value());
    return e.value_or(KeyEntry{});
  }
  // Writes through the store, beneath the table, so the key entries and counters keep their old
  // state. That mismatch is the damage.
  void replaceData(std::uint32_t r, const std::string& data) {
    const std::string key = dataKey(t(), r);
    ASSERT_TRUE(store_->update(key + data, static_cast<std::uint16_t>(key.size())).ok());
  }

  std::vector<std::uint32_t> numbers;  // of the five records, in the order added
  std::vector<std::string> faults, notes;
};

TEST_F(TableCheck, ASoundTablePassesAndAnAppendIsANoteNotAFault) {
  check();
  // front() is evaluated when the expectation fails, which means the list is not empty.
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_TRUE(notes.empty());
  // Unlike add, append leaves the key entries to be built later, so each key reports one entry
  // missing from this record on, in key order.
  ASSERT_EQ(table_->append(checkedRecord("Film 6", 6)).code, 0);
  const std::uint32_t appended = table_->pointer();
  commit();
  check();
  EXPECT_TRUE(faults.empty()) << faults.front();
  const std::vector<std::string> expected = {
    "C:NAMEKEY: incomplete from record " + std::to_string(appended) + ", 1 entries to build",
    "C:NUMKEY: incomplete from record " + std::to_string(appended) + ", 1 entries to build"};
  EXPECT_EQ(notes, expected);
}

// One kind of damage: what it does to the table, and the faults the check must name.
struct Damage {
  const char* name;
  // Takes the base class because TableCheckDamage is defined further down and itself needs Damage.
  // The cast in each case holds because the one caller passes a TableCheckDamage.
  std::function<std::vector<std::string>(TableCheck&)> make;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Makes protected members public, since the lambdas in kDamages stand outside the class.
class TableCheckDamage : public TableCheck, public ::testing::WithParamInterface<Damage> {
public:
  using TableCheck::entryFor;
  using TableCheck::numbers;
  using TableCheck::replaceData;
  using TableCheck::t;
  PageStore& store() { return *store_; }
};

std::string n(std::uint32_t r) { return std::to_string(r); }

const Damage kDamages[] = {
  {"AnEntryTakenAway",
   [](TableCheck& c) {
     auto& d = static_cast<TableCheckDamage&>(c);
     const std::uint32_t r = d.numbers[1];
     // The entry is rebuilt from the same fields and record number to get its exact key. Key 1 is
     // untouched, so it reports nothing.
     EXPECT_TRUE(d.store().remove(d.entryFor(0, checkedRecord("Film 2", 2), r).key).ok());
     return std::vector<std::string>{"C:NAMEKEY: no entry for record " + n(r),
                                     "C:NAMEKEY: the counter says 5 entries; the key holds 4"};
   }},
  {"ARecordChangedUnderItsKeys",
   [](TableCheck& c) {
     auto& d = static_cast<TableCheckDamage&>(c);
     const std::uint32_t r = d.numbers[2];
     // The number stays 3, so the C:NUMKEY entry still matches. Key 0 keeps five entries, one of
     // them stale, so its counter raises no fault.
     const auto changed = checkedRecord("Other", 3);
     d.replaceData(r, std::string(changed.begin(), changed.end()));
     return std::vector<std::string>{
       "C:NAMEKEY: an entry points to record " + n(r) + ", but does not match that record's fields",
       "C:NAMEKEY: no entry for record " + n(r)};
   }},
  {"ADataRecordOfTheWrongLength",
   [](TableCheck& c) {
     auto& d = static_cast<TableCheckDamage&>(c);
     const std::uint32_t r = d.numbers[3];
     // The record still exists, so the data counter of 5 stays right.
     d.replaceData(r, std::string(13, 'x'));
     // Its entries no longer match a record the keys can be made from.
     return std::vector<std::string>{
       "data record " + n(r) + " holds 13 bytes, not 14",
       "C:NAMEKEY: an entry points to record " + n(r) + ", but does not match that record's fields",
       "C:NUMKEY: an entry points to record " + n(r) + ", but does not match that record's fields"};
   }},
  {"AnEntryForARecordThatDoesNotExist",
   [](TableCheck& c) {
     auto& d = static_cast<TableCheckDamage&>(c);
     const std::uint32_t r = d.numbers.back() + 50;
     // 99 is not among the numbers 1 to 5, so the entry does not clash in the unique key.
     const KeyEntry stray = d.entryFor(1, checkedRecord("Stray", 99), r);
     EXPECT_TRUE(
       d.store().insert(stray.record(), static_cast<std::uint16_t>(stray.key.size())).ok());
     return std::vector<std::string>{
       "C:NUMKEY: an entry points to record " + n(r) + ", which does not exist",
       "C:NUMKEY: the counter says 5 entries; the key holds 6"};
   }},
  {"ADataRecordGoneWithoutItsCount",
   [](TableCheck& c) {
     auto& d = static_cast<TableCheckDamage&>(c);
     const std::uint32_t r = d.numbers[4];
     // Both keys still hold five entries, as their counters say; the data counter alone is off.
     EXPECT_TRUE(d.store().remove(dataKey(d.t(), r)).ok());
     return std::vector<std::string>{
       "the data counter says 5 records; the table holds 4",
       "C:NAMEKEY: an entry points to record " + n(r) + ", which does not exist",
       "C:NUMKEY: an entry points to record " + n(r) + ", which does not exist"};
   }},
};

TEST_P(TableCheckDamage, IsNamedAsAFault) {
  const std::vector<std::string> expected = GetParam().make(*this);
  commit();
  check();
  // Compares whole lists, so an extra fault or another order fails too.
  EXPECT_EQ(faults, expected);
  EXPECT_TRUE(notes.empty());
}

// The names become part of the test names, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, TableCheckDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace store
