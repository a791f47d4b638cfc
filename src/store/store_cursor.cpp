#include "store/page_store_private.h"

// The store cursor: a position on one store record that steps along the page it stands on while
// that page is unchanged.

namespace store {

void StoreCursor::take(const PageRecords& records, std::size_t i) {
  const std::string_view bytes = records.bytes(i);
  keyLength_ = records.keyLength(i);
  if (copyRecords_) {
    record_.assign(bytes);
  } else {
    record_.assign(bytes.substr(0, keyLength_));
    held_ = HeldRecord(bytes, keyLength_);
  }
}

std::string_view StoreCursor::record() const {
  if (copyRecords_) return record_;
  std::string_view bytes;
  return held_.bytes(&decoded_, &bytes) ? bytes : std::string_view();
}

void StoreCursor::takePath() {
  path_.resize(store_->searchPath_.size());
  for (std::size_t k = 0; k < path_.size(); ++k) {
    const PageStore::Page* q = store_->searchPath_[k];
    path_[k] = Step{q->number, q->generation, store_->searchSlots_[k]};
  }
  valid_ = true;
}

void StoreCursor::standOn(PageStore::Page* p, int index) {
  take(p->records, std::size_t(index));
  leaf_ = Step{p->number, p->generation, index};
  takePath();
}

void StoreCursor::standOn(const PageStore::ImageLeaf& leaf) {
  record_.assign(leaf.key);
  keyLength_ = std::uint16_t(leaf.key.size());
  // The key is the cursor's own; the rest is read from the image while it is held (or is in the
  // scratch it was decoded into).
  held_ = leaf.decoded ? leaf.record()
                       : HeldRecord(leaf.image, std::string_view(record_), leaf.length);
  if (copyRecords_) {
    std::string whole;
    std::string_view bytes;
    if (held_.bytes(&whole, &bytes)) record_.assign(bytes);
  }
  leaf_ = Step{leaf.number, 0, 0, leaf.serial};
  takePath();
}

PageStore::Page* StoreCursor::held(const Step& s) const {
  auto it = store_->pages_.find(s.page);
  if (it == store_->pages_.end() || it->second->generation != s.generation) return nullptr;
  return it->second.get();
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

Status StoreCursor::next(bool* found) { return step(true, found); }

Status StoreCursor::previous(bool* found) { return step(false, found); }

Status StoreCursor::step(bool forward, bool* found) {
  *found = false;
  if (!valid_) return Status::success();
  Status st = store_->beginOperation(false);
  if (!st.ok()) {
    valid_ = false;
    return st;
  }
  // A leaf that was an ImageLeaf is as it was while its image is kept with the same serial (a
  // change of the page, or a read of it into the cache, takes the image). It held one record.
  PageStore::Page* leaf = nullptr;
  const bool asImage =
    leaf_.imageSerial != 0 && store_->images_.holds(leaf_.page, leaf_.imageSerial);
  if (asImage || (leaf_.imageSerial == 0 && (leaf = held(leaf_)))) {
    const int to = leaf_.slot + (forward ? 1 : -1);
    if (leaf && to >= 0 && std::size_t(to) < leaf->records.size()) {
      // Within the leaf.
      if (leaf->records.length(std::size_t(to)) == 0) {
        valid_ = false;  // the empty-key record counts as none
        return Status::success();
      }
      store_->touch(leaf);
      take(leaf->records, std::size_t(to));
      leaf_.slot = to;
      *found = true;
      return Status::success();
    }
    // To the neighbouring leaf, through the index pages above while they are as they were.
    std::vector<PageStore::Page*>& path = store_->searchPath_;
    std::vector<int>& slots = store_->searchSlots_;
    path.clear();
    slots.clear();
    for (const Step& s : path_) {
      PageStore::Page* q = held(s);
      if (!q || std::size_t(s.slot) >= q->records.size()) break;
      path.push_back(q);
      slots.push_back(s.slot);
    }
    if (path.size() == path_.size()) {
      for (PageStore::Page* q : path) store_->touch(q);
      // A walk does not come back to the leaf it leaves: that leaf goes first when the cache
      // drops pages.
      if (leaf) store_->dropFirst(leaf);
      PageStore::Page* p = nullptr;
      PageStore::ImageLeaf image;
      if (copyRecords_) {
        st = store_->stepAside(forward, &p);
      } else {
        // A cursor that hands out records where they are held reads a leaf of one record from
        // its kept image.
        PageStore::ImageLeaves images(*store_, scratch_);
        st = store_->stepAside(forward, &p, &image);
      }
      if (st.ok() && image.image) {
        const int order = compareKeys(image.key, key());
        if (forward ? order <= 0 : order >= 0) {
          valid_ = false;
          return Status::corrupt(CheckTreeOrder);
        }
        if (image.length == 0) {
          valid_ = false;
          return Status::success();
        }
        standOn(image);
        *found = true;
        return Status::success();
      }
      if (!st.ok() || !p) {
        valid_ = false;
        return st;
      }
      const int index = forward ? 0 : int(p->records.size()) - 1;
      const int order = compareKeys(p->records.key(std::size_t(index)), key());
      if (forward ? order <= 0 : order >= 0) {
        valid_ = false;
        return Status::corrupt(CheckTreeOrder);
      }
      if (p->records.length(std::size_t(index)) == 0) {
        valid_ = false;
        return Status::success();
      }
      standOn(p, index);
      *found = true;
      return Status::success();
    }
  }
  std::string key(this->key());
  return forward ? findNext(key, found) : findPrevious(key, found);
}

}  // namespace store
