#pragma once
// The page store: one catalogue file as a sorted set of store records kept in a B+tree of pages,
// with a page cache, a two-phase commit through a journal, and the byte-range locks with which
// several processes share a file. Tables and keys are built on it (store records with table
// numbers); nothing here knows what a record means.
//
// A store record is a byte string of 0..kMaxRecordLength bytes whose first keyLength bytes are
// its key. Records are ordered by key alone (unsigned bytes; on a common prefix the shorter key
// first); data bytes never take part in the order; no two records of a file have equal keys.
// The first record of every file is the empty-key record (length 0); it is never reported by
// findPrevious and can never be deleted.
//
// Usage (one operation of the engine):
//   PageStore* s;  Status st = PageStore::open(path, OpenMode(0x22), false, &s);
//   st = s->insert(bytes, keyLength);          // begins a write access implicitly
//   st = s->endAccess();                       // commits and releases the access lock
//   ...
//   st = s->close();                           // commits, truncates; the last close frees s
//
// Every call returns a Status (store_error.h): code 0, an engine number, 90 with the check number
// (a damaged file) or 90 with the errno (the system failed: a full disk, an I/O error). After a
// corruption the caller is expected to stop using the store except for discard() and close();
// the store itself refuses nothing.
//
// Threads: a PageStore and its cursors are used by one thread at a time.

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/file_header.h"
#include "store/file_io.h"
#include "store/kept_images.h"
#include "store/page_image.h"
#include "store/store_error.h"

namespace store {

inline constexpr std::size_t kMaxRecordLength = 15093;
class StoreCursor;

// A record where the store holds it, for a read that copies it once to where it goes: its bytes
// on a page (or in a string), or, for a leaf that holds this record alone and is held as the
// image the file has for it, in that image, decoded as the bytes are copied out (a 14 KB data
// record is then written once, into the caller's buffer, not first into a page). Valid until
// the next call on the store.
class HeldRecord {
public:
  HeldRecord() = default;
  HeldRecord(std::string_view bytes, std::uint16_t keyLength)
    : bytes_(bytes), key_(bytes.substr(0, keyLength)), size_(bytes.size()) {}

  std::size_t size() const { return size_; }
  std::uint16_t keyLength() const { return std::uint16_t(key_.size()); }
  std::string_view key() const { return key_; }
  bool inImage() const { return image_ != nullptr; }
  // Copies bytes [from, from + n) of the record to out. REQUIRES: from + n <= size(). An image
  // was checked when its page was held (its counts walked as this decoding walks them), so false
  // here says the engine broke that.
  bool copy(std::size_t from, std::size_t n, char* out) const;
  // The whole record: on its page, or decoded into *scratch. false as for copy.
  bool bytes(std::string* scratch, std::string_view* out) const;

private:
  friend class PageStore;
  friend class StoreCursor;
  HeldRecord(const std::uint8_t* image, std::string_view key, std::size_t size)
    : key_(key), image_(image), size_(size) {}

  std::string_view bytes_, key_;
  const std::uint8_t* image_ = nullptr;  // the page's image, when the record is read from it
  std::size_t size_ = 0;
};

class PageStore {
public:
  // How a store shares its file with other processes, from the sharing bits of the open mode.
  enum class SharingKind {
    Shared,     // deny none or compatibility: every access locks and reads the header
    DenyWrite,  // accesses take no lock, the header is read at the first access only
    Exclusive,  // deny read or deny all: no locks at all
  };

  struct Stats {
    std::uint64_t pageReads = 0;   // pages read from the file
    std::uint64_t pageWrites = 0;  // page images written (journal and home counted apart)
    std::uint64_t commits = 0;
    std::size_t cachedPages = 0;  // pages held now (clean and changed)
    std::size_t changedPages = 0;
    std::size_t cleanBytes = 0;  // what the clean pages held now cost (see setCacheBytes)
    std::size_t keptImageBytes = 0;  // images kept of clean pages dropped from the cache
    std::uint64_t keptImageHits = 0;  // pages taken from a kept image instead of the file
    std::uint64_t imageLeaves = 0;    // leaves of one record read from their image (ImageLeaf)
  };

  // Opens (or, with create, creates when missing) the file at path, or shares the store already
  // open for the same absolute path and file system, adding one to its use count. The sharing
  // emulation of the file system refuses conflicting openers with 5. The header is not read
  // until the first access, except that a non-empty file with a short or foreign header is 36
  // at once. fs == nullptr means the operating system's files.
  // A shared store keeps the mode of its first opener; a later opener asking for write access
  // from a store opened read-only gets AccessDenied (5).
  // On success *out is valid until the matching close() or discard().
  static Status open(const std::string& path, OpenMode mode, bool create, PageStore** out,
                     FileSystem* fs = nullptr);

  // Commits, truncates the file to its data end (writers only) and drops one use; the last use
  // closes the file and destroys the store. Returns the commit's error, if any (the use is
  // dropped even then).
  Status close();
  // Drops one use without committing: forgets uncommitted changes (abandon), releases every
  // lock held. The last use closes the file and destroys the store.
  void discard();

  // Begins an access: takes the lock of the sharing kind and checks the header. A pending
  // complete journal is applied at once by a store opened for writing, whatever the access (a
  // read-only store reads through it). Implicit in every operation below; beginning a
  // read access while a write access is begun does nothing; beginning a write access while a
  // read access is begun ends the read access first. Write access on a store opened read-only
  // is AccessDenied (5).
  Status beginAccess(bool write);
  // Commits any change, then releases the access lock. Call after every engine operation,
  // except inside a transaction (then call it, or commit(), once at the transaction's end).
  Status endAccess();
  bool accessBegun() const { return access_ != Access::None; }

  // Read runs, for a reader of the shared kind that reads much in one go (a listing): the reader
  // slot of a read access is kept when the access ends, and the read accesses that follow within
  // `hold` of its taking need neither the lock nor the header again. While the slot is held no
  // other process commits (a commit locks every reader slot), so the header read when the slot
  // was taken is still the file's and the pages held are still its pages. The first access to
  // end after `hold` releases the slot; when another opener then has the file open for writing,
  // the next slot is taken `gap` later, so that a commit waiting for the slots gets in. The time
  // counts from the last such release, over runs ended early by endReadRun. A write access,
  // endReadRun, close and discard release a kept slot at once. A zero `hold` (the default) ends
  // every access with its slot; the other kinds take no reader slot and are not affected.
  // The reader must not wait on anything between two accesses while a slot is kept (a slow
  // consumer of its output, another process): writers would wait with it. End the run first.
  void setReadRuns(std::chrono::milliseconds hold,
                   std::chrono::milliseconds gap = std::chrono::milliseconds(2));
  void endReadRun();
  bool readRunKept() const { return readRun_.kept; }

  // Searches. On success *found tells whether a record was found; when it was, *record receives
  // its bytes and *keyLength its key length (either may be nullptr).
  // findExact: the record whose key equals key.
  // findNext: the first record whose key is greater than key.
  // findPrevious: the last record whose key is less than key, never the empty-key record.
  // On a zero-length file the first search needs write access (the root is created): in read
  // access it is 90.
  Status findExact(std::string_view key, bool* found, std::string* record = nullptr,
                   std::uint16_t* keyLength = nullptr);
  // As findExact, the record handed as the bytes on its page: valid until the next call on the
  // store (for a read that copies the record once, to where it goes).
  Status findExactInPlace(std::string_view key, bool* found, std::string_view* record,
                          std::uint16_t* keyLength);
  // As findExactInPlace, for a read that copies the record out once: a leaf that holds the record
  // alone is not unpacked, the record is read from its image (HeldRecord). The leaf's image is
  // checked as it is held; one that does not pass is read the long way, and fails as before.
  // scratch (may be null): such a record is decoded whole into it as the image is checked, and
  // handed as those bytes (for a read that looks at all of them).
  Status findExactHeld(std::string_view key, bool* found, HeldRecord* record,
                       RecordScratch* scratch = nullptr);
  Status findNext(std::string_view key, bool* found, std::string* record = nullptr,
                  std::uint16_t* keyLength = nullptr);
  Status findPrevious(std::string_view key, bool* found, std::string* record = nullptr,
                      std::uint16_t* keyLength = nullptr);
  // The leaf on which the last search found its record is the first page the cache drops (its
  // image kept): for a walk that reads each record once, so that the pages it passes over do not
  // push out the ones in use.
  void dropLastLeafFirst();

  // A change that fails after it has begun to change pages (a corruption error or a failed read
  // met half way) abandons every uncommitted change (abandonFailed), so that no half-made change
  // is ever committed.
  //
  // Inserts a store record. REQUIRES: keyLength <= record.size(). The key must not exist
  // (90, CheckDuplicateInsert, otherwise: callers look first); a record longer than 15093 bytes
  // is 90 (CheckRecordTooLong). Begins a write access.
  Status insert(std::string_view record, std::uint16_t keyLength);
  // Inserts a store record unless one with its key exists: then *existed is true, *existing
  // receives that record and nothing changes. Otherwise as insert, except that with `fill` a
  // page (leaf or index) that the record takes past its limits is split before it, the left page
  // kept full: records inserted in ascending order fill their pages, as a key's build does.
  Status insertNew(std::string_view record, std::uint16_t keyLength, bool* existed,
                   std::string* existing, bool fill = true);
  // One record of a sorted run for insertSorted.
  struct SortedRecord {
    std::string_view bytes;
    std::uint16_t keyLength = 0;
    std::string_view key() const { return bytes.substr(0, keyLength); }
  };
  // Inserts a run of records in strictly ascending key order that all lie between two
  // neighbouring records of the tree (none of their keys exists, and no record of the tree lies
  // between the run's first and last keys), as whole pages: from the place of the run's first
  // key on, the leaf and then new leaves are filled in order up to the page limits, and each new
  // leaf's index entry goes into the level above (which fills in order, as insertNew's do). The
  // records after that place in its leaf move to a page of their own first. A run out of order
  // or crossing a record of the tree is 90 (CheckTreeOrder, CheckDuplicateInsert). Begins a
  // write access.
  Status insertSorted(std::span<const SortedRecord> records);
  // A walk that reads every record of a range once and needs only the first bytes of each (a
  // key build over a table's data records): from the first record whose key is greater than
  // `after`, in key order, while the keys start with `prefix`, visit gets each record's first
  // `head` bytes (all of them when it is shorter; the view is valid during the call), its key
  // length and its whole length, and sets *stop to end the walk there. A leaf that holds one
  // record and is not held unpacked gives its record's first bytes straight from its image
  // (the rest is walked by its counts, as decoding walks it) and is not unpacked or held; any
  // other leaf is read as usual, and one read only for the walk is dropped after it. A damaged
  // page fails as its reading fails. Begins a read access. visit must not use the store.
  struct HeadVisitor {
    virtual Status visit(std::string_view head, std::uint16_t keyLength, std::size_t length,
                         bool* stop) = 0;

  protected:
    ~HeadVisitor() = default;
  };
  Status walkHeads(std::string_view after, std::string_view prefix, std::size_t head,
                   HeadVisitor& visitor);
  // Replaces the record whose key equals the first keyLength bytes of record (its data may
  // change length). 90 (CheckDeleteMissing) when there is none.
  Status update(std::string_view record, std::uint16_t keyLength);
  // Deletes the record whose key equals key. 90 (CheckDeleteMissing) when there is none or key
  // is empty (the empty-key record stays).
  Status remove(std::string_view key);

  // Issues the next number from the header's counter (write access).
  Status newNumber(std::uint32_t* number);
  // The last issued number (0 for a new file). Begins a read access.
  Status lastNumber(std::uint32_t* number);
  // Sets the counter, so that the next issued number is number + 1 (write access).
  Status setLastNumber(std::uint32_t number);

  // Makes every change durable: the two phases of the commit (see page_commit.cpp). Nothing to
  // do without changes. A write failure in phase one abandons the changes and returns the
  // operating system's error (5 for a short write); the file keeps its old state. A failure in
  // phase two is repaired from the journal at the next operation, in the same access too.
  Status commit();
  // Forgets every uncommitted change and every cached page; the header is read again at the
  // next access.
  void abandon();
  // As abandon, for a change that failed half way and could not be taken back: the access's
  // commit then fails with `failure` (the next commit, or endAccess) and commits nothing, so
  // that the changes made earlier in the same access (a transaction's) never vanish behind a
  // commit that reports success. Until then spoilt() is true.
  void abandonFailed(Status failure);
  bool spoilt() const { return !spoilt_.ok(); }
  bool changed() const { return changed_; }

  // The change counter of the header held in memory, as of the last access (0 before the first).
  std::uint32_t changeCounter() const { return header_.changeCounter; }

  // Holds record number n against other processes (a lock at kLockBase + 1025 + n) without
  // waiting: 5 when another process holds it. Only for stores opened for writing.
  Status holdRecord(std::uint32_t n);
  void releaseRecord(std::uint32_t n);

  const std::string& path() const { return path_; }
  OpenMode mode() const { return mode_; }
  SharingKind sharingKind() const { return kind_; }
  int useCount() const { return uses_; }
  Stats stats() const;
  // The file (for the verifier and tests). Valid while the store is.
  File& file() { return *file_; }

  // Cache limits, in bytes. The cache holds pages (a page costs its unabridged size, the bytes of
  // its records as held in memory, plus its image when it keeps one) and, below them, the bare
  // images of clean pages it dropped, so that reading such a page again costs no read of the
  // file, only the decoding. At the start of every operation clean leaves are dropped in
  // least-recently-used order while they hold a 160th of the bound or more: always once they hold
  // an eighth of it, else only a leaf unused for at least four times its lifetime (in uses)
  // divided by the number of clean pages. Clean index pages, which every search passes through,
  // have an eighth of their own and are dropped least recently used first only when they fill
  // it. A walk's leaf is dropped first once the walk has left it (dropFirst). A dropped page
  // keeps its image while the images and the clean pages together stay within the bound (the
  // oldest image goes first). Changed pages stay until written. Pages in use by a running
  // operation are never dropped, so the cache holds at most the bound plus the pages one
  // operation touches plus the changed ones. The bound is the process's, for every store opened
  // after it is set; setCacheBytes returns the bound it replaces.
  static constexpr std::size_t kDefaultCacheBytes = std::size_t(64) << 20;
  static std::size_t setCacheBytes(std::size_t bytes);
  static std::size_t cacheBytes();
  // This store's own bound (the process's at the time it was made), for a job that reads and
  // writes a file once from end to end and gains nothing from holding it.
  std::size_t storeCacheBytes() const { return cacheBound_; }
  void setStoreCacheBytes(std::size_t bytes) { cacheBound_ = bytes; }

  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  struct Page;  // a page in memory (page_store_private.h)

private:
  friend class StoreCursor;
  enum class Access { None, Read, Write };
  // While one lives, the searches of the running read may leave a leaf of one record as its
  // image (imageOnly), to be read with HeldRecord; every other use unpacks it. Made with a
  // scratch, such a leaf's record is decoded whole into the scratch as its image is checked, in
  // one pass (for a read that looks at every byte of it).
  class ImageLeaves;

  PageStore(std::string path, OpenMode mode, FileSystem* fs, std::unique_ptr<File> file);

  Status checkHeader(bool write);
  Status applyJournal();
  Status loadJournalMap(const FileHeader& h, bool* complete, FileHeader* journalHeader);
  Status ensureRoot(bool write);
  Status beginOperation(bool write);
  Status afterChange(std::uint64_t before, Status st);
  // unpack false: a leaf held as its image alone (Page::imageOnly) is handed over as it is.
  // read (may be null): the file's image of the page, just read, for a page not held.
  Status getPage(std::int64_t number, Page** out, bool unpack = true, std::string* read = nullptr);
  Status readPage(std::int64_t number, Page** out, std::string* read = nullptr);
  // A leaf of one record that a read found in the image kept for it (ImageLeaves), without
  // holding it as a page: its record is read from the image. It is the leaf as it was while
  // images_ holds that image with that serial.
  struct ImageLeaf {
    std::int64_t number = 0;
    std::uint64_t serial = 0;
    const std::uint8_t* image = nullptr;  // null: none
    std::size_t length = 0;               // of its record
    std::string_view key;                 // in imageLeafKey_ (or *decoded), until the next one
    // The record decoded whole (ImageLeaves made with a scratch): the scratch, else null.
    const RecordScratch* decoded = nullptr;
    HeldRecord record() const {
      return decoded ? HeldRecord(decoded->bytes(), std::uint16_t(key.size()))
                     : HeldRecord(image, key, length);
    }
  };
  // The leaf that entry `slot` of index page `parent` names. While an ImageLeaves lives and the
  // parent is at level 1, a leaf that is not held and whose image (kept, or read from the file
  // and kept) holds one record whose bytes walk as they should is *image, *page null; every
  // other leaf is *page (childOf), which reads and checks it as ever.
  // ahead (+1, -1 or 0): the way a walk goes on, to ask for what its next steps read early.
  Status leafOf(Page* parent, int slot, Page** page, ImageLeaf* image, int ahead = 0);
  Status childOf(Page* parent, int slot, Page** out, bool unpack = true,
                 std::string* read = nullptr);
  Status rootPage(Page** out);
  void evictBeforeLoad();
  void touch(Page* p);
  // Puts a clean page first in the dropping order, as if unused since it was loaded.
  void dropFirst(Page* p);
  void markChanged(Page* p, bool keepImage = false);
  void dropPage(Page* p);
  // Keeps the image of a clean page being dropped (see setCacheBytes); forgetImage drops the one
  // kept for a page number, when there is one.
  void keepImage(Page* p);
  void forgetImage(std::int64_t number);
  void trimImages();
  // Drops a clean page from the cache, keeping its object for the next page read (spare_).
  void spare(Page* p);
  void addClean(Page* p);
  void removeClean(Page* p);
  void dropAll();
  Page* newPage(int level);
  std::int64_t newTemporary() { return --temporary_; }

  // held: a leaf at the end that is held as its image alone stays so (the caller unpacks it
  // when it needs its records).
  Status descend(std::string_view key, int level, bool strict, std::vector<Page*>* path,
                 std::vector<int>* slots, bool* none, bool held = false);
  // Whether the last descent's path still leads `key` to the same page at `level`.
  bool lastDescentHolds(std::string_view key, int level, bool strict) const;
  // Descends to the leaf `key` leads to: the index pages above it stay in searchPath_, the
  // entries followed in searchSlots_. *leaf is null when a strict search finds nothing below.
  Status searchLeaf(std::string_view key, bool strict, Page** leaf);
  Status searchExact(std::string_view key, Page** page, int* index);
  Status searchNext(std::string_view key, Page** page, int* index);
  Status searchPrevious(std::string_view key, Page** page, int* index);
  // From the leaf at the end of searchPath_ to the first leaf after it (forward) or the last one
  // before it, keeping searchPath_ and searchSlots_ the path to it; *leaf is null when there is
  // none.
  // image (may be null): as leafOf gives it, when the leaf found is an ImageLeaf (*leaf null).
  Status stepAside(bool forward, Page** leaf, ImageLeaf* image = nullptr);
  // One of the three searches above; locate starts a read and runs it (*page is null when
  // nothing was found or the read failed), findWith also hands out the record found.
  using Search = Status (PageStore::*)(std::string_view key, Page** page, int* index);
  Status locate(Search search, std::string_view key, Page** page, int* index);
  Status findWith(Search search, std::string_view key, bool* found, std::string* record,
                  std::uint16_t* keyLength);
  // existed (may be null): when given, a record with the key already there is reported in it
  // (and in *existing) instead of being an error.
  Status insertAt(int level, std::string_view record, std::uint16_t keyLength, std::int64_t child,
                  bool* existed = nullptr, std::string* existing = nullptr);
  Status updateWith(std::string_view record, std::uint16_t keyLength);
  Status splitForSecond(Page* p, std::size_t at, std::string_view record, std::uint16_t keyLength,
                        std::int64_t child);
  // The number of records of a leaf held as its image alone.
  static std::size_t heldRecords(const Page* p);
  Status removeAt(int level, std::string_view key);
  // cut (0: the middle): where the right page starts, the record that took the page over its
  // limits while pages are being filled in order.
  Status splitIfNeeded(Page* p, std::size_t cut = 0);
  Status split(Page* p, std::size_t cut);
  // The root's records move to a new page one level down, which the root (one level higher)
  // then names alone; returns that page.
  Page* raiseRoot(Page* root);
  Status appendRun(std::span<const SortedRecord> records);
  // walkHeads: the records of the leaf numbered `number` (a child of an index page) after
  // `after` (none when `inclusive`: from its first), through visitor; *done at the walk's end.
  Status headsOfLeaf(std::int64_t number, std::string_view after, bool inclusive,
                     std::string_view prefix, std::size_t head, HeadVisitor& visitor,
                     std::string* last, bool* done);

  Status findParent(Page* p, Page** parent, int* slot);
  Status movePage(Page* p, std::int64_t to);
  Status moveResident(std::uint32_t from, std::uint32_t to);
  Status holdForMove(std::uint32_t number, Page** out);
  Status unpackHeld(Page* p);
  // A changed leaf that the changes under way have left behind is held as the image the commit
  // would build of it, its records' memory given back (see splitForSecond).
  Status park(Page* p);
  Status fileImageOf(std::int64_t number, int c, std::string* image);
  Status freeSlot(std::uint32_t number);
  Status makeRoomBelow(int c, std::uint32_t b, bool* possible);
  Status makeRoomAbove(int c, std::uint32_t b);
  Status allocate(int c, std::uint32_t* slot);
  Status placeNew(const std::uint32_t (&count)[kClasses + 1],
                  std::vector<std::uint32_t> (&slots)[kClasses + 1]);
  Status relocateAll(bool* moved);
  Status compactRegions();

  Status commitPhaseOne(std::vector<Page*>* journaled);
  void commitPhaseTwo(const std::vector<Page*>& journaled);
  Status lockWait(std::uint64_t offset, std::uint64_t length, LockKind kind);
  Status lockReaderSlots();
  void unlockReaderSlots();
  void releaseLocks();
  // Takes the reader slot of a read access in the shared kind (read runs: after the gap due).
  Status takeReaderSlot();
  Status readBlocks(std::uint64_t offset, void* buf, std::size_t n);
  // images: how many page images (or header copies) the bytes hold, for the statistics.
  Status writeBlocks(std::uint64_t offset, const void* buf, std::size_t n, std::size_t images = 1);
  struct ImageWrite {
    std::uint64_t offset;
    const std::string* image;
  };
  Status writeRuns(std::vector<ImageWrite>* writes);
  Status truncateToDataEnd();

  std::string path_;
  OpenMode mode_;
  SharingKind kind_;
  FileSystem* fs_;
  std::unique_ptr<File> file_;
  int uses_ = 1;

  FileHeader header_;         // as held in memory (changes since the last commit included)
  FileHeader committed_;      // as last read from or written to the file
  FileHeader pointing_;       // during phase two: the header that points at the journal
  bool headerKnown_ = false;  // header_ is current (read at least once since abandon)
  bool emptyFile_ = false;    // the file had no bytes at the last header check
  bool changed_ = false;
  Status spoilt_;  // see abandonFailed
  Access access_ = Access::None;
  int readerSlot_ = 0;
  bool slotHeld_ = false;
  bool writerHeld_ = false;
  std::vector<std::uint32_t> holds_;
  struct ReadRun {
    using Clock = std::chrono::steady_clock;
    Clock::duration hold{};   // zero: no runs
    Clock::duration gap{};
    bool kept = false;        // the slot stays held between accesses
    bool timing = false;      // since is set
    Clock::time_point since;  // the first slot taken after the last release with a gap due
    Clock::time_point nextSlot;  // no slot is taken before (the gap)
  } readRun_;

  // Journal read map of a reader: home offset -> position in the journal.
  std::unordered_map<std::uint64_t, std::uint64_t> journalMap_;

  // Page cache.
  std::unordered_map<std::int64_t, std::unique_ptr<Page>> pages_;
  std::list<Page*> clean_;           // clean leaves, least recently used first
  std::list<Page*> cleanIndex_;      // clean index pages, least recently used first
  std::size_t cleanBytes_ = 0;       // the cost of the pages in clean_ and cleanIndex_
  std::size_t indexBytes_ = 0;       // the part of it in cleanIndex_
  std::size_t cacheBound_;           // the bound in bytes, as it was when the store was made
  std::vector<Page*> changedPages_;  // in the order they were first changed
  // Images of clean pages dropped from the cache, by page number, oldest first. A number has a
  // kept image only while no page of that number is held, and the image is the page as the file
  // holds it: a page that is changed or moved to the number forgets it.
  KeptImages images_;
  std::string headBuffer_;  // a record's first bytes, for walkHeads
  std::unique_ptr<Page> spare_;  // a dropped page whose records' room the next read reuses
  std::uint64_t useCounter_ = 0;
  std::uint64_t generation_ = 0;     // stamps page contents for cursors
  std::uint64_t modifications_ = 0;  // counts changes to pages
  std::int64_t temporary_ = 0;
  Stats stats_;
  std::string runBuffer_;  // a run of images on its way to the file

  // The last descent (a key read, then changed, descends twice the same way): its pages from the
  // root down, the entries followed and the index pages' generations then. It holds while those
  // pages are unchanged and no page has left the cache since (drops_).
  struct Descent {
    bool valid = false;
    std::string key;
    int level = 0;
    bool strict = false;
    std::vector<Page*> path;
    std::vector<int> followed;  // the entry followed on each index page
    std::vector<std::uint64_t> generations;
    std::uint64_t drops = 0;
  };
  Descent lastDescent_;
  std::uint64_t drops_ = 0;  // pages dropped from the cache so far
  // Of those, leaves and index pages: an index entry's child pointer (PageRecords::Link) holds
  // while no page of its child's level has been dropped since it was looked up, so that the
  // leaves a walk passes (one dropped every step) leave the pointers to index pages standing.
  std::uint64_t leafDrops_ = 0, indexDrops_ = 0;
  std::uint64_t& dropsAt(int level) { return level == 0 ? leafDrops_ : indexDrops_; }
  Page* root_ = nullptr;  // the root's page as rootPage last found it, while it is held
  bool imageLeaves_ = false;  // an ImageLeaves lives
  RecordScratch* imageLeafRecord_ = nullptr;  // its scratch, when it has one
  std::string imageLeafKey_;  // the key of the last ImageLeaf found

  // The path of the last search: the index pages from the root down, the entry followed on each.
  std::vector<Page*> searchPath_;
  std::vector<int> searchSlots_;
  // insertAt's descent, kept for the room of its vectors.
  std::vector<Page*> insertPath_;
  std::vector<int> insertSlots_;
  bool fillPages_ = false;  // inside insertNew and insertSorted: splits keep the left page full
  struct {
    std::int64_t number = 0;
    std::uint64_t generation = 0;
  } lastLeaf_;  // where the last search found its record
};

// A position on one store record. Stepping moves within the leaf the cursor stands on, and from
// its end to the neighbouring leaf through the index pages it came down by, while those pages are
// unchanged; after any change to them (or when one left the cache) the cursor searches again
// from the key it holds. The cursor keeps a copy of its record, so record() stays valid across
// changes of the store; it is invalidated only by the cursor's own calls. A cursor made with
// `copyRecords` false copies only the key: its record() and data() are then the bytes of the
// page it stands on, valid until the next call on the store or on any of its cursors (for a walk
// that takes each record once and goes on).
class StoreCursor {
public:
  // REQUIRES: store outlives the cursor.
  explicit StoreCursor(PageStore& store, bool copyRecords = true)
    : store_(&store), copyRecords_(copyRecords) {}

  // Each call positions the cursor and tells whether a record was found; when none is, the
  // cursor is cleared (valid() false). See PageStore for the meaning of the searches.
  Status findExact(std::string_view key, bool* found);
  Status findNext(std::string_view key, bool* found);
  Status findPrevious(std::string_view key, bool* found);
  // Steps to the neighbour of the current record. REQUIRES: valid(). At the ends *found is false
  // and the cursor is cleared.
  Status next(bool* found);
  Status previous(bool* found);

  bool valid() const { return valid_; }
  void clear() { valid_ = false; }
  // REQUIRES: valid().
  // Without copyRecords, a step to a leaf that holds one record alone leaves the leaf its image
  // (see PageStore::findExactHeld): held() then reads the record from the image, and record()
  // and data() decode it into the cursor first.
  std::string_view record() const;
  std::string_view key() const { return std::string_view(record_).substr(0, keyLength_); }
  std::string_view data() const { return record().substr(keyLength_); }
  std::uint16_t keyLength() const { return keyLength_; }
  // The record where it is held: with copyRecords the cursor's copy, else on its page or in its
  // page's image, valid until the next call on the store or on any of its cursors.
  HeldRecord held() const { return copyRecords_ ? HeldRecord(record_, keyLength_) : held_; }
  // Without copyRecords: while set (not null), a step to a leaf that holds one record alone
  // decodes that record whole into *scratch as it checks the leaf's image, and held() is then
  // those bytes (for a walk that looks at every byte of every record, as a test does). The
  // scratch must outlive its use.
  void setScratch(RecordScratch* scratch) { scratch_ = scratch; }

private:
  // A page the cursor stands on or passed through, as it was then.
  struct Step {
    std::int64_t page = 0;
    std::uint64_t generation = 0;
    int slot = 0;  // the record (leaf) or entry followed (index page)
    std::uint64_t imageSerial = 0;  // a leaf that was an ImageLeaf: its image's serial
  };

  // Stands on record `index` of page p, reached through the store's last search path.
  void standOn(PageStore::Page* p, int index);
  // Stands on the record of an ImageLeaf, reached through the store's last search path.
  void standOn(const PageStore::ImageLeaf& leaf);
  void takePath();
  // Takes record i of records as the current one.
  void take(const PageRecords& records, std::size_t i);
  Status findWith(PageStore::Search search, std::string_view key, bool* found);
  // The page of a step when it is still held as it was, else null.
  PageStore::Page* held(const Step& s) const;
  Status step(bool forward, bool* found);

  PageStore* store_;
  bool copyRecords_;
  bool valid_ = false;
  std::string record_;        // the record, or only its key without copyRecords_
  HeldRecord held_;           // without copyRecords_: the record on its page or in its image
  mutable std::string decoded_;  // record() of a record in an image
  RecordScratch* scratch_ = nullptr;  // see setScratch
  std::uint16_t keyLength_ = 0;
  Step leaf_;
  std::vector<Step> path_;  // the index pages above the leaf, from the root down
};

}  // namespace store
