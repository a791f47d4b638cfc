#include "store/page_store_private.h"

// Runs of sorted records put into the tree as whole pages: how a key's build writes its entries.
// The run goes where its first key belongs; the leaf there and then new leaves take the records
// in order, each up to the page limits, and every new leaf's index entry goes into the level
// above, where the filling splits of insertAt keep the index pages full as well. The pages keep
// every rule of an ordinary insert: key order, the limits, one level per page.

namespace store {

using namespace page_store_detail;

namespace {

// The bytes of records a page of more than 20 records holds at most.
constexpr std::size_t kFillRoom = 4096;
// The slots a new page gets room for at once: what 4096 bytes hold of records of 59 bytes (a
// catalogue's key entries are longer; pages of shorter records grow their slots as they fill).
constexpr std::size_t kFillSlots = 64;

}  // namespace

Status PageStore::insertSorted(std::span<const SortedRecord> records) {
  for (const SortedRecord& r : records) {
    if (r.keyLength > r.bytes.size()) return Status::corrupt(CheckKeyLength);
    if (r.bytes.size() > kMaxRecordLength) return Status::corrupt(CheckRecordTooLong);
  }
  if (records.empty()) return Status::success();
  if (!mode_.writes()) return Status::error(AccessDenied);
  const std::uint64_t before = modifications_;
  Status st = beginOperation(true);
  fillPages_ = true;
  if (st.ok()) st = appendRun(records);
  fillPages_ = false;
  return afterChange(before, st);
}

Status PageStore::appendRun(std::span<const SortedRecord> records) {
  if (access_ != Access::Write) return Status::corrupt(CheckReadMode);
  for (std::size_t j = 1; j < records.size(); ++j) {
    const int order = compareKeys(records[j - 1].key(), records[j].key());
    if (order == 0) return Status::corrupt(CheckDuplicateInsert);
    if (order > 0) return Status::corrupt(CheckTreeOrder);
  }
  const std::string_view first = records.front().key();
  std::vector<Page*> path;
  std::vector<int> slots;
  bool none;
  Status st = descend(first, 0, false, &path, &slots, &none);
  if (!st.ok()) return st;
  Page* leaf = path.back();
  path.pop_back();
  const int i = lastNotGreater(leaf->records, first, false);
  if (i < 0) return Status::corrupt(CheckTreeOrder);
  if (compareKeys(leaf->records.key(std::size_t(i)), first) == 0)
    return Status::corrupt(CheckDuplicateInsert);
  // The tree's next record after the run's place: the leaf's next one, or else the first key of
  // the next subtree (the entry after the one followed on the lowest level that has one). The
  // whole run must lie before it.
  std::string_view next;
  bool bounded = false;
  if (std::size_t(i) + 1 < leaf->records.size()) {
    next = leaf->records.key(std::size_t(i) + 1);
    bounded = true;
  } else {
    for (std::size_t k = path.size(); k-- > 0 && !bounded;) {
      if (std::size_t(slots[k]) + 1 < path[k]->records.size()) {
        next = path[k]->records.key(std::size_t(slots[k]) + 1);
        bounded = true;
      }
    }
  }
  if (bounded) {
    const int order = compareKeys(records.back().key(), next);
    if (order == 0) return Status::corrupt(CheckDuplicateInsert);
    if (order > 0) return Status::corrupt(CheckTreeOrder);
  }

  // A root leaf gets an index page above it, so that new leaves have a level to be named in.
  if (leaf->number == header_.root) leaf = raiseRoot(leaf);
  markChanged(leaf);
  // The records after the run's place go to a page of their own, named in the level above
  // after the leaf; the run then fills the leaf from its place on, and new leaves after it.
  if (std::size_t(i) + 1 < leaf->records.size()) {
    Page* rest = newPage(0);
    leaf->records.moveTail(std::size_t(i) + 1, &rest->records);
    leaf->recompute();
    rest->recompute();
    const std::string key(rest->records.key(0));
    st = insertAt(1, key, std::uint16_t(key.size()), rest->number);
    if (!st.ok()) return st;
  }
  // Each page is filled in order and made ready for searches once it is full (its records
  // are then as an insert of each would have left them).
  Page* page = leaf;
  for (std::size_t j = 0; j < records.size(); ++j) {
    const SortedRecord& r = records[j];
    const std::size_t cost = recordCost(r.bytes.size(), false);
    const bool full =
      !page->records.empty() && overLimits(page->unabridged + cost, page->records.size() + 1);
    if (full) {
      // The page is done: it waits for the commit as its image, and its records' room serves
      // the next one, which gets room for as much as a page of many records holds at once.
      // (A parked page's records are gone; one that stays as it is gets ready.)
      st = park(page);
      if (!page->imageOnly) page->records.fillDone();
      if (!st.ok()) return st;
      page = newPage(0);
      page->records.reserve(kFillRoom);
      page->records.reserveSlots(std::min(records.size() - j, kFillSlots));
    }
    page->records.fill(r.bytes, r.keyLength);
    page->unabridged += cost;
    if (full) {
      st = insertAt(1, r.key(), r.keyLength, page->number);
      if (!st.ok()) {
        page->records.fillDone();
        return st;
      }
    }
  }
  page->records.fillDone();
  return Status::success();
}

}  // namespace store
