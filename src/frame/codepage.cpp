#include "frame/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace frame {
namespace {

// The five bytes Windows-1252 leaves undefined; they travel as the C1 control characters of the
// same number.
bool undefinedIn1252(unsigned value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`, appending to `out`. Returns the number of input bytes consumed: all of them,
  // or fewer when iconv stopped at a sequence it cannot convert (errno EILSEQ or EINVAL).
  std::size_t convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      std::size_t dstLeft = sizeof buffer;
      const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return in.size() - srcLeft;
  }

private:
  iconv_t cd_;
};

Converter& toUtf8() {
  thread_local Converter c("UTF-8", "WINDOWS-1252");
  return c;
}
Converter& fromUtf8() {
  thread_local Converter c("WINDOWS-1252", "UTF-8");
  return c;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the UTF-8 character at the start of `s`; its length in `length`. An invalid sequence
// gives 0xFFFD with length 1.
char32_t decodeUtf8(std::string_view s, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  length = 1;
  const unsigned b0 = byte(0);
  if (b0 < 0x80) return b0;
  std::size_t n = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
  } else
    return 0xFFFD;
  if (s.size() < n) return 0xFFFD;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  length = n;
  return c;
}

}  // namespace

namespace detail {

// Code points of the bytes 0x80 to 0x9F; the five undefined bytes keep their own number. Every
// other byte is the code point of its number.
constexpr char32_t kHigh[32] = {
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

std::string tableCp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const unsigned b = static_cast<unsigned char>(ch);
    appendUtf8(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b, out);
  }
  return out;
}

std::optional<std::string> tableUtf8ToCp1252(std::string_view utf8, Unconvertible* problem) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t length = 0;
    const char32_t c = decodeUtf8(utf8.substr(pos), length);
    int byte = -1;
    if (c != 0xFFFD || length > 1) {
      if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) byte = static_cast<int>(c);
      for (int i = 0; byte < 0 && i < 32; ++i)
        if (kHigh[i] == c) byte = 0x80 + i;
    }
    if (byte < 0) {
      if (problem) {
        problem->offset = pos;
        problem->character = c;
      }
      return std::nullopt;
    }
    out.push_back(static_cast<char>(byte));
    pos += length;
  }
  return out;
}

}  // namespace detail

std::string cp1252ToUtf8(std::string_view bytes) {
  if (!toUtf8().usable()) return detail::tableCp1252ToUtf8(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  Converter& c = toUtf8();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // The run up to the next undefined byte goes through iconv.
    std::size_t end = pos;
    while (end < bytes.size() && !undefinedIn1252(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end > pos) {
      const std::string_view run = bytes.substr(pos, end - pos);
      std::size_t done = c.convert(run, out);
      // Should iconv stop short anyway, the byte is shown as the character of its number.
      while (done < run.size()) {
        appendUtf8(static_cast<unsigned char>(run[done]), out);
        ++done;
        if (done < run.size()) done += c.convert(run.substr(done), out);
      }
    }
    if (end < bytes.size()) appendUtf8(static_cast<unsigned char>(bytes[end]), out);
    pos = end + 1;
  }
  return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view utf8, Unconvertible* problem) {
  if (!fromUtf8().usable()) return detail::tableUtf8ToCp1252(utf8, problem);
  std::string out;
  out.reserve(utf8.size());
  Converter& c = fromUtf8();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t done = c.convert(utf8.substr(pos), out);
    pos += done;
    if (pos >= utf8.size()) break;
    // iconv stopped: an undefined byte's C1 character travels back as that byte; anything else
    // cannot be held.
    std::size_t length = 0;
    const char32_t ch = decodeUtf8(utf8.substr(pos), length);
    if (ch != 0xFFFD && undefinedIn1252(static_cast<unsigned>(ch))) {
      out.push_back(static_cast<char>(ch));
      pos += length;
      continue;
    }
    if (problem) {
      problem->offset = pos;
      problem->character = ch;
    }
    return std::nullopt;
  }
  return out;
}

bool fitsCp1252(std::string_view utf8) { return utf8ToCp1252(utf8).has_value(); }

std::string systemPath(std::string_view win1252) {
  std::size_t n = win1252.size();
  while (n > 0 && win1252[n - 1] == ' ') --n;
  return cp1252ToUtf8(win1252.substr(0, n));
}

std::optional<std::string> programPath(std::string_view utf8) { return utf8ToCp1252(utf8); }

// Branch-free, so that the compiler runs it over many bytes at once (find upper-cases every
// record it reads).
void upperCp1252(char* text, std::size_t size) {
  auto* bytes = reinterpret_cast<unsigned char*>(text);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = bytes[i];
    const bool lower = static_cast<unsigned char>(b - 'a') < 26u;
    const bool accented = b >= 0xE0 && b != 0xF7 && b != 0xFF;
    const bool moved = b == 0x9A || b == 0x9C || b == 0x9E;
    unsigned char u =
      static_cast<unsigned char>(b - ((lower || accented) ? 0x20 : 0) - (moved ? 0x10 : 0));
    u = b == 0xFF ? 0x9F : u;
    bytes[i] = u;
  }
}

}  // namespace frame
