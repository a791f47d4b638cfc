#include "store/little_endian.h"
#include "store/page_store_private.h"

// The tree of the page store: descending, the three searches, insert, update, delete and the
// split of a page over its limits (invariants 3 to 5 of page_store.cpp).

namespace store {

using namespace page_store_detail;

bool PageStore::lastDescentHolds(std::string_view key, int level, bool strict) const {
  const Descent& d = lastDescent_;
  if (!d.valid || d.drops != drops_ || d.level != level || d.strict != strict || d.key != key)
    return false;
  if (d.path.front()->number != header_.root || d.path.back()->level != level) return false;
  // The entries followed are still there, and still the ones to follow, while no index page on
  // the way has changed; the page at the end may have (it is searched again by the caller).
  for (std::size_t k = 0; k + 1 < d.path.size(); ++k)
    if (d.path[k]->generation != d.generations[k]) return false;
  return true;
}

Status PageStore::descend(std::string_view key, int level, bool strict, std::vector<Page*>* path,
                          std::vector<int>* slots, bool* none, bool held) {
  *none = false;
  if (lastDescentHolds(key, level, strict)) {
    // The same descent as the last one (a record read, then changed): the same pages, used as a
    // descent uses them.
    for (Page* q : lastDescent_.path) touch(q);
    *path = lastDescent_.path;
    *slots = lastDescent_.followed;
    if (!held && path->back()->imageOnly) return unpackHeld(path->back());
    return Status::success();
  }
  lastDescent_.valid = false;
  path->clear();
  slots->clear();
  Page* p;
  Status st = rootPage(&p);
  if (!st.ok()) return st;
  if (p->level < level) return Status::corrupt(CheckChildLevel);
  for (;;) {
    path->push_back(p);
    if (p->level == level) {
      Descent& d = lastDescent_;
      d.key.assign(key);
      d.level = level;
      d.strict = strict;
      d.path = *path;
      d.followed = *slots;
      d.generations.resize(path->size());
      for (std::size_t k = 0; k < path->size(); ++k) d.generations[k] = (*path)[k]->generation;
      d.drops = drops_;
      d.valid = true;
      return Status::success();
    }
    int i = lastNotGreater(p->records, key, strict);
    if (i < 0) {
      if (strict) {
        *none = true;
        return Status::success();
      }
      return Status::corrupt(CheckTreeOrder);
    }
    slots->push_back(i);
    st = childOf(p, i, &p, !held || p->level - 1 != level);
    if (!st.ok()) return st;
  }
}

// The searches leave the path to the leaf they end on in searchPath_ and searchSlots_ (the
// index pages from the root down and the entry followed on each), for a cursor that steps on.

Status PageStore::searchLeaf(std::string_view key, bool strict, Page** leaf) {
  *leaf = nullptr;
  bool none;
  Status st = descend(key, 0, strict, &searchPath_, &searchSlots_, &none);
  if (!st.ok() || none) return st;
  *leaf = searchPath_.back();
  searchPath_.pop_back();
  return Status::success();
}

Status PageStore::searchExact(std::string_view key, Page** page, int* index) {
  *page = nullptr;
  Page* leaf;
  Status st = searchLeaf(key, false, &leaf);
  if (!st.ok()) return st;
  bool equal;
  int i = lastNotGreater(leaf->records, key, false, &equal);
  if (equal) {
    *page = leaf;
    *index = i;
  }
  return Status::success();
}

Status PageStore::searchNext(std::string_view key, Page** page, int* index) {
  *page = nullptr;
  bool none;
  Status st = descend(key, 0, false, &searchPath_, &searchSlots_, &none, /*held=*/true);
  if (!st.ok()) return st;
  Page* leaf = searchPath_.back();
  searchPath_.pop_back();
  // A leaf held as the image of its one record, whose key is not greater than the one sought,
  // has nothing after it: the search goes on in the next leaf without unpacking it (an append
  // looks for the counters after the data record it just added, alone on its page).
  const bool passed = leaf->imageOnly && heldRecords(leaf) == 1 &&
                      compareKeys(leaf->firstKey, key) <= 0;
  if (leaf->imageOnly && !passed) {
    st = unpackHeld(leaf);
    if (!st.ok()) return st;
  }
  const int i = passed ? 0 : lastNotGreater(leaf->records, key, false) + 1;
  if (!passed && std::size_t(i) < leaf->records.size()) {
    *page = leaf;
    *index = i;
    return Status::success();
  }
  // The rest of the subtree holds nothing greater: take the first record of the next subtree.
  Page* p;
  st = stepAside(true, &p);
  if (!st.ok() || !p) return st;
  if (compareKeys(p->records.key(0), key) <= 0) return Status::corrupt(CheckTreeOrder);
  *page = p;
  *index = 0;
  return Status::success();
}

Status PageStore::stepAside(bool forward, Page** leaf, ImageLeaf* image) {
  *leaf = nullptr;
  if (image) image->image = nullptr;
  std::vector<Page*>& path = searchPath_;
  std::vector<int>& slots = searchSlots_;
  for (std::size_t k = path.size(); k-- > 0;) {
    const int s = slots[k] + (forward ? 1 : -1);
    if (s < 0 || std::size_t(s) >= path[k]->records.size()) continue;
    path.resize(k + 1);
    slots.resize(k + 1);
    slots[k] = s;
    Page* parent = path[k];
    int at = s;
    Page* p = nullptr;
    for (;;) {
      Status st = image && parent->level == 1 ? leafOf(parent, at, &p, image, forward ? 1 : -1)
                                              : childOf(parent, at, &p);
      if (!st.ok()) return st;
      if (!p) return Status::success();  // an ImageLeaf
      if (p->level == 0) break;
      if (p->records.empty()) return Status::corrupt(CheckEmptyPage);
      path.push_back(p);
      at = forward ? 0 : int(p->records.size()) - 1;
      slots.push_back(at);
      parent = p;
    }
    if (p->records.empty()) return Status::corrupt(CheckEmptyPage);
    *leaf = p;
    return Status::success();
  }
  return Status::success();
}

Status PageStore::searchPrevious(std::string_view key, Page** page, int* index) {
  *page = nullptr;
  Page* leaf;
  Status st = searchLeaf(key, true, &leaf);
  if (!st.ok() || !leaf) return st;
  int i = lastNotGreater(leaf->records, key, true);
  if (i < 0) return searchPath_.size() > 0 ? Status::corrupt(CheckTreeOrder) : Status::success();
  if (leaf->records.length(std::size_t(i)) == 0)
    return Status::success();  // the empty-key record counts as none
  *page = leaf;
  *index = i;
  return Status::success();
}

Status PageStore::locate(Search search, std::string_view key, Page** page, int* index) {
  *page = nullptr;
  Status st = beginOperation(false);
  if (st.ok()) st = (this->*search)(key, page, index);
  if (st.ok() && *page) lastLeaf_ = {(*page)->number, (*page)->generation};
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
    if (record) record->assign(p->records.bytes(std::size_t(i)));
    if (keyLength) *keyLength = p->records.keyLength(std::size_t(i));
  }
  return st;
}

Status PageStore::findExact(std::string_view key, bool* found, std::string* record,
                            std::uint16_t* keyLength) {
  return findWith(&PageStore::searchExact, key, found, record, keyLength);
}

Status PageStore::findExactInPlace(std::string_view key, bool* found, std::string_view* record,
                                   std::uint16_t* keyLength) {
  *found = false;
  Page* p;
  int i;
  Status st = locate(&PageStore::searchExact, key, &p, &i);
  if (st.ok() && p) {
    *found = true;
    *record = p->records.bytes(std::size_t(i));
    *keyLength = p->records.keyLength(std::size_t(i));
  }
  return st;
}

Status PageStore::findExactHeld(std::string_view key, bool* found, HeldRecord* record,
                                RecordScratch* scratch) {
  *found = false;
  Status st = beginOperation(false);
  if (!st.ok()) return st;
  Page* root;
  st = rootPage(&root);
  if (!st.ok()) return st;
  Page* leaf = nullptr;
  int i = 0;
  if (root->level == 0) {
    st = searchExact(key, &leaf, &i);
    if (!st.ok() || !leaf) return st;
  } else {
    // Down to the index page above the leaves, then its leaf: one of one record whose image is
    // kept is read from the image.
    bool none;
    st = descend(key, 1, false, &searchPath_, &searchSlots_, &none);
    if (!st.ok()) return st;
    Page* parent = searchPath_.back();
    const int slot = lastNotGreater(parent->records, key, false);
    if (slot < 0) return Status::corrupt(CheckTreeOrder);
    searchSlots_.push_back(slot);
    ImageLeaf image;
    {
      ImageLeaves images(*this, scratch);
      st = leafOf(parent, slot, &leaf, &image);
    }
    if (!st.ok()) return st;
    if (image.image) {
      if (compareKeys(image.key, key) != 0) return Status::success();
      lastLeaf_ = {image.number, 0};  // not held: nothing to drop first
      *found = true;
      *record = image.record();
      return Status::success();
    }
    bool equal;
    i = lastNotGreater(leaf->records, key, false, &equal);
    if (!equal) return Status::success();
  }
  lastLeaf_ = {leaf->number, leaf->generation};
  *found = true;
  *record = HeldRecord(leaf->records.bytes(std::size_t(i)), leaf->records.keyLength(std::size_t(i)));
  return Status::success();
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

Status PageStore::insertNew(std::string_view record, std::uint16_t keyLength, bool* existed,
                            std::string* existing, bool fill) {
  *existed = false;
  if (keyLength > record.size()) return Status::corrupt(CheckKeyLength);
  if (record.size() > kMaxRecordLength) return Status::corrupt(CheckRecordTooLong);
  if (!mode_.writes()) return Status::error(AccessDenied);
  const std::uint64_t before = modifications_;
  Status st = beginOperation(true);
  fillPages_ = fill;
  if (st.ok()) st = insertAt(0, record, keyLength, 0, existed, existing);
  fillPages_ = false;
  return afterChange(before, st);
}

Status PageStore::update(std::string_view record, std::uint16_t keyLength) {
  return updateWith(record, keyLength);
}

Status PageStore::updateWith(std::string_view record, std::uint16_t keyLength) {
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
    p->unabridged = p->unabridged - p->records.length(std::size_t(i)) + record.size();
    p->records.replace(std::size_t(i), record, keyLength);
    markChanged(p);
    st = splitIfNeeded(p);
  }
  return afterChange(before, st);
}

// A change that failed half way leaves pages that must never reach the file: forget every
// uncommitted change, and the commit of the access fails.
Status PageStore::afterChange(std::uint64_t before, Status st) {
  if (!st.ok() && modifications_ != before) abandonFailed(st);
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
                           std::int64_t child, bool* existed, std::string* existing) {
  if (access_ != Access::Write) return Status::corrupt(CheckReadMode);
  std::string_view key = record.substr(0, keyLength);
  // The path is needed only to find the page (the split below may insert again, into it).
  bool none;
  Status st = descend(key, level, false, &insertPath_, &insertSlots_, &none, /*held=*/true);
  if (!st.ok()) return st;
  Page* p = insertPath_.back();
  const std::size_t cost = recordCost(record.size(), p->index());
  if (p->imageOnly) {
    // A leaf of one record held as its image (a large record: see splitForSecond) that the new
    // record follows and would take over its limits: split off without unpacking it.
    if (heldRecords(p) == 1 && p->number != header_.root &&
        compareKeys(p->firstKey, key) < 0 && overLimits(p->unabridged + cost, 2))
      return splitForSecond(p, 1, record, keyLength, child);
    st = unpackHeld(p);
    if (!st.ok()) return st;
  }
  bool equal;
  int i = lastNotGreater(p->records, key, false, &equal);
  if (equal) {
    if (!existed) return Status::corrupt(CheckDuplicateInsert);
    *existed = true;
    existing->assign(p->records.bytes(std::size_t(i)));
    return Status::success();
  }
  if (p->records.size() == 1 && p->number != header_.root && overLimits(p->unabridged + cost, 2))
    return splitForSecond(p, std::size_t(i + 1), record, keyLength, child);
  p->records.insert(std::size_t(i + 1), record, keyLength, child);
  p->unabridged += cost;
  markChanged(p);
  return splitIfNeeded(p, fillPages_ ? std::size_t(i + 1) : 0);
}

// A page of one record that a second would take over its limits (a data record of a
// catalogue's size beside another) is split at once, in whichever way it is cut: the earlier
// record stays, the later one goes to the new right page. Made here before the record goes in,
// so that neither record's bytes pass through a page they leave; the pages, their order of
// change and the entry above are those of the insert and the split one after the other.
//
// A leaf record so large that no other of its size can join it (a catalogue's data record,
// added after the last one) goes straight into the image of its new page, which holds it as
// that image alone (imageOnly) until the page is used: a transaction of many adds holds their
// records packed and compressed, as the commit writes them, not 14 KB each, and the commit has
// no image left to make. The page the record follows keeps its records, and its image if it
// has one (they are unchanged).
Status PageStore::splitForSecond(Page* p, std::size_t at, std::string_view record,
                                 std::uint16_t keyLength, std::int64_t child) {
  markChanged(p, at > 0);
  Page* r = newPage(p->level);
  PageImageInfo info;
  if (at == 0) {
    p->records.moveTail(0, &r->records);
    p->records.push_back(record, keyLength, child);
    p->recompute();
    r->recompute();
  } else if (p->level == 0 &&
             overLimits(kPageHeaderSize + 2 * recordCost(record.size(), false), 2) &&
             buildLeafImage(record, keyLength, &r->image, &info).ok()) {
    r->imageOnly = true;
    r->hasImage = true;
    r->sizeClass = info.sizeClass;
    r->firstKey.assign(record.substr(0, keyLength));
    r->unabridged = info.unabridgedSize;
  } else {
    // (A record whose image would be too large is held as it is: the commit reports it.)
    r->records.push_back(record, keyLength, child);
    r->recompute();
  }
  markChanged(p, at > 0);
  std::string key(r->firstRecordKey());
  Status st = insertAt(p->level + 1, key, std::uint16_t(key.size()), r->number);
  if (!st.ok() || at == 0 || p->index()) return st;
  // Records going in one after another at the end (appends: a data record a page) leave the
  // left page as it is from now on: it waits for the commit as its image, so that its record's
  // memory serves the next one instead of every record of a transaction staying unpacked until
  // the commit.
  return park(p);
}

std::size_t PageStore::heldRecords(const Page* p) {
  return get16(reinterpret_cast<const std::uint8_t*>(p->image.data()) + 10);
}

Status PageStore::splitIfNeeded(Page* p, std::size_t cut) {
  if (p->records.size() >= 2 && overLimits(p->unabridged, p->records.size()))
    return split(p, cut);
  return Status::success();
}

PageStore::Page* PageStore::raiseRoot(Page* root) {
  Page* q = newPage(root->level);
  q->records = std::move(root->records);
  q->recompute();
  root->records.clear();
  root->level += 1;
  root->records.push_back(q->records.key(0), q->records.keyLength(0), q->number);
  root->recompute();
  markChanged(root);
  return q;
}

// While pages are filled in order (insertNew and insertSorted), a page that went over its limits
// by the record just added is split before that record: the new record starts the right page
// (with whatever followed it) and the left one stays as full as it was, so that records added in
// ascending order fill their pages (and the index pages above them) in order instead of leaving
// every page half full. Any other split cuts at the middle.
Status PageStore::split(Page* p, std::size_t cut) {
  if (p->number == header_.root) p = raiseRoot(p);
  const std::size_t n = p->records.size();
  const std::size_t middle = n / 2;
  // The middle record goes to the half with fewer records, to the right one on a tie.
  const std::size_t left =
    cut > 0 && cut < n ? cut : middle < n - middle - 1 ? middle + 1 : middle;
  Page* r = newPage(p->level);
  p->records.moveTail(left, &r->records);
  p->recompute();
  r->recompute();
  markChanged(p);
  std::string key(r->records.key(0));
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
  bool equal;
  int i = lastNotGreater(p->records, key, false, &equal);
  if (!equal) return Status::corrupt(CheckDeleteMissing);
  std::string oldFirst(p->records.key(0));
  p->unabridged -= recordCost(p->records.length(std::size_t(i)), p->index());
  p->records.erase(std::size_t(i));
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
      const std::size_t s = std::size_t(slots[d - 1]);
      std::string newKey(child->records.key(0));
      parent->unabridged = parent->unabridged - parent->records.length(s) + newKey.size();
      parent->records.replace(s, newKey, std::uint16_t(newKey.size()));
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
    parent->records.setChild(std::size_t(slots.back()), temp);
    markChanged(parent, true);
    st = freeSlot(old);
    if (!st.ok()) return st;
  }
  st = removeAt(parentLevel, oldFirst);
  if (!st.ok()) return st;
  dropPage(p);
  return Status::success();
}

}  // namespace store
