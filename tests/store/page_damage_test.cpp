// Damaged files: truncation at every page boundary, random byte flips and a child pointer made
// cyclic. Every operation either succeeds or fails with 90 (a corruption error) or 36 (not a
// catalogue file); nothing crashes, hangs or reads out of bounds (the sanitizers watch).

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

using testing::Model;
const char* const kPath = "damaged.flm";

std::vector<std::uint8_t> validFile(Model* model) {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  EXPECT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), true, &s, &fs));
  std::mt19937 rng(77);
  for (std::uint32_t i = 0; i < 300; ++i) {
    std::string key = testing::numberKey(1 + i % 3, 2, i);
    std::size_t len = key.size() + (i % 50 == 0 ? 3000 + rng() % 3000 : rng() % 300);
    std::string rec = testing::catalogueRecord(key, len, rng);
    EXPECT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
    (*model)[key] = rec;
  }
  std::uint32_t n;
  EXPECT_STORE_OK(s->newNumber(&n));
  EXPECT_STORE_OK(s->close());
  return fs.contents(kPath);
}

bool allowed(const Status& st) {
  return st.ok() || st.code == FileSystemError || st.code == InvalidDataFile;
}

// Runs every kind of operation on the bytes; returns whether any of them reported damage.
bool exercise(const std::vector<std::uint8_t>& bytes, std::set<int>* checks) {
  bool damaged = false;
  auto note = [&](const Status& st) {
    EXPECT_TRUE(allowed(st)) << testing::statusText(st);
    if (!st.ok()) {
      damaged = true;
      if (checks) checks->insert(st.code == FileSystemError ? st.check : -st.code);
    }
    return st.ok();
  };
  FaultFileSystem fs;
  fs.setContents(kPath, bytes);
  VerifyReport r = verifyPath(fs, kPath);
  note(r.status);

  PageStore* s = nullptr;
  if (!note(PageStore::open(kPath, OpenMode(0x40), false, &s, &fs))) return true;
  Model got;
  note(testing::scanAll(s, &got));
  std::vector<std::string> back;
  note(testing::scanBackwards(s, &back));
  bool found;
  std::string rec;
  for (std::uint32_t i = 0; i < 300; i += 37) {
    note(s->findExact(testing::numberKey(1 + i % 3, 2, i), &found, &rec));
    note(s->findNext(testing::numberKey(1 + i % 3, 2, i), &found, &rec));
    note(s->findPrevious(testing::numberKey(1 + i % 3, 2, i), &found, &rec));
  }
  s->endAccess();
  s->discard();

  // A writer on the damaged file: changes and a commit must not make things worse than an error.
  if (!note(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs))) return true;
  if (note(s->insert(testing::numberKey(1, 2, 100000) + "x", 9)))
    note(s->remove(testing::numberKey(2, 2, 1)));
  std::uint32_t n;
  note(s->newNumber(&n));
  note(s->endAccess());
  note(s->close());
  return damaged;
}

TEST(PageDamageTest, ValidFilePassesEverything) {
  Model model;
  auto bytes = validFile(&model);
  EXPECT_FALSE(exercise(bytes, nullptr));
  EXPECT_GE(testing::pagesOf(bytes).size(), 10u);
}

// A header whose change counter says "no tree yet" over regions that hold pages: the verifier
// refuses it, with or without an unfinished journal that a writer settles (counting the header
// on, so that the tree comes back with whatever damage it has).
TEST(PageDamageTest, PagesWithoutATreeAreRefused) {
  Model model;
  const auto valid = validFile(&model);
  struct Case {
    const char* name;
    bool journal;
  };
  for (const Case c : {Case{"counter zero", false}, Case{"counter zero, journal unfinished", true}}) {
    SCOPED_TRACE(c.name);
    auto bytes = valid;
    for (int i = 0; i < 4; ++i) bytes[0x18 + std::size_t(i)] = 0;
    if (c.journal) bytes[0x0D] = 0x7F;  // the journal would end far beyond the file
    FaultFileSystem fs;
    fs.setContents(kPath, bytes);
    VerifyOptions o;
    o.atRest = false;
    const VerifyReport r = verifyPath(fs, kPath, o);
    EXPECT_EQ(r.status, Status::corrupt(CheckSlotUnused)) << r.message;
    EXPECT_TRUE(exercise(bytes, nullptr));
  }
}

TEST(PageDamageTest, TruncationAtEveryPageBoundary) {
  Model model;
  auto bytes = validFile(&model);
  std::set<int> checks;
  for (std::size_t length = 0; length < bytes.size(); length += (length < 512 ? 100 : 256)) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::size_t cut = length < 512 ? length : (length - 512) / 256 * 256 + 512;
    std::vector<std::uint8_t> shorter(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    bool damaged = exercise(shorter, &checks);
    // A zero-length file is a new, empty store; every other cut is found.
    if (cut > 0) EXPECT_TRUE(damaged);
  }
  EXPECT_TRUE(checks.count(-InvalidDataFile))
    << "files cut inside the header are not catalogue files";
  EXPECT_TRUE(checks.count(CheckShortRead));
}

TEST(PageDamageTest, RandomByteFlips) {
  Model model;
  auto bytes = validFile(&model);
  std::mt19937 rng(2024);
  std::set<int> checks;
  int detected = 0;
  const int kFlips = 300;
  for (int i = 0; i < kFlips; ++i) {
    auto damaged = bytes;
    // Half the flips land in the header and page headers, where most damage is structural.
    std::size_t at =
      (i % 2) ? rng() % damaged.size()
              : (rng() % 2 ? rng() % 512
                           : 512 + (rng() % ((damaged.size() - 512) / 256)) * 256 + rng() % 24);
    damaged[at] ^= std::uint8_t(1 + rng() % 255);
    SCOPED_TRACE("flip at " + std::to_string(at));
    if (exercise(damaged, &checks)) ++detected;
  }
  EXPECT_GT(detected, kFlips / 4);
  EXPECT_GE(checks.size(), 5u) << "damage is told apart by check number";
}

TEST(PageDamageTest, CyclicChildPointerIsCorruptionNotAHang) {
  Model model;
  auto bytes = validFile(&model);
  FileHeader h = testing::headerOf(bytes);
  auto pages = testing::pagesOf(bytes);
  ASSERT_EQ(pages[0].level, 1);
  ASSERT_GE(pages[0].records.size(), 3u);
  struct Case {
    const char* name;
    std::uint32_t target;
  };
  // The second entry of the root points back at the root itself, then at a leaf's sibling
  // (a leaf reached twice: the walk cannot loop, the verifier names it).
  const Case cases[] = {{"root points at itself", std::uint32_t(h.root)},
                        {"two entries share a child", std::uint32_t(pages[0].records[2].child)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto damaged = bytes;
    std::size_t childField = std::size_t(h.root) * 256 + 512 + 13 + 4 * 1;
    for (int b = 0; b < 4; ++b)
      damaged[childField + std::size_t(b)] = std::uint8_t(c.target >> (8 * b));
    std::set<int> checks;
    EXPECT_TRUE(exercise(damaged, &checks));
    FaultFileSystem fs;
    fs.setContents(kPath, damaged);
    VerifyReport r = verifyPath(fs, kPath);
    if (c.target == std::uint32_t(h.root)) {
      EXPECT_EQ(r.status.code, FileSystemError) << r.message;
      EXPECT_TRUE(r.status.check == CheckPageShared || r.status.check == CheckChildLevel)
        << r.message;
      EXPECT_TRUE(checks.count(CheckChildLevel));
      // A walk into the damaged subtree fails with the same check.
      PageStore* s = nullptr;
      ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x40), false, &s, &fs));
      bool found;
      std::string key(pages[0].records[1].key());
      EXPECT_EQ(s->findExact(key, &found), Status::corrupt(CheckChildLevel));
      s->discard();
    } else {
      EXPECT_EQ(r.status.code, FileSystemError) << r.message;
      EXPECT_TRUE(r.status.check == CheckPageShared || r.status.check == CheckIndexKey)
        << r.message;
    }
  }
}

// A delete that empties a page must move the last page of its region into the freed slot; when
// that page is damaged the delete fails half way, and nothing of the transaction may reach the
// file.
TEST(PageDamageTest, ChangeFailingHalfWayIsNeverCommitted) {
  Model model;
  auto bytes = validFile(&model);
  FileHeader h = testing::headerOf(bytes);
  auto leaves = testing::leavesOf(bytes);
  const testing::PageInfo* victim = nullptr;
  std::uint32_t last = 0;
  for (const auto& leaf : leaves) {
    int c = leaf.sizeClass;
    if (testing::regionPages(h, c) >= 2 && leaf.number != h.end[c] - std::uint32_t(c) &&
        leaf.records[0].bytes.size()) {
      victim = &leaf;
      last = h.end[c] - std::uint32_t(c);
      break;
    }
  }
  ASSERT_NE(victim, nullptr);
  auto damaged = bytes;
  damaged[std::size_t(last) * 256 + 512 + 5] = 0x3A;  // stored size of another class
  FaultFileSystem fs;
  fs.setContents(kPath, damaged);
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(kPath, OpenMode(0x22), false, &s, &fs));
  for (std::size_t i = 0; i + 1 < victim->records.size(); ++i)
    ASSERT_STORE_OK(s->remove(victim->records[i].key()));
  EXPECT_TRUE(s->changed());
  EXPECT_EQ(s->remove(victim->records.back().key()), Status::corrupt(CheckStoredSize));
  EXPECT_FALSE(s->changed()) << "the whole transaction is forgotten";
  EXPECT_EQ(s->endAccess(), Status::corrupt(CheckStoredSize)) << "and its commit says so";
  EXPECT_STORE_OK(s->endAccess());
  EXPECT_STORE_OK(s->close());
  EXPECT_EQ(fs.contents(kPath), damaged);
}

}  // namespace
}  // namespace store
