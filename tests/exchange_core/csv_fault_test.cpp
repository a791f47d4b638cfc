// The two conversions on the fault-injecting file system: a full disk and an I/O error at every
// write point of an export and of an import. A failure is reported once, as what it is, and
// what the run leaves behind can be read.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "csv_test_record.h"
#include "exchange_core/csv_convert.h"
#include "exchange_core/csv_format.h"
#include "frame/records.h"
#include "store/file_io.h"
#include "store/table_handle.h"

namespace {

using frame::MovRecord;

const store::TableDescription& description() {
  static const store::TableDescription d = frame::catalogueTableDescription("MOV");
  return d;
}

struct Failures : exchange::ConversionProgress {
  std::vector<store::Status> shown;
  void failed(const store::Status& e) override { shown.push_back(e); }
};

constexpr const char* kCatalogue = "/mem/films.FLM";
constexpr const char* kCsv = "/mem/films.CSV";
constexpr int kRecords = 24;
constexpr int kImportRecords = 8;

std::string titleOf(int i) { return "Film " + std::to_string(i); }

// Titles of every stored record of the catalogue, in physical order (nothing when it does not
// open).
std::vector<std::string> storedTitles(store::FaultFileSystem& files) {
  MovRecord buffer;
  store::TableHandle h(description(), &buffer, std::string(kCatalogue));
  h.setFileSystem(files);
  std::vector<std::string> out;
  if (h.open() != 0) return out;
  h.set();
  while (h.next() == 0) out.push_back(std::string(buffer.TITLE.trimmed()));
  h.close();
  return out;
}

// The bytes of a catalogue of kRecords entries, and of their comma-separated file.
struct Fixture {
  std::vector<std::uint8_t> catalogue;
  std::string csv;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    store::FaultFileSystem files;
    MovRecord buffer;
    {
      store::TableHandle h(description(), &buffer, std::string(kCatalogue));
      h.setFileSystem(files);
      EXPECT_EQ(h.create(), 0);
      EXPECT_EQ(h.open(), 0);
      for (int i = 0; i < kRecords; ++i) {
        buffer.clear();
        buffer.TITLE = titleOf(i);
        buffer.CAST = std::string(6000, char('a' + i % 26));  // several write-outs of the batch
        frame::buildKeys(buffer);
        EXPECT_EQ(h.add(), 0);
      }
      EXPECT_EQ(h.close(), 0);
    }
    out.catalogue = files.contents(kCatalogue);
    // The import's file is smaller: every one of its writes is a run of its own. It starts with
    // a blank header line, as the program's own exports do.
    exchange::appendCsvLine(csvtest::Record().bytes, out.csv);
    for (int i = 0; i < kImportRecords; ++i) {
      csvtest::Record r;
      r.setText(csvtest::TITLE, titleOf(i));
      r.setText(csvtest::CAST, std::string(1500, char('a' + i % 26)));
      exchange::appendCsvLine(r.bytes, out.csv);
    }
    return out;
  }();
  return f;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct Fault {
  const char* name;
  int err;
};
constexpr Fault kFaults[] = {{"full disk", ENOSPC}, {"I/O error", EIO}};

TEST(CsvFaults, ExportReportsEveryFailedWriteAsItIsAndKeepsAPrefix) {
  const Fixture& f = fixture();
  // The writes of a whole run, counted on a run without faults.
  std::uint64_t writes = 0;
  std::string whole;
  {
    store::FaultFileSystem files;
    files.setContents(kCatalogue, f.catalogue);
    Failures none;
    ASSERT_TRUE(exchange::exportCatalogueToCsv(kCatalogue, kCsv, none, files).ok());
    writes = files.writes();
    const auto bytes = files.contents(kCsv);
    whole.assign(bytes.begin(), bytes.end());
  }
  ASSERT_GT(writes, 2u);
  for (const Fault& fault : kFaults) {
    for (std::uint64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::string(fault.name) + " at write " + std::to_string(n));
      store::FaultFileSystem files;
      files.setContents(kCatalogue, f.catalogue);
      files.failWriteAt(n, fault.err);
      Failures shown;
      const auto outcome = exchange::exportCatalogueToCsv(kCatalogue, kCsv, shown, files);
      const store::Status expected{store::FileSystemError, store::CheckNone, fault.err};
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.error, expected);
      ASSERT_EQ(shown.shown.size(), 1u);
      EXPECT_EQ(shown.shown[0], expected);
      EXPECT_LT(outcome.count, kRecords + 1);
      // What was written before the failure stays, and is the start of the whole export.
      const auto bytes = files.contents(kCsv);
      const std::string part(bytes.begin(), bytes.end());
      EXPECT_LT(part.size(), whole.size());
      EXPECT_EQ(whole.compare(0, part.size(), part), 0);
      // The catalogue is untouched.
      EXPECT_EQ(storedTitles(files).size(), std::size_t(kRecords));
    }
  }
}

TEST(CsvFaults, ImportReportsEveryFailedWriteAsItIsAndLeavesAReadableCatalogue) {
  const Fixture& f = fixture();
  std::uint64_t writes = 0;
  {
    store::FaultFileSystem files;
    files.setContents(kCsv, bytesOf(f.csv));
    Failures none;
    ASSERT_TRUE(exchange::importCsvToCatalogue(kCsv, kCatalogue, none, files).ok());
    writes = files.writes();
    ASSERT_EQ(storedTitles(files).size(), std::size_t(kImportRecords) + 1);
  }
  ASSERT_GT(writes, 2u);
  int reported = 0;
  for (const Fault& fault : kFaults) {
    for (std::uint64_t n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::string(fault.name) + " at write " + std::to_string(n));
      store::FaultFileSystem files;
      files.setContents(kCsv, bytesOf(f.csv));
      files.failWriteAt(n, fault.err);
      Failures shown;
      const auto outcome = exchange::importCsvToCatalogue(kCsv, kCatalogue, shown, files);
      const std::vector<std::string> titles = storedTitles(files);
      if (outcome.ok()) {
        // The failed write fell after a commit point: the journal repaired it, nothing is lost.
        EXPECT_TRUE(shown.shown.empty());
        EXPECT_EQ(titles.size(), std::size_t(kImportRecords) + 1);
      } else {
        ++reported;
        const store::Status expected{store::FileSystemError, store::CheckNone, fault.err};
        EXPECT_EQ(outcome.error, expected);
        ASSERT_EQ(shown.shown.size(), 1u);
        EXPECT_EQ(shown.shown[0], expected);
        EXPECT_LE(titles.size(), std::size_t(outcome.count));
      }
      // Whatever stayed is the file's first records, in order.
      for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[i], i == 0 ? "" : titleOf(int(i) - 1));
      // The comma-separated file is only read.
      EXPECT_EQ(files.contents(kCsv), bytesOf(f.csv));
    }
  }
  EXPECT_GT(reported, 2);
}

// A read of the comma-separated file that fails is reported as the system's error, not taken for
// the end of the data.
TEST(CsvFaults, AFailedReadIsNotTheEndOfTheData) {
  store::FaultFileSystem files;
  files.setContents(kCsv, bytesOf(fixture().csv));
  exchange::CsvFile csv(files);
  csv.setName(kCsv);
  ASSERT_EQ(csv.open(0x20), 0);
  csvtest::Record r;
  ASSERT_EQ(csv.next(r.bytes), 0);
  files.crashAtWrite(files.writes() + 1, store::FaultFileSystem::CrashMode::KeepAll);
  std::unique_ptr<store::File> other;
  ASSERT_EQ(files.open("/mem/other", store::OpenMode(0x22), true, &other), 0);
  EXPECT_FALSE(other->write(0, "x", 1).ok());  // the file system is down from here
  store::Status st;
  for (int i = 0; i <= kImportRecords && (st = csv.next(r.bytes)).ok(); ++i) {}
  EXPECT_EQ(st, (store::Status{store::FileSystemError, store::CheckNone, EIO}));
}

}  // namespace
