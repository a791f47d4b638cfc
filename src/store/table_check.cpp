/*
 * Checks one open table against itself and words what it finds as text. The data records are
 * walked first and their numbers collected; that list is then held against the data counter and
 * the store's last issued number, and for each key that is not dynamic it drives the building of
 * the entries the records should have. Stored entries are struck off that set as they are met, so
 * what is left over is missing. Most findings only add a line and the check goes on, but a failed
 * walk of the data records ends it, since the rest depends on their numbers.
 */
#include "store/table_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/errors.h"
#include "store/keys.h"
#include "store/page_store.h"
#include "store/table.h"

namespace store {
namespace {

// Limits the lines, not the counting: wrong lengths have one limit for the table, stray and
// missing entries have one each per key.
constexpr std::size_t kFaultsPerKind = 10;

std::string describe(const Status& st) {
  std::string text = st.text() + " (" + std::to_string(st.code) + ")";
  if (st.code == 90) text += ": " + st.extendedText() + " (" + st.extendedCode() + ")";
  return text;
}

// Walks every store record whose key starts with `prefix`, in order. Stops at the first
// failure, which it returns.
template <typename Visit>
Status walk(PageStore& ps, const std::string& prefix, Visit visit) {
  StoreCursor cursor(ps);
  bool found = false;
  // The first record at or after the prefix: the prefix itself is never a record's whole key
  // here, so find next of the prefix finds it.
  Status st = cursor.findNext(prefix, &found);
  std::size_t guard = 0;
  while (st.ok() && found && startsWith(cursor.key(), prefix)) {
    visit(cursor);
    // Bounds the walk, so that a chain of records leading back into itself cannot keep the check
    // running for ever.
    if (++guard > 100000000) break;
    st = cursor.next(&found);
  }
  return st;
}

}  // namespace

void checkTable(Table& checked, std::vector<std::string>& faults, std::vector<std::string>& notes) {
  Table* table = &checked;
  PageStore* ps = &checked.pageStore();
  const TableDescription& d = table->description();
  const std::uint32_t t = table->tableNumber();
  const Collation& collation = table->collation();

  // The data records.
  std::vector<std::uint32_t> numbers;
  std::size_t wrongLength = 0;
  Status st = walk(*ps, tablePrefix(t) + static_cast<char>(KindData), [&](const StoreCursor& c) {
    // The number follows 4 bytes of table number and the kind byte, hence offset 5. Keys hold it
    // big-endian, so the walk yields ascending numbers; back() as the highest and the binary
    // search further down both rely on that.
    numbers.push_back(getNumber(c.key(), 5));
    if (c.data().size() != d.recordLength && wrongLength++ < kFaultsPerKind)
      faults.push_back("data record " + std::to_string(numbers.back()) + " holds " +
                       std::to_string(c.data().size()) + " bytes, not " +
                       std::to_string(d.recordLength));
  });
  if (!st.ok()) {
    faults.push_back("reading the data records: " + describe(st));
    return;
  }
  std::uint32_t count = 0;
  st = table->records(count);
  if (!st.ok())
    faults.push_back("reading the data counter: " + describe(st));
  else if (count != numbers.size())
    faults.push_back("the data counter says " + std::to_string(count) +
                     " records; the table holds " + std::to_string(numbers.size()));
  std::uint32_t last = 0;
  // With 100 issued last, a record numbered 120 is a fault, because later adds could be given a
  // number already in use.
  if (ps->lastNumber(&last).ok() && !numbers.empty() && numbers.back() > last)
    faults.push_back("record number " + std::to_string(numbers.back()) +
                     " is above the last issued number " + std::to_string(last));

  // Every stored key, entry by entry.
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    const KeyDescription& key = d.keys[k];
    if (key.flags & KeyDynamic) continue;  // lives in memory only
    const std::uint8_t kn = static_cast<std::uint8_t>(k);
    std::uint32_t mark = 0;
    if (!(st = table->mark(static_cast<int>(k), mark)).ok()) {
      faults.push_back(key.label + ": reading its counter: " + describe(st));
      continue;
    }
    // The entries the data records give.
    std::set<std::string> expected;
    // An entry's text carries its record number, so two records sharing a value still give two
    // entries. The map keeps the number at hand for the entries left over at the end.
    std::map<std::string, std::uint32_t> owner;
    std::vector<std::uint8_t> image(d.recordLength);
    for (std::uint32_t r : numbers) {
      std::string rec;
      bool found = false;
      st = ps->findExact(dataKey(t, r), &found, &rec);
      if (!st.ok() || !found) {
        faults.push_back(key.label + ": data record " + std::to_string(r) +
                         " could not be read again");
        break;
      }
      const std::string_view data = std::string_view(rec).substr(dataKey(t, r).size());
      // Its length was dealt with in the first walk. A longer record would overrun the image, and
      // a shorter one would leave bytes of the record before it in place.
      if (data.size() != d.recordLength) continue;
      std::copy(data.begin(), data.end(), image.begin());
      // A record for which no entry is built is simply not expected in this key.
      if (auto entry = buildEntry(d, kn, image, r, t, collation)) {
        const std::string whole = entry->record();
        expected.insert(whole);
        owner[whole] = r;
      }
    }
    // The entries stored.
    std::size_t stored = 0, reported = 0;
    const bool index = (key.flags & KeyIndex) != 0;
    st = walk(*ps, keyPrefix(t, kn), [&](const StoreCursor& c) {
      ++stored;
      const std::string whole(c.record());
      // The comparison covers key and data together, so an entry with the right value but another
      // record number does not match.
      if (expected.erase(whole) == 1) return;
      const std::uint32_t r = entryRecordNumber(whole);
      if (index) return;  // an index is not kept in step: stale entries wait for a build
      if (reported++ < kFaultsPerKind) {
        const bool exists = std::binary_search(numbers.begin(), numbers.end(), r);
        faults.push_back(
          key.label + ": an entry points to record " + std::to_string(r) +
          (exists ? ", but does not match that record's fields" : ", which does not exist"));
      }
    });
    if (!st.ok()) {
      faults.push_back(key.label + ": reading its entries: " + describe(st));
      continue;
    }
    std::size_t missingBeforeMark = 0, missingAfterMark = 0;
    for (const auto& whole : expected) {
      const std::uint32_t r = owner[whole];
      // With mark 50, a missing entry for record 60 awaits a build, while one for record 40 is a
      // fault. With mark 0 the key claims to be complete, so a missing entry is a fault whatever
      // its record, except in an index.
      if ((mark != 0 && r >= mark) || index) {
        ++missingAfterMark;
      } else if (missingBeforeMark++ < kFaultsPerKind) {
        faults.push_back(key.label + ": no entry for record " + std::to_string(r));
      }
    }
    std::uint32_t entries = 0;
    // The counter is held against the entries actually stored, not those expected, so a key left
    // incomplete by an append still has to count correctly.
    if (!(st = table->records(static_cast<int>(k), entries)).ok())
      faults.push_back(key.label + ": reading its counter: " + describe(st));
    else if (entries != stored && !index)
      faults.push_back(key.label + ": the counter says " + std::to_string(entries) +
                       " entries; the key holds " + std::to_string(stored));
    if (mark != 0 || missingAfterMark != 0)
      notes.push_back(key.label + ": incomplete from record " + std::to_string(mark) + ", " +
                      std::to_string(missingAfterMark) + " entries to build");
  }
  ps->endAccess();
}

}  // namespace store
