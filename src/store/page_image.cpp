#include "store/page_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "store/little_endian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {
namespace {

std::size_t roundUp(std::size_t n) { return (n + 255) / 256 * 256; }

// Reads a base-128 count. false when the input ends inside it or it is absurdly long.
bool getCount(const std::uint8_t* in, std::size_t n, std::size_t* pos, std::uint64_t* v) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (*pos >= n) return false;
    std::uint8_t b = in[(*pos)++];
    value |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      *v = value;
      return true;
    }
  }
  return false;
}

}  // namespace

int compareKeys(std::string_view a, std::string_view b) {
  std::size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void putCount(std::uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(char(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  out->push_back(char(v));
}

namespace {

// The number of leading bytes a and b share, up to limit; eight bytes a step where the host's
// byte order lets the first difference be read off the words.
std::size_t sharedPrefix(const char* a, const char* b, std::size_t limit) {
  std::size_t p = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; p + 8 <= limit; p += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + p, 8);
      std::memcpy(&y, b + p, 8);
      if (x != y) return p + std::size_t(std::countr_zero(x ^ y)) / 8;
    }
  }
  while (p < limit && a[p] == b[p]) ++p;
  return p;
}

}  // namespace

namespace {

// The two forms of a page's records the image functions read: entries (the verifier's, the
// tests') and a page's records as the store holds them.
std::size_t countOf(const std::vector<PageEntry>& r) { return r.size(); }
std::string_view bytesOf(const std::vector<PageEntry>& r, std::size_t i) { return r[i].bytes; }
std::uint16_t keyLengthOf(const std::vector<PageEntry>& r, std::size_t i) {
  return r[i].keyLength;
}
std::int64_t childOf(const std::vector<PageEntry>& r, std::size_t i) { return r[i].child; }
std::size_t countOf(const PageRecords& r) { return r.size(); }
std::string_view bytesOf(const PageRecords& r, std::size_t i) { return r.bytes(i); }
std::uint16_t keyLengthOf(const PageRecords& r, std::size_t i) { return r.keyLength(i); }
std::int64_t childOf(const PageRecords& r, std::size_t i) { return r.child(i); }
// A leaf's one record, where its caller holds it.
struct OneRecord {
  std::string_view bytes;
  std::uint16_t keyLength;
};
std::size_t countOf(const OneRecord&) { return 1; }
std::string_view bytesOf(const OneRecord& r, std::size_t) { return r.bytes; }
std::uint16_t keyLengthOf(const OneRecord& r, std::size_t) { return r.keyLength; }
std::int64_t childOf(const OneRecord&, std::size_t) { return 0; }

template <class Records>
void packAll(const Records& records, std::string* out) {
  const std::size_t n = countOf(records);
  std::size_t need = 0;
  for (std::size_t i = 0; i < n; ++i) need += bytesOf(records, i).size() + 5;
  out->reserve(out->size() + need);
  std::string_view prev;
  std::uint16_t prevKeyLength = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view bytes = bytesOf(records, i);
    const std::uint16_t keyLength = keyLengthOf(records, i);
    const std::size_t len = bytes.size();
    std::uint8_t flags = 0;
    std::size_t p = 0;
    if (i == 0) {
      flags = 0xC0;
    } else {
      if (len != prev.size()) flags |= 0x80;
      if (keyLength != prevKeyLength) flags |= 0x40;
      p = sharedPrefix(bytes.data(), prev.data(), std::min<std::size_t>({63, len, prev.size()}));
      flags |= std::uint8_t(p);
    }
    char head[5];
    std::size_t h = 0;
    head[h++] = char(flags);
    if (flags & 0x80) {
      head[h++] = char(len & 0xFF);
      head[h++] = char((len >> 8) & 0xFF);
    }
    if (flags & 0x40) {
      head[h++] = char(keyLength & 0xFF);
      head[h++] = char((keyLength >> 8) & 0xFF);
    }
    out->append(head, h);
    out->append(bytes.data() + p, len - p);
    prev = bytes;
    prevKeyLength = keyLength;
  }
}

}  // namespace

void packRecords(const std::vector<PageEntry>& records, std::string* out) {
  packAll(records, out);
}

void packRecords(const PageRecords& records, std::string* out) { packAll(records, out); }

namespace {

// The runs of one byte of a record decoded into a RecordScratch: each written where it differs
// from the runs the last decoding left (`before`, still there: nothing else writes the scratch,
// and this decoding writes in ascending order, so it has not yet come to them), and noted in
// `now`.
struct RunFill {
  using Run = RecordScratch::Run;
  const std::vector<Run>& before;
  std::vector<Run>& now;
  char* base = nullptr;  // the record's first byte
  std::size_t at = 0;    // the first of `before` that does not end before the runs to come

  void fill(char* out, char byte, std::size_t k) {
    const std::size_t from = std::size_t(out - base), to = from + k;
    std::size_t p = from;
    while (p < to) {
      while (at < before.size() && before[at].to <= p) ++at;
      if (at < before.size() && before[at].from <= p) {
        const std::size_t end = std::min(to, before[at].to);
        if (before[at].byte != byte) std::memset(base + p, byte, end - p);
        p = end;
      } else {
        const std::size_t end = at < before.size() ? std::min(to, before[at].from) : to;
        std::memset(base + p, byte, end - p);
        p = end;
      }
    }
    if (!now.empty() && now.back().to == from && now.back().byte == byte) {
      now.back().to = to;
    } else {
      now.push_back(Run{from, to, byte});
    }
  }
};

// The packed records' bytes as they stand in a page that is not compressed.
class PlainBytes {
public:
  PlainBytes(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {}
  std::size_t left() const { return size_ - pos_; }
  // REQUIRES: left() >= 1.
  bool byte(std::uint8_t* b) {
    *b = in_[pos_++];
    return true;
  }
  // REQUIRES: left() >= n.
  bool copy(char* out, std::size_t n) {
    if (n) std::memcpy(out, in_ + pos_, n);
    pos_ += n;
    return true;
  }
  // As copy; a page that is not compressed has no runs to note.
  bool copy(char* out, std::size_t n, RunFill*) { return copy(out, n); }
  // REQUIRES: left() >= n.
  bool skip(std::size_t n) {
    pos_ += n;
    return true;
  }

private:
  const std::uint8_t* in_;
  std::size_t size_, pos_ = 0;
};

// The packed records' bytes of a compressed page, decoded as they are taken: a record's bytes
// are written once, straight into the record. The counts are read and checked in the same
// order and against the same bounds as decompressRuns; false when one of them fails (the
// caller then decodes the page the plain way to name the failure).
class RunBytes {
public:
  RunBytes(const std::uint8_t* in, std::size_t n, std::size_t outSize)
      : in_(in), n_(n), outSize_(outSize) {}
  std::size_t left() const { return outSize_ - taken_; }
  bool byte(std::uint8_t* b) {
    char c;
    if (!copy(&c, 1)) return false;
    *b = std::uint8_t(c);
    return true;
  }
  // REQUIRES: left() >= n.
  bool copy(char* out, std::size_t n) { return take<true>(out, n); }
  // As copy, the runs of one byte written and noted through fill.
  bool copy(char* out, std::size_t n, RunFill* fill) {
    fill_ = fill;
    return take<true, true>(out, n);
  }
  // Passes n bytes by, checking their counts as copy does. REQUIRES: left() >= n.
  bool skip(std::size_t n) { return take<false>(nullptr, n); }

private:
  // kFill: the runs of one byte go through fill_.
  template <bool kWrite, bool kFill = false>
  bool take(char* out, std::size_t n) {
    while (n) {
      if (literal_ == 0 && repeat_ == 0 && !next()) return false;
      if (literal_) {
        const std::size_t k = std::min<std::size_t>(literal_, n);
        if constexpr (kWrite) {
          std::memcpy(out, in_ + pos_, k);
          out += k;
        }
        last_ = in_[pos_ + k - 1];
        pos_ += k;
        literal_ -= k;
        n -= k;
        taken_ += k;
      } else {
        const std::size_t k = std::min<std::size_t>(repeat_, n);
        if constexpr (kWrite) {
          if constexpr (kFill) {
            fill_->fill(out, char(last_), k);
          } else {
            std::memset(out, last_, k);
          }
          out += k;
        }
        repeat_ -= k;
        n -= k;
        taken_ += k;
      }
    }
    return true;
  }

  // Reads the next literal count, or the repeat count after a literal, as decompressRuns does.
  bool next() {
    for (;;) {
      if (produced_ >= outSize_) return false;
      std::uint64_t v;
      if (wantLiteral_) {
        if (!getCount(in_, n_, &pos_, &v)) return false;
        if (v > outSize_ - produced_ || v > n_ - pos_) return false;
        produced_ += v;
        literal_ = v;
        wantLiteral_ = false;
        if (produced_ == outSize_) return v != 0;
        if (v) return true;
      } else {
        if (!getCount(in_, n_, &pos_, &v)) return false;
        if (v > outSize_ - produced_) return false;
        if (v > 0 && produced_ == 0) return false;
        produced_ += v;
        repeat_ = v;
        wantLiteral_ = true;
        if (v) return true;
      }
    }
  }

  const std::uint8_t* in_;
  std::size_t n_, outSize_;
  std::size_t pos_ = 0;       // in the input
  std::size_t produced_ = 0;  // bytes the counts read so far stand for
  std::size_t taken_ = 0;     // bytes handed on
  std::uint64_t literal_ = 0, repeat_ = 0;
  std::uint8_t last_ = 0;
  bool wantLiteral_ = true;
  RunFill* fill_ = nullptr;  // copy's, with a fill
};

// Where unpacked records go: into entries from (*out)[base] on, the entries already there
// overwritten and their strings' room reused (a page taken back from the cache decodes without
// allocating), the vector ending after the last record.
class EntrySink {
public:
  EntrySink(std::vector<PageEntry>* out, std::size_t base) : out_(out), base_(base) {}
  void start(std::size_t count, std::size_t) {
    if (out_->size() < base_ + count) out_->reserve(base_ + count);
  }
  std::size_t length(std::size_t i) const { return (*out_)[base_ + i].bytes.size(); }
  std::size_t keyLength(std::size_t i) const { return (*out_)[base_ + i].keyLength; }
  // Record i (REQUIRES: records 0 to i - 1 added) with its first `shared` bytes from record i - 1;
  // where the rest of its bytes go.
  char* add(std::size_t i, std::size_t len, std::size_t keyLen, std::size_t shared) {
    if (out_->size() == base_ + i) out_->emplace_back();  // room reserved: i - 1 stays put
    PageEntry& e = (*out_)[base_ + i];
    // Sized first (only bytes beyond the old length are cleared), then written over.
    e.bytes.resize(len);
    e.keyLength = std::uint16_t(keyLen);
    e.child = 0;
    if (shared) std::memcpy(e.bytes.data(), (*out_)[base_ + i - 1].bytes.data(), shared);
    return e.bytes.data();
  }
  void finish(std::size_t count) { out_->resize(base_ + count); }

private:
  std::vector<PageEntry>* out_;
  std::size_t base_;
};

// Into a page's records (from none), its buffer's room reused.
class RecordsSink {
public:
  explicit RecordsSink(PageRecords* out) : out_(out) {}
  void start(std::size_t, std::size_t bytes) {
    out_->clear();
    out_->reserve(bytes);
  }
  std::size_t length(std::size_t i) const { return out_->length(i); }
  std::size_t keyLength(std::size_t i) const { return out_->keyLength(i); }
  char* add(std::size_t, std::size_t len, std::size_t keyLen, std::size_t shared) {
    return out_->appendShared(len, std::uint16_t(keyLen), shared);
  }
  void finish(std::size_t) {}

private:
  PageRecords* out_;
};

// Unpacks count records from the source into the sink. false from the source's byte or copy is
// CheckRecordsEnd here; the compressed page's caller decodes again to name the failure.
template <class Source, class Sink>
Status unpackAt(Source& in, std::size_t count, Sink& out) {
  out.start(count, in.left());
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t flags;
    if (in.left() < 1 || !in.byte(&flags)) return Status::corrupt(CheckRecordsEnd);
    std::size_t p = flags & 0x3F;
    const bool first = i == 0;
    if (first && (flags & 0xC0) != 0xC0) return Status::corrupt(CheckFirstRecordFlags);
    if (first && p != 0) return Status::corrupt(CheckFirstRecordFlags);
    const std::size_t prevLen = first ? 0 : out.length(i - 1);
    std::size_t len = prevLen;
    std::size_t keyLen = first ? 0 : out.keyLength(i - 1);
    std::uint8_t two[2];
    if (flags & 0x80) {
      if (in.left() < 2 || !in.byte(&two[0]) || !in.byte(&two[1]))
        return Status::corrupt(CheckRecordsEnd);
      len = get16(two);
    }
    if (flags & 0x40) {
      if (in.left() < 2 || !in.byte(&two[0]) || !in.byte(&two[1]))
        return Status::corrupt(CheckRecordsEnd);
      keyLen = get16(two);
    }
    if (keyLen > len) return Status::corrupt(CheckKeyLength);
    if (!first && (p > prevLen || p > len)) return Status::corrupt(CheckPackedRecord);
    if (in.left() < len - p) return Status::corrupt(CheckRecordsEnd);
    char* bytes = out.add(i, len, keyLen, p);
    if (!in.copy(bytes + p, len - p)) return Status::corrupt(CheckRecordsEnd);
  }
  if (in.left() != 0) return Status::corrupt(CheckRecordsEnd);
  out.finish(count);
  return Status::success();
}

template <class Sink>
Status unpackAt(const std::uint8_t* in, std::size_t size, std::size_t count, Sink& out) {
  PlainBytes source(in, size);
  return unpackAt(source, count, out);
}

}  // namespace

Status unpackRecords(const std::uint8_t* in, std::size_t size, std::size_t count,
                     std::vector<PageEntry>* out) {
  EntrySink sink(out, out->size());
  return unpackAt(in, size, count, sink);
}

namespace {

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// A bit 7 in each byte of v that is zero, and nothing else.
std::uint64_t zeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }

// The first position at or after i where four equal bytes begin, or n - 3 (n when n < 4).
// Sixteen positions at a time where the processor has SSE2 (a byte equal to the next three at
// each), else eight bytes at a time: bytes equal to their successor are found at once, and four
// equal bytes begin where three such equalities follow each other.
std::size_t nextRunOfFour(const std::uint8_t* in, std::size_t n, std::size_t i) {
  if (n < 4) return n;
#if defined(__SSE2__)
  while (i + 19 <= n) {
    const auto at = [&](std::size_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k));
    };
    const __m128i a = at(0);
    const __m128i four = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, at(1)), _mm_cmpeq_epi8(a, at(2))),
                                       _mm_cmpeq_epi8(a, at(3)));
    if (const int mask = _mm_movemask_epi8(four))
      return i + static_cast<std::size_t>(__builtin_ctz(unsigned(mask)));
    i += 16;
  }
#endif
  while (i + 9 <= n) {
    const std::uint64_t same = zeroBytes(load64(in + i) ^ load64(in + i + 1));
    const std::uint64_t four = same & (same >> 8) & (same >> 16);  // bytes 0 to 5 are exact
    if (four & 0x0000808080808080ULL)
      return i + static_cast<std::size_t>(__builtin_ctzll(four) / 8);
    i += 6;
  }
  for (; i + 3 < n; ++i) {
    if (in[i] == in[i + 1] && in[i] == in[i + 2] && in[i] == in[i + 3]) return i;
  }
  return n - 3;
}

// The end of the run of bytes equal to in[i] that starts at i: thirty-two bytes a step where the
// processor has SSE2, eight otherwise.
std::size_t runEnd(const std::uint8_t* in, std::size_t n, std::size_t i) {
  std::size_t j = i + 1;
#if defined(__SSE2__)
  const __m128i same = _mm_set1_epi8(char(in[i]));
  const auto equal = [&](std::size_t k) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)), same);
  };
  while (j + 32 <= n) {
    const int low = _mm_movemask_epi8(equal(j)), high = _mm_movemask_epi8(equal(j + 16));
    const unsigned both = unsigned(low) | unsigned(high) << 16;
    if (both != 0xFFFFFFFFu) return j + static_cast<std::size_t>(__builtin_ctz(~both));
    j += 32;
  }
#endif
  const std::uint64_t pattern = 0x0101010101010101ULL * in[i];
  while (j + 8 <= n) {
    const std::uint64_t differ = load64(in + j) ^ pattern;
    if (differ) return j + static_cast<std::size_t>(__builtin_ctzll(differ) / 8);
    j += 8;
  }
  while (j < n && in[j] == in[i]) ++j;
  return j;
}

}  // namespace

// A run of four or more equal bytes can only begin where the scan stands or after the end of
// the run before it, so each segment's run is found by looking for four equal bytes in a row.
bool compressRuns(const std::uint8_t* in, std::size_t n, std::string* out) {
  const std::size_t before = out->size();
  out->reserve(before + n + n / 64 + 8);
  std::size_t pending = 0;
  std::size_t segments = 0;
  std::size_t i = 0;
  for (;;) {
    i = nextRunOfFour(in, n, i);
    if (i + 3 >= n) break;
    const std::size_t j = runEnd(in, n, i);
    putCount(i - pending + 1, out);
    out->append(reinterpret_cast<const char*>(in + pending), i - pending + 1);
    putCount(j - i - 1, out);
    pending = j;
    ++segments;
    i = j;
  }
  if (segments == 0) {
    out->resize(before);
    return false;
  }
  putCount(n - pending, out);
  out->append(reinterpret_cast<const char*>(in + pending), n - pending);
  return true;
}

Status decompressRuns(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                      std::size_t outSize) {
  std::size_t pos = 0;
  std::size_t produced = 0;
  while (produced < outSize) {
    std::uint64_t a;
    if (!getCount(in, n, &pos, &a)) return Status::corrupt(CheckLiteralCount);
    if (a > outSize - produced || a > n - pos) return Status::corrupt(CheckLiteralCount);
    std::memcpy(out + produced, in + pos, a);
    pos += a;
    produced += a;
    if (produced == outSize) break;
    std::uint64_t r;
    if (!getCount(in, n, &pos, &r)) return Status::corrupt(CheckRepeatCount);
    if (r > outSize - produced) return Status::corrupt(CheckRepeatCount);
    if (r > 0) {
      if (produced == 0) return Status::corrupt(CheckRepeatCount);
      std::memset(out + produced, out[produced - 1], r);
      produced += r;
    }
  }
  return Status::success();
}

namespace {

template <class Records>
std::size_t unabridgedOf(const Records& records, bool index) {
  std::size_t total = kPageHeaderSize;
  const std::size_t n = countOf(records);
  for (std::size_t i = 0; i < n; ++i) total += recordCost(bytesOf(records, i).size(), index);
  return total;
}

template <class Records>
void putChildren(std::string* image, const Records& records) {
  auto* p = reinterpret_cast<std::uint8_t*>(image->data());
  if (p[12] == 0) return;
  const std::size_t n = countOf(records);
  for (std::size_t i = 0; i < n; ++i)
    put32(p + kPageHeaderSize + 4 * i, std::uint32_t(childOf(records, i)));
}

template <class Records>
Status buildAll(int level, const Records& records, std::string* image, PageImageInfo* info) {
  const bool index = level > 0;
  const std::size_t count = countOf(records);
  const std::size_t headerSize = kPageHeaderSize + (index ? 4 * count : 0);
  // Scratch buffers kept from page to page (a commit builds many images).
  thread_local std::string packed, compressed;
  packed.clear();
  compressed.clear();
  packAll(records, &packed);
  const std::size_t uncompressed = headerSize + packed.size();
  bool useCompressed = compressRuns(reinterpret_cast<const std::uint8_t*>(packed.data()),
                                    packed.size(), &compressed) &&
                       roundUp(headerSize + compressed.size()) < roundUp(uncompressed);
  const std::size_t stored = useCompressed ? headerSize + compressed.size() : uncompressed;
  const std::size_t rounded = roundUp(stored);
  const std::size_t unabridged = unabridgedOf(records, index);
  if (rounded > kMaxImageSize || uncompressed > 0xFFFF || unabridged > 0xFFFF || count > 0xFFFF)
    return Status::corrupt(CheckImageTooLarge);

  image->assign(rounded, char(kFillByte));
  auto* p = reinterpret_cast<std::uint8_t*>(image->data());
  put32(p, 0);
  put16(p + 4, stored);
  put16(p + 6, uncompressed);
  put16(p + 8, unabridged);
  put16(p + 10, count);
  p[12] = std::uint8_t(level);
  const std::string& body = useCompressed ? compressed : packed;
  std::memcpy(p + headerSize, body.data(), body.size());
  putChildren(image, records);
  if (info) {
    info->storedSize = stored;
    info->uncompressedSize = uncompressed;
    info->unabridgedSize = unabridged;
    info->compressed = useCompressed;
    info->sizeClass = int(rounded / 256);
  }
  return Status::success();
}

// The records' children from the image, and their order, once they are unpacked.
Status childrenAndOrder(const std::uint8_t* image, int level, std::vector<PageEntry>* records) {
  for (std::size_t i = 0; i < records->size(); ++i) {
    PageEntry& e = (*records)[i];
    if (level > 0) {
      if (e.keyLength != e.bytes.size()) return Status::corrupt(CheckIndexEntry);
      e.child = get32(image + kPageHeaderSize + 4 * i);
    }
    if (i > 0 && compareKeys((*records)[i - 1].key(), e.key()) >= 0)
      return Status::corrupt(CheckRecordOrder);
  }
  return Status::success();
}

Status childrenAndOrder(const std::uint8_t* image, int level, PageRecords* records) {
  records->decoded();
  for (std::size_t i = 0; i < records->size(); ++i) {
    if (level > 0) {
      if (records->keyLength(i) != records->length(i)) return Status::corrupt(CheckIndexEntry);
      records->setChild(i, get32(image + kPageHeaderSize + 4 * i));
    }
    if (i > 0 && compareKeys(records->key(i - 1), records->key(i)) >= 0)
      return Status::corrupt(CheckRecordOrder);
  }
  return Status::success();
}

template <class Records, class Sink>
Status parseAll(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset, int* level,
                Records* records, Sink& sink, PageImageInfo* info) {
  if (size < 256 || size % 256 != 0) return Status::corrupt(CheckStoredSize);
  if (get32(image) != homeOffset) return Status::corrupt(CheckPageHeader);
  const std::size_t stored = get16(image + 4);
  const std::size_t uncompressed = get16(image + 6);
  const std::size_t count = get16(image + 10);
  const int lvl = image[12];
  if (roundUp(stored) != size) return Status::corrupt(CheckStoredSize);
  const std::size_t headerSize = kPageHeaderSize + (lvl > 0 ? 4 * count : 0);
  if (stored < headerSize || uncompressed < stored) return Status::corrupt(CheckPageHeader);
  if (count == 0) return Status::corrupt(CheckEmptyPage);

  Status st;
  if (stored < uncompressed) {
    // Decoded as the records are unpacked, straight into them. A page that fails is decoded
    // again the plain way (into a buffer kept for the next time), so that it fails with the
    // first fault of its runs before any fault of its records, as it always has.
    const std::size_t plainSize = uncompressed - headerSize;
    RunBytes source(image + headerSize, stored - headerSize, plainSize);
    st = unpackAt(source, count, sink);
    if (!st.ok()) {
      thread_local std::vector<std::uint8_t> plain;
      if (plain.size() < plainSize) plain.resize(plainSize);
      st = decompressRuns(image + headerSize, stored - headerSize, plain.data(), plainSize);
      if (st.ok()) st = unpackAt(plain.data(), plainSize, count, sink);
    }
  } else {
    st = unpackAt(image + headerSize, uncompressed - headerSize, count, sink);
  }
  if (!st.ok()) return st;
  st = childrenAndOrder(image, lvl, records);
  if (!st.ok()) return st;
  *level = lvl;
  if (info) {
    info->storedSize = stored;
    info->uncompressedSize = uncompressed;
    info->unabridgedSize = get16(image + 8);
    info->compressed = stored < uncompressed;
    info->sizeClass = int(size / 256);
  }
  return Status::success();
}

}  // namespace

namespace {

// Walks the packed records' lengths as unpackAt does, without copying any but the first key;
// false unless they give count records ending where the page ends and the unabridged size.
// firstLength (may be null): the first record's length.
template <class Source>
bool leafKeyOf(Source& in, std::size_t count, std::size_t unabridged, std::string* key,
               std::size_t* firstLength = nullptr) {
  std::size_t total = kPageHeaderSize, len = 0, keyLen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t flags, two[2];
    if (in.left() < 1 || !in.byte(&flags)) return false;
    const std::size_t p = flags & 0x3F;
    if (i == 0 && flags != 0xC0) return false;
    const std::size_t before = len;
    if (flags & 0x80) {
      if (in.left() < 2 || !in.byte(&two[0]) || !in.byte(&two[1])) return false;
      len = get16(two);
    }
    if (flags & 0x40) {
      if (in.left() < 2 || !in.byte(&two[0]) || !in.byte(&two[1])) return false;
      keyLen = get16(two);
    }
    if (keyLen > len || (i > 0 && (p > before || p > len)) || in.left() < len - p) return false;
    if (i == 0) {
      key->resize(keyLen);
      if (!in.copy(key->data(), keyLen) || !in.skip(len - keyLen)) return false;
      if (firstLength) *firstLength = len;
    } else if (!in.skip(len - p)) {
      return false;
    }
    total += len + 5;
  }
  return in.left() == 0 && total == unabridged;
}

// The start of a leaf's first record, which shares nothing with a record before it and gives
// both its lengths.
template <class Source>
bool firstRecordStart(Source& in, std::size_t* length, std::size_t* keyLength) {
  std::uint8_t flags, two[4];
  if (in.left() < 5 || !in.byte(&flags) || flags != 0xC0) return false;
  for (std::uint8_t& b : two)
    if (!in.byte(&b)) return false;
  *length = get16(two);
  *keyLength = get16(two + 2);
  return true;
}

// As firstRecordStart, for the one record of a leaf of `unabridged` bytes: the rest of `in`.
template <class Source>
bool loneRecordStart(Source& in, std::size_t unabridged, std::size_t* length,
                     std::size_t* keyLength) {
  return firstRecordStart(in, length, keyLength) && *keyLength <= *length &&
         in.left() == *length && kPageHeaderSize + *length + 5 == unabridged;
}

// The one record of a leaf walked as leafKeyOf walks it, its first `head` bytes copied.
template <class Source>
bool loneHeadOf(Source& in, std::size_t unabridged, std::size_t head, std::string* out,
                std::size_t* length, std::uint16_t* keyLength) {
  std::size_t len, keyLen;
  if (!loneRecordStart(in, unabridged, &len, &keyLen)) return false;
  const std::size_t n = std::min(head, len);
  out->resize(n);
  if (!in.copy(out->data(), n) || !in.skip(len - n)) return false;
  *length = len;
  *keyLength = std::uint16_t(keyLen);
  return true;
}

// The one record of a leaf walked as leafKeyOf walks it, copied whole to *record (its runs of
// one byte through fill).
template <class Source>
bool loneRecordOf(Source& in, std::size_t unabridged, std::string* record, RunFill* fill,
                  std::uint16_t* keyLength) {
  std::size_t len, keyLen;
  if (!loneRecordStart(in, unabridged, &len, &keyLen)) return false;
  record->resize(len);
  fill->base = record->data();
  if (!in.copy(record->data(), len, fill)) return false;
  *keyLength = std::uint16_t(keyLen);
  return true;
}

// The first record's bytes [from, from + n), as unpackAt would take them.
template <class Source>
bool firstRecordBytes(Source& in, std::size_t from, std::size_t n, char* out) {
  std::size_t len, keyLen;
  if (!firstRecordStart(in, &len, &keyLen)) return false;
  if (from > len || n > len - from || in.left() < len) return false;
  return in.skip(from) && in.copy(out, n);
}

// The header checks of a leaf's image: where it belongs, its sizes and level, a record at least.
bool leafHeader(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset) {
  if (size < 256 || size % 256 != 0 || get32(image) != homeOffset) return false;
  const std::size_t stored = get16(image + 4);
  const std::size_t uncompressed = get16(image + 6);
  const std::size_t count = get16(image + 10);
  if (roundUp(stored) != size || image[12] != 0 || count == 0) return false;
  return stored >= kPageHeaderSize && uncompressed >= stored;
}

// As leafHeader, and the room after the stored bytes filled as this writer fills it.
bool filledLeaf(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset) {
  if (!leafHeader(image, size, homeOffset)) return false;
  for (std::size_t i = get16(image + 4); i < size; ++i)
    if (image[i] != kFillByte) return false;
  return true;
}

// `read` given the records of an image whose sizes were checked, run-length coded or plain.
template <class Read>
bool readRecords(const std::uint8_t* image, Read read) {
  const std::size_t stored = get16(image + 4);
  const std::size_t uncompressed = get16(image + 6);
  const std::uint8_t* records = image + kPageHeaderSize;
  if (stored < uncompressed) {
    RunBytes in(records, stored - kPageHeaderSize, uncompressed - kPageHeaderSize);
    return read(in);
  }
  PlainBytes in(records, uncompressed - kPageHeaderSize);
  return read(in);
}

}  // namespace

bool loneRecordHead(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                    std::size_t head, std::string* out, std::size_t* length,
                    std::uint16_t* keyLength) {
  if (!filledLeaf(image, size, homeOffset) || get16(image + 10) != 1) return false;
  const std::size_t unabridged = get16(image + 8);
  return readRecords(image, [&](auto& in) {
    return loneHeadOf(in, unabridged, head, out, length, keyLength);
  });
}

bool leafFirstKey(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                  std::string* key) {
  if (!filledLeaf(image, size, homeOffset)) return false;
  const std::size_t unabridged = get16(image + 8);
  const std::size_t count = get16(image + 10);
  return readRecords(image, [&](auto& in) { return leafKeyOf(in, count, unabridged, key); });
}

bool leafFirstRecord(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                     std::string* key, std::size_t* length) {
  if (!leafHeader(image, size, homeOffset)) return false;
  const std::size_t unabridged = get16(image + 8);
  const std::size_t count = get16(image + 10);
  return readRecords(image,
                     [&](auto& in) { return leafKeyOf(in, count, unabridged, key, length); });
}

bool leafLoneRecord(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                    RecordScratch* record, std::uint16_t* keyLength) {
  if (!leafHeader(image, size, homeOffset) || get16(image + 10) != 1) return false;
  const std::size_t unabridged = get16(image + 8);
  // The runs of this decoding alone are noted: one that fails leaves only runs it wrote whole.
  record->before_.swap(record->runs_);
  record->runs_.clear();
  RunFill fill{record->before_, record->runs_};
  return readRecords(image, [&](auto& in) {
    return loneRecordOf(in, unabridged, &record->bytes_, &fill, keyLength);
  });
}

bool copyFirstRecord(const std::uint8_t* image, std::size_t from, std::size_t n, char* out) {
  const std::size_t stored = get16(image + 4);
  const std::size_t uncompressed = get16(image + 6);
  if (image[12] != 0 || stored < kPageHeaderSize || uncompressed < stored) return false;
  return readRecords(image, [&](auto& in) { return firstRecordBytes(in, from, n, out); });
}

std::size_t unabridgedSize(const std::vector<PageEntry>& records, bool index) {
  return unabridgedOf(records, index);
}

std::size_t unabridgedSize(const PageRecords& records, bool index) {
  return unabridgedOf(records, index);
}

Status buildImage(int level, const std::vector<PageEntry>& records, std::string* image,
                  PageImageInfo* info) {
  return buildAll(level, records, image, info);
}

Status buildImage(int level, const PageRecords& records, std::string* image,
                  PageImageInfo* info) {
  return buildAll(level, records, image, info);
}

Status buildLeafImage(std::string_view record, std::uint16_t keyLength, std::string* image,
                      PageImageInfo* info) {
  return buildAll(0, OneRecord{record, keyLength}, image, info);
}

void setImageOffset(std::string* image, std::uint32_t offset) {
  put32(reinterpret_cast<std::uint8_t*>(image->data()), offset);
}

void setImageChildren(std::string* image, const std::vector<PageEntry>& records) {
  putChildren(image, records);
}

void setImageChildren(std::string* image, const PageRecords& records) {
  putChildren(image, records);
}

Status parseImage(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset, int* level,
                  std::vector<PageEntry>* records, PageImageInfo* info) {
  EntrySink sink(records, 0);
  return parseAll(image, size, homeOffset, level, records, sink, info);
}

Status parseImage(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset, int* level,
                  PageRecords* records, PageImageInfo* info) {
  RecordsSink sink(records);
  return parseAll(image, size, homeOffset, level, records, sink, info);
}

}  // namespace store
