#pragma once
// The eight label sheets of the Labels menu, as data: for each stock its procedure name, its menu
// text, the label area on the letter page, the size of one label (the stock's pitch), where the
// label's contents sit inside it, and the three value controls (title, length, rating) with their
// places and fonts. All measures are thousandths of an inch.
//
// The labels of a sheet are counted left to right, top to bottom from 1. A sheet holds
// labelsPerRow() by rowsPerSheet() labels: the rows of the area that fit on the letter page below
// the area's corner (a row that would cross the paper's lower edge belongs to the next sheet).

#include "runtime/report.h"

#include "runtime/layout.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string>

namespace layouts {

inline constexpr int kLetterWidth = 8500;
inline constexpr int kLetterHeight = 11000;

struct LabelPlace {
  int x = 0, y = 0;
  int width = 0, height = 0;  // 0 by 0: the natural size of the text
};

struct LabelFormat {
  const char* procedure;  // "AVERY5160"
  const char* menuText;   // the Labels menu item
  int menuItem;           // its control number in the catalogue window
  int areaX, areaY;       // the label area's top-left corner on the page
  int areaWidth, areaHeight;
  int labelWidth, labelHeight;  // one label: the stock's pitch across and down
  int bandX, bandY;             // where the label's contents start inside its cell
  LabelPlace title;             // through the picture of kLabelTitleChars characters
  int titleSize;                // points, bold italic
  LabelPlace length, rating;    // natural size
  int valueSize;                // points, plain

  int labelsPerRow() const { return areaWidth / labelWidth; }
  int rowsInArea() const { return areaHeight / labelHeight; }
  int rowsPerSheet() const;
  int labelsPerSheet() const { return labelsPerRow() * rowsPerSheet(); }
  // The cell of label n (1-based, counted on its sheet) on an unshifted page.
  rt::Inches cell(int n) const;
};

inline constexpr int kLabelTitleChars = 45;
inline constexpr int kLabelLengthChars = 15;
inline constexpr int kLabelRatingChars = 6;
inline constexpr const char* kLabelFont = "Arial";

// The eight formats in the order of the Labels menu's procedures list (AVERY5160 first).
std::span<const LabelFormat> labelFormats();
// The format of a procedure name ("AVERY5160"), or nullptr.
const LabelFormat* labelFormat(const QString& procedure);

// The report layout of a format: the label area at its corner moved by (shiftX, shiftY), band
// kLabelBand the label with the entry's title, length and rating (MOV), band kBlankLabel an empty
// label of the same size (to pass over labels already used). No page header or footer.
inline constexpr int kLabelBand = 1;
inline constexpr int kBlankLabel = 2;
rt::ReportLayout labelReportLayout(const LabelFormat& format, int shiftX = 0, int shiftY = 0);

// The name a format goes by in the position dialog: its menu text without "Print ".
QString labelFormatTitle(const LabelFormat& format);

// The dialog "Label Sheet Position" and the variables its controls show.
struct LabelPositionControls {
  static constexpr int FORMAT = 1;  // drop-down list of the formats
  static constexpr int START = 2;   // spin: the first label of the next run
  static constexpr int SHEET = 3;   // how many labels a sheet holds
  static constexpr int OFFSETX = 4;
  static constexpr int OFFSETY = 5;
  static constexpr int OK = 6;
  static constexpr int CANCEL = 7;
};
struct LabelPositionFields {
  std::string format;  // the title of the format shown
  std::int32_t start = 1;
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;
  std::string sheet;  // "of 30 (3 across, 10 down)"
};
rt::Layout labelPositionLayout(LabelPositionFields& fields, int maxOffset);

}  // namespace layouts
