#include "store/page_store.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "store/little_endian.h"
#include "store/page_store_private.h"

// The page store: opening and sharing a file, the locks of an access, the page cache and the
// number counter. The tree lives in page_tree.cpp, the region allocator in page_regions.cpp, the journal, the
// header check and the commit in page_commit.cpp, the cursor in store_cursor.cpp, the header's
// encoding in file_header.cpp.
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

namespace store {

using namespace page_store_detail;

namespace {

// The cache bound of the stores made from now on (setCacheBytes).
std::size_t cacheBound = PageStore::kDefaultCacheBytes;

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

PageStore::PageStore(std::string path, OpenMode mode, FileSystem* fs, std::unique_ptr<File> file)
  : path_(std::move(path)), mode_(mode), fs_(fs), file_(std::move(file)), cacheBound_(cacheBound) {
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
  s.cleanBytes = cleanBytes_;
  s.keptImageBytes = images_.bytes();
  return s;
}

std::size_t PageStore::setCacheBytes(std::size_t bytes) {
  const std::size_t before = cacheBound;
  cacheBound = bytes;
  return before;
}

std::size_t PageStore::cacheBytes() { return cacheBound; }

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
  Status e = fs->open(key, mode, create, &file);
  if (!e.ok()) return e;
  // Only a short or foreign header is refused here; impossible fields are found at the first
  // access.
  const DiskHeader disk = readDiskHeader(*file);
  if (!disk.readError.ok()) return disk.readError;
  if (disk.bytes > 0 && (!disk.complete() || disk.decoded.code == InvalidDataFile))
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
  endReadRun();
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
    Status e = file_->tryLock(offset, length, kind);
    if (e.ok()) return Status::success();
    if (e.code != AccessDenied || std::chrono::steady_clock::now() > deadline) return e;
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
  slotHeld_ = writerHeld_ = readRun_.kept = false;
  access_ = Access::None;
}

Status PageStore::beginAccess(bool write) {
  if (write && !mode_.writes()) return Status::error(AccessDenied);
  // A commit whose second phase failed left the store without its pages and header in the
  // middle of an access (a key build, a transaction): the header is read again, which applies
  // the journal, before anything is read from pages that may not be written yet.
  if (access_ != Access::None && !headerKnown_) {
    if (const Status st = checkHeader(access_ == Access::Write); !st.ok()) return st;
  }
  if (access_ == Access::Write) return Status::success();
  if (access_ == Access::Read) {
    if (!write) return Status::success();
    Status st = endAccess();
    if (!st.ok()) return st;
  }
  if (readRun_.kept) {
    // The slot has been held since the header was read: no commit has come in between. The
    // access takes the slot over; its end keeps it again or releases it.
    if (!write && headerKnown_) {
      readRun_.kept = false;
      access_ = Access::Read;
      return Status::success();
    }
    endReadRun();
  }
  if (kind_ == SharingKind::Shared) {
    if (write) {
      Status st = lockWait(kWriterByte, 1, LockKind::Exclusive);
      if (!st.ok()) return st;
      writerHeld_ = true;
    } else if (Status st = takeReaderSlot(); !st.ok()) {
      return st;
    }
  }
  access_ = write ? Access::Write : Access::Read;
  Status st = checkHeader(write);
  if (!st.ok()) releaseLocks();
  return st;
}

Status PageStore::takeReaderSlot() {
  if (readRun_.hold != ReadRun::Clock::duration::zero())
    std::this_thread::sleep_until(readRun_.nextSlot);
  auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  int failures = 0;
  for (;;) {
    Status e = file_->tryLock(kLockBase + std::uint64_t(readerSlot_), 1, LockKind::Shared);
    if (e.ok()) break;
    if (e.code != AccessDenied || std::chrono::steady_clock::now() > deadline) return e;
    readerSlot_ = (readerSlot_ + 1) % kReaderSlots;
    if (++failures % kReaderSlots == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  slotHeld_ = true;
  if (readRun_.hold != ReadRun::Clock::duration::zero() && !readRun_.timing) {
    readRun_.since = ReadRun::Clock::now();
    readRun_.timing = true;
  }
  return Status::success();
}

Status PageStore::endAccess() {
  Status st;
  if (changed_ || spoilt()) st = commit();
  if (kind_ == SharingKind::Shared) {
    if (slotHeld_ && access_ == Access::Read && readRun_.hold != ReadRun::Clock::duration::zero() &&
        st.ok()) {
      const auto now = ReadRun::Clock::now();
      if (now - readRun_.since < readRun_.hold) {
        readRun_.kept = true;
        access_ = Access::None;
        return st;
      }
      // The run is over: a writer that may be waiting for the slots gets a turn.
      readRun_.timing = false;
      if (file_->othersMayWrite()) readRun_.nextSlot = now + readRun_.gap;
    }
    if (slotHeld_) file_->unlock(kLockBase + std::uint64_t(readerSlot_), 1);
    if (writerHeld_) file_->unlock(kWriterByte, 1);
    slotHeld_ = writerHeld_ = false;
  }
  access_ = Access::None;
  return st;
}

void PageStore::setReadRuns(std::chrono::milliseconds hold, std::chrono::milliseconds gap) {
  if (hold == std::chrono::milliseconds::zero()) endReadRun();
  readRun_.hold = hold;
  readRun_.gap = gap;
  readRun_.timing = false;
}

void PageStore::endReadRun() {
  if (!readRun_.kept) return;
  readRun_.kept = false;
  if (slotHeld_) file_->unlock(kLockBase + std::uint64_t(readerSlot_), 1);
  slotHeld_ = false;
}

Status PageStore::holdRecord(std::uint32_t n) {
  if (!mode_.writes()) return Status::error(AccessDenied);
  Status e = file_->tryLock(kRecordLockBase + n, 1, LockKind::Exclusive);
  if (!e.ok()) return e;
  if (std::find(holds_.begin(), holds_.end(), n) == holds_.end()) holds_.push_back(n);
  return Status::success();
}

void PageStore::releaseRecord(std::uint32_t n) {
  auto it = std::find(holds_.begin(), holds_.end(), n);
  if (it == holds_.end()) return;
  holds_.erase(it);
  file_->unlock(kRecordLockBase + n, 1);
}

Status PageStore::ensureRoot(bool write) {
  if (header_.changeCounter != 0) return Status::success();
  if (!write) return Status::corrupt(CheckEmptyTreeReadMode);
  header_.changeCounter = 1;
  Page* root = newPage(0);
  root->records.push_back({}, 0);
  root->recompute();
  header_.root = root->number;
  changed_ = true;
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------------------------

void PageStore::evictBeforeLoad() {
  const std::size_t hard = cacheBound_ / 8;
  const std::size_t soft = cacheBound_ / 160;
  const std::size_t count = clean_.size() + cleanIndex_.size();
  while (!clean_.empty() && cleanBytes_ - indexBytes_ >= soft) {
    Page* p = clean_.front();
    if (cleanBytes_ - indexBytes_ < hard) {
      std::uint64_t sinceUse = useCounter_ - p->lastUse;
      std::uint64_t lifetime = useCounter_ - p->created;
      if (sinceUse * count < 4 * lifetime) break;
    }
    keepImage(p);
    spare(p);
  }
  // Index pages, a small part of any tree that every search passes through, have a share of
  // their own and go only when they fill it.
  while (!cleanIndex_.empty() && indexBytes_ >= hard) {
    Page* p = cleanIndex_.front();
    keepImage(p);
    dropPage(p);
  }
  trimImages();
}

void PageStore::keepImage(Page* p) {
  if (!p->imageOnFile() || p->number < 0 || p->image.empty()) return;
  images_.keep(p->number, std::move(p->image));
  p->image = std::string();
  p->hasImage = p->fileImage = false;
}

void PageStore::spare(Page* p) {
  auto it = pages_.find(p->number);
  std::unique_ptr<Page> kept;
  if (!spare_ && it != pages_.end() && it->second.get() == p) kept = std::move(it->second);
  dropPage(p);
  if (!kept) return;
  // Its records keep their room for the next page read.
  PageRecords records = std::move(kept->records);
  *kept = Page();
  kept->records = std::move(records);
  spare_ = std::move(kept);
}

void PageStore::forgetImage(std::int64_t number) {
  images_.take(number);
}

void PageStore::trimImages() {
  while (!images_.empty() && images_.bytes() + cleanBytes_ > cacheBound_)
    images_.take(images_.oldest());
}

void PageStore::addClean(Page* p) {
  p->inIndexLru = p->index();
  std::list<Page*>& lru = p->inIndexLru ? cleanIndex_ : clean_;
  p->lru = lru.insert(lru.end(), p);
  p->inLru = true;
  p->cost = p->unabridged + (p->hasImage || p->fileImage ? p->image.size() : 0);
  cleanBytes_ += p->cost;
  if (p->inIndexLru) indexBytes_ += p->cost;
}

void PageStore::removeClean(Page* p) {
  if (!p->inLru) return;
  (p->inIndexLru ? cleanIndex_ : clean_).erase(p->lru);
  p->inLru = false;
  cleanBytes_ -= p->cost;
  if (p->inIndexLru) indexBytes_ -= p->cost;
}

void PageStore::touch(Page* p) {
  p->lastUse = ++useCounter_;
  if (p->inLru) {
    std::list<Page*>& lru = p->inIndexLru ? cleanIndex_ : clean_;
    lru.splice(lru.end(), lru, p->lru);
  }
}

void PageStore::dropFirst(Page* p) {
  if (!p->inLru) return;
  std::list<Page*>& lru = p->inIndexLru ? cleanIndex_ : clean_;
  lru.splice(lru.begin(), lru, p->lru);
  p->lastUse = p->created;
}

void PageStore::dropLastLeafFirst() {
  if (lastLeaf_.generation == 0) return;  // an ImageLeaf: not held
  auto it = pages_.find(lastLeaf_.number);
  if (it != pages_.end() && it->second->generation == lastLeaf_.generation)
    dropFirst(it->second.get());
}

void PageStore::markChanged(Page* p, bool keepImage) {
  if (!p->changed) {
    p->changed = true;
    removeClean(p);
    changedPages_.push_back(p);
  }
  if (!keepImage) p->hasImage = false;
  p->fileImage = false;
  // What the file holds under the page's number is about to be replaced (a page moved to it
  // keeps its number's image no longer either).
  if (p->number >= 0) forgetImage(p->number);
  p->generation = ++generation_;
  ++modifications_;
  changed_ = true;
}

void PageStore::dropPage(Page* p) {
  removeClean(p);
  if (p->changed) {
    auto it = std::find(changedPages_.begin(), changedPages_.end(), p);
    if (it != changedPages_.end()) changedPages_.erase(it);
  }
  ++dropsAt(p->level);
  if (p == root_) root_ = nullptr;
  pages_.erase(p->number);
  ++drops_;
}

void PageStore::dropAll() {
  clean_.clear();
  cleanIndex_.clear();
  cleanBytes_ = indexBytes_ = 0;
  changedPages_.clear();
  pages_.clear();
  root_ = nullptr;
  ++drops_;
  ++leafDrops_;
  ++indexDrops_;
  images_.clear();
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

Status PageStore::getPage(std::int64_t number, Page** out, bool unpack, std::string* read) {
  auto it = pages_.find(number);
  if (it != pages_.end()) {
    touch(it->second.get());
    *out = it->second.get();
    return (*out)->imageOnly && unpack ? unpackHeld(*out) : Status::success();
  }
  return readPage(number, out, read);
}

Status PageStore::unpackHeld(Page* p) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p->image.data());
  int level = 0;
  // A changed page's image was made here and gets its own offset when it is written: the one it
  // holds now says nothing.
  const std::uint32_t at =
    p->changed && p->image.size() >= 4 ? get32(bytes) : std::uint32_t(homeOffset(p->number));
  Status st = parseImage(bytes, p->image.size(), at, &level, &p->records);
  if (!st.ok()) return st;
  if (level != 0) return Status::corrupt(CheckChildLevel);
  p->imageOnly = false;
  p->firstKey = std::string();
  p->recompute();
  return Status::success();
}

Status PageStore::park(Page* p) {
  if (!p->changed || p->imageOnly || p->index() || p->records.empty() || p == root_ ||
      p->number == header_.root)
    return Status::success();
  if (!p->hasImage) {  // (kept when its records stayed as they were)
    PageImageInfo info;
    // A page too large for an image stays as it is: its commit reports it.
    if (!buildImage(p->level, p->records, &p->image, &info).ok()) return Status::success();
    p->sizeClass = info.sizeClass;
    p->hasImage = true;
  }
  p->firstKey.assign(p->records.key(0));
  p->imageOnly = true;
  p->records = PageRecords();
  // Cursors standing on it look for their record again (and unpack it).
  p->generation = ++generation_;
  return Status::success();
}

bool HeldRecord::copy(std::size_t from, std::size_t n, char* out) const {
  if (!image_) {
    if (n) std::memcpy(out, bytes_.data() + from, n);
    return true;
  }
  return copyFirstRecord(image_, from, n, out);
}

bool HeldRecord::bytes(std::string* scratch, std::string_view* out) const {
  if (!image_) {
    *out = bytes_;
    return true;
  }
  scratch->resize(size_);
  if (!copyFirstRecord(image_, 0, size_, scratch->data())) return false;
  *out = *scratch;
  return true;
}

Status PageStore::leafOf(Page* parent, int slot, Page** page, ImageLeaf* image, int ahead) {
  *page = nullptr;
  image->image = nullptr;
  const std::int64_t number = parent->records.child(std::size_t(slot));
  if (imageLeaves_ && parent->level == 1 && number >= 0 && homeOffset(number) <= 0xFFFFFFFFull) {
    if (ahead) {
      // A walk's next two leaves: the image of the next, the look-up of the one after.
      const std::size_t n = parent->records.size();
      const std::size_t next = std::size_t(slot + ahead), after = std::size_t(slot + 2 * ahead);
      if (next < n) images_.prefetchImage(parent->records.child(next));
      if (after < n) images_.prefetchSlot(parent->records.child(after));
    }
    const int c = header_.classOf(std::uint32_t(number));
    const std::size_t size = std::size_t(c) * kUnit;
    const auto home = std::uint32_t(homeOffset(number));
    // A kept image holds no more than the file's bytes; it is checked as parseImage would check
    // it, every time it is used so (a leaf that does not pass is read the long way, and fails
    // as it always has).
    // With a scratch, the check decodes the record into it on the way.
    std::size_t length = 0;
    std::string_view key;
    RecordScratch* const whole = imageLeafRecord_;
    auto oneRecord = [&](const char* bytes, std::size_t n) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(bytes);
      if (n != size || b[12] != 0 || get16(b + 10) != 1) return false;
      if (!whole) {
        if (!leafFirstRecord(b, size, home, &imageLeafKey_, &length)) return false;
        key = imageLeafKey_;
        return true;
      }
      std::uint16_t keyLength = 0;
      if (!leafLoneRecord(b, size, home, whole, &keyLength)) return false;
      length = whole->bytes().size();
      key = std::string_view(whole->bytes()).substr(0, keyLength);
      return true;
    };
    auto leaf = [&](const KeptImages::Seen& kept) {
      return ImageLeaf{number, kept.serial, reinterpret_cast<const std::uint8_t*>(kept.bytes),
                       length, key, whole};
    };
    KeptImages::Seen kept;
    if (c && images_.look(number, &kept)) {
      if (oneRecord(kept.bytes, kept.size)) {
        ++stats_.keptImageHits;
        ++stats_.imageLeaves;
        *image = leaf(kept);
        return Status::success();
      }
    } else if (c && !pages_.count(number)) {
      // Read from the file: kept, when it is a leaf of one record, to be read from there; else
      // handed to the page read.
      std::string read;
      Status st = fileImageOf(number, c, &read);
      if (!st.ok()) return st;
      if (oneRecord(read.data(), read.size())) {
        ++stats_.imageLeaves;
        images_.keep(number, std::move(read));
        images_.look(number, &kept);
        *image = leaf(kept);
        return Status::success();
      }
      return childOf(parent, slot, page, true, &read);
    }
  }
  return childOf(parent, slot, page);
}

// The bytes the file holds for page number (of class c): a kept image, or read.
Status PageStore::fileImageOf(std::int64_t number, int c, std::string* image) {
  const std::uint64_t home = homeOffset(number);
  std::uint64_t pos = home;
  if (!journalMap_.empty()) {
    auto j = journalMap_.find(home);
    if (j != journalMap_.end()) pos = j->second;
  }
  const std::size_t size = std::size_t(c) * kUnit;
  // An image kept when the page left the cache is what the file holds: no read needed.
  *image = images_.take(number);
  if (image->size() == size) {
    ++stats_.keptImageHits;
    return Status::success();
  }
  image->resize(size);
  Status st = readBlocks(pos, image->data(), size);
  if (!st.ok()) return st;
  ++stats_.pageReads;
  return Status::success();
}

Status PageStore::readPage(std::int64_t number, Page** out, std::string* read) {
  if (number < 0 || number > 0xFFFFFFFFll) return Status::corrupt(CheckPageNotInRegion);
  int c = header_.classOf(std::uint32_t(number));
  if (c == 0) return Status::corrupt(CheckPageNotInRegion);
  std::uint64_t home = homeOffset(number);
  if (home > 0xFFFFFFFFull) return Status::corrupt(CheckPageNotInRegion);
  const std::size_t size = std::size_t(c) * kUnit;
  std::unique_ptr<Page> page = spare_ ? std::move(spare_) : std::make_unique<Page>();
  std::string& image = page->image;
  Status st;
  if (read && read->size() == size) image = std::move(*read);
  else st = fileImageOf(number, c, &image);
  if (!st.ok()) return st;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.data());
  st = parseImage(bytes, size, std::uint32_t(home), &page->level, &page->records);
  if (!st.ok()) return st;
  Page* p = page.get();
  p->fileImage = true;
  p->number = number;
  p->recompute();
  p->created = p->lastUse = ++useCounter_;
  p->generation = ++generation_;
  addClean(p);
  pages_[number] = std::move(page);
  *out = p;
  return Status::success();
}

Status PageStore::childOf(Page* parent, int slot, Page** out, bool unpack, std::string* read) {
  PageRecords::Link& e = parent->records.link(std::size_t(slot));
  // No page of the child's level has left the cache since the child was looked up last: the
  // object is the one held (a page's level never changes, but for the root's, which no entry
  // names).
  std::uint64_t& drops = dropsAt(parent->level - 1);
  if (e.childPage && e.childStamp == drops && static_cast<Page*>(e.childPage)->number == e.child) {
    *out = static_cast<Page*>(e.childPage);
    touch(*out);
    if ((*out)->imageOnly && unpack) {
      Status st = unpackHeld(*out);
      if (!st.ok()) return st;
    }
  } else {
    Status st = getPage(e.child, out, unpack, read);
    if (!st.ok()) return st;
    // Kept only for a child of the right level (a damaged file's may be any page).
    if ((*out)->level != parent->level - 1) return Status::corrupt(CheckChildLevel);
    e.childPage = *out;
    e.childStamp = drops;
  }
  if ((*out)->level != parent->level - 1) return Status::corrupt(CheckChildLevel);
  return Status::success();
}

Status PageStore::rootPage(Page** out) {
  if (root_ && root_->number == header_.root) {
    // Held since it was last looked up (a dropped page forgets it).
    touch(root_);
    *out = root_;
  } else {
    Status st = getPage(header_.root, out);
    if (!st.ok()) return st;
    root_ = *out;
  }
  if ((*out)->records.empty()) return Status::corrupt(CheckEmptyPage);
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// The start of every operation
// ---------------------------------------------------------------------------------------------

Status PageStore::beginOperation(bool write) {
  evictBeforeLoad();
  Status st = beginAccess(write);
  if (!st.ok()) return st;
  return ensureRoot(access_ == Access::Write);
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

void PageStore::abandon() {
  dropAll();
  journalMap_.clear();
  headerKnown_ = false;
  changed_ = false;
  spoilt_ = Status::success();
  temporary_ = 0;
}

void PageStore::abandonFailed(Status failure) {
  abandon();
  spoilt_ = failure.ok() ? Status::corrupt(0) : failure;
}

}  // namespace store
