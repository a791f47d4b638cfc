#include "store/page_store_private.h"

// The region allocator: pages of c * 256 bytes live in the region of class c; regions follow in
// class order without gaps inside them (invariant 2 of page_store.cpp). Moving a page renumbers
// its parent's entry; freeing a slot moves the region's last page into it.

namespace store {

using namespace page_store_detail;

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
  // Pages new since the last commit get their slots last, smallest class first: a slot taken in
  // a region moves a page of every region above it that holds pages, so filling the regions
  // from the bottom up moves nothing that was just placed.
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
  std::stable_sort(fresh.begin(), fresh.end(),
                   [](const Page* a, const Page* b) { return a->sizeClass < b->sizeClass; });
  for (Page* p : fresh) {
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

}  // namespace store
