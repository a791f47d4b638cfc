#pragma once
// What the files of the page store share and nobody else sees: a page in memory, the lock bytes,
// and the small helpers of the tree and the journal. Included only by src/store/page_*.cpp and
// store_cursor.cpp.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "store/page_store.h"

namespace store {

struct PageStore::Page {
  std::int64_t number = 0;
  int level = 0;
  PageRecords records;
  std::size_t unabridged = kPageHeaderSize;
  bool changed = false;
  std::uint64_t created = 0;
  std::uint64_t lastUse = 0;
  std::uint64_t generation = 0;
  bool inLru = false;       // a clean page, in clean_ or (an index page) in cleanIndex_
  bool inIndexLru = false;
  std::size_t cost = 0;  // what the page counted for when it joined the clean pages
  std::list<Page*>::iterator lru;
  bool hasImage = false;  // image is what a commit built (and, once written, what the file holds)
  bool fileImage = false; // image holds the bytes read from the file, unchanged since
  std::string image;
  int sizeClass = 0;
  // A leaf held as its image alone: image holds its records, firstKey the first one's key, and
  // records stay empty until the page is used (PageStore::unpackHeld). A clean page so held was
  // moved without being unpacked; a changed one was parked (PageStore::park) or is a new page of
  // one large record (PageStore::splitForSecond), its image the one its commit writes.
  bool imageOnly = false;
  std::string firstKey;

  bool index() const { return level > 0; }
  std::string_view firstRecordKey() const {
    return imageOnly ? std::string_view(firstKey) : records.key(0);
  }
  // The image is the page as the file holds it (true only of clean pages).
  bool imageOnFile() const { return !changed && (hasImage || fileImage); }
  void recompute() { unabridged = unabridgedSize(records, index()); }
};

class PageStore::ImageLeaves {
public:
  // scratch (may be null): where the record of a leaf of one record is decoded whole.
  explicit ImageLeaves(PageStore& s, RecordScratch* scratch = nullptr)
    : s_(s), was_(s.imageLeaves_), wasRecord_(s.imageLeafRecord_) {
    s.imageLeaves_ = true;
    s.imageLeafRecord_ = scratch;
  }
  ~ImageLeaves() {
    s_.imageLeaves_ = was_;
    s_.imageLeafRecord_ = wasRecord_;
  }
  ImageLeaves(const ImageLeaves&) = delete;
  ImageLeaves& operator=(const ImageLeaves&) = delete;

private:
  PageStore& s_;
  bool was_;
  RecordScratch* wasRecord_;
};

namespace page_store_detail {

inline constexpr std::uint64_t kWriterByte = kLockBase + 1023;
inline constexpr std::uint64_t kRecordLockBase = kLockBase + 1025;
inline constexpr int kReaderSlots = 1023;
inline constexpr auto kLockPatience = std::chrono::seconds(60);

inline std::uint64_t roundUp(std::uint64_t n) { return (n + 255) / 256 * 256; }
inline std::uint64_t homeOffset(std::int64_t number) {
  return std::uint64_t(number) * kUnit + kHeaderSize;
}

inline bool overLimits(std::size_t unabridged, std::size_t count) {
  return unabridged > 15094 || (unabridged > 4096 && count > 20);
}

// Index of the last record whose key is <= key (strict: < key), or -1.
inline int lastNotGreater(const PageRecords& r, std::string_view key, bool strict,
                          bool* equal = nullptr) {
  return r.lastNotGreater(key, strict, equal);
}

}  // namespace page_store_detail
}  // namespace store
