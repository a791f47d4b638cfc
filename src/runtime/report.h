#pragma once
// The report half of the layer: INTERFACE ONLY. Nothing here is implemented yet; the reports
// are built on it when they are written, and this header may still change shape then.
//
// A report layout is data, like a window layout, but measured in thousandths of an inch on a
// page: the page size and margins, and bands (page header, detail bands, page footer, totals),
// each a list of controls (strings, bound variables through a picture, lines, boxes, pictures)
// placed inside the band. A run opens the report, prints bands with the current values of the
// variables their controls show, and ends pages; the layer flows bands onto pages (a band that
// does not fit starts a new page, with the footer and header around the break).
//
// Pages go to page images, not straight to the printer: each retained page is recorded as a
// vector image (a QPicture) kept as a file in a temporary folder of the run, so the preview can
// draw it at any scale and the printer can replay it crisply. Pages outside the retained range
// are laid out (numbering goes on) but not kept. Printing replays the page files on a QPrinter:
// the system's printer chosen in its print dialog, or a PDF file.
//
//   rt::Report report(TITLELISTREPORT);       // from its layout, not yet open
//   report.open();
//   report.retain(PRINTPROPFROM, PRINTPROPTO); // -1, -1: all pages
//   report.previewTo(PRINTPREVIEWQUEUE);       // page image file names appended in page order
//   while (...) report.print(DETAIL);          // the band with the variables' current values
//   report.endPage();
//   REPORTPREVIEW(PRINTPREVIEWQUEUE);
//   if (GLOBALRESPONSE == 1) rt::printPages(pageFiles);
//   report.close();                            // discards pages and files not printed

#include "runtime/layout.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace rt {

// Thousandths of an inch.
struct Inches {
  int x = 0, y = 0, width = 0, height = 0;
};

enum class BandKind { Header, Detail, Footer, Form };

struct ReportControl {
  Kind kind = Kind::String;  // String, Image, Line, Box (a subset of the window kinds)
  int number = 0;
  QString text;
  Inches at;  // inside its band
  Font font;
  Picture picture = Picture::Text;
  unsigned flags = 0;  // Flag::Centered, Flag::RightAligned, ...
  Binding use;         // the variable printed
  QString file;        // Image
};

struct Band {
  BandKind kind = BandKind::Detail;
  int number = 0;  // the band's number, named by print()
  int height = 0;  // thousandths of an inch
  std::vector<ReportControl> controls;
};

struct ReportLayout {
  QString name;
  Inches page{0, 0, 8500, 11000};  // letter size
  Inches margins;                  // x, y: left and top; width, height: right and bottom
  Font font;
  bool landscape = false;
  std::vector<Band> bands;
};

// Declared, to be implemented with the reports.
class Report {
public:
  explicit Report(ReportLayout layout);
  ~Report();
  void open();
  void close();
  // First and last page numbers to keep (1-based; -1, -1: all).
  void retain(int firstPage, int lastPage);
  // Direct retained pages to page image files; their names are handed to `append` in page order.
  void previewTo(std::function<void(const QString& pageFile)> append);
  void print(int band);  // prints the band; does nothing when the report is not open
  void endPage();
  int pageNumber() const;

private:
  ReportLayout layout_;
  std::unique_ptr<class ReportImpl> impl_;
};

// Prints page image files on the printer (the system's print dialog) or into a PDF file when
// `pdfFile` is given; false when the user cancelled or the printer failed.
bool printPages(const QStringList& pageFiles, const QString& pdfFile = {});

}  // namespace rt
