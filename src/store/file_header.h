#pragma once
// The header of a catalogue file: its layout, its encoding, and the one way the engine reads it
// from offset 0.

#include <cstddef>
#include <cstdint>

#include "store/file_io.h"
#include "store/store_error.h"

namespace store {

inline constexpr std::uint32_t kHeaderSize = 0x200;
inline constexpr std::uint32_t kUnit = 256;
inline constexpr int kClasses = 59;

// The file header, 512 bytes at offset 0 (all little-endian except the number counter).
//
//   Offset  Width       Meaning
//   0x000   u32         own position: 0
//   0x004   u16         own size: 0x200
//   0x006   u32         journal start (= data end when no commit is pending)
//   0x00A   u32         journal end (= journal start when no journal is pending)
//   0x00E   4 bytes     magic "qUiL"
//   0x012   2 bytes     reserved, written 0
//   0x014   u32 BE      last issued number (tables and records share it)
//   0x018   u32         change counter (grows with every commit)
//   0x01C   u32         page number of the root
//   0x020   60 x u32    region start per size class (entry 0 unused, 0)
//   0x110   60 x u32    region end per size class (entry 0 unused, 0)
//
// Page P lies at offset P * 256 + 0x200; region c holds pages of c * 256 bytes at page numbers
// start[c], start[c] + c, ... < end[c] (dense); regions follow in class order without overlap.
struct FileHeader {
  std::uint32_t journalStart = kHeaderSize;
  std::uint32_t journalEnd = kHeaderSize;
  std::uint8_t lastNumber[4] = {0, 0, 0, 0};  // big-endian, as stored
  std::uint32_t changeCounter = 0;
  std::int64_t root = 0;  // in memory a temporary (negative) number until the first commit
  std::uint32_t start[kClasses + 1] = {};
  std::uint32_t end[kClasses + 1] = {};

  static constexpr char kMagic[4] = {'q', 'U', 'i', 'L'};

  // Offset of the first byte after the highest non-empty region (0x200 when all are empty).
  std::uint64_t dataEnd() const;
  // The class whose region holds page number p, or 0 when none does.
  int classOf(std::uint32_t p) const;
  bool journalPending() const { return journalStart != journalEnd; }
  std::uint32_t lastIssued() const;

  void encode(std::uint8_t out[kHeaderSize]) const;
  // Decodes 512 bytes. InvalidDataFile (36) without the magic; 90 when the fields are impossible
  // (own position or size, region tables, journal bounds).
  static Status decode(const std::uint8_t in[kHeaderSize], FileHeader* out);
};

// The header at offset 0 as the file holds it. Every reader of the header (opening, each access,
// applying or settling a journal, truncating, the verifier) goes through readDiskHeader() and
// draws its own conclusion from what it found.
struct DiskHeader {
  Status readError;       // the file's error when the read failed
  std::size_t bytes = 0;  // how many of the 512 bytes the file holds (0: an empty file)
  Status decoded;         // FileHeader::decode() of them, when all 512 were read
  FileHeader header;      // the decoded header, when valid()

  bool complete() const { return readError.ok() && bytes == kHeaderSize; }
  bool valid() const { return complete() && decoded.ok(); }
};
DiskHeader readDiskHeader(File& file);

}  // namespace store
