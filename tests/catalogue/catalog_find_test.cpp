// Find: the search of one record (a table of cases), each of its passes over a record against
// the search as defined (a table of cases and random records), and the find command in the catalogue
// window headless through the responder: the find box, the results tab, the marking of the text,
// the message when nothing matches, a second find, and add, duplicate and delete on the results.

#include "catalogue_fixture.h"

#include "catalogue/catalog_find.h"
#include "layouts/small_layouts.h"

#include "frame/codepage.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace cattest;
using catalogue::FindText;
using frame::PENDINGFIND;
using frame::TABQUEUE;

// ---- the search of one record --------------------------------------------------------------

struct SearchCase {
  const char* name;
  const char* text;
  bool ignoreCase;
  bool found;
};

frame::MovRecord searched() {
  frame::MovRecord r;
  r.TITLE = std::string(95, 'x') + "Heist";  // the title fills its 100 characters
  r.CATEGORY = "Crime";
  r.STAR1 = "Sigourney Weaver";
  r.CAST = "Ian Holm\nJohn Hurt";
  r.DATELENT = "73050";
  r.GRAPHICFILE = "/pictures/caf\xe9.gif";  // Windows-1252 e acute
  // Numbers whose bytes read as letters: the value 41.42 is stored 00 00 41 42 ("AB"), the
  // created day 0x4443 as 43 44 00 00 ("CD"), the changed time 0x4645 as 45 46 00 00 ("EF").
  r.VALUE = frame::Decimal<7, 2>::fromScaled(4142);
  r.CREATEDDATE = 0x4443;
  r.CHANGEDTIME = 0x4645;
  r.LISTBYSTARS = 'G';
  frame::buildKeys(r);
  return r;
}

class Search : public ::testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsTheTextInTheRecordsTextOnly) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(FindText(c.text, c.ignoreCase).in(searched()), c.found) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
  Cases, Search,
  ::testing::Values(SearchCase{"StarExactCase", "Weaver", false, true},
                    SearchCase{"StarOtherCase", "weaver", false, false},
                    SearchCase{"StarIgnoringCase", "WEAVER", true, true},
                    SearchCase{"CastText", "John Hurt", false, true},
                    SearchCase{"AcrossTitleAndCategory", "HeistCrime", false, true},
                    SearchCase{"AcrossFieldsWithThePadding", "Weaver   ", false, true},
                    SearchCase{"AccentedIgnoringCase", "CAF\xc9", true, true},
                    SearchCase{"DateLentDigits", "73050", false, true},
                    SearchCase{"ValueBytes", "AB", false, false},
                    SearchCase{"CreatedStampBytes", "CD", false, false},
                    SearchCase{"ChangedStampBytes", "EF", false, false},
                    SearchCase{"SortByStarsByte", "G", false, false},
                    SearchCase{"StarKeyOfTheEntry", "Weaver (xxxxx", false, true},
                    SearchCase{"NotThere", "Ripley", true, false}),
  [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(FindTextPosition, IsTheFirstOccurrenceInTheShownTextFromOne) {
  EXPECT_EQ(FindText("ver", true).positionIn("Sigourney Weaver"), 14u);
  EXPECT_EQ(FindText("12.5", false).positionIn("$12.50"), 2u);
  EXPECT_EQ(FindText("x", false).positionIn("Alien"), 0u);
  EXPECT_EQ(FindText("   ", false).positionIn("a   b"), 0u);  // a blank text finds nothing
}

// ---- each pass over a record against the search as it is defined ----------------------------

using catalogue::detail::Scan;

// The search taken literally: the record's bytes, those of the value, the deleted mark, the two
// stamps and the sort-by-stars byte taken as blanks, the run and the text in upper case when
// case is ignored, and the text (without its trailing blanks) tried at every place of the run.
bool plainSearch(const frame::MovRecord& r, std::string_view text, bool ignoreCase) {
  std::string run(reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size());
  auto blank = [&run](std::size_t offset, std::size_t n) { run.replace(offset, n, n, ' '); };
  blank(offsetof(frame::MovRecord, VALUE), sizeof r.VALUE);
  blank(offsetof(frame::MovRecord, DELETED), sizeof r.DELETED);
  blank(offsetof(frame::MovRecord, CREATED), sizeof r.CREATED);
  blank(offsetof(frame::MovRecord, CHANGED), sizeof r.CHANGED);
  blank(offsetof(frame::MovRecord, LISTBYSTARS), sizeof r.LISTBYSTARS);
  std::string t(frame::trimRight(text));
  if (ignoreCase) {
    frame::upperCp1252(run.data(), run.size());
    frame::upperCp1252(t.data(), t.size());
  }
  if (frame::isBlank(t)) return false;
  for (std::size_t i = 0; i + t.size() <= run.size(); ++i)
    if (run.compare(i, t.size(), t) == 0) return true;
  return false;
}

// Every pass this processor can make.
std::vector<Scan> scans() {
  std::vector<Scan> out;
  for (Scan s : {Scan::Plain, Scan::Sse2, Scan::Avx2})
    if (catalogue::detail::scanAvailable(s)) out.push_back(s);
  return out;
}

bool searchWith(Scan scan, const frame::MovRecord& r, std::string_view text, bool ignoreCase) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(r.bytes().data()),
                                            r.bytes().size());
  return FindText(text, ignoreCase).in(bytes, scan);
}

struct PassCase {
  const char* name;
  void (*fill)(frame::MovRecord&);
  const char* text;
  bool ignoreCase;
  bool found;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class Pass : public ::testing::TestWithParam<PassCase> {};

TEST_P(Pass, EveryPassFindsWhatTheSearchAsDefinedFinds) {
  const PassCase& c = GetParam();
  frame::MovRecord r;
  c.fill(r);
  ASSERT_EQ(plainSearch(r, c.text, c.ignoreCase), c.found);
  ASSERT_FALSE(scans().empty());
  for (Scan scan : scans())
    EXPECT_EQ(searchWith(scan, r, c.text, c.ignoreCase), c.found) << "pass " << int(scan);
}

void zardoz(frame::MovRecord& r) { r.TITLE = "Zardoz"; }
void castEndsWithOmega(frame::MovRecord& r) { r.CAST = std::string(7995, ' ') + "Omega"; }
void fullTitleAndCategory(frame::MovRecord& r) {
  r.TITLE = std::string(95, '.') + "Heist";
  r.CATEGORY = "Crime";
}
void fullReviewAndCast(frame::MovRecord& r) {
  r.CONTENTS = std::string(4993, '.') + "The end";
  r.CAST = "Starring";
}
// The third star runs up to the value (stored 00 00 41 42, "AB"), the location follows it.
void starValueLocation(frame::MovRecord& r) {
  r.STAR3 = std::string(75, '.') + "Jones";
  r.VALUE = frame::Decimal<7, 2>::fromScaled(4142);
  r.LOCATION = "Attic";
}
// The picture's path runs up to the deleted mark and the stamps (17 bytes that read "BBBB..."),
// the first star's key follows them.
void pathStampsStarKey(frame::MovRecord& r) {
  r.GRAPHICFILE = std::string(115, '.') + "x.gif";
  r.DELETED = 0x42;
  r.CREATEDDATE = 0x42424242;
  r.CREATEDTIME = 0x42424242;
  r.CHANGEDDATE = 0x42424242;
  r.CHANGEDTIME = 0x42424242;
  r.STARKEY = "Smith";
}
void valueThenLocationB(frame::MovRecord& r) {
  r.VALUE = frame::Decimal<7, 2>::fromScaled(4142);
  r.LOCATION = "Bc";
}
void accentedStars(frame::MovRecord& r) {
  r.STAR1 =
    "Ren\xe9"
    "e";                 // e acute
  r.STAR2 = "\x9akoda";  // s caron (its capital is 0x8A)
  r.STAR3 = "Ha\xff";    // y diaeresis (its capital is 0x9F)
  r.LOCATION =
    "\xf7"
    " shelf";  // the division sign
  r.CONDITION = "`home";
  r.PRODUCER = "Wei\xdf";  // sharp s, which has no capital
}
void weaver(frame::MovRecord& r) { r.STAR1 = "Sigourney Weaver"; }
void alienCrime(frame::MovRecord& r) {
  r.TITLE = "Alien";
  r.CATEGORY = "Crime";
}

INSTANTIATE_TEST_SUITE_P(
  Cases, Pass,
  ::testing::Values(
    PassCase{"AtTheRecordsStart", zardoz, "zardoz", true, true},
    PassCase{"BlanksBeforeTheRecordsStart", zardoz, " Zardoz", false, false},
    PassCase{"AtTheRecordsEnd", castEndsWithOmega, "OMEGA", true, true},
    PassCase{"PastTheRecordsEnd", castEndsWithOmega, "Omega!", false, false},
    PassCase{"TwoFieldsEndToEnd", fullTitleAndCategory, "heistcrime", true, true},
    PassCase{"TheReviewIntoTheCast", fullReviewAndCast, "endStarring", false, true},
    PassCase{"ThroughTheValuesBytesAsBlanks", starValueLocation, "Jones    Attic", false, true},
    PassCase{"NotThroughTheValuesOwnBytes", starValueLocation, "Jones  AB", false, false},
    PassCase{"ThroughTheStampsAsBlanks", pathStampsStarKey, "x.gif                 Smith", false,
             true},
    PassCase{"NotInTheStampsBytes", pathStampsStarKey, "BBBB", true, false},
    PassCase{"ALeadInANumberFieldIsPassedOver", valueThenLocationB, "Bc", false, true},
    PassCase{"NoTextFromANumberFieldOn", valueThenLocationB, "ABc", false, false},
    PassCase{"AccentedLetterIgnoringCase", accentedStars,
             "REN\xc9"
             "E",
             true, true},
    PassCase{"AccentedLetterCaseKept", accentedStars,
             "REN\xc9"
             "E",
             false, false},
    PassCase{"CaronLetterIgnoringCase", accentedStars, "\x8aKODA", true, true},
    PassCase{"DiaeresisLetterIgnoringCase", accentedStars, "ha\xff", true, true},
    PassCase{"DiaeresisCapitalIgnoringCase", accentedStars, "HA\x9f", true, true},
    PassCase{"TimesSignIsNoCaseOfTheDivisionSign", accentedStars, "\xd7 SHELF", true, false},
    PassCase{"DivisionSignIgnoringCase", accentedStars, "\xf7 SHELF", true, true},
    PassCase{"AtSignIsNoCaseOfTheGraveAccent", accentedStars, "@HOME", true, false},
    PassCase{"SharpSIgnoringCase", accentedStars, "WEI\xdf", true, true},
    PassCase{"SharpSIsNoCaseOfYDiaeresis", accentedStars, "HA\xdf", true, false},
    PassCase{"CaseKept", weaver, "weaver", false, false},
    PassCase{"LeadingBlanksFromTheFieldBefore", alienCrime, "  crime", true, true},
    PassCase{"OnlyBlanks", alienCrime, "   ", false, false}),
  [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// Records of blanks with a few letters of both cases, accented ones and others strewn over them
// (the number fields included), and texts taken from them (often about the edges of the passes'
// blocks) or made up: every pass finds exactly what the search as defined finds.
TEST(Passes, AgreeWithTheSearchAsDefinedOnRandomRecords) {
  static const unsigned char kBytes[] = {'a',  'A',  'b',  'B',  'z',  '@',  '`',  ' ',  0x00, 0xe9,
                                         0xc9, 0x9a, 0x8a, 0xff, 0x9f, 0xdf, 0xd7, 0xf7, '1',  '.'};
  std::mt19937 random(20261221);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::vector<Scan> available = scans();
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    frame::MovRecord r;
    auto* bytes = reinterpret_cast<unsigned char*>(r.bytes().data());
    const std::size_t n = r.bytes().size();
    for (std::size_t k = pick(60); k > 0; --k) bytes[pick(n)] = kBytes[pick(sizeof kBytes)];
    // A place just before a multiple of 128 (the edge of a round of every pass), near the
    // record's end, or anywhere.
    std::size_t at = 0;
    switch (pick(3)) {
    case 0: at = std::min(n - 1, pick(n / 128) * 128 + 128 - pick(8)); break;
    case 1: at = n - 1 - pick(40); break;
    default: at = pick(n);
    }
    const std::size_t length = 1 + pick(6);
    std::string text;
    if (pick(4) != 0) {
      bytes[at] = kBytes[pick(sizeof kBytes)];
      const std::size_t from = at >= length ? at - pick(length) : at;
      text.assign(reinterpret_cast<const char*>(bytes) + from, std::min(length, n - from));
      if (pick(4) == 0) bytes[at] = kBytes[pick(sizeof kBytes)];  // it may no longer be there
    } else {
      for (std::size_t k = 0; k < length; ++k)
        text.push_back(static_cast<char>(kBytes[pick(sizeof kBytes)]));
    }
    const bool ignoreCase = pick(2) == 0;
    const bool expected = plainSearch(r, text, ignoreCase);
    found += expected;
    for (Scan scan : available)
      ASSERT_EQ(searchWith(scan, r, text, ignoreCase), expected)
        << "round " << round << ", pass " << int(scan) << ", text of " << text.size();
  }
  // Both outcomes are common enough to matter.
  EXPECT_GT(found, 300);
  EXPECT_LT(found, 2700);
}

// ---- the find command ----------------------------------------------------------------------

const std::vector<Entry> kFilms{
  {"Alien", "SciFi", "Sigourney Weaver"},
  {"Brazil", "Comedy", "Jonathan Pryce"},
  {"Casablanca", "Drama", "Humphrey Bogart", "Ingrid Bergman"},
  {"Working Girl", "Comedy", "Melanie Griffith", "", "Harrison Ford\nSigourney Weaver"},
};

class Find : public CatalogueFixture {
protected:
  // The find command, the box answered with `text` (and the case box set to `ignoreCase`).
  void find(const QString& text, bool ignoreCase) {
    user->press(W::FIND);
    user->step([this, text, ignoreCase](rt::Window& box) {
      using C = layouts::FindBoxControls;
      boxShowed = box.text(C::FINDSTRING);
      box.type(C::FINDSTRING, text);
      if ((box.value(C::IGNORECASE) == 1) != ignoreCase) box.choose(C::IGNORECASE, ignoreCase);
      box.press(C::OK);
    });
  }
  QString boxShowed;
};

TEST_F(Find, ALowerCaseSurnameIgnoringCaseMatchesTheStarAndTheCastAndReturnsInCapitals) {
  start(kFilms);
  find("weaver", true);
  user->step([&](rt::Window& w) {
    EXPECT_NE(PENDINGFIND, 0);
    EXPECT_EQ(w.text(PENDINGFIND), "Has \"weaver\"");
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Alien (Sigourney Weaver)",
                                                     "Working Girl (Melanie Griffith)"}));
    EXPECT_FALSE(w.isEnabled(W::SAVE));
    EXPECT_FALSE(w.isEnabled(W::UNDO));
    // The first result is shown with the text marked in its star field.
    EXPECT_EQ(shownTitle(), "Alien");
    auto* star = qobject_cast<QComboBox*>(w.widget(W::MOV_STAR1));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->lineEdit()->selectedText(), "Weaver");
  });
  find("", true);  // opened again: shows the last text in capitals; cancelled by a blank
  run();
  EXPECT_EQ(boxShowed, "WEAVER");
  EXPECT_EQ(check(), "");
}

TEST_F(Find, ATextSpanningTwoFieldsMatches) {
  start({{std::string(96, 'y') + "Time", "Bandits", ""}, {"Brazil", "Comedy", ""}});
  find("TimeBandits", false);
  run();
  ASSERT_NE(PENDINGFIND, 0);
  EXPECT_EQ(TABQUEUE.records(), 1u);
  EXPECT_EQ(check(), "");
}

TEST_F(Find, ASecondFindReplacesTheRowsAndTheCaptionOfTheFirst) {
  start(kFilms);
  find("Comedy", false);
  user->step([&](rt::Window&) { EXPECT_EQ(TABQUEUE.records(), 2u); });
  find("Bogart", false);
  run();
  EXPECT_EQ(window->window.text(PENDINGFIND), "Has \"Bogart\"");
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"Casablanca (Humphrey Bogart)"}));
  // One results tab: the sheet holds ALL, the four categories' tabs... and one more.
  EXPECT_EQ(PENDINGFIND, W::ALL + 1 + static_cast<int>(frame::CATEGORYQUEUE.records()));
  EXPECT_FALSE(window->window.exists(PENDINGFIND + 1));
  EXPECT_EQ(check(), "");
}

TEST_F(Find, NoMatchShowsTheMessageAndClosesAnOpenResultsTab) {
  start(kFilms);
  find("Bogart", false);
  find("Ripley", false);
  run();
  const auto messages = user->shown(rt::Shown::What::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "No Matching Films Were Found");
  EXPECT_EQ(messages[0].caption, "Find Matching Film Entries");
  EXPECT_EQ(PENDINGFIND, 0);
  // The list is bound to the tab the sheet shows now.
  EXPECT_EQ(frame::CURRENTTEXT,
            window->TABTEXT(48 + static_cast<int>(window->window.value(W::SHEET))));
  EXPECT_EQ(check(), "");
}

TEST_F(Find, NoMatchOnACategoryTabLeavesThatTabsRows) {
  start(kFilms);
  user->step([](rt::Window& w) { w.choose(W::SHEET, 2); });  // ALL, Comedy, Drama, SciFi
  std::vector<std::string> before;
  user->step([&](rt::Window&) { before = shownRows(); });
  find("Ripley", false);
  run();
  EXPECT_EQ(user->shown(rt::Shown::What::Message).size(), 1u);
  EXPECT_EQ(PENDINGFIND, 0);
  EXPECT_EQ(frame::CURRENTTEXT, "Comedy");
  EXPECT_EQ(before, (std::vector<std::string>{"Brazil (Jonathan Pryce)",
                                              "Working Girl (Melanie Griffith)"}));
  EXPECT_EQ(shownRows(), before);
  EXPECT_EQ(check(), "");
}

// Mend: the bytes of a value or a stamp that read as letters do not make an entry match.
TEST_F(Find, TheBytesOfNumbersAndStampsDoNotMatch) {
  makeFile({});
  {
    // An entry whose value 41.42 is stored as the bytes 00 00 41 42 ("AB").
    frame::REELCABINETFILE = path;
    ASSERT_EQ(frame::REELCABINET.open(), 0);
    frame::MOV = recordOf({"Brazil", "Comedy", "Jonathan Pryce"});
    frame::MOV.VALUE = frame::Decimal<7, 2>::fromScaled(4142);
    ASSERT_EQ(frame::REELCABINET.add(), 0);
    frame::MOV = recordOf({"Abyss", "SciFi", "Ed Harris"});
    ASSERT_EQ(frame::REELCABINET.add(), 0);
    ASSERT_EQ(frame::REELCABINET.close(), 0);
  }
  startWindow();
  find("AB", true);
  run();
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"Abyss (Ed Harris)"}));
  EXPECT_EQ(check(), "");
}

// Mend: a new entry on the results tab takes no category from the tab's caption.
TEST_F(Find, AnEntryAddedOnTheResultsTabGetsNoCategory) {
  start(kFilms);
  find("Weaver", false);
  user->press(W::NEW);
  user->step([&](rt::Window&) {
    EXPECT_EQ(frame::MOV.CATEGORY, "");
    EXPECT_EQ(records().back().record.CATEGORY, "");
  });
  user->press(W::DUPLICATE);  // disabled while the new entry is pending
  run();
  EXPECT_EQ(records().size(), 5u);
  EXPECT_EQ(check(), "");
}

// Mend: a deleted entry leaves the results, which stay with their tab.
TEST_F(Find, DeletingOnTheResultsTabTakesTheEntryOutOfTheResultsOnly) {
  start(kFilms);
  find("Weaver", false);
  user->press(W::DELETE);
  run();
  ASSERT_NE(PENDINGFIND, 0);
  EXPECT_TRUE(window->window.exists(PENDINGFIND));
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"Working Girl (Melanie Griffith)"}));
  EXPECT_EQ(shownTitle(), "Working Girl");
  EXPECT_EQ(liveTitles().count("Alien"), 0u);
  EXPECT_EQ(frame::ALLQUEUE.records(), 3u);
  EXPECT_EQ(check(), "");
}

// A find that matches nothing leaves the shown entry in the fields, edits not yet saved
// included, so that a save afterwards saves that entry (the search reads every record through
// the same buffer).
TEST_F(Find, NoMatchLeavesTheShownEntryAndItsEditsToBeSaved) {
  start(kFilms);
  user->step([](rt::Window& w) { w.type(W::MOV_RATING, "PG"); });
  find("Ripley", false);
  user->press(W::SAVE);
  run();
  int alien = 0;
  for (const Stored& s : records()) {
    if (s.record.DELETED != 0) continue;
    if (s.record.TITLE == "Alien") {
      ++alien;
      EXPECT_EQ(s.record.RATING, "PG");
      EXPECT_EQ(s.record.STAR1, "Sigourney Weaver");
    }
  }
  EXPECT_EQ(alien, 1);
  EXPECT_EQ(liveTitles().size(), 4u);
  EXPECT_EQ(check(), "");
}

}  // namespace
