#pragma once
// The declared windows of a report run: the progress window every report and label procedure
// shows while it lays out its pages, and the page range dialog asked before the first page.
// Their control numbers are the ones the run (reports/report_run.h) and PRINTPAGES
// (reports/print_pages.h) use.

#include "runtime/layout.h"

#include <cstdint>

namespace layouts {

// PROGRESSWINDOW: "Progress...", 142 by 59, centred, a timer every hundredth of a second.
struct ProgressControls {
  static constexpr int PROGRESS_THERMOMETER = 1;
  static constexpr int PROGRESS_USERSTRING = 2;
  static constexpr int PROGRESS_PCTTEXT = 3;
  static constexpr int PROGRESS_CANCEL = 4;
};
// The bar shows `thermometer` (0 to 100).
rt::Layout reportProgressLayout(std::uint8_t& thermometer);

// PRINTPAGE: "Choose Pages to Print", 150 by 130, centred.
struct PrintPageControls {
  static constexpr int ALLPAGES = 1;  // radio "All Pages"
  static constexpr int RANGE = 2;     // radio "Range"
  static constexpr int FROMPAGE = 3;
  static constexpr int TOPAGE = 4;
  static constexpr int OK = 5;      // "Print"
  static constexpr int CANCEL = 6;  // "Cancel"
  static constexpr int PRINTRANGE = 7;  // the option group "Print Range" holding the two radios
};
// `choice` is the option group's value: 1 "All Pages", 2 "Range".
rt::Layout printPageLayout(std::int32_t& choice, std::int32_t& fromPage, std::int32_t& toPage);

// PREVIEW:WINDOW: "Report Preview", resizable, with a menu bar, a toolbar and three status zones
// (1 the help text of the menu item under the pointer, 2 the page position, 3 the zoom state).
struct PreviewControls {
  static constexpr int FILEMENU = 1;
  static constexpr int PRINT = 2;
  static constexpr int EXIT = 3;
  static constexpr int VIEWMENU = 4;
  static constexpr int NEXT = 5;
  static constexpr int PREVIOUS = 6;
  static constexpr int JUMP = 7;
  static constexpr int CHANGEDISPLAY = 8;
  static constexpr int ZOOMMENU = 9;
  static constexpr int ZOOMNOZOOM = 10;
  static constexpr int ZOOMPAGEWIDTH = 11;
  static constexpr int ZOOM50 = 12;
  static constexpr int ZOOM75 = 13;
  static constexpr int ZOOM100 = 14;
  static constexpr int ZOOM200 = 15;
  static constexpr int ZOOM300 = 16;
  static constexpr int PRINTBUTTON = 17;
  static constexpr int EXITBUTTON = 18;
  static constexpr int ZOOMBUTTON = 19;
  static constexpr int CURRENTPAGE = 20;
  static constexpr int PAGESACROSS = 21;
  static constexpr int PAGESDOWN = 22;
  static constexpr int TOOLBAR = 23;
  static constexpr int SAVEPDF = 24;  // "Save as PDF..." in the File menu
  // Created while the window is open: the first page's sizing image, the zoomed page, and
  // thumbnail k (from 1) as box 103 + k under image 203 + k.
  static constexpr int SIZINGIMAGE = 100;
  static constexpr int ZOOMIMAGE = 102;
  static constexpr int THUMBNAILBOX = 103;    // + k
  static constexpr int THUMBNAILIMAGE = 203;  // + k
  static constexpr int MAXTHUMBNAILS = 100;
};
// The variables the window shows: the page field, the grid spins and the seven zoom flags
// (ZOOMNOZOOM, ZOOMPAGEWIDTH, ZOOM50, ZOOM75, ZOOM100, ZOOM200, ZOOM300 in that order).
struct PreviewFields {
  std::int32_t CURRENTPAGE = 1;
  std::int32_t PAGESACROSS = 1;
  std::int32_t PAGESDOWN = 1;
  std::uint8_t ZOOM[7] = {};
};
rt::Layout previewLayout(PreviewFields& fields);

// JUMPWINDOW: "Jump to a Report Page".
struct JumpControls {
  static constexpr int JUMPPAGE = 1;
  static constexpr int OKBUTTON = 2;
  static constexpr int CANCELBUTTON = 3;
};
rt::Layout jumpLayout(std::int32_t& jumpPage, std::int32_t totalPages);

// SELECTWINDOW: "Change the Report Display".
struct SelectDisplayControls {
  static constexpr int INPUT_PAGESACROSS = 1;
  static constexpr int INPUT_PAGESDOWN = 2;
  static constexpr int OK = 3;
  static constexpr int PAGESDISPLAYED = 4;  // the group "Pages Displayed"
  static constexpr int ACROSSGROUP = 5;
  static constexpr int DOWNGROUP = 6;
};
rt::Layout selectDisplayLayout(std::int32_t& pagesAcross, std::int32_t& pagesDown);

}  // namespace layouts
