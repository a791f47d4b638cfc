#pragma once
// The comma-separated file FILMCSV: one line per catalogue record, the record's 31 values in
// the order of its declared layout (frame/catalogue_layout.h; its two groups CREATED and CHANGED
// give no value of their own).
//
// File bytes
//   - no header line, no byte-order mark, no trailer; text byte for byte in the record's code page;
//   - values separated by one comma (44), every record ended by 13 10, the last one included;
//   - text values always in double quotes, a quote inside doubled, trailing blanks removed
//     (an all-blank field is ‹""›); commas, 13 and 10 inside the quotes belong to the value;
//   - BYTE and LONG fields as plain decimal integers, the packed decimal VALUE as
//     [-]digits.dd (‹0.00›, ‹12.50›, ‹-3.75›), never quoted;
//   - when reading, a byte 26 (Ctrl-Z) where a record or value would go on ends the data, and so
//     does the end of the file;
//   - when reading, a bare 10 outside quotes ends a record just as 13 10 does (the line ends of
//     files saved on Linux); the writer always ends records with 13 10.
// The fixed settings of this layer (never changed by the program): field delimiter 44, quote 34,
// always quote on, end of record 13 10, end of record inside quotes on, Ctrl-Z is end of data on.
//
// Reading is forgiving, as spreadsheets need: unquoted text, missing values (blank or 0), extra
// values (ignored), over-long values (cut to the field's width), numbers in any strtod-like form.
//
// Failures are values (store::Status, the engine's), never exceptions; see CsvFile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange_core/csv_text.h"
#include "frame/catalogue_layout.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace exchange {

// Size of the catalogue record, and so of the FILMCSV record buffer (a copy of its layout).
inline constexpr std::size_t kCsvRecordSize = frame::kCatalogueRecordLength;
inline constexpr std::size_t kCsvValueCount = frame::kCatalogueValueCount;

enum class CsvValueKind : std::uint8_t {
  Text,     // STRING(width), blank padded
  Byte,     // unsigned 8-bit
  Long,     // signed 32-bit, little-endian
  Decimal,  // DECIMAL(7,2), packed: sign half-byte then seven digits
};

struct CsvFieldLayout {
  CsvValueKind kind;
  std::uint16_t offset;   // in the record buffer
  std::uint16_t width;    // bytes in the record buffer
  std::string_view name;  // the field's declared name, without the prefix ("TITLE")
};

namespace detail {
constexpr std::array<CsvFieldLayout, kCsvValueCount> csvFieldsOf(
  const decltype(frame::kCatalogueLayout)& layout) {
  std::array<CsvFieldLayout, kCsvValueCount> values{};
  std::size_t n = 0;
  for (const frame::FieldLayout& f : layout) {
    CsvValueKind kind = CsvValueKind::Text;
    switch (f.type) {
    case store::FieldType::Group: continue;  // its members give the values
    case store::FieldType::Byte: kind = CsvValueKind::Byte; break;
    case store::FieldType::Long: kind = CsvValueKind::Long; break;
    case store::FieldType::Decimal: kind = CsvValueKind::Decimal; break;
    case store::FieldType::String: kind = CsvValueKind::Text; break;
    default: throw "the line has no form for this field type";
    }
    values[n++] = {kind, f.offset, f.width, f.name};
  }
  return values;
}
}  // namespace detail

// The 31 values of a line, in file order, with their places in the record buffer: every field
// of the catalogue's layout but the groups.
inline constexpr std::array<CsvFieldLayout, kCsvValueCount> kCsvFields =
  detail::csvFieldsOf(frame::kCatalogueLayout);

using CsvRecordBytes = std::span<std::byte, kCsvRecordSize>;
using ConstCsvRecordBytes = std::span<const std::byte, kCsvRecordSize>;

// Clears a record buffer: text fields to blanks, numbers to 0.
void clearCsvRecord(CsvRecordBytes record);

// Appends one record line, with its closing 13 10, to out.
void appendCsvLine(ConstCsvRecordBytes record, std::string& out);

// The read side's memory buffer over any byte source. `source` fills up to n bytes and returns
// how many (0 at the end, -1 on a read failure). The buffer never holds more than its capacity,
// whatever the size of the file.
class CsvReadBuffer {
public:
  using Source = std::function<long(std::byte* into, std::size_t n)>;
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;  // at least two record sizes
  explicit CsvReadBuffer(Source source, std::size_t capacity = kDefaultCapacity);

  // The byte `ahead` places past the read position (0 or 1), -1 at the end of the data.
  int peek(std::size_t ahead = 0);
  void skip(std::size_t n = 1) { pos_ += n; }
  // The bytes buffered from the read position on: at least one, unless at the end of the data
  // (or after a failure). A reader takes a run of them at once and skips what it took.
  std::span<const std::byte> buffered();
  bool failed() const { return failed_; }
  void reset();  // drop what is buffered (after the source was repositioned)
  // The bytes of the source read past so far (taken from it and no longer buffered), since the
  // buffer was made or reset.
  std::uint64_t position() const { return taken_ - (end_ - pos_); }

private:
  bool fill(std::size_t want);
  Source source_;
  std::vector<std::byte> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t taken_ = 0;  // bytes the source handed over
  bool atEnd_ = false;
  bool failed_ = false;
};

// What reading made of the file beyond its records, for the closing account of an import.
struct CsvReadStats {
  std::int64_t cut = 0;  // values cut or clamped to fit their fields
};

// Reads the next record line into `record` (cleared first). 0, or 33 at the end of the data
// (nothing changed then), or 5 when the source fails. With `lineFeedBreaks` a line break inside quotes that comes as a bare 10 (as
// spreadsheets write them) is stored as 13 10, the program's own line break; without it every
// byte of a value is kept as it stands (the format's lossless reading). CsvFile reads with it.
int readCsvRecord(CsvReadBuffer& in, CsvRecordBytes record, CsvReadStats* stats = nullptr,
                  bool lineFeedBreaks = false);

// The file FILMCSV on disk, named by a path of up to 259 characters (trailing blanks ignored).
// One direction per run: create, open, append..., close; or open, setFirst, next..., close.
//
// The file goes through the engine's file interface (store/file_io.h), as the catalogue files
// do: one sharing rule between every handle of the process (and other processes of the
// program), one set of error numbers, and the fault-injecting file system in tests. Failures
// are Status values: 2 "File Not Found", 3 "Path Not Found", 5 "Access Denied" (also a short
// write or a wrong direction), 33 at the end of the data, 45 "Invalid Filename", and 90 with the
// errno for any other failure of the system (a full disk, an I/O error).
class CsvFile {
public:
  explicit CsvFile(store::FileSystem& files = store::posixFileSystem()) : files_(files) {}
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  // The physical name used by create and open (the file-name variable of the declaration).
  void setName(std::string_view name);
  const std::string& name() const { return name_; }

  // Makes the file empty, creating it when missing. The file is not left open. A file that
  // another handle holds open is not emptied under it (5).
  store::Status create();
  // Access mode byte: low four bits 0 read, 1 write, 2 read and write; high four bits the sharing
  // (0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40 deny none). The program uses 0x22.
  store::Status open(std::uint8_t mode = 0x22);
  // Writes out the buffer and closes; closing a file that is not open does nothing.
  store::Status close();
  // Writes out the batch buffer.
  store::Status flush();
  bool isOpen() const { return file_ != nullptr; }

  // Batch mode: appends collect in memory until flush or close.
  void stream() { batch_ = true; }

  // Reads the file as UTF-8 text (csv_text.h), converted to the record's code page on the way
  // in; a byte-order mark at its start is passed over. Set after open.
  void readUtf8() { utf8_ = true; }
  // Starts reading at the first record.
  void setFirst();
  // Reads the next record into the buffer: 0, 33 at the end of the data, or the read's failure.
  store::Status next(CsvRecordBytes record);
  // Appends the buffer as a record at the end of the file: 0, or the write's failure.
  store::Status append(ConstCsvRecordBytes record);

  // Since open: values cut or clamped, and (UTF-8) characters the code page cannot hold, each
  // read as "?".
  const CsvReadStats& readStats() const { return stats_; }
  std::uint64_t notHeld() const { return decoder_.notHeld(); }
  // The bytes of the file's text read past since open or setFirst (of a UTF-8 file, in the code
  // page): a record's line is the difference before and after its next().
  std::uint64_t position() const { return reader_ ? reader_->position() : 0; }

private:
  store::Status writeOut(const char* data, std::size_t n);
  long readRaw(std::byte* into, std::size_t n);
  long readConverted(std::byte* into, std::size_t n);
  store::FileSystem& files_;
  std::string name_;
  std::unique_ptr<store::File> file_;
  std::uint8_t mode_ = 0;
  bool batch_ = false;
  std::uint64_t readOffset_ = 0;
  store::Status readFailure_;  // the failure that stopped the reader
  std::string writeBuffer_;
  std::unique_ptr<CsvReadBuffer> reader_;
  CsvReadStats stats_;
  bool utf8_ = false;
  Utf8ToCodePage decoder_;
  std::string converted_;  // converted bytes not yet taken by the reader
  std::size_t convertedAt_ = 0;
  bool rawEnded_ = false;
};

}  // namespace exchange
