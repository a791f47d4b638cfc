// The custom report printed: the chosen fields' bands in their fixed order with the line after
// each entry, the order by the chosen field, the range with open bounds and the value field by
// number, deleted records left out; run headless and from the options dialog, and from the
// command line. Checked on the PDFs with poppler's pdftotext.

#include "catalogue_fixture.h"
#include "report_run_fixture.h"
#include "support/pdf_reader.h"

#include "layouts/custom_layouts.h"
#include "layouts/report_windows.h"
#include "reports/custom_report.h"
#include "reports/report_run.h"
#include "runtime/responder.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace reports {
namespace {

using C = layouts::CustomOptionsControls;

// The stored order differs from the title, value and star orders, so a report that ignored its
// order field would show. Casablanca alone has a category and a review text, and Gone must not
// appear in any report.
class CustomReport : public CatalogueFixture {
protected:
  void SetUp() override {
    CatalogueFixture::SetUp();
    entry("Casablanca", [](frame::MovRecord& m) {
      m.STAR1 = "Humphrey Bogart";
      m.CATEGORY = "Drama";
      m.VALUE.setScaled(500);
      m.CONTENTS = "Rick meets Ilsa again.";
    });
    entry("Brazil", [](frame::MovRecord& m) {
      m.STAR1 = "Jonathan Pryce";
      m.VALUE.setScaled(1000);
    });
    entry("(500) Days", [](frame::MovRecord& m) {
      m.STAR1 = "Zooey Deschanel";
      m.VALUE.setScaled(2000);
    });
    entry("D", [](frame::MovRecord& m) { m.STAR1 = "Anna"; });
    entry("Dune", [](frame::MovRecord& m) { m.STAR1 = "Kyle MacLachlan"; });
    entry("ZZZZZZZZZZZZZ", [](frame::MovRecord& m) { m.VALUE.setScaled(2500); });
    entry(
      "Gone", [](frame::MovRecord& m) { m.STAR1 = "Nobody"; }, /*deleted=*/true);
  }

  // Runs the report headless; the words of its pages, headers and footers left out.
  QStringList run() {
    // On the first call SetUp has already opened the file, so the result is not asserted.
    frame::REELCABINET.open();  // a run closes the file it opened
    const QString pdf = path("custom.pdf");
    const HeadlessRun r = runHeadless(customReportProcedure(), pdf);
    entries = r.entries;
    // The test's runs share one PDF path, so reading on after a run without pages could pick up
    // the words of an earlier run.
    if (r.pagesWritten == 0) return {};
    QStringList words;
    for (const QStringList& page : test_support::pdfWordsPerPage(pdf)) {
      QStringList body = page;
      // The header is exactly five words, the dash counting as one. Of the three footer words just
      // the start is compared, since the rest may change from page to page.
      EXPECT_EQ(body.mid(0, 5).join(' '), "Reel Cabinet - Custom Report");
      body = body.mid(5);
      EXPECT_EQ(body.mid(body.size() - 3).join(' ').left(6), "Page #");
      words << body.mid(0, body.size() - 3);
    }
    return words;
  }

  // Sets flags and clears none, so those a test has set before stay on.
  static void choose(std::initializer_list<frame::BYTE*> flags) {
    for (frame::BYTE* f : flags) *f = 1;
  }

  int entries = 0;
};

TEST_F(CustomReport, NoFieldChosenPrintsOnlyEachEntrysLine) {
  frame::CUSTOMKEY = "Title";
  EXPECT_EQ(run(), QStringList{});
  // The lines carry no words, so the count of entries is the evidence that they were printed:
  // seven were added and one of them is deleted.
  EXPECT_EQ(entries, 6) << "every live entry, with both bounds empty";
}

TEST_F(CustomReport, OnlyTheReviewTextPrintsReviewAndItsTextOrReviewAlone) {
  frame::CUSTOMKEY = "Title";
  frame::PRINTBIGREVIEW = 1;
  const QStringList words = run();
  // The heading prints for entries without a review text as well: six headings, though just one
  // entry has a text.
  EXPECT_EQ(words.count("Review:"), 6);
  // In title order: "(500) Days", Brazil, Casablanca (the one with a review), D, ...
  EXPECT_EQ(words.mid(0, 7),
            (QStringList{"Review:", "Review:", "Review:", "Rick", "meets", "Ilsa", "again."}));
}

TEST_F(CustomReport, RangeByTitleTypedBToDAndOpenBounds) {
  struct Case {
    const char* low;
    const char* high;
    QStringList titles;
  };
  const Case cases[] = {
    {"B", "D", {"Brazil", "Casablanca", "D"}},  // a longer title beginning with D sorts above D
    {"b", "d", {"Brazil", "Casablanca", "D"}},  // typed in either case
    {"", "", {"(500)", "Days", "Brazil", "Casablanca", "D", "Dune", "ZZZZZZZZZZZZZ"}},
    {"C", "", {"Casablanca", "D", "Dune", "ZZZZZZZZZZZZZ"}},
    {"", "Brazil", {"(500)", "Days", "Brazil"}},
  };
  frame::CUSTOMKEY = "Title";
  frame::PRINTTITLE = 1;
  // Both bounds are set on every pass, so none is left over from the case before. The title flag
  // is set once and has to survive the runs.
  for (const Case& c : cases) {
    frame::RANGELOW = c.low;
    frame::RANGEHIGH = c.high;
    QStringList titles = run();
    // The caption prints beside each title and is removed to leave the titles. A title of two
    // words, such as "(500) Days", comes back as two items.
    titles.removeAll("Title");
    EXPECT_EQ(titles, c.titles) << c.low << " to " << c.high;
  }
}

TEST_F(CustomReport, ValueRangeAndOrderByNumber) {
  frame::CUSTOMKEY = "Value";
  frame::PRINTVALUE = 1;
  frame::RANGELOW = "5.00";
  frame::RANGEHIGH = "20.00";
  QStringList values = run();
  values.removeAll("Value");
  // The value 25.00 lies above the range, and the two entries without a value lie below it.
  // Ordered as text, $10.00 would come first.
  EXPECT_EQ(values, (QStringList{"$5.00", "$10.00", "$20.00"})) << "10.00 is inside 5.00 to 20.00";
}

TEST_F(CustomReport, BandsPrintInTheirFixedOrderThenTheLine) {
  frame::CUSTOMKEY = "Title";
  // Equal bounds narrow the report to one entry, so each band's caption can be expected once.
  frame::RANGELOW = "Casablanca";
  frame::RANGEHIGH = "Casablanca";
  frame::PRINTCAST = 1;
  frame::PRINTBIGREVIEW = 1;
  choose({&frame::PRINTTITLE, &frame::PRINTSTAR1, &frame::PRINTSTAR2, &frame::PRINTSTAR3,
          &frame::PRINTCATEGORY, &frame::PRINTDIRECTOR, &frame::PRINTPRODUCER, &frame::PRINTRATING,
          &frame::PRINTREVIEW, &frame::PRINTCONDITION, &frame::PRINTVALUE, &frame::PRINTLENGTH,
          &frame::PRINTLOCATION, &frame::PRINTDATE, &frame::PRINTCUSTOM1, &frame::PRINTCUSTOM2});
  QStringList captions;
  for (const QString& w : run())
    if (!w.front().isLower() && w != "Casablanca" && w != "Humphrey" && w != "Bogart" &&
        w != "Drama" && w != "$5.00" && w != "Rick" && w != "Ilsa" && w != "again.")
      captions << w;
  EXPECT_EQ(captions,
            (QStringList{"Title", "Star1", "Star2", "Star3", "Category", "Director", "Producer",
                         "Rating", "Review", "Condition", "Value", "Length", "Location",
                         "Copyright", "Date", "Custom1", "Custom2", "Review:", "Cast:"}));
}

TEST_F(CustomReport, TwoFieldsOfOneCaptionOrderByTheEarlierOfTheTable) {
  frame::FIELD2 = "People";  // category
  frame::FIELD3 = "People";  // star 1: matched first
  frame::CUSTOMKEY = "People";
  frame::PRINTTITLE = 1;
  QStringList titles = run();
  titles.removeAll("Title");
  // Ordered by star 1: none (the Zs), Anna (D), Humphrey Bogart, Jonathan Pryce, Kyle
  // MacLachlan, Zooey Deschanel (by category, Casablanca would come last).
  EXPECT_EQ(titles,
            (QStringList{"ZZZZZZZZZZZZZ", "D", "Casablanca", "Brazil", "Dune", "(500)", "Days"}));
}

TEST_F(CustomReport, AnOrderFieldMatchingNoCaptionReadsTheFileInStoredOrder) {
  frame::CUSTOMKEY = "No such field";
  frame::PRINTTITLE = 1;
  // Applied to the titles, this bound would leave nothing but the Zs.
  frame::RANGELOW = "X";  // no field: no range
  QStringList titles = run();
  titles.removeAll("Title");
  EXPECT_EQ(titles,
            (QStringList{"Casablanca", "Brazil", "(500)", "Days", "D", "Dune", "ZZZZZZZZZZZZZ"}))
    << "the header record and the deleted entry are not printed";
}

using P = layouts::PrintPageControls;

TEST_F(CustomReport, PrintInTheDialogRunsTheReportAndABadAmountIsRefused) {
  frame::CUSTOMKEY = "Value";
  rt::Responder user;
  testing::RunScript script;
  user.step([](rt::Window& w) {
    w.choose(C::check(1), 1);
    w.type(C::RANGELOW, "five");
    w.press(C::PRINT2);
  });
  // The refused amount leaves the same dialog up, so this step meets it again and corrects the
  // bound.
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.caption(), "Set Custom Report Options") << "the dialog stays open";
    w.type(C::RANGELOW, "15");
    w.press(C::PRINT2);
  });
  // Installed after the two dialog steps, so its answers follow them and serve the report run that
  // the accepted Print starts.
  script.install(user);
  CUSTOMOPTIONS();
  EXPECT_EQ(CANCELPRINT, 0);
  const auto messages = user.shown(rt::Shown::What::Message);
  // One message means that "five" was refused and "15" was not. The assertion also guards the
  // index below.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.contains("\"five\" is not an amount"))
    << messages[0].text.toStdString();
  EXPECT_TRUE(script.seen.contains("Report Preview"));
  // The bound stays as typed and is not rewritten as 15.00.
  EXPECT_EQ(frame::RANGELOW.str(), "15");
}

TEST_F(CustomReport, TheCommandLineTakesFieldsOrderAndRange) {
  const char* build = std::getenv("REEL_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "REEL_BUILD_DIR names the build directory (set by ctest)";
  // The command line program opens the same file from another process, so this one lets go of it
  // first.
  frame::REELCABINET.close();
  const QString reelcab = QString::fromLocal8Bit(build) + "/tools/reelcab/reelcab";
  const QString pdf = path("cli.pdf");
  // Hides the fixture's run: this one starts the separate program and returns its exit code.
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(reelcab,
            QStringList{"report", path("Films.FLM"), "CUSTOMREPORT2", "--pdf", pdf} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitCode();
  };
  // Field names are taken in any case here, unlike the order field's caption, and "review text"
  // selects the long text.
  ASSERT_EQ(run({"--fields", "title, review text", "--order", "Title", "--from", "B", "--to", "D"}),
            0);
  QStringList words;
  for (const QStringList& page : test_support::pdfWordsPerPage(pdf)) words << page;
  // Brazil, Casablanca and D are in the range. Headers and footers are kept in these words, but
  // they contain neither of the two counted.
  EXPECT_EQ(words.count("Title"), 3);
  EXPECT_EQ(words.count("Review:"), 3);
  EXPECT_TRUE(words.contains("Rick"));
  EXPECT_FALSE(words.contains("Dune"));
  // An empty field list is accepted and is no error; the entries' lines still print.
  ASSERT_EQ(run({"--fields", "", "--order", "Value", "--from", "5", "--to", "20"}), 0);
  // Exit code 2 marks a refused command line: an unknown field, a missing order, an unreadable
  // amount, or an option this report does not take.
  EXPECT_EQ(run({"--fields", "Tittle", "--order", "Title"}), 2);
  EXPECT_EQ(run({"--fields", "Title"}), 2) << "no --order";
  EXPECT_EQ(run({"--fields", "Value", "--order", "Value", "--from", "cheap"}), 2);
  EXPECT_EQ(run({"--fields", "Title", "--order", "Title", "--start-label", "2"}), 2);
}

}  // namespace
}  // namespace reports
