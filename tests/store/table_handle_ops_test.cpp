// The operations of the table handle on real catalogue files in a temporary directory.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/page_store.h"
#include "store/table_handle.h"
#include "store/verify.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace store {
namespace {

// A small table: a unique number key, an optional case-insensitive name key with duplicates.
#pragma pack(push, 1)
struct Row {
  char name[20];
  std::int32_t number;
  char note[40];
};
#pragma pack(pop)
static_assert(sizeof(Row) == 64);

TableDescription rowDescription() {
  TableDescription d;
  d.recordLength = sizeof(Row);
  FieldDescription name;
  name.type = FieldType::String;
  name.offset = 0;
  name.size = 20;
  name.name = "ROW:NAME";
  FieldDescription number;
  number.type = FieldType::Long;
  number.offset = 20;
  number.size = 4;
  number.name = "ROW:NUMBER";
  FieldDescription note;
  note.type = FieldType::String;
  note.offset = 24;
  note.size = 40;
  note.name = "ROW:NOTE";
  d.fields = {name, number, note};
  KeyDescription byNumber;
  byNumber.label = "ROW:NUMBERKEY";
  byNumber.flags = 0;  // unique
  byNumber.components = {{1, false}};
  KeyDescription byName;
  byName.label = "ROW:NAMEKEY";
  byName.flags = KeyDuplicates | KeyOptional | KeyNoCase;
  byName.components = {{0, false}};
  d.keys = {byNumber, byName};
  return d;
}

const TableDescription& rows() {
  static const TableDescription d = rowDescription();
  return d;
}

void setRow(Row& r, const std::string& name, std::int32_t number, const std::string& note = "") {
  std::memset(&r, ' ', sizeof r);
  std::memcpy(r.name, name.data(), std::min<std::size_t>(name.size(), 20));
  r.number = number;
  std::memcpy(r.note, note.data(), std::min<std::size_t>(note.size(), 40));
}

std::string nameOf(const Row& r) {
  std::string s(r.name, 20);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TableHandleTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A new file with the given names added, left closed.
  std::string made(const std::string& name, const std::vector<std::string>& names) {
    const std::string p = path(name);
    Row row;
    TableHandle h(rows(), &row, p);
    EXPECT_EQ(h.create(), 0);
    EXPECT_EQ(h.open(), 0);
    std::int32_t n = 1;
    for (const auto& each : names) {
      setRow(row, each, n++);
      EXPECT_EQ(h.add(), 0) << each;
    }
    EXPECT_EQ(h.close(), 0);
    return p;
  }

  std::vector<std::string> walk(TableHandle& h, Row& row, int key, bool forward = true) {
    std::vector<std::string> out;
    if (key < 0)
      h.set();
    else
      h.setKey(key);
    while ((forward ? h.next() : h.previous()) == 0) out.push_back(nameOf(row));
    EXPECT_EQ(h.errorCode(), 33);
    return out;
  }

  testsupport::TempFolder folder_{"table_handle_test_"};
  fs::path dir_;
};

TEST_F(TableHandleTest, MissingFileCreateAndOpen) {
  Row row;
  TableHandle h(rows(), &row, path("new.dat"));
  EXPECT_EQ(h.open(), 2);
  EXPECT_EQ(h.error().text(), "File Not Found");
  EXPECT_FALSE(h.isOpen());
  TableHandle deep(rows(), &row, path("no/such/folder/x.dat"));
  EXPECT_EQ(deep.open(), 3);

  ASSERT_EQ(h.create(), 0);
  EXPECT_FALSE(h.isOpen());  // create leaves the table closed
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 0u);
  EXPECT_EQ(h.open(), 52);  // already open: stays open
  EXPECT_TRUE(h.isOpen());
  h.set();
  EXPECT_EQ(h.next(), 33);
  EXPECT_EQ(h.close(), 0);
  EXPECT_EQ(h.close(), 0);  // closing a closed table does nothing

  // Without an extension the default one is added.
  TableHandle plain(rows(), &row, path("plain"));
  ASSERT_EQ(plain.create(), 0);
  EXPECT_TRUE(fs::exists(path("plain.QLT")));
  // Without the permission nothing is created.
  TableHandle refused(rows(), &row, path("refused.dat"), /*allowCreate=*/false);
  EXPECT_EQ(refused.create(), 54);
  EXPECT_EQ(refused.error().text(), "No Create Attribute");
  EXPECT_FALSE(fs::exists(path("refused.dat")));
}

TEST_F(TableHandleTest, ARenamedFileStillOpensAndCreateEmptiesAnExistingOne) {
  const std::string p = made("before.dat", {"alpha", "beta"});
  fs::rename(p, path("after.dat"));
  Row row;
  TableHandle h(rows(), &row, path("after.dat"));
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 2u);
  EXPECT_EQ(walk(h, row, -1), (std::vector<std::string>{"alpha", "beta"}));
  h.close();
  ASSERT_EQ(h.create(), 0);
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 0u);
  EXPECT_EQ(h.records(1), 0u);
  EXPECT_TRUE(walk(h, row, -1).empty());
}

TEST_F(TableHandleTest, ForeignFilesAndOtherDeclarationsAreRefused) {
  std::ofstream(path("foreign.dat")) << std::string(700, 'z');
  Row row;
  TableHandle foreign(rows(), &row, path("foreign.dat"));
  EXPECT_EQ(foreign.open(), 36);
  EXPECT_EQ(foreign.create(), 36);
  EXPECT_EQ(fileBytes(path("foreign.dat")), std::string(700, 'z'));  // untouched

  const std::string p = made("rows.dat", {"alpha"});
  TableDescription longer = rows();
  longer.fields[2].size = 41;
  longer.recordLength = 65;
  std::vector<std::uint8_t> buffer(65);
  TableHandle other(longer, buffer.data(), p);
  EXPECT_EQ(other.open(), 47);
  EXPECT_FALSE(other.isOpen());

  // A table part names another table of the file: missing is 2.
  TableHandle table(rows(), &row, p + "\\!ARCHIVE");
  EXPECT_EQ(table.open(), 2);
  TableHandle named(rows(), &row, std::string(300, 'x'));
  EXPECT_EQ(named.open(), 45);
  TableHandle empty(rows(), &row, std::string("   "));
  EXPECT_EQ(empty.open(), 45);
}

TEST_F(TableHandleTest, AddPointerGetAndGaps) {
  const std::string p = made("rows.dat", {});
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  setRow(row, "first", 1);
  ASSERT_EQ(h.add(), 0);
  const std::uint32_t first = h.pointer();
  EXPECT_GT(first, 0u);
  // A blank name leaves the optional key without an entry; the record itself is stored.
  setRow(row, "", 2);
  ASSERT_EQ(h.add(), 0);
  const std::uint32_t blank = h.pointer();
  EXPECT_EQ(h.records(), 2u);
  EXPECT_EQ(h.records(0), 2u);
  EXPECT_EQ(h.records(1), 1u);
  // Two adds refused by the unique key spend two numbers.
  setRow(row, "again", 1);
  EXPECT_EQ(h.add(), 40);
  EXPECT_EQ(h.error().text(), "Creates Duplicate Key");
  EXPECT_EQ(h.add(), 40);
  setRow(row, "third", 3);
  ASSERT_EQ(h.add(), 0);
  EXPECT_EQ(h.pointer(), blank + 3);
  EXPECT_EQ(h.records(), 3u);

  ASSERT_EQ(h.get(first), 0);
  EXPECT_EQ(nameOf(row), "first");
  EXPECT_EQ(h.pointer(), first);
  EXPECT_EQ(h.get(blank + 1), 35);
  EXPECT_EQ(h.error().text(), "Record Not Found");
  // The name key ignores case and skips the blank name.
  EXPECT_EQ(walk(h, row, 1), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(walk(h, row, 1, false), (std::vector<std::string>{"third", "first"}));
  EXPECT_EQ(h.keyNumber("row:namekey"), 1);
  EXPECT_EQ(h.keyNumber("ROW:NOSUCH"), -1);
}

TEST_F(TableHandleTest, PositionsAndKeyedReads) {
  const std::string p = made("rows.dat", {"delta", "alpha", "charlie", "bravo"});
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.keyInUse(), -1);
  h.setKey(1);
  EXPECT_EQ(h.keyInUse(), 1);
  EXPECT_FALSE(h.atStart() && h.atEnd());
  ASSERT_EQ(h.next(), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "bravo");
  const std::uint32_t bravo = h.pointer();
  const std::string inKey = h.position(1);
  const std::string inRecords = h.position();
  ASSERT_EQ(inRecords.size(), 4u);
  EXPECT_EQ(static_cast<std::uint8_t>(inRecords[3]), bravo & 0xFF);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "charlie");
  // Back to the remembered entry, then on from it.
  ASSERT_EQ(h.reset(1, inKey), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(h.pointer(), bravo);
  ASSERT_EQ(h.reread(1, inKey), 0);
  EXPECT_EQ(nameOf(row), "bravo");
  ASSERT_EQ(h.reread(inRecords), 0);
  EXPECT_EQ(h.pointer(), bravo);
  // By the buffer's value.
  setRow(row, "CHARLIE", 0);
  ASSERT_EQ(h.getByKey(1), 0);
  EXPECT_EQ(nameOf(row), "charlie");
  setRow(row, "bz", 0);
  EXPECT_EQ(h.getByKey(1), 35);
  setRow(row, "c", 0);
  h.setKeyFromValue(1);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "charlie");
  setRow(row, "", 3);  // the unique number key finds charlie's record for record order
  ASSERT_EQ(h.setByKey(0), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "charlie");
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "bravo");  // record order from there
  EXPECT_TRUE(h.atEnd());
  EXPECT_EQ(h.next(), 33);
  // A remembered record that is gone.
  ASSERT_EQ(h.get(bravo), 0);
  ASSERT_EQ(h.deleteRecord(), 0);
  EXPECT_EQ(h.reread(1, inKey), 35);
  EXPECT_EQ(h.reread(inRecords), 35);
  h.close();
  EXPECT_EQ(h.next(), 33);  // a closed table reads nothing
  EXPECT_EQ(h.get(bravo), 35);
  EXPECT_EQ(h.add(), 5);
  EXPECT_EQ(h.put(), 33);
  EXPECT_EQ(h.pointer(), 0u);
  EXPECT_EQ(h.records(), 0u);
}

TEST_F(TableHandleTest, PutWithoutChangesWritesNothing) {
  const std::string p = made("rows.dat", {"alpha", "beta"});
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  h.set();
  ASSERT_EQ(h.next(), 0);
  const std::string before = fileBytes(p);
  const std::uint32_t changes = h.pageStore()->changeCounter();
  ASSERT_EQ(h.put(), 0);
  EXPECT_EQ(fileBytes(p), before);
  EXPECT_EQ(h.pageStore()->changeCounter(), changes);

  // A change is written, and a duplicate in the unique key changes nothing.
  std::memcpy(row.note, "noted", 5);
  ASSERT_EQ(h.put(), 0);
  EXPECT_NE(fileBytes(p), before);
  row.number = 2;  // beta's number
  EXPECT_EQ(h.put(), 40);
  h.close();
  ASSERT_EQ(h.open(), 0);
  h.set();
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(row.number, 1);
  EXPECT_EQ(std::string(row.note, 5), "noted");
  // Without a current record there is nothing to put or delete.
  TableHandle fresh(rows(), &row, p);
  ASSERT_EQ(fresh.open(0x42), 0);
  EXPECT_EQ(fresh.put(), 33);
  EXPECT_EQ(fresh.deleteRecord(), 33);
}

TEST_F(TableHandleTest, DeleteClearsThePointerAndNextGoesOn) {
  const std::string p = made("rows.dat", {"alpha", "beta", "gamma"});
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  h.setKey(1);
  ASSERT_EQ(h.next(), 0);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "beta");
  ASSERT_EQ(h.deleteRecord(), 0);
  EXPECT_EQ(h.pointer(), 0u);
  EXPECT_EQ(h.deleteRecord(), 33);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(nameOf(row), "gamma");
  EXPECT_EQ(h.records(), 2u);
  EXPECT_EQ(h.records(1), 2u);
  EXPECT_EQ(walk(h, row, -1), (std::vector<std::string>{"alpha", "gamma"}));
}

TEST_F(TableHandleTest, AppendThenBuildEqualsAddingOneByOne) {
  const std::vector<std::string> names{"kilo", "Alpha", "echo", "", "bravo", "alpha"};
  const std::string added = made("added.dat", names);
  Row row;
  TableHandle h(rows(), &row, path("appended.dat"));
  ASSERT_EQ(h.create(), 0);
  ASSERT_EQ(h.open(), 0);
  std::int32_t n = 1;
  for (const auto& each : names) {
    setRow(row, each, n++);
    ASSERT_EQ(h.append(), 0);
  }
  EXPECT_NE(h.keyMark(0), 0u);
  EXPECT_NE(h.keyMark(1), 0u);
  EXPECT_TRUE(walk(h, row, 1).empty());  // the entries are not there yet
  h.close();
  ASSERT_EQ(h.build(), 0);  // a closed table is opened for the build and closed after it
  EXPECT_FALSE(h.isOpen());

  TableHandle a(rows(), &row, added);
  ASSERT_EQ(a.open(), 0);
  ASSERT_EQ(h.open(), 0);
  for (int key = 0; key < 2; ++key) {
    EXPECT_EQ(h.keyMark(key), 0u);
    EXPECT_EQ(h.records(key), a.records(key)) << key;
    EXPECT_EQ(walk(h, row, key), walk(a, row, key)) << key;
  }
  EXPECT_EQ(walk(h, row, 1), (std::vector<std::string>{"Alpha", "alpha", "bravo", "echo", "kilo"}));

  // A duplicate in the unique key fails the build with 40.
  setRow(row, "dup", 1);
  ASSERT_EQ(h.append(), 0);
  EXPECT_EQ(h.build(), 40);
}

TEST_F(TableHandleTest, OptionTexts) {
  const std::string p = made("rows.dat", {"alpha"});
  Row row;
  TableHandle h(rows(), &row, p);
  EXPECT_EQ(h.send("FULLBUILD"), "OFF");
  EXPECT_EQ(h.send("FULLBUILD=on"), "ON");
  EXPECT_EQ(h.send("fullbuild"), "ON");
  EXPECT_EQ(h.send("FULLBUILD=OFF"), "OFF");
  EXPECT_EQ(h.send("FLAGS"), "");  // the table is not open
  ASSERT_EQ(h.open(), 0);
  const std::string before = fileBytes(p);
  EXPECT_EQ(h.send("QUICKSCAN=on"), "");
  EXPECT_EQ(h.send("Recover=10"), "");
  EXPECT_EQ(h.errorCode(), 0);
  EXPECT_EQ(fileBytes(p), before);
  EXPECT_EQ(h.send("FLAGS"), "0");
  EXPECT_EQ(h.send("FLAGS=77"), "77");
  EXPECT_EQ(h.send("PNM="), "UNNAMED");
  EXPECT_EQ(h.send("PNM=UNNAMED"), "");
  h.close();
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.send("flags"), "77");
  EXPECT_EQ(h.name(), p);
}

TEST_F(TableHandleTest, CopyKeepsTheTargetNameExactlyAsGiven) {
  const std::string p = made("rows.dat", {"alpha"});
  Row row;
  TableHandle h(rows(), &row, p);
  const std::string target = path("My Rows copy.dat");
  ASSERT_EQ(h.copy(target + "   "), 0);  // only the padding blanks go
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(path("MYROWSCOPY.DAT")));
  TableHandle c(rows(), &row, target);
  ASSERT_EQ(c.open(), 0);
  EXPECT_EQ(c.records(), 1u);
  c.close();
  // Into a folder, the file keeps its name; without an extension the default one is added;
  // onto itself nothing happens.
  fs::create_directory(path("folder"));
  ASSERT_EQ(h.copy(path("folder")), 0);
  EXPECT_TRUE(fs::exists(path("folder/rows.dat")));
  ASSERT_EQ(h.copy(path("plain")), 0);
  EXPECT_TRUE(fs::exists(path("plain.QLT")));
  EXPECT_EQ(h.copy(p), 0);
  EXPECT_EQ(h.copy(path("missing/x.dat")), 3);
  EXPECT_EQ(h.copy(""), 45);
  TableHandle missing(rows(), &row, path("none.dat"));
  EXPECT_EQ(missing.copy(path("y.dat")), 2);
}

TEST_F(TableHandleTest, CopyIntoAFolderNamedWithItsClosingSeparator) {
  const std::string p = made("rows.dat", {"alpha"});
  Row row;
  TableHandle h(rows(), &row, p);
  fs::create_directory(path("backup"));
  ASSERT_EQ(h.copy(path("backup") + "/"), 0);
  EXPECT_TRUE(fs::exists(path("backup/rows.dat")));
  EXPECT_FALSE(fs::exists(path("backup.QLT")));
  fs::remove(path("backup/rows.dat"));
  ASSERT_EQ(h.copy(path("backup") + "//  "), 0);
  EXPECT_TRUE(fs::exists(path("backup/rows.dat")));
  TableHandle c(rows(), &row, path("backup/rows.dat"));
  ASSERT_EQ(c.open(), 0);
  EXPECT_EQ(c.records(), 1u);
  c.close();
  // A closing separator on a name that is no folder still names no file.
  EXPECT_EQ(h.copy(path("nofolder") + "/"), 45);
  EXPECT_FALSE(fs::exists(path("nofolder")));
}

TEST_F(TableHandleTest, CopyIntoANamedTableShiftsEveryNumber) {
  const std::string p = made("rows.dat", {"kilo", "alpha", "", "echo"});
  Row row;
  // Leave a gap in the numbers and a key incomplete, so that both travel.
  {
    TableHandle h(rows(), &row, p);
    ASSERT_EQ(h.open(), 0);
    h.set();
    ASSERT_EQ(h.next(), 0);
    ASSERT_EQ(h.next(), 0);
    ASSERT_EQ(h.deleteRecord(), 0);  // alpha
    setRow(row, "zulu", 9);
    ASSERT_EQ(h.append(), 0);
  }
  // The target file has a table of its own whose numbers must not be met.
  const std::string target = made("target.dat", {"own"});
  TableHandle source(rows(), &row, p);
  ASSERT_EQ(source.copy(target + "\\!Archive"), 0);

  TableHandle a(rows(), &row, p), b(rows(), &row, target + "\\!ARCHIVE"), own(rows(), &row, target);
  ASSERT_EQ(a.open(), 0);
  ASSERT_EQ(b.open(), 0);
  ASSERT_EQ(own.open(), 0);
  EXPECT_EQ(b.records(), a.records());
  EXPECT_EQ(walk(b, row, -1), walk(a, row, -1));
  EXPECT_EQ(walk(b, row, 1), (std::vector<std::string>{"echo", "kilo"}));  // zulu waits for a build
  EXPECT_NE(b.keyMark(1), 0u);
  // Every record number moved by one base: the differences between them stay.
  std::vector<std::uint32_t> na, nb;
  a.set();
  while (a.next() == 0) na.push_back(a.pointer());
  b.set();
  while (b.next() == 0) nb.push_back(b.pointer());
  ASSERT_EQ(na.size(), nb.size());
  ASSERT_FALSE(na.empty());
  for (std::size_t i = 0; i < na.size(); ++i) EXPECT_EQ(nb[i] - na[i], nb[0] - na[0]);
  own.set();
  ASSERT_EQ(own.next(), 0);
  EXPECT_LT(own.pointer(), nb[0]);
  // The copy's keys are complete up to the mark; a build finishes them; new numbers follow.
  ASSERT_EQ(b.build(), 0);
  EXPECT_EQ(walk(b, row, 1), (std::vector<std::string>{"echo", "kilo", "zulu"}));
  setRow(row, "new", 77);
  ASSERT_EQ(b.add(), 0);
  EXPECT_GT(b.pointer(), nb.back());
  EXPECT_EQ(own.records(), 1u);
  // Copying again replaces the table of that name.
  b.close();
  ASSERT_EQ(source.copy(target + "\\!ARCHIVE"), 0);
  ASSERT_EQ(b.open(), 0);
  EXPECT_EQ(b.records(), a.records());
  EXPECT_EQ(source.copy(p), 0);  // onto itself
  TableHandle missing(rows(), &row, path("none.dat"));
  EXPECT_EQ(missing.copy(target + "\\!X"), 2);
  a.close();
  b.close();
  own.close();
  const VerifyReport report = verifyPath(posixFileSystem(), target);
  EXPECT_TRUE(report.status.ok()) << report.message;
}

TEST_F(TableHandleTest, ANamedTableCopiedToANameWithoutExtensionOpensByThatName) {
  const std::string p = made("rows.dat", {"kilo", "echo"});
  Row row;
  TableHandle source(rows(), &row, p);
  ASSERT_EQ(source.copy(path("archive") + "\\!OLD"), 0);
  // The target file is completed as any table's file name is, so the same name finds it.
  EXPECT_TRUE(fs::exists(path("archive.QLT")));
  EXPECT_FALSE(fs::exists(path("archive")));
  TableHandle copy(rows(), &row, path("archive") + "\\!OLD");
  ASSERT_EQ(copy.open(), 0);
  EXPECT_EQ(copy.records(), 2u);
  EXPECT_EQ(walk(copy, row, 1), (std::vector<std::string>{"echo", "kilo"}));
  copy.close();
  EXPECT_EQ(source.copy(path(std::string(260, 'n')) + "\\!OLD"), 45);
}

TEST_F(TableHandleTest, RemoveDeletesTheFileOfItsOnlyTable) {
  const std::string p = made("Star.tmp", {"alpha"});
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  ASSERT_EQ(h.remove(), 0);  // closes the table first
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(h.remove(), 2);
  // A file holding a second table keeps it.
  const std::string two = made("two.dat", {"alpha"});
  TableHandle archive(rows(), &row, two + "\\!ARCHIVE");
  ASSERT_EQ(archive.create(), 0);
  TableHandle plain(rows(), &row, two);
  ASSERT_EQ(plain.remove(), 0);
  EXPECT_TRUE(fs::exists(two));
  EXPECT_EQ(plain.open(), 2);
  ASSERT_EQ(archive.open(), 0);
  EXPECT_EQ(archive.records(), 0u);
}

TEST_F(TableHandleTest, HandlesOfOnePathShareOneStore) {
  const std::string p = made("rows.dat", {"alpha"});
  Row a, b;
  TableHandle first(rows(), &a, p), second(rows(), &b, p);
  ASSERT_EQ(first.open(), 0);
  ASSERT_EQ(second.open(), 0);
  EXPECT_EQ(first.pageStore(), second.pageStore());
  setRow(a, "beta", 2);
  ASSERT_EQ(first.add(), 0);
  EXPECT_EQ(second.records(), 2u);
  EXPECT_EQ(first.close(), 0);
  EXPECT_EQ(second.records(), 2u);  // still open through the other handle
}

TEST_F(TableHandleTest, TransactionsCommitTogether) {
  const std::string p = made("rows.dat", {"alpha"});
  Row row;
  TableHandle h(rows(), &row, p);
  EXPECT_EQ(beginTransaction({&h}), 48);  // no open file takes part
  EXPECT_EQ(commitTransaction(), 91);
  ASSERT_EQ(h.open(), 0);
  ASSERT_EQ(beginTransaction({&h}), 0);
  EXPECT_TRUE(transactionActive());
  EXPECT_EQ(beginTransaction({&h}), 56);
  const std::string before = fileBytes(p);
  setRow(row, "beta", 2);
  ASSERT_EQ(h.add(), 0);
  setRow(row, "gamma", 3);
  ASSERT_EQ(h.add(), 0);
  EXPECT_EQ(fileBytes(p), before);  // nothing on disk yet
  EXPECT_EQ(h.records(), 3u);       // but the process sees the changes
  ASSERT_EQ(commitTransaction(), 0);
  EXPECT_FALSE(transactionActive());
  EXPECT_NE(fileBytes(p), before);
  h.close();
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 3u);
}

TEST_F(TableHandleTest, AProcessEndingInsideATransactionLeavesTheOldState) {
  const std::string p = made("rows.dat", {"alpha"});
  // A child process works on the file and ends without closing (as a crash would).
  const auto workThenEnd = [&] {
    Row row;
    TableHandle h(rows(), &row, p);
    if (h.open() != 0 || beginTransaction({&h}) != 0) _exit(1);
    setRow(row, "beta", 2);
    if (h.add() != 0) _exit(2);
    _exit(0);  // ends without commit and without closing
  };
  EXPECT_EXIT(workThenEnd(), ::testing::ExitedWithCode(0), "");
  Row row;
  {
    TableHandle h(rows(), &row, p);
    ASSERT_EQ(h.open(), 0);
    EXPECT_EQ(h.records(), 1u);
  }
  const auto commitThenEnd = [&] {
    Row r;
    TableHandle h(rows(), &r, p);
    if (h.open() != 0 || beginTransaction({&h}) != 0) _exit(1);
    setRow(r, "beta", 2);
    if (h.add() != 0) _exit(2);
    if (commitTransaction() != 0) _exit(3);
    _exit(0);  // ends after the commit, without closing
  };
  EXPECT_EXIT(commitThenEnd(), ::testing::ExitedWithCode(0), "");
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 2u);
  EXPECT_EQ(walk(h, row, 1), (std::vector<std::string>{"alpha", "beta"}));
}

// Another process opens the file in `mode` and holds it until told to end. Forked before this
// process opens the file, so that the two share nothing but the file.
struct Holder {
  pid_t pid = -1;
  int toChild = -1;
  Holder(const std::string& path, std::uint8_t mode) {
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) return;
    pid = fork();
    if (pid == 0) {
      Row r;
      TableHandle h(rows(), &r, path);
      const char answer = static_cast<char>(h.open(mode).code);
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char c;
      (void)!read(stop[0], &c, 1);
      _exit(0);
    }
    char answer = 1;
    if (read(ready[0], &answer, 1) != 1 || answer != 0) pid = -1;
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(stop[0]);
    toChild = stop[1];
  }
  ~Holder() {
    if (toChild >= 0) {
      (void)!write(toChild, "x", 1);
      ::close(toChild);
    }
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

TEST_F(TableHandleTest, ASecondProcessCannotWriteAFileHeldDenyWrite) {
  const std::string p = made("rows.dat", {"alpha"});
  {
    Holder holder(p, 0x22);
    ASSERT_GT(holder.pid, 0);
    Row row;
    TableHandle w(rows(), &row, p);
    EXPECT_EQ(w.open(0x22), 5);
    EXPECT_EQ(w.error().text(), "Access Denied");
    TableHandle reader(rows(), &row, p);
    ASSERT_EQ(reader.open(0x40), 0);  // reading stays allowed
    EXPECT_EQ(reader.records(), 1u);
  }
  // Once the holder has ended, writing is possible again.
  Row row;
  TableHandle w(rows(), &row, p);
  EXPECT_EQ(w.open(0x22), 0);
}

TEST_F(TableHandleTest, AReaderSeesConsistentStatesWhileTheWriterCommits) {
  const std::string p = made("rows.dat", {});
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The writer is another process; this one reads.
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    Row row;
    TableHandle writer(rows(), &row, p);
    if (writer.open(0x22) != 0) _exit(1);
    for (int i = 0; i < 60; ++i) {
      setRow(row, "name" + std::to_string(i), i + 1);
      if (writer.add() != 0) _exit(2);
    }
    writer.close();
    (void)!write(pipeFds[1], "x", 1);
    _exit(0);
  }
  ::close(pipeFds[1]);
  fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  Row r;
  TableHandle reader(rows(), &r, p);
  ASSERT_EQ(reader.open(0x40), 0);
  char done = 0;
  std::uint32_t lastSeen = 0;
  bool finished = false;
  // Until the writer is done (its 60 durable commits wait for the disk; the reader's scans do
  // not, so a count of scans could run out first on a busy machine), at most a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    finished = read(pipeFds[0], &done, 1) == 1;
    reader.set();
    std::uint32_t seen = 0;
    while (reader.next() == 0) {
      // Records come in the order the writer added them, each whole.
      ASSERT_EQ(nameOf(r), "name" + std::to_string(seen));
      ASSERT_EQ(r.number, static_cast<int>(seen) + 1);
      ++seen;
    }
    ASSERT_EQ(reader.errorCode(), 33);
    ASSERT_GE(seen, lastSeen);  // a later scan never sees less
    lastSeen = seen;
  }
  ::close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lastSeen, 60u);  // the scan after the writer's end sees everything
  EXPECT_EQ(reader.records(), 60u);
}

TEST_F(TableHandleTest, ACorruptedHandleRefusesUntilClosed) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("name number " + std::to_string(i));
  const std::string p = made("rows.dat", names);
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(), 0);
  // Damage the stored size of every page on disk, leaving the header intact; the pages the open
  // read are cached, the others are read as the walk needs them.
  std::string bytes = fileBytes(p);
  ASSERT_GT(bytes.size(), 8192u);
  for (std::size_t at = 512; at + 256 <= bytes.size(); at += 256) bytes[at + 5] = '\x7F';
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  h.setKey(1);
  Status rc;
  for (int i = 0; i < 400 && rc.ok(); ++i) rc = h.next();
  ASSERT_EQ(rc, 90);
  EXPECT_EQ(h.error().text(), "File System Error");
  EXPECT_EQ(h.error().extendedText(), "Possible data corruption in file");
  EXPECT_GT(h.error().check, 0);
  EXPECT_EQ(h.corruption(), h.error().check);
  // Every operation now fails the same way without touching the file; name still answers.
  setRow(row, "more", 1000);
  EXPECT_EQ(h.add(), 90);
  EXPECT_EQ(h.get(1), 90);
  h.set();
  EXPECT_EQ(h.next(), 90);
  EXPECT_EQ(h.records(), 0u);
  EXPECT_EQ(h.flush(), 90);
  EXPECT_EQ(h.error().check, h.corruption());
  // Opening again is refused too (not taken for "already open"), and so are the options.
  EXPECT_EQ(h.open(), 90);
  EXPECT_TRUE(h.isOpen());
  EXPECT_EQ(h.send("FULLBUILD=ON"), "");
  EXPECT_EQ(h.errorCode(), 90);
  EXPECT_EQ(h.send("QUICKSCAN=on"), "");
  EXPECT_EQ(h.errorCode(), 90);
  EXPECT_EQ(h.error().check, h.corruption());
  EXPECT_EQ(h.name(), p);
  EXPECT_EQ(fileBytes(p), bytes);
  // Close releases everything and clears the state; the file is as it was.
  EXPECT_EQ(h.close(), 0);
  EXPECT_EQ(h.corruption(), 0);
  EXPECT_EQ(fileBytes(p), bytes);
  // The damaged file never opens as a good one, and opening it again crashes nothing.
  const Status again = h.open();
  EXPECT_TRUE(again == 90 || again == 36) << again;
  h.close();
}

TEST_F(TableHandleTest, AZeroLengthFileIsNoTableUntilCreated) {
  std::ofstream(path("empty.dat")).close();
  Row row;
  TableHandle h(rows(), &row, path("empty.dat"));
  EXPECT_EQ(h.open(), 90);  // the first look into the empty tree needs write access
  EXPECT_FALSE(h.isOpen());
  EXPECT_EQ(fs::file_size(path("empty.dat")), 0u);  // and nothing was written
  ASSERT_EQ(h.create(), 0);                         // a failed open leaves no state behind
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 0u);
}

TEST_F(TableHandleTest, ARecordHeldByAnotherProcessIsNotChanged) {
  const std::string p = made("rows.dat", {"alpha", "beta"});
  std::uint32_t first = 0;
  {
    Row row;
    TableHandle h(rows(), &row, p);
    ASSERT_EQ(h.open(0x42), 0);
    h.set();
    ASSERT_EQ(h.next(), 0);
    first = h.pointer();
  }
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    Row r;
    TableHandle h(rows(), &r, p);
    char ok = h.open(0x42) == 0 && h.pageStore()->holdRecord(first).ok() ? 0 : 1;
    (void)!write(ready[1], &ok, 1);
    char c;
    (void)!read(stop[0], &c, 1);
    _exit(0);
  }
  char ok = 1;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 0);
  Row row;
  TableHandle h(rows(), &row, p);
  ASSERT_EQ(h.open(0x42), 0);
  ASSERT_EQ(h.get(first), 0);
  std::memcpy(row.note, "changed", 7);
  EXPECT_EQ(h.put(), 5);
  EXPECT_EQ(h.deleteRecord(), 33);
  (void)!write(stop[1], "x", 1);
  waitpid(pid, nullptr, 0);
  // Once the hold is gone the change goes through.
  EXPECT_EQ(h.put(), 0);
  ASSERT_EQ(h.get(first), 0);
  EXPECT_EQ(std::string(row.note, 7), "changed");
  EXPECT_EQ(h.deleteRecord(), 0);
  EXPECT_EQ(h.records(), 1u);
}

}  // namespace
}  // namespace store
