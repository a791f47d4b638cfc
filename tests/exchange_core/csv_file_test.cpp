// The comma-separated file on disk: create, open and sharing, batch mode, failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <cerrno>

#include "csv_test_record.h"
#include "exchange_core/csv_format.h"
#include "file_bytes.h"
#include "store/file_io.h"
#include "support/temp_folder.h"

using namespace csvtest;
namespace fs = std::filesystem;

namespace {

class CsvFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static void write(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
  }

  testsupport::TempFolder folder_{"reel_csv_"};
  fs::path dir_;
};

}  // namespace

TEST_F(CsvFileTest, CreateReplacesAndAppendWritesLines) {
  const std::string p = path("films.CSV");
  write(p, "old contents that must go\r\n");
  exchange::CsvFile f;
  f.setName(p + "      ");  // a blank-padded name variable
  ASSERT_EQ(f.create(), 0);
  EXPECT_EQ(fs::file_size(p), 0u);
  ASSERT_EQ(f.open(0x22), 0);
  Record a;
  a.setText(TITLE, "Casablanca");
  a.setValue(1250);
  Record b;
  b.setText(TITLE, "Vertigo");
  ASSERT_EQ(f.append(a.bytes), 0);
  ASSERT_EQ(f.append(b.bytes), 0);
  ASSERT_EQ(f.close(), 0);
  std::string expected;
  exchange::appendCsvLine(a.bytes, expected);
  exchange::appendCsvLine(b.bytes, expected);
  EXPECT_EQ(fileBytes(p), expected);

  // Read back, then once more from the first record.
  ASSERT_EQ(f.open(0x22), 0);
  f.setFirst();
  Record r;
  ASSERT_EQ(f.next(r.bytes), 0);
  EXPECT_EQ(r, a);
  ASSERT_EQ(f.next(r.bytes), 0);
  EXPECT_EQ(r, b);
  Record untouched = r;
  EXPECT_EQ(f.next(r.bytes), 33);
  EXPECT_EQ(r, untouched);  // the end of the data leaves the buffer alone
  f.setFirst();
  ASSERT_EQ(f.next(r.bytes), 0);
  EXPECT_EQ(r, a);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.close(), 0);  // closing a closed file does nothing
}

TEST_F(CsvFileTest, BatchModeWritesOnFlushAndClose) {
  const std::string p = path("batch.CSV");
  exchange::CsvFile f;
  f.setName(p);
  ASSERT_EQ(f.create(), 0);
  ASSERT_EQ(f.open(), 0);
  f.stream();
  Record r;
  r.setText(CAST, std::string(7000, 'c'));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(f.append(r.bytes), 0);
  EXPECT_EQ(fs::file_size(p), 0u);  // still in memory
  ASSERT_EQ(f.flush(), 0);
  const auto afterFlush = fs::file_size(p);
  EXPECT_GT(afterFlush, 21000u);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(f.append(r.bytes), 0);  // passes the buffer's size
  EXPECT_GT(fs::file_size(p), afterFlush);
  ASSERT_EQ(f.close(), 0);
  ASSERT_EQ(f.open(), 0);
  int n = 0;
  Record back;
  while (f.next(back.bytes) == 0) {
    EXPECT_EQ(back, r);
    ++n;
  }
  EXPECT_EQ(n, 23);
}

TEST_F(CsvFileTest, NameAndPathFailures) {
  exchange::CsvFile f;
  f.setName(path("missing.CSV"));
  EXPECT_EQ(f.open(), 2);
  f.setName(path("no/such/dir/x.CSV"));
  EXPECT_EQ(f.create(), 3);
  EXPECT_EQ(f.open(), 3);
  f.setName("");
  EXPECT_EQ(f.create(), 45);
  EXPECT_EQ(f.open(), 45);
  f.setName("          ");
  EXPECT_EQ(f.create(), 45);
  f.setName(path(std::string(300, 'n')));
  EXPECT_EQ(f.create(), 45);
  f.setName(dir_.string());  // a folder is no file
  EXPECT_EQ(f.open(), 5);
  EXPECT_FALSE(f.isOpen());
}

TEST_F(CsvFileTest, SharingBetweenHandles) {
  const std::string p = path("shared.CSV");
  exchange::CsvFile first;
  first.setName(p);
  ASSERT_EQ(first.create(), 0);
  ASSERT_EQ(first.open(0x22), 0);

  exchange::CsvFile second;
  second.setName(p);
  EXPECT_EQ(second.open(0x22), 5);  // would write while the first denies writing
  EXPECT_EQ(second.create(), 5);    // and must not empty the file under it
  EXPECT_EQ(second.open(0x42), 5);  // read and write, deny none: still a writer
  EXPECT_EQ(second.open(0x40), 0);  // read only, deny none: reading is allowed
  EXPECT_EQ(second.open(0x20), 5);  // read only but denying write: the first one writes
  second.close();
  ASSERT_EQ(first.close(), 0);
  EXPECT_EQ(second.open(0x22), 0);  // free again
}

TEST_F(CsvFileTest, AppendFailuresAreAccessDenied) {
  const std::string p = path("ro.CSV");
  write(p, "");
  exchange::CsvFile f;
  f.setName(p);
  ASSERT_EQ(f.open(0x20), 0);  // read only
  Record r;
  EXPECT_EQ(f.append(r.bytes), 5);
  f.close();
  EXPECT_EQ(f.append(r.bytes), 5);  // not open
}

// A full disk and an I/O error are reported as what they are (90 with the errno), never as
// "Access Denied"; a short write is 5.
TEST_F(CsvFileTest, WriteFailuresAreReportedAsThemselves) {
  struct Case {
    const char* name;
    int err;  // 0: a short write
    store::Status expected;
  };
  const Case cases[] = {
    {"ENOSPC", ENOSPC, store::Status{store::FileSystemError, store::CheckNone, ENOSPC}},
    {"EIO", EIO, store::Status{store::FileSystemError, store::CheckNone, EIO}},
    {"short", 0, store::Status::error(store::AccessDenied)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store::FaultFileSystem files;
    exchange::CsvFile f(files);
    f.setName("/mem/out.CSV");
    ASSERT_EQ(f.create(), 0);
    ASSERT_EQ(f.open(0x22), 0);
    Record r;
    const auto fail = [&](std::uint64_t n) {
      if (c.err)
        files.failWriteAt(n, c.err);
      else
        files.shortWriteAt(n);
    };
    fail(files.writes() + 1);
    EXPECT_EQ(f.append(r.bytes), c.expected);
    f.stream();
    EXPECT_EQ(f.append(r.bytes), 0);  // in memory
    fail(files.writes() + 1);
    EXPECT_EQ(f.close(), c.expected);  // the final write-out fails
  }
}

TEST_F(CsvFileTest, ReadFromWriteOnlyHandleFails) {
  const std::string p = path("wo.CSV");
  write(p, "\"A\"\r\n");
  exchange::CsvFile f;
  f.setName(p);
  ASSERT_EQ(f.open(0x21), 0);
  Record r;
  EXPECT_EQ(f.next(r.bytes), 5);
}
