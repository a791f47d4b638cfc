/*
 * Describes the program's small windows: long text pages, splash, picture view, about box, two
 * notices, the field name form and the find box. Most are fixed lists of controls, while the new
 * file notice and the field name form add rows in loops that work out positions and control
 * numbers. Editable values are bound to shared state in frame, so these windows work on the
 * program's current data and take no variables from the caller. The caller opens the window and
 * reacts to its control numbers.
 */
#include "layouts/small_layouts.h"

#include "frame/program_state.h"
#include "runtime/bind.h"

namespace layouts {
namespace {

// Used for the two words of the splash window; the typeface stays at the rt::Font default.
rt::Font large() { return rt::Font{.size = 28, .bold = true}; }
// Sets the weight alone, so size and typeface keep their rt::Font defaults.
rt::Font bold() { return rt::Font{.bold = true}; }

// Shared body of commentLayout and songsLayout, which differ in caption and bound text. The title
// line is the same for both and comes from frame::MOV.TITLEKEY.
rt::Layout longTextLayout(const char* caption, rt::Binding text) {
  using C = LongTextControls;
  // The binding arrives by value and is moved into the text control, so text must not be used
  // after that point. The text box ends at y 170, which leaves 6 units above the button at 176.
  return rt::Layout{.caption = caption,
                    .at = {-1, -1, 300, 196},
                    .icon = kFilmIcon,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::TITLE,
                       .name = "MOV.TITLEKEY",
                       .at = {6, 6, 288, 10},
                       .font = bold(),
                       .use = rt::bind(frame::MOV.TITLEKEY)},
                      {.kind = rt::Kind::Text,
                       .number = C::TEXT,
                       .name = "TEXT",
                       .at = {6, 20, 288, 150},
                       .flags = rt::Flag::VScroll,
                       .use = std::move(text)},
                      {.kind = rt::Kind::Button,
                       .number = C::OK,
                       .name = "OK",
                       .text = "OK",
                       .at = {125, 176, 50, 14}},
                    }};
}

}  // namespace

// The window has no caption, frame or button, so whoever opens it also has to close it.
rt::Layout splashLayout() {
  using C = SplashControls;
  // The name is split into two strings, one above the other, because each word at size 28 takes a
  // full line of its own. Each string is 180 wide at x 10, which centres it in the width of 200.
  return rt::Layout{.at = {-1, -1, 200, 110},
                    .icon = kFilmIcon,
                    .flags = rt::Flag::NoFrame,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::FIRSTWORD,
                       .text = "Reel",
                       .at = {10, 8, 180, 30},
                       .font = large(),
                       .flags = rt::Flag::Centered},
                      {.kind = rt::Kind::String,
                       .number = C::SECONDWORD,
                       .text = "Cabinet",
                       .at = {10, 40, 180, 30},
                       .font = large(),
                       .flags = rt::Flag::Centered},
                      {.kind = rt::Kind::String,
                       .number = C::VERSION,
                       .text = kVersionText,
                       .at = {10, 76, 180, 10},
                       .flags = rt::Flag::Centered},
                      {.kind = rt::Kind::String,
                       .number = C::COPYRIGHT,
                       .text = kCopyrightLine,
                       .at = {10, 92, 180, 10},
                       .flags = rt::Flag::Centered},
                    }};
}

// Binds the long text window to the CONTENTS field of the shared record.
rt::Layout commentLayout() {
  return longTextLayout("ReelCabinet Review Page", rt::bind(frame::MOV.CONTENTS));
}
// Goes by its caption and binding rather than by the function name: it shows the CAST field of the
// shared record.
rt::Layout songsLayout() {
  return longTextLayout("ReelCabinet Cast Page", rt::bind(frame::MOV.CAST));
}

// The image control has a number but no file, so the picture is supplied through C::PICTURE once
// the window exists.
rt::Layout viewGraphicLayout() {
  using C = ViewGraphicControls;
  // The window is the smallest picture area plus EXTRAHEIGHT, which must have room for BUTTONGAP
  // and BUTTONHEIGHT. The 15 in the button's x is half a button width and centres it when
  // BUTTONWIDTH is 30, so change the two together.
  return rt::Layout{
    .caption = "Display Graphic",
    .at = {-1, -1, C::MINWIDTH, C::MINHEIGHT + C::EXTRAHEIGHT},
    .icon = kFilmIcon,
    .controls = {
      {.kind = rt::Kind::Image,
       .number = C::PICTURE,
       .name = "PICTURE",
       .at = {0, 0, C::MINWIDTH, C::MINHEIGHT}},
      {.kind = rt::Kind::Button,
       .number = C::OK,
       .name = "OK",
       .text = "OK",
       .at = {C::MINWIDTH / 2 - 15, C::MINHEIGHT + C::BUTTONGAP, C::BUTTONWIDTH, C::BUTTONHEIGHT},
       .flags = rt::Flag::Default},
    }};
}

// The address goes in twice: with its ampersands doubled as the button text, and unchanged as the
// tip.
rt::Layout aboutLayout(const QString& makerName, const QString& makerAddress) {
  using C = AboutControls;
  // QString::replace changes the string it is called on, so the const address is copied first. For
  // instance "A&B" becomes "A&&B" as button text, while the tip keeps "A&B".
  return rt::Layout{
    .caption = "About Reel Cabinet",
    .at = {-1, -1, 220, 134},
    .icon = kFilmIcon,
    .controls = {
      {.kind = rt::Kind::String,
       .number = C::TITLE,
       .text = kAboutTitle,
       .at = {10, 8, 200, 12},
       .font = rt::Font{.size = 12, .bold = true},
       .flags = rt::Flag::Centered},
      {.kind = rt::Kind::String,
       .number = C::WRITTENBY,
       .text = "Written by:",
       .at = {10, 28, 60, 10}},
      {.kind = rt::Kind::Image,
       .number = C::LOGO,
       .name = "LOGO",
       .at = {10, 40, 28, 28},
       .file = kFilmIcon},
      {.kind = rt::Kind::String,
       .number = C::MAKER,
       .name = "MAKER",
       .text = makerName,
       .at = {44, 48, 166, 10},
       .font = bold()},
      // An ampersand in the address is shown as written, never taken as a shortcut mark.
      {.kind = rt::Kind::Button,
       .number = C::LINK,
       .name = "LINK",
       .text = QString(makerAddress).replace(u'&', QStringLiteral("&&")),
       .at = {10, 76, 200, 12},
       .tip = makerAddress,
       .flags = rt::Flag::Flat},
      {.kind = rt::Kind::String,
       .number = C::COPYRIGHT,
       .text = kCopyrightLine,
       .at = {10, 94, 200, 10},
       .flags = rt::Flag::Centered},
      {.kind = rt::Kind::Button,
       .number = C::OK,
       .name = "OK",
       .text = "OK",
       .at = {85, 112, 50, 14},
       .flags = rt::Flag::Default},
    }};
}

// Returns a reference to a list built on the first call and kept until the program ends, so
// callers may hold on to it.
const QStringList& newFileNoticeLines() {
  // Lines are broken by hand, as each entry becomes one string control 200 wide. Keep the comma
  // after each literal: without it C++ joins two neighbours into one entry and the notice loses a
  // row.
  static const QStringList lines{
    "A New ReelCabinet File was opened using the name",
    "'NewFile.FLM'.",
    "If you would like to rename this file, use the",
    "File Menu command 'Save ReelCabinet File As..'",
    "and give the file a different name.",
    "If you would like to open an existing file, use the",
    "File Menu command 'Open ReelCabinet File'.",
    "When you open this program in the future, it will",
    "automatically open the last ReelCabinet file you used.",
  };
  return lines;
}

// Starts with the heading, then adds one string for each notice line and places the button below
// the last one.
rt::Layout newFileOpenedLayout() {
  using C = NoticeControls;
  // The height of 140 is fixed and does not follow the number of lines, so adding to the list
  // means raising it too.
  rt::Layout layout{.caption = "New File Opened",
                    .at = {-1, -1, 220, 140},
                    .icon = kFilmIcon,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::HEADING,
                       .text = "First Time User",
                       .at = {10, 6, 200, 12},
                       .font = rt::Font{.size = 12, .bold = true},
                       .flags = rt::Flag::Centered},
                    }};
  int y = 22;
  // Lines take consecutive numbers from FIRSTLINE; nine lines use FIRSTLINE to FIRSTLINE + 8, and
  // the other numbers in NoticeControls must stay out of that range.
  int number = C::FIRSTLINE;
  for (const QString& line : newFileNoticeLines()) {
    layout.controls.push_back(
      {.kind = rt::Kind::String, .number = number++, .text = line, .at = {10, y, 200, 10}});
    y += 10;
  }
  // After nine lines y is 22 + 9 * 10 = 112, so the button covers y 118 to 132 of 140. A tenth
  // line would push its lower edge to 142, past the window.
  layout.controls.push_back({.kind = rt::Kind::Button,
                             .number = C::OK,
                             .name = "OK",
                             .text = "&OK",
                             .at = {85, y + 6, 50, 14},
                             .flags = rt::Flag::Default});
  return layout;
}

// Takes its numbers from NoticeControls like the new file notice, so the button answers to the
// same C::OK in both.
rt::Layout pressAddLayout() {
  using C = NoticeControls;
  return rt::Layout{.caption = "How to Add Film Entries",
                    .at = {-1, -1, 180, 50},
                    .icon = kFilmIcon,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::FIRSTLINE,
                       .text = "Please press ADD to enter a new Film.",
                       .at = {10, 10, 160, 10},
                       .flags = rt::Flag::Centered},
                      {.kind = rt::Kind::Button,
                       .number = C::OK,
                       .name = "OK",
                       .text = "&OK",
                       .at = {65, 28, 50, 14},
                       .flags = rt::Flag::Default},
                    }};
}

// Pairs eighteen default names, shown as plain strings, with eighteen entries for the custom
// names. Numbers come from C::display(n) and C::entry(n), with n from 1 to 18.
rt::Layout customNamesLayout() {
  using C = CustomNamesControls;
  rt::Layout layout{.caption = "Set Field Names",
                    .at = {-1, -1, 342, 188},
                    .icon = kFilmIcon,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::HEADING,
                       .text = "Set Field Names",
                       .at = {10, 6, 322, 12},
                       .font = rt::Font{.size = 12, .bold = true},
                       .flags = rt::Flag::Centered},
                    }};
  // Two columns of nine captions, each column headed "Default Name" and "Custom Name". Each
  // entry is as wide as its caption: nine characters, fifteen for the copyright date.
  for (int column = 0; column < 2; ++column) {
    // The columns start at x 10 and 155. A pair is 64 + 70 = 134 wide, which leaves a gap of 11
    // before the second column.
    const int x = 10 + column * 145;
    layout.controls.push_back(
      {.kind = rt::Kind::Prompt, .text = "Default Name", .at = {x, 24, 60, 10}, .font = bold()});
    layout.controls.push_back({.kind = rt::Kind::Prompt,
                               .text = "Custom Name",
                               .at = {x + 64, 24, 70, 10},
                               .font = bold()});
    for (int row = 0; row < 9; ++row) {
      // n runs down the first column and then the second: column 0 holds 1 to 9, and column 1 row
      // 0 gives 9 + 0 + 1 = 10, up to 18. DEF and FIELD are called with this n, so it counts from
      // 1.
      const int n = column * 9 + row + 1;
      // The last row is at 36 + 8 * 14 = 148 and its entry ends at 160, clear of the buttons at
      // 168.
      const int y = 36 + row * 14;
      // The string is 10 high and the entry 12, so it sits 2 lower to line up with the entry's
      // text.
      layout.controls.push_back({.kind = rt::Kind::String,
                                 .number = C::display(n),
                                 .name = QStringLiteral("DEF%1").arg(n),
                                 .at = {x, y + 2, 60, 10},
                                 .use = rt::bind(frame::DEF(n))});
      // Field 10 is the wide one. It heads the right column, where 155 + 64 + 112 = 331 still fits
      // in 342; in the left column the same width would run into the second one.
      layout.controls.push_back({.kind = rt::Kind::Entry,
                                 .number = C::entry(n),
                                 .name = QStringLiteral("FIELD%1").arg(n),
                                 .at = {x + 64, y, n == 10 ? 112 : 70, 12},
                                 .use = rt::bind(frame::FIELD(n))});
    }
  }
  // The three buttons span x 76 to 266 with gaps of 10, which centres the row in 342; a change to
  // one width moves the others.
  layout.controls.push_back({.kind = rt::Kind::Button,
                             .number = C::OK,
                             .name = "OK",
                             .text = "OK",
                             .at = {76, 168, 50, 14},
                             .flags = rt::Flag::Default});
  layout.controls.push_back({.kind = rt::Kind::Button,
                             .number = C::RESET,
                             .name = "RESET",
                             .text = "Reset to Defaults",
                             .at = {136, 168, 70, 14}});
  layout.controls.push_back({.kind = rt::Kind::Button,
                             .number = C::CANCEL,
                             .name = "CANCEL",
                             .text = "Cancel",
                             .at = {216, 168, 50, 14}});
  return layout;
}

// The search text and the case option live in frame's state, not in the window, so the code that
// searches can read them there after the window has closed.
rt::Layout findBoxLayout() {
  using C = FindBoxControls;
  // The shortcut letters F, I, O and C are all different; keep them so when a control is added.
  return rt::Layout{
    .caption = "Find Matching Entries",
    .at = {-1, -1, 200, 62},
    .icon = kFilmIcon,
    .controls = {
      {.kind = rt::Kind::Prompt, .number = C::PROMPT, .text = "&Find what:", .at = {8, 9, 44, 10}},
      {.kind = rt::Kind::Entry,
       .number = C::FINDSTRING,
       .name = "FINDSTRING",
       .at = {54, 7, 138, 12},
       .width = C::FINDWIDTH,
       .use = rt::bind(frame::FINDSTRING)},
      {.kind = rt::Kind::Check,
       .number = C::IGNORECASE,
       .name = "IGNORECASE",
       .text = "&Ignore Upper/Lower Case",
       .at = {54, 24, 138, 10},
       .use = rt::bind(frame::IGNORECASE)},
      {.kind = rt::Kind::Button,
       .number = C::OK,
       .name = "OK",
       .text = "&OK",
       .at = {54, 42, 50, 14},
       .flags = rt::Flag::Default},
      {.kind = rt::Kind::Button,
       .number = C::CANCEL,
       .name = "CANCEL",
       .text = "&Cancel",
       .at = {112, 42, 50, 14}},
    }};
}

}  // namespace layouts
