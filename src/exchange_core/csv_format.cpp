#include "exchange_core/csv_format.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "store/packed_decimal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exchange {

namespace {

using K = CsvValueKind;

constexpr int kOk = 0;
constexpr int kAccessDenied = 5;
constexpr int kNotAvailable = 33;
constexpr int kInvalidFilename = 45;

constexpr int kCR = 13;
constexpr int kLF = 10;
constexpr int kCtrlZ = 26;
constexpr int kQuote = 34;
constexpr int kComma = 44;

constexpr std::int64_t kDecimalMax = 9'999'999;  // hundredths: 99999.99

}  // namespace

// The value's reading and writing below are those of a DECIMAL(7,2).
static_assert(frame::catalogueField("VALUE").digits == 7 && frame::catalogueField("VALUE").places == 2);

void clearCsvRecord(CsvRecordBytes record) {
  // Every byte of the record belongs to one of the 31 fields; texts get blanks, numbers zeros.
  for (const CsvFieldLayout& f : kCsvFields) {
    std::memset(record.data() + f.offset, f.kind == K::Text ? ' ' : 0, f.width);
  }
}

// ---------------------------------------------------------------------------------------------
// The packed decimal VALUE (store/packed_decimal.h reads and writes it, damaged bytes included).

namespace {

std::int64_t decimalValue(const std::byte* p) {
  return store::decodePackedDecimal({reinterpret_cast<const std::uint8_t*>(p), 4});
}

// Beyond the field's five integer digits a value is held at +-99999.99.
void storeDecimal(std::int64_t hundredths, std::byte* p) {
  hundredths = std::clamp(hundredths, -kDecimalMax, kDecimalMax);
  store::encodePackedDecimal(hundredths, 7, {reinterpret_cast<std::uint8_t*>(p), 4});
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// The length of a blank-padded text without its trailing blanks. The long texts are mostly
// padding, so it is skipped eight bytes at a time.
std::size_t trimmedLength(const std::byte* p, std::size_t n) {
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n >= 8 && std::memcmp(p + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && p[n - 1] == std::byte{' '}) --n;
  return n;
}

void appendText(const std::byte* p, std::size_t width, std::string& out) {
  const std::size_t n = trimmedLength(p, width);
  out.push_back('"');
  for (std::size_t i = 0; i < n; ++i) {
    const char c = char(p[i]);
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void appendInteger(std::int64_t v, std::string& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendDecimal(const std::byte* p, std::string& out) {
  const std::int64_t v = decimalValue(p);
  const std::int64_t a = v < 0 ? -v : v;
  if (v < 0) out.push_back('-');
  appendInteger(a / 100, out);
  out.push_back('.');
  out.push_back(char('0' + (a / 10) % 10));
  out.push_back(char('0' + a % 10));
}

std::int32_t loadLong(const std::byte* p) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | std::to_integer<std::uint32_t>(p[i]);
  return std::int32_t(u);
}

void storeLong(std::int32_t v, std::byte* p) {
  const auto u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = std::byte((u >> (8 * i)) & 0xFF);
}

}  // namespace

void appendCsvLine(ConstCsvRecordBytes record, std::string& out) {
  for (std::size_t i = 0; i < kCsvFields.size(); ++i) {
    const CsvFieldLayout& f = kCsvFields[i];
    const std::byte* p = record.data() + f.offset;
    switch (f.kind) {
    case K::Text: appendText(p, f.width, out); break;
    case K::Byte: appendInteger(std::to_integer<int>(p[0]), out); break;
    case K::Long: appendInteger(loadLong(p), out); break;
    case K::Decimal: appendDecimal(p, out); break;
    }
    if (i + 1 < kCsvFields.size()) out.push_back(',');
  }
  out.push_back('\r');
  out.push_back('\n');
}

// ---------------------------------------------------------------------------------------------
// The read buffer

CsvReadBuffer::CsvReadBuffer(Source source, std::size_t capacity)
  : source_(std::move(source)), buffer_(std::max<std::size_t>(capacity, 2)) {}

void CsvReadBuffer::reset() {
  pos_ = end_ = 0;
  taken_ = 0;
  atEnd_ = failed_ = false;
}

bool CsvReadBuffer::fill(std::size_t want) {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ < want && !atEnd_) {
    const long got = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
      failed_ = true;
      atEnd_ = true;
    } else if (got == 0) {
      atEnd_ = true;
    } else {
      end_ += std::size_t(got);
      taken_ += std::uint64_t(got);
    }
  }
  return end_ >= want;
}

int CsvReadBuffer::peek(std::size_t ahead) {
  if (pos_ + ahead >= end_ && !fill(ahead + 1)) return -1;
  return std::to_integer<int>(buffer_[pos_ + ahead]);
}

std::span<const std::byte> CsvReadBuffer::buffered() {
  if (pos_ >= end_ && !fill(1)) return {};
  return {buffer_.data() + pos_, end_ - pos_};
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// A record ends at 13 10, and also at a bare 10 as files saved on Linux end their lines (a 10
// after 13 never gets here: the 13 already ended the record). Inside quotes line breaks belong
// to the value, and the inside of a quoted number (TextInput) keeps a bare 10 as white space.
template <class In>
bool atRecordEnd(In& in, int b) {
  if (b < 0 || b == kCtrlZ || (b == kCR && in.peek(1) == kLF)) return true;
  return b == kLF && std::is_same_v<In, CsvReadBuffer>;
}

// Ends the record at the byte b that atRecordEnd accepted: 13 10 or 10 is consumed, 26 is left
// so that the next read reports the end of the data.
void consumeRecordEnd(CsvReadBuffer& in, int b) {
  if (b == kCR)
    in.skip(2);
  else if (b == kLF)
    in.skip();
}

// Runs of a value's plain bytes, taken from the read buffer sixteen bytes at a time where the
// processor has SSE2: the length of the run at the start of `bytes` that holds none of the bytes
// a reading stops at.
template <class Stops>
std::size_t plainRun(std::span<const std::byte> bytes, Stops stops) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= bytes.size(); k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + k));
    if (const unsigned m = stops.inBlock(v); m != 0) return k + unsigned(__builtin_ctz(m));
  }
#endif
  while (k < bytes.size() && !stops.at(std::to_integer<std::uint8_t>(bytes[k]))) ++k;
  return k;
}

#if defined(__SSE2__)
// The bytes of a block equal to b, as the bits of a mask.
inline __m128i equalTo(__m128i v, char b) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(b)); }
inline unsigned maskOf(__m128i m) { return unsigned(_mm_movemask_epi8(m)); }
#endif

// Inside quotes a value stops at its closing quote (or a doubled one) and at Ctrl-Z; with line
// feeds read as line breaks, at a line feed too.
struct QuotedStops {
  bool lineFeeds;
#if defined(__SSE2__)
  unsigned inBlock(__m128i v) const {
    const __m128i m = _mm_or_si128(equalTo(v, kQuote), equalTo(v, kCtrlZ));
    return maskOf(lineFeeds ? _mm_or_si128(m, equalTo(v, kLF)) : m);
  }
#endif
  bool at(std::uint8_t b) const { return b == kQuote || b == kCtrlZ || (lineFeeds && b == kLF); }
};

// A value without quotes stops at a comma, Ctrl-Z and a line end (13 or 10).
struct BareStops {
#if defined(__SSE2__)
  unsigned inBlock(__m128i v) const {
    return maskOf(_mm_or_si128(_mm_or_si128(equalTo(v, kComma), equalTo(v, kCtrlZ)),
                               _mm_or_si128(equalTo(v, kCR), equalTo(v, kLF))));
  }
#endif
  bool at(std::uint8_t b) const { return b == kComma || b == kCtrlZ || b == kCR || b == kLF; }
};

// Puts a run of `k` bytes of a text value at `*n`, as far as the field's `width` holds them;
// returns whether some were cut.
bool keepRun(std::span<const std::byte> run, std::size_t k, std::byte* p, std::size_t width,
             std::size_t* n) {
  const std::size_t take = std::min(k, width - *n);
  std::memcpy(p + *n, run.data(), take);
  *n += take;
  return take < k;
}

// A text value fills its whole field: the bytes read, then blanks.
void padText(std::byte* p, std::size_t n, std::size_t width) { std::memset(p + n, ' ', width - n); }

// The text between a quote and its closing quote, a doubled quote giving one; at most `width`
// characters are kept, the rest up to the closing quote is read and dropped.
template <class Keep>
void readQuoted(CsvReadBuffer& in, Keep keep) {
  in.skip();  // opening quote
  for (;;) {
    const int b = in.peek();
    if (b < 0 || b == kCtrlZ) return;
    in.skip();
    if (b == kQuote) {
      if (in.peek() != kQuote) return;  // the closing quote
      in.skip();
    }
    keep(b);
  }
}

// A bare 10 inside quotes (a spreadsheet saved on Linux writes line breaks so) is kept as 13 10.
// Returns whether the value was cut to the field's width. The plain bytes between the quotes are
// taken a run at a time; a quote, Ctrl-Z or line feed one at a time.
bool readQuotedText(CsvReadBuffer& in, std::byte* p, std::size_t width, bool lineFeedBreaks) {
  std::size_t n = 0;
  bool cut = false;
  int previous = -1;
  const auto keep = [&](int b) {
    if (n < width)
      p[n++] = std::byte(b);
    else
      cut = true;
  };
  const QuotedStops stops{lineFeedBreaks};
  in.skip();  // opening quote
  for (;;) {
    const std::span<const std::byte> run = in.buffered();
    if (run.empty()) break;
    if (const std::size_t k = plainRun(run, stops); k > 0) {
      cut = keepRun(run, k, p, width, &n) || cut;
      previous = std::to_integer<int>(run[k - 1]);
      in.skip(k);
      continue;
    }
    const int b = std::to_integer<int>(run[0]);
    if (b == kCtrlZ) break;
    in.skip();
    if (b == kQuote) {
      if (in.peek() != kQuote) break;  // the closing quote
      in.skip();
    }
    if (lineFeedBreaks && b == kLF && previous != kCR) keep(kCR);
    keep(b);
    previous = b;
  }
  padText(p, n, width);
  return cut;
}

bool readBareText(CsvReadBuffer& in, std::byte* p, std::size_t width) {
  std::size_t n = 0;
  bool cut = false;
  for (;;) {
    const std::span<const std::byte> run = in.buffered();
    if (const std::size_t k = plainRun(run, BareStops{}); k > 0) {
      cut = keepRun(run, k, p, width, &n) || cut;
      in.skip(k);
      continue;
    }
    const int b = in.peek();
    if (b == kComma || atRecordEnd(in, b)) break;
    in.skip();  // a 13 that no 10 follows
    if (n < width)
      p[n++] = std::byte(b);
    else
      cut = true;
  }
  padText(p, n, width);
  return cut;
}

// The inside of a quoted number, as a small input of its own.
class TextInput {
public:
  explicit TextInput(std::string text) : text_(std::move(text)) {}
  int peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : -1;
  }
  void skip(std::size_t n = 1) { pos_ += n; }

private:
  std::string text_;
  std::size_t pos_ = 0;
};

bool isSpaceForNumber(int b) { return b == ' ' || (b >= 9 && b <= 13); }

// Leading white space as strtod skips it, but never across a record end.
template <class In>
void skipNumberSpace(In& in) {
  for (int b = in.peek(); isSpaceForNumber(b) && !atRecordEnd(in, b); b = in.peek()) in.skip();
}

// [sign] digits, read as base 10, saturating at the 64-bit range; anything else is 0.
template <class In>
std::int64_t readInteger(In& in) {
  skipNumberSpace(in);
  bool negative = false;
  int b = in.peek();
  if (b == '+' || b == '-') {
    negative = b == '-';
    in.skip();
    b = in.peek();
  }
  constexpr std::uint64_t kLimit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t v = 0;
  for (; b >= '0' && b <= '9'; b = in.peek()) {
    in.skip();
    if (v <= (kLimit - unsigned(b - '0')) / 10)
      v = v * 10 + unsigned(b - '0');
    else
      v = kLimit;
  }
  if (negative) return v >= kLimit ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(v);
  return v >= kLimit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(v);
}

// [sign] digits [. digits] [e [sign] digits], as a double; anything else is 0.
template <class In>
double readReal(In& in) {
  skipNumberSpace(in);
  std::string text;
  constexpr std::size_t kMaxText = 400;
  const auto take = [&](int b) {
    if (text.size() < kMaxText) text.push_back(char(b));
    in.skip();
  };
  const auto digits = [&] {
    bool any = false;
    for (int b = in.peek(); b >= '0' && b <= '9'; b = in.peek()) {
      take(b);
      any = true;
    }
    return any;
  };
  int b = in.peek();
  bool negative = false;
  if (b == '+' || b == '-') {
    negative = b == '-';
    in.skip();
  }
  bool any = digits();
  if (in.peek() == '.') {
    take('.');
    any = digits() || any;
  }
  if (!any) return 0.0;
  b = in.peek();
  if (b == 'e' || b == 'E') {
    take(b);
    b = in.peek();
    if (b == '+' || b == '-') take(b);
    digits();  // "1e" reads as 1: from_chars stops before the incomplete exponent
  }
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the sign of the exponent tells which.
    const auto e = text.find_first_of("eE");
    v = (e != std::string::npos && text.find('-', e) != std::string::npos)
          ? 0.0
          : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc{}) {
    v = 0.0;
  }
  return negative ? -v : v;
}

// Returns whether the number was clamped (or, for a byte, cut to its low 8 bits) to fit.
template <class In>
bool readNumber(In& in, const CsvFieldLayout& f, std::byte* p) {
  switch (f.kind) {
  case K::Text: break;
  case K::Byte: {
    const std::int64_t v = readInteger(in);
    p[0] = std::byte(std::uint64_t(v) & 0xFF);  // the low 8 bits
    return v < 0 || v > 255;
  }
  case K::Long: {
    const std::int64_t v = readInteger(in);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    storeLong(std::int32_t(v < lo ? lo : v > hi ? hi : v), p);
    return v < lo || v > hi;
  }
  case K::Decimal: {
    // Rounded to hundredths, halves away from zero; beyond the field's five integer digits
    // the value is held at +-99999.99.
    const double cents = std::round(readReal(in) * 100.0);
    std::int64_t h = 0;
    bool clamped = false;
    if (cents >= double(kDecimalMax)) {
      h = kDecimalMax;
      clamped = cents > double(kDecimalMax);
    } else if (cents <= -double(kDecimalMax)) {
      h = -kDecimalMax;
      clamped = cents < -double(kDecimalMax);
    } else {
      h = std::int64_t(cents);
    }
    storeDecimal(h, p);
    return clamped;
  }
  }
  return false;
}

bool readValue(CsvReadBuffer& in, const CsvFieldLayout& f, std::byte* p, bool lineFeedBreaks) {
  if (f.kind == K::Text) {
    if (in.peek() == kQuote) return readQuotedText(in, p, f.width, lineFeedBreaks);
    return readBareText(in, p, f.width);
  } else if (in.peek() == kQuote) {
    // Spreadsheets that quote every value write numbers in quotes too: the number is read
    // from inside them, by the same rules.
    std::string inside;
    readQuoted(in, [&](int b) {
      if (inside.size() < 400) inside.push_back(char(b));
    });
    TextInput text(std::move(inside));
    return readNumber(text, f, p);
  }
  return readNumber(in, f, p);
}

// A field that got no value: blanks for a text, zeros for a number, as clearCsvRecord clears it.
void clearField(const CsvFieldLayout& f, std::byte* record) {
  std::memset(record + f.offset, f.kind == K::Text ? ' ' : 0, f.width);
}

}  // namespace

// The record is cleared as it is read, so that no byte of it is written twice: a value read
// fills its whole field (a text is padded with blanks, a number writes every byte of its field),
// and every field that gets no value is cleared.
int readCsvRecord(CsvReadBuffer& in, CsvRecordBytes record, CsvReadStats* stats,
                  bool lineFeedBreaks) {
  int b = in.peek();
  if (in.failed()) return kAccessDenied;
  if (b < 0 || b == kCtrlZ) return kNotAvailable;
  for (std::size_t i = 0; i < kCsvFields.size(); ++i) {
    const CsvFieldLayout& f = kCsvFields[i];
    bool read = false;
    // The start of a value: blanks, tabs and lone carriage returns are skipped.
    for (b = in.peek(); !atRecordEnd(in, b); b = in.peek()) {
      if (b == ' ' || b == '\t' || b == kCR) {
        in.skip();
        continue;
      }
      if (b != kComma) {
        read = true;
        if (readValue(in, f, record.data() + f.offset, lineFeedBreaks) && stats) ++stats->cut;
      }
      break;
    }
    if (!read) clearField(f, record.data());
    if (i + 1 == kCsvFields.size()) break;
    // Between two values: everything up to the next comma, and the comma.
    for (b = in.peek(); !atRecordEnd(in, b) && b != kComma; b = in.peek()) in.skip();
    if (b != kComma) {
      // The line ends before the next value: the fields after this one get none.
      for (std::size_t j = i + 1; j < kCsvFields.size(); ++j)
        clearField(kCsvFields[j], record.data());
      consumeRecordEnd(in, b);
      return in.failed() ? kAccessDenied : kOk;
    }
    in.skip();
  }
  // After the last value: the rest of the line, extra values included.
  for (b = in.peek(); !atRecordEnd(in, b); b = in.peek()) in.skip();
  consumeRecordEnd(in, b);
  return in.failed() ? kAccessDenied : kOk;
}

// ---------------------------------------------------------------------------------------------
// The file

namespace {

std::string trimName(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

bool validName(const std::string& name) {
  return !name.empty() && name.size() <= 259 && name.find('\0') == std::string::npos;
}

}  // namespace

CsvFile::~CsvFile() { close(); }

void CsvFile::setName(std::string_view name) { name_ = trimName(name); }

store::Status CsvFile::create() {
  if (!validName(name_)) return store::Status::error(kInvalidFilename);
  // Denying everyone else: a file that one of the program's handles holds open is refused
  // rather than emptied under it.
  std::unique_ptr<store::File> file;
  const store::Status opened =
    files_.open(name_, store::OpenMode(store::AccessReadWrite | store::ShareDenyAll), true, &file);
  if (!opened.ok()) return opened;
  return file->truncate(0);
}

store::Status CsvFile::open(std::uint8_t mode) {
  if (isOpen()) close();
  if (!validName(name_)) return store::Status::error(kInvalidFilename);
  std::unique_ptr<store::File> file;
  const store::Status opened = files_.open(name_, store::OpenMode(mode), false, &file);
  if (!opened.ok()) return opened;
  file_ = std::move(file);
  mode_ = mode;
  batch_ = false;
  writeBuffer_.clear();
  readOffset_ = 0;
  readFailure_ = store::Status::success();
  stats_ = CsvReadStats{};
  utf8_ = false;
  decoder_ = Utf8ToCodePage{};
  converted_.clear();
  convertedAt_ = 0;
  rawEnded_ = false;
  reader_ = std::make_unique<CsvReadBuffer>([this](std::byte* into, std::size_t n) -> long {
    return utf8_ ? readConverted(into, n) : readRaw(into, n);
  });
  return store::Status::success();
}

long CsvFile::readRaw(std::byte* into, std::size_t n) {
  std::size_t got = 0;
  const store::Status st = file_->read(readOffset_, into, n, &got);
  if (!st.ok()) {
    readFailure_ = st;
    return -1;
  }
  readOffset_ += got;
  return long(got);
}

long CsvFile::readConverted(std::byte* into, std::size_t n) {
  while (convertedAt_ == converted_.size()) {
    if (rawEnded_) return 0;
    converted_.clear();
    convertedAt_ = 0;
    std::uint8_t raw[16 * 1024];
    const bool start = readOffset_ == 0;
    const long got = readRaw(reinterpret_cast<std::byte*>(raw), sizeof raw);
    if (got < 0) return -1;
    if (got == 0) {
      decoder_.finish(converted_);
      rawEnded_ = true;
      continue;
    }
    std::size_t from = 0;
    if (start && got >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) from = 3;
    decoder_.convert(raw + from, std::size_t(got) - from, converted_);
  }
  const std::size_t k = std::min(n, converted_.size() - convertedAt_);
  std::memcpy(into, converted_.data() + convertedAt_, k);
  convertedAt_ += k;
  return long(k);
}

store::Status CsvFile::writeOut(const char* data, std::size_t n) {
  if ((mode_ & 0x0F) == 0) return store::Status::error(kAccessDenied);  // opened read only
  std::uint64_t end = 0;
  store::Status st = file_->size(&end);
  if (st.ok()) st = file_->write(end, data, n);
  return st;
}

store::Status CsvFile::flush() {
  if (!isOpen() || writeBuffer_.empty()) return store::Status::success();
  const store::Status st = writeOut(writeBuffer_.data(), writeBuffer_.size());
  writeBuffer_.clear();
  return st;
}

store::Status CsvFile::close() {
  if (!isOpen()) return store::Status::success();
  const store::Status st = flush();
  file_.reset();  // closing the file ends its sharing
  reader_.reset();
  batch_ = false;
  return st;
}

void CsvFile::setFirst() {
  if (!isOpen()) return;
  readOffset_ = 0;
  readFailure_ = store::Status::success();
  decoder_ = Utf8ToCodePage{};
  converted_.clear();
  convertedAt_ = 0;
  rawEnded_ = false;
  reader_->reset();
}

store::Status CsvFile::next(CsvRecordBytes record) {
  if (!isOpen()) return store::Status::error(kNotAvailable);
  if ((mode_ & 0x0F) == 1) return store::Status::error(kAccessDenied);  // opened write only
  const int rc = readCsvRecord(*reader_, record, &stats_, /*lineFeedBreaks=*/true);
  if (rc == kAccessDenied && !readFailure_.ok()) return readFailure_;
  return store::Status::error(rc);
}

store::Status CsvFile::append(ConstCsvRecordBytes record) {
  if (!isOpen()) return store::Status::error(kAccessDenied);
  if (!batch_) {
    std::string line;
    line.reserve(1024);
    appendCsvLine(record, line);
    return writeOut(line.data(), line.size());
  }
  // Batch: lines gather in a buffer of at least two record sizes and go out when it is full.
  constexpr std::size_t kBatchBytes = 64 * 1024;
  appendCsvLine(record, writeBuffer_);
  if (writeBuffer_.size() >= kBatchBytes) return flush();
  return store::Status::success();
}

}  // namespace exchange
