// Where a commit puts the pages new since the last one: all of them get their slots together,
// and the regions above them rise by moving some of their pages. Whatever the regions hold (one
// page, many, none between, pages of the new pages' own class), every commit must leave regions
// in class order and dense, every page reachable, the contents as they were, and the new pages in
// the regions of their classes.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

using testing::expectContents;
using testing::headerOf;
using testing::leavesOf;
using testing::Model;
using testing::numberKey;
using testing::regionPages;

// Records of one table number: `records` of them, each its key, `random` random bytes and
// `blanks` blanks. More than 7540 random bytes make a page of each record.
struct Group {
  std::uint32_t table;
  int records;
  std::size_t random;
  std::size_t blanks = 0;
};

struct PlacementCase {
  const char* name;
  std::vector<Group> first;   // committed first: the regions the new pages meet
  std::vector<Group> added;   // then added in one commit, each group as one sorted run
  bool addedBelow;            // every added page is of a lower class than every first page
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class RegionPlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
  void SetUp() override {
    fs_.setContents(path_, {});
    ASSERT_STORE_OK(PageStore::open(path_, OpenMode(0x22), false, &store_, &fs_));
  }
  void TearDown() override {
    if (store_) store_->discard();
  }

  std::string record(const std::string& key, const Group& g) {
    std::string r = key;
    for (std::size_t i = 0; i < g.random; ++i) r.push_back(char(rng_()));
    r.append(g.blanks, ' ');
    return r;
  }
  // The group's records as one sorted run (a key's build hands its entries over so).
  void addGroup(const Group& g, int from = 0) {
    std::vector<std::string> run;
    for (int i = from; i < from + g.records; ++i) {
      const std::string key = numberKey(g.table, 1, std::uint32_t(i));
      run.push_back(record(key, g));
      model_[key] = run.back();
    }
    std::vector<PageStore::SortedRecord> records;
    for (const std::string& r : run) records.push_back({r, 9});
    ASSERT_STORE_OK(store_->insertSorted(records));
  }
  void commit() {
    ASSERT_STORE_OK(store_->endAccess());
    testing::expectVerified(fs_, path_, false);
    expectContents(store_, model_);
  }
  // The classes of the leaves whose records all belong to the given tables (the empty-key
  // record aside).
  std::multiset<int> classesOf(const std::set<std::uint32_t>& tables) {
    std::multiset<int> out;
    for (const auto& leaf : leavesOf(fs_.contents(path_))) {
      bool all = true, any = false;
      for (const auto& r : leaf.records) {
        if (r.key().empty()) continue;
        all = all && r.key().size() == 9 && tables.count(getTable(r.key()));
        any = true;
      }
      if (all && any) out.insert(leaf.sizeClass);
    }
    return out;
  }
  static std::uint32_t getTable(std::string_view key) {
    std::uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t = t << 8 | std::uint8_t(key[std::size_t(i)]);
    return t;
  }

  FaultFileSystem fs_;
  std::string path_ = "regions.flm";
  PageStore* store_ = nullptr;
  Model model_;
  std::mt19937 rng_{7};
};

TEST_P(RegionPlacementTest, NewPagesGoInWhereverTheRegionsStand) {
  const PlacementCase& c = GetParam();
  std::set<std::uint32_t> firstTables, addedTables;
  for (const Group& g : c.first) {
    ASSERT_NO_FATAL_FAILURE(addGroup(g));
    firstTables.insert(g.table);
  }
  ASSERT_NO_FATAL_FAILURE(commit());
  const std::multiset<int> firstClasses = classesOf(firstTables);
  ASSERT_FALSE(firstClasses.empty());
  const FileHeader before = headerOf(fs_.contents(path_));

  for (const Group& g : c.added) {
    ASSERT_NO_FATAL_FAILURE(addGroup(g));
    addedTables.insert(g.table);
  }
  ASSERT_NO_FATAL_FAILURE(commit());
  const FileHeader after = headerOf(fs_.contents(path_));
  const std::multiset<int> addedClasses = classesOf(addedTables);
  ASSERT_FALSE(addedClasses.empty());
  if (c.addedBelow) {
    ASSERT_LT(*addedClasses.rbegin(), *firstClasses.begin()) << "the case's shape";
  }
  // The regions of the first pages rose above the new pages.
  for (int k = 1; k <= kClasses && c.addedBelow; ++k) {
    if (firstClasses.count(k)) {
      EXPECT_GT(after.start[k], before.start[k]) << "region " << k;
    }
  }

  // A second round in one commit: every third first record deleted (its page freed, the last
  // page of its region moved into the hole), the added groups grow, and the first records left
  // shrink by half (their pages change class), then the file at rest.
  for (const Group& g : c.first)
    for (int i = 0; i < g.records; i += 3) {
      const std::string key = numberKey(g.table, 1, std::uint32_t(i));
      ASSERT_STORE_OK(store_->remove(key));
      model_.erase(key);
    }
  for (const Group& g : c.added) ASSERT_NO_FATAL_FAILURE(addGroup(g, g.records));
  for (const Group& g : c.first)
    for (int i = 1; i < g.records; i += 3) {
      const std::string key = numberKey(g.table, 1, std::uint32_t(i));
      std::string r = model_[key];
      r.resize(9 + g.random / 2);
      ASSERT_STORE_OK(store_->update(r, 9));
      model_[key] = r;
    }
  ASSERT_NO_FATAL_FAILURE(commit());
  ASSERT_STORE_OK(store_->close());
  store_ = nullptr;
  testing::expectVerified(fs_, path_);
  ASSERT_STORE_OK(PageStore::open(path_, OpenMode(0x22), false, &store_, &fs_));
  expectContents(store_, model_);
}

// Random bytes of 7600 give a page of class 30 for each record, 9000 class 36, 12000 class 47;
// small records with a few random bytes and blanks give full leaves of the low classes.
const PlacementCase kPlacementCases[] = {
  {"below_a_region_of_one_page", {{1, 1, 9000}}, {{10, 400, 20, 200}}, true},
  {"below_a_region_that_rises_less_than_it_holds", {{1, 80, 7600}}, {{10, 300, 4, 200}}, true},
  {"below_a_region_that_rises_more_than_it_holds", {{1, 3, 7600}}, {{10, 3000, 20, 200}}, true},
  {"below_regions_with_empty_ones_between",
   {{1, 6, 7600}, {2, 1, 9000}, {3, 20, 12000}},
   {{10, 500, 2, 200}, {11, 500, 20, 200}, {12, 300, 60, 200}, {13, 200, 150, 100}},
   true},
  {"in_the_highest_class", {{1, 10, 7600}}, {{10, 5, 12000}}, false},
  {"between_two_regions", {{1, 10, 7600}, {2, 10, 12000}}, {{10, 10, 9000}}, false},
  {"into_regions_of_their_own_class", {{1, 400, 20, 200}, {2, 5, 7600}}, {{10, 400, 20, 200}},
   false},
};

INSTANTIATE_TEST_SUITE_P(Cases, RegionPlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace store

namespace store {
namespace {

// Pages read from the file and moved by a commit keep the bytes the file holds, unless those are
// not what a writer stands by (a wrong fill or unabridged size: then the page is built afresh);
// a moved page changed afterwards goes with its new records.
struct MovedCase {
  const char* name;
  void (*damage)(std::vector<std::uint8_t>& file, std::uint64_t page, std::size_t size);
  bool changeAfterMove;
};

void noDamage(std::vector<std::uint8_t>&, std::uint64_t, std::size_t) {}
void damageFill(std::vector<std::uint8_t>& file, std::uint64_t at, std::size_t size) {
  file[at + size - 1] = 0;
}
void damageUnabridged(std::vector<std::uint8_t>& file, std::uint64_t at, std::size_t) {
  file[at + 8] ^= 1;
}

// The pages moved: leaves of one record each (as a table's data records are) or of many small
// records (as key entries are); the records put in below them lie in leaves of a lower class,
// enough of them that the moved pages' region rises past all its pages.
struct MovedShape {
  const char* name;
  int records;
  std::size_t random, blanks;
  int runRecords;
  std::size_t runRandom, runBlanks;
};

TEST(MovedPagesTest, PagesMovedFromTheFileKeepTheirBytesOrAreBuiltAfresh) {
  const MovedShape shapes[] = {
    {"leaves of one record", 3, 7600, 0, 2000, 20, 170},
    {"leaves of many records", 300, 60, 100, 3000, 2, 200},
  };
  const MovedCase cases[] = {
    {"as the file holds them", noDamage, false},
    {"changed after the move", noDamage, true},
    {"with a wrong fill", damageFill, false},
    {"with a wrong unabridged size", damageUnabridged, false},
  };
  const auto record = [](std::uint32_t table, int i, std::size_t random, std::size_t blanks,
                         std::mt19937& rng) {
    std::string r = numberKey(table, 1, std::uint32_t(i));
    for (std::size_t b = 0; b < random; ++b) r.push_back(char(rng()));
    return r.append(blanks, ' ');
  };
  // The bytes of the leaf holding key, but for its own offset.
  const auto imageOf = [](const std::vector<std::uint8_t>& bytes, const std::string& key) {
    for (const auto& leaf : leavesOf(bytes))
      for (const auto& r : leaf.records)
        if (r.key() == key) {
          const auto at = bytes.begin() + std::ptrdiff_t(leaf.number * kUnit + kHeaderSize);
          return std::vector<std::uint8_t>(at + 4, at + leaf.sizeClass * std::ptrdiff_t(kUnit));
        }
    return std::vector<std::uint8_t>();
  };
  for (const MovedShape& shape : shapes)
    for (const MovedCase& c : cases) {
      SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
      FaultFileSystem fs;
      const std::string path = "moved.flm";
      PageStore* s = nullptr;
      ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), true, &s, &fs));
      Model model;
      std::mt19937 rng(3);
      for (int i = 0; i < shape.records; ++i) {
        const std::string r = record(1, i, shape.random, shape.blanks, rng);
        ASSERT_STORE_OK(s->insert(r, 9));
        model[r.substr(0, 9)] = r;
      }
      ASSERT_STORE_OK(s->close());
      // The region of the leaf of the middle record, every page of it damaged as the case says.
      std::vector<std::uint8_t> file = fs.contents(path);
      const FileHeader h = headerOf(file);
      const std::string middle = numberKey(1, 1, std::uint32_t(shape.records / 2));
      const int k = int(imageOf(file, middle).size() + 4) / int(kUnit);
      ASSERT_GE(regionPages(h, k), 2u);
      for (std::uint32_t n = h.start[k]; n < h.end[k]; n += std::uint32_t(k))
        c.damage(file, std::uint64_t(n) * kUnit + kHeaderSize, std::size_t(k) * kUnit);
      fs.setContents(path, file);

      ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), false, &s, &fs));
      std::vector<std::string> run;
      for (int i = 0; i < shape.runRecords; ++i) {
        run.push_back(record(2, i, shape.runRandom, shape.runBlanks, rng));
        model[run.back().substr(0, 9)] = run.back();
      }
      std::vector<PageStore::SortedRecord> records;
      for (const std::string& r : run) records.push_back({r, 9});
      ASSERT_STORE_OK(s->insertSorted(records));
      if (c.changeAfterMove) {
        // Moved within the commit, then changed by the next one.
        ASSERT_STORE_OK(s->endAccess());
        std::string r = model[middle];
        r.resize(r.size() / 2);
        ASSERT_STORE_OK(s->update(r, 9));
        model[middle] = r;
      }
      ASSERT_STORE_OK(s->close());
      const std::vector<std::uint8_t> after = fs.contents(path);
      const FileHeader g = headerOf(after);
      ASSERT_GT(g.start[k], h.end[k]) << "every page of region " << k << " moved";
      testing::expectVerified(fs, path);
      if (c.damage == noDamage && !c.changeAfterMove) {
        // Leaves the run did not go into hold the same bytes under other numbers.
        for (const std::string& key : {numberKey(1, 1, 0), middle}) {
          EXPECT_FALSE(imageOf(file, key).empty());
          EXPECT_EQ(imageOf(after, key), imageOf(file, key));
        }
      }
      ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), false, &s, &fs));
      expectContents(s, model);
      ASSERT_STORE_OK(s->close());
    }
}

}  // namespace
}  // namespace store
