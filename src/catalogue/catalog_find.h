#pragma once
// Find: the find box and the search of the catalogue window's find command. The command itself,
// the results tab and the marking of the text in the entry fields are routines of the window
// (catalog_window.h); this header holds what they share with the tests.
//
//   GETFINDSTRING()   the find box "Find Matching Entries": FINDSTRING (up to 20 characters) and
//                     IGNORECASE; Cancel (or the close box) leaves FINDSTRING blank
//   FindText          the search of one record: the text anywhere in the record taken as one run
//                     of its 14422 bytes, every field at its full width in record order (so a
//                     text may run from the end of one field into the next), the long texts
//                     included, with the bytes of the number and date fields (the value, the
//                     deleted mark, the created and changed stamps, the sort-by-stars byte)
//                     taken as blanks: they are numbers, not text, and their bytes read as
//                     letters would match texts the entry does not hold.

#include "frame/records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace catalogue {

void GETFINDSTRING();

namespace detail {
// The ways the search can pass over a record's bytes: one at a time, 16 at a time (every x86-64
// processor), 32 at a time (those with AVX2). FindText takes the fastest the processor has;
// the tests try each one it has.
enum class Scan { Plain, Sse2, Avx2 };
bool scanAvailable(Scan scan);
Scan fastestScan();
}  // namespace detail

class FindText {
public:
  // `text` is searched without its trailing blanks; with `ignoreCase` both it and every record
  // are taken in upper case (frame::upperCp1252).
  FindText(std::string_view text, bool ignoreCase);

  bool empty() const { return text_.empty(); }
  std::size_t length() const { return text_.size(); }
  // Whether the text occurs in `record` as described above.
  bool in(const frame::MovRecord& record) const;
  // The same for a record's 14422 bytes in record buffer form (as a walk shows them).
  bool in(std::span<const std::uint8_t> record) const;
  bool in(std::span<const std::uint8_t> record, detail::Scan scan) const;
  // The 1-based position of the text's first occurrence in `shown` (a field's text as its
  // control shows it), 0 when it does not occur.
  std::size_t positionIn(std::string_view shown) const;

private:
  // Whether the text stands at `start` of the record's run.
  bool at(const unsigned char* run, std::size_t start) const;

  std::string text_;
  bool ignoreCase_;
  // The scan looks for the text's first non-blank character (at `lead_` in the text) in both of
  // its cases, and tries the text at each place found.
  std::size_t lead_ = 0;
  unsigned char leadUpper_ = 0;
  unsigned char leadOther_ = 0;
};

// The byte ranges of the catalogue record that hold numbers or dates rather than text.
struct ByteRange {
  std::size_t offset;
  std::size_t length;
};
const std::array<ByteRange, 4>& numberFieldBytes();

}  // namespace catalogue
