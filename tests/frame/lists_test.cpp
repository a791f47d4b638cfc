#include "frame/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "frame/error_state.h"
#include "frame/program_state.h"

namespace frame {
namespace {

std::vector<std::string> stars(const StarQueue& q) {
  std::vector<std::string> out;
  q.forEach([&](std::size_t, const StarRow& r) { out.emplace_back(r.STAR.trimmed()); });
  return out;
}

TEST(WorkingList, SortedInsertKeepsAscendingOrderAndPutsEqualRowsAfter) {
  WorkingList<UndoRow> q;
  const char* keys[] = {"m", "B", "a", "B", "Z", "b", "B  "};
  LONG n = 0;
  for (const char* k : keys) {
    q.buffer.SORTKEY = k;
    q.buffer.POINTER = ++n;
    q.addSorted(&UndoRow::SORTKEY);
    EXPECT_EQ(q.at(q.current()).POINTER, n);  // the added row is current
  }
  std::vector<std::pair<std::string, LONG>> got;
  q.forEach(
    [&](std::size_t, const UndoRow& r) { got.emplace_back(r.SORTKEY.trimmed(), r.POINTER); });
  const std::vector<std::pair<std::string, LONG>> want = {{"B", 2}, {"B", 4}, {"B", 7}, {"Z", 5},
                                                          {"a", 3}, {"b", 6}, {"m", 1}};
  EXPECT_EQ(got, want);
}

TEST(WorkingList, GetPutRemoveWorkThroughTheBuffer) {
  StarQueue q;
  for (const char* s : {"Cary Grant", "Bette Davis", "Audrey Hepburn"}) {
    q.buffer.STAR = s;
    q.addSorted(&StarRow::STAR);
  }
  ASSERT_EQ(q.records(), 3u);
  ASSERT_TRUE(q.get(2));
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(q.buffer.STAR.trimmed(), "Bette Davis");
  q.buffer.STAR = "Bette Davis (II)";
  ASSERT_TRUE(q.put());
  EXPECT_EQ(q.at(2).STAR.trimmed(), "Bette Davis (II)");
  ASSERT_TRUE(q.get(1));
  ASSERT_TRUE(q.remove());
  EXPECT_EQ(q.current(), 0u);
  EXPECT_EQ(stars(q), (std::vector<std::string>{"Bette Davis (II)", "Cary Grant"}));

  // A row number outside the list: error 30, buffer unchanged.
  q.buffer.STAR = "kept";
  EXPECT_FALSE(q.get(0));
  EXPECT_EQ(ERRORCODE(), kErrorEntryNotFound);
  EXPECT_EQ(ERROR(), "Entry Not Found");
  EXPECT_FALSE(q.get(3));
  EXPECT_EQ(q.buffer.STAR.trimmed(), "kept");
  // Without a current row, put and remove fail and change nothing.
  EXPECT_FALSE(q.put());
  EXPECT_FALSE(q.remove());
  EXPECT_EQ(q.records(), 2u);
  ASSERT_TRUE(q.get(2));
  EXPECT_EQ(ERRORCODE(), 0);  // a successful operation clears the error

  q.free();
  EXPECT_EQ(q.records(), 0u);
  EXPECT_FALSE(q.get(1));
}

TEST(WorkingList, AppendAndInsertAtPosition) {
  CategoryQueue q;
  q.buffer.CATEGORY = "b";
  q.add();
  q.buffer.CATEGORY = "c";
  q.add();
  q.buffer.CATEGORY = "a";
  ASSERT_TRUE(q.add(1));
  q.buffer.CATEGORY = "d";
  ASSERT_TRUE(q.add(4));
  EXPECT_FALSE(q.add(6));
  EXPECT_EQ(ERRORCODE(), kErrorEntryNotFound);
  std::string all;
  q.forEach([&](std::size_t, const CategoryRow& r) { all += r.CATEGORY.trimmed(); });
  EXPECT_EQ(all, "abcd");
  EXPECT_EQ(q.find(&CategoryRow::CATEGORY, "c"), 3u);
  EXPECT_EQ(q.find(&CategoryRow::CATEGORY, "C"), 0u);
  ASSERT_TRUE(q.removeRow(2));
  EXPECT_EQ(q.at(2).CATEGORY.trimmed(), "c");
}

// Many rows in random order, with deletes in between, against a sorted vector as the model;
// crosses many block splits and empties.
TEST(WorkingList, LargeListMatchesASortedModel) {
  AllQueue q;
  struct Entry {
    int key;  // the key text is "K" and five digits of this number
    LONG pointer;
  };
  std::vector<Entry> model;  // trivially copyable, so the model's inserts are cheap
  const auto keyText = [](int k) {
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", k);
    return std::string(text);
  };
  std::mt19937 random(12345);
  const int rows = 20000;
  for (LONG i = 1; i <= rows; ++i) {
    const int key = static_cast<int>(random() % 5000);  // many equal keys
    q.buffer.TITLEKEY = keyText(key);
    q.buffer.POINTER = i;
    const std::size_t at = q.addSorted(&AllRow::TITLEKEY);
    const auto pos = std::upper_bound(model.begin(), model.end(), key,
                                      [](int k, const Entry& e) { return k < e.key; });
    ASSERT_EQ(at, static_cast<std::size_t>(pos - model.begin()) + 1);
    model.insert(pos, Entry{key, i});
    if (i % 7 == 0) {  // delete a random row
      const std::size_t r = 1 + random() % model.size();
      ASSERT_TRUE(q.removeRow(r));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(r - 1));
    }
  }
  ASSERT_EQ(q.records(), model.size());
  // Reading in order, backwards and at random all give the model's rows.
  for (std::size_t r = 1; r <= model.size(); ++r) {
    ASSERT_TRUE(q.get(r));
    ASSERT_EQ(q.buffer.POINTER, model[r - 1].pointer) << r;
  }
  for (std::size_t r = model.size(); r >= 1; --r) ASSERT_EQ(q.at(r).POINTER, model[r - 1].pointer);
  for (int n = 0; n < 1000; ++n) {
    const std::size_t r = 1 + random() % model.size();
    ASSERT_EQ(q.at(r).TITLEKEY.trimmed(), keyText(model[r - 1].key));
  }
  // Deleting every row from the front leaves an empty list that works again.
  while (q.records() > 0) ASSERT_TRUE(q.removeRow(1));
  q.buffer.TITLEKEY = "again";
  EXPECT_EQ(q.addSorted(&AllRow::TITLEKEY), 1u);
}

// Appending every row and sorting once gives the very order of one sorted insert per row, rows
// of equal keys included (told apart by their pointers), also with trailing-blank differences
// and across block boundaries.
TEST(WorkingList, OneSortAfterAppendingGivesTheOrderOfSortedInserts) {
  std::mt19937 random(777);
  for (int rows : {0, 1, 2, 1023, 1024, 1025, 5000}) {
    SCOPED_TRACE(rows);
    AllQueue inserted;
    AllQueue sorted;
    for (LONG i = 1; i <= rows; ++i) {
      const int key = static_cast<int>(random() % 300);
      std::string text = "K" + std::to_string(key);
      if (random() % 3 == 0) text += " ";  // equal to the same key without the blank
      for (AllQueue* q : {&inserted, &sorted}) {
        q->buffer.TITLEKEY = text;
        q->buffer.POINTER = i;
      }
      inserted.addSorted(&AllRow::TITLEKEY);
      sorted.add();
    }
    sorted.sortBy(&AllRow::TITLEKEY);
    ASSERT_EQ(sorted.records(), inserted.records());
    EXPECT_EQ(sorted.current(), 0u);
    for (std::size_t r = 1; r <= inserted.records(); ++r)
      ASSERT_EQ(sorted.at(r).POINTER, inserted.at(r).POINTER) << r;
    // The sorted list goes on taking sorted inserts at the right place.
    sorted.buffer.TITLEKEY = "K150";
    inserted.buffer.TITLEKEY = "K150";
    EXPECT_EQ(sorted.addSorted(&AllRow::TITLEKEY), inserted.addSorted(&AllRow::TITLEKEY));
  }
}

TEST(WorkingList, FindSortedFindsTheFirstEqualRowByHalving) {
  StarQueue q;
  for (const char* star : {"Bergman", "Bogart", "Bogart", "Henreid", "Lorre", "Rains"}) {
    q.buffer.STAR = star;
    q.addSorted(&StarRow::STAR);
  }
  // value, row found (0: none)
  const std::pair<const char*, std::size_t> cases[] = {
    {"Bergman", 1}, {"Bogart", 2}, {"Rains", 6},   {"Rains  ", 6}, {"Aaron", 0},
    {"Zorro", 0},   {"bogart", 0}, {"Bogart2", 0}, {"", 0},        {"Lorre", 5},
  };
  for (const auto& [value, row] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(q.findSorted(&StarRow::STAR, std::string_view(value)), row);
    EXPECT_EQ(q.find(&StarRow::STAR, std::string_view(value)), row);  // the linear walk agrees
  }
  // Over many blocks.
  CategoryQueue big;
  for (int i = 0; i < 5000; ++i) {
    big.buffer.CATEGORY = "C" + std::to_string(10000 + i);
    big.add();
  }
  for (int i : {0, 1023, 1024, 1025, 4999}) {
    EXPECT_EQ(big.findSorted(&CategoryRow::CATEGORY, "C" + std::to_string(10000 + i)),
              static_cast<std::size_t>(i) + 1);
  }
  EXPECT_EQ(big.findSorted(&CategoryRow::CATEGORY, std::string("C20000")), 0u);
  EXPECT_EQ(StarQueue().findSorted(&StarRow::STAR, std::string_view("x")), 0u);
}

// lowerBound: the first row not less than the value, in a sorted list the start of the rows
// equal to it, agreeing with a walk from the top; any list, in order or not, gives a row of it
// or the one past its end.
TEST(WorkingList, LowerBoundFindsWhereTheRowsOfAValueBegin) {
  StarQueue q;
  for (const char* star : {"Bergman", "Bogart", "Bogart", "Henreid", "Lorre", "Rains"}) {
    q.buffer.STAR = star;
    q.addSorted(&StarRow::STAR);
  }
  // value, row found
  const std::pair<const char*, std::size_t> cases[] = {
    {"Aaron", 1}, {"Bergman", 1}, {"Bogart", 2},  {"Bogart  ", 2}, {"Bogarts", 4},
    {"Lorre", 5}, {"Rains", 6},   {"Zorro", 7},   {"", 1},         {"bogart", 7},
  };
  for (const auto& [value, row] : cases) {
    SCOPED_TRACE(value);
    const std::string_view v(value);
    EXPECT_EQ(q.lowerBound(&StarRow::STAR, v), row);
    std::size_t walked = 1;
    while (walked <= q.records() && q.at(walked).STAR < v) ++walked;
    EXPECT_EQ(walked, row);
  }
  EXPECT_EQ(StarQueue().lowerBound(&StarRow::STAR, std::string_view("x")), 1u);
  // Over many blocks, the rows of a value across a block's end.
  CategoryQueue big;
  for (int i = 0; i < 5000; ++i) {
    big.buffer.CATEGORY = "C" + std::to_string(10000 + i / 3);
    big.add();
  }
  for (int i : {0, 341, 342, 1023, 1666}) {
    const std::size_t row =
      big.lowerBound(&CategoryRow::CATEGORY, "C" + std::to_string(10000 + i));
    EXPECT_EQ(row, static_cast<std::size_t>(3 * i) + 1);
  }
  EXPECT_EQ(big.lowerBound(&CategoryRow::CATEGORY, std::string("C2")), 5001u);
  // A list out of order (a blank row at its end, a row added after it) gives some row.
  q.buffer.STAR = "";
  q.add();
  q.buffer.STAR = "Conte";
  q.add();
  for (const char* value : {"Aaron", "Bogart", "Conte", "Zorro", ""})
    EXPECT_LE(q.lowerBound(&StarRow::STAR, std::string_view(value)), q.records() + 1);
}

TEST(WorkingList, HundredThousandSortedInserts) {
  AllQueue q;
  // Worst order for an array: every row goes to the front.
  for (int i = 100000; i >= 1; --i) {
    char key[16];
    std::snprintf(key, sizeof key, "%06d", i);
    q.buffer.TITLEKEY = key;
    q.buffer.POINTER = i;
    ASSERT_EQ(q.addSorted(&AllRow::TITLEKEY), 1u);
  }
  ASSERT_EQ(q.records(), 100000u);
  for (std::size_t r = 1; r <= q.records(); r += 997)
    ASSERT_EQ(q.at(r).POINTER, static_cast<LONG>(r));
}

struct RecordingObserver : ListObserver {
  std::vector<std::string> events;
  void beforeInsert(std::size_t r) override { events.push_back("+" + std::to_string(r)); }
  void afterInsert(std::size_t r) override { events.push_back("+" + std::to_string(r) + "."); }
  void beforeRemove(std::size_t r) override { events.push_back("-" + std::to_string(r)); }
  void afterRemove(std::size_t r) override { events.push_back("-" + std::to_string(r) + "."); }
  void rowChanged(std::size_t r) override { events.push_back("=" + std::to_string(r)); }
  void beforeReset() override { events.push_back("reset"); }
  void afterReset() override { events.push_back("reset."); }
};

TEST(WorkingList, ObserversHearEveryChangeWithRowNumbers) {
  FieldQueue q;
  RecordingObserver o;
  q.addObserver(&o);
  q.buffer.FIELD = "b";
  q.addSorted(&FieldRow::FIELD);
  q.buffer.FIELD = "a";
  q.addSorted(&FieldRow::FIELD);
  q.get(2);
  q.put();
  q.remove();
  q.free();
  q.removeObserver(&o);
  q.add();
  EXPECT_EQ(o.events, (std::vector<std::string>{"+1", "+1.", "+1", "+1.", "=2", "-2", "-2.",
                                                "reset", "reset."}));
}

TEST(ActiveList, SwitchesAllSixReferencesTogether) {
  resetProgramState();
  ALL.POINTER = 70000;  // beyond 16 bits: record positions are 32-bit
  ALL.TITLEKEY = "Alien (Sigourney Weaver)";
  ALL.STARKEY = "Sigourney Weaver (Alien)";
  ALL.CATEGORY = "SciFi";
  ALLQUEUE.addSorted(&AllRow::TITLEKEY);
  TAB.POINTER = 9;
  TAB.SORTKEY = "found: Alien";
  TAB.TITLEKEY = "Alien";
  TABQUEUE.add();

  // At start: ALLQUEUE, title column.
  EXPECT_EQ(ACTQUEUE, &ALLQUEUE);
  ASSERT_TRUE(ACTQUEUE->get(1));
  EXPECT_EQ(*ACT.POINTER, 70000);
  EXPECT_EQ(ACT.SORTKEY->trimmed(), "Alien (Sigourney Weaver)");
  EXPECT_EQ(ACT.shownKey(1), "Alien (Sigourney Weaver)");

  ACT.pointAtAll(ListColumn::StarKey);
  EXPECT_EQ(ACT.SORTKEY, &ALL.STARKEY);
  EXPECT_EQ(ACT.shownKey(1), "Sigourney Weaver (Alien)");

  ACT.pointAtTab(ListColumn::SortKey);
  EXPECT_EQ(ACTQUEUE, &TABQUEUE);
  ASSERT_TRUE(ACTQUEUE->get(1));
  EXPECT_EQ(*ACT.POINTER, 9);
  EXPECT_EQ(ACT.POINTER, &TAB.POINTER);
  EXPECT_EQ(ACT.TITLEKEY, &TAB.TITLEKEY);
  EXPECT_EQ(ACT.KEYTYPE, &TAB.KEYTYPE);
  EXPECT_EQ(ACT.SORTKEY->trimmed(), "found: Alien");
  EXPECT_TRUE(ACT.showsTab());
  // Writing through a reference writes the list's buffer.
  *ACT.KEYTYPE = 2;
  EXPECT_EQ(TAB.KEYTYPE, 2);
  resetProgramState();
}

}  // namespace
}  // namespace frame
