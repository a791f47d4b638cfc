#pragma once
// The custom report's options dialog "Set Custom Report Options": the eighteen field check boxes
// with their captions, the field that orders the report and the range of its values, and the
// Print and Cancel buttons. Bound to the program's custom report choices (PRINTTITLE ...,
// CUSTOMKEY, RANGELOW, RANGEHIGH) and captions (FIELD1 ...), the lists from FIELDQUEUE and
// CUSTOMQUEUE.

#include "runtime/layout.h"
#include "runtime/report.h"

#include <array>

namespace layouts {

struct CustomOptionsControls {
  static constexpr int HEADING = 1;
  static constexpr int FIELDSPROMPT = 2;
  // The sixteen field check boxes and their captions: check(n), caption(n) for caption n.
  static constexpr int check(int n) { return 10 + n; }    // 11 ... 28
  static constexpr int caption(int n) { return 30 + n; }  // 31 ... 48
  static constexpr int BIGREVIEW = 50;                    // "Review Text"
  static constexpr int CAST = 51;                         // "Cast"
  static constexpr int SORTPROMPT = 52;
  static constexpr int CUSTOMKEY = 53;  // ?CUSTOMKEY
  static constexpr int RANGEPROMPT = 54;
  static constexpr int FROMPROMPT = 55;
  static constexpr int RANGELOW = 56;  // ?RANGELOW
  static constexpr int TOPROMPT = 57;
  static constexpr int RANGEHIGH = 58;  // ?RANGEHIGH
  static constexpr int PRINT2 = 59;     // ?PRINT2
  static constexpr int CANCEL = 60;     // ?CANCEL
};

rt::Layout customOptionsLayout();

// The custom report's page layout: the header "Reel Cabinet - Custom Report", the footer with the
// page number, and detail bands 1 to 19: 1 the line under each entry, 2 to 17 a caption and its
// field (customFieldBand()), 18 the review text and 19 the cast, both growing to their length.
inline constexpr int kCustomLineBand = 1;
inline constexpr int kCustomReviewBand = 18;
inline constexpr int kCustomCastBand = 19;
rt::ReportLayout customReportLayout();
// The band (2 to 17) that prints the field of caption n (1 to 14, 17, 18).
int customFieldBand(int caption);
// The bands of one entry in the order they print, before the line: title, the three stars,
// category, director, producer, rating, review mark, condition, value, length, location,
// copyright date, the two custom fields, review text, cast.
inline constexpr std::array<int, 18> kCustomBandOrder{2, 15, 16, 17, 3,  4,  5,  6,  7,
                                                      8, 9,  10, 11, 12, 13, 14, 18, 19};

}  // namespace layouts
