#pragma once
// The declared layout of the catalogue window: its menus and items, the command buttons with
// their icons and captions, the sheet with its "ALL" tab, the letter buttons, the list of
// entries, the picture, the sort box, the entry count and the eighteen captioned entry fields,
// together with the design values of the large layout used on wide screens.
//
// Control numbers are the program's own: the window procedure and the routines that compute
// numbers (category tabs 50, 51, ...; control ranges) rely on them. Menu items take 1 to 47, the
// sheet and its tabs 48 and up, the other controls 549 to 635. The menus and items that carry no
// number of the program's own (the Graphics, Labels, Reports and Custom Fields menus, the two
// help items) get numbers from 1001 on, clear of every range the program computes.
//
// Names: a control ?NAME is the constant NAME; an entry field ?MOV:FIELD is MOV_FIELD (its widget
// is named "MOV.FIELD"); the caption showing FCn is FCnPROMPT.

#include "runtime/layout.h"
#include "runtime/units.h"

#include <QString>

#include <vector>

namespace layouts {

struct CatalogControls {
  // --- menus and items ---------------------------------------------------------------------
  static constexpr int FILEMENU = 1;
  static constexpr int FILENEW = 2;
  static constexpr int FILEOPEN = 3;
  static constexpr int FILESAVEAS = 4;
  static constexpr int FILETOCSV = 5;
  static constexpr int FILEFROMCSV = 6;
  static constexpr int FILEEXIT = 7;
  static constexpr int FILMMENU = 8;
  static constexpr int FILMNEW = 9;
  static constexpr int FILMDUPLICATE = 10;
  static constexpr int FILMDELETE = 11;
  static constexpr int FILMSAVE = 12;
  static constexpr int FILMUNDO = 13;
  static constexpr int FILMFIND = 14;
  static constexpr int VIEWGRAPHICITEM = 15;
  static constexpr int NEWGRAPHICITEM = 16;
  static constexpr int LABELVIDEOFACE = 17;
  static constexpr int LABELVIDEOSPINE = 18;
  static constexpr int LABELADDRESS = 19;
  static constexpr int LABELBUSINESSCARD = 20;
  static constexpr int LABELDISKETTE = 21;
  static constexpr int LABELNOTECARD = 22;
  static constexpr int LABELRETURNADDRESS = 23;
  static constexpr int LABELFILEFOLDER = 24;
  static constexpr int CUSTOMREPORT = 25;
  static constexpr int REPORTTITLELIST = 26;
  static constexpr int REPORTBYTITLE = 27;
  static constexpr int REPORTBYSTARS = 28;
  static constexpr int REPORTBYCATEGORY = 29;
  static constexpr int REPORTBYREVIEW = 30;
  static constexpr int REPORTBYCOPYDATE = 31;
  static constexpr int REPORTBYLOCATION = 32;
  static constexpr int REPORTBYRATING = 33;
  static constexpr int REPORTBYPRODUCER = 34;
  static constexpr int REPORTBYDIRECTOR = 35;
  static constexpr int REPORTBYCUSTOM1 = 36;
  static constexpr int REPORTBYCUSTOM2 = 37;
  static constexpr int REPORTBYVALUE = 38;
  static constexpr int REPORTALLFIELDS = 39;
  static constexpr int REPORTWITHREVIEW = 40;
  static constexpr int REPORTBYLENTTO = 41;
  static constexpr int REPORTBYDATELENT = 42;
  static constexpr int CUSTOMNAMESITEM = 43;
  static constexpr int HELPMENU = 44;
  static constexpr int HOMEPAGE = 45;
  static constexpr int MAKERPAGE = 46;
  static constexpr int ABOUT = 47;
  static constexpr int GRAPHICSMENU = 1001;
  static constexpr int LABELSMENU = 1002;
  static constexpr int REPORTSMENU = 1003;
  static constexpr int CUSTOMFIELDSMENU = 1004;
  static constexpr int HELPCONTENTS = 1005;
  static constexpr int HELPSEARCH = 1006;
  static constexpr int LABELPOSITIONITEM = 1007;  // "Label Sheet Position..."

  // --- sheet and letter buttons ----------------------------------------------------------------
  static constexpr int SHEET = 48;
  static constexpr int ALL = 49;      // the "ALL" tab; category tabs follow from 50
  static constexpr int LETTER = 549;  // the option group of the letter buttons
  static constexpr int A = 550;       // A ... Z are 550 ... 575 (K is KA)
  static constexpr int KA = 560;
  static constexpr int Z = 575;

  // --- command buttons and their captions ----------------------------------------------------
  static constexpr int NEW = 576;
  static constexpr int DUPLICATE = 577;
  static constexpr int DELETE = 578;
  static constexpr int SAVE = 579;
  static constexpr int UNDO = 580;
  static constexpr int FIND = 581;
  static constexpr int COMMENT = 582;
  static constexpr int SONGS = 583;
  static constexpr int NEWPROMPT = 584;  // captions "ADD" ... "CAST": 584 ... 591
  static constexpr int SONGSPROMPT = 591;

  // --- the other controls ----------------------------------------------------------------------
  static constexpr int IMAGE = 592;
  static constexpr int IMAGEBUTTON = 593;
  static constexpr int ADDBUTTON = 594;
  static constexpr int FILMLIST = 595;
  static constexpr int PANELUSE = 596;
  static constexpr int LISTBYSTARS = 597;
  static constexpr int TOTMOV = 598;
  static constexpr int TOTALENTRIES = 599;

  // --- the eighteen captions and entry fields, in rows, left before right ------------------------
  static constexpr int FC1PROMPT = 600, MOV_TITLE = 601;
  static constexpr int FC2PROMPT = 602, MOV_CATEGORY = 603;
  static constexpr int FC3PROMPT = 604, MOV_STAR1 = 605;
  static constexpr int FC6PROMPT = 606, MOV_REVIEW = 607;
  static constexpr int FC4PROMPT = 608, MOV_STAR2 = 609;
  static constexpr int FC7PROMPT = 610, MOV_LENGTH = 611;
  static constexpr int FC5PROMPT = 612, MOV_STAR3 = 613;
  static constexpr int FC8PROMPT = 614, MOV_VALUE = 615;
  static constexpr int FC9PROMPT = 616, MOV_LOCATION = 617;
  static constexpr int FC10PROMPT = 618, MOV_COPYDATE = 619;
  static constexpr int FC11PROMPT = 620, MOV_CONDITION = 621;
  static constexpr int FC17PROMPT = 622, MOV_CUSTOM1 = 623;
  static constexpr int FC12PROMPT = 624, MOV_PRODUCER = 625;
  static constexpr int FC18PROMPT = 626, MOV_CUSTOM2 = 627;
  static constexpr int FC13PROMPT = 628, MOV_DIRECTOR = 629;
  static constexpr int FC14PROMPT = 630, MOV_RATING = 631;
  static constexpr int FC15PROMPT = 632, MOV_LENTTO = 633;
  static constexpr int FC16PROMPT = 634, MOV_DATELENT = 635;
  static constexpr int FIRSTFIELD = 600;  // the range of captions and fields
  static constexpr int LASTFIELD = 635;
};

// The picture the program knows by `name` ("film.bmp", "noimage.gif"), as its resource path.
QString programPicture(const char* name);

// The layout of the catalogue window, its controls bound to the program-wide variables.
rt::Layout catalogLayout();

// Designed width of the window's client area (dialog units). Wider than `LARGELAYOUTWIDTH` when
// opened, the window takes the large layout.
constexpr int CATALOGDESIGNWIDTH = 428;
constexpr int CATALOGDESIGNHEIGHT = 287;
constexpr int LARGELAYOUTWIDTH = 429;
// The factor of the large layout in hundredths: 1.55.
constexpr int LARGELAYOUTFACTOR = 155;

// One control's place in the large layout, in design units before scaling. `sized`: the width
// and height are scaled too; otherwise the control keeps its size.
struct LargePlacement {
  int control;
  rt::Rect at;
  bool sized;
};
// Every control the large layout moves.
const std::vector<LargePlacement>& catalogLargePlacements();
// The room the large layout takes from the client area's corner (dialog units, after scaling):
// the right-most and lowest edges of the controls it sizes. A window with less room keeps the
// designed layout, which would otherwise be cut off at the window's edges.
rt::Rect catalogLargeExtent();

// A design value times the large layout's factor, rounded to the nearest unit (halves up).
constexpr int largeValue(int designValue) {
  const int scaled = designValue * LARGELAYOUTFACTOR;
  return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

}  // namespace layouts
