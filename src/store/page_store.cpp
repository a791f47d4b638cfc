#include "store/page_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "store/little_endian.h"

// The page store's commit, and the invariants the verifier (verify.cpp) checks.
//
// Invariants of a file at rest (closed cleanly) or between commits:
//  (1) The header at offset 0 carries the magic; its journal fields are equal and, at rest,
//      equal to the data end; the file at rest is exactly data-end bytes long.
//  (2) Region c spans page numbers start[c] .. end[c] - 1, a multiple of c long, and every slot
//      start[c] + k*c holds exactly one page reachable from the root; regions follow in class
//      order without overlapping. Every page lies in the region of its size class.
//  (3) Every leaf is at level 0 and every child one level below its parent, so a descent ends
//      after (root level + 1) pages; a page is reachable exactly once.
//  (4) Records are in strictly increasing key order across the whole tree; an index entry is a
//      key-only copy of its child's first key; the first record of the file is the empty-key
//      record, so the leftmost entry of every index page has the empty key.
//  (5) A page of two or more records is within the split limits.
//
// Order of a commit (crash safety):
//  (1) Nothing before the old data end is written in place until the journal and the header
//      that points at it are durable: changed pages whose home lies before the old end are
//      written into the journal area beyond both ends, the others at their home.
//  (2) The new header is the last entry of the journal.
//  (3) The file is flushed before the header at offset 0 is made to point at the journal, and
//      flushed again after; from then on the new state is committed (a crash is repaired by
//      applying the journal, which is idempotent).
//  (4) The journal's pages are written home and flushed before the header at offset 0 stops
//      pointing at the journal.
//  (5) A write failure before (3) abandons the changes: the file keeps its old state.
//  (6) The very first commit of a zero-length file first makes the file a valid empty store (a
//      header with no pages) and flushes it, so that no crash leaves a file with pages but
//      without a header.
//  (7) While pages change, all reader slots are locked (shared and deny-write kinds): no reader
//      of another process is inside a read.
//
// Journal area (between header fields 0x06 and 0x0A): page images and, last, one copy of the
// header, each at a multiple of 256 bytes:
//
//   Offset  Width          Meaning
//   0       u32            home offset of the copy (0 for the header)
//   4       u16            stored size (0x200 for the header)
//   ...     rounded size   the page image (or header) exactly as it goes home

namespace store {
namespace {

constexpr std::uint64_t kWriterByte = kLockBase + 1023;
constexpr std::uint64_t kRecordLockBase = kLockBase + 1025;
constexpr int kReaderSlots = 1023;
constexpr auto kLockPatience = std::chrono::seconds(60);

std::uint64_t roundUp(std::uint64_t n) { return (n + 255) / 256 * 256; }
std::uint64_t homeOffset(std::int64_t number) {
  return std::uint64_t(number) * kUnit + kHeaderSize;
}

bool overLimits(std::size_t unabridged, std::size_t count) {
  return unabridged > 15094 || (unabridged > 4096 && count > 20);
}

// Index of the last entry whose key is <= key (strict: < key), or -1.
int lastNotGreater(const std::vector<PageEntry>& r, std::string_view key, bool strict) {
  auto it =
    strict ? std::lower_bound(
               r.begin(), r.end(), key,
               [](const PageEntry& e, std::string_view k) { return compareKeys(e.key(), k) < 0; })
           : std::upper_bound(r.begin(), r.end(), key, [](std::string_view k, const PageEntry& e) {
               return compareKeys(k, e.key()) < 0;
             });
  return int(it - r.begin()) - 1;
}

struct RegistryKey {
  FileSystem* fs;
  std::string path;
  bool operator<(const RegistryKey& o) const {
    return fs != o.fs ? std::less<FileSystem*>()(fs, o.fs) : path < o.path;
  }
};
std::map<RegistryKey, PageStore*>& registry() {
  static std::map<RegistryKey, PageStore*> r;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FileHeader
// ---------------------------------------------------------------------------------------------

std::uint64_t FileHeader::dataEnd() const {
  for (int c = kClasses; c >= 1; --c)
    if (start[c] != end[c]) return std::uint64_t(end[c]) * kUnit + kHeaderSize;
  return kHeaderSize;
}

int FileHeader::classOf(std::uint32_t p) const {
  for (int c = 1; c <= kClasses; ++c)
    if (start[c] <= p && p < end[c]) return (p - start[c]) % std::uint32_t(c) == 0 ? c : 0;
  return 0;
}

std::uint32_t FileHeader::lastIssued() const {
  return (std::uint32_t(lastNumber[0]) << 24) | (std::uint32_t(lastNumber[1]) << 16) |
         (std::uint32_t(lastNumber[2]) << 8) | lastNumber[3];
}

void FileHeader::encode(std::uint8_t out[kHeaderSize]) const {
  std::memset(out, 0, kHeaderSize);
  put32(out + 0x00, 0);
  put16(out + 0x04, kHeaderSize);
  put32(out + 0x06, journalStart);
  put32(out + 0x0A, journalEnd);
  std::memcpy(out + 0x0E, kMagic, 4);
  std::memcpy(out + 0x14, lastNumber, 4);
  put32(out + 0x18, changeCounter);
  put32(out + 0x1C, std::uint32_t(root));
  for (int c = 0; c <= kClasses; ++c) {
    put32(out + 0x20 + 4 * c, start[c]);
    put32(out + 0x110 + 4 * c, end[c]);
  }
}

Status FileHeader::decode(const std::uint8_t in[kHeaderSize], FileHeader* out) {
  if (std::memcmp(in + 0x0E, kMagic, 4) != 0) return Status::error(InvalidDataFile);
  if (get32(in) != 0 || get16(in + 4) != kHeaderSize) return Status::corrupt(CheckHeaderFields);
  FileHeader h;
  h.journalStart = get32(in + 0x06);
  h.journalEnd = get32(in + 0x0A);
  std::memcpy(h.lastNumber, in + 0x14, 4);
  h.changeCounter = get32(in + 0x18);
  h.root = get32(in + 0x1C);
  for (int c = 1; c <= kClasses; ++c) {
    h.start[c] = get32(in + 0x20 + 4 * c);
    h.end[c] = get32(in + 0x110 + 4 * c);
  }
  constexpr std::uint32_t kMaxUnits = (0xFFFFFFFFu - kHeaderSize) / kUnit;
  for (int c = 1; c <= kClasses; ++c) {
    if (h.end[c] < h.start[c] || (h.end[c] - h.start[c]) % std::uint32_t(c) != 0 ||
        h.end[c] > kMaxUnits || (c >= 2 && h.end[c - 1] > h.start[c]))
      return Status::corrupt(CheckHeaderRegions);
  }
  if (h.journalStart < h.dataEnd() || h.journalEnd < h.journalStart ||
      (h.journalEnd - h.journalStart) % kUnit != 0)
    return Status::corrupt(CheckHeaderFields);
  *out = h;
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Pages in memory
// ---------------------------------------------------------------------------------------------

struct PageStore::Page {
  std::int64_t number = 0;
  int level = 0;
  std::vector<PageEntry> records;
  std::size_t unabridged = kPageHeaderSize;
  bool changed = false;
  std::uint64_t created = 0;
  std::uint64_t lastUse = 0;
  std::uint64_t generation = 0;
  bool inLru = false;
  std::list<Page*>::iterator lru;
  bool hasImage = false;
  std::string image;
  int sizeClass = 0;

  bool index() const { return level > 0; }
  void recompute() { unabridged = unabridgedSize(records, index()); }
};

PageStore::PageStore(std::string path, OpenMode mode, FileSystem* fs, std::unique_ptr<File> file)
  : path_(std::move(path)), mode_(mode), fs_(fs), file_(std::move(file)) {
  switch (mode.sharing()) {
  case ShareDenyWrite: kind_ = SharingKind::DenyWrite; break;
  case ShareDenyRead:
  case ShareDenyAll: kind_ = SharingKind::Exclusive; break;
  default: kind_ = SharingKind::Shared; break;
  }
  auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
  readerSlot_ = int(ticks % kReaderSlots);
}

PageStore::~PageStore() { releaseLocks(); }

PageStore::Stats PageStore::stats() const {
  Stats s = stats_;
  s.cachedPages = pages_.size();
  s.changedPages = changedPages_.size();
  return s;
}

Status PageStore::open(const std::string& path, OpenMode mode, bool create, PageStore** out,
                       FileSystem* fs) {
  *out = nullptr;
  if (path.empty()) return Status::error(InvalidFilename);
  if (!fs) fs = &posixFileSystem();
  std::string key = path;
  if (fs == &posixFileSystem()) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    if (!ec) key = abs.lexically_normal().string();
  }
  auto& reg = registry();
  auto it = reg.find({fs, key});
  if (it != reg.end()) {
    PageStore* s = it->second;
    if (mode.writes() && !s->mode_.writes()) return Status::error(AccessDenied);
    ++s->uses_;
    *out = s;
    return Status::success();
  }
  std::unique_ptr<File> file;
  int e = fs->open(key, mode, create, &file);
  if (e != NoError) return Status::error(e);
  std::uint8_t buf[kHeaderSize];
  std::size_t got = 0;
  e = file->read(0, buf, kHeaderSize, &got);
  if (e != NoError) return Status::error(e);
  if (got > 0 && (got < kHeaderSize || std::memcmp(buf + 0x0E, FileHeader::kMagic, 4) != 0))
    return Status::error(InvalidDataFile);
  auto* s = new PageStore(key, mode, fs, std::move(file));
  reg[{fs, key}] = s;
  *out = s;
  return Status::success();
}

Status PageStore::close() {
  Status st;
  if (mode_.writes()) {
    st = beginAccess(true);
    if (st.ok()) st = commit();
    if (st.ok()) st = truncateToDataEnd();
  }
  Status end = endAccess();
  if (st.ok()) st = end;
  if (!st.ok()) abandon();
  if (--uses_ == 0) {
    registry().erase({fs_, path_});
    delete this;
  }
  return st;
}

void PageStore::discard() {
  abandon();
  releaseLocks();
  if (--uses_ == 0) {
    registry().erase({fs_, path_});
    delete this;
  }
}

// ---------------------------------------------------------------------------------------------
// Locks and access
// ---------------------------------------------------------------------------------------------

Status PageStore::lockWait(std::uint64_t offset, std::uint64_t length, LockKind kind) {
  auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    int e = file_->tryLock(offset, length, kind);
    if (e == NoError) return Status::success();
    if (e != AccessDenied || std::chrono::steady_clock::now() > deadline) return Status::error(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Status PageStore::lockReaderSlots() {
  if (kind_ == SharingKind::Exclusive) return Status::success();
  return lockWait(kLockBase, kReaderSlots, LockKind::Exclusive);
}

void PageStore::unlockReaderSlots() {
  if (kind_ == SharingKind::Exclusive) return;
  file_->unlock(kLockBase, kReaderSlots);
  // Our own reader slot was covered by the range: take it again.
  if (slotHeld_) file_->tryLock(kLockBase + std::uint64_t(readerSlot_), 1, LockKind::Shared);
}

void PageStore::releaseLocks() {
  if (!file_) return;
  if (slotHeld_) file_->unlock(kLockBase + std::uint64_t(readerSlot_), 1);
  if (writerHeld_) file_->unlock(kWriterByte, 1);
  for (std::uint32_t n : holds_) file_->unlock(kRecordLockBase + n, 1);
  holds_.clear();
  slotHeld_ = writerHeld_ = false;
  access_ = Access::None;
}

Status PageStore::beginAccess(bool write) {
  if (write && !mode_.writes()) return Status::error(AccessDenied);
  if (access_ == Access::Write) return Status::success();
  if (access_ == Access::Read) {
    if (!write) return Status::success();
    Status st = endAccess();
    if (!st.ok()) return st;
  }
  if (kind_ == SharingKind::Shared) {
    if (write) {
      Status st = lockWait(kWriterByte, 1, LockKind::Exclusive);
      if (!st.ok()) return st;
      writerHeld_ = true;
    } else {
      auto deadline = std::chrono::steady_clock::now() + kLockPatience;
      int failures = 0;
      for (;;) {
        int e = file_->tryLock(kLockBase + std::uint64_t(readerSlot_), 1, LockKind::Shared);
        if (e == NoError) break;
        if (e != AccessDenied || std::chrono::steady_clock::now() > deadline)
          return Status::error(e);
        readerSlot_ = (readerSlot_ + 1) % kReaderSlots;
        if (++failures % kReaderSlots == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      slotHeld_ = true;
    }
  }
  access_ = write ? Access::Write : Access::Read;
  Status st = checkHeader(write);
  if (!st.ok()) releaseLocks();
  return st;
}

Status PageStore::endAccess() {
  Status st;
  if (changed_) st = commit();
  if (kind_ == SharingKind::Shared) {
    if (slotHeld_) file_->unlock(kLockBase + std::uint64_t(readerSlot_), 1);
    if (writerHeld_) file_->unlock(kWriterByte, 1);
    slotHeld_ = writerHeld_ = false;
  }
  access_ = Access::None;
  return st;
}

Status PageStore::holdRecord(std::uint32_t n) {
  if (!mode_.writes()) return Status::error(AccessDenied);
  int e = file_->tryLock(kRecordLockBase + n, 1, LockKind::Exclusive);
  if (e != NoError) return Status::error(e);
  if (std::find(holds_.begin(), holds_.end(), n) == holds_.end()) holds_.push_back(n);
  return Status::success();
}

void PageStore::releaseRecord(std::uint32_t n) {
  auto it = std::find(holds_.begin(), holds_.end(), n);
  if (it == holds_.end()) return;
  holds_.erase(it);
  file_->unlock(kRecordLockBase + n, 1);
}

// ---------------------------------------------------------------------------------------------
// Header and journal
// ---------------------------------------------------------------------------------------------

Status PageStore::readBlocks(std::uint64_t offset, void* buf, std::size_t n) {
  if (n % 64 != 0) return Status::corrupt(CheckBlockSize);
  std::size_t got = 0;
  int e = file_->read(offset, buf, n, &got);
  if (e != NoError || got != n) return Status::corrupt(CheckShortRead);
  return Status::success();
}

Status PageStore::writeBlocks(std::uint64_t offset, const void* buf, std::size_t n) {
  if (n % 64 != 0) return Status::corrupt(CheckBlockSize);
  int e = file_->write(offset, buf, n);
  if (e != NoError) return Status::error(e);
  ++stats_.pageWrites;
  return Status::success();
}

Status PageStore::loadJournalMap(const FileHeader& h, bool* complete, FileHeader* journalHeader) {
  journalMap_.clear();
  *complete = false;
  std::uint64_t size = 0;
  if (file_->size(&size) != NoError || size < h.journalEnd) return Status::success();
  std::uint64_t pos = h.journalStart;
  bool haveHeader = false;
  std::vector<std::uint8_t> buf(kHeaderSize);
  while (pos < h.journalEnd) {
    std::size_t got = 0;
    if (file_->read(pos, buf.data(), kHeaderSize, &got) != NoError || got < kHeaderSize) {
      journalMap_.clear();
      return Status::success();
    }
    std::uint32_t home = get32(buf.data());
    std::uint64_t rounded = roundUp(get16(buf.data() + 4));
    if (rounded == 0 || rounded > kMaxImageSize || pos + rounded > h.journalEnd ||
        (home != 0 && (home < kHeaderSize || (home - kHeaderSize) % kUnit != 0)) ||
        (home == 0 && rounded != kHeaderSize)) {
      journalMap_.clear();
      return Status::corrupt(CheckJournalEntry);
    }
    if (home == 0) {
      Status st = FileHeader::decode(buf.data(), journalHeader);
      if (!st.ok()) {
        journalMap_.clear();
        return st.code == InvalidDataFile ? Status::corrupt(CheckJournalEntry) : st;
      }
      haveHeader = true;
    } else {
      journalMap_[home] = pos;
    }
    pos += rounded;
  }
  if (!haveHeader) {
    journalMap_.clear();
    return Status::success();
  }
  *complete = true;
  return Status::success();
}

// Phase two, step 3: the header at offset 0 stops pointing at a journal.
static void settleHeader(File& file, FileHeader* settled) {
  std::uint8_t buf[kHeaderSize];
  std::size_t got = 0;
  if (file.read(0, buf, kHeaderSize, &got) != NoError || got != kHeaderSize) return;
  FileHeader h;
  if (!FileHeader::decode(buf, &h).ok()) return;
  h.journalStart = h.journalEnd = std::uint32_t(h.dataEnd());
  ++h.changeCounter;
  h.encode(buf);
  if (file.write(0, buf, kHeaderSize) != NoError) return;
  file.sync();
  if (settled) *settled = h;
}

Status PageStore::applyJournal() {
  dropAll();
  headerKnown_ = false;  // until the journal is home and the header settled
  bool writer = false;
  if (kind_ != SharingKind::Exclusive && !writerHeld_) {
    Status st = lockWait(kWriterByte, 1, LockKind::Exclusive);
    if (!st.ok()) return st;
    writer = true;
  }
  Status st = lockReaderSlots();
  if (!st.ok()) {
    if (writer) file_->unlock(kWriterByte, 1);
    return st;
  }
  std::uint8_t first[kHeaderSize];
  std::size_t got = 0;
  FileHeader h;
  if (file_->read(0, first, kHeaderSize, &got) != NoError || got != kHeaderSize) {
    st = Status::corrupt(CheckShortRead);
  } else {
    st = FileHeader::decode(first, &h);
  }
  bool complete = false;
  FileHeader journalHeader;
  if (st.ok() && h.journalPending()) st = loadJournalMap(h, &complete, &journalHeader);
  if (st.ok() && complete) {
    std::vector<std::uint8_t> buf;
    for (std::uint64_t pos = h.journalStart; st.ok() && pos < h.journalEnd;) {
      std::uint8_t head[256];
      st = readBlocks(pos, head, sizeof head);
      if (!st.ok()) break;
      std::uint32_t home = get32(head);
      std::uint64_t rounded = roundUp(get16(head + 4));
      buf.resize(rounded);
      st = readBlocks(pos, buf.data(), rounded);
      if (!st.ok()) break;
      int e = file_->write(home, buf.data(), rounded);
      if (e != NoError) st = Status::error(e);
      pos += rounded;
    }
    if (st.ok()) file_->sync();
  }
  journalMap_.clear();
  if (st.ok()) {
    // Phase two, step 3: the header stops pointing at the journal.
    FileHeader settled;
    settled.changeCounter = 0;
    settleHeader(*file_, &settled);
    if (settled.changeCounter == 0) {
      st = Status::error(EIO);  // the header is read again at the next access
    } else {
      header_ = committed_ = settled;
      headerKnown_ = true;
      emptyFile_ = false;
    }
  }
  unlockReaderSlots();
  if (writer) file_->unlock(kWriterByte, 1);
  return st;
}

Status PageStore::checkHeader(bool) {
  const bool mayWrite = mode_.writes();
  if (headerKnown_ && kind_ != SharingKind::Shared) return Status::success();
  std::uint8_t buf[kHeaderSize];
  std::size_t got = 0;
  int e = file_->read(0, buf, kHeaderSize, &got);
  if (e != NoError) return Status::corrupt(CheckShortRead);
  if (got == 0) {
    if (!headerKnown_ || !emptyFile_) {
      dropAll();
      header_ = committed_ = FileHeader();
    }
    headerKnown_ = true;
    emptyFile_ = true;
    journalMap_.clear();
    return Status::success();
  }
  if (got < kHeaderSize) return Status::error(InvalidDataFile);
  FileHeader h;
  Status st = FileHeader::decode(buf, &h);
  if (!st.ok()) return st;
  FileHeader effective = h;
  if (h.journalPending()) {
    bool complete = false;
    FileHeader journalHeader;
    st = loadJournalMap(h, &complete, &journalHeader);
    if (!st.ok()) return st;
    // A store that may write applies a complete journal at once, or settles an incomplete one,
    // whatever access it begins; only a read-only store reads through the journal.
    if (complete) {
      if (mayWrite) return applyJournal();
      effective = journalHeader;
    } else if (mayWrite) {
      // An incomplete journal: the header at offset 0 stays in force.
      FileHeader settled;
      settled.changeCounter = 0;
      Status lock = lockReaderSlots();
      if (!lock.ok()) return lock;
      settleHeader(*file_, &settled);
      unlockReaderSlots();
      if (settled.changeCounter == 0) return Status::error(EIO);
      effective = settled;
    }
  } else {
    journalMap_.clear();
  }
  if (!headerKnown_ || emptyFile_ || effective.changeCounter > header_.changeCounter) {
    dropAll();
    header_ = committed_ = effective;
  }
  headerKnown_ = true;
  emptyFile_ = false;
  return Status::success();
}

Status PageStore::ensureRoot(bool write) {
  if (header_.changeCounter != 0) return Status::success();
  if (!write) return Status::corrupt(CheckEmptyTreeReadMode);
  header_.changeCounter = 1;
  Page* root = newPage(0);
  root->records.push_back(PageEntry{});
  root->recompute();
  header_.root = root->number;
  changed_ = true;
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------------------------

void PageStore::evictBeforeLoad() {
  while (clean_.size() >= kCacheSoftLimit) {
    Page* p = clean_.front();
    if (clean_.size() < kCacheHardLimit) {
      std::uint64_t sinceUse = useCounter_ - p->lastUse;
      std::uint64_t lifetime = useCounter_ - p->created;
      if (sinceUse * clean_.size() < 4 * lifetime) break;
    }
    dropPage(p);
  }
}

void PageStore::touch(Page* p) {
  p->lastUse = ++useCounter_;
  if (p->inLru) clean_.splice(clean_.end(), clean_, p->lru);
}

void PageStore::markChanged(Page* p, bool keepImage) {
  if (!p->changed) {
    p->changed = true;
    if (p->inLru) {
      clean_.erase(p->lru);
      p->inLru = false;
    }
    changedPages_.push_back(p);
  }
  if (!keepImage) p->hasImage = false;
  p->generation = ++generation_;
  ++modifications_;
  changed_ = true;
}

void PageStore::dropPage(Page* p) {
  if (p->inLru) clean_.erase(p->lru);
  if (p->changed) {
    auto it = std::find(changedPages_.begin(), changedPages_.end(), p);
    if (it != changedPages_.end()) changedPages_.erase(it);
  }
  pages_.erase(p->number);
}

void PageStore::dropAll() {
  clean_.clear();
  changedPages_.clear();
  pages_.clear();
}

PageStore::Page* PageStore::newPage(int level) {
  auto page = std::make_unique<Page>();
  Page* p = page.get();
  p->number = newTemporary();
  p->level = level;
  p->created = p->lastUse = ++useCounter_;
  pages_[p->number] = std::move(page);
  markChanged(p);
  return p;
}

Status PageStore::getPage(std::int64_t number, Page** out) {
  auto it = pages_.find(number);
  if (it != pages_.end()) {
    touch(it->second.get());
    *out = it->second.get();
    return Status::success();
  }
  return readPage(number, out);
}

Status PageStore::readPage(std::int64_t number, Page** out) {
  if (number < 0 || number > 0xFFFFFFFFll) return Status::corrupt(CheckPageNotInRegion);
  int c = header_.classOf(std::uint32_t(number));
  if (c == 0) return Status::corrupt(CheckPageNotInRegion);
  std::uint64_t home = homeOffset(number);
  if (home > 0xFFFFFFFFull) return Status::corrupt(CheckPageNotInRegion);
  std::uint64_t pos = home;
  if (!journalMap_.empty()) {
    auto j = journalMap_.find(home);
    if (j != journalMap_.end()) pos = j->second;
  }
  std::vector<std::uint8_t> buf(std::size_t(c) * kUnit);
  Status st = readBlocks(pos, buf.data(), buf.size());
  if (!st.ok()) return st;
  auto page = std::make_unique<Page>();
  st = parseImage(buf.data(), buf.size(), std::uint32_t(home), &page->level, &page->records);
  if (!st.ok()) return st;
  ++stats_.pageReads;
  Page* p = page.get();
  p->number = number;
  p->recompute();
  p->created = p->lastUse = ++useCounter_;
  p->generation = ++generation_;
  clean_.push_back(p);
  p->lru = std::prev(clean_.end());
  p->inLru = true;
  pages_[number] = std::move(page);
  *out = p;
  return Status::success();
}

Status PageStore::childOf(Page* parent, int slot, Page** out) {
  Status st = getPage(parent->records[std::size_t(slot)].child, out);
  if (!st.ok()) return st;
  if ((*out)->level != parent->level - 1) return Status::corrupt(CheckChildLevel);
  return Status::success();
}

Status PageStore::rootPage(Page** out) {
  Status st = getPage(header_.root, out);
  if (!st.ok()) return st;
  if ((*out)->records.empty()) return Status::corrupt(CheckEmptyPage);
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------------------------

Status PageStore::beginOperation(bool write) {
  evictBeforeLoad();
  Status st = beginAccess(write);
  if (!st.ok()) return st;
  return ensureRoot(access_ == Access::Write);
}

Status PageStore::descend(std::string_view key, int level, bool strict, std::vector<Page*>* path,
                          std::vector<int>* slots, bool* none) {
  *none = false;
  path->clear();
  slots->clear();
  Page* p;
  Status st = rootPage(&p);
  if (!st.ok()) return st;
  if (p->level < level) return Status::corrupt(CheckChildLevel);
  for (;;) {
    path->push_back(p);
    if (p->level == level) return Status::success();
    int i = lastNotGreater(p->records, key, strict);
    if (i < 0) {
      if (strict) {
        *none = true;
        return Status::success();
      }
      return Status::corrupt(CheckTreeOrder);
    }
    slots->push_back(i);
    st = childOf(p, i, &p);
    if (!st.ok()) return st;
  }
}

Status PageStore::searchExact(std::string_view key, Page** page, int* index) {
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  *page = nullptr;
  Status st = descend(key, 0, false, &path, &slots, &none);
  if (!st.ok()) return st;
  Page* leaf = path.back();
  int i = lastNotGreater(leaf->records, key, false);
  if (i >= 0 && compareKeys(leaf->records[std::size_t(i)].key(), key) == 0) {
    *page = leaf;
    *index = i;
  }
  return Status::success();
}

Status PageStore::searchNext(std::string_view key, Page** page, int* index) {
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  *page = nullptr;
  Status st = descend(key, 0, false, &path, &slots, &none);
  if (!st.ok()) return st;
  Page* leaf = path.back();
  int i = lastNotGreater(leaf->records, key, false) + 1;
  if (std::size_t(i) < leaf->records.size()) {
    *page = leaf;
    *index = i;
    return Status::success();
  }
  // The rest of the subtree holds nothing greater: take the first record of the next subtree.
  for (int k = int(path.size()) - 2; k >= 0; --k) {
    std::size_t s = std::size_t(slots[std::size_t(k)]) + 1;
    if (s >= path[std::size_t(k)]->records.size()) continue;
    Page* p;
    st = childOf(path[std::size_t(k)], int(s), &p);
    while (st.ok() && p->level > 0) st = childOf(p, 0, &p);
    if (!st.ok()) return st;
    if (p->records.empty() || compareKeys(p->records[0].key(), key) <= 0)
      return Status::corrupt(CheckTreeOrder);
    *page = p;
    *index = 0;
    return Status::success();
  }
  return Status::success();
}

Status PageStore::searchPrevious(std::string_view key, Page** page, int* index) {
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  *page = nullptr;
  Status st = descend(key, 0, true, &path, &slots, &none);
  if (!st.ok() || none) return st;
  Page* leaf = path.back();
  int i = lastNotGreater(leaf->records, key, true);
  if (i < 0) return path.size() > 1 ? Status::corrupt(CheckTreeOrder) : Status::success();
  const PageEntry& e = leaf->records[std::size_t(i)];
  if (e.bytes.empty()) return Status::success();  // the empty-key record counts as none
  *page = leaf;
  *index = i;
  return Status::success();
}

Status PageStore::locate(Search search, std::string_view key, Page** page, int* index) {
  *page = nullptr;
  Status st = beginOperation(false);
  if (st.ok()) st = (this->*search)(key, page, index);
  return st;
}

Status PageStore::findWith(Search search, std::string_view key, bool* found, std::string* record,
                           std::uint16_t* keyLength) {
  *found = false;
  Page* p;
  int i;
  Status st = locate(search, key, &p, &i);
  if (st.ok() && p) {
    *found = true;
    const PageEntry& e = p->records[std::size_t(i)];
    if (record) *record = e.bytes;
    if (keyLength) *keyLength = e.keyLength;
  }
  return st;
}

Status PageStore::findExact(std::string_view key, bool* found, std::string* record,
                            std::uint16_t* keyLength) {
  return findWith(&PageStore::searchExact, key, found, record, keyLength);
}

Status PageStore::findNext(std::string_view key, bool* found, std::string* record,
                           std::uint16_t* keyLength) {
  return findWith(&PageStore::searchNext, key, found, record, keyLength);
}

Status PageStore::findPrevious(std::string_view key, bool* found, std::string* record,
                               std::uint16_t* keyLength) {
  return findWith(&PageStore::searchPrevious, key, found, record, keyLength);
}

// ---------------------------------------------------------------------------------------------
// Insert, delete, split
// ---------------------------------------------------------------------------------------------

Status PageStore::insert(std::string_view record, std::uint16_t keyLength) {
  if (keyLength > record.size()) return Status::corrupt(CheckKeyLength);
  if (record.size() > kMaxRecordLength) return Status::corrupt(CheckRecordTooLong);
  if (!mode_.writes()) return Status::error(AccessDenied);
  const std::uint64_t before = modifications_;
  Status st = beginOperation(true);
  if (st.ok()) st = insertAt(0, record, keyLength, 0);
  return afterChange(before, st);
}

Status PageStore::update(std::string_view record, std::uint16_t keyLength) {
  if (keyLength > record.size()) return Status::corrupt(CheckKeyLength);
  if (record.size() > kMaxRecordLength) return Status::corrupt(CheckRecordTooLong);
  if (!mode_.writes()) return Status::error(AccessDenied);
  const std::uint64_t before = modifications_;
  Status st = beginOperation(true);
  Page* p = nullptr;
  int i = 0;
  if (st.ok()) st = searchExact(record.substr(0, keyLength), &p, &i);
  if (st.ok() && !p) st = Status::corrupt(CheckDeleteMissing);
  if (st.ok()) {
    PageEntry& e = p->records[std::size_t(i)];
    p->unabridged = p->unabridged - e.bytes.size() + record.size();
    e.bytes.assign(record);
    markChanged(p);
    st = splitIfNeeded(p);
  }
  return afterChange(before, st);
}

// A change that failed half way leaves pages that must never reach the file: forget every
// uncommitted change (the store is in a corruption state for its caller anyway).
Status PageStore::afterChange(std::uint64_t before, Status st) {
  if (!st.ok() && modifications_ != before) abandon();
  return st;
}

Status PageStore::remove(std::string_view key) {
  if (!mode_.writes()) return Status::error(AccessDenied);
  if (key.empty()) return Status::corrupt(CheckDeleteMissing);
  const std::uint64_t before = modifications_;
  Status st = beginOperation(true);
  if (st.ok()) st = removeAt(0, key);
  return afterChange(before, st);
}

Status PageStore::insertAt(int level, std::string_view record, std::uint16_t keyLength,
                           std::int64_t child) {
  if (access_ != Access::Write) return Status::corrupt(CheckReadMode);
  std::string_view key = record.substr(0, keyLength);
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  Status st = descend(key, level, false, &path, &slots, &none);
  if (!st.ok()) return st;
  Page* p = path.back();
  int i = lastNotGreater(p->records, key, false);
  if (i >= 0 && compareKeys(p->records[std::size_t(i)].key(), key) == 0)
    return Status::corrupt(CheckDuplicateInsert);
  PageEntry e;
  e.bytes.assign(record);
  e.keyLength = keyLength;
  e.child = child;
  p->records.insert(p->records.begin() + (i + 1), std::move(e));
  p->unabridged += recordCost(record.size(), p->index());
  markChanged(p);
  return splitIfNeeded(p);
}

Status PageStore::splitIfNeeded(Page* p) {
  if (p->records.size() >= 2 && overLimits(p->unabridged, p->records.size())) return split(p);
  return Status::success();
}

Status PageStore::split(Page* p) {
  if (p->number == header_.root) {
    Page* q = newPage(p->level);
    q->records = std::move(p->records);
    q->recompute();
    p->records.clear();
    p->level += 1;
    PageEntry e;
    e.bytes.assign(q->records[0].key());
    e.keyLength = std::uint16_t(e.bytes.size());
    e.child = q->number;
    p->records.push_back(std::move(e));
    p->recompute();
    markChanged(p);
    p = q;
  }
  const std::size_t n = p->records.size();
  const std::size_t middle = n / 2;
  // The middle record goes to the half with fewer records, to the right one on a tie.
  const std::size_t left = middle < n - middle - 1 ? middle + 1 : middle;
  Page* r = newPage(p->level);
  r->records.assign(std::make_move_iterator(p->records.begin() + std::ptrdiff_t(left)),
                    std::make_move_iterator(p->records.end()));
  p->records.resize(left);
  p->recompute();
  r->recompute();
  markChanged(p);
  std::string key(r->records[0].key());
  Status st = insertAt(p->level + 1, key, std::uint16_t(key.size()), r->number);
  if (!st.ok()) return st;
  st = splitIfNeeded(p);
  if (!st.ok()) return st;
  return splitIfNeeded(r);
}

Status PageStore::removeAt(int level, std::string_view key) {
  if (access_ != Access::Write) return Status::corrupt(CheckReadMode);
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  Status st = descend(key, level, false, &path, &slots, &none);
  if (!st.ok()) return st;
  Page* p = path.back();
  int i = lastNotGreater(p->records, key, false);
  if (i < 0 || compareKeys(p->records[std::size_t(i)].key(), key) != 0)
    return Status::corrupt(CheckDeleteMissing);
  std::string oldFirst(p->records[0].key());
  p->unabridged -= recordCost(p->records[std::size_t(i)].bytes.size(), p->index());
  p->records.erase(p->records.begin() + i);
  markChanged(p);
  if (p->number == header_.root) return Status::success();
  if (!p->records.empty() && i != 0) return Status::success();
  const int parentLevel = p->level + 1;
  if (!p->records.empty()) {
    // The first key grew: the entries on the way up that named it take the new key, in place,
    // up to the first level where the renewed entry is not its page's first.
    std::vector<Page*> renewed;
    for (std::size_t d = path.size() - 1; d > 0; --d) {
      Page* child = path[d];
      Page* parent = path[d - 1];
      PageEntry& e = parent->records[std::size_t(slots[d - 1])];
      std::string newKey(child->records[0].key());
      parent->unabridged = parent->unabridged - e.bytes.size() + newKey.size();
      e.bytes = std::move(newKey);
      e.keyLength = std::uint16_t(e.bytes.size());
      markChanged(parent);
      renewed.push_back(parent);
      if (slots[d - 1] != 0 || parent->number == header_.root) break;
    }
    for (Page* q : renewed) {
      st = splitIfNeeded(q);
      if (!st.ok()) return st;
    }
    return Status::success();
  }
  // The page is empty: it leaves its slot at once (under a temporary number, so that moves made
  // while freeing never meet a page without records), then its entry goes, then the page.
  if (p->number >= 0) {
    const std::uint32_t old = std::uint32_t(p->number);
    Page* parent = path[path.size() - 2];
    const std::int64_t temp = newTemporary();
    auto node = pages_.extract(p->number);
    node.key() = temp;
    pages_.insert(std::move(node));
    p->number = temp;
    parent->records[std::size_t(slots.back())].child = temp;
    markChanged(parent, true);
    st = freeSlot(old);
    if (!st.ok()) return st;
  }
  st = removeAt(parentLevel, oldFirst);
  if (!st.ok()) return st;
  dropPage(p);
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

Status PageStore::newNumber(std::uint32_t* number) {
  if (!mode_.writes()) return Status::error(AccessDenied);
  Status st = beginOperation(true);
  if (!st.ok()) return st;
  std::uint8_t next[4];
  std::memcpy(next, header_.lastNumber, 4);
  for (int i = 3; i >= 0; --i)
    if (++next[i] != 0) break;
  if (next[0] > 253) return Status::corrupt(CheckNumbersExhausted);
  std::memcpy(header_.lastNumber, next, 4);
  changed_ = true;
  *number = header_.lastIssued();
  return Status::success();
}

Status PageStore::lastNumber(std::uint32_t* number) {
  Status st = beginAccess(false);
  if (!st.ok()) return st;
  *number = header_.lastIssued();
  return Status::success();
}

Status PageStore::setLastNumber(std::uint32_t number) {
  if (!mode_.writes()) return Status::error(AccessDenied);
  if ((number >> 24) > 253) return Status::corrupt(CheckNumbersExhausted);
  Status st = beginOperation(true);
  if (!st.ok()) return st;
  for (int i = 0; i < 4; ++i) header_.lastNumber[i] = std::uint8_t(number >> (24 - 8 * i));
  changed_ = true;
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Regions: moving, freeing, allocating, compacting
// ---------------------------------------------------------------------------------------------

Status PageStore::findParent(Page* p, Page** parent, int* slot) {
  if (p->records.empty()) return Status::corrupt(CheckParentNotFound);
  std::string key(p->records[0].key());
  Page* q;
  Status st = rootPage(&q);
  if (!st.ok()) return st;
  while (q->level > p->level) {
    int i = lastNotGreater(q->records, key, false);
    if (i < 0) return Status::corrupt(CheckParentNotFound);
    if (q->records[std::size_t(i)].child == p->number) {
      *parent = q;
      *slot = i;
      return Status::success();
    }
    st = childOf(q, i, &q);
    if (!st.ok()) return st;
  }
  return Status::corrupt(CheckParentNotFound);
}

Status PageStore::movePage(Page* p, std::int64_t to) {
  if (to == p->number) return Status::success();
  if (pages_.count(to)) return Status::corrupt(CheckRegionSlot);
  const std::int64_t from = p->number;
  if (from == header_.root) {
    header_.root = to;
  } else {
    Page* parent;
    int slot;
    Status st = findParent(p, &parent, &slot);
    if (!st.ok()) return st;
    parent->records[std::size_t(slot)].child = to;
    markChanged(parent, true);
  }
  auto node = pages_.extract(from);
  node.key() = to;
  pages_.insert(std::move(node));
  p->number = to;
  markChanged(p, true);
  return Status::success();
}

Status PageStore::moveResident(std::uint32_t from, std::uint32_t to) {
  Page* p;
  Status st = getPage(from, &p);
  if (!st.ok()) return st;
  return movePage(p, to);
}

Status PageStore::freeSlot(std::uint32_t number) {
  int c = header_.classOf(number);
  if (c == 0) return Status::corrupt(CheckPageNotInRegion);
  std::uint32_t last = header_.end[c] - std::uint32_t(c);
  if (number != last) {
    Status st = moveResident(last, number);
    if (!st.ok()) return st;
  }
  header_.end[c] -= std::uint32_t(c);
  return Status::success();
}

Status PageStore::makeRoomBelow(int c, std::uint32_t b, bool* possible) {
  *possible = false;
  const int a = c - 1;
  if (a == 0) return Status::success();
  auto& start = header_.start;
  auto& end = header_.end;
  std::uint32_t gap = start[c] - end[a];
  if (gap >= b) {
    *possible = true;
    return Status::success();
  }
  std::uint32_t need = b - gap;
  std::uint32_t units = std::uint32_t(a) * ((need + std::uint32_t(a) - 1) / std::uint32_t(a));
  Status st = makeRoomBelow(a, units, possible);
  if (!st.ok() || !*possible) return st;
  while (start[c] - end[a] < b) {
    if (end[a] != start[a]) {
      st = moveResident(end[a] - std::uint32_t(a), start[a] - std::uint32_t(a));
      if (!st.ok()) return st;
    }
    start[a] -= std::uint32_t(a);
    end[a] -= std::uint32_t(a);
  }
  *possible = true;
  return Status::success();
}

Status PageStore::makeRoomAbove(int c, std::uint32_t b) {
  if (c >= kClasses) return Status::success();
  auto& start = header_.start;
  auto& end = header_.end;
  const int n = c + 1;
  std::uint32_t gap = start[n] - end[c];
  if (gap >= b) return Status::success();
  std::uint32_t count = (end[n] - start[n]) / std::uint32_t(n);
  Status st;
  if (count > 1) {
    st = makeRoomAbove(n, std::uint32_t(n));
    if (!st.ok()) return st;
    st = moveResident(start[n], end[n]);
    if (!st.ok()) return st;
    start[n] += std::uint32_t(n);
    end[n] += std::uint32_t(n);
  } else {
    std::uint32_t missing = b - gap;
    st = makeRoomAbove(n, missing);
    if (!st.ok()) return st;
    if (count == 1) {
      st = moveResident(start[n], start[n] + missing);
      if (!st.ok()) return st;
    }
    start[n] += missing;
    end[n] += missing;
  }
  if (std::uint64_t(end[kClasses]) * kUnit + kHeaderSize > 0xFFFFFFFFull)
    return Status::corrupt(CheckRegionSlot);
  return Status::success();
}

Status PageStore::allocate(int c, std::uint32_t* slot) {
  bool possible = false;
  if (c > 1) {
    Status st = makeRoomBelow(c, std::uint32_t(c), &possible);
    if (!st.ok()) return st;
  }
  if (possible) {
    header_.start[c] -= std::uint32_t(c);
    *slot = header_.start[c];
    return Status::success();
  }
  Status st = makeRoomAbove(c, std::uint32_t(c));
  if (!st.ok()) return st;
  *slot = header_.end[c];
  header_.end[c] += std::uint32_t(c);
  return Status::success();
}

Status PageStore::relocateAll(bool* moved) {
  *moved = false;
  for (std::size_t k = 0; k < changedPages_.size(); ++k) {
    Page* p = changedPages_[k];
    if (!p->hasImage) {
      PageImageInfo info;
      Status st = buildImage(p->level, p->records, &p->image, &info);
      if (!st.ok()) return st;
      p->sizeClass = info.sizeClass;
      p->hasImage = true;
    }
    if (p->number >= 0 && header_.classOf(std::uint32_t(p->number)) == p->sizeClass) continue;
    if (p->number >= 0) {
      std::uint32_t old = std::uint32_t(p->number);
      Status st = movePage(p, newTemporary());
      if (!st.ok()) return st;
      st = freeSlot(old);
      if (!st.ok()) return st;
    }
    std::uint32_t slot;
    Status st = allocate(p->sizeClass, &slot);
    if (!st.ok()) return st;
    st = movePage(p, slot);
    if (!st.ok()) return st;
    *moved = true;
  }
  return Status::success();
}

Status PageStore::compactRegions() {
  auto& start = header_.start;
  auto& end = header_.end;
  for (int c = 2; c <= kClasses; ++c) {
    const std::uint32_t uc = std::uint32_t(c);
    std::uint32_t count = (end[c] - start[c]) / uc;
    if (count > 1) {
      while (start[c] - end[c - 1] >= uc) {
        Status st = moveResident(end[c] - uc, start[c] - uc);
        if (!st.ok()) return st;
        start[c] -= uc;
        end[c] -= uc;
      }
    } else {
      if (count == 1 && start[c] != end[c - 1]) {
        Status st = moveResident(start[c], end[c - 1]);
        if (!st.ok()) return st;
      }
      start[c] = end[c - 1];
      end[c] = start[c] + count * uc;
    }
  }
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------------------------

Status PageStore::commit() {
  if (!changed_) return Status::success();
  if (access_ != Access::Write) return Status::corrupt(CheckReadMode);
  Status st = lockReaderSlots();
  if (!st.ok()) return st;
  std::vector<Page*> journaled;
  st = commitPhaseOne(&journaled);
  if (!st.ok()) {
    abandon();
    unlockReaderSlots();
    return st;
  }
  commitPhaseTwo(journaled);
  unlockReaderSlots();
  ++stats_.commits;
  return Status::success();
}

Status PageStore::commitPhaseOne(std::vector<Page*>* journaled) {
  Status st = ensureRoot(true);
  if (!st.ok()) return st;
  const std::uint64_t oldEnd = committed_.dataEnd();
  std::uint8_t buf[kHeaderSize];

  // A zero-length file first becomes a valid empty store (invariant 6 of the commit).
  std::uint64_t size = 0;
  int e = file_->size(&size);
  if (e != NoError) return Status::error(e);
  if (size < kHeaderSize) {
    FileHeader empty = committed_;
    empty.journalStart = empty.journalEnd = std::uint32_t(oldEnd);
    empty.encode(buf);
    st = writeBlocks(0, buf, kHeaderSize);
    if (st.ok() && (e = file_->sync()) != NoError) st = Status::error(e);
    if (!st.ok()) {
      file_->truncate(size);  // best effort: leave the file as short as it was
      return st;
    }
  }

  bool moved = true;
  for (int round = 0; moved && round < 8; ++round) {
    st = relocateAll(&moved);
    if (!st.ok()) return st;
    st = compactRegions();
    if (!st.ok()) return st;
    st = relocateAll(&moved);
    if (!st.ok()) return st;
  }
  if (moved) return Status::corrupt(CheckRegionSlot);

  const std::uint64_t newEnd = header_.dataEnd();
  const std::uint64_t journalStart = std::max(newEnd, oldEnd);
  if (journalStart > 0xFFFFFFFFull) return Status::corrupt(CheckRegionSlot);
  header_.journalStart = header_.journalEnd = std::uint32_t(journalStart);
  ++header_.changeCounter;

  std::uint64_t journalEnd = journalStart;
  std::vector<Page*> written;
  for (Page* p : changedPages_) {
    if (p->number < 0) return Status::corrupt(CheckTemporaryChild);
    for (const PageEntry& r : p->records)
      if (p->index() && r.child < 0) return Status::corrupt(CheckTemporaryChild);
    const std::uint64_t home = homeOffset(p->number);
    setImageOffset(&p->image, std::uint32_t(home));
    setImageChildren(&p->image, p->records);
    if (home >= oldEnd) {
      st = writeBlocks(home, p->image.data(), p->image.size());
      written.push_back(p);
    } else {
      st = writeBlocks(journalEnd, p->image.data(), p->image.size());
      journalEnd += p->image.size();
      journaled->push_back(p);
    }
    if (!st.ok()) return st;
  }
  // The header goes last, as it now stands: its journal end grown by the journaled pages.
  header_.journalEnd = std::uint32_t(journalEnd);
  header_.encode(buf);
  st = writeBlocks(journalEnd, buf, kHeaderSize);
  if (!st.ok()) return st;
  journalEnd += kHeaderSize;
  if (journalEnd > 0xFFFFFFFFull) return Status::corrupt(CheckRegionSlot);

  e = file_->sync();
  if (e != NoError) return Status::error(e);
  FileHeader pointing = committed_;
  pointing.journalStart = std::uint32_t(journalStart);
  pointing.journalEnd = std::uint32_t(journalEnd);
  pointing.encode(buf);
  st = writeBlocks(0, buf, kHeaderSize);
  if (!st.ok()) {
    // The header may be half written: put the old one back (best effort), so that a reported
    // failure leaves the old state.
    committed_.encode(buf);
    if (file_->write(0, buf, kHeaderSize) == NoError) file_->sync();
    return st;
  }
  e = file_->sync();
  if (e != NoError) return Status::error(e);
  pointing_ = pointing;
  // Committed. Pages written at home leave the cache.
  for (Page* p : written) dropPage(p);
  return Status::success();
}

void PageStore::commitPhaseTwo(const std::vector<Page*>& journaled) {
  // A failure here is not the caller's: the state is committed. The header at offset 0 keeps
  // pointing at the journal, the store forgets what it holds, and the next access applies the
  // journal again.
  bool failed = false;
  for (Page* p : journaled) {
    if (file_->write(homeOffset(p->number), p->image.data(), p->image.size()) != NoError) {
      failed = true;
      break;
    }
    ++stats_.pageWrites;
  }
  if (!failed && file_->sync() != NoError) failed = true;
  std::uint8_t buf[kHeaderSize];
  header_.encode(buf);
  bool headerTorn = false;
  if (!failed && file_->write(0, buf, kHeaderSize) != NoError) failed = headerTorn = true;
  FileHeader settled;
  settled.changeCounter = 0;
  if (!failed) settleHeader(*file_, &settled);
  if (!failed && settled.changeCounter == 0) failed = headerTorn = true;
  if (failed) {
    if (headerTorn) {
      // The header may be half written: point it at the journal again (best effort).
      pointing_.encode(buf);
      if (file_->write(0, buf, kHeaderSize) == NoError) file_->sync();
    }
    abandon();
    return;
  }
  for (Page* p : journaled) dropPage(p);
  // Whatever is left changed (nothing, normally) is written already; the cache keeps clean pages.
  for (Page* p : changedPages_) {
    p->changed = false;
    clean_.push_back(p);
    p->lru = std::prev(clean_.end());
    p->inLru = true;
  }
  changedPages_.clear();
  header_.journalStart = header_.journalEnd = std::uint32_t(header_.dataEnd());
  committed_ = header_;
  changed_ = false;
  emptyFile_ = false;
}

void PageStore::abandon() {
  dropAll();
  journalMap_.clear();
  headerKnown_ = false;
  changed_ = false;
  temporary_ = 0;
}

Status PageStore::truncateToDataEnd() {
  if (!headerKnown_ || emptyFile_ || header_.journalPending()) return Status::success();
  // The header on disk decides: never cut a journal that it still points at.
  std::uint8_t buf[kHeaderSize];
  std::size_t got = 0;
  FileHeader disk;
  if (file_->read(0, buf, kHeaderSize, &got) != NoError || got != kHeaderSize ||
      !FileHeader::decode(buf, &disk).ok() || disk.journalPending())
    return Status::success();
  std::uint64_t size = 0;
  int e = file_->size(&size);
  if (e != NoError) return Status::error(e);
  const std::uint64_t end = disk.dataEnd();
  if (size <= end) return Status::success();
  Status st = lockReaderSlots();
  if (!st.ok()) return st;
  e = file_->truncate(end);
  if (e == NoError) file_->sync();
  unlockReaderSlots();
  return e == NoError ? Status::success() : Status::error(e);
}

// ---------------------------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------------------------

void StoreCursor::standOn(PageStore::Page* p, int index) {
  const PageEntry& e = p->records[std::size_t(index)];
  record_ = e.bytes;
  keyLength_ = e.keyLength;
  page_ = p->number;
  index_ = index;
  generation_ = p->generation;
  valid_ = true;
}

Status StoreCursor::findWith(PageStore::Search search, std::string_view key, bool* found) {
  *found = false;
  valid_ = false;
  PageStore::Page* p;
  int i = 0;
  Status st = store_->locate(search, key, &p, &i);
  if (st.ok() && p) {
    standOn(p, i);
    *found = true;
  }
  return st;
}

Status StoreCursor::findExact(std::string_view key, bool* found) {
  return findWith(&PageStore::searchExact, key, found);
}

Status StoreCursor::findNext(std::string_view key, bool* found) {
  return findWith(&PageStore::searchNext, key, found);
}

Status StoreCursor::findPrevious(std::string_view key, bool* found) {
  return findWith(&PageStore::searchPrevious, key, found);
}

Status StoreCursor::next(bool* found) {
  *found = false;
  if (!valid_) return Status::success();
  Status st = store_->beginOperation(false);
  if (!st.ok()) {
    valid_ = false;
    return st;
  }
  auto it = store_->pages_.find(page_);
  if (it != store_->pages_.end() && it->second->generation == generation_) {
    PageStore::Page* p = it->second.get();
    if (std::size_t(index_ + 1) < p->records.size()) {
      store_->touch(p);
      standOn(p, index_ + 1);
      *found = true;
      return Status::success();
    }
  }
  std::string key(this->key());
  return findNext(key, found);
}

Status StoreCursor::previous(bool* found) {
  *found = false;
  if (!valid_) return Status::success();
  Status st = store_->beginOperation(false);
  if (!st.ok()) {
    valid_ = false;
    return st;
  }
  auto it = store_->pages_.find(page_);
  if (it != store_->pages_.end() && it->second->generation == generation_ && index_ > 0) {
    PageStore::Page* p = it->second.get();
    if (p->records[std::size_t(index_ - 1)].bytes.empty()) {
      valid_ = false;
      return Status::success();
    }
    store_->touch(p);
    standOn(p, index_ - 1);
    *found = true;
    return Status::success();
  }
  std::string key(this->key());
  return findPrevious(key, found);
}

}  // namespace store
