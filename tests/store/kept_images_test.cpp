// The table of kept page images against a plain model: random keeps, takes and drops of the
// oldest over numbers that crowd the same places of the table, and the table grown and emptied.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <random>
#include <string>

#include "store/kept_images.h"

namespace store {
namespace {

// The three fields change together: each number in the map stands once in the order, and bytes is
// the sum of the image lengths.
struct Model {
  std::map<std::int64_t, std::string> images;
  std::list<std::int64_t> order;  // oldest first
  std::size_t bytes = 0;

  void keep(std::int64_t n, const std::string& b) {
    // Drops an earlier image first, so keeping a number again makes it the newest and counts only
    // the new length: "aa" then "b" under one number leaves 1 byte.
    take(n);
    images[n] = b;
    order.push_back(n);
    bytes += b.size();
  }
  std::string take(std::int64_t n) {
    auto it = images.find(n);
    // An empty string means the number was not there; the test keeps no empty image, so the two
    // cannot be confused.
    if (it == images.end()) return {};
    std::string b = it->second;
    bytes -= b.size();
    images.erase(it);
    order.remove(n);
    return b;
  }
};

void expectSame(const KeptImages& t, const Model& m, const std::vector<std::int64_t>& numbers) {
  ASSERT_EQ(t.size(), m.images.size());
  ASSERT_EQ(t.bytes(), m.bytes);
  ASSERT_EQ(t.empty(), m.images.empty());
  if (!m.images.empty()) {
    ASSERT_EQ(t.oldest(), m.order.front());
  }
  // Goes through the absent numbers as well, so an image left behind after a take is noticed.
  for (std::int64_t n : numbers) {
    const std::string* got = t.find(n);
    auto it = m.images.find(n);
    ASSERT_EQ(got != nullptr, it != m.images.end()) << "number " << n;
    if (got) {
      ASSERT_EQ(*got, it->second) << "number " << n;
    }
  }
}

TEST(KeptImagesTest, MatchesAModelUnderRandomKeepsTakesAndDropsOfTheOldest) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> numbers;
  };
  std::vector<std::int64_t> dense, strided, wide;
  for (std::int64_t n = 0; n < 300; ++n) dense.push_back(n);
  for (std::int64_t n = 0; n < 300; ++n) strided.push_back(n * 4096);  // pages of one class
  // Multiplying and wrapping spreads the numbers: 0, 2654435761, 1013904227 and so on.
  for (std::int64_t n = 0; n < 300; ++n) wide.push_back((n * 2654435761ll) % 0xFFFFFFFFll);
  const Case cases[] = {{"dense numbers", dense}, {"numbers 4096 apart", strided},
                        {"scattered numbers", wide}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(5);
    KeptImages t;
    Model m;
    for (int step = 0; step < 20000; ++step) {
      const std::int64_t n = c.numbers[rng() % c.numbers.size()];
      // Half of the steps keep, a quarter take any number, present or not, and a quarter take the
      // oldest.
      switch (rng() % 4) {
      case 0:
      case 1: {
        const std::string b(1 + rng() % 40, char('a' + step % 26));
        t.keep(n, b);
        m.keep(n, b);
        break;
      }
      case 2: ASSERT_EQ(t.take(n), m.take(n)); break;
      default:
        if (!m.images.empty()) {
          const std::int64_t o = m.order.front();
          ASSERT_EQ(t.oldest(), o);
          ASSERT_EQ(t.take(o), m.take(o));
        }
      }
      // The full comparison looks up 300 numbers, so it runs only now and then; takes are compared
      // as they happen.
      if (step % 97 == 0) expectSame(t, m, c.numbers);
    }
    expectSame(t, m, c.numbers);
    // Emptied from the oldest on, then used again after clear().
    while (!m.images.empty()) {
      const std::int64_t o = m.order.front();
      ASSERT_EQ(t.take(o), m.take(o));
    }
    expectSame(t, m, c.numbers);
    // Gives clear() an image to drop; the model is no longer followed from here.
    t.keep(c.numbers[7], "x");
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.find(c.numbers[7]), nullptr);
    t.keep(c.numbers[7], "y");
    ASSERT_NE(t.find(c.numbers[7]), nullptr);
    EXPECT_EQ(*t.find(c.numbers[7]), "y");
  }
}

}  // namespace
}  // namespace store
