/*
 * Describes, as data, the five windows of a report run: progress, page range, preview, jump and
 * display grid. A caller passes in its variables, gets an rt::Layout back by value, and finds the
 * controls again by the numbers in the matching Controls struct. Nothing is opened or handled
 * here, so button presses and timer ticks are the work of whoever runs the window. The caller's
 * variables are handed to bindings and must stay alive as long as the layout or its window is in
 * use.
 */
#include "layouts/report_windows.h"

#include "layouts/small_layouts.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <algorithm>

namespace layouts {

namespace {
// A page number field: up to six digits.
rt::Binding pageNumber(std::int32_t& page) {
  // Both lambdas capture the caller's variable itself, because page is a reference; they stay
  // valid after this function returns for as long as that variable lives. The setter narrows
  // without a check of its own and relies on the limits 0 and 999999, which fit in 32 bits. The
  // six digits of 999999 match the .width of 6 given to both page fields.
  return rt::Binding::number([&page] { return std::int64_t{page}; },
                             [&page](std::int64_t v) { page = static_cast<std::int32_t>(v); }, 0,
                             999999);
}
}  // namespace

// The two centred strings get neither text nor a binding, so their words have to be set later
// through their control numbers.
rt::Layout reportProgressLayout(std::uint8_t& thermometer) {
  using C = ProgressControls;
  // C++ wants designated initialisers in the order the members are declared, here and in the other
  // layouts, so a new one goes in its declared place. The bar runs from 0 to 100 although a
  // std::uint8_t can hold 255; the caller scales its progress to a percentage.
  return rt::Layout{
    .caption = "Progress...",
    .at = {-1, -1, 142, 59},
    .timer = 1,
    .controls = {
      {.kind = rt::Kind::Progress,
       .number = C::PROGRESS_THERMOMETER,
       .name = "PROGRESS.THERMOMETER",
       .at = {15, 15, 111, 12},
       .tip = "Progress of the report",
       .use = rt::bind(thermometer),
       .low = 0,
       .high = 100},
      {.kind = rt::Kind::String,
       .number = C::PROGRESS_USERSTRING,
       .name = "PROGRESS.USERSTRING",
       .at = {0, 3, 141, 10},
       .flags = rt::Flag::Centered},
      {.kind = rt::Kind::String,
       .number = C::PROGRESS_PCTTEXT,
       .name = "PROGRESS.PCTTEXT",
       .at = {0, 30, 141, 10},
       .flags = rt::Flag::Centered},
      {.kind = rt::Kind::Button,
       .number = C::PROGRESS_CANCEL,
       .name = "PROGRESS.CANCEL",
       .text = "Cancel",
       .at = {45, 42, 50, 15}},
    }};
}

// The radios carry no binding: they name PRINTRANGE as parent, and the group holds the choice.
// Their order in the list and their control numbers both give 1 for "All Pages" and 2 for "Range",
// so keep the two in step.
rt::Layout printPageLayout(std::int32_t& choice, std::int32_t& fromPage, std::int32_t& toPage) {
  using C = PrintPageControls;
  // Positions count from the window, not from the group. The group covers y 30 to 102, which takes
  // in the radios at 42 and 66 and the page fields at 66 and 84. The page fields have no parent
  // and sit in the box by position alone.
  return rt::Layout{
    .caption = "Choose Pages to Print",
    .at = {-1, -1, 150, 130},
    .icon = kFilmIcon,
    .controls = {
      {.kind = rt::Kind::Prompt, .text = "Choose Print Range", .at = {15, 10, 120, 10}},
      {.kind = rt::Kind::Option,
       .number = C::PRINTRANGE,
       .name = "PRINTRANGE",
       .text = "Print Range",
       .at = {15, 30, 120, 72},
       .use = rt::bind(choice)},
      {.kind = rt::Kind::Radio,
       .number = C::ALLPAGES,
       .name = "ALLPAGES",
       .text = "All Pages",
       .at = {20, 42, 55, 12},
       .parent = C::PRINTRANGE},
      {.kind = rt::Kind::Radio,
       .number = C::RANGE,
       .name = "RANGE",
       .text = "Range",
       .at = {20, 66, 55, 12},
       .parent = C::PRINTRANGE},
      {.kind = rt::Kind::Entry,
       .number = C::FROMPAGE,
       .name = "FROMPAGE",
       .at = {80, 66, 40, 12},
       .tip = "First page to print",
       .width = 6,
       .use = pageNumber(fromPage)},
      {.kind = rt::Kind::Entry,
       .number = C::TOPAGE,
       .name = "TOPAGE",
       .at = {80, 84, 40, 12},
       .tip = "Last page to print",
       .width = 6,
       .use = pageNumber(toPage)},
      {.kind = rt::Kind::Button,
       .number = C::OK,
       .name = "OK",
       .text = "Print",
       .at = {38, 110, 36, 14},
       .flags = rt::Flag::Default},
      {.kind = rt::Kind::Button,
       .number = C::CANCEL,
       .name = "CANCEL",
       .text = "Cancel",
       .at = {78, 110, 36, 14}},
    }};
}

// Menu items and toolbar buttons for the same action have separate numbers, such as PRINT and
// PRINTBUTTON, so the code that handles the window must answer to both. Bindings point into f,
// which has to outlive the window.
rt::Layout previewLayout(PreviewFields& f) {
  using C = PreviewControls;
  using rt::Kind;
  // The parent menu comes third here, before the text, and both it and number are plain ints, so
  // swapping them still compiles. The help text travels in .tip.
  auto item = [](int number, const char* name, int parent, const char* text, const char* help) {
    return rt::Control{.kind = Kind::Item, .number = number, .name = name, .text = text,
                       .parent = parent, .tip = help};
  };
  // flag is the index into f.ZOOM and equals the control number minus 10: ZOOM100 is 14 and uses
  // ZOOM[4]. It must stay within 0 to 6. The flags are bound one by one and nothing here makes
  // them exclude each other.
  auto zoom = [&f](int number, const char* name, const char* text, int flag) {
    return rt::Control{.kind = Kind::Item, .number = number, .name = name, .text = text,
                       .parent = C::ZOOMMENU, .flags = rt::Flag::Check,
                       .use = rt::bind(f.ZOOM[flag])};
  };
  // A separator has no number or name; its place in the control list decides where it falls in the
  // menu.
  auto separator = [](int parent) {
    return rt::Control{.kind = Kind::Separator, .parent = parent};
  };
  // Shortcut letters differ within each menu, which is why "Save as P&DF..." uses D beside
  // "&Print". The grid spins stop at 10, so there are at most 10 x 10 = 100 thumbnails, the value
  // of MAXTHUMBNAILS. A thumbnail 101 would get box number 103 + 101 = 204, already the image
  // number of thumbnail 1.
  return rt::Layout{
    .caption = "Report Preview",
    .at = {-1, -1, 420, 300},
    .font = {.face = "MS Sans Serif", .size = 8},
    .flags = rt::Flag::Resizable,
    .statusZones = {-1, 110, 80},
    .alerts = {rt::Key::PageUp, rt::Key::PageDown},
    .controls = {
      {.kind = Kind::Menu, .number = C::FILEMENU, .name = "FILEMENU", .text = "&File"},
      item(C::PRINT, "PRINT", C::FILEMENU, "&Print", "Print the report"),
      item(C::SAVEPDF, "SAVEPDF", C::FILEMENU, "Save as P&DF...",
           "Save the pages of the report as a PDF file"),
      separator(C::FILEMENU),
      item(C::EXIT, "EXIT", C::FILEMENU, "E&xit", "Exit without printing the report"),
      {.kind = Kind::Menu, .number = C::VIEWMENU, .name = "VIEWMENU", .text = "&View"},
      item(C::NEXT, "NEXT", C::VIEWMENU, "&Next Page(s)", "View the next page or pages of the report"),
      item(C::PREVIOUS, "PREVIOUS", C::VIEWMENU, "&Previous Page(s)",
           "View the previous page or pages of the report"),
      separator(C::VIEWMENU),
      item(C::JUMP, "JUMP", C::VIEWMENU, "&Jump to a page", "Jump to a specific page of the report"),
      separator(C::VIEWMENU),
      item(C::CHANGEDISPLAY, "CHANGEDISPLAY", C::VIEWMENU, "&Change Display",
           "Change the number of pages displayed"),
      {.kind = Kind::Menu, .number = C::ZOOMMENU, .name = "ZOOMMENU", .text = "&Zoom"},
      zoom(C::ZOOMNOZOOM, "ZOOMNOZOOM", "No &Zoom", 0),
      separator(C::ZOOMMENU),
      zoom(C::ZOOMPAGEWIDTH, "ZOOMPAGEWIDTH", "Page &Width", 1),
      separator(C::ZOOMMENU),
      zoom(C::ZOOM50, "ZOOM50", "&50 Percent", 2),
      zoom(C::ZOOM75, "ZOOM75", "&75 Percent", 3),
      zoom(C::ZOOM100, "ZOOM100", "&100 Percent", 4),
      zoom(C::ZOOM200, "ZOOM200", "&200 Percent", 5),
      zoom(C::ZOOM300, "ZOOM300", "&300 Percent", 6),
      {.kind = Kind::Toolbar, .number = C::TOOLBAR, .name = "TOOLBAR", .text = "Preview",
       .at = {0, 0, 240, 18}},
      {.kind = Kind::Button, .number = C::PRINTBUTTON, .name = "PRINTBUTTON", .text = "",
       .at = {3, 2, 14, 14}, .parent = C::TOOLBAR, .icon = ":/pictures/print.gif",
       .tip = "Print this report", .flags = rt::Flag::Flat},
      {.kind = Kind::Button, .number = C::EXITBUTTON, .name = "EXITBUTTON", .text = "",
       .at = {19, 2, 14, 14}, .parent = C::TOOLBAR, .icon = ":/pictures/exit.gif",
       .tip = "Exit without printing the report", .flags = rt::Flag::Flat},
      {.kind = Kind::Button, .number = C::ZOOMBUTTON, .name = "ZOOMBUTTON", .text = "",
       .at = {37, 2, 14, 14}, .parent = C::TOOLBAR, .icon = ":/pictures/find.gif",
       .tip = "Zoom in on a page of the report", .flags = rt::Flag::Flat},
      {.kind = Kind::Prompt, .text = "&Page:", .at = {60, 4, 24, 10}, .parent = C::TOOLBAR},
      {.kind = Kind::Spin, .number = C::CURRENTPAGE, .name = "CURRENTPAGE", .at = {85, 3, 33, 12},
       .parent = C::TOOLBAR, .width = 4, .use = rt::bind(f.CURRENTPAGE), .low = 1, .high = 10},
      {.kind = Kind::Prompt, .text = "&Across:", .at = {123, 4, 28, 10}, .parent = C::TOOLBAR},
      {.kind = Kind::Spin, .number = C::PAGESACROSS, .name = "PAGESACROSS", .at = {152, 3, 20, 12},
       .parent = C::TOOLBAR, .tip = "Select the number of thumbnails in a row", .width = 2,
       .use = rt::bind(f.PAGESACROSS), .low = 1, .high = 10},
      {.kind = Kind::Prompt, .text = "&Down:", .at = {177, 4, 24, 10}, .parent = C::TOOLBAR},
      {.kind = Kind::Spin, .number = C::PAGESDOWN, .name = "PAGESDOWN", .at = {202, 3, 20, 12},
       .parent = C::TOOLBAR, .tip = "Select the number of thumbnails in a column", .width = 2,
       .use = rt::bind(f.PAGESDOWN), .low = 1, .high = 10},
    }};
}

// totalPages is read once, while the layout is built, so build a new layout when the page count
// has changed.
rt::Layout jumpLayout(std::int32_t& jumpPage, std::int32_t totalPages) {
  using C = JumpControls;
  // std::max keeps the upper limit from falling below the lower one: 12 pages give 1 to 12, and 0
  // pages give 1 to 1.
  return rt::Layout{
    .caption = "Jump to a Report Page",
    .at = {-1, -1, 181, 26},
    .font = {.face = "MS Sans Serif", .size = 8},
    .controls = {
      {.kind = rt::Kind::Prompt, .text = "&Page:", .at = {5, 8, 24, 10}},
      {.kind = rt::Kind::Spin, .number = C::JUMPPAGE, .name = "JUMPPAGE", .at = {30, 7, 50, 12},
       .tip = "Select a page of the report", .width = 5, .use = rt::bind(jumpPage), .low = 1,
       .high = std::max(1, totalPages)},
      {.kind = rt::Kind::Button, .number = C::OKBUTTON, .name = "OKBUTTON", .text = "OK",
       .at = {89, 7, 40, 12}, .tip = "Jump to the selected page", .flags = rt::Flag::Default},
      {.kind = rt::Kind::Button, .number = C::CANCELBUTTON, .name = "CANCELBUTTON",
       .text = "Cancel", .at = {134, 7, 40, 12}, .tip = "Cancel this selection"},
    }};
}

// Both spins use the limits 1 to 10 of the preview toolbar, so a grid chosen here also fits the
// spins there; change the limits in both places together.
rt::Layout selectDisplayLayout(std::int32_t& pagesAcross, std::int32_t& pagesDown) {
  using C = SelectDisplayControls;
  // The frames are placed by coordinates alone, with no parent links. "Across" spans x 10 to 66
  // around its spin at 16 to 56, and "Down" spans 75 to 131 around its spin at 81 to 121.
  return rt::Layout{
    .caption = "Change the Report Display",
    .at = {-1, -1, 141, 64},
    .font = {.face = "MS Sans Serif", .size = 8},
    .controls = {
      {.kind = rt::Kind::Group, .number = C::PAGESDISPLAYED, .name = "PAGESDISPLAYED",
       .text = "Pages Displayed", .at = {4, 2, 133, 40}},
      {.kind = rt::Kind::Group, .number = C::ACROSSGROUP, .name = "ACROSSGROUP", .text = "Across",
       .at = {10, 12, 56, 26}},
      {.kind = rt::Kind::Spin, .number = C::INPUT_PAGESACROSS, .name = "INPUT.PAGESACROSS",
       .at = {16, 22, 40, 12}, .tip = "Thumbnails in a row", .width = 2,
       .use = rt::bind(pagesAcross), .low = 1, .high = 10},
      {.kind = rt::Kind::Group, .number = C::DOWNGROUP, .name = "DOWNGROUP", .text = "Down",
       .at = {75, 12, 56, 26}},
      {.kind = rt::Kind::Spin, .number = C::INPUT_PAGESDOWN, .name = "INPUT.PAGESDOWN",
       .at = {81, 22, 40, 12}, .tip = "Thumbnails in a column", .width = 2,
       .use = rt::bind(pagesDown), .low = 1, .high = 10},
      {.kind = rt::Kind::Button, .number = C::OK, .name = "OK", .text = "OK",
       .at = {50, 46, 40, 14}, .flags = rt::Flag::Default},
    }};
}

}  // namespace layouts
