// The report layer: bands flowed onto pages, labels across and down, growing texts, page
// retention, page image files, and the PDF they make (read back with poppler's pdftotext).

#include "runtime/bind.h"
#include "runtime/report.h"
#include "runtime/responder.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include "support/qt_temp_folder.h"

#include <string>
#include <vector>

namespace {

using rt::Band;
using rt::BandKind;
using rt::Inches;
using rt::Kind;
using rt::ReportControl;
using rt::ReportLayout;

using test_support::findPdfWord;
using test_support::PdfWord;
using test_support::pdfPageCount;
using test_support::pdfWords;
using test_support::points;

// A report of numbered details, three to a page (2600 high in an area 8000 high), with a page
// header and a footer that shows the page number.
struct Numbered {
  // The detail's text control is bound to this member, so a test sets it before each print(1) and
  // the report reads the current text. The object must outlive the report and must not be moved
  // once layout() has been called.
  std::string item = "        ";
  // Builds a layout holding a binding to this object's item, not a copy of its text.
  ReportLayout layout() {
    ReportLayout l;
    l.name = "NUMBERED";
    // Left, top, width and height in thousandths of an inch. Three details take 3 * 2600 = 7800 of
    // the 8000; a fourth would need 10400 and so starts a new page. The area ends at 2000 + 8000 =
    // 10000, just above the footer at 10005.
    l.detail = {1000, 2000, 6000, 8000};
    // The header and footer are placed on the page itself, while a detail's position counts from
    // where the flow has reached in the detail area. A control's position counts from the corner
    // of its band.
    l.bands = {
      Band{.kind = BandKind::Header,
           .at = {1000, 600, 6000, 800},
           .controls = {ReportControl{.text = "Heading", .at = {100, 50}, .font = {"Arial", 10}}}},
      Band{.kind = BandKind::Detail,
           .number = 1,
           .at = {0, 0, 6000, 2600},
           .controls = {ReportControl{.kind = Kind::Line, .at = {10, 10, 5979, 0}, .lineWidth = 3},
                        ReportControl{.at = {200, 100, 3000, 208},
                                      .font = {"Arial", 10, true},
                                      .use = rt::bind(item)}}},
      Band{.kind = BandKind::Footer,
           .at = {1000, 10005, 6000, 167},
           .controls = {ReportControl{.text = "Page", .at = {5177, 21}, .font = {"Arial", 8}},
                        ReportControl{.at = {5552, 10, 375, 208},
                                      .font = {"Arial", 9},
                                      .flags = rt::Flag::RightAligned,
                                      .source = rt::Source::PageNumber}}}};
    return l;
  }
};

// Seven details make pages of 3, 3 and 1. A page is finished when the next detail no longer fits,
// so the first two are announced by print() itself and the third waits for endPage().
TEST(ReportPages, DetailsFlowDownTheAreaAndEachPageIsAFile) {
  Numbered data;
  rt::Report report(data.layout());
  QStringList announced;
  report.open();
  // The callback gets the file name of a page once that page is complete, so it has to be set
  // before the first page fills.
  report.previewTo([&](const QString& f) { announced << f; });
  for (int i = 1; i <= 7; ++i) {
    data.item = "Item" + std::to_string(i);
    report.print(1);
  }
  EXPECT_EQ(report.pageNumber(), 3);
  EXPECT_EQ(announced.size(), 2);  // the third page is still open
  report.endPage();
  // The loop and announced[0] below rely on this count, so a wrong one has to stop the test here.
  ASSERT_EQ(announced.size(), 3);
  EXPECT_EQ(report.pageFiles(), announced);
  for (const QString& f : announced) {
    // A page file is a recorded QPicture, a list of drawing commands, and can be replayed at a
    // chosen scale.
    QPicture picture;
    ASSERT_TRUE(picture.load(f)) << f.toStdString();
    // Letter paper at 96 pixels to the inch: 8.5 * 96 = 816 and 11 * 96 = 1056. The bounds are the
    // whole sheet, however little is drawn on it.
    EXPECT_EQ(picture.boundingRect(), QRect(0, 0, 816, 1056));
  }
  const QString folder = QFileInfo(announced[0]).absolutePath();
  // Closing removes the folder with the page files and empties the list, so pages that are to be
  // printed or written as a PDF must be used before this call.
  report.close();
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_TRUE(report.pageFiles().isEmpty());
}

// Without open() both calls return without laying anything out: the page number stays 0 and no
// file appears.
TEST(ReportPages, PrintingOnAClosedReportDoesNothing) {
  Numbered data;
  rt::Report report(data.layout());
  report.print(1);
  report.endPage();
  EXPECT_EQ(report.pageNumber(), 0);
  EXPECT_TRUE(report.pageFiles().isEmpty());
}

// One range given to retain() and the pages expected to survive it. The index in kept is the place
// in the resulting PDF, and the value is the number the page had when it was laid out.
struct RetainCase {
  // A value of -1 leaves that end of the range open: {4, -1} keeps page 4 and those after it, {-1,
  // 1} the first page alone.
  int first, last;
  std::vector<int> kept;  // the footers' page numbers of the retained pages
};

class ReportRetain : public ::testing::TestWithParam<RetainCase> {};

// Retention drops page files but does not change the layout: all five pages are still flowed and
// counted, and the kept ones show their original numbers.
TEST_P(ReportRetain, KeepsThePagesOfTheRangeNumberedAsLaidOut) {
  const RetainCase& c = GetParam();
  Numbered data;
  rt::Report report(data.layout());
  report.open();
  // The range is set before anything is printed, so it is already in force when the first page is
  // finished.
  report.retain(c.first, c.last);
  for (int i = 1; i <= 15; ++i) {  // five pages
    data.item = "Item" + std::to_string(i);
    report.print(1);
  }
  report.endPage();
  // The count covers dropped pages too, so it is 5 for each range, even one that keeps nothing.
  EXPECT_EQ(report.pageNumber(), 5);
  ASSERT_EQ(report.pageFiles().size(), static_cast<qsizetype>(c.kept.size()));
  // A range that keeps nothing leaves no pages to write, so the PDF checks do not apply to it.
  if (c.kept.empty()) return;
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("range.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  EXPECT_EQ(pdfPageCount(pdf), static_cast<int>(c.kept.size()));
  const auto words = pdfWords(pdf);
  // For the range {2, 3}, k = 0 looks on PDF page 1 for laid-out page 2, and k = 1 on PDF page 2
  // for page 3.
  for (std::size_t k = 0; k < c.kept.size(); ++k) {
    const int n = c.kept[k];
    // The details print words such as Item4, so a number standing alone on the page is the
    // footer's. For n = 2 the details looked for next are Item4 and Item6, the first and last of
    // that page.
    EXPECT_NE(findPdfWord(words, QString::number(n), static_cast<int>(k) + 1), nullptr) << "page " << n;
    // The details of laid-out page n are items 3n-2 .. 3n.
    EXPECT_NE(findPdfWord(words, QStringLiteral("Item%1").arg(3 * n - 2), static_cast<int>(k) + 1), nullptr);
    EXPECT_NE(findPdfWord(words, QStringLiteral("Item%1").arg(3 * n), static_cast<int>(k) + 1), nullptr);
  }
}

// Besides open and closed ranges there are three edge cases: {4, 0} ends before it starts and
// keeps nothing, {6, 9} lies beyond the five pages and keeps nothing, and {5, 5} keeps just the
// last page.
INSTANTIATE_TEST_SUITE_P(Ranges, ReportRetain,
                         ::testing::Values(RetainCase{-1, -1, {1, 2, 3, 4, 5}},
                                           RetainCase{2, 3, {2, 3}}, RetainCase{4, -1, {4, 5}},
                                           RetainCase{-1, 1, {1}}, RetainCase{4, 0, {}},
                                           RetainCase{6, 9, {}}, RetainCase{5, 5, {5}}));

// Follows two details from the layout to the PDF and compares where the words land. Both fit on
// one page, the second one band height (2600) below the first.
TEST(ReportPdf, TextsLandWhereTheLayoutPutsThem) {
  Numbered data;
  rt::Report report(data.layout());
  report.open();
  data.item = "First";
  report.print(1);
  data.item = "Second";
  report.print(1);
  // pageFiles() lists finished pages, so without this call the half-filled page would be missing
  // from the PDF.
  report.endPage();
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("places.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  EXPECT_EQ(pdfPageCount(pdf), 1);
  const auto words = pdfWords(pdf);
  // Text order as read: heading, the two details, the footer.
  QStringList order;
  // The words come out in drawing order from top to bottom, which also shows that nothing was
  // printed twice or left out.
  for (const PdfWord& w : words) order << w.text;
  EXPECT_EQ(order, (QStringList{"Heading", "First", "Second", "Page", "1"}));

  // A text's box begins at its control's corner; the glyphs' box lies within the font's line.
  struct Expect {
    QString text;
    int x, y;  // thousandths on the page
    int size;  // points
  };
  const Expect expected[] = {
    {"Heading", 1000 + 100, 600 + 50, 10},
    {"First", 1000 + 200, 2000 + 100, 10},
    {"Second", 1000 + 200, 2000 + 2600 + 100, 10},
    {"Page", 1000 + 5177, 10005 + 21, 8},
  };
  for (const Expect& e : expected) {
    const PdfWord* w = findPdfWord(words, e.text);
    ASSERT_NE(w, nullptr) << e.text.toStdString();
    // PDF positions are in points, 72 to the inch, so 1100 thousandths from the paper's left edge
    // become 79.2. One point of slack covers the space a glyph leaves before its first stroke.
    EXPECT_NEAR(w->xMin, points(e.x), 1.0) << e.text.toStdString();
    // The vertical slack grows with the font, 2.5 points at size 10 and 2 at size 8, because the
    // reader's word box need not start at the top of the line.
    EXPECT_NEAR(w->yMin, points(e.y), 0.25 * e.size) << e.text.toStdString();
    // A line of this face is about 1.15 times its size, so 10 points should give roughly 11.5. A
    // page drawn at the wrong scale would fail here even if its corners happened to match.
    EXPECT_NEAR(w->yMax - w->yMin, e.size * 1.15, 0.25 * e.size) << e.text.toStdString();
  }
  // The page number is right-aligned in its box: it ends at the box's right edge.
  const PdfWord* number = findPdfWord(words, "1");
  ASSERT_NE(number, nullptr);
  // The right edge is 1000 + 5552 + 375 = 6927 thousandths, or about 498.7 points. The left edge
  // is not checked, as it depends on the width of the digit.
  EXPECT_NEAR(number->xMax, points(1000 + 5552 + 375), 1.0);
}

// Both boxes span the full width of the detail area, so the expected places follow from the area
// alone: its middle for one text, its right edge for the other.
TEST(ReportPdf, AlignmentAndClippingInAFixedBox) {
  std::string text = "Centred";
  ReportLayout l;
  l.detail = {1000, 1000, 6000, 9000};
  l.bands = {Band{.kind = BandKind::Detail,
                  .number = 1,
                  .at = {0, 0, 6000, 500},
                  .controls = {ReportControl{.text = "Centred",
                                             .at = {0, 0, 6000, 200},
                                             .font = {"Arial", 10},
                                             .flags = rt::Flag::Centered},
                               ReportControl{.text = "Right",
                                             .at = {0, 250, 6000, 200},
                                             .font = {"Arial", 10},
                                             .flags = rt::Flag::RightAligned}}}};
  rt::Report report(l);
  report.open();
  report.print(1);
  report.endPage();
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("align.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  const auto words = pdfWords(pdf);
  const PdfWord* centred = findPdfWord(words, "Centred");
  const PdfWord* right = findPdfWord(words, "Right");
  ASSERT_TRUE(centred && right);
  // The word's width depends on the font, so its midpoint is compared instead of an edge: 4000
  // thousandths, or 288 points.
  EXPECT_NEAR((centred->xMin + centred->xMax) / 2, points(1000 + 3000), 1.0);
  EXPECT_NEAR(right->xMax, points(1000 + 6000), 1.0);
}

// A text wider than its box that may widen it keeps the box's aligned edge (or centre) and is
// drawn whole: the page shows ink beyond the box's other side, where a cut text shows none.
TEST(ReportPage, AWideningTextIsDrawnWholeFromItsAlignedEdge) {
  // Makes a text far wider than its box, which is 0.3 inch across and runs from 3000 to 3300. The
  // three rows share that box and differ in height on the page and in flags, so ink outside 3000
  // to 3300 is overflow.
  const auto amount = [](int y, unsigned flags) {
    return ReportControl{.text = "$1,234,567.89",
                         .at = {3000, y, 300, 200},
                         .font = {"Arial", 10},
                         .flags = flags};
  };
  // Dark pixels of the page in a strip of thousandths (relative to the detail area's corner).
  const auto inkIn = [](const QString& pageFile, int x0, int x1, int y0, int y1) {
    QPicture picture;
    // A fatal assertion may only stand in a function returning void, and this lambda returns a
    // count, so a failed load is reported and the count goes on.
    EXPECT_TRUE(picture.load(pageFile));
    const double scale = 4;  // 384 pixels to the inch
    // With 96 pixels to the inch and a scale of 4, the sheet becomes 3264 by 4224 pixels, fine
    // enough to tell letters from the gaps around them.
    QImage image(QSize(8500, 11000) * (scale * rt::kPagePixelsPerInch / 1000.0),
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it must be filled before dark ones can be counted.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The picture is recorded at 96 pixels to the inch. The painter has to enlarge it by the same
    // factor as px below, or the strips would be looked for in the wrong place.
    painter.scale(scale, scale);
    painter.drawPicture(0, 0, picture);
    painter.end();
    // Pixels per thousandth of an inch, here 0.384. A strip starting at x0 = 2300 begins at pixel
    // int(3300 * 0.384) = 1267.
    const double px = scale * rt::kPagePixelsPerInch / 1000.0;
    int ink = 0;
    // The ends are exclusive, so the strip 2300 to 3000 and the box from 3000 to 3300 share no
    // column, and ink on the box's edge is not counted for both.
    for (int y = int((1000 + y0) * px); y < int((1000 + y1) * px); ++y)
      for (int x = int((1000 + x0) * px); x < int((1000 + x1) * px); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++ink;
    return ink;
  };
  // The same layout is run with and without the flag. The fixed box is the counter-check: the
  // strips that must show ink when widening must be blank without it.
  for (const unsigned widen : {0u, rt::ReportFlag::Widen}) {
    SCOPED_TRACE(widen ? "widening" : "fixed box");
    ReportLayout l;
    l.detail = {1000, 1000, 6000, 9000};
    // The rows start at 0, 300 and 600 and their boxes are 200 high, so 100 thousandths lie
    // between them and one row's ink does not reach another's strip.
    l.bands = {Band{.kind = BandKind::Detail,
                    .number = 1,
                    .at = {0, 0, 6000, 900},
                    .controls = {amount(0, rt::Flag::RightAligned | widen),
                                 amount(300, rt::Flag::Centered | widen), amount(600, widen)}}};
    rt::Report report(l);
    report.open();
    report.print(1);
    report.endPage();
    ASSERT_EQ(report.pageFiles().size(), 1);
    const QString page = report.pageFiles()[0];
    // Right-aligned: ink left of the box; centred: on both sides; left-aligned: right of it.
    // Nothing shows inside the box's own edges' other sides when the box stays fixed.
    const bool whole = widen != 0;
    // The right edge is held, so a widened text grows to the left. The strip to the right of the
    // box stays blank in both runs.
    EXPECT_EQ(inkIn(page, 2300, 3000, 0, 200) > 0, whole);
    EXPECT_EQ(inkIn(page, 3300, 4000, 0, 200) > 0, false);
    // A centred text spills equally to both sides, so the ink is looked for within 300 thousandths
    // of either edge.
    EXPECT_EQ(inkIn(page, 2700, 3000, 300, 500) > 0, whole);
    EXPECT_EQ(inkIn(page, 3300, 3600, 300, 500) > 0, whole);
    EXPECT_EQ(inkIn(page, 3300, 4000, 600, 800) > 0, whole);
    EXPECT_EQ(inkIn(page, 2300, 3000, 600, 800) > 0, false);
    // Ink inside the box shows that the text was drawn at all; without this check, blank strips
    // could also mean that nothing was printed.
    EXPECT_GT(inkIn(page, 3000, 3300, 0, 200), 0);
  }
}

// Label layouts fill a row from left to right before going down, and start a new sheet when the
// rows run out. The bound title gives each label its own word to find.
TEST(ReportLabels, LabelsGoAcrossThenDownAndOntoANewSheet) {
  std::string title;
  ReportLayout l;
  // The labels start at 150, 500. The width counts in full from that corner: 8500 / 2802 gives
  // three across, although 150 + 3 * 2802 = 8556 lies past the paper's edge. The rows, in
  // contrast, must end by 11000 on the paper.
  l.labels = Inches{150, 500, 8500, 11000};
  l.bands = {Band{.kind = BandKind::Detail,
                  .number = 1,
                  .at = {0, 0, 2802, 1000},
                  .controls = {ReportControl{.at = {94, 250, 2552, 198},
                                             .font = {"Arial", 9, true, true},
                                             .characters = 45,
                                             .use = rt::bind(title)}}}};
  rt::Report report(l);
  report.open();
  // Three across; ten rows fit on the paper below the corner (500 + 10 * 1000 <= 11000).
  for (int i = 1; i <= 32; ++i) {
    title = "L" + std::to_string(i);
    report.print(1);
  }
  report.endPage();
  // Three across and ten down fill a sheet with 30, so labels 31 and 32 open a second one.
  ASSERT_EQ(report.pageFiles().size(), 2);
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("labels.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  const auto words = pdfWords(pdf);
  for (int i = 1; i <= 32; ++i) {
    // L32 has k = 31 % 30 = 1, the second place on sheet 2.
    const int k = (i - 1) % 30;  // place on its sheet
    const PdfWord* w = findPdfWord(words, QStringLiteral("L%1").arg(i), i <= 30 ? 1 : 2);
    ASSERT_NE(w, nullptr) << i;
    // The remainder gives the column and the quotient the row. L5 has k = 4, so it stands in
    // column 1 of row 1, at x = 150 + 2802 + 94 = 3046 and y = 500 + 1000 + 250 = 1750.
    EXPECT_NEAR(w->xMin, points(150 + (k % 3) * 2802 + 94), 1.0) << i;
    EXPECT_NEAR(w->yMin, points(500 + (k / 3) * 1000 + 250), 2.5) << i;
  }
}

// Prints the same labels unshifted and then moved 250 left and 200 down. The number per sheet must
// stay the same, so the shift may affect drawing but not the reckoning of what fits.
TEST(ReportLabels, AShiftMovesEverythingPrintedButNotTheFlow) {
  std::string title;
  ReportLayout l;
  l.labels = Inches{280, 500, 8500, 11000};
  l.bands = {Band{.kind = BandKind::Detail,
                  .number = 1,
                  .at = {0, 0, 2063, 500},
                  .controls = {ReportControl{.at = {104, 83, 1594, 177},
                                             .font = {"Arial", 8, true, true},
                                             .use = rt::bind(title)}}}};
  testsupport::QtTempFolder dir;
  // Even the last row stays on the paper after the shift: its text starts at 500 + 20 * 500 + 83 +
  // 200 = 10783, above the edge at 11000.
  for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{-250, 200}}) {
    SCOPED_TRACE(dx);
    // The shift belongs to the layout, so it is set before the report is made from it; each run
    // builds a report of its own.
    l.shiftX = dx;
    l.shiftY = dy;
    rt::Report report(l);
    report.open();
    for (int i = 1; i <= 85; ++i) {  // four across, 21 rows: 84 on the first sheet
      title = "R" + std::to_string(i);
      report.print(1);
    }
    report.endPage();
    ASSERT_EQ(report.pageFiles().size(), 2) << "the sheet holds as many labels as before";
    const QString pdf = dir.filePath(QStringLiteral("shift%1.pdf").arg(dx));
    ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
    const auto words = pdfWords(pdf);
    // The corners of the flow: the first label, the end of the first row, the start of the second,
    // the last on the sheet and the first on the next.
    for (int i : {1, 4, 5, 84, 85}) {
      const int k = (i - 1) % 84;
      const PdfWord* w = findPdfWord(words, QStringLiteral("R%1").arg(i), i <= 84 ? 1 : 2);
      ASSERT_NE(w, nullptr) << i;
      // R84 has k = 83, so column 3 and row 20: x = 280 + 3 * 2063 + 104 = 6573 before the shift.
      EXPECT_NEAR(w->xMin, points(280 + (k % 4) * 2063 + 104 + dx), 1.0) << i;
      EXPECT_NEAR(w->yMin, points(500 + (k / 4) * 500 + 83 + dy), 2.5) << i;
    }
  }
}

// A text with the Grow flag is declared with height 0 and takes as many lines as its content needs
// at a width of 2000. The control declared below it moves down, and the band becomes taller.
TEST(ReportGrow, AGrowingTextTakesItsLinesAndPushesWhatFollows) {
  std::string review;
  ReportLayout l;
  l.detail = {1000, 1000, 6000, 9000};
  l.bands = {Band{.kind = BandKind::Detail,
                  .number = 1,
                  .at = {0, 0, 6000, 600},
                  .controls = {ReportControl{.at = {400, 100, 2000, 0},
                                             .font = {"Arial", 8, false, true},
                                             .flags = rt::ReportFlag::Grow,
                                             .use = rt::bind(review)},
                               ReportControl{.text = "After", .at = {400, 400}, .font = {"Arial", 8}}}}};
  rt::Report report(l);
  review = "short";
  // The height is worked out from the bound text as it is now, and the report need not be open.
  // The same report gives another answer once the string has changed.
  const int one = report.bandHeight(1);
  EXPECT_EQ(one, 600);  // one line fits the declared band
  review.clear();
  // Sixty words do not fit on one line two inches wide, so this part tests wrapping, while the
  // line break added after it tests a forced new line.
  for (int i = 0; i < 60; ++i) review += "word" + std::to_string(i) + " ";
  review += "\r\nlast";
  const int many = report.bandHeight(1);
  EXPECT_GT(many, 1000);
  report.open();
  report.print(1);
  report.endPage();
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("grow.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  const auto words = pdfWords(pdf);
  const PdfWord* w59 = findPdfWord(words, "word59");
  const PdfWord* last = findPdfWord(words, "last");
  const PdfWord* after = findPdfWord(words, "After");
  ASSERT_TRUE(w59 && last && after);
  EXPECT_GT(last->yMin, w59->yMin);  // the line break starts a line of its own
  // The text was declared at 400, only 300 below the start of the growing one, so without the push
  // it would be printed over the wrapped lines.
  EXPECT_GT(after->yMin, last->yMax);  // pushed below the grown text
  // Wrapping has to keep to the declared width: the right limit is 3400 thousandths, or 244.8
  // points, plus one point of slack.
  for (const PdfWord& w : words) EXPECT_LE(w.xMax, points(1000 + 400 + 2000) + 1.0) << w.text.toStdString();
}

struct MoneyCase {
  // Amounts are whole hundredths, so no rounding enters: 123456 stands for 1,234.56.
  std::int64_t hundredths;
  const char* text;
};
class ReportMoney : public ::testing::TestWithParam<MoneyCase> {};
// The text has a dollar sign, commas between thousands and two decimals. Zero gives an empty text,
// and a minus goes before the dollar sign.
TEST_P(ReportMoney, ValuePicture) {
  EXPECT_EQ(rt::reportValueText(GetParam().hundredths), QString::fromLatin1(GetParam().text));
}
// The value 5 checks that the decimals are padded with a zero, and the pair 99999999 and 100000000
// the step at which a second comma appears.
INSTANTIATE_TEST_SUITE_P(Amounts, ReportMoney,
                         ::testing::Values(MoneyCase{0, ""}, MoneyCase{5, "$0.05"},
                                           MoneyCase{1250, "$12.50"}, MoneyCase{123456, "$1,234.56"},
                                           MoneyCase{99999999, "$999,999.99"},
                                           MoneyCase{100000000, "$1,000,000.00"},
                                           MoneyCase{-300, "-$3.00"}));

TEST(ReportFonts, LayoutNamesMapToInstalledFaces) {
  for (const char* face : {"Arial", "MS Sans Serif", "Impact"}) {
    const QFont font = rt::reportFont({face, 10}, {});
    // QFontInfo names the face Qt really uses, whereas QFont would repeat the one asked for. A
    // mapped font that is not installed therefore fails here instead of being replaced unnoticed.
    EXPECT_EQ(QFontInfo(font).family(), rt::fontFamily(face)) << face;
  }
  EXPECT_EQ(rt::fontFamily("Arial"), "Liberation Sans");
  // The description gives just a face and a size, yet the font comes back bold: the weight comes
  // with the mapping of this face.
  EXPECT_TRUE(rt::reportFont({"Impact", 24}, {}).bold());
}

// Nine details make three pages, and the answered dialog asks for pages 2 to 3, so the PDF must
// hold two.
TEST(ReportPrint, TheDialogAnsweredWithAFileWritesThePagesChosen) {
  Numbered data;
  rt::Report report(data.layout());
  report.open();
  for (int i = 1; i <= 9; ++i) {
    data.item = "Item" + std::to_string(i);
    report.print(1);
  }
  report.endPage();
  testsupport::QtTempFolder dir;
  rt::Responder user;
  // Answers are used up in the order they are queued: the first printPages() gets the file and the
  // range, the second is cancelled and returns false.
  user.answerPrint(dir.filePath("printed.pdf"), 2, 3);
  user.cancelPrint();
  EXPECT_TRUE(rt::printPages(report.pageFiles()));
  EXPECT_EQ(pdfPageCount(dir.filePath("printed.pdf")), 2);
  EXPECT_FALSE(rt::printPages(report.pageFiles()));
  // A cancelled dialog was still shown, so it is recorded like the answered one.
  ASSERT_EQ(user.shown(rt::Shown::What::Print).size(), 2u);
}

}  // namespace

namespace {

// Checks a band that no single page can hold. It is split between lines, goes on in the detail
// area of the following pages, and the flow then continues below its last part.
TEST(ReportGrow, ABandTallerThanThePageGoesOnOverTheNextPagesWithoutCuttingALine) {
  std::string cast;
  // The numbered names make each line recognisable in the PDF, so a lost, repeated or misplaced
  // line can be told by its number.
  for (int i = 1; i <= 300; ++i) cast += "Actor" + std::to_string(i) + "\r\n";
  std::string title = "Before";
  rt::ReportLayout l;
  l.detail = {1000, 2000, 6000, 8000};
  l.bands = {
    rt::Band{.kind = rt::BandKind::Detail,
             .number = 1,
             .at = {0, 0, 6000, 400},
             .controls = {rt::ReportControl{.at = {100, 50, 3000, 208}, .font = {"Arial", 10},
                                            .use = rt::bind(title)}}},
    rt::Band{.kind = rt::BandKind::Detail,
             .number = 2,
             .at = {0, 0, 6000, 600},
             .controls = {rt::ReportControl{.text = "Cast:", .at = {100, 63}, .font = {"Arial", 8}},
                          rt::ReportControl{.at = {400, 263, 5063, 0},
                                            .font = {"Arial", 8, false, true},
                                            .flags = rt::ReportFlag::Grow,
                                            .use = rt::bind(cast)}}},
    rt::Band{.kind = rt::BandKind::Footer,
             .at = {1000, 10005, 6000, 167},
             .controls = {rt::ReportControl{.at = {5000, 10}, .font = {"Arial", 8},
                                            .source = rt::Source::PageNumber}}}};
  rt::Report report(l);
  report.open();
  report.print(1);
  report.print(2);  // 300 lines of 8 points: about 5.3 pages of the area
  title = "After";
  report.print(1);
  report.endPage();
  testsupport::QtTempFolder dir;
  const QString pdf = dir.filePath("tall.pdf");
  ASSERT_TRUE(rt::writePdf(report.pageFiles(), pdf));
  const auto words = pdfWords(pdf);
  const int pages = pdfPageCount(pdf);
  // This is a lower bound because the line height depends on the font: one page for the first
  // detail, and at least five for the cast.
  EXPECT_GE(pages, 6);
  // The tall band starts a page of its own; every line is printed once, whole, in order, and
  // inside the detail area.
  const PdfWord* before = findPdfWord(words, "Before");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->page, 1);
  const PdfWord* castWord = findPdfWord(words, "Cast:");
  ASSERT_NE(castWord, nullptr);
  // The first detail uses only 400 of the 8000, but the tall band does not start in the space left
  // under it.
  EXPECT_EQ(castWord->page, 2);
  // Starting from page 0 lets Actor1 pass the order check, whatever its height on the page.
  int lastPage = 0;
  double lastY = 0;
  for (int i = 1; i <= 300; ++i) {
    const QString text = QStringLiteral("Actor%1").arg(i);
    int count = 0;
    const PdfWord* w = nullptr;
    // Looks through all the words instead of stopping at the first match, because a line printed
    // on both sides of a page break has to show up as a count of 2.
    for (const PdfWord& x : words)
      if (x.text == text) {
        ++count;
        w = &x;
      }
    ASSERT_EQ(count, 1) << i;
    // The next line lies either on a later page or lower on the same one.
    EXPECT_TRUE(w->page > lastPage || (w->page == lastPage && w->yMin > lastY)) << i;
    EXPECT_GE(w->yMin, points(2000) - 1) << i;
    // The area ends at 10000 thousandths, or 720 points. A line carried past the end of its page
    // would reach below that, towards the footer.
    EXPECT_LE(w->yMax, points(2000 + 8000) + 1) << i;
    lastPage = w->page;
    lastY = w->yMin;
  }
  const PdfWord* after = findPdfWord(words, "After");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->page, lastPage);  // the next detail follows below the last slice
  EXPECT_GT(after->yMin, lastY);
}

}  // namespace
