#include "fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/codepage.h"
#include "frame/types.h"
#include "store/packed_decimal.h"

namespace reelcab {
namespace {

std::string lowerName(std::string_view declared) {
  if (const auto colon = declared.find(':'); colon != std::string_view::npos)
    declared = declared.substr(colon + 1);
  std::string out(declared);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view textOf(const Field& field, ConstBytes record) {
  return {reinterpret_cast<const char*>(record.data() + field.offset), field.size};
}

std::int64_t readInteger(const Field& field, ConstBytes record) {
  const std::uint8_t* p = record.data() + field.offset;
  switch (field.type) {
  case store::FieldType::Byte: return p[0];
  case store::FieldType::Short: {
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case store::FieldType::UShort: {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case store::FieldType::Long: {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  default: {  // ULONG, DATE, TIME
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  }
}

bool isInteger(store::FieldType type) {
  using T = store::FieldType;
  return type == T::Byte || type == T::Short || type == T::UShort || type == T::Long ||
         type == T::ULong || type == T::Date || type == T::Time;
}

void integerRange(store::FieldType type, std::int64_t& low, std::int64_t& high) {
  using T = store::FieldType;
  switch (type) {
  case T::Byte:
    low = 0;
    high = 255;
    return;
  case T::Short:
    low = -32768;
    high = 32767;
    return;
  case T::UShort:
    low = 0;
    high = 65535;
    return;
  case T::Long:
    low = std::numeric_limits<std::int32_t>::min();
    high = std::numeric_limits<std::int32_t>::max();
    return;
  default:
    low = 0;
    high = std::numeric_limits<std::uint32_t>::max();
    return;
  }
}

}  // namespace

std::vector<Field> fieldsOf(const store::TableDescription& description) {
  std::vector<Field> fields;
  for (const auto& f : description.fields) {
    if (f.type == store::FieldType::Group) continue;
    fields.push_back(Field{lowerName(f.name), f.type, f.offset, f.size, f.digits, f.places});
  }
  return fields;
}

const Field* findField(const std::vector<Field>& fields, std::string_view name) {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

std::string decimalText(ConstBytes packed, int places) {
  if (packed.empty() || packed.size() > 9) return "0";
  return frame::formatScaledDecimal(store::decodePackedDecimal(packed), places);
}

bool parseDecimal(std::string_view text, int digits, int places, Bytes packed) {
  // The window's reading of a number ("1,234.56", "-3"), except that a value with more decimals
  // than the field holds is refused rather than rounded: a script gets what it wrote, or a no.
  const auto scaled =
    frame::parseScaledDecimal(text, places, digits, frame::DecimalRounding::Refuse);
  return scaled && packed.size() <= 9 && store::encodePackedDecimal(*scaled, digits, packed);
}

std::string showValue(const Field& field, ConstBytes record) {
  using T = store::FieldType;
  if (field.type == T::Decimal)
    return decimalText(record.subspan(field.offset, field.size), field.places);
  if (isInteger(field.type)) return std::to_string(readInteger(field, record));
  if (field.type == T::String) {
    return toUtf8(withoutTrailingBlanks(textOf(field, record)));
  }
  // Other kinds do not occur in the program's records: show their bytes in hex.
  std::string hex;
  static const char* digitsHex = "0123456789abcdef";
  for (std::size_t i = 0; i < field.size; ++i) {
    const std::uint8_t b = record[field.offset + i];
    hex += digitsHex[b >> 4];
    hex += digitsHex[b & 15];
  }
  return hex;
}

std::string jsonValue(const Field& field, ConstBytes record) {
  std::string out(jsonValueMaxBytes(field), '\0');
  out.resize(std::size_t(putJsonValue(out.data(), field, record) - out.data()));
  return out;
}

std::size_t jsonValueMaxBytes(const Field& field) {
  if (isInteger(field.type)) return 24;
  // Six bytes at most for a byte of text (\u0001), the quotes, and room for the last escape's
  // eight-byte copy. Other kinds are shown in at most 40 characters or two a byte.
  const std::size_t shown =
    field.type == store::FieldType::String ? field.size : std::max<std::size_t>(40, 2 * field.size);
  return 6 * shown + 2 + 8;
}

char* putJsonValue(char* out, const Field& field, ConstBytes record) {
  if (isInteger(field.type)) return std::to_chars(out, out + 24, readInteger(field, record)).ptr;
  if (field.type == store::FieldType::String)
    return putJsonText(out, withoutTrailingBlanks(textOf(field, record)));
  const std::string literal = jsonString(showValue(field, record));
  std::memcpy(out, literal.data(), literal.size());
  return out + literal.size();
}

std::string storeValue(const Field& field, std::string_view text, Bytes record) {
  using T = store::FieldType;
  std::uint8_t* p = record.data() + field.offset;
  if (field.type == T::String) {
    std::string bad;
    const auto bytes = fromUtf8(text, &bad);
    if (!bytes) {
      if (bad.empty()) return "the value is not valid UTF-8";
      return "the character \"" + bad +
             "\" has no place in the catalogue's code page (Windows-1252)";
    }
    if (bytes->size() > field.size)
      return "the value is " + std::to_string(bytes->size()) +
             " characters long; the field holds " + std::to_string(field.size);
    std::memset(p, ' ', field.size);
    std::memcpy(p, bytes->data(), bytes->size());
    return {};
  }
  if (field.type == T::Decimal) {
    std::vector<std::uint8_t> packed(field.size);
    if (!parseDecimal(text, field.digits, field.places, packed))
      return "not a number of at most " + std::to_string(field.digits - field.places) +
             " digits before the point and " + std::to_string(field.places) + " after it";
    std::memcpy(p, packed.data(), packed.size());
    return {};
  }
  if (isInteger(field.type)) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    std::int64_t low, high;
    integerRange(field.type, low, high);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
      return "not a whole number";
    if (value < low || value > high)
      return "out of range (" + std::to_string(low) + " to " + std::to_string(high) + ")";
    switch (field.size) {
    case 1: {
      const auto v = static_cast<std::uint8_t>(value);
      std::memcpy(p, &v, 1);
      break;
    }
    case 2: {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default: {
      const auto v = static_cast<std::uint32_t>(value);
      std::memcpy(p, &v, 4);
      break;
    }
    }
    return {};
  }
  return "this kind of field cannot be set";
}

std::string jsonString(std::string_view utf8) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  std::size_t plain = 0;  // where the bytes not yet copied begin
  const auto escape = [&](std::size_t at, std::size_t length, std::string_view with) {
    out.append(utf8, plain, at - plain);
    out += with;
    plain = at + length;
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && c != 0xC2) continue;
    switch (c) {
    case '"': escape(i, 1, "\\\""); break;
    case '\\': escape(i, 1, "\\\\"); break;
    case '\n': escape(i, 1, "\\n"); break;
    case '\r': escape(i, 1, "\\r"); break;
    case '\t': escape(i, 1, "\\t"); break;
    case 0xC2: {
      // C1 control characters (U+0080 to U+009F, the code page's undefined bytes) are escaped
      // too, so the output stays readable text.
      const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
      if (next >= 0x80 && next <= 0x9F) {
        const char code[] = {'\\', 'u', '0', '0', hex[next >> 4], hex[next & 15]};
        escape(i, 2, std::string_view(code, sizeof code));
        ++i;
      }
      break;
    }
    default: {
      const char code[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      escape(i, 1, std::string_view(code, sizeof code));
    }
    }
  }
  out.append(utf8, plain);
  out += '"';
  return out;
}

namespace {

// What a byte of the code page becomes inside a JSON string: its UTF-8 form, escaped as
// jsonString escapes it. Taken from the conversion and the escaping themselves, once, byte by
// byte: the code page maps each byte alone, and no character's UTF-8 ends in a byte that
// jsonString reads together with the next character's.
struct JsonByte {
  char text[8];  // padded, so that it is copied as one word
  std::uint8_t length;
};

struct JsonBytes {
  std::array<JsonByte, 256> of{};
  std::array<bool, 256> plain{};  // the byte stands for itself
  JsonBytes() {
    for (int b = 0; b < 256; ++b) {
      const std::string literal = jsonString(toUtf8(std::string(1, static_cast<char>(b))));
      const std::string_view inner = std::string_view(literal).substr(1, literal.size() - 2);
      JsonByte& e = of[std::size_t(b)];
      e.length = static_cast<std::uint8_t>(std::min(inner.size(), std::size_t(6)));
      std::memcpy(e.text, inner.data(), e.length);
      plain[std::size_t(b)] = inner.size() == 1 && inner[0] == static_cast<char>(b);
    }
  }
};

const JsonBytes& jsonBytes() {
  static const JsonBytes table;
  return table;
}

// The first byte from p on that does not stand for itself (end when there is none).
const char* plainRunEnd(const char* p, const char* end, const JsonBytes& table) {
#if defined(__SSE2__)
  // Sixteen at a time: plain are the bytes from 0x20 to 0x7E but the quote and the backslash
  // (compared as signed bytes, 0x80 and above are below 0x20).
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i special =
      _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)),
                   _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (const int mask = _mm_movemask_epi8(special); mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (p < end && table.plain[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

char* putJsonText(char* out, std::string_view cp1252) {
  const JsonBytes& table = jsonBytes();
  *out++ = '"';
  const char* p = cp1252.data();
  const char* const end = p + cp1252.size();
  while (p < end) {
    const char* run = p;
    p = plainRunEnd(p, end, table);
    std::memcpy(out, run, std::size_t(p - run));
    out += p - run;
    if (p == end) break;
    const JsonByte& e = table.of[static_cast<unsigned char>(*p++)];
    std::memcpy(out, e.text, sizeof e.text);
    out += e.length;
  }
  *out++ = '"';
  return out;
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// The length of text[0, n) without the blank 128-byte blocks at its end, 32 bytes a compare.
__attribute__((target("avx2"))) std::size_t withoutBlankBlocksAvx2(const char* text,
                                                                    std::size_t n) {
  const __m256i blanks = _mm256_set1_epi8(' ');
  while (n >= 128) {
    const auto* at = reinterpret_cast<const __m256i*>(text + n - 128);
    const __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(at), blanks);
    const __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), blanks);
    const __m256i c = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 2), blanks);
    const __m256i d = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 3), blanks);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, d));
    if (_mm256_movemask_epi8(all) != -1) break;
    n -= 128;
  }
  return n;
}

const bool haveAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

std::string_view withoutTrailingBlanks(std::string_view text) {
  // From the end, 128 or 64 blanks at a time, then eight, then one: the long texts of a record
  // (the review and the cast list, 13 000 bytes) are mostly blank.
  std::size_t n = text.size();
#if defined(__x86_64__) && defined(__GNUC__)
  if (haveAvx2) n = withoutBlankBlocksAvx2(text.data(), n);
#endif
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  while (n >= 64) {
    const char* at = text.data() + n - 64;
    const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), blanks);
    const __m128i b =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), blanks);
    const __m128i c =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32)), blanks);
    const __m128i d =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48)), blanks);
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) != 0xFFFF)
      break;
    n -= 64;
  }
#endif
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n - 8, 8);
    if (word != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::size_t displayWidth(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace reelcab

namespace reelcab {

std::string toUtf8(std::string_view cp1252) {
  // Plain ASCII is the same in both; only a text with other bytes needs the conversion.
  for (const char c : cp1252)
    if (static_cast<unsigned char>(c) >= 0x80) return frame::cp1252ToUtf8(cp1252);
  return std::string(cp1252);
}

std::optional<std::string> fromUtf8(std::string_view utf8, std::string* bad) {
  frame::Unconvertible problem;
  auto bytes = frame::utf8ToCp1252(utf8, &problem);
  if (!bytes && bad) {
    bad->clear();
    if (problem.character != 0xFFFD) {
      // The character as UTF-8, to name it in the message.
      const char32_t c = problem.character;
      if (c < 0x80) {
        *bad += static_cast<char>(c);
      } else if (c < 0x800) {
        *bad += static_cast<char>(0xC0 | (c >> 6));
        *bad += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        *bad += static_cast<char>(0xE0 | (c >> 12));
        *bad += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *bad += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        *bad += static_cast<char>(0xF0 | (c >> 18));
        *bad += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *bad += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *bad += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  return bytes;
}

}  // namespace reelcab
