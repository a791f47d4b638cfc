#pragma once
// The report half of the layer: report layouts as data, bands flowed onto pages, pages kept as
// page image files, and printing those files on a printer or into a PDF file.
//
// Using it (the report procedures of reports/ and their layouts in layouts/):
//
//   const rt::ReportLayout TITLELIST{
//       .name = "PRINTTITLELIST",
//       .detail = {1000, 2000, 6000, 8000},           // the detail area on the page
//       .bands = {
//           {.kind = rt::BandKind::Header, .at = {1000, 600, 6000, 833}, .controls = {
//               {.text = "Reel Cabinet - ", .at = {1156, 73, 2406, 406},
//                .font = {"Arial", 26, true, true, false, QColor(128, 0, 0)}},
//               {.kind = rt::Kind::Box, .at = {10, 521, 5979, 271},
//                .colour = Qt::black, .fill = QColor(255, 255, 128)}}},
//           {.kind = rt::BandKind::Detail, .number = 1, .at = {0, 0, 6000, 302}, .controls = {
//               {.kind = rt::Kind::Line, .at = {10, 10, 5979, 0}, .lineWidth = 3},
//               {.at = {52, 63, 3813, 208}, .font = {"Arial", 10, true, true},
//                .characters = 45, .use = rt::bind(MOV.TITLE)}}},
//           {.kind = rt::BandKind::Footer, .at = {1000, 10005, 6000, 167}, .controls = {
//               {.text = "Page #", .at = {5177, 21}, .font = {"Arial", 8}},
//               {.at = {5552, 10, 375, 208}, .flags = rt::Flag::RightAligned,
//                .source = rt::Source::PageNumber}}}}};
//
//   rt::Report report(TITLELIST);   // from its layout, not yet open
//   report.open();
//   report.retain(PRINTPROPFROM, PRINTPROPTO);          // -1, -1: every page
//   report.previewTo([&](const QString& file) { ... });  // each retained page's file, in order
//   while (...) report.print(1);     // detail band 1 with the variables' current values
//   report.endPage();                // the last page (its footer is printed then)
//   rt::printPages(files);           // the print dialog; or rt::printPages(files, "out.pdf")
//   report.close();                  // the page files and their folder are removed
//
// Measures are thousandths of an inch. A page header band is printed at its place when a page
// begins (with the first band printed onto it), a page footer band at its place when the page
// ends. Detail bands follow each other down the detail area; one that does not fit below the last
// starts a new page. With `labels` set the detail bands are labels instead: placed left to right
// across the label area while the next one fits its width, then in a new row below the tallest
// label of the row, and on a new sheet when the next row does not fit the area's height or the
// paper below the area's corner. A band whose height is 0 takes the height of its controls.
//
// A control's `at` is relative to its band; a width or height of 0 is the natural size of its
// text ("auto"). A text of fixed size is clipped to its box and aligned in it (left unless
// Flag::Centered or Flag::RightAligned); Flag::Grow lets a text of fixed width wrap into as many
// lines as it needs: its band grows by what it adds, and controls below it move down with it.
//
// Pages are numbered from 1, every page laid out counting. retain() keeps only the pages from
// its first to its last bound (a bound of -1 is open, so -1, -1 keeps all); pages outside are
// laid out but not drawn or written. Each retained page is recorded as a QPicture whose natural
// size is the page at 96 pixels to the inch (816 by 1056 for letter); the preview's image
// controls show it at any scale, and printPages() replays it at exact size on the printer's own
// resolution. Only the current page is held in memory.
//
// Fonts are given by the names the layouts use; fontFamily() maps them to installed free fonts
// of close metrics: Arial and MS Sans Serif to Liberation Sans (Arial's metrics), Impact to
// Liberation Sans Narrow Bold (a heavy condensed face of about Impact's width).

#include "runtime/layout.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rt {

// Thousandths of an inch.
struct Inches {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Inches&, const Inches&) = default;
};

enum class BandKind { Header, Detail, Footer };

struct ReportFont {
  QString face;  // "Arial", "Impact", "MS Sans Serif"; empty: the report's font
  int size = 0;  // points; 0: the report's size
  bool bold = false;
  bool italic = false;
  bool underline = false;
  QColor colour;  // invalid: black
};

// What a String control prints. A control with a bound `use` prints its variable and one with
// `compute` its computed text without naming the source; PageNumber must be named.
enum class Source {
  Text,        // its text
  Variable,    // its text followed by its variable (`use`) through its picture
  Computed,    // its text followed by what `compute` returns
  PageNumber,  // its text followed by the page number
};

// How a variable or number is written.
enum class ReportPicture {
  Text,   // text: the first `characters` characters (0: all), trailing blanks dropped;
          // a number: its digits, right-aligned in `characters` positions when given
  Value,  // money: "$1,234.56", nothing for zero (an amount in hundredths)
  Date,   // a day number as month/day/two-digit year ("03/07/98"); nothing for 0
};

namespace ReportFlag {
constexpr unsigned Grow = 1u << 20;  // a fixed-width text that wraps and grows downwards
// A text wider than its fixed box widens the box instead of being cut: to the left when it is
// right-aligned, to both sides when centred, to the right otherwise (an amount shown whole).
constexpr unsigned Widen = 1u << 21;
}

struct ReportControl {
  Kind kind = Kind::String;  // String, Line, Box or Image
  int number = 0;
  QString text;  // String: the fixed text, or the text before the value
  Inches at;     // inside its band; width/height 0: natural size
  ReportFont font;
  unsigned flags = 0;  // Flag::Centered, Flag::RightAligned, ReportFlag::Grow
  Source source = Source::Text;
  ReportPicture picture = ReportPicture::Text;
  int characters = 0;
  Binding use;                      // Source::Variable
  std::function<QString()> compute;  // Source::Computed
  QColor colour;  // Line, Box: the line or border colour (invalid: black)
  QColor fill;    // Box: the fill (invalid: none)
  int lineWidth = 0;  // Line, Box border: thousandths of an inch; 0: a hairline (10)
  QString file;       // Image: the picture file, drawn fitted into `at`
};

struct Band {
  BandKind kind = BandKind::Detail;
  int number = 0;  // the band's number, named by print() (detail bands)
  // Header and footer: the band's place on the page. Detail: x and y offset the band inside the
  // detail area (or the label's cell); width and height are its size (height 0: natural).
  Inches at;
  std::vector<ReportControl> controls;
};

struct ReportLayout {
  QString name;
  Inches page{0, 0, 8500, 11000};        // letter size
  Inches detail{1000, 2000, 6000, 8000};  // the detail area
  ReportFont font{"Arial", 10};           // the report's font
  bool landscape = false;
  std::optional<Inches> labels;  // the label area: detail bands are labels across and down it
  // Everything printed moves by this much across and down, the flow onto pages unchanged: for a
  // printer that feeds its sheets a little off.
  int shiftX = 0, shiftY = 0;
  std::vector<Band> bands;
};

// The installed family for a face named by a layout, and the font a report control prints in
// (sizes as pixel sizes of thousandths of an inch).
QString fontFamily(const QString& face);
QFont reportFont(const ReportFont& font, const ReportFont& reportDefault);

// The money form of the value picture: "$1,234.56", "-$3.00", "" for zero.
QString reportValueText(std::int64_t hundredths);

class Report {
public:
  explicit Report(ReportLayout layout);
  ~Report();  // closes the report
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Opens the report: page numbering starts again, a fresh folder takes the page images.
  void open();
  // Closes it: the current page is dropped, the page files and their folder are removed.
  void close();
  bool isOpen() const;
  // First and last page numbers to keep (1-based; -1: no bound on that side).
  void retain(int firstPage, int lastPage);
  // Retained pages are announced to `append` (page image file names, in page order) as each is
  // written; pageFiles() lists them too.
  void previewTo(std::function<void(const QString& pageFile)> append);
  // Prints the band of that number with the current values of its variables. Does nothing when
  // the report is not open or has no such detail band.
  void print(int band);
  // Ends the current page (prints its footer, writes it when retained). Nothing without one.
  void endPage();
  // The number of the page being laid out, or of the last one ended; 0 before the first.
  int pageNumber() const;
  const QStringList& pageFiles() const;
  const ReportLayout& layout() const { return layout_; }

  // The height a band takes with the current values (its growing texts measured).
  int bandHeight(int band) const;

private:
  ReportLayout layout_;
  std::unique_ptr<class ReportImpl> impl_;
};

// The natural size of a page image in pixels: the page at 96 pixels to the inch.
inline constexpr int kPagePixelsPerInch = 96;

// Prints page image files: on the printer chosen in the system's print dialog, or into the PDF
// file `pdfFile` when given (no dialog). Every page is replayed at its exact size on letter paper
// without margins. False when the user cancelled, a file could not be read or the printer failed.
// Under a test responder the print dialog is answered by it (Responder::answerPrint).
bool printPages(const QStringList& pageFiles, const QString& pdfFile = {});
// Writes the pages into a PDF file (as printPages with `pdfFile`); on failure says why.
bool writePdf(const QStringList& pageFiles, const QString& pdfFile, QString* failure = nullptr);

}  // namespace rt
