#include "store/little_endian.h"
#include "store/page_store_private.h"

// A walk over the leaves of a range that reads each record once and needs only its first bytes:
// how a key build reads a table's data records. A data record is a page of its own (a
// catalogue's is 14 KB, blanks mostly, a few hundred bytes as its image); its key fields lie in
// its first bytes, so only they are decoded, and the page is neither unpacked nor held.

namespace store {

using namespace page_store_detail;

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

Status PageStore::walkHeads(std::string_view after, std::string_view prefix, std::size_t head,
                            HeadVisitor& visitor) {
  Status st = beginOperation(false);
  if (!st.ok()) return st;
  Page* root;
  st = rootPage(&root);
  if (!st.ok()) return st;
  std::string last;  // the key of the last record passed, for the order across leaves
  bool done = false;
  if (root->level == 0)
    return headsOfLeaf(root->number, after, false, prefix, head, visitor, &last, &done);
  // The index pages just above the leaves, one after another: each found by one descent, with
  // the first key of the subtree that follows the one before.
  std::string from(after);
  bool inclusive = false;
  std::vector<Page*> path;
  std::vector<int> slots;
  while (!done) {
    bool none = false;
    st = descend(from, 1, false, &path, &slots, &none);
    if (!st.ok()) return st;
    Page* parent = path.back();
    int i = lastNotGreater(parent->records, from, false);
    if (i < 0) return Status::corrupt(CheckTreeOrder);
    for (std::size_t k = std::size_t(i); k < parent->records.size() && !done; ++k) {
      st = headsOfLeaf(parent->records.child(k), from, inclusive || k > std::size_t(i), prefix,
                       head, visitor, &last, &done);
      if (!st.ok()) return st;
    }
    if (done) break;
    // The subtree after this index page: the entry after the one followed, on the lowest
    // level that has one.
    bool next = false;
    for (std::size_t k = path.size() - 1; k-- > 0 && !next;) {
      if (std::size_t(slots[k]) + 1 < path[k]->records.size()) {
        from.assign(path[k]->records.key(std::size_t(slots[k]) + 1));
        next = true;
      }
    }
    if (!next) break;
    inclusive = true;
  }
  return Status::success();
}

Status PageStore::headsOfLeaf(std::int64_t number, std::string_view after, bool inclusive,
                              std::string_view prefix, std::size_t head, HeadVisitor& visitor,
                              std::string* last, bool* done) {
  // Each record in order: the first of the leaf comes after the last of the leaf before.
  const auto take = [&](std::string_view bytes, std::uint16_t keyLength,
                        std::size_t length) -> Status {
    const std::string_view key = bytes.substr(0, keyLength);
    if (!inclusive && compareKeys(key, after) <= 0) return Status::success();
    if (!last->empty() && compareKeys(key, *last) <= 0) return Status::corrupt(CheckTreeOrder);
    if (!startsWith(key, prefix)) {
      *done = true;
      return Status::success();
    }
    last->assign(key);
    return visitor.visit(bytes.substr(0, std::min(head, bytes.size())), keyLength, length, done);
  };

  auto held = pages_.find(number);
  Page* p = held == pages_.end() ? nullptr : held->second.get();
  if (!p || p->imageOnly) {
    // From the image: the one the page is held as, one kept, or the file's.
    const std::string* image = nullptr;
    std::string read;
    std::uint32_t offset = std::uint32_t(homeOffset(number));
    if (p) {
      image = &p->image;
      // A changed page's image gets its offset when it is written.
      if (p->changed && image->size() >= 4)
        offset = get32(reinterpret_cast<const std::uint8_t*>(image->data()));
    } else if ((image = images_.find(number)) == nullptr && number >= 0) {
      const int c = header_.classOf(std::uint32_t(number));
      if (c == 0) return Status::corrupt(CheckPageNotInRegion);
      Status st = fileImageOf(number, c, &read);
      if (!st.ok()) return st;
      image = &read;
    }
    std::string& bytes = headBuffer_;
    std::size_t length = 0;
    std::uint16_t keyLength = 0;
    if (image && loneRecordHead(reinterpret_cast<const std::uint8_t*>(image->data()),
                                image->size(), offset, head, &bytes, &length, &keyLength)) {
      if (!read.empty()) {
        images_.keep(number, std::move(read));
        trimImages();
      }
      if (bytes.size() < keyLength) return Status::corrupt(CheckKeyLength);
      return take(bytes, keyLength, length);
    }
    if (!read.empty()) images_.keep(number, std::move(read));
  }
  // Read and decoded as usual (which names what is wrong with a damaged page).
  const bool wasHeld = p && !p->imageOnly;
  Status st = getPage(number, &p);
  if (!st.ok()) return st;
  if (p->level != 0) return Status::corrupt(CheckChildLevel);
  for (std::size_t j = 0; j < p->records.size() && !*done; ++j) {
    const std::string_view bytes = p->records.bytes(j);
    st = take(bytes, p->records.keyLength(j), bytes.size());
    if (!st.ok()) return st;
  }
  // A page read only for the walk leaves the cache again (its image kept).
  if (!wasHeld && !p->changed && p != root_) {
    keepImage(p);
    spare(p);
  }
  return Status::success();
}

}  // namespace store
