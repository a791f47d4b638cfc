// Randomized test of the page store against a std::map: inserts, deletes, updates and searches
// of random keys and lengths (up to the record limit), commits and rollbacks at random points,
// reopenings; after every commit and reopening the whole contents are compared and the verifier
// walks the file.

#include <gtest/gtest.h>

#include <random>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

using testing::Model;

struct ModelCase {
  const char* name;
  bool posix;
  std::uint32_t seed;
  int steps;
  std::uint8_t mode;
  int minLevels;
};

class PageModelTest : public ::testing::TestWithParam<ModelCase> {};

std::string randomKey(std::mt19937& rng) {
  // Few letters and short keys: many shared prefixes, prefixes of other keys, and collisions.
  std::size_t len = 1 + rng() % 6;
  // Long keys make index pages split too, so the tree grows a third level.
  if (rng() % 4 == 0) len = 40 + rng() % 260;
  std::string k;
  for (std::size_t i = 0; i < len; ++i) k.push_back(char("abAB\x00\xff"[rng() % 6]));
  return k;
}

std::string randomData(std::mt19937& rng) {
  std::size_t len;
  switch (rng() % 50) {
  case 0: len = 5000 + rng() % (kMaxRecordLength - 5400); break;
  case 1:
  case 2: len = 1000 + rng() % 3000; break;
  default: len = rng() % 120;
  }
  std::string d;
  while (d.size() < len) {
    if (rng() % 3 == 0)
      d.append(std::min<std::size_t>(len - d.size(), rng() % 200), ' ');
    else
      d.push_back(char(rng()));
  }
  return d;
}

TEST_P(PageModelTest, MatchesModel) {
  const ModelCase& c = GetParam();
  std::mt19937 rng(c.seed);
  FaultFileSystem memory;
  testing::TempDir dir;
  FileSystem& fs = c.posix ? posixFileSystem() : static_cast<FileSystem&>(memory);
  const std::string path = c.posix ? dir.file("model.flm") : "model.flm";
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(c.mode), true, &s, &fs));

  // The first look into a zero-length file needs write access: start with one record.
  ASSERT_STORE_OK(s->insert("seed", 4));
  ASSERT_STORE_OK(s->endAccess());
  Model committed, current;
  current["seed"] = "seed";
  committed = current;
  std::vector<std::string> keys{"seed"};  // keys present in `current`, for picking
  auto pick = [&](std::string* key) {
    while (!keys.empty()) {
      std::size_t i = rng() % keys.size();
      if (current.count(keys[i])) {
        *key = keys[i];
        return true;
      }
      keys[i] = keys.back();
      keys.pop_back();
    }
    return false;
  };
  auto checkAll = [&](bool atRest) {
    testing::expectContents(s, current);
    if (!atRest) testing::expectVerified(fs, path, false);
  };

  int commits = 0, reopenings = 0;
  for (int step = 0; step < c.steps; ++step) {
    unsigned op = rng() % 100;
    std::string key;
    if (op < 50) {
      key = randomKey(rng);
      std::string record = key + randomData(rng);
      if (record.size() > kMaxRecordLength) record.resize(kMaxRecordLength);
      bool exists = current.count(key) != 0;
      Status st = s->insert(record, std::uint16_t(key.size()));
      if (exists) {
        ASSERT_EQ(st, Status::corrupt(CheckDuplicateInsert));
      } else {
        ASSERT_TRUE(st.ok()) << testing::statusText(st);
        current[key] = record;
        keys.push_back(key);
      }
    } else if (op < 72) {
      if (!pick(&key)) continue;
      ASSERT_STORE_OK(s->remove(key));
      current.erase(key);
    } else if (op < 80) {
      if (!pick(&key)) continue;
      std::string record = key + randomData(rng);
      if (record.size() > kMaxRecordLength) record.resize(kMaxRecordLength);
      ASSERT_STORE_OK(s->update(record, std::uint16_t(key.size())));
      current[key] = record;
    } else if (op < 92) {
      key = randomKey(rng);
      bool found;
      std::string rec;
      ASSERT_STORE_OK(s->findExact(key, &found, &rec));
      auto it = current.find(key);
      ASSERT_EQ(found, it != current.end());
      if (found) ASSERT_EQ(rec, it->second);
      ASSERT_STORE_OK(s->findNext(key, &found, &rec));
      auto nx = current.upper_bound(key);
      ASSERT_EQ(found, nx != current.end());
      if (found) ASSERT_EQ(rec, nx->second);
      ASSERT_STORE_OK(s->findPrevious(key, &found, &rec));
      auto lb = current.lower_bound(key);
      bool expectPrev = lb != current.begin();
      ASSERT_EQ(found, expectPrev);
      if (found) ASSERT_EQ(rec, std::prev(lb)->second);
    } else if (op < 97) {
      ASSERT_STORE_OK(s->endAccess());
      committed = current;
      ++commits;
      ASSERT_NO_FATAL_FAILURE(checkAll(false));
    } else if (op < 98) {
      s->abandon();
      s->endAccess();
      current = committed;
      keys.clear();
      for (auto& [k, v] : current) keys.push_back(k);
      ASSERT_NO_FATAL_FAILURE(checkAll(false));
    } else {
      ASSERT_STORE_OK(s->close());
      committed = current;
      testing::expectVerified(fs, path, true);
      ASSERT_STORE_OK(PageStore::open(path, OpenMode(c.mode), false, &s, &fs));
      ++reopenings;
      ASSERT_NO_FATAL_FAILURE(checkAll(true));
    }
  }
  ASSERT_STORE_OK(s->close());
  VerifyReport report = verifyPath(fs, path);
  EXPECT_TRUE(report.status.ok()) << report.message;
  EXPECT_GE(report.levels, c.minLevels) << "the run should grow the tree this high";
  EXPECT_EQ(report.records, current.size() + 1);
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(c.mode), false, &s, &fs));
  testing::expectContents(s, current);
  std::vector<std::string> back;
  ASSERT_STORE_OK(testing::scanBackwards(s, &back));
  std::vector<std::string> expected;
  for (auto it = current.rbegin(); it != current.rend(); ++it)
    if (!it->first.empty() && compareKeys(it->first, std::string(16, '\xff')) < 0)
      expected.push_back(it->first);
  EXPECT_EQ(back, expected);
  s->discard();
  EXPECT_GT(commits, 10);
  EXPECT_GT(reopenings, 2);
}

INSTANTIATE_TEST_SUITE_P(Runs, PageModelTest,
                         ::testing::Values(ModelCase{"memory_deny_write", false, 1, 6000, 0x22, 3},
                                           ModelCase{"memory_shared", false, 2, 4000, 0x42, 3},
                                           ModelCase{"memory_exclusive", false, 3, 4000, 0x12, 3},
                                           ModelCase{"posix_deny_write", true, 4, 3000, 0x22, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace store

namespace store {
namespace {

// Draining a three-level tree in random order: pages empty, parents are left with one child and
// empty in turn, and freed slots are filled by moving the last page of a region while the tree
// is being taken apart.
TEST(PageDrainTest, DeletingEverythingKeepsTheTreeValid) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    FaultFileSystem fs;
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open("drain.flm", OpenMode(0x22), true, &s, &fs));
    testing::Model model;
    std::vector<std::string> keys;
    for (int i = 0; i < 1500; ++i) {
      std::string key =
        std::to_string(100000 + rng() % 900000) + std::string(rng() % 3 ? 0 : 150, 'k');
      if (model.count(key)) continue;
      std::string rec = key + std::string(rng() % 250, char('a' + rng() % 3));
      ASSERT_STORE_OK(s->insert(rec, std::uint16_t(key.size())));
      model[key] = rec;
      keys.push_back(key);
    }
    ASSERT_STORE_OK(s->endAccess());
    VerifyReport full = verifyPath(fs, "drain.flm", VerifyOptions{false});
    ASSERT_GE(full.levels, 3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      ASSERT_STORE_OK(s->remove(keys[i]));
      model.erase(keys[i]);
      if (i % 60 == 59 || i + 1 == keys.size()) {
        ASSERT_STORE_OK(s->endAccess());
        testing::expectVerified(fs, "drain.flm", false);
        ASSERT_NO_FATAL_FAILURE(testing::expectContents(s, model));
      }
    }
    ASSERT_STORE_OK(s->close());
    VerifyReport empty = verifyPath(fs, "drain.flm");
    EXPECT_TRUE(empty.status.ok()) << empty.message;
    EXPECT_EQ(empty.records, 1u) << "only the empty-key record is left";
    // The tree never becomes lower, but every page off the leftmost path is gone.
    EXPECT_EQ(empty.pages, std::uint64_t(full.levels));
    EXPECT_EQ(empty.fileBytes, 512u + 256u * std::uint64_t(full.levels));
  }
}

}  // namespace
}  // namespace store
