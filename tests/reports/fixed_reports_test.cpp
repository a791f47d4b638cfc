// The seventeen fixed reports, run without windows into PDF files and read back with poppler:
// which entries each prints and in which order, the field captions in every header and legend,
// the places of the texts against the layout tables, titles cut to 45 characters, the value
// report's total (whole, however many digits), the stars report's lines, and details that grow
// with their review and cast texts and flow onto the next page.

#include "catalogue_file.h"
#include "frame/dates.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "reports/fixed_reports.h"
#include "runtime/responder.h"
#include "support/pdf_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace reports {
namespace {

using test_support::pdfPageCount;
using test_support::pdfText;
using test_support::pdfWords;
using test_support::points;
using test_support::PdfWord;

struct Entry {
  std::string title = "Casablanca";
  std::string category = "Drama";
  std::string star1 = "Bogart", star2 = "Bergman", star3 = "Henreid";
  std::string review = "Five";
  std::string length = "102";
  std::int64_t value = 999;  // hundredths
  std::string location = "ShelfA1";
  std::string copydate = "1942";
  std::string condition = "Good";
  std::string custom1 = "DVD";
  std::string producer = "Wallis";
  std::string custom2 = "Region1";
  std::string director = "Curtiz";
  std::string rating = "PG";
  std::string lentto = "Alice";
  std::string datelent;  // day number digits
  std::string contents, cast;
  int deleted = 0;
};

std::string dayDigits(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return std::to_string(frame::dayNumber(year_month_day{year{y}, month{m}, day{d}}));
}

class FixedReports : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    frame::resetProgramState();
    frame::setDefaultCaptions();
    for (int n = 1; n <= 18; ++n) frame::FIELD(n).assign(frame::DEF(n).view());
    frame::REELCABINETFILE = (folder.path() + "/Films.FLM").toStdString();
  }
  void TearDown() override { frame::resetProgramState(); }

  // A catalogue with its blank header record and the entries, left closed.
  void makeCatalogue(const std::vector<Entry>& entries) {
    using frame::MOV;
    testing::writeCatalogue<Entry>(entries, [](const Entry& e) {
      MOV.TITLE = e.title;
      MOV.CATEGORY = e.category;
      MOV.STAR1 = e.star1;
      MOV.STAR2 = e.star2;
      MOV.STAR3 = e.star3;
      MOV.REVIEW = e.review;
      MOV.LENGTH = e.length;
      ASSERT_TRUE(MOV.VALUE.setScaled(e.value));
      MOV.LOCATION = e.location;
      MOV.COPYDATE = e.copydate;
      MOV.CONDITION = e.condition;
      MOV.CUSTOM1 = e.custom1;
      MOV.PRODUCER = e.producer;
      MOV.CUSTOM2 = e.custom2;
      MOV.DIRECTOR = e.director;
      MOV.RATING = e.rating;
      MOV.LENTTO = e.lentto;
      MOV.DATELENT = e.datelent;
      MOV.CONTENTS = e.contents;
      MOV.CAST = e.cast;
      MOV.DELETED = static_cast<frame::BYTE>(e.deleted);
    });
    ASSERT_EQ(frame::REELCABINET.close(), 0);
  }

  // Runs the procedure headless into a PDF; the number of pages written.
  HeadlessRun run(const char* name, const QString& pdf) {
    const ReportProcedure* procedure = reportProcedure(QString::fromLatin1(name));
    EXPECT_NE(procedure, nullptr) << name;
    if (!procedure) return {};
    return runHeadless(*procedure, pdf);
  }

  QString pdf(const char* name) const { return folder.filePath(QString::fromLatin1(name) + ".pdf"); }

  testsupport::QtTempFolder folder;
  rt::Responder responder;
};

int count(const std::vector<PdfWord>& words, const QString& text) {
  int n = 0;
  for (const PdfWord& w : words) n += w.text == text;
  return n;
}

// ---- which entries, in which order -------------------------------------------------------------

// Each report's own field, its key's order and its filter: over three entries whose field is
// "b", blank and "a" (and one removed entry that has it), the report prints the "a" entry, then
// the "b" entry, and neither the blank nor the removed one.
TEST_F(FixedReports, EachReportPrintsTheEntriesItsFilterKeepsInItsKeysOrder) {
  struct Case {
    const char* procedure;
    std::string Entry::*field;
    bool blankPrints;  // the reports over every live entry print the blank one too
  };
  const Case cases[] = {
    {"JUSTCATEGORYREPORT", &Entry::category, false}, {"JUSTREVIEWREPORT", &Entry::review, false},
    {"JUSTDATEREPORT", &Entry::copydate, false},     {"JUSTLOCATIONREPORT", &Entry::location, false},
    {"JUSTRATINGREPORT", &Entry::rating, false},     {"JUSTPRODUCERREPORT", &Entry::producer, false},
    {"JUSTDIRECTORREPORT", &Entry::director, false}, {"JUSTCUSTOM1REPORT", &Entry::custom1, false},
    {"JUSTCUSTOM2REPORT", &Entry::custom2, false},   {"JUSTLENTTOREPORT", &Entry::lentto, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    frame::resetProgramState();
    frame::REELCABINETFILE = (folder.path() + "/" + c.procedure + ".FLM").toStdString();
    Entry b, blank, a, gone;
    b.title = "Bravo";
    b.*c.field = "b";
    blank.title = "Blank";
    blank.*c.field = "";
    a.title = "Alpha";
    a.*c.field = "A";  // the key ignores case
    gone.title = "Gone";
    gone.*c.field = "a";
    gone.deleted = 1;
    makeCatalogue({b, blank, a, gone});
    const HeadlessRun result = run(c.procedure, pdf(c.procedure));
    EXPECT_EQ(result.entries, 2);
    const QString text = pdfText(pdf(c.procedure));
    EXPECT_LT(text.indexOf("Alpha"), text.indexOf("Bravo"));
    EXPECT_NE(text.indexOf("Alpha"), -1);
    EXPECT_EQ(text.indexOf("Blank"), -1);
    EXPECT_EQ(text.indexOf("Gone"), -1);
  }
}

TEST_F(FixedReports, TheTitleReportsPrintEveryLiveEntryInTitleOrder) {
  Entry c, a, b, gone;
  c.title = "Charlie";
  a.title = "alpha";
  b.title = "Bravo";
  b.category = "";
  gone.title = "Beta";
  gone.deleted = 1;
  makeCatalogue({c, a, b, gone});
  for (const char* name :
       {"PRINTTITLELIST", "JUSTTITLEREPORT", "TITLEREPORT", "TITLEREVIEWREPORT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(name, pdf(name)).entries, 3);
    const QString text = pdfText(pdf(name));
    EXPECT_LT(text.indexOf("alpha"), text.indexOf("Bravo"));
    EXPECT_LT(text.indexOf("Bravo"), text.indexOf("Charlie"));
    EXPECT_EQ(text.indexOf("Beta"), -1);
  }
}

TEST_F(FixedReports, TheLentDateReportOrdersByTheDateLentAndPrintsItAsADate) {
  Entry late, early, none;
  late.title = "Late";
  late.lentto = "Bob";
  late.datelent = dayDigits(1999, 12, 31);
  early.title = "Early";
  early.lentto = "Carol";
  early.datelent = dayDigits(1998, 3, 7);
  none.title = "None";
  none.datelent = "";
  makeCatalogue({late, early, none});
  ASSERT_EQ(run("JUSTLENTDATEREPORT", pdf("lent")).entries, 2);
  const QString text = pdfText(pdf("lent"));
  EXPECT_LT(text.indexOf("03/07/98"), text.indexOf("12/31/99"));
  EXPECT_LT(text.indexOf("Early"), text.indexOf("Late"));
  EXPECT_EQ(text.indexOf("None"), -1);
}

// ---- empty reports ---------------------------------------------------------------------------------

TEST_F(FixedReports, AReportWithNothingToPrintWritesNoPage) {
  Entry noCategory;
  noCategory.category = "";
  makeCatalogue({noCategory});
  EXPECT_EQ(run("JUSTCATEGORYREPORT", pdf("category")).pagesWritten, 0);
  EXPECT_FALSE(QFile::exists(pdf("category")));

  frame::REELCABINETFILE = (folder.path() + "/Empty.FLM").toStdString();
  makeCatalogue({});
  for (const ReportProcedure* p : fixedReportProcedures()) {
    SCOPED_TRACE(p->name.toStdString());
    const HeadlessRun result = runHeadless(*p, pdf("empty"));
    EXPECT_EQ(result.entries, 0);
    EXPECT_EQ(result.pagesWritten, 0);
  }
}

// ---- the value report ----------------------------------------------------------------------------

TEST_F(FixedReports, TheValueReportLeavesOutZeroValuesAndTotalsThePrintedOnes) {
  Entry ten, zero, twoFifty;
  ten.title = "Ten";
  ten.value = 1000;
  zero.title = "Zero";
  zero.value = 0;
  twoFifty.title = "TwoFifty";
  twoFifty.value = 250;
  makeCatalogue({ten, zero, twoFifty});
  ASSERT_EQ(run("VALUEREPORT", pdf("value")).entries, 2);
  const QString text = pdfText(pdf("value"));
  EXPECT_EQ(text.indexOf("Zero"), -1);
  // In value order, then the total.
  const qsizetype first = text.indexOf("$2.50"), second = text.indexOf("$10.00"),
                  total = text.indexOf("Total Value of Collection:");
  EXPECT_NE(first, -1);
  EXPECT_LT(first, second);
  EXPECT_LT(second, total);
  EXPECT_NE(text.indexOf("$12.50", total), -1);
  EXPECT_EQ(valueReportTotal(), 1250);
}

TEST_F(FixedReports, AValueOrATotalPastTheNineCharacterPicturePrintsWholeRightAligned) {
  std::vector<Entry> entries(12);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].title = "Title" + std::to_string(i);
    entries[i].value = 9999999;  // $99,999.99
  }
  makeCatalogue(entries);
  ASSERT_EQ(run("VALUEREPORT", pdf("big")).entries, 12);
  const auto words = pdfWords(pdf("big"));
  EXPECT_EQ(count(words, "$99,999.99"), 12);
  // $1,199,999.88 on the last page, its right edge where the total's box ends.
  const PdfWord* total = nullptr;
  for (const PdfWord& w : words)
    if (w.text == "$1,199,999.88") total = &w;
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->xMax, points(1000 + 3448 + 615), 1.5);
  EXPECT_LT(total->xMin, points(1000 + 3448));  // wider than the box: it grew to the left
}

// ---- the stars report ------------------------------------------------------------------------------

TEST_F(FixedReports, TheStarsReportPrintsOneLinePerStarInStarOrder) {
  Entry rope, casablanca, starless;
  rope.title = "Rope";
  rope.star1 = "Stewart";
  rope.star2 = "";
  rope.star3 = "Stewart";  // the same person twice: two identical lines
  casablanca.star2 = "";
  starless.title = "Starless";
  starless.star1 = starless.star2 = starless.star3 = "";
  makeCatalogue({rope, casablanca, starless});
  const HeadlessRun result = run("JUSTSTARSREPORT", pdf("stars"));
  EXPECT_EQ(result.entries, 4);
  // The details' words, line by line (a line is the words at one height), in page order.
  std::map<int, QStringList> lines;
  for (const PdfWord& w : pdfWords(pdf("stars")))
    if (w.page == 1 && w.yMin > points(2000) && w.yMax < points(10000))
      lines[static_cast<int>(std::lround(w.yMin))] << w.text;
  std::vector<std::string> details;
  for (const auto& [y, words] : lines) details.push_back(words.join(' ').toStdString());
  EXPECT_EQ(details, (std::vector<std::string>{"Bogart Casablanca", "Henreid Casablanca",
                                               "Stewart Rope", "Stewart Rope"}));
  // The stars file of a run without the window is its own, not the one in the current folder.
  EXPECT_FALSE(QFile::exists("Star.tmp") && frame::STARS.name() == "Star.tmp");
}

// ---- titles over 45 characters ------------------------------------------------------------------

TEST_F(FixedReports, ATitleOverFortyFiveCharactersPrintsItsFirstFortyFive) {
  Entry longTitle;
  longTitle.title = "TheQuiteExtraordinarilyLongTitleOfAFilmThatGoesOnAndOnForever";
  longTitle.lentto = "Alice";
  longTitle.datelent = dayDigits(1998, 3, 7);
  makeCatalogue({longTitle});
  for (const ReportProcedure* p : fixedReportProcedures()) {
    SCOPED_TRACE(p->name.toStdString());
    const QString file = pdf("long");
    ASSERT_EQ(runHeadless(*p, file).entries, p->name == "JUSTSTARSREPORT" ? 3 : 1);
    const QString text = pdfText(file);
    // The stars report prints its title in 50 characters.
    const std::size_t shown = p->name == "JUSTSTARSREPORT" ? 50 : 45;
    EXPECT_TRUE(text.contains(QString::fromStdString(longTitle.title.substr(0, shown))));
    EXPECT_FALSE(text.contains(QString::fromStdString(longTitle.title.substr(0, shown + 1))));
  }
}

// ---- captions ------------------------------------------------------------------------------------

// Every caption renamed to nine characters of its own: each report shows, in its header and
// legend, exactly the captions its layout names, in full.
TEST_F(FixedReports, TheCaptionsInUsePrintInEveryHeaderAndLegend) {
  for (int n = 1; n <= 18; ++n)
    frame::FIELD(n).assign(QString("Caption%1").arg(n, 2, 10, QChar('0')).toStdString());
  makeCatalogue({Entry{.datelent = dayDigits(1998, 3, 7)}});
  struct Case {
    const char* procedure;
    int reportCaption;
    std::vector<int> legend;
  };
  const std::vector<int> shortA{1, 3, 4, 5, 6, 2, 14};
  const Case cases[] = {
    {"PRINTTITLELIST", 1, {1}},
    {"JUSTTITLEREPORT", 1, shortA},
    {"JUSTCATEGORYREPORT", 2, shortA},
    {"JUSTREVIEWREPORT", 6, shortA},
    {"JUSTRATINGREPORT", 14, shortA},
    {"JUSTDATEREPORT", 10, {1, 3, 4, 5, 6, 2, 14, 10}},
    {"JUSTLOCATIONREPORT", 9, {1, 3, 4, 5, 6, 2, 14, 9}},
    {"JUSTPRODUCERREPORT", 12, {1, 3, 4, 5, 6, 2, 14, 12}},
    {"JUSTDIRECTORREPORT", 13, {1, 3, 4, 5, 6, 2, 14, 13}},
    {"JUSTCUSTOM1REPORT", 17, {1, 3, 4, 5, 6, 2, 14, 17}},
    {"JUSTCUSTOM2REPORT", 18, {1, 3, 4, 5, 6, 2, 14, 18}},
    {"JUSTSTARSREPORT", 3, {1}},
    {"VALUEREPORT", 8, {8, 1}},
    {"TITLEREPORT", 1, {1, 2, 14, 13, 11, 6, 12, 9, 10, 3, 7, 17, 4, 8, 18, 5}},
    {"TITLEREVIEWREPORT", 1, {1, 3, 4, 5, 2, 14, 6}},
    {"JUSTLENTTOREPORT", 15, {1, 15, 16, 2}},
    {"JUSTLENTDATEREPORT", 16, {1, 15, 16, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    ASSERT_GT(run(c.procedure, pdf("captions")).pagesWritten, 0);
    const auto words = pdfWords(pdf("captions"));
    for (int n = 1; n <= 18; ++n) {
      const QString caption = QString("Caption%1").arg(n, 2, 10, QChar('0'));
      const int expected = (n == c.reportCaption) + static_cast<int>(std::count(
                                                      c.legend.begin(), c.legend.end(), n));
      EXPECT_EQ(count(words, caption), expected) << caption.toStdString();
    }
  }
}

// ---- places against the layout tables --------------------------------------------------------------

// A text's place on the page: its control's corner (band place + control place), and the edge it
// is aligned to. Thousandths of an inch on the page.
struct Place {
  const char* text;
  int x, y;
  char align;  // 'l' left edge at x, 'r' right edge at x, 'c' centre at x
};

void expectPlaces(const std::vector<PdfWord>& words, const std::vector<Place>& places) {
  for (const Place& p : places) {
    SCOPED_TRACE(p.text);
    // Of the words with that text (a caption may show in the header and the legend), the one
    // nearest the place.
    const PdfWord* w = nullptr;
    for (const PdfWord& candidate : words)
      if (candidate.page == 1 && candidate.text == QLatin1String(p.text) &&
          (!w || std::abs(candidate.yMin - points(p.y)) < std::abs(w->yMin - points(p.y))))
        w = &candidate;
    ASSERT_NE(w, nullptr);
    const double x = p.align == 'l' ? w->xMin : p.align == 'r' ? w->xMax : (w->xMin + w->xMax) / 2;
    EXPECT_NEAR(x, points(p.x), 1.5);
    // The glyphs' top lies a little below the control's top (the font's ascent over the caps).
    EXPECT_NEAR(w->yMin, points(p.y) + 1.2, 2.0);
  }
}

TEST_F(FixedReports, TextsStandWhereTheLayoutTablesPlaceThem) {
  for (int n = 1; n <= 18; ++n)
    frame::FIELD(n).assign(QString("Caption%1").arg(n, 2, 10, QChar('0')).toStdString());
  Entry e;
  e.datelent = dayDigits(1998, 3, 7);
  makeCatalogue({e});
  struct Case {
    const char* procedure;
    std::vector<Place> places;
  };
  // Header at (1000, 600); detail area at (1000, 2000) (full field: 2600); footer (1000, 10005).
  const Case cases[] = {
    {"JUSTLOCATIONREPORT",
     {{"Reel", 2156, 673, 'l'},       {"Caption09", 4635, 767, 'l'},
      {"Caption01", 1063, 1163, 'l'}, {"Caption03", 1260, 1329, 'l'},
      {"Caption06", 6916, 1152, 'r'}, {"Caption02", 6917, 1319, 'r'},
      {"Caption14", 6917, 1485, 'r'}, {"Casablanca", 1052, 2052, 'l'},
      {"Five", 6917, 2052, 'r'},      {"Drama", 6917, 2219, 'r'},
      {"Bogart", 1250, 2260, 'l'},    {"Bergman", 1250, 2417, 'l'},
      {"Henreid", 1250, 2573, 'l'},   {"ShelfA1", 1000 + 2510 + 750, 2313, 'c'},
      {"PG", 6917, 2375, 'r'},        {"Page", 6177, 10026, 'l'},
      {"1", 6927, 10015, 'r'}}},
    {"JUSTTITLEREPORT",
     {{"Caption02", 6917, 1152, 'r'},
      {"Casablanca", 1052, 2052, 'l'},
      {"Drama", 1000 + 3875 + 2010, 2063, 'r'},
      {"PG", 1000 + 5333 + 552, 2240, 'r'},
      {"Five", 1000 + 5490 + 396, 2427, 'r'}}},
    {"JUSTREVIEWREPORT",
     {{"Five", 1000 + 5438 + 427, 2063, 'r'},
      {"Drama", 1000 + 3865 + 2010, 2458, 'r'},
      {"PG", 1000 + 5323 + 552, 2271, 'r'}}},
    {"JUSTDATEREPORT",
     {{"Reel", 1500, 673, 'l'},
      {"Caption10", 1000 + 2979, 767, 'l'},
      {"Caption10", 1000 + 2510 + 630, 1340, 'c'},
      {"1942", 1000 + 2510 + 630, 2313, 'c'}}},
    {"JUSTDIRECTORREPORT",
     {{"Curtiz", 1000 + 2542 + 1083, 2427, 'c'}, {"Caption13", 1000 + 2927 + 557, 1350, 'c'}}},
    {"TITLEREPORT",
     {{"ReelCabinet", 2552, 621, 'l'},
      {"Caption01", 4396, 735, 'l'},
      {"Casablanca", 1094, 2663, 'l'},
      {"PG", 1000 + 4573 + 1323, 2663, 'r'},
      {"Curtiz", 1094, 2860, 'l'},
      {"Wallis", 1094, 3048, 'l'},
      {"Bogart", 1281, 3277, 'l'},
      {"$9.99", 3802, 3465, 'l'},
      {"Review", 1177, 3913, 'l'},
      {"Page", 6250, 9829, 'l'}}},
    {"TITLEREVIEWREPORT",
     {{"Casablanca", 1063, 2052, 'l'}, {"Drama", 6906, 2042, 'r'}, {"Review", 3677, 2635, 'l'}}},
    {"PRINTTITLELIST", {{"Caption01", 1063, 1163, 'l'}, {"Casablanca", 1052, 2063, 'l'}}},
    {"JUSTLENTTOREPORT",
     {{"Reel", 1792, 663, 'l'},
      {"Caption15", 4271, 756, 'l'},
      {"Casablanca", 1063, 2073, 'l'},
      {"Alice", 1063, 2333, 'l'},
      {"03/07/98", 6906, 2344, 'r'}}},
    {"VALUEREPORT",
     {{"ReelCabinet", 2271, 892, 'l'},
      {"Caption08", 4740, 1017, 'l'},
      {"$9.99", 1063, 2052, 'l'},
      {"Casablanca", 1063, 2281, 'l'},
      {"Total", 2948, 2000 + 469 + 94, 'l'},
      {"Page", 6177, 10021, 'l'}}},
    {"JUSTSTARSREPORT", {{"Star", 1063, 1183, 'l'}, {"Bergman", 1063, 2052, 'l'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    ASSERT_GT(run(c.procedure, pdf("places")).pagesWritten, 0);
    expectPlaces(pdfWords(pdf("places")), c.places);
  }
}

// ---- growing details -----------------------------------------------------------------------------

TEST_F(FixedReports, ALongReviewAndCastGrowTheDetailAndTheNextOneFollowsBelow) {
  Entry first, second;
  first.title = "Alpha";
  QString review, cast;
  for (int i = 1; i <= 120; ++i) review += QString("review%1 ").arg(i);
  for (int i = 1; i <= 200; ++i) cast += QString("cast%1 ").arg(i);
  first.contents = review.toStdString() + "reviewEnd";
  first.cast = cast.toStdString() + "castEnd";
  second.title = "Bravo";
  makeCatalogue({first, second, Entry{.title = "Charlie"}});
  ASSERT_EQ(run("TITLEREPORT", pdf("grow")).entries, 3);
  const auto words = pdfWords(pdf("grow"));
  // Both texts print in full, the cast below the whole review.
  const PdfWord* reviewEnd = nullptr;
  const PdfWord* castStart = nullptr;
  const PdfWord* castEnd = nullptr;
  for (const PdfWord& w : words) {
    if (w.text == "reviewEnd") reviewEnd = &w;
    if (w.text == "cast1") castStart = &w;
    if (w.text == "castEnd") castEnd = &w;
  }
  ASSERT_TRUE(reviewEnd && castStart && castEnd);
  EXPECT_EQ(reviewEnd->page, castStart->page);
  EXPECT_GT(castStart->yMin, reviewEnd->yMax);
  // The next detail follows below the cast: on the same page under it, or on the next page.
  const PdfWord* bravo = nullptr;
  for (const PdfWord& w : words)
    if (w.text == "Bravo") bravo = &w;
  ASSERT_NE(bravo, nullptr);
  EXPECT_TRUE(bravo->page > castEnd->page ||
              (bravo->page == castEnd->page && bravo->yMin > castEnd->yMax));
  // Nothing runs into the footer: every word of the details lies above it.
  for (const PdfWord& w : words)
    if (w.text.startsWith("cast") || w.text.startsWith("review"))
      EXPECT_LT(w.yMax, points(9798)) << w.text.toStdString();
}

// ---- the command line ----------------------------------------------------------------------------

// `reelcab report FILE NAME --pdf OUT` runs every fixed report by its name, with the captions of
// the program's settings file; one with nothing to print writes nothing and says so; the stars
// report leaves no stars file in the folder it was run from.
TEST_F(FixedReports, TheCommandLineRunsEachByItsNameWithTheCaptionsInUse) {
  const char* build = std::getenv("REEL_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "REEL_BUILD_DIR names the build directory (set by ctest)";
  Entry e;
  e.custom2 = "";
  e.datelent = dayDigits(1998, 3, 7);
  makeCatalogue({e});
  ASSERT_TRUE(QDir().mkpath(folder.filePath("config/ReelCabinet")));
  QFile settings(folder.filePath("config/ReelCabinet/ReelCabinet.INI"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.write("[field9]\r\nf9=Shelf\r\n");
  settings.close();
  const QString reelcab = QString::fromLocal8Bit(build) + "/tools/reelcab/reelcab";
  auto run = [&](const ReportProcedure& p) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(reelcab, {"report", folder.filePath("Films.FLM"), p.name, "--pdf", pdf("cli")});
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.exitCode();
  };
  for (const ReportProcedure* p : fixedReportProcedures()) {
    SCOPED_TRACE(p->name.toStdString());
    QFile::remove(pdf("cli"));
    if (p->name == "JUSTCUSTOM2REPORT") {
      EXPECT_EQ(run(*p), 1);  // no entry has a second custom field
      EXPECT_FALSE(QFile::exists(pdf("cli")));
      continue;
    }
    ASSERT_EQ(run(*p), 0);
    EXPECT_GT(pdfPageCount(pdf("cli")), 0);
    if (p->name == "JUSTLOCATIONREPORT") {
      const QString text = pdfText(pdf("cli"));
      EXPECT_TRUE(text.contains("Shelf"));
      EXPECT_FALSE(text.contains("Location"));
      EXPECT_TRUE(text.contains("Title"));  // the others keep their defaults
    }
  }
  EXPECT_FALSE(QFile::exists(folder.filePath("Star.tmp")));
}

}  // namespace
}  // namespace reports
