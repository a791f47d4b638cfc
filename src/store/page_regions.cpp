#include "store/little_endian.h"
#include "store/page_store_private.h"

// The region allocator: pages of c * 256 bytes live in the region of class c; regions follow in
// class order without gaps inside them (invariant 2 of page_store.cpp). Moving a page renumbers
// its parent's entry; freeing a slot moves the region's last page into it.

namespace store {

using namespace page_store_detail;

Status PageStore::findParent(Page* p, Page** parent, int* slot) {
  if (!p->imageOnly && p->records.empty()) return Status::corrupt(CheckParentNotFound);
  std::string key(p->firstRecordKey());
  Page* q;
  Status st = rootPage(&q);
  if (!st.ok()) return st;
  while (q->level > p->level) {
    int i = lastNotGreater(q->records, key, false);
    if (i < 0) return Status::corrupt(CheckParentNotFound);
    if (q->records.child(std::size_t(i)) == p->number) {
      *parent = q;
      *slot = i;
      return Status::success();
    }
    st = childOf(q, i, &q);
    if (!st.ok()) return st;
  }
  return Status::corrupt(CheckParentNotFound);
}

// Whether the image a page was read with can be written elsewhere as it stands: it fills its
// slot, its fill is the fill and it gives the page's unabridged size (its own offset and child
// numbers are set as it is written). Otherwise the page gets an image built afresh.
static bool imageMovesAsItIs(const std::string& image, std::size_t unabridged) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(image.data());
  if (image.size() < kPageHeaderSize || image.size() % kUnit != 0) return false;
  const std::size_t stored = get16(b + 4);
  if (stored < kPageHeaderSize || roundUp(stored) != image.size()) return false;
  if (get16(b + 8) != unabridged) return false;
  for (std::size_t i = stored; i < image.size(); ++i)
    if (b[i] != kFillByte) return false;
  return true;
}

Status PageStore::movePage(Page* p, std::int64_t to) {
  if (to == p->number) return Status::success();
  if (pages_.count(to)) return Status::corrupt(CheckRegionSlot);
  const std::int64_t from = p->number;
  // A page moved as the file holds it keeps its image: the same records, the same bytes.
  if (p->fileImage && !p->hasImage && from >= 0 && imageMovesAsItIs(p->image, p->unabridged)) {
    p->hasImage = true;
    p->sizeClass = int(p->image.size() / kUnit);
  }
  if (p->imageOnly) {
    if (to < 0) {
      Status st = unpackHeld(p);
      if (!st.ok()) return st;
    } else {
      // Unpacked later, if at all, from where it now stands.
      setImageOffset(&p->image, std::uint32_t(homeOffset(to)));
    }
  }
  if (from == header_.root) {
    header_.root = to;
  } else {
    Page* parent;
    int slot;
    Status st = findParent(p, &parent, &slot);
    if (!st.ok()) return st;
    parent->records.setChild(std::size_t(slot), to);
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
  Status st = holdForMove(from, &p);
  if (!st.ok()) return st;
  return movePage(p, to);
}

// The page to move from a slot: the one held, or else, for a leaf (data records of a table, the
// most of a catalogue's bytes, and key entries), its image alone, its records not unpacked (a
// move needs only its first key to find its parent); an index page, or an image not packed as
// this writer packs it, is read whole.
Status PageStore::holdForMove(std::uint32_t number, Page** out) {
  auto it = pages_.find(number);
  if (it != pages_.end()) {
    *out = it->second.get();
    touch(*out);
    return Status::success();
  }
  const int c = header_.classOf(number);
  if (c == 0) return Status::corrupt(CheckPageNotInRegion);
  auto page = std::make_unique<Page>();
  Status st = fileImageOf(number, c, &page->image);
  if (!st.ok()) return st;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(page->image.data());
  if (!leafFirstKey(bytes, page->image.size(), std::uint32_t(homeOffset(number)),
                    &page->firstKey)) {
    // Read the long way, from the image just taken.
    images_.keep(number, std::move(page->image));
    return getPage(number, out);
  }
  Page* p = page.get();
  p->number = number;
  p->imageOnly = true;
  p->hasImage = true;
  p->sizeClass = c;
  p->unabridged = get16(bytes + 8);
  p->created = p->lastUse = ++useCounter_;
  p->generation = ++generation_;
  addClean(p);
  pages_[number] = std::move(page);
  *out = p;
  return Status::success();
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

// Slots for the pages new since the last commit, counted by class (count[c] pages of class c),
// all regions made room for in one pass: each region grows at its end by its new pages, and
// rises as far as the regions below it grew, by moving as many of its first pages to its end as
// that asks for, or each of its pages by the rise when that is fewer moves. No page moves more
// than once, and none of the new pages moves at all. slots[c] gets the new slots of class c in
// ascending order.
Status PageStore::placeNew(const std::uint32_t (&count)[kClasses + 1],
                           std::vector<std::uint32_t> (&slots)[kClasses + 1]) {
  auto& start = header_.start;
  auto& end = header_.end;
  // Where each region goes: its rise and, with the pages moved up whole, which moves that is.
  std::uint32_t rise[kClasses + 1] = {};
  bool rotate[kClasses + 1] = {};
  std::uint64_t below = 0;  // the new end of the region below
  for (int c = 1; c <= kClasses; ++c) {
    const std::uint32_t uc = std::uint32_t(c);
    const std::uint32_t pages = (end[c] - start[c]) / uc;
    if (start[c] < below) {
      const std::uint64_t missing = below - start[c];
      const std::uint64_t firsts = (missing + uc - 1) / uc;
      rotate[c] = firsts < pages;
      rise[c] = std::uint32_t(rotate[c] ? firsts * uc : missing);
    }
    below = std::uint64_t(end[c]) + rise[c] + std::uint64_t(count[c]) * uc;
    if (below * kUnit + kHeaderSize > 0xFFFFFFFFull) return Status::corrupt(CheckRegionSlot);
  }
  // From the top region down, so that every page goes to a slot already left or above every
  // region not yet moved.
  for (int c = kClasses; c >= 1; --c) {
    const std::uint32_t uc = std::uint32_t(c);
    if (rise[c] != 0) {
      if (rotate[c]) {
        for (std::uint32_t moved = 0; moved < rise[c]; moved += uc) {
          Status st = moveResident(start[c], end[c]);
          if (!st.ok()) return st;
          start[c] += uc;
          end[c] += uc;
        }
      } else {
        // The rise is more than from its first page to its last: no page lands on another.
        const std::uint32_t pages = (end[c] - start[c]) / uc;
        for (std::uint32_t i = pages; i-- > 0;) {
          const std::uint32_t from = start[c] + i * uc;
          Status st = moveResident(from, from + rise[c]);
          if (!st.ok()) return st;
        }
        start[c] += rise[c];
        end[c] += rise[c];
      }
    }
    slots[c].clear();
    for (std::uint32_t i = 0; i < count[c]; ++i) {
      slots[c].push_back(end[c]);
      end[c] += uc;
    }
  }
  return Status::success();
}

Status PageStore::relocateAll(bool* moved) {
  *moved = false;
  // Pages new since the last commit get their slots last, all together (placeNew), so that
  // nothing just placed moves again and a region above moves each of its pages once at most.
  std::vector<Page*> fresh;
  for (std::size_t k = 0; k < changedPages_.size(); ++k) {
    Page* p = changedPages_[k];
    if (!p->hasImage) {
      PageImageInfo info;
      Status st = buildImage(p->level, p->records, &p->image, &info);
      if (!st.ok()) return st;
      p->sizeClass = info.sizeClass;
      p->hasImage = true;
    }
    if (p->number < 0) {
      fresh.push_back(p);
      continue;
    }
    if (header_.classOf(std::uint32_t(p->number)) == p->sizeClass) continue;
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
  if (fresh.empty()) return Status::success();
  // The new pages of a class take their slots in the order they were made (a key built in order
  // gets its leaves one after another in the file).
  std::uint32_t count[kClasses + 1] = {};
  for (const Page* p : fresh) ++count[p->sizeClass];
  std::vector<std::uint32_t> slots[kClasses + 1];
  Status st = placeNew(count, slots);
  if (!st.ok()) return st;
  std::size_t taken[kClasses + 1] = {};
  std::unordered_map<std::int64_t, std::uint32_t> slotOf;
  slotOf.reserve(fresh.size());
  for (Page* p : fresh) slotOf[p->number] = slots[p->sizeClass][taken[p->sizeClass]++];
  // A new page is named by its temporary number in its parent, a changed page (the entry was
  // put there): one pass over the changed index pages renames them all, instead of a search
  // from the root for each new page's parent. Each new page but a new root is named once.
  std::size_t named = 0;
  for (Page* q : changedPages_) {
    if (!q->index()) continue;
    bool renamed = false;
    for (std::size_t i = 0; i < q->records.size(); ++i) {
      const std::int64_t child = q->records.child(i);
      if (child >= 0) continue;
      auto it = slotOf.find(child);
      if (it == slotOf.end()) continue;
      q->records.setChild(i, it->second);
      renamed = true;
      ++named;
    }
    if (renamed) markChanged(q, true);
  }
  if (auto it = slotOf.find(header_.root); it != slotOf.end()) {
    header_.root = it->second;
    ++named;
  }
  if (named != fresh.size()) return Status::corrupt(CheckParentNotFound);
  for (Page* p : fresh) {
    const std::uint32_t to = slotOf[p->number];
    if (pages_.count(to)) return Status::corrupt(CheckRegionSlot);
    if (p->imageOnly) setImageOffset(&p->image, std::uint32_t(homeOffset(to)));
    auto node = pages_.extract(p->number);
    node.key() = to;
    pages_.insert(std::move(node));
    p->number = to;
    markChanged(p, true);
  }
  *moved = true;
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

}  // namespace store
