// Crash safety of the commit: a crash at every single write point (writes not yet synced lost,
// kept, or kept at random), and a failing write or sync at every point, must leave after
// reopening by a writer exactly the old or exactly the new contents and a valid file; a commit
// that reported success must leave the new contents.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

using testing::Model;
using Changes = std::function<void(PageStore*, Model*)>;
const char* const kPath = "crash.flm";
constexpr std::uint32_t kBaseRecords = 260;

std::string recordFor(const std::string& key, std::mt19937& rng) {
  return testing::catalogueRecord(key, key.size() + 40 + rng() % 400, rng);
}

// A file of kBaseRecords records over two levels, closed cleanly.
std::vector<std::uint8_t> baseFile(Model* model) {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  EXPECT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), true, &s, &fs));
  std::mt19937 rng(42);
  for (std::uint32_t i = 0; i < kBaseRecords; ++i) {
    std::string key = testing::numberKey(1, 3, i * 7);
    std::string rec = recordFor(key, rng);
    EXPECT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*model)[key] = rec;
  }
  EXPECT_STORE_OK(s->close());
  return fs.contents(kPath);
}

// Changes all over the file: pages before the old end change, so the commit journals.
void journalingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(5);
  for (std::uint32_t i = 0; i < kBaseRecords; i += 9) {
    std::string key = testing::numberKey(1, 3, i * 7);
    if (i % 2) {
      ASSERT_STORE_OK(s->remove(key));
      m->erase(key);
    } else {
      std::string rec = recordFor(key, rng);
      ASSERT_STORE_OK(s->update(rec, std::uint16_t(key.size())));
      (*m)[key] = rec;
    }
  }
  for (std::uint32_t i = 0; i < 40; ++i) {
    std::string key = testing::numberKey(1, 3, i * 7 * 7 + 3);
    std::string rec = recordFor(key, rng);
    ASSERT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*m)[key] = rec;
  }
  std::uint32_t n;
  ASSERT_STORE_OK(s->newNumber(&n));
}

// The first commit of a zero-length file: every page is new, so the commit only appends.
void appendingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(6);
  for (std::uint32_t i = 0; i < 100; ++i) {
    std::string key = testing::numberKey(2, 1, i);
    std::string rec = recordFor(key, rng);
    ASSERT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*m)[key] = rec;
  }
}

// Records of random bytes, which take as much room in their pages as they are long.
std::string randomRecordFor(const std::string& key, std::mt19937& rng) {
  std::string rec = key;
  const std::size_t length = 200 + rng() % 400;
  while (rec.size() < length) rec.push_back(char(rng()));
  return rec;
}

// A file of about 160 KB of such records, closed cleanly.
constexpr std::uint32_t kRandomRecords = 400;
std::vector<std::uint8_t> randomFile(Model* model) {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  EXPECT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), true, &s, &fs));
  std::mt19937 rng(45);
  for (std::uint32_t i = 0; i < kRandomRecords; ++i) {
    std::string key = testing::numberKey(1, 3, i);
    std::string rec = randomRecordFor(key, rng);
    EXPECT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*model)[key] = rec;
  }
  EXPECT_STORE_OK(s->close());
  return fs.contents(kPath);
}

// Every record of that file rewritten: nearly every page changes, so that the journal and the
// runs of pages put home from it are longer than one write takes.
void rewritingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(9);
  for (std::uint32_t i = 0; i < kRandomRecords; ++i) {
    std::string key = testing::numberKey(1, 3, i);
    std::string rec = randomRecordFor(key, rng);
    ASSERT_STORE_OK(s->update(rec, std::uint16_t(key.size())));
    (*m)[key] = rec;
  }
}

// The first commit of a zero-length file, its pages several times what one write takes.
void longAppendingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(10);
  for (std::uint32_t i = 0; i < kRandomRecords; ++i) {
    std::string key = testing::numberKey(2, 1, i);
    std::string rec = randomRecordFor(key, rng);
    ASSERT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*m)[key] = rec;
  }
}

// A file of large records, a page each (classes 30 to 47), over two levels, closed cleanly.
std::vector<std::uint8_t> largePagesFile(Model* model) {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  EXPECT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), true, &s, &fs));
  std::mt19937 rng(43);
  for (std::uint32_t i = 0; i < 40; ++i) {
    std::string key = testing::numberKey(1, 3, i);
    std::string rec = key;
    const std::size_t random = i % 3 == 0 ? 12000 : i % 3 == 1 ? 9000 : 7600;
    for (std::size_t b = 0; b < random; ++b) rec.push_back(char(rng()));
    EXPECT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*model)[key] = rec;
  }
  EXPECT_STORE_OK(s->close());
  return fs.contents(kPath);
}

// Sorted runs of small records, as a key's build hands them over, filling leaves of low classes
// in one commit: every region of the large pages rises above them.
void fillingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(7);
  for (std::uint32_t table = 2; table < 5; ++table) {
    std::vector<std::string> run;
    for (std::uint32_t i = 0; i < 300; ++i) {
      std::string key = testing::numberKey(table, 1, i);
      run.push_back(testing::catalogueRecord(key, key.size() + 20 * table + 100, rng));
      (*m)[key] = run.back();
    }
    std::vector<PageStore::SortedRecord> records;
    for (const std::string& r : run) records.push_back({r, 9});
    ASSERT_STORE_OK(s->insertSorted(records));
  }
}

// A file laid out as a catalogue: entries whose data records take a page each (long, mostly
// blanks), twenty keys of small entries, one per entry each (a table number of its own stands
// for each key here, the entries spread over its leaves), and a counter; closed cleanly.
constexpr std::uint32_t kEntries = 120;
constexpr std::uint32_t kKeys = 20;

std::string counterRecord(std::uint32_t count) {
  return testing::numberKey(1, 1, 0) + std::to_string(count);
}

std::string keyEntryKey(std::uint32_t key, std::uint32_t entry) {
  return testing::numberKey(2 + key, 1, ((entry * 7919 + key * 31) % 997) * 1024 + entry);
}

void addEntry(PageStore* s, Model* m, std::uint32_t entry, std::mt19937& rng) {
  const std::string data = testing::numberKey(1, 2, entry);
  const std::string record = testing::catalogueRecord(data, 14000, rng);
  ASSERT_STORE_OK(s->insert(record, std::uint16_t(data.size())));
  (*m)[data] = record;
  for (std::uint32_t k = 0; k < kKeys; ++k) {
    const std::string key = keyEntryKey(k, entry);
    const std::string e = key + std::string(10 + rng() % 20, char('a' + k));
    ASSERT_STORE_OK(s->insert(e, std::uint16_t(key.size())));
    (*m)[key] = e;
  }
}

std::vector<std::uint8_t> catalogueFile(Model* model) {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  EXPECT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), true, &s, &fs));
  std::mt19937 rng(44);
  for (std::uint32_t i = 0; i < kEntries; ++i) addEntry(s, model, i, rng);
  const std::string counter = counterRecord(kEntries);
  EXPECT_STORE_OK(s->insert(counter, 9));
  (*model)[counter.substr(0, 9)] = counter;
  EXPECT_STORE_OK(s->close());
  return fs.contents(kPath);
}

// An entry saved as a new version, as the catalogue does it in one transaction: the shown
// version's data record rewritten in place (marked dead), the new version's data record (a new
// page) with its twenty key entries, each into a leaf of its own key, and the counter.
void savingChanges(PageStore* s, Model* m) {
  std::mt19937 rng(8);
  const std::string shown = testing::numberKey(1, 2, kEntries / 2);
  std::string dead = m->at(shown);
  dead[9] = dead[9] == '*' ? '-' : '*';
  ASSERT_STORE_OK(s->update(dead, 9));
  (*m)[shown] = dead;
  ASSERT_NO_FATAL_FAILURE(addEntry(s, m, kEntries, rng));
  const std::string counter = counterRecord(kEntries + 1);
  ASSERT_STORE_OK(s->update(counter, 9));
  (*m)[counter.substr(0, 9)] = counter;
}

struct Scenario {
  const char* name;
  std::vector<std::uint8_t> (*base)(Model*);  // the file to start from, else a zero-length one
  void (*changes)(PageStore*, Model*);
};

const Scenario kScenarios[] = {
  {"journaling", baseFile, journalingChanges},
  {"appending", nullptr, appendingChanges},
  {"filling_below_large_pages", largePagesFile, fillingChanges},
  {"saving_a_new_version", catalogueFile, savingChanges},
  {"rewriting_every_record", randomFile, rewritingChanges},
  {"appending_more_than_a_write_takes", nullptr, longAppendingChanges},
};

class CrashTest : public ::testing::TestWithParam<Scenario> {
protected:
  void SetUp() override {
    if (GetParam().base) {
      base_ = GetParam().base(&oldModel_);
      ASSERT_GE(testing::pagesOf(base_).at(0).level, 1) << "the base file has an index level";
    }
    newModel_ = oldModel_;
    // A run without faults: the new contents and the number of writes of open + change + commit.
    FaultFileSystem fs;
    fs.setContents(kPath, base_);
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    GetParam().changes(s, &newModel_);
    const std::uint64_t writesBefore = fs.writes();
    const std::uint64_t imagesBefore = s->stats().pageWrites;
    ASSERT_STORE_OK(s->endAccess());
    writes_ = fs.writes();
    syncs_ = fs.syncs();
    // The commit writes runs of pages in one write each, so some writes below tear runs.
    EXPECT_LT(writes_ - writesBefore, s->stats().pageWrites - imagesBefore);
    s->discard();
    ASSERT_GT(writes_, 3u);
  }

  // Opens the file as a writer (applying any journal), compares, closes and verifies.
  // Returns 0 for the old contents, 1 for the new.
  int outcome(FaultFileSystem& fs) {
    PageStore* s = nullptr;
    Status st = PageStore::open(kPath, OpenMode(0x22), false, &s, &fs);
    EXPECT_TRUE(st.ok()) << testing::statusText(st);
    if (!st.ok()) return -1;
    Model got;
    // A zero-length file (the appending case crashed before anything stuck) needs write access.
    st = s->beginAccess(true);
    if (st.ok()) st = testing::scanAll(s, &got);
    EXPECT_TRUE(st.ok()) << testing::statusText(st);
    EXPECT_STORE_OK(s->close());
    VerifyReport r = verifyPath(fs, kPath);
    EXPECT_TRUE(r.status.ok()) << testing::statusText(r.status) << " " << r.message;
    if (got == newModel_) return 1;
    if (got == oldModel_) return 0;
    ADD_FAILURE() << "neither the old nor the new contents: " << got.size() << " records";
    return -1;
  }

  std::vector<std::uint8_t> base_;
  Model oldModel_, newModel_;
  std::uint64_t writes_ = 0, syncs_ = 0;
};

TEST_P(CrashTest, CrashAtEveryWriteLeavesOldOrNew) {
  const FaultFileSystem::CrashMode modes[] = {FaultFileSystem::CrashMode::LoseUnsynced,
                                              FaultFileSystem::CrashMode::KeepAll,
                                              FaultFileSystem::CrashMode::KeepRandom};
  for (auto mode : modes) {
    int seen[2] = {0, 0};
    bool journalLeftPending = false;
    for (std::uint64_t n = 1; n <= writes_; ++n) {
      SCOPED_TRACE("crash mode " + std::to_string(int(mode)) + " at write " + std::to_string(n));
      FaultFileSystem fs;
      fs.setContents(kPath, base_);
      fs.crashAtWrite(n, mode, std::uint32_t(n * 31 + 7));
      PageStore* s = nullptr;
      ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
      Model scratch = oldModel_;
      GetParam().changes(s, &scratch);
      Status committed = s->endAccess();
      ASSERT_TRUE(fs.crashed());
      s->discard();
      fs.revive();
      auto after = fs.contents(kPath);
      if (after.size() >= kHeaderSize && testing::headerOf(after).journalPending())
        journalLeftPending = true;
      int o = outcome(fs);
      if (o < 0) return;
      ++seen[o];
      if (committed.ok()) EXPECT_EQ(o, 1) << "a commit that reported success must hold";
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    if (mode == FaultFileSystem::CrashMode::LoseUnsynced && GetParam().base)
      EXPECT_TRUE(journalLeftPending) << "some crash should fall between the two phases";
  }
}

TEST_P(CrashTest, FailedWriteInPhaseOneKeepsOldStateAndReportsIt) {
  struct Fault {
    const char* name;
    int err;  // 0: a short write
    Status expected;
  };
  // The system's errors are reported as themselves (90 with the errno), a short write as 5.
  const Fault faults[] = {{"EIO", EIO, Status{FileSystemError, CheckNone, EIO}},
                          {"ENOSPC", ENOSPC, Status{FileSystemError, CheckNone, ENOSPC}},
                          {"short", 0, Status::error(AccessDenied)}};
  for (const auto& f : faults) {
    int failures = 0;
    for (std::uint64_t n = 1; n <= writes_; ++n) {
      SCOPED_TRACE(std::string(f.name) + " at write " + std::to_string(n));
      FaultFileSystem fs;
      fs.setContents(kPath, base_);
      if (f.err)
        fs.failWriteAt(n, f.err);
      else
        fs.shortWriteAt(n);
      PageStore* s = nullptr;
      ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
      Model scratch = oldModel_;
      GetParam().changes(s, &scratch);
      Status st = s->endAccess();
      EXPECT_FALSE(s->changed()) << "a failed commit abandons the changes";
      s->discard();
      int o = outcome(fs);
      if (st.ok()) {
        EXPECT_EQ(o, 1);  // the failure fell into phase two: the journal repairs it
      } else {
        // A reported failure leaves the old state (the header is put back when its own write
        // fails).
        ++failures;
        EXPECT_EQ(st, f.expected);
        EXPECT_EQ(o, 0);
      }
    }
    EXPECT_GT(failures, 1);
  }
}

TEST_P(CrashTest, FailedSyncNeverLosesTheOldState) {
  int failures = 0;
  for (std::uint64_t n = 1; n <= syncs_; ++n) {
    SCOPED_TRACE("sync " + std::to_string(n));
    FaultFileSystem fs;
    fs.setContents(kPath, base_);
    fs.failSyncAt(n, EIO);
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    Model scratch = oldModel_;
    GetParam().changes(s, &scratch);
    Status st = s->endAccess();
    s->discard();
    int o = outcome(fs);
    if (st.ok()) EXPECT_EQ(o, 1);
    if (!st.ok()) {
      ++failures;
      EXPECT_EQ(st, (Status{FileSystemError, CheckNone, EIO}));
      EXPECT_GE(o, 0);
    }
  }
  EXPECT_GT(failures, 0) << "a failed flush before the commit point is reported";
}

INSTANTIATE_TEST_SUITE_P(Commits, CrashTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// The saving scenario is shaped as a save is: pages before the old end change, so that they go
// through the journal (written twice), and the new version's page makes regions above its own
// rise, their moved pages and the parents pointing at them changed in the same commit.
TEST(CrashScenarioTest, SavingANewVersionJournalsPagesAndRaisesRegions) {
  Model model;
  const std::vector<std::uint8_t> base = catalogueFile(&model);
  FaultFileSystem fs;
  fs.setContents(kPath, base);
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
  ASSERT_NO_FATAL_FAILURE(savingChanges(s, &model));
  const std::size_t changed = s->stats().changedPages;
  const std::uint64_t imagesBefore = s->stats().pageWrites;
  ASSERT_STORE_OK(s->endAccess());
  EXPECT_GT(s->stats().pageWrites - imagesBefore, changed) << "pages went through the journal";
  ASSERT_STORE_OK(s->close());
  const FileHeader before = testing::headerOf(base);
  const FileHeader after = testing::headerOf(fs.contents(kPath));
  int risen = 0;
  for (int c = 1; c <= kClasses; ++c)
    if (before.start[c] != before.end[c] && after.start[c] > before.start[c]) ++risen;
  EXPECT_GE(risen, 1) << "no region rose";
  testing::expectVerified(fs, kPath);
  ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
  testing::expectContents(s, model);
  ASSERT_STORE_OK(s->close());
}

// Records every write made to the files of an in-memory file system: where and how long.
class WriteLog : public ForwardingFileSystem {
public:
  WriteLog() : ForwardingFileSystem(inner) {}
  struct Write {
    std::uint64_t offset;
    std::size_t length;
  };
  FaultFileSystem inner;
  std::vector<Write> writes;

private:
  class Logged : public ForwardingFile {
  public:
    Logged(std::unique_ptr<File> file, std::vector<Write>* writes)
      : ForwardingFile(std::move(file)), writes_(writes) {}
    Status write(std::uint64_t offset, const void* buf, std::size_t n) override {
      writes_->push_back({offset, n});
      return ForwardingFile::write(offset, buf, n);
    }

  private:
    std::vector<Write>* writes_;
  };
  std::unique_ptr<File> wrap(std::unique_ptr<File> file) override {
    return std::make_unique<Logged>(std::move(file), &writes);
  }
};

// Pages that follow each other in the file go in runs of at most 64 KiB a write: in phase one
// (new pages put home, and the journal) and in phase two (the journal's pages put home). Each
// run but the last of a stretch of pages stops only where the next page would not fit.
TEST(CommitWritesTest, RunsOfPagesGoInWritesOfAtMost64KiB) {
  constexpr std::size_t kRun = 64 * 1024;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> (*base)(Model*);
    void (*changes)(PageStore*, Model*);
  };
  const Case cases[] = {
    {"first commit of a new file", nullptr, longAppendingChanges},
    {"a journaled commit", randomFile, rewritingChanges},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model;
    WriteLog fs;
    fs.inner.setContents(kPath, c.base ? c.base(&model) : std::vector<std::uint8_t>{});
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    ASSERT_NO_FATAL_FAILURE(c.changes(s, &model));
    fs.writes.clear();
    ASSERT_STORE_OK(s->endAccess());
    std::size_t pageBytes = 0;
    std::size_t runs = 0;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < fs.writes.size(); ++i) {
      const WriteLog::Write& w = fs.writes[i];
      EXPECT_LE(w.length, kRun) << "write " << i << " at " << w.offset;
      if (w.offset == 0) continue;  // a header
      pageBytes += w.length;
      longest = std::max(longest, w.length);
      ++runs;
      // A write followed by one that goes on where it ends was stopped by the bound.
      const bool continued =
        i + 1 < fs.writes.size() && fs.writes[i + 1].offset == w.offset + w.length;
      if (continued) {
        EXPECT_GT(w.length + kMaxImageSize, kRun) << "write " << i << " stopped early";
      }
    }
    EXPECT_GT(pageBytes, 2 * kRun) << "the commit is long enough to need several writes";
    EXPECT_GT(longest + kMaxImageSize, kRun) << "runs are still written whole up to the bound";
    EXPECT_LT(runs * 4, pageBytes / 256) << "far fewer writes than pages";
    ASSERT_STORE_OK(s->close());
    testing::expectVerified(fs.inner, kPath);
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    testing::expectContents(s, model);
    ASSERT_STORE_OK(s->close());
  }
}

// A crash just after the commit point: the header points at a complete journal; a reader reads
// through it, and the next writer applies it and ends with both journal fields at the data end.
TEST(CrashJournalTest, ReaderReadsThroughJournalAndWriterApplies) {
  Model oldModel;
  auto base = baseFile(&oldModel);
  Model newModel = oldModel;
  // Find the write that starts phase two: the first one after which the header at 0 points
  // at a journal.
  for (std::uint64_t n = 1; n < 200; ++n) {
    FaultFileSystem fs;
    fs.setContents(kPath, base);
    fs.crashAtWrite(n, FaultFileSystem::CrashMode::LoseUnsynced);
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    Model scratch = oldModel;
    journalingChanges(s, &scratch);
    s->endAccess();
    s->discard();
    fs.revive();
    FileHeader h = testing::headerOf(fs.contents(kPath));
    if (!h.journalPending()) continue;
    // A journal cut short is not applied: reader and writer keep to the old state.
    {
      auto cut = fs.contents(kPath);
      cut.resize(h.journalEnd - 256);
      FaultFileSystem other;
      other.setContents(kPath, cut);
      PageStore* r = nullptr;
      ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x40), false, &r, &other));
      Model got;
      ASSERT_STORE_OK(testing::scanAll(r, &got));
      EXPECT_EQ(got, oldModel);
      r->discard();
      ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &r, &other));
      ASSERT_STORE_OK(testing::scanAll(r, &got));
      EXPECT_EQ(got, oldModel);
      ASSERT_STORE_OK(r->close());
      EXPECT_FALSE(testing::headerOf(other.contents(kPath)).journalPending());
      testing::expectVerified(other, kPath);
    }
    // A reader (read only, shared) sees the new contents through the journal, changing nothing.
    auto before = fs.contents(kPath);
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x40), false, &s, &fs));
    Model got;
    ASSERT_STORE_OK(testing::scanAll(s, &got));
    EXPECT_EQ(got, scratch);
    ASSERT_STORE_OK(s->close());
    EXPECT_EQ(fs.contents(kPath), before);
    // The writer applies the journal.
    ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
    ASSERT_STORE_OK(testing::scanAll(s, &got));
    EXPECT_EQ(got, scratch);
    FileHeader applied = testing::headerOf(fs.contents(kPath));
    EXPECT_FALSE(applied.journalPending());
    EXPECT_EQ(applied.journalStart, applied.dataEnd());
    ASSERT_STORE_OK(s->close());
    testing::expectVerified(fs, kPath);
    return;
  }
  FAIL() << "no crash point left a pending journal";
}

}  // namespace
}  // namespace store
