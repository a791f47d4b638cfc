// The page store on in-memory files: the first file, splits, region moves, deletes, limits,
// searches, numbers, cursors, sharing one store per path and the cache bound.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

using testing::expectContents;
using testing::headerOf;
using testing::leavesOf;
using testing::Model;
using testing::pagesOf;
using testing::regionPages;

std::string randomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (auto& ch : s) ch = char(rng());
  return s;
}

class PageStoreTest : public ::testing::Test {
protected:
  void SetUp() override { fs_.setContents(path_, {}); }
  void TearDown() override {
    if (store_) store_->discard();
  }

  void open(std::uint8_t mode = 0x22) {
    Status st = PageStore::open(path_, OpenMode(mode), false, &store_, &fs_);
    ASSERT_TRUE(st.ok()) << testing::statusText(st);
  }
  void close() {
    ASSERT_STORE_OK(store_->close());
    store_ = nullptr;
  }
  void reopen() {
    close();
    open();
  }
  // Inserts key + data and keeps the model in step.
  void put(const std::string& key, const std::string& data) {
    ASSERT_STORE_OK(store_->insert(key + data, std::uint16_t(key.size())));
    model_[key] = key + data;
  }
  void erase(const std::string& key) {
    ASSERT_STORE_OK(store_->remove(key));
    model_.erase(key);
  }
  void commit() { ASSERT_STORE_OK(store_->endAccess()); }
  std::vector<std::uint8_t> bytes() { return fs_.contents(path_); }

  FaultFileSystem fs_;
  std::string path_ = "cat.flm";
  PageStore* store_ = nullptr;
  Model model_;
};

TEST_F(PageStoreTest, FirstInsertIntoEmptyFileMakesHeaderAndOneLeaf) {
  open();
  put("k", "data");
  commit();
  close();
  auto b = bytes();
  ASSERT_EQ(b.size(), 512u + 256u);
  FileHeader h = headerOf(b);
  EXPECT_EQ(h.root, 0);
  EXPECT_EQ(h.start[1], 0u);
  EXPECT_EQ(h.end[1], 1u);
  for (int c = 2; c <= kClasses; ++c) EXPECT_EQ(h.start[c], h.end[c]);
  EXPECT_EQ(h.journalStart, 0x300u);
  EXPECT_EQ(h.journalEnd, 0x300u);
  auto pages = pagesOf(b);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].level, 0);
  ASSERT_EQ(pages[0].records.size(), 2u);
  EXPECT_EQ(pages[0].records[0].bytes, "");
  EXPECT_EQ(pages[0].records[1].bytes, "kdata");
  EXPECT_EQ(pages[0].records[1].keyLength, 1);
  testing::expectVerified(fs_, path_);
}

struct HeaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int openCode;
};

TEST_F(PageStoreTest, HeaderCheckRefusesShortAndForeignFiles) {
  std::vector<std::uint8_t> withMagic(512, 0);
  std::memcpy(withMagic.data() + 0x0E, "qUiL", 4);
  withMagic[4] = 0x00;
  withMagic[5] = 0x02;
  withMagic[6] = withMagic[10] = 0x00;
  withMagic[7] = withMagic[11] = 0x02;  // journal fields 0x200
  const HeaderCase cases[] = {
    {"empty", {}, 0},
    {"100 bytes", std::vector<std::uint8_t>(100, 0), InvalidDataFile},
    {"512 zero bytes", std::vector<std::uint8_t>(512, 0), InvalidDataFile},
    {"512 bytes of text", std::vector<std::uint8_t>(512, 'x'), InvalidDataFile},
    {"empty store header", withMagic, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.setContents(path_, c.bytes);
    PageStore* s = nullptr;
    Status st = PageStore::open(path_, OpenMode(0x22), false, &s, &fs_);
    EXPECT_EQ(st.code, c.openCode);
    if (!st.ok()) continue;
    bool found = true;
    // The first look into an empty tree needs write access.
    Status read = s->findNext("", &found);
    EXPECT_EQ(read, Status::corrupt(CheckEmptyTreeReadMode));
    s->endAccess();
    EXPECT_STORE_OK(s->insert("abc", 3));
    EXPECT_STORE_OK(s->endAccess());
    EXPECT_STORE_OK(s->findExact("abc", &found));
    EXPECT_TRUE(found);
    EXPECT_STORE_OK(s->close());
    testing::expectVerified(fs_, path_);
  }
}

TEST_F(PageStoreTest, RootLeafSplitsAt21RecordsIntoLevelOneIndex) {
  open();
  std::mt19937 rng(7);
  for (int i = 0; i < 19; ++i) put("key" + std::to_string(100 + i), randomBytes(rng, 200));
  commit();
  ASSERT_EQ(pagesOf(bytes()).size(), 1u) << "20 records stay in the root";
  put("key200", randomBytes(rng, 200));  // 21 records with the empty-key record, > 4096 bytes
  commit();
  close();
  auto pages = pagesOf(bytes());
  ASSERT_EQ(pages.size(), 3u);
  const auto& root = pages[0];
  EXPECT_EQ(root.level, 1);
  ASSERT_EQ(root.records.size(), 2u);
  EXPECT_EQ(root.records[0].bytes, "") << "leftmost index entry has the empty key";
  EXPECT_EQ(pages[1].records.size(), 10u);
  EXPECT_EQ(pages[2].records.size(), 11u);
  EXPECT_EQ(root.records[1].bytes, pages[2].records[0].key());
  testing::expectVerified(fs_, path_);
  open();
  expectContents(store_, model_);
}

// Builds leaves of about 3 KB, then cuts them down so that several lie in region 3.
TEST_F(PageStoreTest, PageShrinkingFromClass3To1MovesAndRegion3StaysDense) {
  open();
  std::mt19937 rng(11);
  for (int i = 0; i < 200; ++i) put("k" + std::to_string(1000 + i), randomBytes(rng, 150));
  commit();
  auto leaves = leavesOf(bytes());
  ASSERT_GE(leaves.size(), 6u);
  for (std::size_t l = 1; l < leaves.size(); ++l)
    for (std::size_t i = 4; i < leaves[l].records.size(); ++i)
      erase(std::string(leaves[l].records[i].key()));
  commit();
  testing::expectVerified(fs_, path_, false);
  auto before = bytes();
  FileHeader h = headerOf(before);
  ASSERT_GE(regionPages(h, 3), 3u);
  // A page of region 3 that is not its last one.
  std::uint32_t victim = h.start[3];
  std::string first;
  for (const auto& leaf : leavesOf(before))
    if (leaf.number == victim) first = std::string(leaf.records[0].key());
  ASSERT_FALSE(first.empty());
  const std::size_t region1 = regionPages(h, 1), region3 = regionPages(h, 3);
  for (const auto& leaf : leavesOf(before))
    if (leaf.number == victim)
      for (std::size_t i = 1; i < leaf.records.size(); ++i)
        erase(std::string(leaf.records[i].key()));
  commit();
  auto after = bytes();
  FileHeader g = headerOf(after);
  EXPECT_EQ(regionPages(g, 1), region1 + 1);
  EXPECT_EQ(regionPages(g, 3), region3 - 1);
  for (const auto& leaf : leavesOf(after)) {
    if (leaf.records[0].key() == first) { EXPECT_EQ(leaf.sizeClass, 1); }
  }
  // Region 3 is dense again: every slot holds a reachable page (the verifier counts them).
  close();
  testing::expectVerified(fs_, path_);
  open();
  expectContents(store_, model_);
}

TEST_F(PageStoreTest, DeletesFreePagesAndRenewIndexEntries) {
  open();
  std::mt19937 rng(5);
  for (int i = 0; i < 120; ++i) put("r" + std::to_string(1000 + i), randomBytes(rng, 200));
  commit();
  auto leaves = leavesOf(bytes());
  ASSERT_GE(leaves.size(), 4u);
  const std::size_t pagesBefore = pagesOf(bytes()).size();
  // Empty a middle leaf completely: its page is freed and its entry removed.
  for (const auto& r : leaves[2].records) erase(std::string(r.key()));
  // Delete the first record of the next leaf: its index entry takes the new first key.
  erase(std::string(leaves[3].records[0].key()));
  commit();
  auto pages = pagesOf(bytes());
  EXPECT_EQ(pages.size(), pagesBefore - 1);
  FileHeader h = headerOf(bytes());
  std::size_t slots = 0;
  for (int c = 1; c <= kClasses; ++c) slots += regionPages(h, c);
  EXPECT_EQ(slots, pages.size()) << "the freed slot left its region";
  bool renewed = false;
  for (const auto& p : pages)
    for (const auto& e : p.records)
      if (p.level == 1 && e.bytes == leaves[3].records[1].key()) renewed = true;
  EXPECT_TRUE(renewed);
  testing::expectVerified(fs_, path_, false);
  reopen();
  expectContents(store_, model_);
}

TEST_F(PageStoreTest, RecordLengthLimit) {
  open();
  std::string key = "big";
  std::string blanks(kMaxRecordLength - key.size(), ' ');
  EXPECT_EQ(store_->insert(key + blanks + " ", 3), Status::corrupt(CheckRecordTooLong));
  put(key, blanks);  // 15093 bytes
  commit();
  reopen();
  expectContents(store_, model_);
  // A record of the limit that cannot be compressed does not fit a page image: the commit fails
  // and the file keeps its state.
  std::mt19937 rng(3);
  std::string noise = randomBytes(rng, kMaxRecordLength - 5);
  for (std::size_t i = 3; i < noise.size(); ++i)
    if (noise[i] == noise[i - 1]) noise[i] = char(noise[i] + 1);
  ASSERT_STORE_OK(store_->insert("zzzzz" + noise, 5));
  EXPECT_EQ(store_->endAccess(), Status::corrupt(CheckImageTooLarge));
  reopen();
  expectContents(store_, model_);
}

TEST_F(PageStoreTest, SearchesAroundTheEnds) {
  open();
  put("b", "1");
  put("d", "2");
  put("f", "3");
  commit();
  struct Case {
    std::string key;
    bool exact;
    std::string next, previous;  // "" = none
  };
  const Case cases[] = {
    {"", true, "b1", ""},         {"a", false, "b1", ""},  {"b", true, "d2", ""},
    {"c", false, "d2", "b1"},     {"d", true, "f3", "b1"}, {"g", false, "", "f3"},
    {"b\x01", false, "d2", "b1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    bool found;
    std::string rec;
    EXPECT_STORE_OK(store_->findExact(c.key, &found, &rec));
    EXPECT_EQ(found, c.exact);
    EXPECT_STORE_OK(store_->findNext(c.key, &found, &rec));
    EXPECT_EQ(found ? rec : "", c.next);
    EXPECT_STORE_OK(store_->findPrevious(c.key, &found, &rec));
    EXPECT_EQ(found ? rec : "", c.previous);
  }
  // A shorter key sorts first on a common prefix; data bytes do not take part.
  EXPECT_LT(compareKeys("ab", "abc"), 0);
  EXPECT_GT(compareKeys("\xff", "\x01\x02"), 0);
}

TEST_F(PageStoreTest, NumbersAreIssuedBigEndianAndPersist) {
  open();
  std::uint32_t n = 0;
  ASSERT_STORE_OK(store_->newNumber(&n));
  EXPECT_EQ(n, 1u);
  ASSERT_STORE_OK(store_->newNumber(&n));
  EXPECT_EQ(n, 2u);
  ASSERT_STORE_OK(store_->setLastNumber(0x0000FFFF));
  ASSERT_STORE_OK(store_->newNumber(&n));
  EXPECT_EQ(n, 0x00010000u);
  commit();
  reopen();
  ASSERT_STORE_OK(store_->lastNumber(&n));
  EXPECT_EQ(n, 0x00010000u);
  auto b = bytes();
  EXPECT_EQ(b[0x14], 0x00);
  EXPECT_EQ(b[0x15], 0x01);
  EXPECT_EQ(b[0x16], 0x00);
  EXPECT_EQ(b[0x17], 0x00);
  ASSERT_STORE_OK(store_->setLastNumber(0xFDFFFFFF));
  EXPECT_EQ(store_->newNumber(&n), Status::corrupt(CheckNumbersExhausted));
  // The change counter grows with every commit.
  std::uint32_t before = headerOf(bytes()).changeCounter;
  put("x", "y");
  commit();
  EXPECT_GT(headerOf(bytes()).changeCounter, before);
}

TEST_F(PageStoreTest, CursorStepsAndSearchesAgainAfterChanges) {
  open();
  for (char c = 'a'; c <= 'j'; c += 2) put(std::string(1, c), "-");
  commit();
  StoreCursor cur(*store_);
  bool found;
  ASSERT_STORE_OK(cur.findExact("c", &found));
  ASSERT_TRUE(found);
  put("d", "+");  // lands right after the cursor on the same page
  ASSERT_STORE_OK(cur.next(&found));
  ASSERT_TRUE(found);
  EXPECT_EQ(cur.record(), "d+");
  erase("e");
  ASSERT_STORE_OK(cur.next(&found));
  ASSERT_TRUE(found);
  EXPECT_EQ(cur.key(), "g");
  erase("g");  // the cursor's own record goes; stepping goes on from its key
  ASSERT_STORE_OK(cur.previous(&found));
  ASSERT_TRUE(found);
  EXPECT_EQ(cur.key(), "d");
  ASSERT_STORE_OK(cur.findExact("a", &found));
  ASSERT_STORE_OK(cur.previous(&found));
  EXPECT_FALSE(found) << "the empty-key record is never reported";
  EXPECT_FALSE(cur.valid());
  commit();
  std::vector<std::string> back;
  ASSERT_STORE_OK(testing::scanBackwards(store_, &back));
  EXPECT_EQ(back, (std::vector<std::string>{"i", "d", "c", "a"}));
}

TEST_F(PageStoreTest, ChangesNeedWriteAccessAndMissingKeysAreInternalErrors) {
  open();
  put("a", "1");
  commit();
  EXPECT_EQ(store_->insert("a2", 1), Status::corrupt(CheckDuplicateInsert));
  EXPECT_EQ(store_->remove("zz"), Status::corrupt(CheckDeleteMissing));
  EXPECT_EQ(store_->remove(""), Status::corrupt(CheckDeleteMissing));
  EXPECT_EQ(store_->update("q1", 1), Status::corrupt(CheckDeleteMissing));
  EXPECT_EQ(store_->insert("ab", 3), Status::corrupt(CheckKeyLength));
  ASSERT_STORE_OK(store_->update("a-longer", 1));
  model_["a"] = "a-longer";
  commit();
  close();
  open(0x40);  // read only
  EXPECT_EQ(store_->insert("b2", 1).code, AccessDenied);
  expectContents(store_, model_);
}

TEST_F(PageStoreTest, OnePathSharesOneStore) {
  open();
  PageStore* second = nullptr;
  ASSERT_STORE_OK(PageStore::open(path_, OpenMode(0x22), false, &second, &fs_));
  EXPECT_EQ(second, store_);
  EXPECT_EQ(store_->useCount(), 2);
  put("a", "1");
  ASSERT_STORE_OK(second->close());  // commits, the store stays for the other user
  EXPECT_EQ(store_->useCount(), 1);
  bool found;
  ASSERT_STORE_OK(store_->findExact("a", &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(fs_.contents(path_).size(), 768u);
}

// A read run keeps a shared reader's slot from one access to the next, so that another opener
// cannot lock every reader slot (as its commit does) until the run ends, whatever ends it.
TEST_F(PageStoreTest, AReadRunKeepsItsSlotUntilItEnds) {
  open();
  put("a", "1");
  commit();
  close();
  using std::chrono::milliseconds;
  std::unique_ptr<File> other;
  ASSERT_EQ(fs_.open(path_, OpenMode(0x42), false, &other), 0);
  const auto slotsFree = [&] {
    if (!other->tryLock(kLockBase, 1023, LockKind::Exclusive).ok()) return false;
    other->unlock(kLockBase, 1023);
    return true;
  };
  const auto read = [&] {
    bool found = false;
    ASSERT_STORE_OK(store_->findExact("a", &found));
    ASSERT_TRUE(found);
    ASSERT_STORE_OK(store_->endAccess());
  };
  struct Case {
    const char* name;
    std::uint8_t mode;
    void (*end)(PageStore*);
  };
  const Case cases[] = {
    {"endReadRun", 0x40, [](PageStore* s) { s->endReadRun(); }},
    {"runs switched off", 0x40, [](PageStore* s) { s->setReadRuns(milliseconds(0)); }},
    {"a write access", 0x42,
     [](PageStore* s) {
       ASSERT_STORE_OK(s->insert("b2", 1));
       ASSERT_STORE_OK(s->remove("b"));
       ASSERT_STORE_OK(s->endAccess());
     }},
    {"close", 0x40, [](PageStore* s) { ASSERT_STORE_OK(s->close()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.mode);
    read();
    EXPECT_TRUE(slotsFree()) << "without runs every access releases its slot";
    store_->setReadRuns(std::chrono::hours(1));
    read();
    read();
    EXPECT_TRUE(store_->readRunKept());
    EXPECT_FALSE(slotsFree());
    c.end(store_);
    if (std::string_view(c.name) == "close") store_ = nullptr;
    EXPECT_TRUE(slotsFree());
    if (store_) {
      EXPECT_FALSE(store_->readRunKept());
      close();
    }
  }
  // A run that has lasted its time ends with the access that finds it over.
  open(0x40);
  store_->setReadRuns(milliseconds(50), milliseconds(0));
  read();
  std::this_thread::sleep_for(milliseconds(60));
  read();
  EXPECT_FALSE(store_->readRunKept());
  EXPECT_TRUE(slotsFree());
}

TEST_F(PageStoreTest, CacheStaysBoundedDuringScansOfLargeFiles) {
  // A bound far below the file's size (about 800 KB of records).
  constexpr std::size_t kBound = 64 * 1024;
  const testing::CacheBound bound(kBound);
  open();
  std::mt19937 rng(9);
  for (int i = 0; i < 3000; ++i) {
    put(testing::numberKey(1, 2, std::uint32_t(i)), randomBytes(rng, 250));
    if (i % 500 == 499) commit();
  }
  commit();
  reopen();
  StoreCursor cur(*store_);
  bool found;
  std::size_t most = 0, mostWithImages = 0, seen = 0;
  ASSERT_STORE_OK(cur.findNext("", &found));
  while (found) {
    ++seen;
    const PageStore::Stats s = store_->stats();
    most = std::max(most, s.cleanBytes);
    mostWithImages = std::max(mostWithImages, s.cleanBytes + s.keptImageBytes);
    ASSERT_STORE_OK(cur.next(&found));
  }
  EXPECT_EQ(seen, 3000u);
  EXPECT_GT(pagesOf(bytes()).size(), 200u);
  // The bound, plus the pages of one descent (a page costs at most 15 094 bytes), for the pages
  // and for the pages and the images kept of dropped ones together.
  EXPECT_LE(most, kBound + 4 * 15094);
  EXPECT_LE(mostWithImages, kBound + 4 * 15094);
  EXPECT_GT(store_->stats().keptImageBytes, 0u);
  // Random finds read each page at most once per search (one read per level when cold).
  std::uint64_t reads = store_->stats().pageReads;
  ASSERT_STORE_OK(store_->findExact(testing::numberKey(1, 2, 1234), &found));
  EXPECT_TRUE(found);
  EXPECT_LE(store_->stats().pageReads - reads, 3u);
}

TEST_F(PageStoreTest, AKeyWalkReadingEachRecordByItsNumberUnderASmallCache) {
  // As a table walks a key: a cursor steps over short entries, and each names a long record that
  // a search reads where it lies on its page. The bound is so small that leaves and index pages
  // of both parts of the tree leave the cache all the time, the root too, while records are
  // rewritten longer and shorter (pages split and merge, the tree grows a level); the pages and
  // children the searches remember must never be ones that left. Forward and back.
  constexpr std::size_t kBound = 12 * 1024;
  const testing::CacheBound bound(kBound);
  open();
  std::mt19937 rng(31);
  constexpr std::uint32_t kRecords = 600;
  for (std::uint32_t i = 0; i < kRecords; ++i) {
    put(testing::numberKey(1, 1, i), randomBytes(rng, 8));
    put(testing::numberKey(2, 0, i), randomBytes(rng, 500 + rng() % 3000));
  }
  commit();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool forward = round % 2 == 0;
    StoreCursor walk(*store_, /*copyRecords=*/false);
    bool found = false;
    if (forward)
      ASSERT_STORE_OK(walk.findNext(testing::numberKey(1, 1, 0).substr(0, 5), &found));
    else
      ASSERT_STORE_OK(walk.findPrevious(testing::numberKey(1, 2, 0).substr(0, 5), &found));
    std::uint32_t seen = 0;
    while (found && walk.key().substr(0, 5) == testing::numberKey(1, 1, 0).substr(0, 5)) {
      const std::uint32_t i = forward ? seen : kRecords - 1 - seen;
      ASSERT_EQ(walk.record(), model_[testing::numberKey(1, 1, i)]);
      const std::string key = testing::numberKey(2, 0, i);
      bool there = false;
      std::string_view record;
      std::uint16_t keyLength = 0;
      ASSERT_STORE_OK(store_->findExactInPlace(key, &there, &record, &keyLength));
      ASSERT_TRUE(there);
      ASSERT_EQ(record, model_[key]);
      ASSERT_EQ(keyLength, key.size());
      store_->dropLastLeafFirst();
      if (rng() % 8 == 0) {
        // Another record rewritten, in the part being read or in the part walked.
        const std::uint32_t j = rng() % kRecords;
        const std::string other = testing::numberKey(2, 0, j);
        const std::string data = randomBytes(rng, rng() % 2 ? 50 : 6000);
        ASSERT_STORE_OK(store_->update(other + data, std::uint16_t(other.size())));
        model_[other] = other + data;
      }
      ++seen;
      ASSERT_STORE_OK(forward ? walk.next(&found) : walk.previous(&found));
    }
    EXPECT_EQ(seen, kRecords);
    commit();
  }
  EXPECT_GT(store_->stats().keptImageHits, 0u);
}

TEST_F(PageStoreTest, RecordsReadFromTheImagesOfTheirLeavesFollowEveryChange) {
  // A cursor that hands out records where they are held, and findExactHeld, read a leaf of one
  // record from its kept image without holding the page. Between steps the records around the
  // cursor change: the record it stands on rewritten longer or shorter, a record put in next to
  // it (into its leaf, which then holds two), the next one deleted, commits, reads that take the
  // images into the cache, other walks. Every step gives the record that follows the cursor's
  // key in the model, forward and back, and every find what the model holds.
  const testing::CacheBound bound(96 * 1024);
  open();
  std::mt19937 rng(4242);
  auto data = [&] {
    switch (rng() % 3) {
    case 0: return testing::catalogueRecord("", 6000 + rng() % 8000, rng);  // alone, compressed
    case 1: return randomBytes(rng, 8000 + rng() % 4000);                   // alone, plain
    default: return randomBytes(rng, 20 + rng() % 300);                     // shares a leaf
    }
  };
  for (std::uint32_t i = 0; i < 240; ++i) put(testing::numberKey(3, 0, i), data());
  commit();
  reopen();
  const auto expectHeld = [&](const HeldRecord& h, const std::string& key) {
    const std::string& want = model_[key];
    ASSERT_EQ(h.key(), key);
    ASSERT_EQ(h.keyLength(), key.size());
    ASSERT_EQ(h.size(), want.size());
    std::string got(want.size() - key.size() + 2, '#');
    ASSERT_TRUE(h.copy(key.size(), want.size() - key.size(), got.data() + 1));
    EXPECT_EQ(got.substr(1, want.size() - key.size()), want.substr(key.size()));
    EXPECT_EQ(got.front(), '#');
    EXPECT_EQ(got.back(), '#');
  };
  const auto find = [&](const std::string& key) {
    bool found = false;
    HeldRecord h;
    ASSERT_STORE_OK(store_->findExactHeld(key, &found, &h));
    ASSERT_EQ(found, model_.count(key) == 1);
    if (found) expectHeld(h, key);
  };
  const auto someKey = [&] {
    auto it = model_.begin();
    std::advance(it, rng() % model_.size());
    return it->first;
  };
  const std::uint64_t imagesBefore = store_->stats().imageLeaves;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool forward = round % 2 == 0;
    StoreCursor walk(*store_, /*copyRecords=*/false);
    bool found = false;
    if (forward)
      ASSERT_STORE_OK(walk.findNext("", &found));
    else
      ASSERT_STORE_OK(walk.findPrevious("\xFF", &found));
    std::size_t steps = 0;
    while (found) {
      const std::string at(walk.key());
      SCOPED_TRACE("at record " + std::to_string(steps));
      ASSERT_TRUE(model_.count(at));
      EXPECT_EQ(walk.record(), model_[at]);
      expectHeld(walk.held(), at);
      // The neighbour the walk goes to, as the model has it before the change.
      auto next = forward ? model_.upper_bound(at) : model_.lower_bound(at);
      const bool hasNext = forward ? next != model_.end() : next != model_.begin();
      if (!forward && hasNext) --next;
      switch (rng() % 9) {
      case 0: {  // the record stood on, rewritten
        const std::string d = data();
        ASSERT_STORE_OK(store_->update(at + d, std::uint16_t(at.size())));
        model_[at] = at + d;
        break;
      }
      case 1: {  // a record between it and the next, short enough to join its leaf
        const std::string key = forward ? at + '\x01' : (hasNext ? next->first + '\x01' : "");
        if (key.empty() || model_.count(key)) break;
        put(key, randomBytes(rng, 40));
        break;
      }
      case 2:  // the next one deleted
        if (hasNext) erase(next->first);
        break;
      case 3: commit(); break;
      case 4: {  // the leaves stood on and stepped to, taken into the cache
        bool there;
        std::string record;
        ASSERT_STORE_OK(store_->findExact(at, &there, &record));
        if (hasNext) ASSERT_STORE_OK(store_->findExact(next->first, &there, &record));
        break;
      }
      case 5: {  // another walk, from anywhere
        StoreCursor other(*store_);
        bool more;
        ASSERT_STORE_OK(other.findNext(someKey(), &more));
        for (int i = 0; i < 20 && more; ++i) {
          ASSERT_EQ(other.record(), model_[std::string(other.key())]);
          ASSERT_STORE_OK(other.next(&more));
        }
        break;
      }
      default:
        find(someKey());
        find(someKey() + '\x02');  // none such
        break;
      }
      // From where it stood, the walk reaches the record that follows its key now.
      auto want = forward ? model_.upper_bound(at) : model_.lower_bound(at);
      const bool wanted = forward ? want != model_.end() : want != model_.begin();
      if (!forward && wanted) --want;
      ASSERT_STORE_OK(forward ? walk.next(&found) : walk.previous(&found));
      ASSERT_EQ(found, wanted);
      if (found) ASSERT_EQ(walk.key(), want->first);
      ++steps;
    }
    EXPECT_GT(steps, 200u);
    commit();
  }
  // Leaves were read from their images, and the file is sound.
  EXPECT_GT(store_->stats().imageLeaves - imagesBefore, 300u);
  close();
  EXPECT_STORE_OK(verifyPath(fs_, path_).status);
  open();
  testing::expectContents(store_, model_);
}

TEST_F(PageStoreTest, AFileWithinTheCacheIsReadOnceAcrossScansAndCommits) {
  open();
  std::mt19937 rng(4);
  for (int i = 0; i < 2000; ++i) {
    put(testing::numberKey(1, 2, std::uint32_t(i)), randomBytes(rng, 250));
    if (i % 500 == 499) commit();
  }
  commit();
  // The pages just written are held: a scan reads nothing.
  const auto scan = [&] {
    StoreCursor cur(*store_);
    bool found;
    std::size_t seen = 0;
    EXPECT_STORE_OK(cur.findNext("", &found));
    while (found) {
      ++seen;
      EXPECT_STORE_OK(cur.next(&found));
    }
    return seen;
  };
  std::uint64_t reads = store_->stats().pageReads;
  EXPECT_EQ(scan(), 2000u);
  EXPECT_EQ(store_->stats().pageReads, reads);
  // Reopened, the first scan reads every page once and the second none.
  reopen();
  reads = store_->stats().pageReads;
  EXPECT_EQ(scan(), 2000u);
  const std::uint64_t first = store_->stats().pageReads - reads;
  EXPECT_EQ(first, pagesOf(bytes()).size());
  EXPECT_EQ(scan(), 2000u);
  EXPECT_EQ(store_->stats().pageReads - reads, first);
}

// Whether a leaf of these records is past the page limits with one more record of that cost.
bool takesNoMore(const std::vector<PageEntry>& records, std::size_t cost) {
  const std::size_t unabridged = unabridgedSize(records, false) + cost;
  return unabridged > 15094 || (unabridged > 4096 && records.size() + 1 > 20);
}

// Sorted runs put in as whole pages: wherever the run falls (a root leaf, between records of
// one leaf, after the last record, in a tree of several levels), the store holds exactly the
// records of ordinary inserts, the file passes the verifier, and the run's leaves are full.
TEST_F(PageStoreTest, SortedRunsGoInAsWholePagesWhereverTheyFall) {
  struct Case {
    const char* name;
    int before;       // records "b0000".. put first, one by one
    std::string from;  // the run's keys: from + a number, 0 to length - 1
    int length;
    std::size_t data;  // data bytes of every record
  };
  const Case cases[] = {
    {"into a root leaf, between two records", 2, "b0000m", 10, 8},
    {"into a root leaf that it splits", 2, "b0000m", 500, 20},
    {"after every record", 30, "c", 2000, 20},
    {"between records of a tree of several levels", 3000, "b1500m", 2000, 30},
    {"before every record but the empty key", 200, "a", 300, 200},
    {"records of the largest pages", 10, "b0004m", 40, 7000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.setContents(path_, {});
    model_.clear();
    open();
    char buf[16];
    for (int i = 0; i < c.before; ++i) {
      std::snprintf(buf, sizeof buf, "b%04d", i);
      put(buf, std::string(c.data, char('0' + i % 10)));
    }
    commit();
    std::vector<std::string> run;
    for (int i = 0; i < c.length; ++i) {
      std::snprintf(buf, sizeof buf, "%05d", i);
      const std::string key = c.from + buf;
      run.push_back(key + std::string(c.data, char('a' + i % 26)));
      model_[key] = run.back();
    }
    std::vector<PageStore::SortedRecord> records;
    for (const std::string& r : run)
      records.push_back({r, std::uint16_t(c.from.size() + 5)});
    // In two halves, as a build hands its entries over, with a commit between them.
    const auto half = records.begin() + std::ptrdiff_t(records.size() / 2);
    ASSERT_STORE_OK(store_->insertSorted({records.begin(), half}));
    commit();
    ASSERT_STORE_OK(store_->insertSorted({half, records.end()}));
    expectContents(store_, model_);
    commit();
    close();
    testing::expectVerified(fs_, path_);
    // Every leaf the run filled but its last takes the next record of the run no more.
    std::size_t runLeaves = 0, full = 0;
    for (const auto& leaf : leavesOf(bytes())) {
      bool all = !leaf.records.empty();
      for (const auto& r : leaf.records) all = all && r.key().substr(0, c.from.size()) == c.from &&
                                                 r.key().size() == c.from.size() + 5;
      if (!all) continue;
      ++runLeaves;
      const std::size_t cost = leaf.records.back().bytes.size() + 5;
      full += takesNoMore(leaf.records, cost) ? 1 : 0;
    }
    if (c.length > 100) {
      EXPECT_GT(runLeaves, 1u);
      EXPECT_GE(full + 2, runLeaves) << "all but the leaves at the run's two ends are full";
    }
    open();
    expectContents(store_, model_);
    close();
  }
}

// The leaves a sorted run has filled wait for the commit as their images; changes of the same
// access that reach them (records put between the run's, changed, removed, a second run after
// the first) find their records, and the commit writes what they hold last.
TEST_F(PageStoreTest, LeavesFilledByASortedRunTakeChangesBeforeTheirCommit) {
  open();
  put("a", "first");
  put("z", "last");
  commit();
  std::vector<std::string> run;
  char buf[16];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(buf, sizeof buf, "m%05d", i * 2);
    run.push_back(buf + std::string(40, char('a' + i % 26)));
    model_[buf] = run.back();
  }
  std::vector<PageStore::SortedRecord> records;
  for (const std::string& r : run) records.push_back({r, 6});
  ASSERT_STORE_OK(store_->insertSorted(records));
  for (int i = 1; i < 6000; i += 210) {
    std::snprintf(buf, sizeof buf, "m%05d", i);
    put(buf, "between");
  }
  for (int i = 10; i < 6000; i += 398) {
    std::snprintf(buf, sizeof buf, "m%05d", i);
    const std::string changed = buf + std::string(90, 'c');
    ASSERT_STORE_OK(store_->update(changed, 6));
    model_[buf] = changed;
  }
  for (int i = 500; i < 6000; i += 1000) {
    std::snprintf(buf, sizeof buf, "m%05d", i);
    erase(buf);
  }
  std::vector<std::string> after;
  for (int i = 0; i < 200; ++i) {
    std::snprintf(buf, sizeof buf, "p%05d", i);
    after.push_back(buf + std::string(30, 'p'));
    model_[buf] = after.back();
  }
  records.clear();
  for (const std::string& r : after) records.push_back({r, 6});
  ASSERT_STORE_OK(store_->insertSorted(records));
  expectContents(store_, model_);
  commit();
  close();
  testing::expectVerified(fs_, path_);
  open();
  expectContents(store_, model_);
}

TEST_F(PageStoreTest, ASortedRunOutOfOrderOrAcrossARecordChangesNothing) {
  open();
  put("b", "1");
  put("d", "2");
  commit();
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int check;
  };
  const Case cases[] = {
    {"descending", {"c2", "c1"}, CheckTreeOrder},
    {"a key twice", {"c1", "c1"}, CheckDuplicateInsert},
    {"the key of a record", {"b"}, CheckDuplicateInsert},
    {"ending on a record's key", {"c", "d"}, CheckDuplicateInsert},
    {"across a record", {"c", "e"}, CheckTreeOrder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageStore::SortedRecord> records;
    for (const std::string& k : c.keys) records.push_back({k, std::uint16_t(k.size())});
    const Status st = store_->insertSorted(records);
    EXPECT_EQ(st.code, 90);
    EXPECT_EQ(st.check, c.check);
    expectContents(store_, model_);
  }
  commit();
  close();
  testing::expectVerified(fs_, path_);
}

// A page changed more than once goes to the file with its last records: changed twice before
// one commit, changed again after a commit (whose image it kept), or changed and then moved by
// the allocator when another page changed class. Read back from the file's bytes.
struct RewriteCase {
  const char* name;
  std::vector<std::vector<std::pair<int, std::size_t>>> commits;  // (record, data length) each
};

TEST_F(PageStoreTest, APageChangedAgainIsWrittenWithItsLastRecords) {
  const RewriteCase cases[] = {
    {"twice before one commit", {{{3, 50}, {3, 70}}}},
    {"again after a commit", {{{3, 50}}, {{3, 90}}}},
    {"its neighbour grew a class, it changed", {{{3, 60}, {9, 2000}, {3, 65}}}},
    {"it changed, then shrank a class", {{{5, 3000}}, {{5, 40}, {5, 20}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.setContents(path_, {});
    model_.clear();
    open();
    for (int i = 0; i < 12; ++i) put(testing::numberKey(1, 1, std::uint32_t(i)), "v0");
    commit();
    int round = 0;
    for (const auto& changes : c.commits) {
      ++round;
      for (const auto& [i, length] : changes) {
        const std::string key = testing::numberKey(1, 1, std::uint32_t(i));
        const std::string record = key + std::string(length, char('a' + round));
        ASSERT_STORE_OK(store_->update(record, std::uint16_t(key.size())));
        model_[key] = record;
      }
      commit();
    }
    close();
    Model onDisk;
    for (const auto& page : testing::leavesOf(bytes()))
      for (const auto& r : page.records)
        if (!r.bytes.empty()) onDisk[std::string(r.key())] = r.bytes;
    EXPECT_EQ(onDisk, model_);
    testing::expectVerified(fs_, path_);
  }
}

// Large records put in one after another at the end (a table's appends: one data record a page)
// leave each page behind them held as its image until the commit. Whatever the same access then
// does with those pages, the commit writes their last records, and a later open reads them.
TEST_F(PageStoreTest, PagesLeftBehindByRecordsPutInAtTheEndKeepTheirRecords) {
  struct Case {
    const char* name;
    void (*after)(PageStore* s, Model* model, const std::vector<std::string>& keys);
  };
  const auto record = [](const std::string& key, std::size_t n, char c) {
    return key + std::string(n, c) + std::string(40, char(c + 1));
  };
  static const auto insert = [](PageStore* s, Model* model, const std::string& r, std::size_t kl) {
    ASSERT_STORE_OK(s->insert(r, std::uint16_t(kl)));
    (*model)[r.substr(0, kl)] = r;
  };
  const Case cases[] = {
    {"committed as they are", [](PageStore*, Model*, const std::vector<std::string>&) {}},
    {"read back, by search and by walking",
     [](PageStore* s, Model* model, const std::vector<std::string>& keys) {
       for (const std::string& k : keys) {
         bool found = false;
         std::string got;
         ASSERT_STORE_OK(s->findExact(k, &found, &got));
         ASSERT_TRUE(found) << k;
         EXPECT_EQ(got, (*model)[k]);
       }
       expectContents(s, *model);
     }},
    {"a cursor on the last page while the next record goes in",
     [](PageStore* s, Model* model, const std::vector<std::string>& keys) {
       StoreCursor cur(*s);
       bool found = false;
       ASSERT_STORE_OK(cur.findExact(keys.back(), &found));
       ASSERT_TRUE(found);
       const std::string k = testing::numberKey(7, 0xF3, 900);
       insert(s, model, k + std::string(9000, 'n'), k.size());
       ASSERT_STORE_OK(cur.previous(&found));
       ASSERT_TRUE(found);
       EXPECT_EQ(cur.record(), (*model)[keys[keys.size() - 2]]);
       ASSERT_STORE_OK(cur.next(&found));
       ASSERT_STORE_OK(cur.next(&found));
       ASSERT_TRUE(found);
       EXPECT_EQ(cur.record(), (*model)[k]);
     }},
    {"changed, shrunk, removed and put between after they were left",
     [](PageStore* s, Model* model, const std::vector<std::string>& keys) {
       const std::string grown = keys[2] + std::string(14000, 'g');
       ASSERT_STORE_OK(s->update(grown, std::uint16_t(keys[2].size())));
       (*model)[keys[2]] = grown;
       const std::string shrunk = keys[4] + "s";
       ASSERT_STORE_OK(s->update(shrunk, std::uint16_t(keys[4].size())));
       (*model)[keys[4]] = shrunk;
       ASSERT_STORE_OK(s->remove(keys[6]));
       model->erase(keys[6]);
       insert(s, model, keys[8] + "-between" + std::string(300, 'b'), keys[8].size() + 8);
       ASSERT_STORE_OK(s->remove(keys[0]));
       model->erase(keys[0]);
     }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_.setContents(path_, {});
    model_.clear();
    open();
    for (std::uint32_t i = 0; i < 5; ++i)
      put(testing::numberKey(7, 0x02, i), std::string(30, char('a' + i)));
    commit();
    std::vector<std::string> keys;
    for (std::uint32_t i = 0; i < 12; ++i) {
      keys.push_back(testing::numberKey(7, 0xF3, 100 + i));
      const std::string r = record(keys.back(), 9000 + 300 * i, char('c' + i));
      ASSERT_STORE_OK(store_->insert(r, std::uint16_t(keys.back().size())));
      model_[keys.back()] = r;
    }
    c.after(store_, &model_, keys);
    commit();
    testing::expectVerified(fs_, path_, false);
    reopen();
    expectContents(store_, model_);
    // Abandoned before their commit, they leave the file as it was.
    Model before = model_;
    for (std::uint32_t i = 0; i < 6; ++i) {
      const std::string k = testing::numberKey(7, 0xF3, 500 + i);
      ASSERT_STORE_OK(store_->insert(record(k, 12000, 'z'), std::uint16_t(k.size())));
    }
    store_->abandon();
    expectContents(store_, before);
    close();
    testing::expectVerified(fs_, path_);
  }
}

// A walk of record heads (a key build's over a table's data records) sees the records a reading
// of them sees, in order, cut to the head asked for: over large records alone on their pages and
// small ones sharing leaves, under index pages of two levels, from anywhere in the range, with
// pages not held, held as read, held as their images, and changed and not yet committed.
TEST_F(PageStoreTest, AWalkOfRecordHeadsSeesWhatReadingSees) {
  std::mt19937 rng(5);
  const auto key = [](std::uint32_t i) { return testing::numberKey(7, 0xF3, i); };
  open();
  for (std::uint32_t i = 0; i < 40; ++i) put(testing::numberKey(7, 0x02, i), "entry");
  for (std::uint32_t i = 0; i < 40; ++i) put(testing::numberKey(7, 0xF6, i), "counter");
  // Runs of large records (a page each) and of small ones (many a leaf).
  for (std::uint32_t i = 0; i < 900; ++i) {
    const bool large = (i / 60) % 2 == 0;
    const std::string r = testing::catalogueRecord(key(i), large ? 4000 + rng() % 9000 : 30 + rng() % 90, rng);
    put(key(i), r.substr(key(i).size()));
  }
  close();
  struct Walk : PageStore::HeadVisitor {
    std::vector<std::string> seen;
    std::size_t limit = ~std::size_t(0);
    Status visit(std::string_view head, std::uint16_t keyLength, std::size_t length,
                 bool* stop) override {
      if (seen.size() == limit) {
        *stop = true;
        return Status::success();
      }
      seen.push_back(std::string(head) + "/" + std::to_string(keyLength) + "/" +
                     std::to_string(length));
      return Status::success();
    }
  };
  const std::string prefix = key(0).substr(0, 5);
  const auto expected = [&](const std::string& after, std::size_t head, std::size_t limit) {
    std::vector<std::string> out;
    for (const auto& [k, r] : model_) {
      if (out.size() == limit) break;
      if (compareKeys(k, after) <= 0) continue;
      if (k.substr(0, 5) != prefix) break;  // the walk ends at the first record outside
      out.push_back(r.substr(0, head) + "/" + std::to_string(k.size()) + "/" +
                    std::to_string(r.size()));
    }
    return out;
  };
  struct State {
    const char* name;
    void (*make)(PageStore* s, Model* model);
  };
  const State states[] = {
    {"nothing held", [](PageStore*, Model*) {}},
    {"read once under a small cache",
     [](PageStore* s, Model*) {
       Model got;
       ASSERT_STORE_OK(testing::scanAll(s, &got));
     }},
    {"changed and appended, not committed",
     [](PageStore* s, Model* model) {
       for (std::uint32_t i = 3; i < 900; i += 97) {
         const std::string k = testing::numberKey(7, 0xF3, i);
         const std::string r = k + std::string(i % 2 ? 7000 : 20, char('a' + i % 26));
         ASSERT_STORE_OK(s->update(r, std::uint16_t(k.size())));
         (*model)[k] = r;
       }
       for (std::uint32_t i = 900; i < 910; ++i) {
         const std::string k = testing::numberKey(7, 0xF3, i);
         const std::string r = k + std::string(9000, char('A' + i % 26)) + "end";
         ASSERT_STORE_OK(s->insert(r, std::uint16_t(k.size())));
         (*model)[k] = r;
       }
     }},
  };
  struct From {
    std::string after;
    std::size_t head, limit;
  };
  const From froms[] = {
    {prefix, 9, ~std::size_t(0)},                  // the whole range, keys alone
    {prefix, 60, ~std::size_t(0)},                 // and the bytes after them
    {key(30), 20000, ~std::size_t(0)},             // inside a run of large records, whole
    {key(95) + "x", 40, ~std::size_t(0)},          // between two keys, among small records
    {key(500), 50, 130},                           // stopped part of the way
    {key(899), 50, ~std::size_t(0)},               // after the last
    {testing::numberKey(7, 0x02, 3), 12, 5},       // from before the range: none
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    testing::CacheBound bound(256 << 10);
    open();
    state.make(store_, &model_);
    for (const From& f : froms) {
      SCOPED_TRACE("walk " + std::to_string(&f - froms));
      Walk w;
      w.limit = f.limit;
      ASSERT_STORE_OK(store_->walkHeads(f.after, prefix, f.head, w));
      EXPECT_EQ(w.seen, expected(f.after, f.head, f.limit));
    }
    ASSERT_STORE_OK(store_->endAccess());
    expectContents(store_, model_);
    store_->discard();
    store_ = nullptr;
    // What the state changed is not kept: the next one starts from the file.
    model_.clear();
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open(path_, OpenMode(0x22), false, &s, &fs_));
    ASSERT_STORE_OK(testing::scanAll(s, &model_));
    s->discard();
  }
}

// A walk of record heads reads a damaged page as a reading of its record does: a page that cannot
// be read fails the walk with the same check; one whose image this writer would not have made
// (its unabridged size or its fill) is read the long way and gives its record all the same.
TEST_F(PageStoreTest, AWalkOfRecordHeadsFailsOnADamagedPageAsReadingItFails) {
  std::mt19937 rng(9);
  open();
  for (std::uint32_t i = 0; i < 40; ++i) {
    const std::string k = testing::numberKey(7, 0xF3, i);
    put(k, testing::catalogueRecord(k, 6000 + rng() % 6000, rng).substr(k.size()));
  }
  close();
  const std::vector<std::uint8_t> good = bytes();
  // A compressed leaf of one record in the middle of the range.
  const auto leaves = testing::leavesOf(good);
  const testing::PageInfo* page = nullptr;
  for (const auto& l : leaves)
    if (l.records.size() == 1 && l.compressed && l.records[0].key() > testing::numberKey(7, 0xF3, 15)) {
      page = &l;
      break;
    }
  ASSERT_NE(page, nullptr);
  const std::string key(page->records[0].key());
  const std::size_t at = std::size_t(page->number) * 256 + 0x200;
  struct Damage {
    const char* name;
    bool fails;
    void (*spoil)(std::vector<std::uint8_t>& b, std::size_t at, std::size_t size);
  };
  const Damage damages[] = {
    {"stored size", true, [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t) {
       b[at + 4] = 0xFF;
       b[at + 5] = 0xFF;
     }},
    {"a literal count past the end", true, [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t) {
       b[at + 13] = 0xFF;
       b[at + 14] = 0xFF;
       b[at + 15] = 0x7F;
     }},
    {"own offset", true, [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t) { b[at] ^= 1; }},
    {"unabridged size (read all the same)", false,
     [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t) { b[at + 8] ^= 4; }},
    {"fill (read all the same)", false, [](std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
       b[at + size - 1] = 0;
     }},
  };
  struct Walk : PageStore::HeadVisitor {
    Model seen;
    Status visit(std::string_view head, std::uint16_t keyLength, std::size_t,
                 bool*) override {
      seen[std::string(head.substr(0, keyLength))] = std::string(head);
      return Status::success();
    }
  };
  const std::string prefix = key.substr(0, 5);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<std::uint8_t> spoilt = good;
    d.spoil(spoilt, at, std::size_t(page->sizeClass) * 256);
    fs_.setContents(path_, spoilt);
    open();
    bool found = false;
    std::string record;
    const Status reading = store_->findExact(key, &found, &record);
    EXPECT_EQ(reading.ok(), !d.fails) << testing::statusText(reading);
    store_->discard();
    open();
    Walk w;
    const Status walking = store_->walkHeads(prefix, prefix, 20000, w);
    if (reading.ok()) {
      ASSERT_STORE_OK(walking);
      EXPECT_EQ(w.seen, model_);
    } else {
      EXPECT_EQ(walking.code, reading.code);
      EXPECT_EQ(walking.check, reading.check);
    }
    store_->discard();
    store_ = nullptr;
  }
}

// A record found and then changed (a counter read, then rewritten) reaches the page it lies in
// whatever happened to the tree between the two: its page and the index pages above it split, a
// commit moved pages between regions, every page left the cache, or the record was taken out as
// its page's first record (its parent's entry renewed) and put back.
class PageStoreBetweenTest;
struct BetweenCase {
  const char* name;
  void (*between)(PageStoreBetweenTest* t, const std::string& k);
};

class PageStoreBetweenTest : public PageStoreTest,
                             public ::testing::WithParamInterface<BetweenCase> {
public:
  static std::string key(int i, const std::string& suffix = "") {
    // Long keys: the index pages fill and split too, so the tree has three levels.
    char head[8];
    std::snprintf(head, sizeof head, "k%04d", i);
    return head + std::string(200, 'x') + suffix;
  }
  void put(const std::string& k, const std::string& data) { PageStoreTest::put(k, data); }
  void erase(const std::string& k) { PageStoreTest::erase(k); }
  void commit() { PageStoreTest::commit(); }
  void reopen() { PageStoreTest::reopen(); }
  void find(const std::string& k) {
    bool found = false;
    ASSERT_STORE_OK(store_->findExact(k, &found));
    ASSERT_TRUE(found);
  }
  PageStore* store() { return store_; }
  const std::string& data(const std::string& k) { return model_[k]; }
};

TEST_P(PageStoreBetweenTest, ARecordReadThenChangedReachesItsPage) {
  open();
  for (int i = 0; i < 600; i += 2) put(key(i), std::string(80, char('a' + i % 26)));
  commit();
  // The key: the first record of a leaf in the middle of the tree.
  const auto leaves = testing::leavesOf(bytes());
  ASSERT_GT(leaves.size(), 10u);
  const std::string k(leaves[leaves.size() / 2].records[0].key());
  ASSERT_NO_FATAL_FAILURE(find(k));
  GetParam().between(this, k);
  // The same key, searched again and then rewritten (longer, so that its page grows), then a
  // neighbour removed: each lands where the keys lie now.
  bool found = false;
  std::string record;
  ASSERT_STORE_OK(store_->findExact(k, &found, &record));
  ASSERT_TRUE(found);
  EXPECT_EQ(record, model_[k]);
  const std::string changed = k + std::string(3000, 'u');
  ASSERT_STORE_OK(store_->update(changed, std::uint16_t(k.size())));
  model_[k] = changed;
  ASSERT_STORE_OK(store_->findExact(k, &found, &record));
  ASSERT_TRUE(found);
  EXPECT_EQ(record, changed);
  ASSERT_STORE_OK(store_->findNext(k, &found, &record));
  ASSERT_TRUE(found);
  const std::string next = record.substr(0, k.size());
  erase(next);
  ASSERT_STORE_OK(store_->findExact(next, &found));
  EXPECT_FALSE(found);
  expectContents(store_, model_);
  commit();
  testing::expectVerified(fs_, path_, false);
  reopen();
  expectContents(store_, model_);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, PageStoreBetweenTest,
  ::testing::Values(
    BetweenCase{"nothing", [](PageStoreBetweenTest*, const std::string&) {}},
    BetweenCase{"its_page_and_the_index_above_split",
                [](PageStoreBetweenTest* t, const std::string& k) {
                  for (int j = 0; j < 80; ++j) t->put(k + std::to_string(100 + j), "n");
                }},
    BetweenCase{"a_commit_moved_pages",
                [](PageStoreBetweenTest* t, const std::string& k) {
                  // Pages grow into other classes and take the slots of others; the key is read
                  // again just before the commit moves them.
                  for (int j = 1; j < 600; j += 40)
                    t->put(PageStoreBetweenTest::key(j), std::string(2500, char('A' + j % 26)));
                  t->find(k);
                  t->commit();
                }},
    BetweenCase{"every_page_left_the_cache",
                [](PageStoreBetweenTest* t, const std::string&) {
                  t->commit();
                  t->store()->abandon();
                }},
    BetweenCase{"pages_left_the_cache_one_by_one",
                [](PageStoreBetweenTest* t, const std::string& k) {
                  // A small bound: reading on drops the pages least recently used, index pages
                  // included, while others stay.
                  const std::size_t bound = PageStore::setCacheBytes(16 << 10);
                  t->commit();
                  t->reopen();
                  PageStore::setCacheBytes(bound);
                  t->find(k);
                  for (int j = 1; j < 600; j += 7) {
                    bool found = false;
                    ASSERT_STORE_OK(t->store()->findNext(PageStoreBetweenTest::key(j), &found));
                  }
                  t->find(k);
                  for (int j = 599; j > 0; j -= 11) {
                    bool found = false;
                    ASSERT_STORE_OK(t->store()->findPrevious(PageStoreBetweenTest::key(j), &found));
                  }
                }},
    BetweenCase{"it_left_as_its_pages_first_record_and_came_back",
                [](PageStoreBetweenTest* t, const std::string& k) {
                  const std::string record = t->data(k);
                  t->erase(k);
                  t->put(k, record.substr(k.size()));
                }}),
  [](const auto& info) { return std::string(info.param.name); });

// Pages dropped from the cache keep their images and are read again from them; after changes,
// moves to other regions, deletes and commits, what is read is always what the file holds.
TEST_F(PageStoreTest, PagesReadAgainFromKeptImagesAreNeverStale) {
  constexpr std::size_t kBound = 96 * 1024;  // a few dozen pages, images of several hundred
  const testing::CacheBound bound(kBound);
  open();
  std::mt19937 rng(21);
  auto length = [&] { return 20 + rng() % 900; };
  for (std::uint32_t i = 0; i < 1200; ++i)
    put(testing::numberKey(1, 2, i), randomBytes(rng, length()));
  commit();
  reopen();
  expectContents(store_, model_);
  std::uint32_t next = 1200;
  for (int round = 0; round < 6; ++round) {
    const std::uint64_t hits = store_->stats().keptImageHits;
    std::vector<std::string> changed;
    for (int k = 0; k < 60; ++k) {
      auto it = model_.begin();
      std::advance(it, rng() % model_.size());
      const std::string key = it->first;
      if (key.empty()) continue;
      switch (rng() % 3) {
      case 0: erase(key); break;
      case 1: {
        // A new length: the page grows or shrinks and may move to another region.
        const std::string record = key + randomBytes(rng, length());
        ASSERT_STORE_OK(store_->update(record, std::uint16_t(key.size())));
        model_[key] = record;
        changed.push_back(key);
        break;
      }
      default:
        put(testing::numberKey(1, 2, next++), randomBytes(rng, length()));
        changed.push_back(testing::numberKey(1, 2, next - 1));
      }
    }
    commit();
    expectContents(store_, model_);
    EXPECT_GT(store_->stats().keptImageHits, hits) << "round " << round;
    for (const std::string& key : changed) {
      bool found = false;
      std::string record;
      ASSERT_STORE_OK(store_->findExact(key, &found, &record));
      ASSERT_EQ(found, model_.count(key) == 1);
      if (found) {
        EXPECT_EQ(record, model_[key]);
      }
    }
  }
  close();
  testing::expectVerified(fs_, path_);
}

// Large records added one after another (a catalogue's data records) are held as the images of
// their pages until those pages are used. Whatever comes next, before or after a commit, the
// store reads and changes them as records and the file holds exactly what this writer builds
// for each page.
struct HeldCase {
  const char* name;
  // After the large records of a round (keys first .. first + 7), before its commit.
  void (*then)(class PageStoreTest* t, std::uint32_t first);
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class PageStoreHeldTest : public PageStoreTest, public ::testing::WithParamInterface<HeldCase> {
public:
  static std::string key(std::uint32_t i) { return testing::numberKey(1, 3, i); }
  void add(std::uint32_t i) {
    std::mt19937 rng(i);
    const std::string r = testing::catalogueRecord(key(i), 14000 + i % 7, rng);
    PageStoreTest::put(key(i), r.substr(key(i).size()));
  }
  void put(const std::string& k, const std::string& d) { PageStoreTest::put(k, d); }
  void erase(const std::string& k) { PageStoreTest::erase(k); }
  void find(const std::string& k) {
    bool found = false;
    std::string record;
    ASSERT_STORE_OK(store_->findExact(k, &found, &record));
    ASSERT_TRUE(found);
    EXPECT_EQ(record, model_[k]);
  }
  void rewrite(const std::string& k, const std::string& d) {
    ASSERT_STORE_OK(store_->update(k + d, std::uint16_t(k.size())));
    model_[k] = k + d;
  }
  PageStore* store() { return store_; }
  const Model& model() const { return model_; }
  // Every page of the file is the image buildImage makes of its records.
  void expectBuiltImages() {
    const std::vector<std::uint8_t> b = bytes();
    for (const auto& page : testing::pagesOf(b)) {
      std::string image;
      ASSERT_STORE_OK(buildImage(page.level, page.records, &image));
      const std::uint64_t home = std::uint64_t(page.number) * 256 + 0x200;
      setImageOffset(&image, std::uint32_t(home));
      ASSERT_EQ(image.size(), std::size_t(page.sizeClass) * 256) << "page " << page.number;
      EXPECT_EQ(std::memcmp(image.data(), b.data() + home, image.size()), 0)
        << "page " << page.number;
    }
  }
};

TEST_P(PageStoreHeldTest, LargeRecordsHeldAsImagesAreReadAndChangedAsRecords) {
  open();
  put("a", "small");
  put(testing::numberKey(1, 4, 0), "after them");
  commit();
  // Two rounds: the second starts from the first one's last page, written and clean.
  for (std::uint32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (std::uint32_t i = round * 8; i < round * 8 + 8; ++i) add(i);
    GetParam().then(this, round * 8);
    commit();
    expectContents(store_, model_);
    reopen();
    expectContents(store_, model_);
  }
  close();
  testing::expectVerified(fs_, path_);
  expectBuiltImages();
}

auto held(PageStoreTest* t) { return static_cast<PageStoreHeldTest*>(t); }

const HeldCase kHeldCases[] = {
  {"nothing", [](PageStoreTest*, std::uint32_t) {}},
  {"each found by its key",
   [](PageStoreTest* t, std::uint32_t) {
     for (const auto& [k, r] : held(t)->model())
       if (!k.empty()) held(t)->find(k);
   }},
  {"each searched past",
   [](PageStoreTest* t, std::uint32_t) {
     // A search for what follows each record (and each key just after one) finds the next
     // record, past the held page of a large one as well as into it. From the last record
     // back, so that each search finds its record's page as it was left (a search reads the
     // page it ends on, and the next search would find that page read).
     const auto& m = held(t)->model();
     for (auto it = m.end(); it != m.begin();) {
       --it;
       const auto next = std::next(it);
       for (const std::string& probe : {it->first, it->first + '\0'}) {
         bool found = false;
         std::string record;
         ASSERT_STORE_OK(held(t)->store()->findNext(probe, &found, &record));
         const auto at = std::distance(m.begin(), it);
         ASSERT_EQ(found, next != m.end()) << "after record " << at;
         if (found) {
           EXPECT_EQ(record, next->second) << "after record " << at;
         }
       }
     }
     // Reading sees the same records after the searches.
     testing::Model got;
     ASSERT_STORE_OK(testing::scanAll(held(t)->store(), &got));
     EXPECT_EQ(got, m);
   }},
  {"walked forward and back",
   [](PageStoreTest* t, std::uint32_t) {
     testing::Model got;
     ASSERT_STORE_OK(testing::scanAll(held(t)->store(), &got));
     EXPECT_EQ(got, held(t)->model());
     std::vector<std::string> keys;
     ASSERT_STORE_OK(testing::scanBackwards(held(t)->store(), &keys));
     EXPECT_EQ(keys.size(), got.size());
   }},
  {"a small record after the last",
   [](PageStoreTest* t, std::uint32_t first) {
     // Its key lies between the last large record's and the next record's: it joins that page.
     held(t)->put(PageStoreHeldTest::key(first + 7) + "x", "joins");
   }},
  {"a small record between two",
   [](PageStoreTest* t, std::uint32_t first) {
     held(t)->put(PageStoreHeldTest::key(first + 3) + "x", "between");
   }},
  {"records rewritten",
   [](PageStoreTest* t, std::uint32_t first) {
     held(t)->rewrite(PageStoreHeldTest::key(first + 4), std::string(9000, 'r'));
     held(t)->rewrite(PageStoreHeldTest::key(first + 7), "short now");
   }},
  {"records removed",
   [](PageStoreTest* t, std::uint32_t first) {
     held(t)->erase(PageStoreHeldTest::key(first + 2));
     held(t)->erase(PageStoreHeldTest::key(first + 7));
   }},
  {"a large record put after one, before the next",
   [](PageStoreTest* t, std::uint32_t first) {
     std::mt19937 rng(99);
     const std::string k = PageStoreHeldTest::key(first + 5) + "x";
     held(t)->put(k, testing::catalogueRecord(k, 14100, rng).substr(k.size()));
   }},
  {"found, then more added after",
   [](PageStoreTest* t, std::uint32_t first) {
     held(t)->find(PageStoreHeldTest::key(first + 7));
     held(t)->add(100 + first);
     held(t)->add(101 + first);
   }},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageStoreHeldTest, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                           return n;
                         });

}  // namespace
}  // namespace store
