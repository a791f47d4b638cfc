#pragma once
// The declared layouts of the catalogue window's small windows: the splash window, the review
// and cast pages, the picture viewer, the about box, the two notices and the field-name window.
// Their control numbers are the ones the window procedures (catalogue/small_windows.h,
// catalogue/custom_names.h) use. Each window takes the film picture as its icon.

#include "runtime/layout.h"

#include <QString>
#include <QStringList>

namespace layouts {

// The film picture every small window shows as its icon.
inline constexpr const char* kFilmIcon = ":/pictures/film.bmp";
// The program's own texts shown by the splash window and the about box.
inline constexpr const char* kVersionText = "Version 5.1";
inline constexpr const char* kAboutTitle = "Reel Cabinet 5.1";
inline constexpr const char* kCopyrightLine = "Copyright 2026 Reel Cabinet. All rights reserved.";

struct SplashControls {
  static constexpr int COPYRIGHT = 1;
  static constexpr int FIRSTWORD = 2;
  static constexpr int VERSION = 3;
  static constexpr int SECONDWORD = 4;
};
rt::Layout splashLayout();

// The review page (MOV.CONTENTS) and the cast page (MOV.CAST) share their controls.
struct LongTextControls {
  static constexpr int TITLE = 1;  // MOV.TITLEKEY
  static constexpr int TEXT = 2;   // the long text
  static constexpr int OK = 3;
};
rt::Layout commentLayout();
rt::Layout songsLayout();

struct ViewGraphicControls {
  static constexpr int PICTURE = 1;
  static constexpr int OK = 2;
  // Design values: the smallest picture area, the gap between the picture and the button, the
  // extra height below the picture, and the button's size (its x is width / 2 - 15).
  static constexpr int MINWIDTH = 100;
  static constexpr int MINHEIGHT = 60;
  static constexpr int BUTTONGAP = 8;
  static constexpr int EXTRAHEIGHT = 30;
  static constexpr int BUTTONWIDTH = 30;
  static constexpr int BUTTONHEIGHT = 14;
};
rt::Layout viewGraphicLayout();

struct AboutControls {
  static constexpr int TITLE = 1;
  static constexpr int WRITTENBY = 2;
  static constexpr int LINK = 3;  // shows the maker's web address; pressed: opens it
  static constexpr int OK = 4;
  static constexpr int LOGO = 5;
  static constexpr int MAKER = 6;
  static constexpr int COPYRIGHT = 7;
};
rt::Layout aboutLayout(const QString& makerName, const QString& makerAddress);

struct NoticeControls {
  static constexpr int OK = 1;
  static constexpr int HEADING = 2;  // "First Time User"
  static constexpr int FIRSTLINE =
    3;  // the new-file notice's lines 3 ... 11; the add notice's text
};
rt::Layout newFileOpenedLayout();
rt::Layout pressAddLayout();
// The lines of the new-file notice, in order.
const QStringList& newFileNoticeLines();

// The field-name window: for caption n (1 to 18) a display of DEF<n> and an entry of FIELD<n>.
struct CustomNamesControls {
  static constexpr int OK = 1;
  static constexpr int RESET = 2;
  static constexpr int CANCEL = 3;
  static constexpr int HEADING = 4;
  static constexpr int entry(int n) { return 10 + n; }    // 11 ... 28
  static constexpr int display(int n) { return 30 + n; }  // 31 ... 48
  static constexpr int FIRSTENTRY = 11;
  static constexpr int LASTENTRY = 28;
};
rt::Layout customNamesLayout();

// The find box: the text to find (up to 20 characters) and whether case is ignored.
struct FindBoxControls {
  static constexpr int PROMPT = 1;
  static constexpr int FINDSTRING = 2;
  static constexpr int IGNORECASE = 3;
  static constexpr int OK = 4;
  static constexpr int CANCEL = 5;
  static constexpr int FINDWIDTH = 20;
};
rt::Layout findBoxLayout();

}  // namespace layouts
