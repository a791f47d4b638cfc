#pragma once
// What kind of text a comma-separated file holds, decided before an import creates anything, and
// the reading of a UTF-8 file in the catalogue's code page.
//
//   - A file that holds a NUL byte anywhere, or another control byte (below 32, other than tab,
//     line feed, carriage return and Ctrl-Z) outside quotes, is no text at all: a picture, a
//     program, a packed archive. It is refused.
//   - A file that starts with the UTF-8 byte-order mark (EF BB BF), or that is valid UTF-8 and
//     holds at least one multi-byte sequence, is UTF-8 (what Python, LibreOffice on Linux and
//     most tools write). It is read through Utf8ToCodePage: characters of Windows-1252 become its
//     bytes, every other character (and every byte that is no valid UTF-8) one "?", counted.
//   - Every other file is read byte for byte, as the program's own exports always are.

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/file_io.h"
#include "store/store_error.h"

namespace exchange {

enum class CsvTextKind : std::uint8_t {
  Empty,     // no bytes at all
  NotText,   // NUL or other control bytes: refused
  CodePage,  // read byte for byte
  Utf8,      // read through Utf8ToCodePage
};

struct CsvTextInspection {
  CsvTextKind kind = CsvTextKind::Empty;
  bool byteOrderMark = false;  // UTF-8 that starts with EF BB BF (skipped when read)
  std::uint64_t offset = 0;    // NotText: where the first byte that text never holds stands
};

// Reads the whole file once. A failure to open or read it is returned as the engine reports it.
store::Status inspectCsvText(store::FileSystem& files, const std::string& path,
                             CsvTextInspection* out);

// Turns UTF-8 bytes, given in pieces of any size, into Windows-1252 bytes.
class Utf8ToCodePage {
public:
  // Appends the converted bytes of `in` to `out`. A sequence cut at the end of a piece is
  // finished by the next one.
  void convert(const std::uint8_t* in, std::size_t n, std::string& out);
  // Ends the input: an unfinished sequence becomes "?".
  void finish(std::string& out);
  // Characters that Windows-1252 cannot hold, and bytes that were no UTF-8, each given as "?".
  std::uint64_t notHeld() const { return notHeld_; }

private:
  void put(char32_t c, std::string& out);
  char32_t code_ = 0;
  int pending_ = 0;  // continuation bytes still expected
  int length_ = 0;   // bytes of the sequence so far
  std::uint64_t notHeld_ = 0;
};

}  // namespace exchange
