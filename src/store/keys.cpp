// Key entries, keeping keys in step with changed records, walking a table in record or key
// order, and building keys after bulk appends.

#include "store/keys.h"
#include "store/little_endian.h"
#include "store/page_image.h"
#include "store/table_impl.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace store {

// ---- Store keys ----------------------------------------------------------------------------

void putNumber(std::string& out, std::uint32_t n) {
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>(n >> 16));
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n));
}

std::uint32_t getNumber(std::string_view b, std::size_t at) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t byte = at + i < b.size() ? static_cast<std::uint8_t>(b[at + i]) : 0;
    n = (n << 8) | byte;
  }
  return n;
}

std::string nameKey(std::string_view tableName) {
  std::string k(1, static_cast<char>(KindName));
  // ASCII letters only, whatever the process locale says about other bytes.
  for (char c : tableName) k.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return k;
}

std::string tablePrefix(std::uint32_t t) {
  std::string k;
  putNumber(k, t);
  return k;
}

std::string dataKey(std::uint32_t t, std::uint32_t r) {
  std::string k = tablePrefix(t);
  k.push_back(static_cast<char>(KindData));
  putNumber(k, r);
  return k;
}

std::string counterKey(std::uint32_t t, std::uint8_t i) {
  std::string k = tablePrefix(t);
  k.push_back(static_cast<char>(KindCounter));
  k.push_back(static_cast<char>(i));
  return k;
}

std::string definitionKey(std::uint32_t t, std::uint16_t block) {
  std::string k = tablePrefix(t);
  k.push_back(static_cast<char>(KindDefinition));
  k.push_back(static_cast<char>(block & 0xFF));
  k.push_back(static_cast<char>(block >> 8));
  return k;
}

std::string collationKey(std::uint32_t t) {
  std::string k = tablePrefix(t);
  k.push_back(static_cast<char>(KindCollation));
  k.push_back(static_cast<char>(0x01));
  return k;
}

std::string keyPrefix(std::uint32_t t, std::uint8_t k) {
  std::string p = tablePrefix(t);
  p.push_back(static_cast<char>(k));
  return p;
}

KeyEntry makeEntry(std::uint32_t t, std::uint8_t k, bool duplicates, std::string_view value,
                   std::uint32_t r) {
  KeyEntry e;
  e.key = keyPrefix(t, k);
  e.key.append(value);
  if (duplicates) {
    putNumber(e.key, r);
  } else {
    putNumber(e.data, r);
  }
  return e;
}

std::optional<KeyEntry> buildEntry(const TableDescription& table, std::uint8_t k,
                                   std::span<const std::uint8_t> record, std::uint32_t r,
                                   std::uint32_t t, const Collation& collation,
                                   const TextMaps* maps) {
  const KeyDescription& key = table.keys[k];
  std::vector<std::uint8_t> value;
  value.reserve(keyValueWidth(table, key));
  if (!appendKeyValue(table, key, record, collation, value, maps)) return std::nullopt;
  std::string_view v(reinterpret_cast<const char*>(value.data()), value.size());
  return makeEntry(t, k, key.flags & KeyDuplicates, v, r);
}

std::string searchValue(const TableDescription& table, std::uint8_t k,
                        std::span<const std::uint8_t> record, const Collation& collation) {
  const KeyDescription& key = table.keys[k];
  std::vector<std::uint8_t> out;
  for (const auto& c : key.components) {
    const auto& f = table.fields[c.field];
    encodeComponent(f, record.subspan(f.offset, f.size), c.descending, key.flags & KeyNoCase,
                    collation, out);
  }
  return std::string(out.begin(), out.end());
}

std::uint32_t entryRecordNumber(std::string_view record) {
  return record.size() >= 4 ? getNumber(record, record.size() - 4) : 0;
}

// ---- Keys in step ----------------------------------------------------------------------------

namespace {

std::span<const std::uint8_t> asBytes(const std::uint8_t* p, std::size_t n) { return {p, n}; }

}  // namespace

Status Table::Impl::keysInStep(std::uint32_t r, const std::uint8_t* oldImage,
                               const std::uint8_t* newImage, bool append, ChangeLog* log) {
  const std::size_t length = desc->recordLength;
  // An append looks at every key's counter. They lie side by side (t, 0xF6, k), so one search
  // and steps along them read them all, instead of one search each.
  struct Counter {
    bool found = false;
    std::uint32_t count = 0, mark = 0;
  };
  std::vector<Counter> counters;
  if (append) {
    counters.resize(desc->keys.size());
    std::string counterPrefix = prefix;
    counterPrefix.push_back(static_cast<char>(KindCounter));
    StoreCursor cursor(store);
    bool found = false;
    Status st = cursor.findNext(counterPrefix, &found);
    while (st.ok() && found && startsWith(cursor.key(), counterPrefix)) {
      const std::size_t i = static_cast<std::uint8_t>(cursor.key().back());
      if (cursor.keyLength() == counterPrefix.size() + 1 && i < counters.size()) {
        if (cursor.data().size() != 8) return Status::corrupt(CheckTableRecord);
        const auto* data = reinterpret_cast<const std::uint8_t*>(cursor.data().data());
        counters[i] = {true, get32(data), get32(data + 4)};
      }
      st = cursor.next(&found);
    }
    if (!st.ok()) return st;
  }
  std::string counterRecord;  // an index key's counter as read, for its rewrite
  for (std::size_t k = 0; k < desc->keys.size(); ++k) {
    const KeyDescription& key = desc->keys[k];
    if (key.flags & KeyDynamic) continue;
    const auto kk = static_cast<std::uint8_t>(k);
    std::optional<KeyEntry> oldEntry, newEntry;
    const auto buildEntries = [&] {
      if (oldImage)
        oldEntry = buildEntry(*desc, kk, asBytes(oldImage, length), r, t, collation, &maps);
      if (newImage)
        newEntry = buildEntry(*desc, kk, asBytes(newImage, length), r, t, collation, &maps);
    };

    if ((key.flags & KeyIndex) || append) {
      bool found = false;
      std::uint32_t count = 0, mark = 0;
      Status st;
      if (append) {
        found = counters[k].found;
        count = counters[k].count;
        mark = counters[k].mark;
      } else {
        st = readCounter(kk, &found, &count, &mark, &counterRecord);
      }
      if (!st.ok()) return st;
      if (!found) continue;
      if (mark != 0 && r >= mark) continue;  // the entries are not built: they change nothing
      buildEntries();
      if (oldEntry && newEntry && *oldEntry == *newEntry) continue;
      st = append ? writeCounter(kk, count, r, log)
                  : writeCounterRead(kk, count, r, counterRecord, log);
      if (!st.ok()) return st;
      continue;
    }

    buildEntries();
    if (oldEntry && newEntry && *oldEntry == *newEntry) continue;
    bool inserted = false, deleted = false;
    if (newEntry) {
      // One descent: the entry goes in unless its store key is there already.
      bool found = false;
      std::string existing;
      // A key with duplicates has its record number in the key and no data: the key is the
      // whole entry.
      Status st = store.insertNew(
        newEntry->data.empty() ? std::string_view(newEntry->key) : newEntry->record(),
        static_cast<std::uint16_t>(newEntry->key.size()), &found, &existing, /*fill=*/false);
      if (!st.ok()) return st;
      if (found) {
        // The same store key: for a unique key another record holds the value; an entry that
        // already points to this record (left by a build) stays as it is.
        if (entryRecordNumber(existing) != r) return Status::error(DuplicateKey);
      } else {
        if (log) log->push_back({Change::Kind::Inserted, std::move(newEntry->key), {}, 0});
        inserted = true;
      }
    }
    if (oldEntry) {
      bool found = false;
      std::string existing;
      std::uint16_t kl = 0;
      Status st = store.findExact(oldEntry->key, &found, &existing, &kl);
      if (!st.ok()) return st;
      if (found && entryRecordNumber(existing) == r) {
        st = remove(existing, kl, log);
        if (!st.ok()) return st;
        deleted = true;
      }
    }
    if (inserted != deleted) {
      bool found = false;
      std::uint32_t count = 0, mark = 0;
      Status st = readCounter(kk, &found, &count, &mark, &counterRecord);
      if (!st.ok()) return st;
      if (found) {
        count = inserted ? count + 1 : (count ? count - 1 : 0);
        st = writeCounterRead(kk, count, mark, counterRecord, log);
        if (!st.ok()) return st;
      }
    }
  }
  return Status::success();
}

// ---- Walking -------------------------------------------------------------------------------

Status Table::Impl::walkFrom(bool forward, const std::string& from, bool* found,
                             HeldRecord* record, std::uint16_t* keyLength) {
  // A walk steps on from the record it read last: the cursor still stands on it.
  Status st;
  if (walk.valid() && walk.key() == from)
    st = forward ? walk.next(found) : walk.previous(found);
  else
    st = forward ? walk.findNext(from, found) : walk.findPrevious(from, found);
  if (st.ok() && *found) {
    *keyLength = walk.keyLength();
    *record = walk.held();
  }
  return st;
}

Status Table::Impl::findInKey(int k, bool forward, const std::string& from, bool* found,
                              std::string* record, std::uint16_t* keyLength) {
  HeldRecord held;
  Status st = findInKey(k, forward, from, found, &held, keyLength);
  if (st.ok() && *found) {
    std::string_view bytes;
    if (!held.bytes(record, &bytes)) return Status::corrupt(CheckRecordsEnd);
    if (bytes.data() != record->data()) record->assign(bytes);
  }
  return st;
}

Status Table::Impl::findInKey(int k, bool forward, const std::string& from, bool* found,
                              HeldRecord* record, std::uint16_t* keyLength) {
  *found = false;
  if (!validKey(k)) return Status::success();
  const std::string p = keyPrefix(t, static_cast<std::uint8_t>(k));
  bool f = false;
  Status st = walkFrom(forward, from, &f, record, keyLength);
  if (!st.ok()) return st;
  *found = f && *keyLength > p.size() && startsWith(record->key(), p);
  return Status::success();
}

Status Table::Impl::findData(bool forward, const std::string& from, bool* found,
                             HeldRecord* record, std::uint16_t* keyLength) {
  std::string p = prefix;
  p.push_back(static_cast<char>(KindData));
  bool f = false;
  Status st = walkFrom(forward, from, &f, record, keyLength);
  if (!st.ok()) return st;
  *found = f && *keyLength == p.size() + 4 && startsWith(record->key(), p);
  return Status::success();
}

Status Table::Impl::lastData(bool* found, HeldRecord* record, std::uint16_t* keyLength) {
  std::string after = prefix;
  after.push_back(static_cast<char>(KindData + 1));
  return findData(false, after, found, record, keyLength);
}

Status Table::Impl::candidate(bool forward, bool* found, HeldRecord* record,
                              std::uint16_t* keyLength) {
  *found = false;
  switch (mode) {
  case Mode::None: return Status::success();
  case Mode::Record: return findData(forward, positionRecord, found, record, keyLength);
  case Mode::Key:
  case Mode::KeyThenRecord:
    return findInKey(seqKey, forward, positionRecord, found, record, keyLength);
  case Mode::FirstLastRecord: {
    if (!forward) return lastData(found, record, keyLength);
    std::string first = prefix;
    first.push_back(static_cast<char>(KindData));
    return findData(true, first, found, record, keyLength);
  }
  case Mode::FromNumber: {
    const std::string k = dataKey(t, pendingNumber);
    bool f = false;
    Status st = store.findExact(k, &f, &walkRecord, keyLength);
    *record = HeldRecord(walkRecord, *keyLength);
    if (!st.ok() || f) {
      *found = f;
      return st;
    }
    st = findData(forward, k, found, record, keyLength);
    if (!st.ok() || *found) return st;
    return lastData(found, record, keyLength);
  }
  case Mode::FromKey:
  case Mode::FromValue: {
    if (!validKey(seqKey)) return Status::success();
    std::string k = keyPrefix(t, static_cast<std::uint8_t>(seqKey)) + pendingValue;
    if (!duplicates(seqKey)) {
      bool f = false;
      Status st = store.findExact(k, &f, &walkRecord, keyLength);
      *record = HeldRecord(walkRecord, *keyLength);
      if (!st.ok() || f) {
        *found = f;
        return st;
      }
    } else {
      putNumber(k, forward ? 0 : 0xFFFFFFFFu);
    }
    return findInKey(seqKey, forward, k, found, record, keyLength);
  }
  case Mode::FromValueNumber: {
    if (!validKey(seqKey)) return Status::success();
    const KeyEntry e = makeEntry(t, static_cast<std::uint8_t>(seqKey), duplicates(seqKey),
                                 pendingValue, pendingNumber);
    bool f = false;
    Status st = store.findExact(e.key, &f, &walkRecord, keyLength);
    *record = HeldRecord(walkRecord, *keyLength);
    if (!st.ok() || f) {
      *found = f;
      return st;
    }
    return findInKey(seqKey, forward, e.key, found, record, keyLength);
  }
  case Mode::FirstLastKey: {
    if (!validKey(seqKey)) return Status::success();
    const auto k = static_cast<std::uint8_t>(seqKey);
    return forward ? findInKey(seqKey, true, keyPrefix(t, k), found, record, keyLength)
                   : findInKey(seqKey, false, keyPrefix(t, static_cast<std::uint8_t>(k + 1)), found,
                               record, keyLength);
  }
  case Mode::FromNumberInKey: {
    if (!validKey(seqKey)) return Status::success();
    const auto k = static_cast<std::uint8_t>(seqKey);
    bool exists = false;
    std::string image;
    Status st = readData(pendingNumber, &exists, &image);
    if (!st.ok()) return st;
    if (!exists) {
      return findInKey(seqKey, false, keyPrefix(t, static_cast<std::uint8_t>(k + 1)), found, record,
                       keyLength);
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    const KeyEntry e =
      makeEntry(t, k, duplicates(seqKey), searchValue(*desc, k, bytes, collation), pendingNumber);
    bool f = false;
    st = store.findExact(e.key, &f, &walkRecord, keyLength);
    *record = HeldRecord(walkRecord, *keyLength);
    if (!st.ok() || f) {
      *found = f;
      return st;
    }
    return findInKey(seqKey, forward, e.key, found, record, keyLength);
  }
  }
  return Status::success();
}

Status Table::Impl::step(bool forward, std::span<std::uint8_t> buffer, bool testOnly,
                         bool* exists, const NumberedRecordTest* wanted) {
  for (;;) {
    bool found = false;
    HeldRecord record;  // on its page (or its image), or in walkRecord: until the next call on the store
    std::uint16_t kl = 0;
    const bool viaKey =
      mode != Mode::Record && mode != Mode::FirstLastRecord && mode != Mode::FromNumber;
    // A test looks at every byte of each record shown to it: a data record alone on its leaf is
    // decoded into testRecord as its leaf's image is checked (a walk in key order steps over
    // entries, and reads its records by number).
    RecordScratch* const scratch = wanted ? &testRecord : nullptr;
    if (scratch && !viaKey) walk.setScratch(scratch);
    Status st = candidate(forward, &found, &record, &kl);
    if (scratch) walk.setScratch(nullptr);
    if (!st.ok()) return st;
    if (exists) *exists = found;
    if (!found) return testOnly ? Status::success() : Status::error(RecordNotAvailable);
    if (testOnly) return Status::success();

    std::uint32_t r = 0;
    if (viaKey) {
      std::string_view entry;
      if (!record.bytes(&entryBytes, &entry)) return Status::corrupt(CheckRecordsEnd);
      r = entryRecordNumber(entry);
      entryKey.assign(record.key());  // the entry's page may go with the next read
      bool present = false;
      st = readNextImage(r, &present, /*passing=*/true, scratch);
      if (!st.ok()) return st;
      const bool toRecordOrder = mode == Mode::FromKey || mode == Mode::KeyThenRecord;
      if (!present) {
        // An entry without its record is passed over: go on from it in key order.
        mode = toRecordOrder ? Mode::KeyThenRecord : Mode::Key;
        positionRecord.swap(entryKey);
        continue;
      }
      if (toRecordOrder) {
        mode = Mode::Record;
        positionRecord = dataKey(t, r);
      } else {
        mode = Mode::Key;
        positionRecord.swap(entryKey);
      }
    } else {
      r = getNumber(record.key(), prefix.size() + 1);
      st = makeNextImage(record);
      if (!st.ok()) return st;
      mode = Mode::Record;
      positionRecord.assign(record.key());
    }
    if (wanted) {
      std::span<const std::uint8_t> image;
      st = nextImageAsBuffer(&image);
      if (!st.ok()) return st;
      if (!(*wanted)(r, image)) {
        nextStored = {};  // passed over: the walk goes on from it
        nextInTest = false;
        continue;
      }
    }
    return adoptNextImage(r, buffer);
  }
}

// ---- Building keys ---------------------------------------------------------------------------

namespace {

constexpr std::size_t kPagesBeforeCommit = 400;

// The bytes of collected entries a build sorts at once; beyond it the build sorts and inserts
// what it has and goes on collecting from the next record, so that its memory does not grow
// with the table.
std::size_t keyBuildBudget = std::size_t(6) << 20;

bool keyBuildScratch = true;

// Blocks of collected entries given back by one batch, for the next to fill: a build asks the
// allocator for its blocks once, however many batches it collects.
struct SpareBlocks {
  std::vector<std::unique_ptr<char[]>> blocks;
};

// Entries of one key collected for a build: their records (key then data) one after another in
// blocks of a fixed size, found through their slots, so that collecting and sorting them moves
// no strings. What they hold stays close to what the build counts (their bytes and slots): the
// last few bytes of each block and one part-filled block per key, where one buffer grown by
// doubling held up to twice its bytes and left freed room of every size behind it.
struct Entries {
  struct Slot {
    std::uint32_t at;  // block number, then the offset in the block: grows as entries come
    std::uint16_t keyLength;
    std::uint16_t length;
    // The key's eight bytes after its table and key number, big-endian (zeros past its end):
    // most comparisons of a sort end here.
    std::uint64_t lead;
  };
  // The entries are those of one key: they share their first bytes (table and key number).
  static constexpr std::size_t kShared = 5;
  // An entry's length is 16 bits: one always fits a block.
  static constexpr unsigned kBlockBits = 16;
  static constexpr std::size_t kBlock = std::size_t(1) << kBlockBits;

  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t blockUsed = kBlock;  // bytes taken in the last block
  std::size_t recordBytes = 0;     // bytes of the entries' records
  std::vector<Slot> slots;
  SpareBlocks* spare = nullptr;  // where blocks come from and go back to; none: the allocator

  const char* at(const Slot& s) const {
    return blocks[s.at >> kBlockBits].get() + (s.at & (kBlock - 1));
  }
  std::string_view record(const Slot& s) const { return {at(s), s.length}; }
  std::string_view key(const Slot& s) const { return {at(s), s.keyLength}; }
  // What the entries cost while collected.
  std::size_t memory() const { return recordBytes + slots.size() * sizeof(Slot); }
  bool empty() const { return slots.empty(); }
  // No entries; the slots keep their room for the next batch, the blocks go back.
  void clear() {
    for (auto& b : blocks) {
      if (spare) spare->blocks.push_back(std::move(b));
    }
    blocks.clear();
    blockUsed = kBlock;
    recordBytes = 0;
    slots.clear();
  }
  // Clears and gives the slots' room back too.
  void release() {
    clear();
    std::vector<Slot>().swap(slots);
  }
  // Room for the next entry's record of `length` bytes (REQUIRES: length < 65 536), written by
  // the caller, then taken by push().
  char* room(std::size_t length) {
    if (kBlock - blockUsed < length) {
      if (spare && !spare->blocks.empty()) {
        blocks.push_back(std::move(spare->blocks.back()));
        spare->blocks.pop_back();
      } else {
        blocks.push_back(std::unique_ptr<char[]>(new char[kBlock]));
      }
      blockUsed = 0;
    }
    return blocks.back().get() + blockUsed;
  }
  // Takes the `length` bytes written where room() pointed as the next entry.
  void push(std::size_t keyLength, std::size_t length) {
    const char* k = blocks.back().get() + blockUsed;
    const std::uint64_t lead = word(std::string_view(k, keyLength), kShared);
    const auto place = std::uint32_t((blocks.size() - 1) << kBlockBits | blockUsed);
    slots.push_back({place, std::uint16_t(keyLength), std::uint16_t(length), lead});
    blockUsed += length;
    recordBytes += length;
  }
  void add(std::string_view record, std::uint16_t keyLength) {
    std::memcpy(room(record.size()), record.data(), record.size());
    push(keyLength, record.size());
  }
  // In key order; among equal keys the entry collected first stays first (it lies first in
  // the blocks). Eight bytes of the keys at a time, as numbers: the entries are sorted by their
  // leads, then each run of equal leads by the next eight bytes, and so on, so that keys sharing
  // long parts (a category and its blanks before a title) are never compared byte by byte.
  void sort() { sortFrom(slots.data(), slots.data() + slots.size(), kShared); }

private:
  static std::uint64_t word(std::string_view k, std::size_t from) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (from + 8 <= k.size()) {
        std::memcpy(&w, k.data() + from, 8);
        return __builtin_bswap64(w);
      }
    }
    for (std::size_t i = from; i < from + 8; ++i)
      w = w << 8 | (i < k.size() ? std::uint8_t(k[i]) : 0u);
    return w;
  }
  // [b, e): entries whose keys agree before byte `from`; their leads hold the eight from there.
  void sortFrom(Slot* b, Slot* e, std::size_t from) {
    while (e - b > 1) {
      bool same = true;
      for (const Slot* s = b + 1; s < e && same; ++s) same = s->lead == b->lead;
      if (!same) {
        std::sort(b, e, [](const Slot& x, const Slot& y) { return x.lead < y.lead; });
        for (Slot* run = b; run < e;) {
          Slot* end = run + 1;
          while (end < e && end->lead == run->lead) ++end;
          if (end - run > 1) tie(run, end, from);
          run = end;
        }
        return;
      }
      // One run: on with the next eight bytes, unless a key ends here.
      Slot* rest = tie(b, e, from, /*descend=*/false);
      b = rest;
      from += 8;
    }
  }
  // [b, e): entries whose keys agree up to byte from + 8 (zeros past a key's end). A key that
  // ends there lies before the longer ones (it is their prefix), the shorter first, equal ones in
  // the order they came; the others are sorted on from the next eight bytes (descend), or left
  // for the caller with their leads set to them (returns where they begin).
  Slot* tie(Slot* b, Slot* e, std::size_t from, bool descend = true) {
    Slot* rest = std::partition(b, e, [&](const Slot& s) { return s.keyLength <= from + 8; });
    std::sort(b, rest, [](const Slot& x, const Slot& y) {
      return x.keyLength != y.keyLength ? x.keyLength < y.keyLength : x.at < y.at;
    });
    for (Slot* s = rest; s < e; ++s) s->lead = word(key(*s), from + 8);
    if (descend) sortFrom(rest, e, from + 8);
    return rest;
  }
};

// The sorted batches of a key too large for one batch, kept in a scratch file (deleted when
// closed) and merged while inserting, so that the entries still go into the key in one
// ascending pass and the key's pages fill in order.
//
// An entry of a run is kept as what it adds to the one before it: the bytes it shares with
// that entry (a key's entries in order share their table, key number and often much of their
// value), its key length and data length, then the rest of its bytes, run-length coded when
// that is shorter (the blanks that pad every text component):
//
//   count    shared bytes (0 for a run's first entry)
//   count    key length
//   count    data length
//   count    coded length * 2, + 1 when the bytes are run-length coded
//   bytes    the entry's bytes from the shared ones on, as coded
//
// (counts in the base-128 form of the page images.) The runs of a catalogue's keys take about a
// seventh of the bytes of their entries, and the scratch file's writes and reads shrink with them
// (each megabyte written and read back costs the system about a millisecond).
class SortedRuns {
public:
  SortedRuns() = default;
  SortedRuns(const SortedRuns&) = delete;
  SortedRuns& operator=(const SortedRuns&) = delete;
  ~SortedRuns() {
    if (file_) std::fclose(file_);
  }

  std::size_t count() const { return ends_.size(); }
  // Forgets every run and closes the scratch file.
  void reset() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    ends_.clear();
  }

  // Appends a sorted run: false when there is no scratch file or it does not take the run.
  bool add(const Entries& run) {
    if (!file_ && !(file_ = std::tmpfile())) return false;
    // (Its buffers live for the call alone: a build has runs for every key at once.)
    std::string bytes, coded;
    std::string_view prev;
    const std::size_t n = run.slots.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Entries::Slot& e = run.slots[i];
      // Sorted, the entries are read from all over their blocks: the one a few places on is
      // asked for now, so that it is at hand when its turn comes.
      if (i + kAhead < n) {
        const char* next = run.at(run.slots[i + kAhead]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
      }
      const std::string_view record = run.record(e);
      const std::size_t shared =
        sharedBytes(prev.data(), record.data(), 0, std::min(prev.size(), record.size()));
      const std::string_view rest = record.substr(shared);
      coded.clear();
      const bool runs =
        compressRuns(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size(), &coded) &&
        coded.size() < rest.size();
      char head[4 * 3];
      char* h = head;
      h = count(h, shared);
      h = count(h, e.keyLength);
      h = count(h, std::size_t(e.length) - e.keyLength);
      h = count(h, runs ? coded.size() * 2 + 1 : rest.size() * 2);
      bytes.append(head, std::size_t(h - head));
      if (runs) bytes += coded;
      else bytes += rest;
      prev = record;
      if (bytes.size() >= kChunk && !put(bytes)) return false;
    }
    if (!put(bytes) || std::fflush(file_) != 0) return false;
    ends_.push_back(size_);
    return true;
  }

  // Reads one run from the scratch file, a chunk at a time.
  class Reader {
  public:
    Reader(int fd, std::uint64_t begin, std::uint64_t end, std::size_t chunk)
      : fd_(fd), pos_(begin), end_(end), chunk_(chunk) {}
    // The run's next entry, valid until the next call: false at the run's end, or when the
    // file fails or does not hold what add() wrote (then failed()).
    bool next() {
      if (at_ == buf_.size() && pos_ == end_) return false;
      need(kMostHead);  // as much of the counts as the run still holds
      std::size_t h = at_;
      std::uint64_t shared, keyLength, dataLength, coded;
      if (!count(&h, &shared) || !count(&h, &keyLength) || !count(&h, &dataLength) ||
          !count(&h, &coded))
        return fail();
      const std::uint64_t length = keyLength + dataLength, size = coded >> 1;
      if (length > kMaxEntry || shared > length || shared > record_.size()) return fail();
      h -= at_;
      if (size > kMaxEntry * 2 || !need(h + size)) return fail();
      const auto* in = reinterpret_cast<const std::uint8_t*>(buf_.data() + at_ + h);
      record_.resize(length);  // the shared bytes stay those of the entry before
      char* out = record_.data() + shared;
      if (coded & 1) {
        if (!decompressRuns(in, size, reinterpret_cast<std::uint8_t*>(out), length - shared).ok())
          return fail();
      } else {
        if (size != length - shared) return fail();
        std::memcpy(out, in, size);
      }
      keyLength_ = std::uint16_t(keyLength);
      at_ += h + size;
      return true;
    }
    std::string_view record() const { return record_; }
    std::uint16_t keyLength() const { return keyLength_; }
    std::string_view key() const { return std::string_view(record_).substr(0, keyLength_); }
    bool failed() const { return failed_; }

  private:
    static constexpr std::size_t kMaxEntry = 0xFFFF;
    static constexpr std::size_t kMostHead = 4 * 3;  // four counts below 2^21 (kMaxEntry * 4)
    bool fail() {
      failed_ = true;
      return false;
    }
    // A count at buf_[*at], *at moved past it: false when the buffer ends inside it or it is
    // longer than any add() writes.
    bool count(std::size_t* at, std::uint64_t* v) const {
      std::uint64_t value = 0;
      for (int shift = 0; shift < 21; shift += 7) {
        if (*at >= buf_.size()) return false;
        const auto b = static_cast<std::uint8_t>(buf_[(*at)++]);
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
          *v = value;
          return true;
        }
      }
      return false;
    }
    // At least n bytes from at_ in the buffer, as far as the run holds them: false when it
    // holds fewer, or the file fails.
    bool need(std::size_t n) {
      if (buf_.size() - at_ >= n) return true;
      buf_.erase(0, at_);
      at_ = 0;
      while (buf_.size() < n && pos_ < end_) {
        const std::uint64_t wanted = std::max(chunk_, n - buf_.size());
        const auto want = static_cast<std::size_t>(std::min(wanted, end_ - pos_));
        const std::size_t had = buf_.size();
        buf_.resize(had + want);
        const ssize_t got = ::pread(fd_, buf_.data() + had, want, static_cast<off_t>(pos_));
        if (got <= 0) {
          buf_.resize(had);
          return false;
        }
        buf_.resize(had + static_cast<std::size_t>(got));
        pos_ += static_cast<std::uint64_t>(got);
      }
      return buf_.size() >= n;
    }

    int fd_;
    std::uint64_t pos_, end_;
    std::size_t chunk_;
    std::string buf_;
    std::size_t at_ = 0;
    std::string record_;  // the entry read last, whose first bytes the next one may share
    std::uint16_t keyLength_ = 0;
    bool failed_ = false;
  };

  // One reader per run, in the order the runs were added; the chunks share `memory`.
  std::vector<Reader> readers(std::size_t memory) const {
    std::vector<Reader> out;
    const std::size_t chunk =
      std::clamp<std::size_t>(memory / std::max<std::size_t>(count(), 1), 4096, kChunk * 16);
    std::uint64_t begin = 0;
    for (std::uint64_t end : ends_) {
      out.emplace_back(fileno(file_), begin, end, chunk);
      begin = end;
    }
    return out;
  }

private:
  static constexpr std::size_t kChunk = 64 * 1024;
  static constexpr std::size_t kAhead = 4;

  // Writes a count below 2^21 (an entry's lengths, their double plus one) at out; returns
  // where it ends.
  static char* count(char* out, std::size_t v) {
    while (v >= 0x80) {
      *out++ = char(0x80 | (v & 0x7F));
      v >>= 7;
    }
    *out++ = char(v);
    return out;
  }
  bool put(std::string& bytes) {
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    size_ += bytes.size();
    bytes.clear();
    return ok;
  }

  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<std::uint64_t> ends_;  // where each run ends in the file
};

// A walk's visitor (PageStore::walkHeads) made of a function.
template <class F>
struct HeadsOf final : PageStore::HeadVisitor {
  explicit HeadsOf(F& f) : f_(f) {}
  Status visit(std::string_view head, std::uint16_t keyLength, std::size_t length,
               bool* stop) override {
    return f_(head, keyLength, length, stop);
  }
  F& f_;
};

// The bytes of sorted entries handed to the page store at once when a key is filled.
constexpr std::size_t kFillBatchBytes = 256 * 1024;

}  // namespace

std::size_t setKeyBuildBudget(std::size_t bytes) {
  const std::size_t before = keyBuildBudget;
  keyBuildBudget = bytes;
  return before;
}

bool setKeyBuildScratch(bool use) {
  const bool before = keyBuildScratch;
  keyBuildScratch = use;
  return before;
}

namespace {

// The state of one key while the keys are built.
struct KeyBuild {
  std::uint8_t k = 0;
  std::uint32_t start = 0;  // the first record number whose entry is built
  std::uint32_t count = 0;  // the key's entries
  std::uint32_t lowestDuplicate = 0;
  Entries entries;  // the batch being collected
  SortedRuns runs;  // the sorted batches so far, when they go to a scratch file
  // While the key holds no entries and its entries come in one ascending stream, they are
  // filled into pages in order (PageStore::insertSorted) instead of inserted one by one.
  bool fill = false;
  Entries pending;        // sorted entries not yet handed to the page store
  std::string lastKey;    // the last entry taken for filling, and its record
  std::uint32_t lastRecord = 0;
  bool anyTaken = false;
};

}  // namespace

Status Table::Impl::buildKeys(const std::vector<int>& keys, bool fullBuild, bool* duplicate) {
  SpareBlocks spare;  // outlives the builds, whose entries give their blocks back to it
  std::vector<std::unique_ptr<KeyBuild>> builds;
  for (int k : keys) {
    auto b = std::make_unique<KeyBuild>();
    b->k = static_cast<std::uint8_t>(k);
    b->entries.spare = b->pending.spare = &spare;
    bool found = false;
    std::uint32_t mark = 0;
    Status st = readCounter(b->k, &found, &b->count, &mark);
    if (!st.ok()) return st;
    if (!found) continue;
    b->start = fullBuild ? 1 : mark;
    if (b->start == 0) continue;
    if (fullBuild) {
      const std::string p = keyPrefix(t, b->k);
      for (;;) {
        std::string record;
        std::uint16_t kl = 0;
        st = findInKey(k, true, p, &found, &record, &kl);
        if (!st.ok()) return st;
        if (!found) break;
        st = store.remove(record.substr(0, kl));
        if (!st.ok()) return st;
      }
      b->count = 0;
    }
    builds.push_back(std::move(b));
  }
  if (builds.empty()) return Status::success();
  std::uint32_t start = builds.front()->start;
  for (const auto& b : builds) start = std::min(start, b->start);

  // One pass over the data records from the lowest starting record on, in batches of record
  // numbers: each record is read once and gives its entries for every key being built. The
  // entries of a batch are collected up to the budget (all keys together) and sorted key by key.
  // A key whose entries fit one batch inserts them at once; otherwise its sorted batches go to a
  // scratch file and are inserted merged. Without a scratch file each batch is inserted in
  // turn, with the same result. Batches follow record order and a tie in the merge goes to the
  // earlier batch, so among equal values of a unique key the lowest record keeps the entry and
  // the later ones count as its duplicates.
  std::string dataPrefix = prefix;
  dataPrefix.push_back(static_cast<char>(KindData));
  std::uint32_t collectedUpTo = 0;  // the next batch starts after this record number
  const TextMaps maps = textMaps(collation);
  // The components of the keys being built, each one (a field in an order and a case rule)
  // encoded once a record however many keys take it (a catalogue's title is in seventeen keys),
  // and each field's blankness for the optional keys found once too; a key's value is then
  // its components' encodings one after the other, as appendKeyValue makes it.
  struct Part {
    std::uint16_t field;
    bool descending, noCase;
    std::uint32_t stamp = 0;  // the record it was last encoded for
    std::size_t at = 0;       // its encoding in `encoded`
    std::uint32_t blankStamp = 0;
    bool blank = false;
  };
  std::vector<Part> parts;
  std::vector<std::vector<std::size_t>> partsOf(builds.size());  // a key's parts, in order
  std::vector<std::size_t> widthOf(builds.size(), 0);              // its value's width
  for (std::size_t i = 0; i < builds.size(); ++i) {
    const KeyDescription& key = desc->keys[builds[i]->k];
    const bool noCase = key.flags & KeyNoCase;
    for (const auto& c : key.components) {
      std::size_t id = 0;
      while (id < parts.size() && !(parts[id].field == c.field &&
                                    parts[id].descending == c.descending &&
                                    parts[id].noCase == noCase))
        ++id;
      if (id == parts.size()) parts.push_back({c.field, c.descending, noCase});
      partsOf[i].push_back(id);
      widthOf[i] += desc->fields[c.field].size;
    }
  }
  std::vector<std::uint8_t> encoded;  // the record's parts encoded so far
  std::uint32_t stamp = 0;
  // A record's entries for every key being built, collected (into *collected, their bytes).
  const auto collectRecord = [&](std::uint32_t r, std::span<const std::uint8_t> bytes,
                                 std::size_t* collected) {
    collectedUpTo = r;
    ++stamp;
    encoded.clear();
    for (std::size_t i = 0; i < builds.size(); ++i) {
      KeyBuild& b = *builds[i];
      if (r < b.start || partsOf[i].empty()) continue;
      const KeyDescription& key = desc->keys[b.k];
      if (key.flags & KeyOptional) {
        bool allBlank = true;
        for (std::size_t id : partsOf[i]) {
          Part& part = parts[id];
          if (part.blankStamp != stamp) {
            const auto& f = desc->fields[part.field];
            part.blank = isBlankComponent(f, bytes.subspan(f.offset, f.size));
            part.blankStamp = stamp;
          }
          if (!part.blank) {
            allBlank = false;
            break;
          }
        }
        if (allBlank) continue;
      }
      for (std::size_t id : partsOf[i]) {
        Part& part = parts[id];
        if (part.stamp == stamp) continue;
        const auto& f = desc->fields[part.field];
        part.at = encoded.size();
        encodeComponent(f, bytes.subspan(f.offset, f.size), part.descending, part.noCase,
                        collation, encoded, &maps);
        part.stamp = stamp;
      }
      // The entry as makeEntry builds it: t, k, the value, then r in the key (duplicates
      // allowed) or as the data.
      const std::size_t before = b.entries.memory();
      const std::size_t length = prefix.size() + 1 + widthOf[i] + 4;
      char* out = b.entries.room(length);
      std::memcpy(out, prefix.data(), prefix.size());
      out[prefix.size()] = static_cast<char>(b.k);
      char* v = out + prefix.size() + 1;
      for (std::size_t id : partsOf[i]) {
        const std::size_t width = desc->fields[parts[id].field].size;
        std::memcpy(v, encoded.data() + parts[id].at, width);
        v += width;
      }
      const std::size_t keyLength = length - ((key.flags & KeyDuplicates) ? 0 : 4);
      for (int k = 0; k < 4; ++k) out[length - 4 + k] = static_cast<char>(r >> (24 - 8 * k));
      b.entries.push(keyLength, length);
      *collected += b.entries.memory() - before;
    }
  };
  // The bytes of a data record that the keys being built are made of lie in its first `head`
  // bytes: a walk needs no more of each (a catalogue's texts of 13 000 bytes come after them).
  std::size_t head = 0;
  for (const auto& b : builds) {
    for (const auto& c : desc->keys[b->k].components) {
      const auto& f = desc->fields[c.field];
      head = std::max<std::size_t>(head, std::size_t(f.offset) + f.size);
    }
  }
  const std::size_t dataKeyLength = dataPrefix.size() + 4;
  const auto collectBatch = [&](bool* more) -> Status {
    *more = false;
    std::size_t collected = 0;
    Status s;
    if (!collation.oem && head <= desc->recordLength) {
      // Only the records' first bytes, each straight from its page's image where it can be.
      auto visit = [&](std::string_view bytes, std::uint16_t keyLength, std::size_t length,
                       bool* stop) -> Status {
        if (keyLength != dataKeyLength) {
          *stop = true;
          return Status::success();
        }
        if (collected >= keyBuildBudget && collected > 0) {
          *more = *stop = true;  // this record starts the next batch
          return Status::success();
        }
        if (length - keyLength != desc->recordLength || bytes.size() < keyLength + head)
          return Status::corrupt(CheckTableRecord);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + keyLength;
        collectRecord(getNumber(bytes, dataPrefix.size()), std::span(data, head), &collected);
        return Status::success();
      };
      HeadsOf<decltype(visit)> heads(visit);
      s = store.walkHeads(dataKey(t, collectedUpTo), dataPrefix, dataKeyLength + head, heads);
    } else {
      bool found = false;
      // The records are read where their pages hold them (each is used before the next step).
      StoreCursor cursor(store, /*copyRecords=*/false);
      s = cursor.findNext(dataKey(t, collectedUpTo), &found);
      std::string converted;
      while (s.ok() && found && cursor.keyLength() == dataKeyLength &&
             startsWith(cursor.key(), dataPrefix)) {
        if (collected >= keyBuildBudget && collected > 0) {
          *more = true;  // this record starts the next batch
          break;
        }
        std::string_view image = cursor.data();
        if (collation.oem) {
          converted = bufferImage(image);
          image = converted;
        }
        if (image.size() != desc->recordLength) return Status::corrupt(CheckTableRecord);
        collectRecord(getNumber(cursor.key(), dataPrefix.size()),
                      std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()),
                      &collected);
        s = cursor.next(&found);
      }
    }
    if (!s.ok()) return s;
    for (const auto& b : builds) b->entries.sort();
    return Status::success();
  };

  const auto commitIfDue = [&](KeyBuild& b) -> Status {
    if (store.stats().changedPages < kPagesBeforeCommit) return Status::success();
    Status s = writeCounter(b.k, b.count, b.start, nullptr);
    if (!s.ok()) return s;
    return store.commit();
  };

  const auto insertEntry = [&](KeyBuild& b, std::string_view record,
                               std::uint16_t keyLength) -> Status {
    std::string existing;
    bool found = false;
    Status s = store.insertNew(record, keyLength, &found, &existing);
    if (!s.ok()) return s;
    if (found) {
      const std::uint32_t r = entryRecordNumber(record);
      if (entryRecordNumber(existing) != r && (b.lowestDuplicate == 0 || r < b.lowestDuplicate)) {
        b.lowestDuplicate = r;
      }
      return Status::success();
    }
    ++b.count;
    return commitIfDue(b);
  };

  // Hands the key's pending sorted entries to the page store as whole pages.
  const auto fillPending = [&](KeyBuild& b) -> Status {
    if (b.pending.empty()) return Status::success();
    std::vector<PageStore::SortedRecord> run;
    run.reserve(b.pending.slots.size());
    for (const Entries::Slot& e : b.pending.slots) run.push_back({b.pending.record(e), e.keyLength});
    Status s = store.insertSorted(run);
    if (!s.ok()) return s;
    b.count += std::uint32_t(run.size());
    b.pending.clear();
    return commitIfDue(b);
  };

  // Takes the key's next entry in ascending order. While filling, an entry whose store key
  // equals the one before is refused as ordinary inserts would refuse it (the earlier entry keeps
  // the key; for a unique key another record's entry is a duplicate).
  const auto take = [&](KeyBuild& b, std::string_view record, std::uint16_t keyLength) -> Status {
    if (!b.fill) return insertEntry(b, record, keyLength);
    const std::string_view key = record.substr(0, keyLength);
    const std::uint32_t r = entryRecordNumber(record);
    if (b.anyTaken && key == b.lastKey) {
      if (b.lastRecord != r && (b.lowestDuplicate == 0 || r < b.lowestDuplicate))
        b.lowestDuplicate = r;
      return Status::success();
    }
    b.anyTaken = true;
    b.lastKey.assign(key);
    b.lastRecord = r;
    b.pending.add(record, keyLength);
    return b.pending.recordBytes >= kFillBatchBytes ? fillPending(b) : Status::success();
  };

  // Whether the key holds no entries yet (then its entries may be filled in).
  const auto keyEmpty = [&](const KeyBuild& b, bool* empty) -> Status {
    bool found = false;
    std::string record;
    std::uint16_t kl = 0;
    Status s = findInKey(b.k, true, keyPrefix(t, b.k), &found, &record, &kl);
    *empty = !found;
    return s;
  };

  // Merges a key's sorted runs into it: false in *failed when the scratch file failed.
  const auto insertRuns = [&](KeyBuild& b, bool* failed) -> Status {
    std::vector<SortedRuns::Reader> readers = b.runs.readers(keyBuildBudget / builds.size());
    // The runs still holding entries, as a heap whose top is the run of the lowest next entry
    // (of equal ones, the earliest run's): each entry taken costs a few comparisons however many
    // runs a large table gave.
    const auto after = [&](std::size_t x, std::size_t y) {
      const int order = readers[x].key().compare(readers[y].key());
      return order != 0 ? order > 0 : x > y;
    };
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < readers.size(); ++i) {
      if (readers[i].next()) live.push_back(i);
    }
    std::make_heap(live.begin(), live.end(), after);
    while (!live.empty()) {
      std::pop_heap(live.begin(), live.end(), after);
      const std::size_t best = live.back();
      Status s = take(b, readers[best].record(), readers[best].keyLength());
      if (!s.ok()) return s;
      if (readers[best].next()) std::push_heap(live.begin(), live.end(), after);
      else live.pop_back();
    }
    for (const auto& r : readers) *failed = *failed || r.failed();
    Status s = fillPending(b);
    b.pending.release();
    return s;
  };

  // Should the scratch file fail, the build starts over from `start` inserting batch after
  // batch: entries already inserted are then found again as their record's own and not counted
  // twice, and refused ones are refused again.
  Status st;
  for (bool scratch = keyBuildScratch;; scratch = false) {
    // Filling needs one ascending stream into an empty key: the merged runs, or a single batch.
    for (const auto& b : builds) {
      st = keyEmpty(*b, &b->fill);
      if (!st.ok()) return st;
      b->anyTaken = false;
    }
    collectedUpTo = start - 1;
    bool scratchFailed = false;
    bool first = true;
    for (bool more = true; more && !scratchFailed; first = false) {
      st = collectBatch(&more);
      if (!st.ok()) return st;
      for (const auto& b : builds) {
        if (scratch && (more || !first)) {
          if (!b->runs.add(b->entries)) scratchFailed = true;
        } else {
          if (!first || more) b->fill = false;
          for (const Entries::Slot& e : b->entries.slots) {
            st = take(*b, b->entries.record(e), e.keyLength);
            if (!st.ok()) return st;
          }
          st = fillPending(*b);
          if (!st.ok()) return st;
          b->pending.release();
        }
        // The next batch fills the same slots' room and blocks again.
        if (more && !scratchFailed) b->entries.clear();
        else b->entries.release();
        if (scratchFailed) break;
      }
    }
    // The batches' blocks are not needed again: the memory goes back (to the pages the merges
    // read and write) but for the few blocks the entries waiting to be filled take.
    spare.blocks.clear();
    for (const auto& b : builds) {
      if (!scratchFailed && b->runs.count() > 0) {
        st = insertRuns(*b, &scratchFailed);
        if (!st.ok()) return st;
      }
      b->runs.reset();
      b->entries.clear();
    }
    if (!scratchFailed) break;
  }
  for (const auto& b : builds) {
    st = writeCounter(b->k, b->count, b->lowestDuplicate, nullptr);
    if (!st.ok()) return st;
    if (b->lowestDuplicate) *duplicate = true;
  }
  return store.commit();
}

// ---- Table: sequence, reading by key, building -------------------------------------------------

void Table::setRecordOrder() {
  impl_->mode = Impl::Mode::FirstLastRecord;
  impl_->keyInUse.reset();
}

void Table::setRecordOrder(std::uint32_t r) {
  impl_->mode = Impl::Mode::FromNumber;
  impl_->pendingNumber = r;
  impl_->keyInUse.reset();
}

void Table::setRecordOrderByKey(int key, ConstBuffer buffer) {
  impl_->mode = Impl::Mode::FromKey;
  impl_->seqKey = key;
  impl_->pendingValue.clear();
  if (impl_->validKey(key)) {
    // A buffer shorter than the record counts as padded with zero bytes.
    std::vector<std::uint8_t> image(buffer.begin(), buffer.end());
    image.resize(std::max<std::size_t>(image.size(), impl_->desc->recordLength), 0);
    impl_->pendingValue =
      searchValue(*impl_->desc, static_cast<std::uint8_t>(key), image, impl_->collation);
  }
  impl_->keyInUse.reset();
}

void Table::setKeyOrder(int key) {
  impl_->mode = Impl::Mode::FirstLastKey;
  impl_->seqKey = key;
  impl_->keyInUse = key;
}

void Table::setKeyOrderFromValue(int key, ConstBuffer buffer) {
  setRecordOrderByKey(key, buffer);
  impl_->mode = Impl::Mode::FromValue;
  impl_->keyInUse = key;
}

void Table::setKeyOrderFromValue(int key, ConstBuffer buffer, std::uint32_t r) {
  setRecordOrderByKey(key, buffer);
  impl_->mode = Impl::Mode::FromValueNumber;
  impl_->pendingNumber = r;
  impl_->keyInUse = key;
}

void Table::setKeyOrderFromNumber(int key, std::uint32_t r) {
  impl_->mode = Impl::Mode::FromNumberInKey;
  impl_->seqKey = key;
  impl_->pendingNumber = r;
  impl_->keyInUse = key;
}

Status Table::next(Buffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return impl_->step(true, buffer, false, nullptr);
}

Status Table::nextWhere(Buffer buffer, const RecordTest& wanted) {
  const NumberedRecordTest numbered = [&wanted](std::uint32_t, ConstBuffer record) {
    return wanted(record);
  };
  return nextWhereNumbered(buffer, numbered);
}

Status Table::nextWhereNumbered(Buffer buffer, const NumberedRecordTest& wanted) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return impl_->step(true, buffer, false, nullptr, &wanted);
}

Status Table::previous(Buffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return impl_->step(false, buffer, false, nullptr);
}

Status Table::atEnd(bool& result) {
  bool exists = false;
  Status st = impl_->step(true, {}, true, &exists);
  result = !exists;
  return st;
}

Status Table::atStart(bool& result) {
  bool exists = false;
  Status st = impl_->step(false, {}, true, &exists);
  result = !exists;
  return st;
}

std::optional<int> Table::keyInUse() const { return impl_->keyInUse; }

std::string Table::position() const { return tablePrefix(impl_->current); }

std::string Table::position(int key) const {
  std::string text = tablePrefix(impl_->current);
  if (!impl_->validKey(key)) return text;
  std::string image = impl_->lastImage;
  image.resize(impl_->desc->recordLength, 0);
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
  return text + searchValue(*impl_->desc, static_cast<std::uint8_t>(key), bytes, impl_->collation);
}

Status Table::reset(std::string_view positionText) {
  setRecordOrder(getNumber(positionText));
  return Status::success();
}

Status Table::reset(int key, std::string_view positionText) {
  impl_->mode = Impl::Mode::FromValueNumber;
  impl_->seqKey = key;
  impl_->pendingNumber = getNumber(positionText);
  impl_->pendingValue =
    std::string(positionText.substr(std::min<std::size_t>(4, positionText.size())));
  impl_->keyInUse = key;
  return Status::success();
}

Status Table::reread(std::string_view positionText, Buffer buffer) {
  return get(getNumber(positionText), buffer);
}

Status Table::reread(int key, std::string_view positionText, Buffer buffer) {
  if (!impl_->validKey(key)) return Status::error(RecordNotFound);
  const std::uint32_t r = getNumber(positionText);
  const KeyEntry e =
    makeEntry(impl_->t, static_cast<std::uint8_t>(key), impl_->duplicates(key),
              positionText.substr(std::min<std::size_t>(4, positionText.size())), r);
  bool found = false;
  std::string record;
  Status st = impl_->store.findExact(e.key, &found, &record);
  if (!st.ok()) return st;
  if (!found || entryRecordNumber(record) != r) return Status::error(RecordNotFound);
  return get(r, buffer);
}

Status Table::getByKey(int key, Buffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  if (!impl_->validKey(key)) return Status::error(RecordNotFound);
  const auto k = static_cast<std::uint8_t>(key);
  const std::string value = searchValue(*impl_->desc, k, buffer, impl_->collation);
  std::string searchKey = keyPrefix(impl_->t, k) + value;
  bool found = false;
  std::string record;
  std::uint16_t kl = 0;
  Status st;
  if (!impl_->duplicates(key)) {
    st = impl_->store.findExact(searchKey, &found, &record, &kl);
  } else {
    const std::string wanted = searchKey;
    putNumber(searchKey, 0);
    st = impl_->store.findNext(searchKey, &found, &record, &kl);
    found = found && kl == wanted.size() + 4 && startsWith(record, wanted);
  }
  if (!st.ok()) return st;
  if (!found) return Status::error(RecordNotFound);
  return get(entryRecordNumber(record), buffer);
}

Status Table::build(bool fullBuild, const TextTables& textTables) {
  if (Status st = impl_->store.beginAccess(true); !st.ok()) return st;
  if (fullBuild) {
    std::string record = collationKey(impl_->t);
    const auto keyLength = static_cast<std::uint16_t>(record.size());
    record.push_back(impl_->collation.oem ? 1 : 0);
    record.append(reinterpret_cast<const char*>(textTables.bytes.data()), textTables.bytes.size());
    bool found = false;
    Status st = impl_->store.findExact(record.substr(0, keyLength), &found);
    if (!st.ok()) return st;
    st = found ? impl_->store.update(record, keyLength) : impl_->store.insert(record, keyLength);
    if (!st.ok()) return st;
    impl_->collation.tables = textTables;
  }
  bool duplicate = false;
  std::vector<int> keys;
  for (std::size_t k = 0; k < impl_->desc->keys.size(); ++k) {
    const auto flags = impl_->desc->keys[k].flags;
    if (!(flags & (KeyIndex | KeyDynamic))) keys.push_back(static_cast<int>(k));
  }
  Status st = impl_->buildKeys(keys, fullBuild, &duplicate);
  if (!st.ok()) return st;
  st = impl_->store.commit();
  if (!st.ok()) return st;
  return duplicate ? Status::error(DuplicateKey) : Status::success();
}

}  // namespace store
