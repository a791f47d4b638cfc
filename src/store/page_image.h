#pragma once
// Page images: how the records of one page become the bytes stored in the file, and back.
// Pure functions on bytes; the page store decides where images go.
//
// A page image of class c occupies c * 256 bytes:
//
//   Offset        Width    Meaning
//   0             u32      own file offset (page number * 256 + 0x200)
//   4             u16      stored size: bytes used, header included (compressed size if so)
//   6             u16      uncompressed size, header and child numbers included
//   8             u16      unabridged size: 13 + sum(record length + 5) (+ 4 per record on an
//                          index page): the size without prefix sharing and compression
//   10            u16      record count n
//   12            u8       level: 0 leaf, k index page k levels above the leaves
//   13            n x u32  index pages only: child page numbers in record order
//   13 (+4n)      ...      the n packed records, plain or run-length compressed
//   stored size   ...      fill to c * 256 bytes, every byte 0xB0
//
// The header and child numbers are never compressed. The packed records are stored compressed
// only when that makes the rounded stored size strictly smaller.
//
// A packed record (records follow each other in key order):
//
//   Part        Width   Present when   Meaning
//   flags       u8      always         0x80: length follows; 0x40: key length follows;
//                                      bits 0-5: p, bytes taken over from the previous record
//   length      u16     0x80           L; otherwise the previous record's length
//   key length  u16     0x40           K; otherwise the previous record's key length
//   bytes       L - p   always         the record from position p on
//
// The writer sets 0x80 exactly when L differs from the previous length (always on the first
// record), 0x40 exactly when K differs (always on the first), and p = the common prefix with the
// previous record counted up to min(63, L, previous L). So the first record's flags are 0xC0.
//
// Run-length compression: counts are little-endian base-128 (7 bits a byte, bit 7 on every byte
// but the last). The area is a sequence of segments: literal count a, a literal bytes, repeat
// count r (the last literal byte r more times). The encoder turns every run of 4 or more equal
// bytes into a segment whose literals end with the run's first byte, and ends with a final literal
// count (possibly 0) and the bytes still pending; without any run it does not compress at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/page_records.h"
#include "store/store_error.h"

namespace store {

inline constexpr std::size_t kPageHeaderSize = 13;
inline constexpr std::size_t kMaxImageSize = 0x3B00;  // 59 * 256
inline constexpr std::uint8_t kFillByte = 0xB0;

// A record of a page as an entry of its own (the verifier's form, and the tests'; the page store
// holds its pages' records as PageRecords).
struct PageEntry {
  std::string bytes;            // the whole record (key then data)
  std::uint16_t keyLength = 0;  // bytes.size() for index entries
  std::int64_t child = 0;       // index pages: the child's page number (negative: temporary)

  std::string_view key() const { return std::string_view(bytes).substr(0, keyLength); }
};

// Orders keys as the file does: unsigned bytes, shorter first on a common prefix. <0, 0, >0.
int compareKeys(std::string_view a, std::string_view b);

// Appends the packed form of records to out.
void packRecords(const std::vector<PageEntry>& records, std::string* out);
void packRecords(const PageRecords& records, std::string* out);
// Unpacks count records from in[0, size); the last must end exactly at size.
// Errors: CheckFirstRecordFlags, CheckPackedRecord, CheckKeyLength, CheckRecordsEnd.
Status unpackRecords(const std::uint8_t* in, std::size_t size, std::size_t count,
                     std::vector<PageEntry>* out);

// Appends the compressed form of in[0, n) to out and returns true, or returns false (out
// unchanged) when the sequence has no run of four equal bytes.
bool compressRuns(const std::uint8_t* in, std::size_t n, std::string* out);
// Decodes in[0, n) into exactly outSize bytes at out.
// Errors: CheckLiteralCount (also input ending early), CheckRepeatCount.
Status decompressRuns(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                      std::size_t outSize);

// Writes a base-128 count (exposed for tests).
void putCount(std::uint64_t v, std::string* out);

// The unabridged size of a page holding these records.
std::size_t unabridgedSize(const std::vector<PageEntry>& records, bool index);
std::size_t unabridgedSize(const PageRecords& records, bool index);
inline std::size_t recordCost(std::size_t length, bool index) { return length + (index ? 9 : 5); }

struct PageImageInfo {
  std::size_t storedSize = 0;
  std::size_t uncompressedSize = 0;
  std::size_t unabridgedSize = 0;
  bool compressed = false;
  int sizeClass = 0;  // rounded stored size / 256
};

// Builds the image of a page: the rounded stored size in bytes, own offset 0 (set with
// setImageOffset before writing), child numbers from the entries (negative numbers are written
// as they are; setImageChildren rewrites them). Error: CheckImageTooLarge.
Status buildImage(int level, const std::vector<PageEntry>& records, std::string* image,
                  PageImageInfo* info = nullptr);
Status buildImage(int level, const PageRecords& records, std::string* image,
                  PageImageInfo* info = nullptr);
// The image of a leaf holding the one record given (the same bytes as buildImage's of a page
// holding it), made from where the caller holds it.
Status buildLeafImage(std::string_view record, std::uint16_t keyLength, std::string* image,
                      PageImageInfo* info = nullptr);
void setImageOffset(std::string* image, std::uint32_t offset);
void setImageChildren(std::string* image, const std::vector<PageEntry>& records);
void setImageChildren(std::string* image, const PageRecords& records);

// Whether an image (at homeOffset) is a leaf whose packed records, walked by their lengths,
// end where it ends and give its unabridged size, filled as buildImage fills it; *key gets its
// first record's key, the only bytes copied. false says nothing of the page: parseImage tells
// what it holds.
bool leafFirstKey(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                  std::string* key);
// The head of a leaf image (at homeOffset) that holds one record: as leafFirstKey checks it, and
// then its record's first `head` bytes (all of them when it is shorter) go to *out, with its
// length and key length; the rest of its bytes are walked by their counts, not written. false
// says nothing of the page (another number of records, or not packed as buildImage packs).
bool loneRecordHead(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                    std::size_t head, std::string* out, std::size_t* length,
                    std::uint16_t* keyLength);
// As leafFirstKey, whatever the fill after the stored size (which no reader reads); *length
// gets the first record's length. An image of one record that it accepts decodes (parseImage)
// without a fault: it checks all that parseImage checks but the order of several records.
bool leafFirstRecord(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                     std::string* key, std::size_t* length);

// Where a read that looks at every byte of each record decodes one record after another
// (leafLoneRecord): the record decoded last, and the runs of one repeated byte that its decoding
// wrote, which still hold that byte. Nothing but the decoding writes into it, so that the next
// decoding writes of each run only the bytes that differ from what stands there (the blanks of
// one catalogue entry are mostly where the last one had them).
class RecordScratch {
public:
  const std::string& bytes() const { return bytes_; }

  // Bytes [from, to) of the record all `byte`.
  struct Run {
    std::size_t from, to;
    char byte;
  };

private:
  friend bool leafLoneRecord(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                             RecordScratch* record, std::uint16_t* keyLength);
  std::string bytes_;
  // The runs in ascending order, apart; before_: the last decoding's, while the next one runs.
  std::vector<Run> runs_, before_;
};

// As leafFirstRecord for a leaf of one record, its record decoded whole into *record in the same
// pass, with its key length (for a read that needs every byte of it: checked and decoded once).
// false as for leafFirstRecord, or when the leaf holds more than one record; *record then holds
// anything.
bool leafLoneRecord(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset,
                    RecordScratch* record, std::uint16_t* keyLength);

// Copies bytes [from, from + n) of the first record of a leaf image that leafFirstRecord
// accepted to out, decoding on the way only the bytes before them (a record read once, straight
// to where it goes). false when the image does not hold them.
bool copyFirstRecord(const std::uint8_t* image, std::size_t from, std::size_t n, char* out);

// Reads an image of size bytes (the class's size) that should stand at homeOffset.
// Errors: CheckPageHeader, CheckStoredSize, the decoding and unpacking checks, CheckEmptyPage,
// CheckRecordOrder, CheckIndexEntry.
Status parseImage(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset, int* level,
                  std::vector<PageEntry>* records, PageImageInfo* info = nullptr);
// As above, into a page's records: what they held is replaced, their buffer's room reused.
Status parseImage(const std::uint8_t* image, std::size_t size, std::uint32_t homeOffset, int* level,
                  PageRecords* records, PageImageInfo* info = nullptr);

}  // namespace store
