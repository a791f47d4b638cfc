// Tables in a page store: the records that creating a table writes, opening, replacing and
// removing tables, record numbers, counters, data records, and keys kept in step on changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/table.h"
#include "store/table_catalogue_fixture.h"
#include "store/table_definition.h"

namespace store {
namespace {

using testing::allRecords;
using Records = std::vector<std::pair<std::string, std::string>>;

// A small table: NAME STRING(10) at 0, NUM LONG at 10, TAG STRING(6) at 14; 20 bytes.
// Keys: 0 NAME (dup, optional, no case), 1 NUM (unique), 2 TAG descending (dup).
TableDescription smallTable() {
  // Key components pair a field's index in this list with a descending flag, so {2, true} sorts on
  // TAG downwards. Moving a field here means renumbering the components and the offsets used in
  // smallRecord.
  TableDescription t;
  t.recordLength = 20;
  // The offsets passed in must leave no gap and end at recordLength: 0 + 10, 10 + 4, 14 + 6 = 20.
  auto field = [](FieldType type, std::uint16_t offset, std::uint16_t size, const char* name) {
    FieldDescription f;
    f.type = type;
    f.offset = offset;
    f.size = size;
    f.name = name;
    return f;
  };
  t.fields = {field(FieldType::String, 0, 10, "S:NAME"), field(FieldType::Long, 10, 4, "S:NUM"),
              field(FieldType::String, 14, 6, "S:TAG")};
  KeyDescription name{
    "S:NAMEKEY", std::nullopt, KeyDuplicates | KeyOptional | KeyNoCase, {{0, false}}};
  KeyDescription num{"S:NUMKEY", std::nullopt, 0, {{1, false}}};
  KeyDescription tag{"S:TAGKEY", std::nullopt, KeyDuplicates, {{2, true}}};
  t.keys = {name, num, tag};
  return t;
}

// Builds a record image in the layout of smallTable. Text that is too long is cut to its field,
// and short text keeps the blanks set at the start, so an empty name gives a wholly blank NAME
// field, which the optional key 0 leaves out.
std::vector<std::uint8_t> smallRecord(const std::string& name, std::int32_t num,
                                      const std::string& tag) {
  std::vector<std::uint8_t> r(20, ' ');
  std::memcpy(r.data(), name.data(), std::min<std::size_t>(name.size(), 10));
  // The number is copied in the machine's own byte order; memcpy avoids an unaligned write at
  // offset 10.
  std::memcpy(r.data() + 10, &num, 4);
  std::memcpy(r.data() + 14, tag.data(), std::min<std::size_t>(tag.size(), 6));
  return r;
}

// Several tests hard-code numbers that follow from a fresh store: the first table created takes
// number 1 and the first record added takes number 2. Calling createAndOpen without a name gives
// the table the name UNNAMED.
class TableRecords : public testing::StoreTest {};

TEST_F(TableRecords, ANewCatalogueHoldsExactlyTheListedRecords) {
  const TableDescription d = testing::catalogueDescription();
  ASSERT_EQ(Table::create(*store_, "UNNAMED", d).code, 0);
  commit();
  const Records records = allRecords(*store_);
  const auto stream = writeDefinition(d);
  // Rounds up to whole 512-byte blocks: a stream of 512 bytes gives 1, one of 513 gives 2.
  const std::size_t blocks = (stream.size() + 511) / 512;
  // One collation record, the definition blocks, 21 counters (20 keys plus the data counter) and
  // one name record. The counter that issues table and record numbers is not among these records.
  ASSERT_EQ(records.size(), 1 + blocks + 21 + 1);

  // The first issued number is the table's.
  const std::string t = tablePrefix(1);
  // The position runs on through the groups below, so the test pins the key order of the records
  // as well as their contents. A wrong count in one group shifts the checks after it.
  std::size_t at = 0;
  // Counters: data (0xF3) after the 20 keys with components (0xF6, k ascending).
  std::vector<int> counterIds;
  for (; at < records.size() && startsWith(records[at].first, t + '\xF6'); ++at) {
    // Four bytes of table prefix, the 0xF6 mark and one byte saying what is counted.
    EXPECT_EQ(records[at].first.size(), 6u);
    EXPECT_EQ(records[at].second, std::string(8, '\0'));
    // The cast matters where char is signed: 0xF3 would otherwise come out as -13 and not match
    // the expected list.
    counterIds.push_back(static_cast<std::uint8_t>(records[at].first[5]));
  }
  std::vector<int> expected;
  for (int k = 0; k < 22; ++k) {
    // Keys 2 and 5 of the catalogue have no components and so get no counter, which leaves 20 of
    // the 22.
    if (k != 2 && k != 5) expected.push_back(k);
  }
  expected.push_back(0xF3);
  EXPECT_EQ(counterIds, expected);
  // Definition blocks 0, 1, ... holding the stream.
  std::string joined;
  for (std::size_t b = 0; b < blocks; ++b, ++at) {
    ASSERT_LT(at, records.size());
    EXPECT_EQ(records[at].first, definitionKey(1, static_cast<std::uint16_t>(b)));
    joined += records[at].second;
  }
  EXPECT_EQ(joined, std::string(stream.begin(), stream.end()));
  // The collation record: no OEM flag and the default tables.
  ASSERT_LT(at, records.size());
  EXPECT_EQ(records[at].first, t + "\xFB\x01");
  // One flag byte followed by 1152 bytes of text tables.
  ASSERT_EQ(records[at].second.size(), 1153u);
  EXPECT_EQ(records[at].second[0], 0);
  const auto defaults = TextTables::defaults();
  EXPECT_EQ(records[at].second.substr(1),
            std::string(defaults.bytes.begin(), defaults.bytes.end()));
  ++at;
  // The name record, last.
  ASSERT_LT(at, records.size());
  // The name record starts with 0xFE instead of a table prefix, which sorts it behind the records
  // of table 1. Its data is the four-byte table prefix, and that is how a name leads to a table.
  EXPECT_EQ(records[at].first, "\xFEUNNAMED");
  EXPECT_EQ(records[at].second, t);
}

TEST_F(TableRecords, OpenComparesTheDeclaration) {
  const TableDescription mov = testing::catalogueDescription("MOV:");
  ASSERT_EQ(Table::create(*store_, "UNNAMED", mov).code, 0);
  commit();
  std::unique_ptr<Table> table;
  // The two declarations differ only in the prefix passed for their names, and the open accepts
  // either against the same stored definition.
  const TableDescription in = testing::catalogueDescription("IN:");
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &in, table).code, 0);
  ASSERT_TRUE(table);
  // The table refers to the caller's own description object, so a declaration passed to open has
  // to outlive the table.
  EXPECT_EQ(&table->description(), &in);
  // A table name in lower case is found under its upper-case form.
  EXPECT_EQ(Table::open(*store_, "unnamed", &mov, table).code, 0);
  TableDescription longer = mov;
  // Both the size and the next offset change, so the declaration stays consistent in itself and is
  // refused for differing from the stored definition.
  longer.fields[0].size = 101;
  longer.fields[1].offset = 101;  // the rest of the layout shifts with it
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &longer, table).code, InvalidRecordDeclaration);
  // A failed open also empties the pointer, which still held the table from the successful open
  // before it.
  EXPECT_FALSE(table);
  EXPECT_EQ(Table::open(*store_, "OTHER", &mov, table).code, FileNotFound);
  TableDescription bad = mov;
  // An unsupported type gets its own error, although this declaration differs from the stored
  // definition as well.
  bad.fields[3].type = static_cast<FieldType>(12);
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &bad, table).code, UnsupportedDataType);
  // Without a declaration the table works with the description read back.
  ASSERT_EQ(Table::open(*store_, "UNNAMED", nullptr, table).code, 0);
  // Comparing the written streams covers the whole description without a field-by-field
  // comparison. The name is checked separately on the next line.
  EXPECT_EQ(writeDefinition(table->description()), writeDefinition(mov));
  EXPECT_EQ(table->description().name, "UNNAMED");
}

TEST_F(TableRecords, AMissingDefinitionBlockFailsTheOpen) {
  const TableDescription d = testing::catalogueDescription();
  ASSERT_EQ(Table::create(*store_, "UNNAMED", d).code, 0);
  // Takes out the second block and leaves block 0 in place, so the definition begins properly and
  // breaks off. The open must fail both with a declaration to compare and without one.
  ASSERT_EQ(store_->remove(definitionKey(1, 1)).code, 0);
  commit();
  std::unique_ptr<Table> table;
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &d, table).code, InvalidRecordDeclaration);
  EXPECT_EQ(Table::open(*store_, "UNNAMED", nullptr, table).code, InvalidRecordDeclaration);
}

TEST_F(TableRecords, CreateReplacesATableOfTheSameNameAndKeepsOthers) {
  const TableDescription d = smallTable();
  createAndOpen(d, "FIRST");
  ASSERT_EQ(table_->add(smallRecord("a", 1, "x")).code, 0);
  commit();
  createAndOpen(d, "SECOND");
  ASSERT_EQ(table_->add(smallRecord("b", 2, "y")).code, 0);
  commit();
  // Taken after both tables are filled, so that SECOND's records can be compared once FIRST has
  // been replaced.
  const Records before = allRecords(*store_);

  // The lower-case name must hit the existing FIRST; otherwise table 1 would survive and the
  // prefix check below would fail.
  ASSERT_EQ(Table::create(*store_, "first", d).code, 0);
  commit();
  std::unique_ptr<Table> first, second;
  ASSERT_EQ(Table::open(*store_, "FIRST", &d, first).code, 0);
  ASSERT_EQ(Table::open(*store_, "SECOND", &d, second).code, 0);
  // Starts at a value that cannot be the answer, so the zero below must have been written by the
  // call.
  std::uint32_t n = 99;
  ASSERT_EQ(first->records(n).code, 0);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(second->records(n).code, 0);
  EXPECT_EQ(n, 1u);
  // A replaced table gets a fresh number instead of taking over the old one. FIRST had 1 and its
  // record 2, SECOND 3 and its record 4, so the new FIRST comes after them.
  EXPECT_GT(first->tableNumber(), second->tableNumber());
  // No record of the old table number is left.
  const std::string oldPrefix = tablePrefix(1);
  for (const auto& [key, data] : allRecords(*store_)) {
    EXPECT_FALSE(startsWith(key, oldPrefix)) << "left over from the replaced table";
  }
  // The other table's records are untouched.
  const std::string secondPrefix = tablePrefix(second->tableNumber());
  Records secondBefore, secondAfter;
  for (const auto& r : before)
    if (startsWith(r.first, secondPrefix)) secondBefore.push_back(r);
  for (const auto& r : allRecords(*store_))
    if (startsWith(r.first, secondPrefix)) secondAfter.push_back(r);
  EXPECT_EQ(secondAfter, secondBefore);

  std::string next;
  // An empty name starts the listing, each name returned is passed in to get the next, and an
  // empty result with code 0 marks the end.
  ASSERT_EQ(Table::nextTableName(*store_, "", next).code, 0);
  EXPECT_EQ(next, "FIRST");
  ASSERT_EQ(Table::nextTableName(*store_, "FIRST", next).code, 0);
  EXPECT_EQ(next, "SECOND");
  ASSERT_EQ(Table::nextTableName(*store_, "SECOND", next).code, 0);
  EXPECT_EQ(next, "");

  ASSERT_EQ(Table::remove(*store_, "SECOND").code, 0);
  commit();
  for (const auto& [key, data] : allRecords(*store_)) {
    EXPECT_FALSE(startsWith(key, secondPrefix));
    // The name record does not carry the table prefix, so the prefix check above would miss it if
    // it were left behind.
    EXPECT_NE(key, "\xFESECOND");
  }
  EXPECT_EQ(Table::remove(*store_, "SECOND").code, FileNotFound);
}

TEST_F(TableRecords, DeclarationsThatCannotBeStoredWriteNothing) {
  TableDescription d = smallTable();
  d.fields[1].type = FieldType::PDecimal;
  EXPECT_EQ(Table::create(*store_, "UNNAMED", d).code, UnsupportedDataType);
  d = smallTable();
  d.recordLength = 15001;
  EXPECT_EQ(Table::create(*store_, "UNNAMED", d).code, InvalidRecordDeclaration);
  // Committing first makes the check meaningful: had either refused create put a record in the
  // store, it would now reach the file.
  commit();
  EXPECT_TRUE(fs_.contents(path_).empty());
}

TEST_F(TableRecords, ABufferShorterThanTheRecordIsRefused) {
  createAndOpen(smallTable());
  // One byte short of the 20-byte record, the closest length that must be refused.
  std::vector<std::uint8_t> shortBuffer(19, ' ');
  EXPECT_EQ(table_->add(shortBuffer).code, InvalidRecordDeclaration);
  EXPECT_EQ(table_->append(shortBuffer).code, InvalidRecordDeclaration);
  // Gives the calls below a current record and a record number 2 to work on, so their refusal
  // comes from the buffer length and not from a missing record.
  ASSERT_EQ(table_->add(smallRecord("a", 1, "x")).code, 0);
  EXPECT_EQ(table_->put(shortBuffer).code, InvalidRecordDeclaration);
  EXPECT_EQ(table_->get(2, shortBuffer).code, InvalidRecordDeclaration);
  table_->setRecordOrder();
  EXPECT_EQ(table_->next(shortBuffer).code, InvalidRecordDeclaration);
  EXPECT_EQ(table_->getByKey(0, shortBuffer).code, InvalidRecordDeclaration);
  // The refused reads must not have copied even part of a record into the buffer.
  EXPECT_EQ(shortBuffer, std::vector<std::uint8_t>(19, ' '));
  std::uint32_t n = 0;
  ASSERT_EQ(table_->records(n).code, 0);
  EXPECT_EQ(n, 1u);
}

// Tables and records draw on the same counter. The sequence here is 1 for the table, 2 for "a", 3
// and 4 spent on refused adds, 5 for the first "d" and 6 for the second.
TEST_F(TableRecords, NumbersComeFromOneCounterAndAreNeverReused) {
  const TableDescription d = smallTable();
  createAndOpen(d);  // the table takes number 1
  ASSERT_EQ(table_->add(smallRecord("a", 7, "x")).code, 0);
  EXPECT_EQ(table_->pointer(), 2u);
  commit();
  // Two adds refused by the unique key spend numbers 3 and 4.
  EXPECT_EQ(table_->add(smallRecord("b", 7, "y")).code, DuplicateKey);
  commit();
  EXPECT_EQ(table_->add(smallRecord("c", 7, "z")).code, DuplicateKey);
  commit();
  // A refused add leaves the current record where it was, although it has used up a number.
  EXPECT_EQ(table_->pointer(), 2u);
  ASSERT_EQ(table_->add(smallRecord("d", 8, "w")).code, 0);
  EXPECT_EQ(table_->pointer(), 5u);
  commit();
  // Deleted numbers are not reused either.
  ASSERT_EQ(table_->erase().code, 0);
  // Zero means that there is no current record.
  EXPECT_EQ(table_->pointer(), 0u);
  commit();
  ASSERT_EQ(table_->add(smallRecord("d", 8, "w")).code, 0);
  EXPECT_EQ(table_->pointer(), 6u);
  commit();
  std::uint32_t n = 0;
  ASSERT_EQ(table_->records(n).code, 0);
  EXPECT_EQ(n, 2u);
  std::vector<std::uint8_t> buffer(20);
  // Number 3 was spent on a refused add and 5 belonged to the erased record; neither may lead to a
  // record.
  EXPECT_EQ(table_->get(3, buffer).code, RecordNotFound);
  EXPECT_EQ(table_->get(5, buffer).code, RecordNotFound);
  ASSERT_EQ(table_->get(6, buffer).code, 0);
  EXPECT_EQ(buffer, smallRecord("d", 8, "w"));
}

TEST_F(TableRecords, ARefusedAddOrChangeLeavesEveryRecordAsItWas) {
  const TableDescription d = smallTable();
  createAndOpen(d);
  ASSERT_EQ(table_->add(smallRecord("Alpha", 1, "t1")).code, 0);
  ASSERT_EQ(table_->add(smallRecord("Beta", 2, "t2")).code, 0);
  commit();
  const Records before = allRecords(*store_);
  // Key 0 (before the unique key) would take an entry, key 2 (after it) too.
  EXPECT_EQ(table_->add(smallRecord("Gamma", 2, "t3")).code, DuplicateKey);
  commit();
  Records after = allRecords(*store_);
  EXPECT_EQ(after, before);

  // Changing Beta's number to Alpha's: the name key is unchanged, the tag key would change.
  std::vector<std::uint8_t> buffer(20);
  // Makes Beta the current record, since put changes whichever record is current. Beta is number 3
  // because the table took 1 and Alpha 2.
  ASSERT_EQ(table_->get(3, buffer).code, 0);
  EXPECT_EQ(table_->put(smallRecord("Beta2", 1, "t9")).code, DuplicateKey);
  commit();
  EXPECT_EQ(allRecords(*store_), before);
  std::uint32_t n = 0;
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(table_->records(k, n).code, 0);
    EXPECT_EQ(n, 2u) << "key " << k;
  }
}

TEST_F(TableRecords, ChangesKeepEveryKeyInStep) {
  const TableDescription d = smallTable();
  createAndOpen(d);
  ASSERT_EQ(table_->add(smallRecord("Alpha", 1, "t1")).code, 0);
  ASSERT_EQ(table_->add(smallRecord("", 2, "t2")).code, 0);  // blank name: no entry in key 0
  commit();
  std::uint32_t n = 0;
  ASSERT_EQ(table_->records(0, n).code, 0);
  EXPECT_EQ(n, 1u);
  // Collects the stored entries of one key of table 1 in store order. Key and data are joined so
  // that the result can be compared directly with what record() returns for a built entry.
  const auto entriesOf = [&](int k) {
    std::vector<std::string> out;
    for (const auto& [key, data] : allRecords(*store_)) {
      if (startsWith(key, keyPrefix(1, static_cast<std::uint8_t>(k)))) out.push_back(key + data);
    }
    return out;
  };
  const Collation c;
  // Builds the entry that a record should have, independently of the table. A record that the key
  // leaves out gives "none", so a wrong expectation shows up as a failed comparison instead of a
  // null access.
  const auto entry = [&](int k, const std::vector<std::uint8_t>& rec, std::uint32_t r) {
    auto e = buildEntry(d, static_cast<std::uint8_t>(k), rec, r, 1, c);
    return e ? e->record() : std::string("none");
  };
  EXPECT_EQ(entriesOf(0), (std::vector<std::string>{entry(0, smallRecord("Alpha", 1, "t1"), 2)}));
  EXPECT_EQ(entriesOf(1).size(), 2u);

  // Put without changes writes nothing.
  std::vector<std::uint8_t> buffer(20);
  ASSERT_EQ(table_->get(3, buffer).code, 0);
  ASSERT_EQ(table_->put(buffer).code, 0);
  // This relies on the commit above having cleared the changed state; a commit between the put and
  // this check would hide a needless write.
  EXPECT_FALSE(store_->changed());
  // The blank name gets a value: key 0 gains an entry, the others follow.
  ASSERT_EQ(table_->put(smallRecord("beta", 5, "t5")).code, 0);
  commit();
  EXPECT_EQ(entriesOf(0), (std::vector<std::string>{entry(0, smallRecord("Alpha", 1, "t1"), 2),
                                                    entry(0, smallRecord("beta", 5, "t5"), 3)}));
  // The old entry for number 2 must be gone as well as the new one for 5 being there, which the
  // exact list checks.
  EXPECT_EQ(entriesOf(1), (std::vector<std::string>{entry(1, smallRecord("Alpha", 1, "t1"), 2),
                                                    entry(1, smallRecord("beta", 5, "t5"), 3)}));
  // Descending tag: t5 before t1.
  EXPECT_EQ(entriesOf(2), (std::vector<std::string>{entry(2, smallRecord("beta", 5, "t5"), 3),
                                                    entry(2, smallRecord("Alpha", 1, "t1"), 2)}));
  ASSERT_EQ(table_->records(0, n).code, 0);
  EXPECT_EQ(n, 2u);
  // Delete the current record: its entries go, the counts follow.
  ASSERT_EQ(table_->erase().code, 0);
  commit();
  // Erase leaves no current record, so a second erase and a put have nothing to act on and report
  // it instead of touching Alpha.
  EXPECT_EQ(table_->erase().code, RecordNotAvailable);
  EXPECT_EQ(table_->put(buffer).code, RecordNotAvailable);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(entriesOf(k).size(), 1u);
    ASSERT_EQ(table_->records(k, n).code, 0);
    EXPECT_EQ(n, 1u);
  }
  ASSERT_EQ(table_->records(n).code, 0);
  EXPECT_EQ(n, 1u);
}

TEST_F(TableRecords, ATableWhoseCounterVanishedRefusesTheAddAndIsCleared) {
  const TableDescription d = smallTable();
  createAndOpen(d);
  ASSERT_EQ(table_->add(smallRecord("a", 1, "x")).code, 0);
  commit();
  // The counter is removed directly in the store, behind the open table's back, so the table only
  // meets the loss at its next add.
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  ASSERT_EQ(store_->remove(counterKey(1, KindData)).code, 0);
  commit();
  // The add does more than fail: it also clears out what is left of the table, so the sweep below
  // finds no record with its prefix, whether data, key entry, counter or definition.
  EXPECT_EQ(table_->add(smallRecord("b", 2, "y")).code, AccessDenied);
  commit();
  for (const auto& [key, data] : allRecords(*store_)) {
    EXPECT_FALSE(startsWith(key, tablePrefix(1)));
  }
}

TEST_F(TableRecords, DamagedTableRecordsAreCorruptionErrors) {
  const TableDescription d = smallTable();
  createAndOpen(d);
  ASSERT_EQ(table_->add(smallRecord("a", 1, "x")).code, 0);
  commit();
  const Status corrupt = Status::corrupt(CheckTableRecord);
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  // A data record one byte short.
  ASSERT_EQ(store_->update(dataKey(1, 2) + std::string(19, ' '), 9).code, 0);
  // A key counter without its mark.
  ASSERT_EQ(store_->update(counterKey(1, 0) + std::string(4, '\0'), 6).code, 0);
  commit();
  // A fill value that the record does not contain shows that a corrupt record is not partly copied
  // out.
  std::vector<std::uint8_t> buffer(20, 0xEE);
  EXPECT_EQ(table_->get(2, buffer), corrupt);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(20, 0xEE));
  table_->setRecordOrder();
  EXPECT_EQ(table_->next(buffer), corrupt);
  std::uint32_t n = 0;
  EXPECT_EQ(table_->records(0, n), corrupt);
  // A name record without the table number, and a collation record cut short.
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  // Eight key bytes, 0xFE and the seven letters of the name, are followed by one data byte where
  // four are needed.
  ASSERT_EQ(store_->update("\xFEUNNAMED\x01", 8).code, 0);
  commit();
  std::unique_ptr<Table> table;
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &d, table), corrupt);
  ASSERT_EQ(store_->beginAccess(true).code, 0);
  // Repairs the name record first so that the open gets as far as the damaged collation record.
  // The length 12 is given because the number holds zero bytes: 8 for the key and 4 for table
  // number 1, high byte first.
  ASSERT_EQ(store_->update(std::string("\xFEUNNAMED\0\0\0\x01", 12), 8).code, 0);
  // Leaves the collation record far short of its 1153 data bytes.
  ASSERT_EQ(store_->update(collationKey(1) + "\x00", 6).code, 0);
  commit();
  EXPECT_EQ(Table::open(*store_, "UNNAMED", &d, table), corrupt);
}

TEST_F(TableRecords, FlagsLiveInTheDataCounter) {
  createAndOpen(smallTable());
  std::uint32_t v = 1;
  ASSERT_EQ(table_->flags(v).code, 0);
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(table_->setFlags(0x12345678).code, 0);
  commit();
  ASSERT_EQ(table_->flags(v).code, 0);
  EXPECT_EQ(v, 0x12345678u);
  bool found = false;
  std::string record;
  ASSERT_EQ(store_->findExact(counterKey(1, KindData), &found, &record).code, 0);
  ASSERT_TRUE(found);
  // Past the 6-byte key, the flags fill the last four of the eight data bytes, low byte first:
  // 0x12345678 is stored as 78 56 34 12.
  EXPECT_EQ(record.substr(6), std::string("\0\0\0\0\x78\x56\x34\x12", 8));
}

TEST_F(TableRecords, OemTablesStoreTextInTheOemCodePage) {
  TableDescription d = smallTable();
  d.oem = true;
  createAndOpen(d);
  EXPECT_TRUE(table_->collation().oem);
  // 0xE9 is an accented e in the ANSI code page and 0x82 is the same letter in the OEM one, so the
  // stored bytes show whether the text was converted.
  const auto rec = smallRecord("Caf\xE9", 1, "\xE9t\xE9");
  ASSERT_EQ(table_->add(rec).code, 0);
  commit();
  bool found = false;
  std::string stored;
  std::uint16_t kl = 0;
  ASSERT_EQ(store_->findExact(dataKey(1, 2), &found, &stored, &kl).code, 0);
  ASSERT_TRUE(found);
  // Skips the key, whose length findExact returned in kl, to reach the record itself.
  EXPECT_EQ(stored.substr(kl, 4), "Caf\x82");
  // The LONG at offset 10 must keep its bytes; converting the record as a whole instead of by
  // field could damage numbers.
  EXPECT_EQ(stored.substr(kl + 10, 4),
            std::string(reinterpret_cast<const char*>(rec.data()) + 10, 4));
  std::vector<std::uint8_t> buffer(20);
  ASSERT_EQ(table_->get(2, buffer).code, 0);
  EXPECT_EQ(buffer, rec);
  // The collation record carries the flag into a later open, whatever the declaration says.
  TableDescription plain = d;
  plain.oem = false;
  std::unique_ptr<Table> again;
  ASSERT_EQ(Table::open(*store_, "UNNAMED", &plain, again).code, 0);
  EXPECT_TRUE(again->collation().oem);
  // Reading back the original text shows that the conversion follows the stored flag, even with a
  // declaration that says otherwise.
  ASSERT_EQ(again->get(2, buffer).code, 0);
  EXPECT_EQ(buffer, rec);
}

TEST_F(TableRecords, TheTablesOfTheFileDecideTheOrderOfItsKeys) {
  TextTables reversed = TextTables::defaults();
  // Mirrors the lower-case letters: 'a' becomes 'z', 'm' becomes 'n' and 'z' becomes 'a'.
  for (int b = 'a'; b <= 'z'; ++b) reversed.bytes[b] = static_cast<std::uint8_t>('z' - (b - 'a'));
  const TableDescription d = smallTable();
  createAndOpen(d, "UNNAMED", reversed);
  ASSERT_EQ(table_->add(smallRecord("apple", 1, "x")).code, 0);
  ASSERT_EQ(table_->add(smallRecord("zebra", 2, "x")).code, 0);
  ASSERT_EQ(table_->add(smallRecord("Mango", 3, "x")).code, 0);
  commit();
  std::unique_ptr<Table> table;
  // No text tables are passed here, so the reversed ones can only come from the collation record.
  ASSERT_EQ(Table::open(*store_, "UNNAMED", &d, table).code, 0);
  EXPECT_EQ(table->collation().tables, reversed);
  table->setKeyOrder(0);
  std::vector<std::uint8_t> buffer(20);
  std::string order;
  while (table->next(buffer).ok()) order += static_cast<char>(buffer[0]);
  // With mirrored letters zebra comes first and apple last. Mango falls between them despite its
  // capital, because key 0 ignores case.
  EXPECT_EQ(order, "zMa");
}

}  // namespace
}  // namespace store
