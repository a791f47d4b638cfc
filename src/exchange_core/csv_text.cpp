#include "exchange_core/csv_text.h"

#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <vector>

#include "frame/codepage.h"

namespace exchange {
namespace {

bool controlByte(std::uint8_t b) { return b < 32 && b != 9 && b != 10 && b != 13 && b != 26; }

// Bytes that change nothing but the quote state (printable ASCII, tab, line feed, carriage
// return; quotes) are passed over sixteen at a time where the processor has SSE2: a block of
// them only turns the quote state over once for each quote it holds. Returns the bytes passed
// over from `at` (a multiple of 16), updating `quoted`.
std::size_t passPlainBlocks(const std::uint8_t* p, std::size_t at, std::size_t n, bool* quoted) {
  std::size_t i = at;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(32);
  const __m128i tab = _mm_set1_epi8(9);
  const __m128i lineFeed = _mm_set1_epi8(10);
  const __m128i carriageReturn = _mm_set1_epi8(13);
  const __m128i quote = _mm_set1_epi8('"');
  unsigned quotes = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Below 32 as signed bytes: the control bytes and every byte of 128 or more.
    const __m128i low = _mm_cmplt_epi8(v, space);
    const __m128i allowed =
      _mm_or_si128(_mm_cmpeq_epi8(v, tab),
                   _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)));
    if (_mm_movemask_epi8(_mm_andnot_si128(allowed, low)) != 0) break;
    quotes += unsigned(__builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))));
  }
  if (quotes & 1) *quoted = !*quoted;
#else
  (void)p, (void)n, (void)quoted;
#endif
  return i - at;
}

// The Unicode characters of Windows-1252's bytes 0x80 to 0x9F, from the program's own table of
// the code page (0 where the code page holds none).
const std::array<char32_t, 32>& highCharacters() {
  static const std::array<char32_t, 32> table = [] {
    std::array<char32_t, 32> t{};
    for (int b = 0x80; b < 0xA0; ++b) {
      const std::string utf8 = frame::cp1252ToUtf8(std::string(1, char(b)));
      const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
      char32_t c = 0;
      if (utf8.size() == 2)
        c = char32_t(((u[0] & 0x1F) << 6) | (u[1] & 0x3F));
      else if (utf8.size() == 3)
        c = char32_t(((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
      // The five bytes the code page leaves undefined read as the control characters of the
      // same number; they are no character a UTF-8 file means by them.
      t[std::size_t(b - 0x80)] = c >= 0x100 ? c : 0;
    }
    return t;
  }();
  return table;
}

}  // namespace

void Utf8ToCodePage::put(char32_t c, std::string& out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out.push_back(char(c));
    return;
  }
  const auto& high = highCharacters();
  for (std::size_t i = 0; i < high.size(); ++i) {
    if (high[i] == c) {
      out.push_back(char(0x80 + i));
      return;
    }
  }
  out.push_back('?');
  ++notHeld_;
}

void Utf8ToCodePage::convert(const std::uint8_t* in, std::size_t n, std::string& out) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = in[i];
    if (pending_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_ = (code_ << 6) | (b & 0x3F);
        ++length_;
        if (--pending_ == 0) {
          // Overlong forms, surrogates and values beyond Unicode are no characters.
          const bool valid =
            !(length_ == 2 && code_ < 0x80) &&
            !(length_ == 3 && (code_ < 0x800 || (code_ >= 0xD800 && code_ < 0xE000))) &&
            !(length_ == 4 && (code_ < 0x10000 || code_ > 0x10FFFF));
          if (valid) {
            put(code_, out);
          } else {
            out.push_back('?');
            ++notHeld_;
          }
        }
        continue;
      }
      // A sequence cut short: one "?" for it, and the byte is read afresh.
      out.push_back('?');
      ++notHeld_;
      pending_ = 0;
    }
    if (b < 0x80) {
      out.push_back(char(b));
    } else if ((b & 0xE0) == 0xC0) {
      code_ = b & 0x1F, pending_ = 1, length_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      code_ = b & 0x0F, pending_ = 2, length_ = 1;
    } else if ((b & 0xF8) == 0xF0) {
      code_ = b & 0x07, pending_ = 3, length_ = 1;
    } else {
      out.push_back('?');
      ++notHeld_;
    }
  }
}

void Utf8ToCodePage::finish(std::string& out) {
  if (pending_ > 0) {
    out.push_back('?');
    ++notHeld_;
    pending_ = 0;
  }
}

store::Status inspectCsvText(store::FileSystem& files, const std::string& path,
                             CsvTextInspection* out) {
  *out = CsvTextInspection{};
  std::unique_ptr<store::File> file;
  store::Status st = files.open(path, store::OpenMode(0x40), false, &file);
  if (!st.ok()) return st;
  std::vector<std::uint8_t> buf(64 * 1024);
  std::uint64_t offset = 0;
  bool quoted = false, ended = false, valid = true, multiByte = false, found = false;
  int pending = 0;
  for (;;) {
    std::size_t got = 0;
    st = file->read(offset, buf.data(), buf.size(), &got);
    if (!st.ok()) return st;
    if (got == 0) break;
    if (offset == 0 && got >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF)
      out->byteOrderMark = true;
    for (std::size_t i = 0; i < got && !found; ++i) {
      // Outside a UTF-8 sequence, and before a Ctrl-Z ends the data (after it quotes count no
      // more), blocks of plain text are passed over at once.
      if (pending == 0 && !ended) {
        i += passPlainBlocks(buf.data(), i, got, &quoted);
        if (i == got) break;
      }
      const std::uint8_t b = buf[i];
      const std::uint64_t at = offset + i;
      // Text never holds a NUL; a control byte outside quotes ends it only as Ctrl-Z does.
      if (b == 0 || (!quoted && !ended && controlByte(b))) {
        out->kind = CsvTextKind::NotText;
        out->offset = at;
        found = true;
        break;
      }
      if (!ended && b == '"') quoted = !quoted;
      if (!ended && !quoted && b == 26) ended = true;
      if (pending > 0) {
        if ((b & 0xC0) == 0x80) {
          if (--pending == 0) multiByte = true;
          continue;
        }
        valid = false;
        pending = 0;
      }
      if (b >= 0x80) {
        if ((b & 0xE0) == 0xC0 && b >= 0xC2)
          pending = 1;
        else if ((b & 0xF0) == 0xE0)
          pending = 2;
        else if ((b & 0xF8) == 0xF0 && b <= 0xF4)
          pending = 3;
        else
          valid = false;
      }
    }
    if (found) return store::Status::success();
    offset += got;
  }
  if (offset == 0) return store::Status::success();  // Empty
  if (pending > 0) valid = false;
  out->kind =
    out->byteOrderMark || (valid && multiByte) ? CsvTextKind::Utf8 : CsvTextKind::CodePage;
  return store::Status::success();
}

}  // namespace exchange
