// A page's records as the page store holds them (one buffer, slots in key order): every change a
// page goes through, against a model of plain entries, and the images they make.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/page_image.h"

namespace store {
namespace {

void expectSame(const PageRecords& got, const std::vector<PageEntry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(got.bytes(i), want[i].bytes);
    ASSERT_EQ(got.keyLength(i), want[i].keyLength);
    ASSERT_EQ(got.key(i), want[i].key());
    ASSERT_EQ(got.child(i), want[i].child);
  }
}

std::string noise(std::mt19937& rng, std::size_t n) {
  std::string s;
  while (s.size() < n) {
    if (rng() % 3 == 0)
      s.append(std::min<std::size_t>(n - s.size(), rng() % 40 + 1), ' ');
    else
      s.push_back(char(rng()));
  }
  return s;
}

// Lengths mostly of key entries, now and then a catalogue record's, now and then none.
std::size_t someLength(std::mt19937& rng) {
  const unsigned r = rng() % 20;
  return r == 0 ? 0 : r == 1 ? 9000 + rng() % 6000 : rng() % 200;
}

TEST(PageRecordsTest, MatchesAModelThroughInsertsRewritesDeletesAndSplits) {
  // Two pages and their models: records put anywhere, rewritten shorter, longer and as long,
  // from bytes of their own buffer too, deleted, the tail of one moved to the other (a split)
  // and back (a merge), one page moved into the other's place, emptied and filled again. After
  // every change the records are the model's, and now and then so are their images.
  std::mt19937 rng(18);
  PageRecords pages[2];
  std::vector<PageEntry> models[2];
  for (int step = 0; step < 20000; ++step) {
    const int w = int(rng() % 2);
    PageRecords& page = pages[w];
    std::vector<PageEntry>& model = models[w];
    const std::size_t n = model.size();
    const unsigned op = rng() % 100;
    std::string what;
    if (op < 40 || n == 0) {
      const std::size_t at = rng() % (n + 1);
      PageEntry e;
      if (n > 0 && rng() % 4 == 0) {
        // A part of a record already on the page.
        const std::size_t j = rng() % n;
        const std::string& from = model[j].bytes;
        const std::size_t start = from.empty() ? 0 : rng() % from.size();
        e.bytes = from.substr(start, rng() % (from.size() - start + 1));
        page.insert(at, page.bytes(j).substr(start, e.bytes.size()), 0);
        e.keyLength = 0;
        what = "insert of own bytes";
      } else {
        e.bytes = noise(rng, someLength(rng));
        e.keyLength = std::uint16_t(e.bytes.empty() ? 0 : rng() % (e.bytes.size() + 1));
        e.child = std::int64_t(rng() % 1000) - 100;
        page.insert(at, e.bytes, e.keyLength, e.child);
        what = "insert";
      }
      model.insert(model.begin() + std::ptrdiff_t(at), e);
    } else if (op < 65) {
      const std::size_t i = rng() % n;
      std::string bytes;
      const unsigned how = rng() % 4;
      if (how == 0 && !model[i].bytes.empty()) {
        // Its own bytes from a later place on: shorter, overlapping itself.
        const std::size_t start = rng() % model[i].bytes.size();
        bytes = model[i].bytes.substr(start);
        page.replace(i, page.bytes(i).substr(start), 0);
        what = "rewrite with own tail";
      } else if (const std::size_t j = rng() % n; how == 1 && model[j].bytes.size() < 7000) {
        // Another record's bytes with some more: longer than it, read from the same buffer
        // (records stay within a page's longest).
        bytes = model[j].bytes + model[j].bytes + "x";
        std::string view(page.bytes(j));
        view += view + "x";
        page.replace(i, view, 0);
        what = "rewrite, longer";
      } else {
        bytes = noise(rng, how == 2 ? model[i].bytes.size() : someLength(rng));
        page.replace(i, bytes, 0);
        what = "rewrite";
      }
      model[i].bytes = bytes;
      model[i].keyLength = 0;
    } else if (op < 85) {
      const std::size_t i = rng() % n;
      page.erase(i);
      model.erase(model.begin() + std::ptrdiff_t(i));
      what = "delete";
    } else if (op < 95) {
      const std::size_t from = rng() % (n + 1);
      page.moveTail(from, &pages[1 - w]);
      auto& other = models[1 - w];
      other.insert(other.end(), model.begin() + std::ptrdiff_t(from), model.end());
      model.resize(from);
      what = "tail moved";
    } else if (op < 98) {
      pages[1 - w] = std::move(page);
      models[1 - w] = std::move(model);
      model.clear();
      expectSame(page, model);  // a page moved from holds nothing, and takes records again
      what = "moved";
    } else {
      page.clear();
      model.clear();
      what = "cleared";
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    for (int k = 0; k < 2; ++k) {
      expectSame(pages[k], models[k]);
      ASSERT_LE(pages[k].wasted(), pages[k].capacity());
      if (step % 97 == 0) {
        std::string a, b;
        const Status sa = buildImage(0, pages[k], &a);
        const Status sb = buildImage(0, models[k], &b);
        ASSERT_EQ(sa, sb);
        EXPECT_EQ(a, b);
      }
    }
  }
}

// The place a plain search over the model gives: the last record whose key is <= key (< key when
// strict), or -1.
int placeIn(const std::vector<PageEntry>& model, std::string_view key, bool strict) {
  int last = -1;
  for (std::size_t i = 0; i < model.size(); ++i) {
    const int c = compareKeys(model[i].key(), key);
    if (strict ? c < 0 : c <= 0) last = int(i);
  }
  return last;
}

TEST(PageRecordsTest, SearchesFindWhatAPlainSearchFinds) {
  // Pages in key order, as the store keeps them, whose keys share long parts (a table's and a
  // key's number, a value padded to its width, then a record number) and short ones, changed
  // the ways a page changes: records put in their places (before all, after all), deleted
  // (the first and the last too), rewritten with a new key in their place, split. Every search,
  // for keys on the page, between and beside them, shorter and longer ones, keys that leave the
  // shared part at each byte, gives the place a plain search over the model gives.
  struct Case {
    const char* name;
    std::size_t width;  // of the padded value
    int values;         // how many different values
    bool empty;         // the empty-key record first, as on a file's first leaf
  };
  const Case cases[] = {
    {"a wide value, few of them", 80, 3, false},
    {"a wide value, many", 80, 1000, false},
    {"short keys", 2, 30, false},
    {"with the empty-key record", 12, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(5);
    const auto makeKey = [&](int v, std::uint32_t r) {
      std::string k = "\x01\x02\xF7";
      std::string value = std::to_string(v * 7919 % 100000);
      value.resize(c.width, ' ');
      k += value;
      for (int b = 3; b >= 0; --b) k.push_back(char(r >> (8 * b)));
      return k;
    };
    std::vector<PageEntry> model;
    PageRecords page;
    if (c.empty) {
      model.push_back(PageEntry{});
      page.push_back({}, 0);
    }
    const auto place = [&](const std::string& key) {
      const auto it = std::lower_bound(
        model.begin(), model.end(), key,
        [](const PageEntry& e, const std::string& k) { return compareKeys(e.key(), k) < 0; });
      return std::size_t(it - model.begin());
    };
    const auto probes = [&] {
      std::vector<std::string> keys;
      for (int n = 0; n < 30; ++n) keys.push_back(makeKey(int(rng() % c.values), rng() % 5000));
      for (const PageEntry& e : model) {
        std::string k(e.key());
        keys.push_back(k);
        if (!k.empty()) {
          keys.push_back(k.substr(0, rng() % k.size()));
          std::string other = k;
          const std::size_t at = rng() % k.size();
          other[at] = char(other[at] + (rng() % 2 ? 1 : -1));
          keys.push_back(other);
        }
        keys.push_back(k + char(rng()));
        keys.push_back(k + std::string(1, '\0'));
      }
      keys.push_back("");
      keys.push_back(std::string(200, '\xFF'));
      return keys;
    };
    PageRecords other;
    for (int step = 0; step < 300; ++step) {
      const unsigned op = rng() % 10;
      if ((op < 6 && model.size() < 60) || model.size() < 3) {
        std::string key = makeKey(int(rng() % c.values), rng() % 5000);
        const std::size_t at = place(key);
        if (at < model.size() && model[at].key() == key) continue;
        std::string bytes = key + std::string(rng() % 20, 'd');
        model.insert(model.begin() + std::ptrdiff_t(at),
                     PageEntry{bytes, std::uint16_t(key.size()), 0});
        page.insert(at, bytes, std::uint16_t(key.size()));
      } else if (op < 8) {
        const std::size_t at = (c.empty ? 1 : 0) + rng() % (model.size() - (c.empty ? 1 : 0));
        model.erase(model.begin() + std::ptrdiff_t(at));
        page.erase(at);
      } else if (op < 9) {
        // A record's key rewritten with one that keeps its place.
        const std::size_t at = (c.empty ? 1 : 0) + rng() % (model.size() - (c.empty ? 1 : 0));
        std::string key = makeKey(int(rng() % c.values), rng() % 5000);
        if ((at > 0 && compareKeys(model[at - 1].key(), key) >= 0) ||
            (at + 1 < model.size() && compareKeys(key, model[at + 1].key()) >= 0))
          continue;
        model[at] = PageEntry{key, std::uint16_t(key.size()), 0};
        page.replace(at, key, std::uint16_t(key.size()));
      } else {
        // Split in two, then both halves back as one (the tail first moved out, then back).
        const std::size_t from = rng() % model.size();
        page.moveTail(from, &other);
        std::vector<PageEntry> tail(model.begin() + std::ptrdiff_t(from), model.end());
        model.resize(from);
        for (const std::string& k : probes()) {
          ASSERT_EQ(page.lastNotGreater(k, false), placeIn(model, k, false));
          ASSERT_EQ(other.lastNotGreater(k, true), placeIn(tail, k, true));
        }
        other.moveTail(0, &page);
        model.insert(model.end(), tail.begin(), tail.end());
      }
      SCOPED_TRACE("step " + std::to_string(step));
      ASSERT_EQ(page.size(), model.size());
      for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(model[i].key().substr(0, page.sharedPrefix()),
                  model[0].key().substr(0, page.sharedPrefix()));
      for (const std::string& k : probes()) {
        bool equal = true;
        const int at = placeIn(model, k, false);
        ASSERT_EQ(page.lastNotGreater(k, false, &equal), at) << k.size();
        // Told whether the record found has the key itself.
        EXPECT_EQ(equal, at >= 0 && model[std::size_t(at)].key() == k) << k.size();
        ASSERT_EQ(page.lastNotGreater(k, true, &equal), placeIn(model, k, true)) << k.size();
        EXPECT_FALSE(equal) << k.size();
      }
    }
  }
}

TEST(PageRecordsTest, RoomGivenUpIsUsedAgain) {
  // A record rewritten again and again, longer and shorter, and records put in and taken out
  // again: the buffer holds no more than a few times what the records need, however long the
  // page lives.
  struct Case {
    const char* name;
    std::size_t records, maxLength;
  };
  const Case cases[] = {
    {"one catalogue record", 1, 15000},
    {"key entries", 40, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(7);
    PageRecords page;
    std::size_t most = 0;
    for (int step = 0; step < 5000; ++step) {
      while (page.size() < c.records)
        page.insert(rng() % (page.size() + 1), std::string(rng() % c.maxLength, 'a'), 0);
      if (rng() % 2)
        page.replace(rng() % page.size(), std::string(rng() % c.maxLength, 'b'), 0);
      else
        page.erase(rng() % page.size());
      std::size_t live = 0;
      for (std::size_t i = 0; i < page.size(); ++i) live += page.length(i);
      most = std::max(most, live);
    }
    EXPECT_LE(page.capacity(), 3 * (most + c.maxLength));
  }
}

TEST(PageRecordsTest, PagesDecodedFromImagesMakeTheSameImages) {
  // Pages of every shape, built from entries, decoded into one page's records (held from the
  // page before, as the cache lends a dropped page's records to the next page read), are those
  // entries and build the very same image.
  std::mt19937 rng(99);
  const auto leaf = [&](std::size_t count, std::size_t length, bool sharing) {
    std::vector<PageEntry> r{PageEntry{}};
    std::string last;
    for (std::size_t i = 1; i < count; ++i) {
      std::string key = "key" + std::to_string(10000 + i);
      std::string data = sharing && !last.empty() ? last : noise(rng, 1 + rng() % length);
      if (sharing) data[rng() % data.size()] ^= 1;
      last = data;
      r.push_back(PageEntry{key + data, std::uint16_t(key.size()), 0});
    }
    return r;
  };
  const auto index = [&](std::size_t count, std::size_t length) {
    std::vector<PageEntry> r{PageEntry{}};
    for (std::size_t i = 1; i < count; ++i) {
      std::string key = "k" + std::to_string(100000 + i) + std::string(rng() % (length + 1), 'z');
      r.push_back(PageEntry{key, std::uint16_t(key.size()), std::int64_t(rng() % 5000)});
    }
    return r;
  };
  struct Case {
    const char* name;
    int level;
    std::vector<PageEntry> records;
  };
  std::vector<Case> cases;
  cases.push_back({"the empty-key record alone", 0, {PageEntry{}}});
  cases.push_back({"a catalogue record of 14 KB", 0, leaf(2, 14000, false)});
  cases.push_back({"key entries", 0, leaf(40, 90, false)});
  cases.push_back({"records sharing long prefixes", 0, leaf(20, 300, true)});
  cases.push_back({"an index page", 1, index(60, 40)});
  cases.push_back({"an index page two levels up", 2, index(8, 200)});
  PageRecords held;
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      std::string image;
      ASSERT_TRUE(buildImage(c.level, c.records, &image).ok());
      setImageOffset(&image, 0x1200);
      int level = -1;
      ASSERT_TRUE(parseImage(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(),
                             0x1200, &level, &held)
                    .ok());
      EXPECT_EQ(level, c.level);
      expectSame(held, c.records);
      EXPECT_EQ(unabridgedSize(held, c.level > 0), unabridgedSize(c.records, c.level > 0));
      std::string again;
      ASSERT_TRUE(buildImage(c.level, held, &again).ok());
      setImageOffset(&again, 0x1200);
      EXPECT_EQ(again, image);
    }
  }
}

}  // namespace
}  // namespace store
