#pragma once
// The records of one page as the page store holds them in memory: their bytes side by side in
// one buffer, and an array of slots in key order, each naming where its record's bytes start,
// their length and key length and, on an index page, the child. A search over a page reads the
// slots (one array) and the bytes of the records it compares, no string of its own per record;
// an insert or a delete moves slots, not records. The image a page makes does not depend on
// where its records stand in the buffer.
//
// The buffer is filled from its end: a record deleted or rewritten leaves its old bytes behind
// until the buffer next runs out of room, when the live records are copied into a new buffer
// (in slot order) and the gaps are gone. Views of record bytes (bytes, key) are valid until the
// next change of the records.
//
// The searches compare the bytes after the part every key of the page shares, eight of them
// kept in each slot: a probe of a binary search reads its slot, not its record (a cache miss
// each, on pages walked once), unless the eight bytes are equal.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store {

struct PageEntry;

// The number of leading bytes a and b share, counted from `from` up to n (REQUIRES: from <= n),
// eight bytes a step where the host's byte order lets the first difference be read off the words.
inline std::size_t sharedBytes(const char* a, const char* b, std::size_t from, std::size_t n) {
  std::size_t p = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; p + 8 <= n; p += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + p, 8);
      std::memcpy(&y, b + p, 8);
      if (x != y) return p + std::size_t(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (p < n && a[p] == b[p]) ++p;
  return p;
}

class PageRecords {
public:
  // What an index page's record names, kept beside its slot.
  struct Link {
    std::int64_t child = 0;  // the child's page number (negative: temporary)
    // For the page store alone: the child's page object as it last looked it up, and its count
    // of pages dropped then (the object lives on while that count is unchanged).
    void* childPage = nullptr;
    std::uint64_t childStamp = 0;
  };

  PageRecords() = default;
  PageRecords(PageRecords&& o) noexcept { take(o); }
  PageRecords& operator=(PageRecords&& o) noexcept {
    if (this != &o) take(o);
    return *this;
  }
  PageRecords(const PageRecords&) = delete;
  PageRecords& operator=(const PageRecords&) = delete;

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  std::string_view bytes(std::size_t i) const {
    const Slot& s = slots_[i];
    return {data_.get() + s.offset, s.length};
  }
  std::string_view key(std::size_t i) const {
    const Slot& s = slots_[i];
    return {data_.get() + s.offset, s.keyLength};
  }
  std::size_t length(std::size_t i) const { return slots_[i].length; }
  std::uint16_t keyLength(std::size_t i) const { return slots_[i].keyLength; }
  std::int64_t child(std::size_t i) const { return links_[i].child; }
  Link& link(std::size_t i) { return links_[i]; }
  void setChild(std::size_t i, std::int64_t child) { links_[i].child = child; }

  // The index of the last record whose key is <= key (strict: < key), or -1. REQUIRES: the
  // records in key order (a page's always are). equal (may be null): whether that record's key
  // is key, known from the search itself (most probes compare slots alone, and a record's bytes
  // are read again only to be told so).
  int lastNotGreater(std::string_view key, bool strict, bool* equal = nullptr) const;

  // A record put before record i (at the end when i == size()). bytes may be a view of these
  // records' own buffer.
  void insert(std::size_t i, std::string_view bytes, std::uint16_t keyLength,
              std::int64_t child = 0);
  void push_back(std::string_view bytes, std::uint16_t keyLength, std::int64_t child = 0) {
    insert(size(), bytes, keyLength, child);
  }
  // Filling a page in key order: a record put after the last one, with no search made ready
  // for it until fillDone() (REQUIRES: bytes not a view of these records' buffer, its key
  // greater than the last one's, and fillDone() called before any other use of the records).
  // A page filled so makes its searches' shared part and heads once, not again whenever a
  // record shortens the shared part.
  void fill(std::string_view bytes, std::uint16_t keyLength) {
    slots_.push_back(appendBytes(bytes, keyLength));
    links_.emplace_back();
  }
  void fillDone() { settle(); }
  // Room for n records' slots.
  void reserveSlots(std::size_t n) {
    slots_.reserve(n);
    links_.reserve(n);
  }
  // Record i's bytes and key length replaced (its child and its link stay).
  void replace(std::size_t i, std::string_view bytes, std::uint16_t keyLength);
  void erase(std::size_t i);
  // Records [from, size()) move to the end of `to`, with their children and links.
  void moveTail(std::size_t from, PageRecords* to);
  // No records; the buffer keeps its room for the records decoded next.
  void clear() {
    slots_.clear();
    links_.clear();
    used_ = waste_ = 0;
    shared_ = 0;
  }

  // For decoding: room for a record of `length` bytes after the last one, its first `shared`
  // bytes those of the last record (REQUIRES: shared <= both lengths; shared == 0 when empty).
  // Returns where its bytes go; the rest of them are the caller's to write before the next call.
  // Once the last record is written, decoded() must be called before any other use.
  char* appendShared(std::size_t length, std::uint16_t keyLength, std::size_t shared);
  void decoded() { settle(); }
  // Room for `bytes` bytes of records in all, before a decoding.
  void reserve(std::size_t bytes);

  // The same records as entries, and back (tests, and code that works on entries).
  std::vector<PageEntry> entries() const;
  void assign(const std::vector<PageEntry>& entries);

  // Bytes of the buffer in use by records now deleted or replaced (for tests).
  std::size_t wasted() const { return waste_; }
  std::size_t capacity() const { return cap_; }
  // The number of leading bytes every key shares (for tests: never more than they share).
  std::size_t sharedPrefix() const { return shared_; }

private:
  // A record's place and, for the searches, its head: the eight bytes of its key after the part
  // every key of the page shares, most significant first, zeros past the key's end. Heads that
  // differ order their keys as the keys do, so that a search reads the slots alone until it
  // meets an equal head.
  struct Slot {
    std::uint32_t offset = 0;  // of the record's first byte in the buffer
    std::uint16_t length = 0;
    std::uint16_t keyLength = 0;  // length, on an index page
    std::uint64_t head = 0;
  };

  void take(PageRecords& o) {
    data_ = std::move(o.data_);
    slots_ = std::move(o.slots_);
    links_ = std::move(o.links_);
    cap_ = o.cap_;
    used_ = o.used_;
    waste_ = o.waste_;
    shared_ = o.shared_;
    o.slots_.clear();
    o.links_.clear();
    std::memcpy(lead_, o.lead_, kLead);
    o.cap_ = o.used_ = o.waste_ = o.shared_ = 0;
  }
  // Makes room for n more bytes at the end of the buffer.
  // The slot of `bytes` copied to the end of the buffer (REQUIRES: bytes not a view of it).
  Slot appendBytes(std::string_view bytes, std::uint16_t keyLength) {
    room(bytes.size());
    Slot s;
    s.offset = std::uint32_t(used_);
    s.length = std::uint16_t(bytes.size());
    s.keyLength = keyLength;
    if (!bytes.empty()) std::memcpy(data_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return s;
  }

  void room(std::size_t n) {
    if (cap_ - used_ < n) grow(n);
  }
  void grow(std::size_t n);
  std::uint64_t headOf(std::string_view key) const;
  // Record i's key has just changed: the shared part shrinks to what it shares with the others.
  void admit(std::size_t i);
  // The shared part and every head, from the keys (after a decoding or a split).
  void settle();

  std::unique_ptr<char[]> data_;
  std::vector<Slot> slots_;
  std::vector<Link> links_;  // one per slot
  // Room a decoding keeps from before even when its records need less than half of it.
  static constexpr std::size_t kReusedRoomSlack = 4096;
  std::size_t cap_ = 0;      // bytes of data_
  std::size_t used_ = 0;     // bytes written from the start of data_
  std::size_t waste_ = 0;    // of those, the bytes no slot names
  std::size_t shared_ = 0;   // leading bytes every key shares (0 with no records)
  // The first of them (up to kLead), so that a search compares a key with the shared part
  // without reading a record's bytes (another cache miss on every page a descent passes).
  static constexpr std::size_t kLead = 16;
  char lead_[kLead] = {};
  void setLead() {
    if (shared_) std::memcpy(lead_, data_.get() + slots_[0].offset, std::min(shared_, kLead));
  }
};

inline std::uint64_t PageRecords::headOf(std::string_view key) const {
  unsigned char b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if (key.size() > shared_)
    std::memcpy(b, key.data() + shared_, std::min<std::size_t>(8, key.size() - shared_));
  std::uint64_t v = 0;
  for (unsigned char c : b) v = v << 8 | c;
  return v;
}

inline int PageRecords::lastNotGreater(std::string_view key, bool strict, bool* equal) const {
  if (equal) *equal = false;
  const std::size_t n = slots_.size();
  if (n == 0) return -1;
  if (shared_ > 0) {
    // A key that leaves the part every record shares lies below them all or above them all.
    const std::size_t common = std::min(shared_, key.size());
    const std::size_t lead = std::min(common, kLead);
    std::size_t p = sharedBytes(lead_, key.data(), 0, lead);
    if (p == lead && common > lead) p = sharedBytes(this->key(0).data(), key.data(), lead, common);
    if (p < shared_) {
      const char at = p < kLead ? lead_[p] : this->key(0)[p];
      const bool below = p == key.size() || std::uint8_t(key[p]) < std::uint8_t(at);
      return below ? -1 : int(n) - 1;
    }
  }
  const std::uint64_t h = headOf(key);
  std::size_t lo = 0, count = n;
  int last = 1;  // how the record before lo compared (it is the last probe that moved lo)
  while (count > 0) {
    const std::size_t half = count / 2;
    const Slot& s = slots_[lo + half];
    int c;
    if (s.head != h) {
      c = s.head < h ? -1 : 1;
    } else {
      // Equal heads: the keys are equal up to the shorter one's end or the head's.
      const std::string_view k = this->key(lo + half);
      const std::size_t common = std::min(k.size(), key.size());
      const std::size_t p =
        sharedBytes(k.data(), key.data(), std::min(shared_ + 8, common), common);
      if (p < common)
        c = std::uint8_t(k[p]) < std::uint8_t(key[p]) ? -1 : 1;
      else
        c = k.size() < key.size() ? -1 : k.size() > key.size() ? 1 : 0;
    }
    // Records before the place sought: key < sought (strict), key <= sought (not strict).
    if (strict ? c < 0 : c <= 0) {
      lo += half + 1;
      count -= half + 1;
      last = c;
    } else {
      count = half;
    }
  }
  if (equal) *equal = lo > 0 && last == 0;
  return int(lo) - 1;
}

}  // namespace store
