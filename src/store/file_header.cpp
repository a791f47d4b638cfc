/*
 * Converts the 512-byte file header to and from its in-memory form and answers questions about the
 * page regions it describes. decode() accepts a header only when its regions and journal bounds
 * fit together, and dataEnd() and classOf() rely on that order. readDiskHeader() decodes only
 * after a full read.
 */
#include "store/file_header.h"

#include <cstring>

#include "store/little_endian.h"

namespace store {

std::uint64_t FileHeader::dataEnd() const {
  // Regions ascend by class, so the first non-empty one from the top ends last. If it ends at page
  // number 10, the result is 10 * 256 + 512 = 3072.
  for (int c = kClasses; c >= 1; --c)
    if (start[c] != end[c]) return std::uint64_t(end[c]) * kUnit + kHeaderSize;
  return kHeaderSize;
}

int FileHeader::classOf(std::uint32_t p) const {
  for (int c = 1; c <= kClasses; ++c)
    if (start[c] <= p && p < end[c]) return (p - start[c]) % std::uint32_t(c) == 0 ? c : 0;
  return 0;
}

std::uint32_t FileHeader::lastIssued() const {
  return (std::uint32_t(lastNumber[0]) << 24) | (std::uint32_t(lastNumber[1]) << 16) |
         (std::uint32_t(lastNumber[2]) << 8) | lastNumber[3];
}

void FileHeader::encode(std::uint8_t out[kHeaderSize]) const {
  std::memset(out, 0, kHeaderSize);
  put32(out + 0x00, 0);
  put16(out + 0x04, kHeaderSize);
  put32(out + 0x06, journalStart);
  put32(out + 0x0A, journalEnd);
  std::memcpy(out + 0x0E, kMagic, 4);
  std::memcpy(out + 0x14, lastNumber, 4);
  put32(out + 0x18, changeCounter);
  put32(out + 0x1C, std::uint32_t(root));
  for (int c = 0; c <= kClasses; ++c) {
    put32(out + 0x20 + 4 * c, start[c]);
    put32(out + 0x110 + 4 * c, end[c]);
  }
}

Status FileHeader::decode(const std::uint8_t in[kHeaderSize], FileHeader* out) {
  if (std::memcmp(in + 0x0E, kMagic, 4) != 0) return Status::error(InvalidDataFile);
  if (get32(in) != 0 || get16(in + 4) != kHeaderSize) return Status::corrupt(CheckHeaderFields);
  FileHeader h;
  h.journalStart = get32(in + 0x06);
  h.journalEnd = get32(in + 0x0A);
  std::memcpy(h.lastNumber, in + 0x14, 4);
  h.changeCounter = get32(in + 0x18);
  h.root = get32(in + 0x1C);
  for (int c = 1; c <= kClasses; ++c) {
    h.start[c] = get32(in + 0x20 + 4 * c);
    h.end[c] = get32(in + 0x110 + 4 * c);
  }
  // The highest region end whose byte offset, header included, still fits in 32 bits.
  constexpr std::uint32_t kMaxUnits = (0xFFFFFFFFu - kHeaderSize) / kUnit;
  for (int c = 1; c <= kClasses; ++c) {
    if (h.end[c] < h.start[c] || (h.end[c] - h.start[c]) % std::uint32_t(c) != 0 ||
        h.end[c] > kMaxUnits || (c >= 2 && h.end[c - 1] > h.start[c]))
      return Status::corrupt(CheckHeaderRegions);
  }
  // dataEnd() may be asked only now, after the loop has shown that the regions are in order.
  if (h.journalStart < h.dataEnd() || h.journalEnd < h.journalStart ||
      (h.journalEnd - h.journalStart) % kUnit != 0)
    return Status::corrupt(CheckHeaderFields);
  *out = h;
  return Status::success();
}

DiskHeader readDiskHeader(File& file) {
  DiskHeader d;
  std::uint8_t buf[kHeaderSize];
  d.readError = file.read(0, buf, kHeaderSize, &d.bytes);
  if (d.complete()) d.decoded = FileHeader::decode(buf, &d.header);
  return d;
}

}  // namespace store
