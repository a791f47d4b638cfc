// Table operations that fail half way: an add, change or delete that meets a failed read of the
// file (or a failed write of its commit) leaves the table whole, the file sound, and never a
// part of its changes behind; in a transaction the earlier changes are either committed with it
// or the commit fails and the file keeps its state from before the transaction.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "store/keys.h"
#include "store/table.h"
#include "store/table_catalogue_fixture.h"
#include "store/table_check.h"
#include "store/verify.h"

namespace store {
namespace {

// In-memory files whose n-th read from the moment it is armed fails with EIO, once.
class ReadFailingFileSystem : public ForwardingFileSystem {
public:
  ReadFailingFileSystem() : ForwardingFileSystem(inner) {}
  void failReadAfter(int n) { readsToFailure_ = n, failed_ = false; }
  bool failed() const { return failed_; }

  FaultFileSystem inner;

private:
  class Forwarding : public ForwardingFile {
  public:
    Forwarding(ReadFailingFileSystem& fs, std::unique_ptr<File> inner)
      : ForwardingFile(std::move(inner)), fs_(fs) {}
    Status read(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
      if (fs_.readsToFailure_ > 0 && --fs_.readsToFailure_ == 0) {
        fs_.failed_ = true;
        *got = 0;
        return Status::fromErrno(EIO);
      }
      return ForwardingFile::read(o, b, n, got);
    }

  private:
    ReadFailingFileSystem& fs_;
  };

  std::unique_ptr<File> wrap(std::unique_ptr<File> file) override {
    return std::make_unique<Forwarding>(*this, std::move(file));
  }

  int readsToFailure_ = 0;
  bool failed_ = false;
};

// Data records by record number: the table's live records.
using Live = std::map<std::string, std::string>;

enum class Op { Add, Put, Delete };
enum class Fault { Read, Write };

struct Outcome {
  bool faultHit = false;
  bool opOk = false, commitOk = false;
  Live durable;  // the data records of the file as reopened
};

class TableFailure : public ::testing::Test {
protected:
  void SetUp() override {
    // Without a cache every page an operation needs is read from the file: each read can fail.
    cacheBytes_ = PageStore::setCacheBytes(0);
    PageStore* s = nullptr;
    ASSERT_EQ(PageStore::open(path_, OpenMode(0x22), true, &s, &fs_).code, 0);
    ASSERT_EQ(Table::create(*s, "UNNAMED", desc_).code, 0);
    ASSERT_EQ(s->endAccess().code, 0);
    // Another table of the file, for the transaction's earlier add: its records lie apart from
    // the ones the operation reads.
    ASSERT_EQ(Table::create(*s, "OTHER", desc_).code, 0);
    ASSERT_EQ(s->endAccess().code, 0);
    std::unique_ptr<Table> t;
    ASSERT_EQ(Table::open(*s, "UNNAMED", &desc_, t).code, 0);
    // Enough films for a tree of many pages, so that an operation in a transaction reads pages
    // the earlier add did not bring in.
    std::vector<std::string> titles{"Alien", "Brazil", "Casablanca"};
    for (int i = 0; i < kMore; ++i) titles.push_back("Film " + std::to_string(100 + i));
    for (const std::string& title : titles) {
      ASSERT_EQ(t->add(film(title, "")).code, 0);
      if (title == "Brazil") brazil_ = t->pointer();
    }
    ASSERT_EQ(s->endAccess().code, 0);
    t.reset();
    ASSERT_EQ(s->close().code, 0);
    image_ = fs_.inner.contents(path_);
  }
  void TearDown() override { PageStore::setCacheBytes(cacheBytes_); }

  std::vector<std::uint8_t> film(const std::string& title, const std::string& rating) const {
    auto r = testing::blankCatalogueRecord(desc_);
    testing::setText(desc_, r, 0, title);
    testing::setText(desc_, r, 14, title + " Director");
    testing::setText(desc_, r, 15, rating);
    return r;
  }

  // The data records of every table of the file.
  static Live dataRecords(PageStore& s) {
    Live out;
    for (auto& [key, data] : testing::allRecords(s))
      if (key.size() == 9 && static_cast<std::uint8_t>(key[4]) == KindData) out[key] = data;
    return out;
  }

  // From the file made by SetUp: in a transaction, first an add of "Dune"; then the operation
  // (add "Eraserhead", rating "R" for Brazil, delete Brazil) with the n-th read or write after
  // its start failing (n = 0: none); then the commit. The file is then checked and read back.
  Outcome run(Op op, bool transaction, Fault fault, int n, bool doOp = true) {
    Outcome out;
    fs_.inner.setContents(path_, image_);
    PageStore* s = nullptr;
    EXPECT_EQ(PageStore::open(path_, OpenMode(0x22), false, &s, &fs_).code, 0);
    if (!s) return out;
    {
      std::unique_ptr<Table> t, other;
      EXPECT_EQ(Table::open(*s, "UNNAMED", &desc_, t).code, 0);
      EXPECT_EQ(Table::open(*s, "OTHER", &desc_, other).code, 0);
      if (!t || !other) return out;
      std::vector<std::uint8_t> buffer(desc_.recordLength);
      if (op != Op::Add) {
        EXPECT_EQ(t->get(brazil_, buffer).code, 0);
      }
      EXPECT_EQ(s->endAccess().code, 0);
      if (transaction) {
        EXPECT_EQ(other->add(film("Dune", "")).code, 0);
      }
      const std::uint64_t writes = fs_.inner.writes();
      if (fault == Fault::Read) fs_.failReadAfter(n);
      if (fault == Fault::Write && n > 0) fs_.inner.failWriteAt(writes + n, ENOSPC);
      out.opOk = true;
      if (doOp) {
        switch (op) {
        case Op::Add: out.opOk = t->add(film("Eraserhead", "")).ok(); break;
        case Op::Put: out.opOk = t->put(film("Brazil", "R")).ok(); break;
        case Op::Delete: out.opOk = t->erase().ok(); break;
        }
      }
      out.commitOk = s->endAccess().ok();
      out.faultHit = fault == Fault::Read ? fs_.failed()
                                          : n > 0 && fs_.inner.writes() >= writes + std::uint64_t(n);
      fs_.failReadAfter(0);
      fs_.inner.failWriteAt(0, 0);
      t.reset();
      other.reset();
      s->close();
    }
    const VerifyReport report = verifyPath(fs_.inner, path_);
    EXPECT_TRUE(report.status.ok()) << report.message;
    EXPECT_EQ(PageStore::open(path_, OpenMode(0x22), false, &s, &fs_).code, 0);
    for (const char* name : {"UNNAMED", "OTHER"}) {
      std::unique_ptr<Table> t;
      EXPECT_EQ(Table::open(*s, name, &desc_, t).code, 0);
      if (!t) continue;
      std::vector<std::string> faults, notes;
      checkTable(*t, faults, notes);
      EXPECT_EQ(faults, std::vector<std::string>{}) << name;
    }
    out.durable = dataRecords(*s);
    EXPECT_EQ(s->close().code, 0);
    return out;
  }

  static constexpr int kMore = 10;
  const TableDescription desc_ = testing::catalogueDescription();
  std::uint32_t brazil_ = 0;
  ReadFailingFileSystem fs_;
  std::string path_ = "/mem/failing.flm";
  std::vector<std::uint8_t> image_;
  std::size_t cacheBytes_ = 0;
};

struct Case {
  const char* name;
  Op op;
  bool transaction;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TableFailureCase : public TableFailure, public ::testing::WithParamInterface<Case> {};

// Each read (or each write) after the operation's start fails in turn, until the operation and
// its commit meet none. After every failure the file verifies, the tables check, and the records
// are those from before the operation or after it: in a transaction, a commit that reports
// success holds the earlier add too; one that fails leaves the file as it was before the
// transaction. A failed operation never leaves a part of its changes behind.
TEST_P(TableFailureCase, AnOperationThatFailsHalfWayLeavesTheTableAsBeforeIt) {
  const Case& c = GetParam();
  const Live initial = run(c.op, false, c.fault, 0, false).durable;
  const Live before = run(c.op, c.transaction, c.fault, 0, false).durable;
  const Live after = run(c.op, c.transaction, c.fault, 0).durable;
  ASSERT_EQ(initial.size(), 3u + kMore);
  ASSERT_NE(after, before);
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("fault " + std::to_string(n));
    ASSERT_LT(n, 5000) << "the fault is never past";
    const Outcome o = run(c.op, c.transaction, c.fault, n);
    if (!o.faultHit) {
      EXPECT_TRUE(o.opOk && o.commitOk);
      EXPECT_EQ(o.durable, after);
      break;
    }
    if (!o.opOk || !o.commitOk) ++failures;
    if (!c.transaction) {
      EXPECT_EQ(o.durable, o.opOk && o.commitOk ? after : initial);
    } else if (o.commitOk) {
      EXPECT_EQ(o.durable, o.opOk ? after : before);
    } else {
      EXPECT_EQ(o.durable, initial);
    }
  }
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
  Operations, TableFailureCase,
  ::testing::Values(Case{"AddReads", Op::Add, false, Fault::Read},
                    Case{"AddReadsInTransaction", Op::Add, true, Fault::Read},
                    Case{"PutReads", Op::Put, false, Fault::Read},
                    Case{"PutReadsInTransaction", Op::Put, true, Fault::Read},
                    Case{"DeleteReads", Op::Delete, false, Fault::Read},
                    Case{"DeleteReadsInTransaction", Op::Delete, true, Fault::Read},
                    Case{"AddWrites", Op::Add, false, Fault::Write},
                    Case{"AddWritesInTransaction", Op::Add, true, Fault::Write},
                    Case{"PutWrites", Op::Put, false, Fault::Write},
                    Case{"PutWritesInTransaction", Op::Put, true, Fault::Write},
                    Case{"DeleteWrites", Op::Delete, false, Fault::Write},
                    Case{"DeleteWritesInTransaction", Op::Delete, true, Fault::Write}),
  [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace store
