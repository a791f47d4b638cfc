#include "store/page_store_private.h"

// The store cursor: a position on one store record that steps along the page it stands on while
// that page is unchanged.

namespace store {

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
