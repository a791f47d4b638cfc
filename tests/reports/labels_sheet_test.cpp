// The label sheets printed: for every stock each label's title, length and rating inside that
// label's cell at the stock's pitch, rows across then down, a sheet holding the rows that fit on
// the paper; blank fields, long titles, deleted entries, a page range, the start label and the
// sheet offset. Checked on the PDF the headless run writes (poppler's pdftotext).

#include "catalogue_fixture.h"
#include "report_run_fixture.h"
#include "support/pdf_reader.h"

#include "layouts/label_layouts.h"
#include "layouts/report_windows.h"
#include "reports/labels.h"
#include "reports/report_run.h"

#include <QImage>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace reports {
namespace {

using layouts::LabelFormat;
using test_support::findPdfWord;
using test_support::PdfWord;
using test_support::pdfWords;
using test_support::points;

class LabelSheets : public CatalogueFixture {
protected:
  void TearDown() override {
    for (const LabelFormat& f : layouts::labelFormats()) useLabelPosition(f, std::nullopt);
    CatalogueFixture::TearDown();
  }

  // Entries 1 to n: titles "T001" ..., lengths "L001" ..., ratings "R001" ...
  static void entries(int n) {
    for (int i = 1; i <= n; ++i) {
      const std::string k = QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')).toStdString();
      entry(("T" + k).c_str(), [&](frame::MovRecord& m) {
        m.LENGTH = "L" + k;
        m.RATING = "R" + k;
      });
    }
  }

  HeadlessRun run(const LabelFormat& f, int first = -1, int last = -1) {
    pdf_ = path((std::string(f.procedure) + ".pdf").c_str());
    const HeadlessRun r = runHeadless(labelProcedure(f), pdf_, first, last);
    if (r.pagesWritten > 0) words_ = pdfWords(pdf_);
    return r;
  }

  // The word must lie inside the rectangle (thousandths of an inch on the page) on that page.
  void expectInside(const QString& text, int page, const rt::Inches& cell) const {
    const PdfWord* w = findPdfWord(words_, text);
    ASSERT_NE(w, nullptr) << text.toStdString();
    EXPECT_EQ(w->page, page) << text.toStdString();
    EXPECT_GE(w->xMin, points(cell.x) - 0.5) << text.toStdString();
    EXPECT_LE(w->xMax, points(cell.x + cell.width) + 0.5) << text.toStdString();
    EXPECT_GE(w->yMin, points(cell.y) - 0.5) << text.toStdString();
    EXPECT_LE(w->yMax, points(cell.y + cell.height) + 0.5) << text.toStdString();
  }

  QString pdf_;
  std::vector<PdfWord> words_;
};

// Page `page` of a PDF at 100 pixels to the inch, in grey.
QImage renderPage(const QString& pdf, int page) {
  QProcess p;
  const QString base = pdf + QStringLiteral("-page");
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-r"),
           QStringLiteral("100"), QStringLiteral("-singlefile"), QStringLiteral("-f"),
           QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, base});
  EXPECT_TRUE(p.waitForFinished(30000));
  return QImage(base + QStringLiteral(".png"));
}

// Pixels darker than light grey inside a rectangle (thousandths of an inch).
int darkPixels(const QImage& image, const rt::Inches& r) {
  int dark = 0;
  for (int y = r.y / 10; y < (r.y + r.height) / 10; ++y)
    for (int x = r.x / 10; x < (r.x + r.width) / 10; ++x)
      if (x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 200) ++dark;
  return dark;
}

QString token(char c, int i) { return QStringLiteral("%1%2").arg(c).arg(i, 3, 10, QChar(u'0')); }

TEST_F(LabelSheets, EveryStockPutsEachLabelInItsCellAcrossThenDown) {
  // Two sheets: a full one, then a full row and one label more.
  for (const LabelFormat& f : layouts::labelFormats()) {
    SCOPED_TRACE(f.procedure);
    SetUp();
    const int n = f.labelsPerSheet() + f.labelsPerRow() + 1;
    entries(n);
    const HeadlessRun r = run(f);
    ASSERT_EQ(r.pagesWritten, 2) << r.failure.toStdString();
    EXPECT_EQ(r.entries, n);
    for (int i = 1; i <= n; ++i) {
      const int sheet = (i - 1) / f.labelsPerSheet() + 1;
      const rt::Inches cell = f.cell(i);
      expectInside(token('T', i), sheet, cell);
      expectInside(token('L', i), sheet, cell);
      expectInside(token('R', i), sheet, cell);
      // The title starts where the stock has it, at the stock's pitch from the corner.
      const PdfWord* title = findPdfWord(words_, token('T', i));
      ASSERT_NE(title, nullptr);
      EXPECT_NEAR(title->xMin, points(cell.x + f.bandX + f.title.x), 1.0) << i;
    }
    EXPECT_EQ(words_.size(), 3u * n) << "nothing else is printed: no header, no footer";
    TearDown();
  }
}

TEST_F(LabelSheets, SevenAddressLabelsMakeTwoFullRowsAndOneLabel) {
  entries(7);
  const LabelFormat& f = *layouts::labelFormat("AVERY5160");
  ASSERT_EQ(run(f).pagesWritten, 1);
  const double rowY[] = {points(500), points(1500), points(2500)};
  for (int i = 1; i <= 7; ++i) {
    const PdfWord* w = findPdfWord(words_, token('T', i));
    ASSERT_NE(w, nullptr) << i;
    EXPECT_GT(w->yMin, rowY[(i - 1) / 3]) << i;
    EXPECT_LT(w->yMax, rowY[(i - 1) / 3] + points(1000)) << i;
    EXPECT_NEAR(w->xMin, points(150 + (i - 1) % 3 * 2802 + 94), 1.0) << i;
  }
}

TEST_F(LabelSheets, BlankFieldsLongTitlesAndDeletedEntries) {
  entry("Plain");  // no length, no rating
  entry(
    "Removed", [](frame::MovRecord& m) { m.LENGTH = "90 min"; }, /*deleted=*/true);
  const std::string longTitle = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";  // 52
  entry(longTitle.c_str(), [](frame::MovRecord& m) {
    m.LENGTH = "120";
    m.RATING = "PG";
  });
  for (const LabelFormat& f : layouts::labelFormats()) {
    SCOPED_TRACE(f.procedure);
    frame::REELCABINET.open();  // a run closes the file it opened for itself
    const HeadlessRun r = run(f);
    ASSERT_EQ(r.pagesWritten, 1);
    EXPECT_EQ(r.entries, 2) << "the deleted entry gets no label";
    QStringList texts;
    for (const PdfWord& w : words_) texts << w.text;
    texts.sort();
    // The long title's first 45 characters; "Plain" alone on its label.
    const QString cut = QString::fromStdString(longTitle.substr(0, 45));
    EXPECT_EQ(texts, (QStringList{"120", cut, "PG", "Plain"}));
    // In title order: the long title (upper-case A) first, "Plain" on the second label.
    // Its box in the PDF is the whole text; what shows is cut at the title's box (or, for a
    // title of natural size, at the label's edge): no ink between there and the next label.
    const PdfWord* title = findPdfWord(words_, cut);
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->xMin, points(f.cell(1).x + f.bandX + f.title.x), 1.0);
    const rt::Inches cell = f.cell(1);
    const int boxEnd =
      f.title.width > 0 ? cell.x + f.bandX + f.title.x + f.title.width : cell.x + cell.width;
    const int top = cell.y + f.bandY + f.title.y;
    const QImage page = renderPage(pdf_, 1);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(darkPixels(page, {boxEnd + 15, top,
                                cell.x + cell.width - boxEnd - 15 +
                                  (f.labelsPerRow() > 1 ? f.bandX + f.title.x - 15 : 0),
                                150}),
              0);
    expectInside("120", 1, f.cell(1));
    expectInside("Plain", 1, f.cell(2));
  }
}

TEST_F(LabelSheets, PagesTwoToTwoKeepTheSecondSheetOnly) {
  entries(65);  // 30 + 30 + 5 address labels
  const HeadlessRun r = run(*layouts::labelFormat("AVERY5160"), 2, 2);
  EXPECT_EQ(r.pagesLaidOut, 3);
  ASSERT_EQ(r.pagesWritten, 1);
  EXPECT_EQ(findPdfWord(words_, token('T', 30)), nullptr);
  EXPECT_EQ(findPdfWord(words_, token('T', 61)), nullptr);
  const LabelFormat& f = *layouts::labelFormat("AVERY5160");
  for (int i = 31; i <= 60; ++i) expectInside(token('T', i), 1, f.cell(i));
}

TEST_F(LabelSheets, StartLabelAndOffsetMoveEveryLabel) {
  struct Case {
    const char* procedure;
    LabelPosition position;
  };
  const Case cases[] = {
    {"AVERY5160", {5, 0, 0}},
    {"AVERY5160", {5, 120, -80}},
    {"RETURNADDRESS5167", {84, -40, 30}},  // the last label of the sheet
    {"NOTECARD5315", {2, 0, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.procedure);
    SetUp();
    const LabelFormat& f = *layouts::labelFormat(c.procedure);
    const int n = f.labelsPerSheet();  // runs into a second sheet from any start but 1
    entries(n);
    useLabelPosition(f, c.position);
    const HeadlessRun r = run(f);
    ASSERT_EQ(r.pagesWritten, 2);
    for (int i = 1; i <= n; ++i) {
      const int place = c.position.startLabel + i - 1;  // counted over the sheets
      rt::Inches cell = f.cell(place);
      cell.x += c.position.offsetX;
      cell.y += c.position.offsetY;
      expectInside(token('T', i), (place - 1) / f.labelsPerSheet() + 1, cell);
      expectInside(token('R', i), (place - 1) / f.labelsPerSheet() + 1, cell);
      const PdfWord* title = findPdfWord(words_, token('T', i));
      ASSERT_NE(title, nullptr);
      EXPECT_NEAR(title->xMin, points(cell.x + f.bandX + f.title.x), 1.0) << i;
      EXPECT_NEAR(title->yMin, points(cell.y + f.bandY + f.title.y), 2.5) << i;
    }
    TearDown();
  }
}

TEST_F(LabelSheets, TheKeptPositionIsUsedAndTheCommandLineOneLeavesItAlone) {
  entries(3);
  const LabelFormat& f = *layouts::labelFormat("FILEFOLDER5066");
  ASSERT_TRUE(writeLabelPosition(f, {4, 0, 0}));
  ASSERT_EQ(run(f).pagesWritten, 1);
  expectInside(token('T', 1), 1, f.cell(4));
  frame::REELCABINET.open();
  useLabelPosition(f, LabelPosition{2, 0, 0});
  ASSERT_EQ(run(f).pagesWritten, 1);
  expectInside(token('T', 1), 1, f.cell(2));
  EXPECT_EQ(readLabelPosition(f).startLabel, 4);
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

using P = layouts::PrintPageControls;

// The run from the Labels menu: it starts at the kept label; a completed run puts the start back
// to 1 (the offset stays); a run ended at the page range dialog keeps it.
TEST_F(LabelSheets, AMenuRunStartsAtTheKeptLabelAndACompletedOneResetsIt) {
  entries(2);
  const LabelFormat& f = *layouts::labelFormat("VIDEOFACE5199F");
  ASSERT_TRUE(writeLabelPosition(f, {3, 15, 0}));
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    frame::REELCABINET.open();
    rt::Responder user;
    testing::RunScript script;
    if (cancel) script.range.push_back([](rt::Window& w) { w.press(P::CANCEL); });
    script.install(user);
    PRINTLABELS(f);
    EXPECT_EQ(frame::GLOBALRESPONSE, cancel ? 2 : 1);
    EXPECT_TRUE(script.seen.contains("Report Preview") != cancel);
    EXPECT_EQ(readLabelPosition(f), (LabelPosition{cancel ? 3 : 1, 15, 0}));
  }
}

// `reelcab report` runs every format by name, takes the start label and the offset for that
// run only, and refuses values it cannot take.
TEST_F(LabelSheets, TheCommandLineTakesStartLabelAndOffset) {
  const char* build = std::getenv("REEL_BUILD_DIR");
  if (build == nullptr) GTEST_SKIP() << "REEL_BUILD_DIR names the build directory (set by ctest)";
  entries(4);
  frame::REELCABINET.close();
  const QString reelcab = QString::fromLocal8Bit(build) + "/tools/reelcab/reelcab";
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start(reelcab, QStringList{"report", path("Films.FLM")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitCode();
  };
  const QString pdf = path("cli.pdf");
  ASSERT_EQ(run({"AVERY5160", "--pdf", pdf, "--start-label", "5", "--offset", "100,-50"}), 0);
  words_ = pdfWords(pdf);
  const LabelFormat& f = *layouts::labelFormat("AVERY5160");
  for (int i = 1; i <= 4; ++i) {
    rt::Inches cell = f.cell(i + 4);
    cell.x += 100;
    cell.y -= 50;
    expectInside(token('T', i), 1, cell);
  }
  for (const LabelFormat& each : layouts::labelFormats())
    EXPECT_EQ(run({each.procedure, "--pdf", pdf}), 0) << each.procedure;
  EXPECT_EQ(run({"AVERY5160", "--pdf", pdf, "--start-label", "31"}), 2);
  EXPECT_EQ(run({"AVERY5160", "--pdf", pdf, "--start-label", "0"}), 2);
  EXPECT_EQ(run({"AVERY5160", "--pdf", pdf, "--offset", "5"}), 2);
  EXPECT_EQ(run({"AVERY5160", "--pdf", pdf, "--offset", "2000,0"}), 2);
}

}  // namespace
}  // namespace reports
