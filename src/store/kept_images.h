#pragma once
// The images a page cache keeps of the clean pages it dropped: page number -> image bytes, oldest
// first. An open-addressing table (numbers and entry places side by side, so that a look-up
// touches one run of memory) over entries linked from the oldest to the newest. Seen only by the
// page store (and its tests).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace store {

class KeptImages {
public:
  // The image kept for number, or null. Valid until the next change of the table.
  const std::string* find(std::int64_t number) const {
    const std::uint32_t s = slotOf(number);
    return s == kNone ? nullptr : &entries_[slots_[s].entry].bytes;
  }

  // An image as look finds it: its bytes (valid until the next change of the table) and the
  // serial number of its keeping. Every keep has a new serial, so that an image seen once can
  // be known to be still the one kept (holds).
  struct Seen {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t serial = 0;
  };
  // As find, reading the table's slots alone (a walk looks up an image a step).
  bool look(std::int64_t number, Seen* seen) const {
    const std::uint32_t s = slotOf(number);
    if (s == kNone) return false;
    const Slot& slot = slots_[s];
    *seen = Seen{slot.bytes, slot.size, slot.serial};
    return true;
  }
  // Whether the image kept for number is the one kept with this serial.
  bool holds(std::int64_t number, std::uint64_t serial) const {
    const std::uint32_t s = slotOf(number);
    return s != kNone && slots_[s].serial == serial;
  }
  // Asks the processor for the slot where number's look-up starts, and for the first bytes of
  // the image of number when its slot is at hand, ahead of their use.
  void prefetchSlot(std::int64_t number) const {
    if (count_) __builtin_prefetch(&slots_[home(number)]);
  }
  void prefetchImage(std::int64_t number) const {
    const std::uint32_t s = slotOf(number);
    if (s == kNone) return;
    __builtin_prefetch(slots_[s].bytes);
    __builtin_prefetch(slots_[s].bytes + 64);
  }

  // Keeps bytes as the image of number, the newest (replacing one kept for it).
  void keep(std::int64_t number, std::string bytes) {
    take(number);
    if (count_ + 1 > slots_.size() / 2) grow();
    std::uint32_t e;
    if (!free_.empty()) {
      e = free_.back();
      free_.pop_back();
    } else {
      e = std::uint32_t(entries_.size());
      const Entry* before = entries_.data();
      entries_.emplace_back();
      // Bytes held inside a moved entry (a short string) moved with it.
      if (entries_.data() != before) {
        for (Slot& slot : slots_)
          if (slot.entry != kNone) slot.bytes = entries_[slot.entry].bytes.data();
      }
    }
    Entry& entry = entries_[e];
    entry.number = number;
    entry.bytes = std::move(bytes);
    entry.older = newest_;
    entry.newer = kNone;
    if (newest_ != kNone) entries_[newest_].newer = e;
    newest_ = e;
    if (oldest_ == kNone) oldest_ = e;
    bytes_ += entry.bytes.size();
    std::uint32_t s = home(number);
    while (slots_[s].entry != kNone) s = (s + 1) & mask();
    slots_[s] = Slot{number, e, std::uint32_t(entry.bytes.size()), entry.bytes.data(), ++serials_};
    ++count_;
  }

  // Takes the image of number out of the table (empty when there was none).
  std::string take(std::int64_t number) {
    std::uint32_t s = slotOf(number);
    if (s == kNone) return {};
    const std::uint32_t e = slots_[s].entry;
    Entry& entry = entries_[e];
    std::string bytes = std::move(entry.bytes);
    entry.bytes = std::string();
    bytes_ -= bytes.size();
    if (entry.older != kNone) entries_[entry.older].newer = entry.newer;
    else oldest_ = entry.newer;
    if (entry.newer != kNone) entries_[entry.newer].older = entry.older;
    else newest_ = entry.older;
    free_.push_back(e);
    --count_;
    // Linear probing without markers: the entries after the hole that could sit in it move up.
    slots_[s].entry = kNone;
    for (std::uint32_t j = (s + 1) & mask(); slots_[j].entry != kNone; j = (j + 1) & mask()) {
      const std::uint32_t h = home(slots_[j].number);
      const bool between = s <= j ? (s < h && h <= j) : (s < h || h <= j);
      if (between) continue;
      slots_[s] = slots_[j];
      slots_[j].entry = kNone;
      s = j;
    }
    return bytes;
  }

  bool empty() const { return count_ == 0; }
  // REQUIRES: !empty().
  std::int64_t oldest() const { return entries_[oldest_].number; }
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return count_; }

  void clear() {
    slots_.clear();
    entries_.clear();
    free_.clear();
    oldest_ = newest_ = kNone;
    bytes_ = count_ = 0;
  }

private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // A slot names its entry and carries what a look needs of it (an image is far below 4 GB).
  struct Slot {
    std::int64_t number = 0;
    std::uint32_t entry = kNone;
    std::uint32_t size = 0;
    const char* bytes = nullptr;
    std::uint64_t serial = 0;
  };
  struct Entry {
    std::int64_t number = 0;
    std::string bytes;
    std::uint32_t older = kNone, newer = kNone;
  };

  std::uint32_t mask() const { return std::uint32_t(slots_.size() - 1); }
  std::uint32_t home(std::int64_t number) const {
    return std::uint32_t((std::uint64_t(number) * 0x9E3779B97F4A7C15ull) >> 32) & mask();
  }
  std::uint32_t slotOf(std::int64_t number) const {
    if (count_ == 0) return kNone;
    for (std::uint32_t s = home(number);; s = (s + 1) & mask()) {
      if (slots_[s].entry == kNone) return kNone;
      if (slots_[s].number == number) return s;
    }
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& o : old) {
      if (o.entry == kNone) continue;
      std::uint32_t s = home(o.number);
      while (slots_[s].entry != kNone) s = (s + 1) & mask();
      slots_[s] = o;
    }
  }

  std::vector<Slot> slots_;  // a power of two, at most half full
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;  // entries not in use
  std::uint32_t oldest_ = kNone, newest_ = kNone;
  std::size_t bytes_ = 0, count_ = 0;
  std::uint64_t serials_ = 0;  // never reset: a serial is never given twice
};

}  // namespace store
