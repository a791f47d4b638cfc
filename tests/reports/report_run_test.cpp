// The report run: the record set in key order through the filter, the progress window and its
// pacing, the range dialog, the usage counts, the warnings, cancel, and the pages it keeps.

#include "report_run_fixture.h"
#include "support/pdf_reader.h"

#include "exchange/standard_warning.h"
#include "frame/error_state.h"
#include "reports/print_pages.h"
#include "reports/report_filter.h"

#include <QFileInfo>

namespace reports {
namespace {

using testing::CatalogueFile;
using testing::RunScript;
using P = layouts::PrintPageControls;
using V = layouts::PreviewControls;

// --- the filter ------------------------------------------------------------------------------------

struct FilterCase {
  // Compiled against the record that ReadsAndDecides fills in: title "Brazil", empty category,
  // rating "PG", value 12.50, not deleted.
  const char* expression;
  bool matches;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, ReadsAndDecides) {
  frame::MovRecord record;
  record.TITLE = "Brazil";
  record.CATEGORY = "";
  record.RATING = "PG";
  // The scaled number counts hundredths, so 1250 stands for 12.50.
  record.VALUE = frame::Decimal<7, 2>::fromScaled(1250);
  record.DELETED = 0;
  std::string low = "b", high = "c";
  const store::TableDescription description = frame::catalogueTableDescription();
  FilterNames names;
  names.addRecord(description, &record);
  // Text names are read through a callable. The lambdas refer to the locals low and high, which
  // therefore have to live as long as the filter is used.
  names.addText("RangeLow", [&] { return low; });
  names.addText("RangeHigh", [&] { return high; });
  std::string why;
  const auto filter = Filter::compile(GetParam().expression, names, &why);
  ASSERT_TRUE(filter) << why;
  EXPECT_EQ(filter->matches(), GetParam().matches) << GetParam().expression;
}

// Names match in either case, but texts compare with case unless UPPER is applied. The range case
// holds because "B" <= "BRAZIL" <= "C", while the bare 'B' is below "BRAZIL". A number compares by
// value, so 12.50 equals 12.5, yet UPPER turns it into the text "12.50". A blank expression passes
// every record, and a doubled quote inside a text must compile.
INSTANTIATE_TEST_SUITE_P(
  Expressions, FilterTable,
  ::testing::Values(FilterCase{"MOV:Deleted = 0", true}, FilterCase{"MOV:DELETED <> 0", false},
                    FilterCase{"mov:deleted = 0 AND MOV:CATEGORY <> ''", false},
                    FilterCase{"MOV:Deleted = 0 AND MOV:RATING <> ''", true},
                    FilterCase{"MOV:VALUE <> ''", true}, FilterCase{"MOV:VALUE = 12.5", true},
                    FilterCase{"MOV:VALUE >= 12.51", false}, FilterCase{"MOV:TITLE = 'Brazil'", true},
                    FilterCase{"MOV:TITLE = 'Brazil   '", true},  // trailing blanks ignored
                    FilterCase{"MOV:TITLE = 'brazil'", false},    // case counts
                    FilterCase{"UPPER(MOV:Title) >= UPPER(RangeLow) AND UPPER(MOV:Title) <= UPPER(RangeHigh)", true},
                    FilterCase{"UPPER(MOV:Title) <= UPPER('B')", false},  // "BRAZIL" sorts above "B"
                    FilterCase{"UPPER(MOV:Value) = '12.50'", true},       // the value as plain decimal text
                    FilterCase{"MOV:TITLE < 'C' OR MOV:DELETED = 1", true},
                    FilterCase{"NOT (MOV:DELETED = 0)", false}, FilterCase{"", true},
                    FilterCase{"  ", true}, FilterCase{"MOV:TITLE = 'It''s'", false}));

class FilterFailures : public ::testing::TestWithParam<const char*> {};

TEST_P(FilterFailures, AnUnreadableExpressionIsRefusedWithAReason) {
  frame::MovRecord record;
  const store::TableDescription description = frame::catalogueTableDescription();
  FilterNames names;
  // Only the record's fields are registered. That makes "RangeLow = ''" an unknown name here,
  // although RangeLow is readable in the table above.
  names.addRecord(description, &record);
  std::string why;
  EXPECT_FALSE(Filter::compile(GetParam(), names, &why)) << GetParam();
  EXPECT_FALSE(why.empty());
}

// The list covers unknown fields, missing operands, unclosed brackets and quotes, leftover input
// after a complete comparison, unknown operators and a malformed number.
INSTANTIATE_TEST_SUITE_P(Bad, FilterFailures,
                         ::testing::Values("MOV:NOSUCHFIELD = 0", "MOV:Deleted =", "= 0",
                                           "MOV:Deleted = 0 AND", "UPPER(MOV:Title",
                                           "MOV:TITLE = 'open", "(MOV:Deleted = 0", "MOV:Deleted = 0 0",
                                           "RangeLow = ''", "MOV:Deleted == 0", "1.2.3 = 1",
                                           "MOV:Deleted # 0"));

TEST(FilterDepth, ADeepNestingIsRefusedNotOverflowed) {
  FilterNames names;
  // The brackets balance, so the refusal cannot be for a missing one. A parser that recursed for
  // each of the 5000 levels could exhaust the stack instead of returning.
  std::string text(5000, '(');
  text += "1";
  text += std::string(5000, ')');
  EXPECT_FALSE(Filter::compile(text, names));
  std::string nots;
  // NOT nests without any bracket, so the depth has to be limited on this path as well.
  for (int i = 0; i < 5000; ++i) nots += "NOT ";
  EXPECT_FALSE(Filter::compile(nots + "1", names));
}

// --- the run -------------------------------------------------------------------------------------

class ReportRunTest : public CatalogueFile {
protected:
  // Runs the procedure under a responder answering by `script`; the titles printed, in order.
  QStringList run(RunScript& script, ReportProcedure procedure = testing::numberedProcedure()) {
    rt::Responder user;
    this->user = &user;
    // A test may call run several times, as the loops below do, and each call must report its own
    // titles only.
    printed.clear();
    // The procedure is a copy, so the caller's stays unchanged. The hook has to print the detail
    // band itself, or the pages would lack their entries.
    procedure.printEntry = [this](rt::Report& r) {
      printed << QString::fromLatin1(frame::MOV.TITLE.str().c_str());
      r.print(1);
    };
    // Lets a test queue answers, such as the file to print to, before the window script is
    // installed and the run begins.
    if (beforeRun) beforeRun(user);
    script.install(user);
    RUNREPORT(procedure);
    // The records are fetched while the responder still exists; it is local to this call.
    messages = user.shown(rt::Shown::What::Message);
    prints = user.shown(rt::Shown::What::Print);
    // Cleared so that the member does not point at the local responder after the return.
    this->user = nullptr;
    return printed;
  }
  QStringList printed;
  std::vector<rt::Shown> messages, prints;
  rt::Responder* user = nullptr;
  std::function<void(rt::Responder&)> beforeRun;
};

TEST_F(ReportRunTest, NoEntryOrNoneThatPassesTheFilterEndsWithoutRangeOrPreview) {
  // Covers both ways of having nothing to print: a catalogue holding just its header record, and
  // one whose entries are all marked deleted and so fail the filter.
  for (const bool allDeleted : {false, true}) {
    SCOPED_TRACE(allDeleted);
    if (allDeleted)
      makeCatalogue({}, {"Dead one", "Dead two"});
    else
      makeCatalogue({});
    RunScript script;
    run(script);
    EXPECT_EQ(frame::GLOBALRESPONSE, 2);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(script.seen.contains("Choose Pages to Print"));
    EXPECT_FALSE(script.seen.contains("Report Preview"));
    EXPECT_TRUE(messages.empty());
    // The usage count is given back and the file closed on this early way out too.
    EXPECT_EQ(frame::REELCABINET.USED, 0);
    EXPECT_FALSE(frame::REELCABINET.isOpen());
  }
}

TEST_F(ReportRunTest, EntriesArePrintedInKeyOrderAndPreviewedThenPrintedOnPrint) {
  makeCatalogue({"Zulu", "alpha", "Mike", "Bravo"}, {"Charlie"});
  testsupport::QtTempFolder out;
  beforeRun = [&](rt::Responder& u) { u.answerPrint(out.filePath("run.pdf")); };
  RunScript script;
  script.preview.push_back([](rt::Window& w) { w.press(V::PRINTBUTTON); });
  run(script);
  // Charlie is missing because it is marked deleted and the filter asks for MOV:Deleted = 0.
  EXPECT_EQ(printed, (QStringList{"alpha", "Bravo", "Mike", "Zulu"}));  // the key ignores case
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
  ASSERT_TRUE(script.seen.contains("Report Preview"));
  EXPECT_LT(script.seen.indexOf("Choose Pages to Print"), script.seen.indexOf("Report Preview"));
  ASSERT_EQ(prints.size(), 1u);
  const auto pages = test_support::pdfWordsPerPage(out.filePath("run.pdf"));
  // Three details fit on a page, so four entries need two pages, with Zulu alone on the second.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], (QStringList{"alpha", "Bravo", "Mike", "Page", "1"}));
  EXPECT_EQ(pages[1], (QStringList{"Zulu", "Page", "2"}));
  // The run closed the catalogue it opened; the page files are gone with the report.
  EXPECT_FALSE(frame::REELCABINET.isOpen());
  EXPECT_EQ(frame::REELCABINET.USED, 0);
}

TEST_F(ReportRunTest, TheRunsWindowsNameEveryControl) {
  makeNumbered(30);
  RunScript script;
  // A queued action replaces the script's default answer, so it must press OK itself or the dialog
  // would stay open.
  script.range.push_back([](rt::Window& w) {
    testing::expectNamed(w, 1, 10);
    w.press(P::OK);
  });
  script.progress.push_back([](rt::Window& w) { testing::expectNamed(w, 1, 10); });
  run(script);
  // Shows that the range dialog came up and its action was taken from the queue.
  EXPECT_TRUE(script.range.empty());
}

TEST_F(ReportRunTest, ExitInThePreviewPrintsNothingAndTheRunStillCountsAsCompleted) {
  makeNumbered(4);
  RunScript script;
  run(script);
  // The preview itself leaves 2 on Exit, but the run reports 1 because all its pages were
  // produced.
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
  EXPECT_EQ(printed.size(), 4);
  EXPECT_TRUE(prints.empty());
}

TEST_F(ReportRunTest, RunsOfAboutOneTickArePrintedWholeAndCompleted) {
  // A tick prints up to 25 entries, so the counts lie just below, on and just above one and two
  // full ticks, where an entry could be lost or printed twice.
  for (const int count : {1, 24, 25, 26, 50, 51}) {
    SCOPED_TRACE(count);
    makeNumbered(count);
    RunScript script;
    run(script);
    ASSERT_EQ(printed.size(), count);
    EXPECT_EQ(printed.back().toStdString(), numbered(count));
    EXPECT_EQ(frame::GLOBALRESPONSE, 1);
    EXPECT_TRUE(script.seen.contains("Report Preview"));
  }
}

TEST_F(ReportRunTest, ExactlyTwentyFiveEntriesArePrintedAndEndedInTheFirstTick) {
  // The window's own timer is stopped while the first entry prints; from then on each wait of
  // the progress window fires one tick by hand, so the ticks can be counted.
  for (const int count : {25, 26, 50, 51}) {
    SCOPED_TRACE(count);
    makeNumbered(count);
    ReportProcedure procedure = testing::numberedProcedure();
    int printedNow = 0;
    procedure.printEntry = [&printedNow](rt::Report& r) {
      // While an entry prints, the progress window is the top one. Stopping its timer from here
      // leaves fireTimer as the only source of further ticks.
      if (++printedNow == 1) rt::Window::top()->setTimer(0);
      r.print(1);
    };
    RunScript script;
    std::vector<int> printedAtWait;
    // A queued action is used once, so tick puts itself back for the next wait. It is a named
    // std::function so that the lambda can refer to itself.
    std::function<void(rt::Window&)> tick = [&](rt::Window& w) {
      if (printedNow > 0) printedAtWait.push_back(printedNow);  // a wait before the first tick may come or not
      w.fireTimer();
      script.progress.push_back(tick);
    };
    script.progress.push_back(tick);
    rt::Responder user;
    script.install(user);
    RUNREPORT(procedure);
    EXPECT_EQ(printedNow, count);
    // A wait after every tick that did not find the end; the tick that prints the last entry
    // finds it (25 entries: the first tick prints them all and ends the run).
    std::vector<int> expected;
    // For 51 entries the waits come after 25 and 50, and the third tick prints the last entry and
    // ends the run. For 50 there is one wait, after 25, and for 25 there is none.
    for (int done = 25; done < count; done += 25) expected.push_back(done);
    EXPECT_EQ(printedAtWait, expected);
    EXPECT_TRUE(script.seen.contains("Report Preview"));
  }
}

TEST_F(ReportRunTest, TheBarIsScaledToTheKeysEntriesAndReaches100AtTheEnd) {
  makeNumbered(400);
  // As each entry is printed, the progress window shows the share of the key's 400 entries
  // read so far: entry i has been read, so i / 4 percent; the text is redrawn only when the
  // whole percentage changes, so it keeps its first form until the first percent.
  using Pr = layouts::ProgressControls;
  std::vector<std::int64_t> values;
  QStringList texts;
  ReportProcedure procedure = testing::numberedProcedure();
  RunScript script;
  rt::Responder user;
  // Installed directly instead of through run(), which would replace the printEntry hook this test
  // needs.
  script.install(user);
  procedure.printEntry = [&](rt::Report& r) {
    rt::Window* progress = rt::Window::top();
    ASSERT_NE(progress, nullptr);
    values.push_back(progress->value(Pr::PROGRESS_THERMOMETER));
    texts << progress->text(Pr::PROGRESS_PCTTEXT);
    r.print(1);
  };
  RUNREPORT(procedure);
  ASSERT_EQ(values.size(), 400u);
  for (int i = 1; i <= 400; ++i) {
    // Whole-number division: entry 3 still shows 0, entry 4 shows 1 and entry 400 shows 100.
    EXPECT_EQ(values[i - 1], i / 4) << i;
    // From the first percent on, the number is padded to three places, so 1 appears with two
    // blanks before it. The opening "0% Completed" has no padding.
    EXPECT_EQ(texts[i - 1], i < 4 ? QStringLiteral("0% Completed")
                                  : QStringLiteral("%1% Completed").arg(i / 4, 3))
      << i;
  }
  EXPECT_EQ(texts.back(), "100% Completed");
}

// Presses Cancel (or the close box) of the progress window while entry `at` is printed; the
// press is taken after the tick, whose entries are all printed.
void stopWhilePrinting(ReportProcedure& procedure, int at, bool closeBox, int& count) {
  procedure.printEntry = [at, closeBox, &count](rt::Report& r) {
    r.print(1);
    // The count goes up after printing, so entry `at` itself is on the page, and the equality
    // makes the press happen once.
    if (++count != at) return;
    rt::Window* progress = rt::Window::top();
    ASSERT_NE(progress, nullptr);
    if (closeBox)
      progress->post(rt::Event::CloseWindow);
    else
      progress->press(layouts::ProgressControls::PROGRESS_CANCEL);
  };
}

TEST_F(ReportRunTest, CancelOrTheCloseBoxDuringPrintingShowsNoPreviewAndPrintsNothing) {
  makeNumbered(400);
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    ReportProcedure procedure = testing::numberedProcedure();
    int count = 0;
    stopWhilePrinting(procedure, 60, closeBox, count);
    RunScript script;
    rt::Responder user;
    script.install(user);
    RUNREPORT(procedure);
    EXPECT_EQ(frame::GLOBALRESPONSE, 2);
    // Ticks end after 25, 50 and 75 entries. Entry 60 falls in the third, and the waiting press is
    // not handled until that tick has printed entry 75.
    EXPECT_EQ(count, 75);  // the rest of the third tick
    EXPECT_FALSE(script.seen.contains("Report Preview"));
    EXPECT_TRUE(user.shown(rt::Shown::What::Print).empty());
    EXPECT_EQ(frame::REELCABINET.USED, 0);
    EXPECT_FALSE(frame::REELCABINET.isOpen());
  }
}

TEST_F(ReportRunTest, TheRangeDialogCancelledGivesTheUsageCountBack) {
  makeNumbered(5);
  // With 0 holders the run opens the catalogue and has to close it again. With 1 the file is
  // already open and in use, so the run must leave it open and put the count back to 1, not 0.
  for (const int holders : {0, 1}) {
    SCOPED_TRACE(holders);
    if (holders) {
      ASSERT_EQ(frame::REELCABINET.open(), 0);
      frame::REELCABINET.USED = 1;
    }
    RunScript script;
    script.range.push_back([](rt::Window& w) { w.press(P::CANCEL); });
    run(script);
    EXPECT_EQ(frame::GLOBALRESPONSE, 2);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(script.seen.contains("Report Preview"));
    EXPECT_EQ(frame::REELCABINET.USED, holders);
    EXPECT_EQ(frame::REELCABINET.isOpen(), holders == 1);
  }
  // Closes the file that the second turn opened and the run rightly left open.
  frame::closeFiles();
}

TEST_F(ReportRunTest, ARangeKeepsItsPagesWithTheirOwnNumbers) {
  makeNumbered(15);  // five pages
  testsupport::QtTempFolder out;
  beforeRun = [&](rt::Responder& u) { u.answerPrint(out.filePath("range.pdf")); };
  RunScript script;
  // The range is selected in a step of its own, so that the page fields have been enabled by the
  // time the next step types into them.
  script.range.push_back([](rt::Window& w) { w.post(rt::Event::Selected, P::RANGE); });
  script.range.push_back([](rt::Window& w) {
    w.type(P::FROMPAGE, "2");
    w.type(P::TOPAGE, "3");
    w.press(P::OK);
  });
  int previewPages = 0;
  script.preview.push_back([&](rt::Window& w) {
    // The preview counts the kept pages, 1 to 2, whereas the printed footers keep the numbers 2
    // and 3 from the full report.
    previewPages = static_cast<int>(w.high(V::CURRENTPAGE));
    w.press(V::PRINT);
  });
  run(script);
  EXPECT_EQ(frame::PRINTOK, 1);
  EXPECT_EQ(frame::PRINTPROPFROM, 2);
  EXPECT_EQ(frame::PRINTPROPTO, 3);
  EXPECT_EQ(previewPages, 2);
  EXPECT_EQ(printed.size(), 15);  // every page laid out
  const auto pages = test_support::pdfWordsPerPage(out.filePath("range.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  // Page 2 starts with entry (2 - 1) * 3 + 1 = 4, so it holds entries 4 to 6, and page 3 holds 7
  // to 9.
  EXPECT_EQ(pages[0], (QStringList{"Film", "004", "Film", "005", "Film", "006", "Page", "2"}));
  EXPECT_EQ(pages[1], (QStringList{"Film", "007", "Film", "008", "Film", "009", "Page", "3"}));
}

TEST_F(ReportRunTest, ARangeThatKeepsNoPageSaysSoAndEndsAsCancelled) {
  makeNumbered(5);
  RunScript script;
  script.range.push_back([](rt::Window& w) { w.post(rt::Event::Selected, P::RANGE); });
  script.range.push_back([](rt::Window& w) {
    // From page 4 to page 0 is an empty range. Five entries make just two pages anyway, so nothing
    // is kept, and the run reports this instead of opening an empty preview.
    w.type(P::FROMPAGE, "4");
    w.press(P::OK);  // the second field left at 0
  });
  run(script);
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_FALSE(script.seen.contains("Report Preview"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.contains("holds no page"));
  EXPECT_TRUE(prints.empty());
}

TEST_F(ReportRunTest, AllPagesChosenAgainAfterARangeKeepsEveryPage) {
  makeNumbered(7);
  RunScript script;
  script.range.push_back([](rt::Window& w) { w.post(rt::Event::Selected, P::RANGE); });
  script.range.push_back([](rt::Window& w) {
    w.type(P::FROMPAGE, "2");
    w.type(P::TOPAGE, "2");
    w.post(rt::Event::Selected, P::ALLPAGES);
  });
  script.range.push_back([](rt::Window& w) {
    // Choosing all pages locks both fields again, and the 2 typed into each must no longer count.
    EXPECT_FALSE(w.isEnabled(P::FROMPAGE));
    EXPECT_FALSE(w.isEnabled(P::TOPAGE));
    w.press(P::OK);
  });
  int previewPages = 0;
  script.preview.push_back([&](rt::Window& w) {
    previewPages = static_cast<int>(w.high(V::CURRENTPAGE));
    w.press(V::EXIT);
  });
  run(script);
  // -1 in both limits stands for no range. Seven entries then give all three pages, with 3, 3 and
  // 1 entries.
  EXPECT_EQ(frame::PRINTPROPFROM, -1);
  EXPECT_EQ(frame::PRINTPROPTO, -1);
  EXPECT_EQ(previewPages, 3);
}

TEST_F(ReportRunTest, AnUnreadableFilterShowsWarning36AndReadsUnfiltered) {
  makeCatalogue({"Alpha", "Bravo"}, {"Charlie"});
  ReportProcedure procedure = testing::numberedProcedure();
  // The doubled equals sign makes the filter unreadable while the key stays valid, so entries
  // still come in title order.
  procedure.filter = "MOV:Deleted = = 0";
  RunScript script;
  run(script, procedure);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "View Open Error");
  EXPECT_TRUE(messages[0].text.contains("Filter and Range Limits ignored")) << messages[0].text.toStdString();
  EXPECT_EQ(printed, (QStringList{"Alpha", "Bravo", "Charlie"}));  // the deleted one too
}

TEST_F(ReportRunTest, AKeyTheFileLacksShowsWarning36AndReadsInRecordOrder) {
  makeCatalogue({"Zulu", "Alpha"});
  ReportProcedure procedure = testing::numberedProcedure();
  procedure.key = "MOV:NOSUCHKEY";
  RunScript script;
  run(script, procedure);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "View Open Error");
  // Without a key the records come in the order they were written, so the header record with its
  // empty title is printed too. The test above, which still reads by key, does not print it.
  EXPECT_EQ(printed, (QStringList{"", "Zulu", "Alpha"}));  // the header record first, unfiltered
}

TEST_F(ReportRunTest, AReadErrorMidRunIsReportedAndThePagesSoFarArePreviewed) {
  makeNumbered(10);
  ReportProcedure procedure = testing::numberedProcedure();
  // The fifth read meets a damaged page: the engine's corruption error.
  int reads = 0;
  // The hook stands in for the run's read of the next record. It fails on the fifth call and
  // passes the others on to the file, so exactly four entries arrive.
  procedure.readNext = [&reads](store::TableHandle& file) {
    return ++reads == 5 ? store::Status::corrupt(store::CheckPageHeader) : file.next();
  };
  RunScript script;
  int previewPages = 0;
  script.preview.push_back([&](rt::Window& w) {
    // With a single page the page control is disabled, so its upper limit is used only when it is
    // enabled. Four entries should give two pages.
    previewPages = w.isEnabled(V::CURRENTPAGE) ? static_cast<int>(w.high(V::CURRENTPAGE)) : 1;
    w.press(V::EXIT);
  });
  run(script, procedure);
  EXPECT_EQ(printed, (QStringList{"Film 001", "Film 002", "Film 003", "Film 004"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Record Retrieval Error");
  EXPECT_TRUE(messages[0].text.contains("ReelCabinet file")) << messages[0].text.toStdString();
  EXPECT_TRUE(script.seen.contains("Report Preview"));
  EXPECT_EQ(previewPages, 2);
}

TEST_F(ReportRunTest, AMissingCatalogueIsCreatedEmptyAndTheRunGoesOn) {
  RunScript script;
  run(script);
  // The setup names the catalogue file without making it, so its existence now shows that the run
  // created it. Having no entries, the run then ends with 2.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(frame::REELCABINETFILE.str())));
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_TRUE(messages.empty());
}

// --- without windows ---------------------------------------------------------------------------

TEST_F(ReportRunTest, TheHeadlessRunWritesTheRetainedPagesAsPdf) {
  makeNumbered(8);
  testsupport::QtTempFolder out;
  rt::Responder user;  // no window may wait: a wait would be answered by closing it
  const HeadlessRun all = runHeadless(testing::numberedProcedure(), out.filePath("all.pdf"));
  EXPECT_EQ(all.entries, 8);
  // Eight entries at three to a page make 3 + 3 + 2, which is three pages.
  EXPECT_EQ(all.pagesLaidOut, 3);
  EXPECT_EQ(all.pagesWritten, 3);
  // An empty list means that no window had to be closed for want of an answer, so the run did not
  // stop at a dialog.
  EXPECT_TRUE(user.idleCloses().isEmpty());
  const HeadlessRun two = runHeadless(testing::numberedProcedure(), out.filePath("two.pdf"), 2, 2);
  EXPECT_EQ(two.pagesWritten, 1);
  const auto pages = test_support::pdfWordsPerPage(out.filePath("two.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // The footer comes last on the page, and the page keeps its number 2 although it is the only one
  // in the file.
  EXPECT_EQ(pages[0].back(), "2");
  // The report has three pages, so a range of 4 to 9 keeps none. The result then carries a reason,
  // and no empty PDF is left behind.
  const HeadlessRun none = runHeadless(testing::numberedProcedure(), out.filePath("none.pdf"), 4, 9);
  EXPECT_EQ(none.pagesWritten, 0);
  EXPECT_FALSE(none.failure.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(out.filePath("none.pdf")));
  EXPECT_EQ(frame::REELCABINET.USED, 0);
}

}  // namespace
}  // namespace reports
