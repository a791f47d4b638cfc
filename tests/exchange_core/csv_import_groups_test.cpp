// The import commits its appends in groups, each ended by the bytes of its lines or by its
// number of records, whichever comes first: a file of long lines (records whose texts are full)
// commits as often as its bytes need, a file of short lines only every few thousand records.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "csv_test_record.h"
#include "exchange_core/csv_convert.h"
#include "exchange_core/csv_format.h"
#include "frame/records.h"
#include "store/file_io.h"
#include "store/table_handle.h"

using namespace csvtest;

namespace {

constexpr const char* kCatalogue = "/mem/films.FLM";
constexpr const char* kCsv = "/mem/films.CSV";

// The syncs of the file system when the last line is in, before the last group's commit and the
// key build: those of the create and open, and of every group committed on the way.
struct SyncsAtLastLine : exchange::ConversionProgress {
  explicit SyncsAtLastLine(store::FaultFileSystem& f) : files(f) {}
  void allCounted(std::int32_t count) override {
    syncs = files.syncs();
    records = count;
  }
  void failed(const store::Status&) override { ++failures; }
  store::FaultFileSystem& files;
  std::uint64_t syncs = 0;
  std::int32_t records = 0;
  int failures = 0;
};

// `lines` entries, each with `castBytes` letters in its cast (no blanks: a line as long as what
// its record holds).
SyncsAtLastLine importOf(store::FaultFileSystem& files, int lines, std::size_t castBytes) {
  std::string csv;
  Record r;
  for (int i = 0; i < lines; ++i) {
    r.setText(TITLE, "Film " + std::to_string(i));
    std::string cast(castBytes, 'a');
    for (std::size_t k = 0; k < castBytes; ++k) cast[k] = char('a' + (k * 7 + i) % 26);
    r.setText(CAST, cast);
    exchange::appendCsvLine(r.bytes, csv);
  }
  files.setContents(kCsv, std::vector<std::uint8_t>(csv.begin(), csv.end()));
  SyncsAtLastLine progress(files);
  const auto o = exchange::importCsvToCatalogue(kCsv, kCatalogue, progress, files);
  EXPECT_TRUE(o.ok()) << o.error.code;
  EXPECT_EQ(progress.failures, 0);
  EXPECT_EQ(progress.records, lines + 1);  // a blank header record first
  return progress;
}

TEST(CsvImportGroups, AGroupEndsAtTheBytesOfItsLinesOrAtItsNumberOfRecords) {
  store::FaultFileSystem none, byCount, byBytes, twoByBytes;
  // Short lines: no group is full before the last line of 2000, one is at 3500.
  const std::uint64_t base = importOf(none, 2000, 10).syncs;
  const std::uint64_t oneByCount = importOf(byCount, 3500, 10).syncs;
  EXPECT_GT(oneByCount, base);
  // Lines of 8 KB: 12 MiB of them after some 1550, once in 1600 lines, twice in 3200.
  EXPECT_EQ(importOf(byBytes, 1600, 8000).syncs, oneByCount);
  EXPECT_EQ(importOf(twoByBytes, 3200, 8000).syncs - base, 2 * (oneByCount - base));
}

}  // namespace
