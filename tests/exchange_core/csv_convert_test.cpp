// Export and import between catalogue files and comma-separated files, through the engine.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "csv_test_record.h"
#include "exchange_core/csv_convert.h"
#include "exchange_core/csv_format.h"
#include "file_bytes.h"
#include "frame/records.h"
#include "store/page_store.h"
#include "store/table_handle.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using frame::MovRecord;

namespace {

// Records what a conversion shows.
struct Recorder : exchange::ConversionProgress {
  int shown = 0;
  int reads = 0;
  std::vector<std::int32_t> counts;
  std::vector<store::Status> failures;
  void started() override {
    ++shown;
    EXPECT_TRUE(counts.empty()) << "the progress shows before the first record";
  }
  void recordRead() override { ++reads; }
  void counted(std::int32_t n) override { counts.push_back(n); }
  // The final count, given once every record is in (the display lags behind otherwise).
  std::vector<std::int32_t> allCounts;
  void allCounted(std::int32_t n) override {
    allCounts.push_back(n);
    EXPECT_EQ(n, counts.empty() ? 0 : counts.back());
  }
  void failed(const store::Status& e) override { failures.push_back(e); }
};

const store::TableDescription& description() {
  static const store::TableDescription d = frame::catalogueTableDescription("MOV");
  return d;
}

using csvtest::fileBytes;

class CsvConvertTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A catalogue holding `records` in this order (then `gone` of them deleted by position).
  void makeCatalogue(const std::string& p, const std::vector<MovRecord>& records,
                     const std::vector<std::size_t>& gone = {}) {
    MovRecord buffer;
    store::TableHandle h(description(), &buffer, p);
    ASSERT_EQ(h.create(), 0);
    ASSERT_EQ(h.open(), 0);
    std::vector<std::uint32_t> numbers;
    for (const MovRecord& r : records) {
      std::memcpy(static_cast<void*>(&buffer), &r, sizeof r);
      ASSERT_EQ(h.add(), 0);
      numbers.push_back(h.pointer());
    }
    for (std::size_t i : gone) {
      ASSERT_EQ(h.get(numbers[i]), 0);
      ASSERT_EQ(h.deleteRecord(), 0);
    }
    ASSERT_EQ(h.close(), 0);
  }

  // Every stored record in physical order.
  static std::vector<MovRecord> physical(const std::string& p) {
    MovRecord buffer;
    store::TableHandle h(description(), &buffer, p);
    std::vector<MovRecord> out;
    EXPECT_EQ(h.open(), 0);
    h.set();
    while (h.next() == 0) out.push_back(buffer);
    h.close();
    return out;
  }

  static MovRecord entry(int i) {
    MovRecord r;
    r.TITLE = "Film " + std::to_string(i) + (i % 3 == 0 ? ", \"quoted\"" : "");
    r.CATEGORY = i % 2 ? "Drama" : "Comedy";
    r.STAR1 = "Star " + std::to_string(i);
    if (i % 4 == 0) r.STAR2 = "Second, Star";
    r.VALUE = frame::Decimal<7, 2>::fromScaled(i % 5 == 0 ? -375 : 1250 + i);
    r.DATELENT = std::to_string(82000 + i);
    r.DELETED = i % 7 == 0 ? 1 : 0;
    r.CREATEDDATE = 82184 + i;
    r.CREATEDTIME = 100 * i + 1;
    r.CHANGEDDATE = -i;
    r.CHANGEDTIME = 2147483647 - i;
    r.LISTBYSTARS = static_cast<frame::BYTE>(i % 256);
    r.CONTENTS = "Line one\r\nLine two of " + std::to_string(i);
    r.CAST = std::string(7990, 'c') + "\"end\"";
    frame::buildKeys(r);
    return r;
  }

  testsupport::TempFolder folder_{"reel_convert_"};
  fs::path dir_;
};

bool sameRecords(const std::vector<MovRecord>& a, const std::vector<MovRecord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i].sameBytes(b[i])) {
      ADD_FAILURE() << "record " << i << " differs: " << a[i].TITLE.str() << " / "
                    << b[i].TITLE.str();
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(CsvTargetName, ReplacesTheExtensionOfTheFilesOwnName) {
  struct Case {
    const char* source;
    const char* extension;
    const char* target;
  };
  const Case cases[] = {
    {"/data/my.dir/films.flm", "CSV", "/data/my.dir/films.CSV"},
    {"films.flm", "CSV", "films.CSV"},
    {"/data/films", "CSV", "/data/films.CSV"},
    {"/data/my.dir/films", "FLM", "/data/my.dir/films.FLM"},
    {"C:\\DATA\\MOVIES.FLM", "CSV", "C:\\DATA\\MOVIES.CSV"},
    {"C:\\MY.DIR\\MOVIES", "CSV", "C:\\MY.DIR\\MOVIES.CSV"},
    {"/data/MOVIES.CSV", "FLM", "/data/MOVIES.FLM"},
    {"/data/.hidden", "CSV", "/data/.hidden.CSV"},
    {"/data/archive.tar.gz", "FLM", "/data/archive.tar.FLM"},
    {"/data/films.", "CSV", "/data/films.CSV"},
    {"/data/films.flm     ", "CSV", "/data/films.CSV"},  // a blank-padded name variable
    {"FLM", "FLM", "FLM.FLM"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exchange::csvTargetName(c.source, c.extension), c.target) << c.source;
  }
}

TEST_F(CsvConvertTest, RoundTripKeepsEveryFieldOfEveryRecordInOrder) {
  std::vector<MovRecord> records;
  MovRecord header;  // the blank header record with its stamps
  header.CREATEDDATE = header.CHANGEDDATE = 82500;
  header.CREATEDTIME = header.CHANGEDTIME = 3600001;
  records.push_back(header);
  for (int i = 1; i <= 40; ++i) records.push_back(entry(i));
  const std::string catalogue = path("films.FLM");
  makeCatalogue(catalogue, records, {5, 17});
  const std::vector<MovRecord> stored = physical(catalogue);
  ASSERT_EQ(stored.size(), 39u);

  Recorder out;
  const auto exported = exchange::exportCatalogueToCsv(catalogue, path("films.CSV"), out);
  ASSERT_TRUE(exported.ok()) << exported.error.code;
  EXPECT_EQ(exported.count, 39);
  EXPECT_EQ(out.shown, 1);
  EXPECT_EQ(out.reads, 39);  // one beep per record
  ASSERT_EQ(out.counts.size(), 39u);
  EXPECT_EQ(out.counts.back(), 39);
  EXPECT_TRUE(out.failures.empty());

  // The file holds one line per record, in physical order, deleted ones too.
  {
    exchange::CsvFile csv;
    csv.setName(path("films.CSV"));
    ASSERT_EQ(csv.open(), 0);
    csvtest::Record r;
    std::size_t n = 0;
    while (csv.next(r.bytes) == 0) {
      ASSERT_LT(n, stored.size());
      EXPECT_EQ(0, std::memcmp(r.bytes.data(), &stored[n], sizeof(MovRecord))) << n;
      ++n;
    }
    EXPECT_EQ(n, stored.size());
  }

  Recorder in;
  const auto imported = exchange::importCsvToCatalogue(path("films.CSV"), path("again.FLM"), in);
  ASSERT_TRUE(imported.ok()) << imported.error.code;
  EXPECT_EQ(imported.count, 39);
  EXPECT_EQ(in.reads, 0);  // no sound on import
  EXPECT_EQ(in.allCounts, std::vector<std::int32_t>{39});
  EXPECT_TRUE(out.allCounts.empty());  // the export has no long last step
  EXPECT_TRUE(sameRecords(physical(path("again.FLM")), stored));

  // The keys were built: complete, and holding an entry for every titled record.
  MovRecord buffer;
  store::TableHandle h(description(), &buffer, path("again.FLM"));
  ASSERT_EQ(h.open(), 0);
  const int titleKey = h.keyNumber("MOV:TITLEKEYKEY");
  ASSERT_GE(titleKey, 0);
  for (int k = 0; k < int(description().keys.size()); ++k) EXPECT_EQ(h.keyMark(k), 0u) << k;
  EXPECT_EQ(h.records(titleKey), 38u);  // the header record's key fields are blank
  h.setKey(titleKey);
  ASSERT_EQ(h.next(), 0);
  EXPECT_EQ(buffer.TITLE.str(), "Film 1");
  h.close();

  // And the second export gives the same bytes.
  Recorder again;
  ASSERT_TRUE(exchange::exportCatalogueToCsv(path("again.FLM"), path("again.CSV"), again).ok());
  EXPECT_EQ(fileBytes(path("again.CSV")), fileBytes(path("films.CSV")));
}

TEST_F(CsvConvertTest, EmptyCatalogueAndEmptyFile) {
  makeCatalogue(path("empty.FLM"), {});
  std::ofstream(path("empty.CSV")) << "old contents";
  Recorder out;
  const auto exported = exchange::exportCatalogueToCsv(path("empty.FLM"), path("empty.CSV"), out);
  ASSERT_TRUE(exported.ok());
  EXPECT_EQ(exported.count, 0);
  EXPECT_EQ(out.shown, 1);
  EXPECT_EQ(fs::file_size(path("empty.CSV")), 0u);  // replaced without a question

  // An empty file holds nothing to convert: refused before a catalogue is created.
  Recorder in;
  const auto imported = exchange::importCsvToCatalogue(path("empty.CSV"), path("new.FLM"), in);
  EXPECT_FALSE(imported.ok());
  EXPECT_EQ(imported.error, 36);
  EXPECT_EQ(imported.refused, exchange::ConversionRefusal::Empty);
  EXPECT_FALSE(imported.created);
  EXPECT_EQ(imported.count, 0);
  EXPECT_FALSE(fs::exists(path("new.FLM")));
  EXPECT_EQ(in.shown, 0);
}

TEST_F(CsvConvertTest, ImportTakesSpreadsheetLinesAsTheyStand) {
  // A heading line of column names is passed over, and the catalogue gets a blank header record
  // of its own; a short line leaves the rest blank or 0.
  std::ofstream(path("sheet.CSV"), std::ios::binary)
    << "Title,Category,Star1,Review\r\n\"Vertigo\",\"Thriller\",\"James Stewart\",\"****\"\r\n";
  Recorder in;
  const auto imported = exchange::importCsvToCatalogue(path("sheet.CSV"), path("sheet.FLM"), in);
  ASSERT_TRUE(imported.ok());
  EXPECT_TRUE(imported.headerAdded);
  EXPECT_EQ(imported.notRecords, 1);
  const auto stored = physical(path("sheet.FLM"));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].TITLE.blank());
  EXPECT_TRUE(stored[0].REVIEW.blank());
  EXPECT_EQ(stored[1].TITLE.str(), "Vertigo");
  EXPECT_EQ(stored[1].REVIEW.str(), "****");
  EXPECT_TRUE(stored[1].STAR2.blank());
  EXPECT_TRUE(stored[1].TITLEKEY.blank());  // derived fields are copied, not computed
  EXPECT_EQ(stored[1].VALUE.scaled(), 0);
  EXPECT_EQ(stored[1].CREATEDDATE, 0);
}

TEST_F(CsvConvertTest, FailedStepsAreShownOnceAndStopTheRun) {
  {
    Recorder r;
    const auto o = exchange::exportCatalogueToCsv(path("missing.FLM"), path("out.CSV"), r);
    EXPECT_EQ(o.error.code, 2);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].code, 2);
    EXPECT_EQ(r.shown, 0);
    EXPECT_FALSE(fs::exists(path("out.CSV")));
  }
  {
    makeCatalogue(path("films.FLM"), {entry(1)});
    Recorder r;
    const auto o = exchange::exportCatalogueToCsv(path("films.FLM"), path("no/dir/out.CSV"), r);
    EXPECT_EQ(o.error.code, 3);
    EXPECT_EQ(r.failures.size(), 1u);
    // The catalogue was closed again: it opens deny-write once more.
    MovRecord buffer;
    store::TableHandle h(description(), &buffer, path("films.FLM"));
    EXPECT_EQ(h.open(), 0);
  }
  {
    Recorder r;
    const auto o = exchange::importCsvToCatalogue(path("missing.CSV"), path("x.FLM"), r);
    EXPECT_EQ(o.error.code, 2);
    EXPECT_EQ(r.failures.size(), 1u);
    EXPECT_FALSE(fs::exists(path("x.FLM")));
  }
  {
    std::ofstream(path("in.CSV")) << "\"A\"\r\n";
    Recorder r;
    const auto o = exchange::importCsvToCatalogue(path("in.CSV"), path("no/dir/x.FLM"), r);
    EXPECT_NE(o.error.code, 0);
    EXPECT_EQ(r.failures.size(), 1u);
    // The comma-separated file was closed again.
    exchange::CsvFile f;
    f.setName(path("in.CSV"));
    EXPECT_EQ(f.open(0x22), 0);
  }
}

// A target that is the source file itself (a catalogue named *.CSV exported, a comma-separated
// file named *.FLM imported, or a link to the source) is refused before anything is created: the
// source keeps every byte.
TEST_F(CsvConvertTest, TargetThatIsTheSourceIsRefusedAndTheSourceKept) {
  makeCatalogue(path("films.CSV"), {entry(1), entry(2)});
  const std::string catalogueBytes = fileBytes(path("films.CSV"));
  fs::create_symlink(path("films.CSV"), path("link.CSV"));
  std::ofstream(path("list.FLM"), std::ios::binary) << "\"A\"\r\n\"B\"\r\n";
  const std::string csvBytes = fileBytes(path("list.FLM"));
  struct Case {
    bool exporting;
    std::string source, target, keeps;
  };
  const std::vector<Case> cases = {
    {true, path("films.CSV"), exchange::csvTargetName(path("films.CSV"), "CSV"), catalogueBytes},
    {true, path("link.CSV"), path("link.CSV"), catalogueBytes},
    {true, path("films.CSV"), dir_.string() + "/./films.CSV", catalogueBytes},
    {false, path("list.FLM"), exchange::csvTargetName(path("list.FLM"), "FLM"), csvBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Recorder r;
    const auto o = c.exporting ? exchange::exportCatalogueToCsv(c.source, c.target, r)
                               : exchange::importCsvToCatalogue(c.source, c.target, r);
    EXPECT_EQ(o.error.code, 5);
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].code, 5);
    EXPECT_EQ(r.shown, 0);
    EXPECT_EQ(o.count, 0);
    EXPECT_TRUE(r.allCounts.empty());
    EXPECT_TRUE(fileBytes(c.source) == c.keeps) << "the source was changed";
  }
  // The refused runs closed the catalogue: it still exports elsewhere, both records.
  Recorder r;
  EXPECT_TRUE(exchange::exportCatalogueToCsv(path("films.CSV"), path("films.txt"), r).ok());
  EXPECT_EQ(r.counts.size(), 2u);
}

// A catalogue whose page of later records is damaged: the export stops at the record it cannot
// read, shows the error once, and the records before it stay in the output, complete.
TEST_F(CsvConvertTest, DamagedCatalogueStopsTheExportAndKeepsWhatWasWritten) {
  std::vector<MovRecord> records;
  for (int i = 0; i < 120; ++i) {
    MovRecord r = entry(i);
    r.TITLE = "DaMaGeD Marker " + std::to_string(1000 + i);
    r.CAST.clear();
    records.push_back(r);
  }
  const std::string catalogue = path("damaged.FLM");
  makeCatalogue(catalogue, records);

  // Find the data page holding record 90's title (its exact case; the keys hold it otherwise)
  // and spoil that page's stored size.
  std::string bytes = fileBytes(catalogue);
  const std::size_t at = bytes.find("DaMaGeD Marker 1090");
  ASSERT_NE(at, std::string::npos);
  std::size_t page = std::string::npos;
  for (std::size_t p = 0x200 + (at - 0x200) / 256 * 256; p >= 0x200; p -= 256) {
    std::uint32_t own = 0;
    std::memcpy(&own, bytes.data() + p, 4);
    if (own == p) {
      page = p;
      break;
    }
    if (p == 0x200) break;
  }
  ASSERT_NE(page, std::string::npos);
  bytes[page + 4] = '\xFF';
  bytes[page + 5] = '\xFF';
  std::ofstream(catalogue, std::ios::binary | std::ios::trunc) << bytes;

  Recorder r;
  const auto o = exchange::exportCatalogueToCsv(catalogue, path("damaged.CSV"), r);
  EXPECT_EQ(o.error.code, 90);
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_EQ(r.failures[0].code, 90);
  EXPECT_GT(r.failures[0].check, 0);
  EXPECT_EQ(r.failures[0].extendedText(), "Possible data corruption in file");
  ASSERT_GT(o.count, 0);
  ASSERT_LE(o.count, 90);

  // Every record before the damage is in the file, complete and in order.
  exchange::CsvFile csv;
  csv.setName(path("damaged.CSV"));
  ASSERT_EQ(csv.open(), 0);
  csvtest::Record line;
  int n = 0;
  while (csv.next(line.bytes) == 0) {
    ASSERT_LT(n, o.count);
    EXPECT_EQ(0, std::memcmp(line.bytes.data(), &records[n], sizeof(MovRecord))) << n;
    ++n;
  }
  EXPECT_EQ(n, o.count);
}

// The catalogue the window holds open (read and write, deny write) can be exported: the
// second opening within the program shares the file.
TEST_F(CsvConvertTest, ExportsTheCatalogueTheWindowHoldsOpen) {
  makeCatalogue(path("open.FLM"), {entry(1), entry(2), entry(3)});
  MovRecord windowBuffer;
  store::TableHandle window(description(), &windowBuffer, path("open.FLM"));
  ASSERT_EQ(window.open(0x22), 0);
  Recorder r;
  const auto o = exchange::exportCatalogueToCsv(path("open.FLM"), path("open.CSV"), r);
  EXPECT_TRUE(o.ok()) << o.error.code;
  EXPECT_EQ(o.count, 3);
  // The window's handle still works afterwards.
  window.set();
  EXPECT_EQ(window.next(), 0);
  EXPECT_EQ(windowBuffer.TITLE.str(), entry(1).TITLE.str());
}

namespace {

// Runs a conversion in a child process whose files may not grow beyond `limit` bytes (writes
// past it fail as on a full disk). Returns "code count failures" as the child saw them.
template <class Conversion>
std::string withFileSizeLimit(rlim_t limit, Conversion conversion) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit lim { limit, limit };
    ::setrlimit(RLIMIT_FSIZE, &lim);
    Recorder r;
    const auto o = conversion(r);
    const std::string text = std::to_string(o.error.code) + " " + std::to_string(o.count) + " " +
                             std::to_string(r.failures.size());
    (void)!::write(fds[1], text.data(), text.size());
    _exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

}  // namespace

// The disk fills while the output is written: the failure is shown once, and what was written
// stays: complete lines, and the start of the one that did not fit.
TEST_F(CsvConvertTest, FullDiskDuringExportKeepsTheLinesWritten) {
  std::vector<MovRecord> records;
  for (int i = 1; i <= 8; ++i) records.push_back(entry(i));
  makeCatalogue(path("films.FLM"), records);
  Recorder whole;
  ASSERT_TRUE(exchange::exportCatalogueToCsv(path("films.FLM"), path("whole.CSV"), whole).ok());
  const std::string all = fileBytes(path("whole.CSV"));
  // Four and a half lines fit.
  std::size_t limit = 0;
  for (int line = 0; line < 4; ++line) limit = all.find("\r\n\"Film", limit) + 2;
  limit += 100;

  const std::string seen = withFileSizeLimit(limit, [&](Recorder& r) {
    return exchange::exportCatalogueToCsv(path("films.FLM"), path("part.CSV"), r);
  });
  // The batch buffer's write-out failed (when it filled, or at the end): shown once, as the
  // system's error (90: the file too large for the limit), never as another engine number.
  EXPECT_EQ(seen.substr(0, 3), "90 ");
  EXPECT_EQ(seen.substr(seen.size() - 2), " 1");
  const std::string part = fileBytes(path("part.CSV"));
  EXPECT_EQ(part.size(), limit);
  EXPECT_EQ(part, all.substr(0, limit));
}

// The disk fills while the catalogue is written: the import stops with the error shown once,
// and the catalogue holds what was committed before, readable.
TEST_F(CsvConvertTest, FullDiskDuringImportStopsAndKeepsACatalogue) {
  // More lines than the import appends before its first commit (3000), so that the disk is
  // full while lines are still to come.
  constexpr int kLines = 7000;
  std::string csv;
  for (int i = 0; i < kLines; ++i) {
    csvtest::Record r;
    r.setText(csvtest::TITLE, "Film " + std::to_string(i));
    r.setText(csvtest::CONTENTS, std::string(400, char('a' + i % 26)));
    exchange::appendCsvLine(r.bytes, csv);
  }
  std::ofstream(path("many.CSV"), std::ios::binary) << csv;

  const std::string seen = withFileSizeLimit(256 * 1024, [&](Recorder& r) {
    return exchange::importCsvToCatalogue(path("many.CSV"), path("many.FLM"), r);
  });
  std::istringstream fields(seen);
  int code = -1, count = -1, failures = -1;
  fields >> code >> count >> failures;
  EXPECT_NE(code, 0) << seen;
  EXPECT_EQ(failures, 1) << seen;
  EXPECT_LT(count, kLines) << seen;
  // What the file holds opens and reads, in order.
  const auto stored = physical(path("many.FLM"));
  EXPECT_LE(stored.size(), std::size_t(count));
  // The first line has a title: a blank header record of the catalogue's own comes first.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    ASSERT_EQ(stored[i].TITLE.str(), i == 0 ? "" : "Film " + std::to_string(i - 1));
  }
}

// The keys are built after the last record, from the stored records. When that build fails
// (here: an early page of the new catalogue is damaged on disk while the last records go in),
// the failure is shown: a catalogue with incomplete keys must not pass for a good one.
TEST_F(CsvConvertTest, FailedKeyBuildIsShown) {
  // More lines than the import appends before its first commit (3000): the early records are
  // on disk when the last one goes in.
  constexpr int kLines = 4000;
  std::string csv;
  for (int i = 0; i < kLines; ++i) {
    csvtest::Record r;
    r.setText(csvtest::TITLE, "DaMaGeD Marker " + std::to_string(10000 + i));
    r.setText(csvtest::STAR1, "Star " + std::to_string(i));
    r.setText(csvtest::CONTENTS, std::string(300, char('a' + i % 26)));
    exchange::appendCsvLine(r.bytes, csv);
  }
  std::ofstream(path("keys.CSV"), std::ios::binary) << csv;
  const std::string catalogue = path("keys.FLM");
  // A cache far smaller than the file, so that the damaged page is read from the file again.
  struct SmallCache {
    std::size_t before = store::PageStore::setCacheBytes(64 * 1024);
    ~SmallCache() { store::PageStore::setCacheBytes(before); }
  } smallCache;

  struct Spoiler : Recorder {
    std::string file;
    bool spoiled = false;
    void counted(std::int32_t n) override {
      Recorder::counted(n);
      if (n != kLines) return;
      // The page of an early record, long written and out of the engine's cache by now.
      const std::string bytes = fileBytes(file);
      const std::size_t at = bytes.find("DaMaGeD Marker 10005");
      if (at == std::string::npos) return;
      for (std::size_t p = 0x200 + (at - 0x200) / 256 * 256; p >= 0x200; p -= 256) {
        std::uint32_t own = 0;
        std::memcpy(&own, bytes.data() + p, 4);
        if (own == p) {
          std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
          f.seekp(std::streamoff(p + 4));
          f.put('\xFF').put('\xFF');
          spoiled = true;
          return;
        }
        if (p == 0x200) return;
      }
    }
  } spoiler;
  spoiler.file = catalogue;
  const auto o = exchange::importCsvToCatalogue(path("keys.CSV"), catalogue, spoiler);
  ASSERT_TRUE(spoiler.spoiled);
  EXPECT_EQ(o.count, kLines + 1);  // every record was appended, after a blank header record
  EXPECT_EQ(o.error.code, 90);
  ASSERT_EQ(spoiler.failures.size(), 1u);
  EXPECT_EQ(spoiler.failures[0].extendedText(), "Possible data corruption in file");
}
