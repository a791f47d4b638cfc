// Find: the find box, the search over the catalogue file, the results tab, the marking of the
// found text in the entry fields of each entry shown, and leaving the results.

#include "catalogue/catalog_find.h"

#include "catalogue/catalog_window.h"
#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "layouts/small_layouts.h"
#include "runtime/message.h"
#include "runtime/text.h"
#include "runtime/window.h"

#include <QString>

#include <cstring>
#include <functional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <string_view>

namespace catalogue {

using W = CatalogWindow;
using frame::ACT;
using frame::CATEGORYQUEUE;
using frame::CURRENTTAB;
using frame::CURRENTTEXT;
using frame::FINDSTRING;
using frame::IGNORECASE;
using frame::MOV;
using frame::PENDINGFIND;
using frame::REELCABINET;
using frame::TAB;
using frame::TABQUEUE;

// ---- the search ------------------------------------------------------------------------------

const std::array<ByteRange, 4>& numberFieldBytes() {
  // VALUE (packed decimal), DELETED with the CREATED and CHANGED stamps that follow it, and
  // LISTBYSTARS.
  static const std::array<ByteRange, 4> ranges{{
    {offsetof(frame::MovRecord, VALUE), sizeof(frame::MovRecord::VALUE)},
    {offsetof(frame::MovRecord, DELETED), 1},
    {offsetof(frame::MovRecord, CREATED), 2 * sizeof(frame::Stamp)},
    {offsetof(frame::MovRecord, LISTBYSTARS), 1},
  }};
  return ranges;
}

namespace {

constexpr std::size_t kRunLength = sizeof(frame::MovRecord);

// For each byte of the record's run: whether it belongs to a number or date field.
const std::array<bool, kRunLength>& numberBytes() {
  static const std::array<bool, kRunLength> mask = [] {
    std::array<bool, kRunLength> m{};
    for (const ByteRange& r : numberFieldBytes())
      for (std::size_t i = 0; i < r.length; ++i) m[r.offset + i] = true;
    return m;
  }();
  return mask;
}

// The lower-case partner of an upper-case Windows-1252 letter (upperCp1252's inverse); other
// bytes stand for themselves.
unsigned char lowerPartner(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 0x20);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 0x20);
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<unsigned char>(b + 0x10);
  if (b == 0x9F) return 0xFF;
  return b;
}

// The bytes a search looks for as the start of a try: `a` and `b`, the two cases of the text's
// lead character (the same byte when it has one case). When they differ in one bit (a letter's
// two cases do, but for the y with diaeresis), every byte is taken with that bit set, and one
// comparison with `a | bit` finds both.
struct Lead {
  unsigned char a;
  unsigned char b;
  unsigned char bit() const {
    const auto d = static_cast<unsigned char>(a ^ b);
    return (d & (d - 1)) == 0 ? d : 0;
  }
  bool folded() const { return a == b || bit() != 0; }
};

// Calls `tryAt(at + k)` for every bit k set in `hits`, lowest first, until it returns true.
template <class F>
bool tryEach(std::uint64_t hits, std::size_t at, F& tryAt) {
  while (hits != 0) {
    if (tryAt(at + static_cast<std::size_t>(__builtin_ctzll(hits)))) return true;
    hits &= hits - 1;
  }
  return false;
}

template <class F>
bool scanPlain(const unsigned char* run, std::size_t from, std::size_t n, Lead lead, F& tryAt) {
  for (std::size_t i = from; i < n; ++i)
    if ((run[i] == lead.a || run[i] == lead.b) && tryAt(i)) return true;
  return false;
}

#if defined(__x86_64__)
// A record is mostly blanks and tries are few: the cost is the pass over its bytes. Both
// passes below take four vectors a round and look at their hits only when the round has one.

template <bool Folded>
__attribute__((target("avx2"), always_inline)) inline __m256i hits32(const unsigned char* p,
                                                                     __m256i bit, __m256i a,
                                                                     __m256i b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (Folded) return _mm256_cmpeq_epi8(_mm256_or_si256(x, bit), a);
  return _mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b));
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t bits64(__m256i low,
                                                                           __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

template <bool Folded, class F>
__attribute__((target("avx2"))) bool scanAvx2(const unsigned char* run, std::size_t n, Lead lead,
                                              F& tryAt) {
  const __m256i bit = _mm256_set1_epi8(static_cast<char>(lead.bit()));
  const __m256i a = _mm256_set1_epi8(static_cast<char>(Folded ? lead.a | lead.bit() : lead.a));
  const __m256i b = _mm256_set1_epi8(static_cast<char>(lead.b));
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    const __m256i h0 = hits32<Folded>(run + i, bit, a, b);
    const __m256i h1 = hits32<Folded>(run + i + 32, bit, a, b);
    const __m256i h2 = hits32<Folded>(run + i + 64, bit, a, b);
    const __m256i h3 = hits32<Folded>(run + i + 96, bit, a, b);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h2, h3));
    if (_mm256_testz_si256(any, any)) continue;
    if (tryEach(bits64(h0, h1), i, tryAt) || tryEach(bits64(h2, h3), i + 64, tryAt)) return true;
  }
  for (; i + 32 <= n; i += 32) {
    const auto hits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(hits32<Folded>(run + i, bit, a, b)));
    if (tryEach(hits, i, tryAt)) return true;
  }
  return scanPlain(run, i, n, lead, tryAt);
}

// SSE2 is part of every x86-64 processor.
template <bool Folded>
inline __m128i hits16(const unsigned char* p, __m128i bit, __m128i a, __m128i b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if constexpr (Folded) return _mm_cmpeq_epi8(_mm_or_si128(x, bit), a);
  return _mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b));
}

inline std::uint64_t bits64(__m128i h0, __m128i h1, __m128i h2, __m128i h3) {
  auto m = [](__m128i h) { return static_cast<std::uint64_t>(_mm_movemask_epi8(h)); };
  return m(h0) | m(h1) << 16 | m(h2) << 32 | m(h3) << 48;
}

template <bool Folded, class F>
bool scanSse2(const unsigned char* run, std::size_t n, Lead lead, F& tryAt) {
  const __m128i bit = _mm_set1_epi8(static_cast<char>(lead.bit()));
  const __m128i a = _mm_set1_epi8(static_cast<char>(Folded ? lead.a | lead.bit() : lead.a));
  const __m128i b = _mm_set1_epi8(static_cast<char>(lead.b));
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i h0 = hits16<Folded>(run + i, bit, a, b);
    const __m128i h1 = hits16<Folded>(run + i + 16, bit, a, b);
    const __m128i h2 = hits16<Folded>(run + i + 32, bit, a, b);
    const __m128i h3 = hits16<Folded>(run + i + 48, bit, a, b);
    const __m128i any = _mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3));
    if (_mm_movemask_epi8(any) == 0) continue;
    if (tryEach(bits64(h0, h1, h2, h3), i, tryAt)) return true;
  }
  for (; i + 16 <= n; i += 16) {
    const auto hits =
      static_cast<std::uint32_t>(_mm_movemask_epi8(hits16<Folded>(run + i, bit, a, b)));
    if (tryEach(hits, i, tryAt)) return true;
  }
  return scanPlain(run, i, n, lead, tryAt);
}
#endif

// Calls `tryAt(i)` for every i where run[i] is `lead.a` or `lead.b`, in order, until it returns
// true; with `scan` as the way to pass over the bytes.
template <class F>
bool scanFor(detail::Scan scan, const unsigned char* run, std::size_t n, Lead lead, F tryAt) {
  switch (scan) {
#if defined(__x86_64__)
  case detail::Scan::Avx2:
    return lead.folded() ? scanAvx2<true>(run, n, lead, tryAt)
                         : scanAvx2<false>(run, n, lead, tryAt);
  case detail::Scan::Sse2:
    return lead.folded() ? scanSse2<true>(run, n, lead, tryAt)
                         : scanSse2<false>(run, n, lead, tryAt);
#endif
  default: return scanPlain(run, 0, n, lead, tryAt);
  }
}

}  // namespace

namespace detail {

bool scanAvailable(Scan scan) {
#if defined(__x86_64__)
  if (scan == Scan::Avx2) return __builtin_cpu_supports("avx2");
  return true;
#else
  return scan == Scan::Plain;
#endif
}

Scan fastestScan() {
  static const Scan fastest = scanAvailable(Scan::Avx2)   ? Scan::Avx2
                              : scanAvailable(Scan::Sse2) ? Scan::Sse2
                                                          : Scan::Plain;
  return fastest;
}

}  // namespace detail

FindText::FindText(std::string_view text, bool ignoreCase)
  : text_(frame::trimRight(text)), ignoreCase_(ignoreCase) {
  if (ignoreCase_) frame::upperCp1252(text_.data(), text_.size());
  lead_ = text_.find_first_not_of(' ');
  if (lead_ == std::string::npos) {
    text_.clear();  // only blanks: finds nothing
    lead_ = 0;
    return;
  }
  leadUpper_ = static_cast<unsigned char>(text_[lead_]);
  leadOther_ = ignoreCase_ ? lowerPartner(leadUpper_) : leadUpper_;
}

bool FindText::at(const unsigned char* run, std::size_t start) const {
  const std::array<bool, kRunLength>& numbers = numberBytes();
  for (std::size_t j = 0; j < text_.size(); ++j) {
    const std::size_t i = start + j;
    unsigned char b = numbers[i] ? ' ' : run[i];
    if (ignoreCase_) b = frame::upperCp1252(b);
    if (b != static_cast<unsigned char>(text_[j])) return false;
  }
  return true;
}

bool FindText::in(const frame::MovRecord& record) const {
  return in(std::span<const std::uint8_t>(
    reinterpret_cast<const std::uint8_t*>(record.bytes().data()), kRunLength));
}

bool FindText::in(std::span<const std::uint8_t> record) const {
  return in(record, detail::fastestScan());
}

bool FindText::in(std::span<const std::uint8_t> record, detail::Scan scan) const {
  if (text_.empty() || text_.size() > kRunLength || record.size() != kRunLength) return false;
  const unsigned char* run = record.data();
  const std::array<bool, kRunLength>& numbers = numberBytes();
  return scanFor(scan, run, kRunLength, Lead{leadUpper_, leadOther_}, [&](std::size_t i) {
    if (numbers[i] || i < lead_) return false;
    const std::size_t start = i - lead_;
    return start + text_.size() <= kRunLength && at(run, start);
  });
}

std::size_t FindText::positionIn(std::string_view shown) const {
  if (text_.empty()) return 0;
  std::string field(shown);
  if (ignoreCase_) frame::upperCp1252(field.data(), field.size());
  const std::size_t at = field.find(text_);
  return at == std::string::npos ? 0 : at + 1;
}

// ---- the find box ----------------------------------------------------------------------------

void GETFINDSTRING() {
  using C = layouts::FindBoxControls;
  rt::Window window(layouts::findBoxLayout());
  window.open();
  bool accepted = false;
  while (window.accept()) {
    if (window.event() != rt::Event::Accepted) continue;
    if (window.control() == C::OK) {
      window.update(C::FINDSTRING);  // a text typed and not yet left counts
      accepted = true;
      break;
    }
    if (window.control() == C::CANCEL) break;
  }
  // Cancel, and the close box, find nothing.
  if (!accepted) FINDSTRING.clear();
  window.close();
}

// ---- the find command ------------------------------------------------------------------------

void CatalogWindow::FINDFILMS() {
  GETFINDSTRING();
  if (FINDSTRING.blank()) return;

  // The caption as typed (before the text is upper-cased below), as the program's bytes.
  const std::string caption = "Has \"" + FINDSTRING.str() + "\"";
  if (IGNORECASE == 1) frame::upperCp1252(FINDSTRING.data(), FINDSTRING.size());
  const FindText text(FINDSTRING.view(), IGNORECASE == 1);

  // Every live entry holding the text, one row each, sorted by its display key. Each record is
  // searched where the engine holds it; only the entries found come into the record buffer,
  // which the entry fields show: when nothing is found, the buffer gets back the entry it held
  // (edits not yet saved included).
  const frame::MovRecord shownBuffer = MOV;
  TABQUEUE.free();
  const std::function<bool(std::span<const std::uint8_t>)> wanted =
    [&text](std::span<const std::uint8_t> record) {
      if (record[offsetof(frame::MovRecord, DELETED)] == 1) return false;
      const std::string_view title(
        reinterpret_cast<const char*>(record.data()) + offsetof(frame::MovRecord, TITLE),
        sizeof(frame::MovRecord::TITLE));
      return !frame::isBlank(title) && text.in(record);
    };
  frame::outcome(REELCABINET.set());
  store::Status code = REELCABINET.next();  // the header record
  if (code == 0) {
    while ((code = REELCABINET.nextWhere(wanted)) == 0) {
      TAB = frame::TabRow{};
      TAB.POINTER = static_cast<frame::LONG>(REELCABINET.pointer());
      TAB.TITLEKEY = MOV.TITLEKEY;
      TAB.STARKEY = MOV.STARKEY;
      if (!MOV.TITLEKEY.blank()) {
        TAB.SORTKEY = MOV.TITLEKEY;
        TAB.KEYTYPE = 1;
      } else {
        TAB.SORTKEY = MOV.STARKEY;
        TAB.KEYTYPE = 2;
      }
      TABQUEUE.addSorted(&frame::TabRow::SORTKEY);
    }
  }
  // A read that failed before the end is told; what was found up to there is shown.
  if (code != frame::kErrorRecordNotAvailable) {
    frame::outcome(code);
    exchange::CHECKERROR("Can't Read ReelCabinet");
  }

  if (TABQUEUE.records() > 0) {
    // The results tab: after the last category tab; a second find reuses it.
    const int number = W::ALL + 1 + static_cast<int>(CATEGORYQUEUE.records());
    if (PENDINGFIND != 0 && PENDINGFIND != number) {
      window.destroy(PENDINGFIND);
      PENDINGFIND = 0;
    }
    if (PENDINGFIND == 0 || !window.exists(number)) {
      window.create(rt::Control{.kind = rt::Kind::Tab,
                                .number = number,
                                .name = QStringLiteral("FINDRESULTS"),
                                .text = tabCaption(caption),
                                .parent = W::SHEET});
    } else {
      window.setText(number, tabCaption(caption));
    }
    window.disable(W::SAVE);
    window.disable(W::FILMSAVE);
    window.disable(W::UNDO);
    window.disable(W::FILMUNDO);
    window.select(number);
    CURRENTTAB = static_cast<frame::SHORT>(number);
    PENDINGFIND = static_cast<frame::SHORT>(number);
    CURRENTTEXT = caption;
    ACT.pointAtTab(frame::ListColumn::SortKey);
    window.display(W::FILMLIST);
    window.selectRow(W::FILMLIST, 1);
    DISPLAYSELECTION();
    return;
  }

  MOV = shownBuffer;
  rt::message("No Matching Films Were Found", "Find Matching Film Entries", rt::Icon::None,
              rt::Button::OK);
  if (PENDINGFIND != 0) {
    LEAVEFINDRESULTS();  // undo is offered again
    window.post(rt::Event::NewSelection, W::SHEET);
  } else if (CURRENTTEXT != "ALL") {
    BUILDTABQUEUE();
  }
}

// The entry fields in the order they are marked; the last one that holds the text keeps the
// focus. The category and the length are not marked.
namespace {
constexpr int kMarkedFields[] = {
  W::MOV_STAR1,    W::MOV_STAR2,    W::MOV_STAR3,   W::MOV_PRODUCER, W::MOV_DIRECTOR,  W::MOV_VALUE,
  W::MOV_LOCATION, W::MOV_COPYDATE, W::MOV_RATING,  W::MOV_REVIEW,   W::MOV_CONDITION, W::MOV_TITLE,
  W::MOV_LENTTO,   W::MOV_DATELENT, W::MOV_CUSTOM1, W::MOV_CUSTOM2,
};
}  // namespace

void CatalogWindow::MARKFINDTEXT() {
  const FindText text(FINDSTRING.view(), IGNORECASE == 1);
  if (text.empty()) return;
  // Each field as its control shows it: the value with its dollar sign and two places, the date
  // lent as a date, the texts as stored; the marked characters are those the user sees.
  for (const int field : kMarkedFields) {
    const std::size_t at = text.positionIn(rt::toBytes(window.text(field)).value_or(std::string()));
    if (at != 0) window.selectText(field, static_cast<int>(at), static_cast<int>(text.length()));
  }
}

// A saved entry whose category is new while the results are shown: its category tab takes the
// place after the last category tab, which the results tab holds, so the results tab moves one
// place on.
void CatalogWindow::INSERTFINDCATEGORY() {
  if (MOV.CATEGORY.blank() ||
      CATEGORYQUEUE.find(&frame::CategoryRow::CATEGORY, MOV.CATEGORY) != 0) {
    INSERTCATEGORY();
    return;
  }
  const std::string caption = TABTEXT(PENDINGFIND);
  window.destroy(PENDINGFIND);
  INSERTCATEGORY();
  const int number = W::ALL + 1 + static_cast<int>(CATEGORYQUEUE.records());
  window.create(rt::Control{.kind = rt::Kind::Tab,
                            .number = number,
                            .name = QStringLiteral("FINDRESULTS"),
                            .text = tabCaption(caption),
                            .parent = W::SHEET});
  window.select(number);
  PENDINGFIND = static_cast<frame::SHORT>(number);
  CURRENTTAB = static_cast<frame::SHORT>(number);
}

// The saved version of an entry shown in the results takes its row there.
void CatalogWindow::ADDFINDROW(frame::LONG position) {
  TAB = frame::TabRow{};
  TAB.POINTER = position;
  TAB.TITLEKEY = MOV.TITLEKEY;
  TAB.STARKEY = MOV.STARKEY;
  const bool byTitle = !MOV.TITLEKEY.blank();
  if (byTitle)
    TAB.SORTKEY = MOV.TITLEKEY;
  else
    TAB.SORTKEY = MOV.STARKEY;
  TAB.KEYTYPE = byTitle ? 1 : 2;
  TABQUEUE.addSorted(&frame::TabRow::SORTKEY);
  window.display(W::FILMLIST);
}

}  // namespace catalogue
