#include "store/page_records.h"

#include <algorithm>

#include "store/page_image.h"

namespace store {

void PageRecords::grow(std::size_t n) {
  const std::size_t live = used_ - waste_;
  std::size_t want = live + n;
  // A page of many records grows again soon (inserts); one of a single record (a data record)
  // is rewritten whole, and gets what it needs.
  if (slots_.size() > 1) want += want / 2;
  want = (want + 63) / 64 * 64;
  want = std::max(want, cap_);  // never smaller: the room is there once the gaps go
  std::unique_ptr<char[]> data(new char[want]);
  std::size_t at = 0;
  for (Slot& s : slots_) {
    if (s.length) std::memcpy(data.get() + at, data_.get() + s.offset, s.length);
    s.offset = std::uint32_t(at);
    at += s.length;
  }
  data_ = std::move(data);
  cap_ = want;
  used_ = at;
  waste_ = 0;
}

void PageRecords::reserve(std::size_t bytes) {
  if (slots_.empty()) {
    used_ = waste_ = 0;
    // A buffer reused from another page (a dropped data page's 14 KB, say) that is far larger
    // than these records is given back: a cache bounded by what its pages' records need would
    // otherwise hold that room beside every small page read into such a buffer.
    if (cap_ > kReusedRoomSlack && cap_ / 2 > bytes) {
      data_.reset();
      cap_ = 0;
    }
  }
  room(bytes);
}

void PageRecords::admit(std::size_t i) {
  if (slots_.size() == 1) {
    shared_ = slots_[0].keyLength;
    setLead();
    slots_[0].head = headOf(key(0));
    return;
  }
  const std::string_view k = key(i);
  // What every other key shares: the lead, then (past it) another key's bytes.
  const std::size_t common = std::min(shared_, k.size());
  const std::size_t lead = std::min(common, kLead);
  std::size_t p = sharedBytes(k.data(), lead_, 0, lead);
  if (p == lead && common > lead) p = sharedBytes(k.data(), key(i == 0 ? 1 : 0).data(), lead, common);
  if (p < shared_) {
    shared_ = p;
    for (std::size_t j = 0; j < slots_.size(); ++j) slots_[j].head = headOf(key(j));
  } else {
    slots_[i].head = headOf(k);
  }
}

void PageRecords::settle() {
  shared_ = 0;
  if (slots_.empty()) return;
  const std::string_view first = key(0);
  shared_ = first.size();
  for (std::size_t j = 1; j < slots_.size() && shared_ > 0; ++j) {
    const std::string_view k = key(j);
    shared_ = sharedBytes(first.data(), k.data(), 0, std::min(shared_, k.size()));
  }
  setLead();
  for (std::size_t j = 0; j < slots_.size(); ++j) slots_[j].head = headOf(key(j));
}

namespace {

// bytes, when it is a view of the buffer [data, data + cap), copied into copy (a buffer that
// grows moves them away).
std::string_view outside(std::string_view bytes, const char* data, std::size_t cap,
                         std::string* copy) {
  if (bytes.empty() || !data || bytes.data() < data || bytes.data() >= data + cap) return bytes;
  copy->assign(bytes);
  return *copy;
}

}  // namespace

void PageRecords::insert(std::size_t i, std::string_view bytes, std::uint16_t keyLength,
                         std::int64_t child) {
  std::string copy;
  bytes = outside(bytes, data_.get(), cap_, &copy);
  slots_.insert(slots_.begin() + std::ptrdiff_t(i), appendBytes(bytes, keyLength));
  Link l;
  l.child = child;
  links_.insert(links_.begin() + std::ptrdiff_t(i), l);
  admit(i);
}

void PageRecords::replace(std::size_t i, std::string_view bytes, std::uint16_t keyLength) {
  Slot& s = slots_[i];
  if (bytes.size() <= s.length) {
    // In place (memmove: the bytes may be a part of the record itself).
    if (!bytes.empty()) std::memmove(data_.get() + s.offset, bytes.data(), bytes.size());
    waste_ += s.length - bytes.size();
    s.length = std::uint16_t(bytes.size());
    s.keyLength = keyLength;
  } else {
    std::string copy;
    bytes = outside(bytes, data_.get(), cap_, &copy);
    // The old bytes are given up first, so that a buffer that must grow does not carry them.
    waste_ += s.length;
    s.length = 0;
    room(bytes.size());
    Slot& t = slots_[i];
    t.offset = std::uint32_t(used_);
    t.length = std::uint16_t(bytes.size());
    t.keyLength = keyLength;
    std::memcpy(data_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  admit(i);
}

void PageRecords::erase(std::size_t i) {
  waste_ += slots_[i].length;
  slots_.erase(slots_.begin() + std::ptrdiff_t(i));
  links_.erase(links_.begin() + std::ptrdiff_t(i));
  if (slots_.empty()) clear();  // what every key shares stays shared by fewer keys
}

void PageRecords::moveTail(std::size_t from, PageRecords* to) {
  std::size_t n = 0;
  for (std::size_t k = from; k < slots_.size(); ++k) n += slots_[k].length;
  to->room(n);
  for (std::size_t k = from; k < slots_.size(); ++k) {
    Slot s = slots_[k];
    if (s.length) std::memcpy(to->data_.get() + to->used_, data_.get() + s.offset, s.length);
    s.offset = std::uint32_t(to->used_);
    to->used_ += s.length;
    to->slots_.push_back(s);
    to->links_.push_back(links_[k]);
  }
  waste_ += n;
  slots_.resize(from);
  links_.resize(from);
  if (slots_.empty()) used_ = waste_ = 0;
  // Each part shares more than the whole did.
  settle();
  to->settle();
}

char* PageRecords::appendShared(std::size_t length, std::uint16_t keyLength, std::size_t shared) {
  room(length);
  char* at = data_.get() + used_;
  if (shared) std::memcpy(at, data_.get() + slots_.back().offset, shared);
  Slot s;
  s.offset = std::uint32_t(used_);
  s.length = std::uint16_t(length);
  s.keyLength = keyLength;
  slots_.push_back(s);
  links_.emplace_back();
  used_ += length;
  return at;
}

std::vector<PageEntry> PageRecords::entries() const {
  std::vector<PageEntry> out(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    out[i].bytes.assign(bytes(i));
    out[i].keyLength = slots_[i].keyLength;
    out[i].child = links_[i].child;
  }
  return out;
}

void PageRecords::assign(const std::vector<PageEntry>& entries) {
  clear();
  std::size_t n = 0;
  for (const PageEntry& e : entries) n += e.bytes.size();
  reserve(n);
  for (const PageEntry& e : entries) {
    char* at = appendShared(e.bytes.size(), e.keyLength, 0);
    if (!e.bytes.empty()) std::memcpy(at, e.bytes.data(), e.bytes.size());
    links_.back().child = e.child;
  }
  settle();
}

}  // namespace store
