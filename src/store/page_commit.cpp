#include <algorithm>
#include <cstring>

#include "store/little_endian.h"
#include "store/page_store_private.h"

// The journal and the commit of the page store.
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

using namespace page_store_detail;

// ---------------------------------------------------------------------------------------------
// Header and journal
// ---------------------------------------------------------------------------------------------

Status PageStore::readBlocks(std::uint64_t offset, void* buf, std::size_t n) {
  if (n % 64 != 0) return Status::corrupt(CheckBlockSize);
  std::size_t got = 0;
  const Status e = file_->read(offset, buf, n, &got);
  if (!e.ok()) return e;  // the system's failure, as it is
  if (got != n) return Status::corrupt(CheckShortRead);
  return Status::success();
}

Status PageStore::writeBlocks(std::uint64_t offset, const void* buf, std::size_t n,
                              std::size_t images) {
  if (n % 64 != 0) return Status::corrupt(CheckBlockSize);
  Status e = file_->write(offset, buf, n);
  if (!e.ok()) return e;
  stats_.pageWrites += images;
  return Status::success();
}

// Images that follow each other in the file go in one write (up to kRunBytes a write), in the
// order of their offsets; an image alone is written from where it is.
//
// The bound is kept small for the system's file cache: it may keep a file in blocks as large as
// the writes that filled them, and each later write into such a block, and its flush, goes over
// the whole block. A commit putting a few dozen pages home into blocks filled by writes of a
// megabyte spent several times as long in its writes (and more in its flushes) as into blocks
// filled by writes of 64 KiB; those still take a long run in few writes.
Status PageStore::writeRuns(std::vector<ImageWrite>* writes) {
  constexpr std::size_t kRunBytes = std::size_t(64) << 10;
  std::sort(writes->begin(), writes->end(),
            [](const ImageWrite& a, const ImageWrite& b) { return a.offset < b.offset; });
  for (std::size_t i = 0; i < writes->size();) {
    const ImageWrite& first = (*writes)[i];
    std::size_t j = i + 1;
    std::uint64_t end = first.offset + first.image->size();
    while (j < writes->size() && (*writes)[j].offset == end &&
           end - first.offset + (*writes)[j].image->size() <= kRunBytes) {
      end += (*writes)[j].image->size();
      ++j;
    }
    Status st;
    if (j == i + 1) {
      st = writeBlocks(first.offset, first.image->data(), first.image->size(), 1);
    } else {
      runBuffer_.clear();
      for (std::size_t k = i; k < j; ++k) {
        if ((*writes)[k].image->size() % 64 != 0) return Status::corrupt(CheckBlockSize);
        runBuffer_.append(*(*writes)[k].image);
      }
      st = writeBlocks(first.offset, runBuffer_.data(), runBuffer_.size(), j - i);
    }
    if (!st.ok()) return st;
    i = j;
  }
  return Status::success();
}

Status PageStore::loadJournalMap(const FileHeader& h, bool* complete, FileHeader* journalHeader) {
  journalMap_.clear();
  *complete = false;
  std::uint64_t size = 0;
  if (!file_->size(&size).ok() || size < h.journalEnd) return Status::success();
  std::uint64_t pos = h.journalStart;
  bool haveHeader = false;
  std::vector<std::uint8_t> buf(kHeaderSize);
  while (pos < h.journalEnd) {
    std::size_t got = 0;
    if (!file_->read(pos, buf.data(), kHeaderSize, &got).ok() || got < kHeaderSize) {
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
  const DiskHeader disk = readDiskHeader(file);
  if (!disk.valid()) return;
  FileHeader h = disk.header;
  std::uint8_t buf[kHeaderSize];
  h.journalStart = h.journalEnd = std::uint32_t(h.dataEnd());
  ++h.changeCounter;
  h.encode(buf);
  if (!file.write(0, buf, kHeaderSize).ok()) return;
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
  const DiskHeader disk = readDiskHeader(*file_);
  const FileHeader& h = disk.header;
  st = disk.complete() ? disk.decoded : Status::corrupt(CheckShortRead);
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
      Status e = file_->write(home, buf.data(), rounded);
      if (!e.ok()) st = e;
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
      st = Status::fromErrno(EIO);  // the header is read again at the next access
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
  const DiskHeader disk = readDiskHeader(*file_);
  if (!disk.readError.ok()) return Status::corrupt(CheckShortRead);
  if (disk.bytes == 0) {
    if (!headerKnown_ || !emptyFile_) {
      dropAll();
      header_ = committed_ = FileHeader();
    }
    headerKnown_ = true;
    emptyFile_ = true;
    journalMap_.clear();
    return Status::success();
  }
  if (!disk.complete()) return Status::error(InvalidDataFile);
  if (!disk.decoded.ok()) return disk.decoded;
  const FileHeader& h = disk.header;
  FileHeader effective = h;
  Status st;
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
      if (settled.changeCounter == 0) return Status::fromErrno(EIO);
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

// ---------------------------------------------------------------------------------------------
// Commit
// ---------------------------------------------------------------------------------------------

Status PageStore::commit() {
  if (spoilt()) {
    // The access lost changes it made (abandonFailed): none of the rest may be committed alone.
    const Status failure = spoilt_;
    abandon();
    return failure;
  }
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
  Status e = file_->size(&size);
  if (!e.ok()) return e;
  if (size < kHeaderSize) {
    FileHeader empty = committed_;
    empty.journalStart = empty.journalEnd = std::uint32_t(oldEnd);
    empty.encode(buf);
    st = writeBlocks(0, buf, kHeaderSize);
    if (st.ok() && !(e = file_->sync()).ok()) st = e;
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

  // Pages whose home lies at or beyond the old end go home, the others into the journal one
  // after another; neither touches anything the old state uses, so the writes go in runs in any
  // order before the flush.
  std::uint64_t journalEnd = journalStart;
  std::vector<ImageWrite> writes;
  writes.reserve(changedPages_.size() + 1);
  for (Page* p : changedPages_) {
    if (p->number < 0) return Status::corrupt(CheckTemporaryChild);
    for (std::size_t i = 0; i < p->records.size(); ++i)
      if (p->index() && p->records.child(i) < 0) return Status::corrupt(CheckTemporaryChild);
    const std::uint64_t home = homeOffset(p->number);
    setImageOffset(&p->image, std::uint32_t(home));
    setImageChildren(&p->image, p->records);
    if (home >= oldEnd) {
      writes.push_back({home, &p->image});
    } else {
      writes.push_back({journalEnd, &p->image});
      journalEnd += p->image.size();
      journaled->push_back(p);
    }
  }
  // The header goes last, as it now stands: its journal end grown by the journaled pages.
  header_.journalEnd = std::uint32_t(journalEnd);
  std::string headerCopy(kHeaderSize, '\0');
  header_.encode(reinterpret_cast<std::uint8_t*>(headerCopy.data()));
  writes.push_back({journalEnd, &headerCopy});
  journalEnd += kHeaderSize;
  if (journalEnd > 0xFFFFFFFFull) return Status::corrupt(CheckRegionSlot);
  st = writeRuns(&writes);
  if (!st.ok()) return st;

  e = file_->sync();
  if (!e.ok()) return e;
  FileHeader pointing = committed_;
  pointing.journalStart = std::uint32_t(journalStart);
  pointing.journalEnd = std::uint32_t(journalEnd);
  pointing.encode(buf);
  st = writeBlocks(0, buf, kHeaderSize);
  if (!st.ok()) {
    // The header may be half written: put the old one back (best effort), so that a reported
    // failure leaves the old state.
    committed_.encode(buf);
    if (file_->write(0, buf, kHeaderSize).ok()) file_->sync();
    return st;
  }
  e = file_->sync();
  if (!e.ok()) return e;
  pointing_ = pointing;
  // Committed. The pages written stay in the cache as clean pages once phase two is done: what
  // they hold is what the file now holds.
  return Status::success();
}

void PageStore::commitPhaseTwo(const std::vector<Page*>& journaled) {
  // A failure here is not the caller's: the state is committed. The header at offset 0 keeps
  // pointing at the journal, the store forgets what it holds, and the next access applies the
  // journal again.
  bool failed = false;
  std::vector<ImageWrite> writes;
  writes.reserve(journaled.size());
  for (Page* p : journaled) writes.push_back({homeOffset(p->number), &p->image});
  if (!writeRuns(&writes).ok()) failed = true;
  // The pages put home must be on the disk before the header stops pointing at the journal;
  // without any, everything phase one wrote is flushed already.
  if (!failed && !journaled.empty() && !file_->sync().ok()) failed = true;
  // The header as it now stands, no longer pointing at the journal and counted once more, in
  // one write: the same bytes as writing it, reading it back and settling it, since nobody
  // else writes the file while its reader slots are locked.
  FileHeader settled = header_;
  settled.journalStart = settled.journalEnd = std::uint32_t(settled.dataEnd());
  ++settled.changeCounter;
  std::uint8_t buf[kHeaderSize];
  settled.encode(buf);
  bool headerTorn = false;
  if (!failed && !writeBlocks(0, buf, kHeaderSize, 0).ok()) failed = headerTorn = true;
  if (!failed && !file_->sync().ok()) failed = headerTorn = true;
  if (failed) {
    if (headerTorn) {
      // The header may be half written: point it at the journal again (best effort).
      pointing_.encode(buf);
      if (file_->write(0, buf, kHeaderSize).ok()) file_->sync();
    }
    abandon();
    return;
  }
  // Every changed page is written: it becomes a clean page of the cache, its image kept for a
  // later move that leaves its records as they are.
  for (Page* p : changedPages_) {
    p->changed = false;
    addClean(p);
  }
  changedPages_.clear();
  header_.journalStart = header_.journalEnd = std::uint32_t(header_.dataEnd());
  committed_ = header_;
  changed_ = false;
  emptyFile_ = false;
}

Status PageStore::truncateToDataEnd() {
  if (!headerKnown_ || emptyFile_ || header_.journalPending()) return Status::success();
  // The header on disk decides: never cut a journal that it still points at.
  const DiskHeader onDisk = readDiskHeader(*file_);
  if (!onDisk.valid() || onDisk.header.journalPending()) return Status::success();
  const FileHeader& disk = onDisk.header;
  std::uint64_t size = 0;
  Status e = file_->size(&size);
  if (!e.ok()) return e;
  const std::uint64_t end = disk.dataEnd();
  if (size <= end) return Status::success();
  Status st = lockReaderSlots();
  if (!st.ok()) return st;
  e = file_->truncate(end);
  if (e.ok()) file_->sync();
  unlockReaderSlots();
  return e.ok() ? Status::success() : e;
}

}  // namespace store
