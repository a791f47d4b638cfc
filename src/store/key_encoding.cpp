/*
 * Turns the fields of a record into key bytes that sort correctly when compared as plain unsigned
 * bytes, first to last. appendKeyValue walks the key's components in order and encodeComponent
 * appends each at its field's full width: text goes through collateText, numbers through
 * encodeNumber element by element, and a descending component is inverted at the end. textMaps
 * works out in advance what a collation does to each single byte, so that collateText can take a
 * shorter way with the same result.
 */
#include "store/key_encoding.h"

#include "store/packed_decimal.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>

namespace store {

// Fills four tables of 256 bytes laid end to end: two that map each byte to itself, one that swaps
// the case of ASCII letters, and one of classes (1 for capitals, 2 for small letters, 4 for
// digits). Only letters are given an entry in the third.
TextTables TextTables::defaults() {
  TextTables t;
  for (int b = 0; b < 256; ++b) {
    t.bytes[b] = static_cast<std::uint8_t>(b);
    t.bytes[256 + b] = static_cast<std::uint8_t>(b);
  }
  for (int b = 'A'; b <= 'Z'; ++b) {
    t.bytes[512 + b] = static_cast<std::uint8_t>(b - 'A' + 'a');
    t.bytes[512 + b - 'A' + 'a'] = static_cast<std::uint8_t>(b);
    t.bytes[768 + b] = 1;
    t.bytes[768 + b - 'A' + 'a'] = 2;
  }
  for (int b = '0'; b <= '9'; ++b) t.bytes[768 + b] = 4;
  return t;
}

namespace {

struct CodePageMaps {
  std::array<std::uint8_t, 256> toOem{};
  std::array<std::uint8_t, 256> toWindows{};
};

// Converts every single byte from one code page to the other through the C library's iconv.
// A byte that has no single-byte counterpart becomes '?'; the ASCII half maps to itself.
void fillMap(const char* to, const char* from, std::array<std::uint8_t, 256>& map) {
  // The fallback is written first, so when iconv cannot be opened the map is still complete, with
  // '?' for the whole upper half.
  for (int b = 0; b < 256; ++b) map[b] = b < 0x80 ? static_cast<std::uint8_t>(b) : '?';
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int b = 0x80; b < 256; ++b) {
    char in = static_cast<char>(b);
    char outBuf[8];
    char* inPtr = &in;
    char* outPtr = outBuf;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof outBuf;
    // Puts the converter back in its initial state, so that a byte that failed leaves nothing
    // behind for the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 && outPtr - outBuf == 1) {
      map[b] = static_cast<std::uint8_t>(outBuf[0]);
    }
  }
  iconv_close(cd);
}

// Both maps are built at the first call and kept for the process; the static's initialization runs
// once even when threads race to it.
const CodePageMaps& codePageMaps() {
  static const CodePageMaps maps = [] {
    CodePageMaps m;
    fillMap("CP437", "CP1252", m.toOem);
    fillMap("CP1252", "CP437", m.toWindows);
    return m;
  }();
  return maps;
}

bool isTextType(FieldType t) {
  return t == FieldType::String || t == FieldType::Group || t == FieldType::CString ||
         t == FieldType::PString;
}

// A size that does not divide evenly by the element count makes the whole field one element.
std::size_t elementSize(const FieldDescription& field) {
  return field.elements > 1 && field.size % field.elements == 0 ? field.size / field.elements
                                                                : field.size;
}

void invert(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
}

// Encodes one element of a numeric field in place; returns whether the element is negative in
// the sense that toggles inversion (reals and decimals only).
bool encodeNumber(FieldType type, std::uint8_t* p, std::size_t n) {
  switch (type) {
  case FieldType::Short:
  case FieldType::Long:
    // Stored lowest byte first, the number is turned highest byte first, and flipping the sign bit
    // puts negatives below positives: as a Short, -1 (FF FF) becomes 7F FF and 1 (01 00) becomes
    // 80 01.
    std::reverse(p, p + n);
    if (n) p[0] ^= 0x80;
    return false;
  case FieldType::UShort:
  case FieldType::Date:
  case FieldType::Time:
  case FieldType::ULong: std::reverse(p, p + n); return false;
  case FieldType::SReal:
  case FieldType::Real:
    std::reverse(p, p + n);
    if (n == 0) return false;
    // A negative real keeps its sign bit here and is inverted whole by the caller, since its
    // magnitude must sort backwards. In four bytes, 1.0 becomes BF 80 00 00, -1.0 becomes 40 7F FF
    // FF and -2.0 becomes 3F FF FF FF, which is lowest.
    if (p[0] & 0x80) return true;
    p[0] |= 0x80;
    return false;
  case FieldType::Decimal: {
    if (n == 0) return false;
    // Damaged bytes sort where their value reads (packed_decimal.h): the value's own bytes are
    // encoded, which are the field's bytes for every intact value.
    if (n <= 9 && !packedDecimalIntact({p, n}))
      encodePackedDecimal(decodePackedDecimal({p, n}), int(n * 2 - 1), {p, n});
    // The high half of the first byte is the sign, any nonzero value meaning negative. It is
    // cleared so that all negatives encode alike: 01 23 becomes 81 23, while F1 23 also reaches 81
    // 23 and is then inverted by the caller to 7E DC.
    bool negative = p[0] > 0x0F;
    if (negative) p[0] &= 0x0F;
    p[0] ^= 0x80;
    return negative;
  }
  default: return false;
  }
}

}  // namespace

std::uint8_t windowsToOem(std::uint8_t b) { return codePageMaps().toOem[b]; }
std::uint8_t oemToWindows(std::uint8_t b) { return codePageMaps().toWindows[b]; }

TextMaps textMaps(const Collation& collation) {
  TextMaps m;
  const TextTables& t = collation.tables;
  m.byteForByte = !t.hasExpansions() && !collation.oem;
  // With expansions or an OEM collation no map is filled, and collateText works from the tables
  // instead.
  if (!m.byteForByte) return m;
  for (int noCase = 0; noCase < 2; ++noCase) {
    m.identity[noCase] = true;
    for (int b = 0; b < 256; ++b) {
      std::uint8_t c = std::uint8_t(b);
      // Case first, then collation, the same order as in collateText; both ways must give the same
      // bytes.
      if (noCase && (t.byteClass(c) & 1)) c = t.casePartner(c);
      c = t.collation(c);
      m.map[noCase][std::size_t(b)] = c;
      m.identity[noCase] = m.identity[noCase] && c == b;
    }
    // Starts true only for a map that changes something, and stays true only if the map does
    // exactly what lowerAscii does.
    m.asciiLower[noCase] = !m.identity[noCase];
    for (int b = 0; b < 256; ++b) {
      const int lower = b >= 'A' && b <= 'Z' ? b + 32 : b;
      m.asciiLower[noCase] = m.asciiLower[noCase] && m.map[noCase][std::size_t(b)] == lower;
    }
  }
  return m;
}

namespace {

// Multiplying this by a byte value copies that value into all eight bytes: 0x20 gives
// 0x2020202020202020.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// 'A' to 'Z' made 'a' to 'z', every other byte left, sixteen bytes a step where the processor
// has them, then eight: a byte below 0x80 is a capital when adding 0x80 - 'A' sets its top bit
// and adding 0x80 - 'Z' - 1 does not (no carry leaves a byte with its top bit cleared first); a
// capital gets bit 5.
void lowerAscii(std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step: shifted by 128 - 'A', the capitals are the 26 smallest signed bytes.
  const __m128i shift = _mm_set1_epi8(char(0x80 - 'A'));
  const __m128i bound = _mm_set1_epi8(char(0x80 + 26));
  const __m128i bit5 = _mm_set1_epi8(0x20);
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // The compare is signed: 'A' shifts to -128 and 'Z' to -103, both below the bound of -102,
    // while '[' lands on -102 and is left alone.
    const __m128i capital = _mm_cmplt_epi8(_mm_add_epi8(v, shift), bound);
    v = _mm_or_si128(v, _mm_and_si128(capital, bit5));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Without the top bits no sum exceeds 0xBE, so no byte carries into its neighbour.
    const std::uint64_t low = w & (0x7F * kEveryByte);
    // 'A' + 0x3F is 0x80 and 'Z' + 0x25 is 0x7F, so both pass; '[' + 0x25 is 0x80 and fails. The
    // ~w term drops bytes such as 0xC1, which looks like 'A' once its top bit is gone.
    const std::uint64_t capital = (low + (0x80 - 'A') * kEveryByte) &
                                  ~(low + (0x80 - 'Z' - 1) * kEveryByte) & ~w &
                                  (0x80 * kEveryByte);
    // Moves each mark from 0x80 to 0x20, the bit in which the two cases differ.
    w ^= capital >> 2;
    std::memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i)
    if (p[i] >= 'A' && p[i] <= 'Z') p[i] = std::uint8_t(p[i] + 32);
}

// Whether every byte is `b`, eight bytes a step.
bool allBytes(std::span<const std::uint8_t> bytes, std::uint8_t b) {
  const std::uint64_t pattern = b * kEveryByte;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    if (w != pattern) return false;
  }
  for (; i < bytes.size(); ++i)
    if (bytes[i] != b) return false;
  return true;
}

}  // namespace

void collateText(std::span<std::uint8_t> text, bool noCase, const Collation& collation,
                 const TextMaps* maps) {
  // maps may be null. When given, it must have been built from this same collation, because the
  // short way reads nothing else.
  if (maps && maps->byteForByte) {
    if (maps->identity[noCase]) return;
    if (maps->asciiLower[noCase]) {
      lowerAscii(text.data(), text.size());
      return;
    }
    const std::uint8_t* map = maps->map[noCase].data();
    for (auto& b : text) b = map[b];
    return;
  }
  const TextTables& t = collation.tables;
  if (noCase) {
    for (auto& b : text) {
      if (t.byteClass(b) & 1) b = t.casePartner(b);
    }
  }
  if (t.hasExpansions() && !text.empty()) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() + 2);
    for (std::uint8_t b : text) {
      bool expanded = false;
      for (std::size_t i = 0; i < TextTables::ExpansionEntries; ++i) {
        auto e = t.expansion(i);
        if (e[0] == 0) break;
        if (e[0] == b) {
          out.push_back(e[1]);
          out.push_back(e[2]);
          expanded = true;
          break;
        }
      }
      if (!expanded) out.push_back(b);
      // The text keeps its width, so what expansion pushes past the end is lost: in four bytes,
      // one expanded byte drops the last one. Each byte yields at least one, so out is long enough
      // for the copy below.
      if (out.size() >= text.size()) break;
    }
    std::copy_n(out.begin(), text.size(), text.begin());
  }
  if (collation.oem) {
    for (auto& b : text) b = t.oemCollation(windowsToOem(b));
  } else {
    for (auto& b : text) b = t.collation(b);
  }
}

void encodeComponent(const FieldDescription& field, std::span<const std::uint8_t> bytes,
                     bool descending, bool noCase, const Collation& collation,
                     std::vector<std::uint8_t>& out, const TextMaps* maps) {
  const std::size_t start = out.size();
  const std::size_t width = bytes.size();
  switch (field.type) {
  case FieldType::CString: {
    // Bytes after the terminator are replaced by zeros; otherwise leftovers in the field would
    // make equal strings sort apart.
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    out.insert(out.end(), bytes.begin(), end);
    out.resize(start + width, 0);
    break;
  }
  case FieldType::PString: {
    // The length byte is left out of the key and capped at what the field can hold. With width 5,
    // the bytes 3, a, b, c, x encode as a, b, c, 0, 0.
    std::size_t len = width ? std::min<std::size_t>(bytes[0], width - 1) : 0;
    out.insert(out.end(), bytes.begin() + (width ? 1 : 0), bytes.begin() + (width ? 1 : 0) + len);
    out.resize(start + width, 0);
    break;
  }
  default: out.insert(out.end(), bytes.begin(), bytes.end()); break;
  }
  // Taken only after the inserts, which may move the vector's storage.
  std::uint8_t* p = out.data() + start;
  if (isTextType(field.type)) {
    collateText(std::span<std::uint8_t>(p, width), noCase, collation, maps);
    if (descending) invert(p, width);
    return;
  }
  const std::size_t each = elementSize(field);
  // The test on each keeps a field of size zero from looping forever.
  for (std::size_t at = 0; at + each <= width && each > 0; at += each) {
    bool negative = encodeNumber(field.type, p + at, each);
    // The two reasons to invert cancel out: a negative real in a descending component stays as
    // encodeNumber left it.
    if (negative != descending) invert(p + at, each);
  }
}

// Blank means spaces for String and Group, a zero first byte for CString and PString (what follows
// is ignored), and all zero bytes for other types.
bool isBlankComponent(const FieldDescription& field, std::span<const std::uint8_t> bytes) {
  switch (field.type) {
  case FieldType::String:
  case FieldType::Group: return allBytes(bytes, ' ');
  case FieldType::CString:
  case FieldType::PString: return bytes.empty() || bytes[0] == 0;
  default: return allBytes(bytes, 0);
  }
}

// Equals the length of an encoded value exactly, since encodeComponent never changes a field's
// width.
std::size_t keyValueWidth(const TableDescription& table, const KeyDescription& key) {
  std::size_t width = 0;
  for (const auto& c : key.components) width += table.fields[c.field].size;
  return width;
}

bool appendKeyValue(const TableDescription& table, const KeyDescription& key,
                    std::span<const std::uint8_t> record, const Collation& collation,
                    std::vector<std::uint8_t>& out, const TextMaps* maps) {
  if (key.components.empty()) return false;
  const bool noCase = key.flags & KeyNoCase;
  // The blank test runs over all components before anything is encoded, so a false return leaves
  // out as it was. One component that is not blank is enough to give the record a key value.
  if (key.flags & KeyOptional) {
    bool allBlank = true;
    for (const auto& c : key.components) {
      const auto& f = table.fields[c.field];
      if (!isBlankComponent(f, record.subspan(f.offset, f.size))) {
        allBlank = false;
        break;
      }
    }
    if (allBlank) return false;
  }
  for (const auto& c : key.components) {
    // The record must reach at least to offset + size of the field, as subspan does not check it.
    const auto& f = table.fields[c.field];
    encodeComponent(f, record.subspan(f.offset, f.size), c.descending, noCase, collation, out,
                    maps);
  }
  return true;
}

// Passes no maps, so text is collated from the tables each time; nullopt means that the record has
// no value in this key.
std::optional<std::vector<std::uint8_t>> keyValue(const TableDescription& table,
                                                  const KeyDescription& key,
                                                  std::span<const std::uint8_t> record,
                                                  const Collation& collation) {
  std::vector<std::uint8_t> value;
  value.reserve(keyValueWidth(table, key));
  if (!appendKeyValue(table, key, record, collation, value)) return std::nullopt;
  return value;
}

}  // namespace store
