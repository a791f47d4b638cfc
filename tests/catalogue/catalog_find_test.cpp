// Find: the search of one record (a table of cases), and the find command in the catalogue
// window headless through the responder: the find box, the results tab, the marking of the text,
// the message when nothing matches, a second find, and add, duplicate and delete on the results.

#include "catalogue_fixture.h"

#include "catalogue/catalog_find.h"
#include "layouts/small_layouts.h"

#include <QComboBox>
#include <QLineEdit>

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
