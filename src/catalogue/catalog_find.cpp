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

// Calls `tryAt(i)` for every i where run[i] is `a` or `b`, in order, until it returns true.
template <class F>
bool scanScalar(const unsigned char* run, std::size_t from, std::size_t n, unsigned char a,
                unsigned char b, F& tryAt) {
  for (std::size_t i = from; i < n; ++i)
    if ((run[i] == a || run[i] == b) && tryAt(i)) return true;
  return false;
}

#if defined(__x86_64__)
// 32 bytes at a time where the processor has AVX2 (nearly every one that runs this program),
// else 16 (SSE2 is part of x86-64).
template <class F>
__attribute__((target("avx2"))) bool scanWide(const unsigned char* run, std::size_t n,
                                              unsigned char a, unsigned char b, F& tryAt) {
  const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run + i));
    auto mask = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb))));
    while (mask != 0) {
      if (tryAt(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
      mask &= mask - 1;
    }
  }
  return scanScalar(run, i, n, a, b, tryAt);
}

template <class F>
bool scanNarrow(const unsigned char* run, std::size_t n, unsigned char a, unsigned char b,
                F& tryAt) {
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + i));
    auto mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb))));
    while (mask != 0) {
      if (tryAt(i + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
      mask &= mask - 1;
    }
  }
  return scanScalar(run, i, n, a, b, tryAt);
}
#endif

template <class F>
bool scanFor(const unsigned char* run, std::size_t n, unsigned char a, unsigned char b, F tryAt) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? scanWide(run, n, a, b, tryAt) : scanNarrow(run, n, a, b, tryAt);
#else
  return scanScalar(run, 0, n, a, b, tryAt);
#endif
}

}  // namespace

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
  if (text_.empty() || text_.size() > kRunLength) return false;
  const auto* run = reinterpret_cast<const unsigned char*>(record.bytes().data());
  const std::array<bool, kRunLength>& numbers = numberBytes();
  return scanFor(run, kRunLength, leadUpper_, leadOther_, [&](std::size_t i) {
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

  // Every live entry holding the text, one row each, sorted by its display key. The scan reads
  // through the record buffer, which the entry fields show: when nothing is found, the buffer
  // gets back the entry it held (edits not yet saved included).
  const frame::MovRecord shownBuffer = MOV;
  TABQUEUE.free();
  frame::outcome(REELCABINET.set());
  store::Status code = REELCABINET.next();  // the header record
  if (code == 0) {
    while ((code = REELCABINET.next()) == 0) {
      if (MOV.DELETED == 1 || MOV.TITLE.blank()) continue;
      if (!text.in(MOV)) continue;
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
