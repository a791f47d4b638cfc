// The catalogue record's 22 keys against a model: random entries are added, changed and deleted,
// and every key is walked both ways and compared with the order that the field values
// themselves give (computed here without the key encoder), and with its entry count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/table.h"
#include "store/table_catalogue_fixture.h"

namespace store {
namespace {

using Record = std::vector<std::uint8_t>;

// One component's value, as the model compares it.
struct Part {
  // Tells which of the other two members holds the value. Both sides of a comparison come from the
  // same key component, so their flags agree and the operators look at the left one alone.
  bool text = false;
  std::string s;    // text: the padded bytes, upper-case ASCII folded when the key ignores case
  long long n = 0;  // numbers
  // std::string compares its characters as unsigned bytes, so 0xC9 sorts after every ASCII letter,
  // as it does in a byte-wise comparison of keys.
  bool operator<(const Part& o) const { return text ? s < o.s : n < o.n; }
  bool operator==(const Part& o) const { return text ? s == o.s : n == o.n; }
};

// Reads eight half bytes: the first is the sign, the other seven are decimal digits. 00 00 12 50
// gives 1250 and F0 00 03 00 gives -300. The loop skips the upper half of byte 0 so that the sign
// is not taken for a digit.
long long decimalValue(const std::uint8_t* p) {
  long long v = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) v = v * 10 + (p[i] >> 4);
    v = v * 10 + (p[i] & 0x0F);
  }
  return (p[0] >> 4) == 0xF ? -v : v;
}

// Reads one component straight from the record bytes, without the key encoder, so that a mistake
// in the encoder cannot hide in the expected order as well. The caller must set blank to false
// first, since the default case does not write it.
Part partOf(const FieldDescription& f, const Record& r, bool noCase, bool* blank) {
  Part p;
  const std::uint8_t* b = r.data() + f.offset;
  switch (f.type) {
  case FieldType::String:
    p.text = true;
    p.s.assign(reinterpret_cast<const char*>(b), f.size);
    *blank = p.s.find_first_not_of(' ') == std::string::npos;
    // Folding goes to lower case because the direction decides where '[', '_', '^' and '`' fall:
    // they lie between 'Z' and 'a', so they sort before a folded letter and would sort after one
    // folded to upper case.
    if (noCase) {
      for (auto& c : p.s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    break;
  case FieldType::Long: {
    std::int32_t v;
    // The date and time fields start at odd offsets (1115 and 1119), so the value is copied out
    // rather than read through a cast pointer.
    std::memcpy(&v, b, 4);
    p.n = v;
    *blank = v == 0;
    break;
  }
  case FieldType::Byte:
    p.n = b[0];
    *blank = b[0] == 0;
    break;
  case FieldType::Decimal:
    p.n = decimalValue(b);
    *blank = std::all_of(b, b + 4, [](std::uint8_t x) { return x == 0; });
    break;
  default: ADD_FAILURE() << "type not in the catalogue record";
  }
  return p;
}

// The inverse of decimalValue. -150 becomes the half bytes F 0 0 0 0 1 5 0, stored as F0 00 01 50.
void putDecimal(std::uint8_t* p, long long hundredths) {
  unsigned long long m = hundredths < 0 ? -hundredths : hundredths;
  std::uint8_t nib[8] = {};
  // Fills the digits from the right and stops before half byte 0, which is kept for the sign.
  // Digits above the seventh are dropped, so 9999999 is the largest magnitude that survives.
  for (int i = 7; i >= 1; --i) {
    nib[i] = static_cast<std::uint8_t>(m % 10);
    m /= 10;
  }
  nib[0] = hundredths < 0 ? 0xF : 0;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(nib[2 * i] << 4 | nib[2 * i + 1]);
}

class KeyCatalogue : public testing::StoreTest {
protected:
  // Random field values from small pools, so that equal values, case variants and blanks occur.
  void randomize(Record& r, std::mt19937& rng) {
    static const char* titles[] = {"",
                                   "Alien",
                                   "alien",
                                   "ALIEN",
                                   "Brazil",
                                   "brazil",
                                   "Zulu",
                                   "Casablanca",
                                   "casablanca 2",
                                   "\xC9"
                                   "cole",
                                   "12 Monkeys",
                                   "The Thing",
                                   "the thing",
                                   "_Zed",
                                   "[Rec]",
                                   "Y_z",
                                   "y[z"};
    static const char* names[] = {"",        "",        "Bogart",       "bogart", "Bergman",
                                  "Hepburn", "HEPBURN", "\xD6sterberg", "de Niro"};
    static const char* words[] = {"",  "",  "Drama", "drama", "Sci-Fi", "A",
                                  "a", "z", "VHS",   "^",     "`"};
    // The pool is taken by reference so that it stays an array and std::size can count its
    // elements.
    auto pick = [&](auto& pool) { return std::string(pool[rng() % std::size(pool)]); };
    auto& t = d_;
    testing::setText(t, r, 0, pick(titles));
    for (int f : {2, 4, 6, 12, 14, 16}) testing::setText(t, r, f, pick(names));
    for (int f : {1, 3, 5, 8, 9, 10, 11, 13, 15, 17}) testing::setText(t, r, f, pick(words));
    static const long long values[] = {0, 0, 150, -150, 1999, -2000, 9999999, -9999999, 1};
    // Text fields are set by field index, but the numbers from here on are written at byte
    // offsets, which must follow any change of the record layout.
    putDecimal(r.data() + 460, values[rng() % std::size(values)]);
    r[1114] = static_cast<std::uint8_t>(rng() % 3 == 0);
    // 80000 stands twice and the time has only four values, so equal pairs of date and time turn
    // up among the records.
    const std::int32_t dates[] = {0, 1, -5, 80000, 80000, 70000};
    std::int32_t date = dates[rng() % std::size(dates)],
                 time = static_cast<std::int32_t>(rng() % 4);
    std::memcpy(r.data() + 1115, &date, 4);
    std::memcpy(r.data() + 1119, &time, 4);
  }

  // The model's order of key k: records by their component values, then by record number.
  std::vector<std::uint32_t> modelOrder(int k) {
    const KeyDescription& key = d_.keys[k];
    std::vector<std::pair<std::vector<Part>, std::uint32_t>> rows;
    for (const auto& [r, rec] : model_) {
      std::vector<Part> parts;
      bool allBlank = true;
      for (const auto& c : key.components) {
        bool blank = false;
        // Components are compared in the order the key lists them, each ascending; the model does
        // not look at a component's direction.
        parts.push_back(partOf(d_.fields[c.field], rec, key.flags & KeyNoCase, &blank));
        allBlank = allBlank && blank;
      }
      // An optional key leaves a record out only when all its components are blank; a single
      // non-blank one is enough for an entry.
      if ((key.flags & KeyOptional) && allBlank) continue;
      rows.emplace_back(std::move(parts), r);
    }
    // Pairs compare the component vectors first and the record number second, so records with
    // equal values come out in ascending record number.
    std::sort(rows.begin(), rows.end());
    std::vector<std::uint32_t> out;
    for (const auto& row : rows) out.push_back(row.second);
    return out;
  }

  // Continues from wherever the table's sequence stands, so the caller sets an order first. Any
  // status other than success or the normal end fails the test and stops the loop, which would
  // otherwise have no end.
  std::vector<std::uint32_t> walk(bool forward) {
    std::vector<std::uint32_t> out;
    Record b(d_.recordLength);
    for (;;) {
      Status st = forward ? table_->next(b) : table_->previous(b);
      if (st.code == RecordNotAvailable) break;
      EXPECT_EQ(st.code, 0);
      if (!st.ok()) break;
      EXPECT_EQ(b, model_[table_->pointer()]) << "record " << table_->pointer();
      out.push_back(table_->pointer());
    }
    return out;
  }

  void checkEveryKey(const char* when) {
    SCOPED_TRACE(when);
    std::vector<std::uint32_t> all;
    for (const auto& [r, rec] : model_) all.push_back(r);
    table_->setRecordOrder();
    EXPECT_EQ(walk(true), all);
    std::uint32_t n = 0;
    ASSERT_EQ(table_->records(n).code, 0);
    EXPECT_EQ(n, model_.size());
    for (int k = 0; k < 22; ++k) {
      const auto& key = d_.keys[k];
      SCOPED_TRACE(key.label);
      // A key without components is expected to hold nothing. modelOrder would list every record
      // for such a key if it were not optional.
      std::vector<std::uint32_t> expected =
        key.components.empty() ? std::vector<std::uint32_t>{} : modelOrder(k);
      table_->setKeyOrder(k);
      EXPECT_EQ(walk(true), expected);
      // The forward walk has left the sequence at its end; setting the order again lets the
      // backward walk begin at the last entry.
      table_->setKeyOrder(k);
      std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(walk(false), expected);
      ASSERT_EQ(table_->records(k, n).code, 0);
      EXPECT_EQ(n, expected.size());
    }
  }

  TableDescription d_ = testing::catalogueDescription();
  // Keyed by record number, so iterating it gives record order directly. It is changed only after
  // the table has accepted the same operation.
  std::map<std::uint32_t, Record> model_;
};

TEST_F(KeyCatalogue, RandomChangesKeepAllKeysInTheOrderOfTheirValues) {
  createAndOpen(d_);
  // The fixed seed makes each run repeat the same operations; one more or one fewer draw changes
  // everything that follows it.
  std::mt19937 rng(20261220);
  Record buffer = testing::blankCatalogueRecord(d_);
  // The header record of a catalogue: blank, so that every optional key leaves it out.
  ASSERT_EQ(table_->add(buffer).code, 0);
  model_[table_->pointer()] = buffer;
  commit();
  for (int op = 0; op < 260; ++op) {
    // 0 to 5 adds, 6 to 8 changes and 9 deletes, so the table tends to grow. With fewer than three
    // records every operation is an add.
    const unsigned kind = rng() % 10;
    if (kind < 6 || model_.size() < 3) {
      randomize(buffer, rng);
      ASSERT_EQ(table_->add(buffer).code, 0);
      model_[table_->pointer()] = buffer;
    } else {
      auto it = model_.begin();
      std::advance(it, rng() % model_.size());
      // Reading the record makes it the current one, which put and erase below act on without
      // being given a number.
      ASSERT_EQ(table_->get(it->first, buffer).code, 0);
      ASSERT_EQ(buffer, it->second);
      if (kind < 9) {
        randomize(buffer, rng);
        // About one change in four blanks the whole record, which must take its entries out of the
        // optional keys.
        if (rng() % 4 == 0) buffer = testing::blankCatalogueRecord(d_);
        ASSERT_EQ(table_->put(buffer).code, 0);
        it->second = buffer;
      } else {
        ASSERT_EQ(table_->erase().code, 0);
        model_.erase(it);
      }
    }
    commit();
    // Later operations then run on a table whose sequence has already been walked in every key.
    if (op == 120) checkEveryKey("half way");
  }
  checkEveryKey("at the end");
  // A reopened table reads the same.
  reopenStore();
  ASSERT_EQ(Table::open(*store_, "UNNAMED", &d_, table_).code, 0);
  checkEveryKey("reopened");
}

}  // namespace
}  // namespace store
