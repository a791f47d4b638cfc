// Browsing the catalogue: the lists ALLQUEUE and TABQUEUE, which of them the list control shows,
// the shown entry and its picture, the change of tab, the row click, the letter buttons, the sort
// box, and the category and star lists with the tabs they give.
//
// The list control shows the active list (ACTQUEUE, frame/lists.h) through an item model, so a
// list of any length is shown at once; the routines below work on the lists only.
//
// Tab numbers and list rows: with n rows in CATEGORYQUEUE the sheet holds "ALL" (49) and the
// tabs 50 to 49 + n, tab 49 + k showing row k; a find-results tab, when open, is 50 + n.
//
// Beyond the routines' plain steps:
// - SELECTCURRENTENTRY prefers, among rows showing the same key (titles alike in their first 48
//   characters), the row of the entry itself;
// - DELETESTAR takes no star out (which star would leave is not known at that moment; the list
//   is exact again when the file is next opened);
// - DELETECATEGORY removes nothing when the selected tab is not a category tab;
// - the sort box on an empty list reads no entry (there is none to show).

#include "catalogue/catalog_window.h"

#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "runtime/text.h"

#include <QString>

#include <string>

namespace catalogue {

using namespace frame;
using exchange::CHECKERROR;
using W = CatalogWindow;

namespace {

// The letter position of a key's first character, upper-cased: A 1 ... Z 26; a blank or a digit
// below 1, a character coded after "Z" above 26.
LONG letterOf(std::string_view key) {
  unsigned char c = key.empty() ? ' ' : static_cast<unsigned char>(key.front());
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  return static_cast<LONG>(c) - 64;
}

ListColumn shownColumn() {
  return frame::LISTBYSTARS == 1 ? ListColumn::StarKey : ListColumn::TitleKey;
}

}  // namespace

QString tabCaption(std::string_view category) {
  QString text = rt::fromBytes(category);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

std::string CatalogWindow::TABTEXT(int tab) const {
  if (tab == ALL) return "ALL";
  const int row = tab - ALL;
  if (row >= 1 && row <= static_cast<int>(CATEGORYQUEUE.records()))
    return std::string(CATEGORYQUEUE.at(static_cast<std::size_t>(row)).CATEGORY.trimmed());
  QString text = window.text(tab);
  text.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return rt::toBytes(text).value_or(std::string());
}

// ---- the lists ---------------------------------------------------------------------------------

void CatalogWindow::INSERTQUEUE() {
  frame::ALL.CATEGORY = MOV.CATEGORY;
  frame::ALL.POINTER = static_cast<LONG>(REELCABINET.pointer());
  frame::ALL.TITLEKEY = MOV.TITLEKEY;
  frame::ALL.STARKEY = MOV.STARKEY;
  // A full scan appends and sorts once at its end (SCANREELCABINET), in the same order.
  const auto insert = [this](String<150> AllRow::*key) {
    if (BULKINSERT)
      ALLQUEUE.add();
    else
      ALLQUEUE.addSorted(key);
  };
  if (frame::LISTBYSTARS == 1) {
    for (const String<80>* key : {&MOV.STARKEY, &MOV.STAR2KEY, &MOV.STAR3KEY}) {
      frame::ALL.STARKEY = *key;
      if (!frame::ALL.STARKEY.blank()) insert(&AllRow::STARKEY);
    }
  } else {
    insert(&AllRow::TITLEKEY);
  }
}

void CatalogWindow::BUILDTABQUEUE() {
  TABQUEUE.free();
  ALLQUEUE.forEach([](std::size_t, const AllRow& row) {
    if (row.CATEGORY != CURRENTTEXT) return;
    TAB.POINTER = row.POINTER;
    TAB.STARKEY = row.STARKEY;
    TAB.TITLEKEY = row.TITLEKEY;
    TAB.KEYTYPE = row.KEYTYPE;
    TABQUEUE.add();
  });
  if (TABQUEUE.records() == 0) {
    window.select(ALL);
    window.post(rt::Event::NewSelection, SHEET);
  }
}

void CatalogWindow::DELETEQUEUE() {
  const LONG position = static_cast<LONG>(REELCABINET.pointer());
  // In title order an entry has one row, among the rows of its title key: the key as the record
  // holds it, or as built afresh from its fields (a change of order builds the keys again), found
  // by halving. Otherwise (star order, a new entry's blank row, a key the record no longer
  // gives) the list is walked, each row looked at in place (a save or a delete in a list of
  // 50 000 rows must not copy every row into the buffer). The entry's rows are read and deleted
  // through the buffer.
  if (frame::LISTBYSTARS == 1 || !DELETETITLEROW(position)) {
    for (std::size_t row = 1; row <= ALLQUEUE.records();) {
      if (ALLQUEUE.at(row).POINTER != position) {
        ++row;
        continue;
      }
      if (!ALLQUEUE.get(row)) {
        CHECKERROR("Can't Get Film Element");
        break;
      }
      if (!ALLQUEUE.remove()) {
        CHECKERROR("Can't Delete Film Element");
        ++row;
      }
    }
  }
  if (PENDINGFIND != 0) {
    // The find results are not a category: the entry's row leaves them, the others stay.
    for (std::size_t row = 1; row <= TABQUEUE.records();) {
      if (TABQUEUE.at(row).POINTER == position)
        TABQUEUE.removeRow(row);
      else
        ++row;
    }
  } else if (CURRENTTEXT != "ALL") {
    BUILDTABQUEUE();
  }
}

bool CatalogWindow::DELETETITLEROW(LONG position) {
  MovRecord rebuilt = MOV;
  frame::buildKeys(rebuilt);
  for (const String<50>* key : {&MOV.TITLEKEY, &rebuilt.TITLEKEY}) {
    if (key->blank()) continue;
    for (std::size_t row = ALLQUEUE.lowerBound(&AllRow::TITLEKEY, *key);
         row <= ALLQUEUE.records() && ALLQUEUE.at(row).TITLEKEY == *key; ++row) {
      if (ALLQUEUE.at(row).POINTER != position) continue;
      if (!ALLQUEUE.get(row)) {
        CHECKERROR("Can't Get Film Element");
        return true;
      }
      if (!ALLQUEUE.remove()) CHECKERROR("Can't Delete Film Element");
      return true;
    }
  }
  return false;
}

void CatalogWindow::BINDALL() {
  CURRENTTEXT = "ALL";
  ACT.pointAtAll(shownColumn());
  window.display(FILMLIST);
}

void CatalogWindow::BINDCATEGORY() {
  CURRENTTEXT = TABTEXT(CURRENTTAB);
  ACT.pointAtTab(shownColumn());
  BUILDTABQUEUE();
  window.display(FILMLIST);
}

// ---- the shown entry ---------------------------------------------------------------------------

void CatalogWindow::DISPLAYSELECTION() {
  // An empty catalogue shows nothing. Find results are read from the file, not from ALLQUEUE,
  // so they are shown even when ALLQUEUE has no row (star order, no entry with a star).
  if (ALLQUEUE.records() == 0 && (PENDINGFIND == 0 || TABQUEUE.records() == 0)) return;
  frame::TOTALENTRIES = static_cast<LONG>(ALLQUEUE.records());
  SELECTEDROW();
  if (ACTQUEUE->records() == 0 && CURRENTTEXT != "ALL") {
    DELETECATEGORY();
    DELETESTAR();
    window.select(ALL);
  }
  READSHOWN();
  RECORDCHANGED = 0;
  window.disable(SAVE);
  window.disable(FILMSAVE);
  if (PENDINGFIND != 0) MARKFINDTEXT();
  SHOWPICTURE();
}

void CatalogWindow::SELECTEDROW() {
  ACTQUEUE->get(static_cast<std::size_t>(window.selectedRow(FILMLIST)));
  CURRENTPOINTER = *ACT.POINTER;
  frame::LETTER = letterOf(ACT.SORTKEY->view());
}

void CatalogWindow::READSHOWN() {
  if (outcome(REELCABINET.get(static_cast<std::uint32_t>(CURRENTPOINTER))) != 0)
    CHECKERROR("Can't Select ReelCabinet");
  window.display();
  CURRENTRECORD = MOV;
  CURRENTSORTKEY = frame::LISTBYSTARS == 1 ? *ACT.STARKEY : *ACT.TITLEKEY;
  CURRENTKEYTYPE = *ACT.KEYTYPE;
}

void CatalogWindow::SHOWPICTURE() {
  IWIDTH = 60;
  IHEIGHT = 80;
  const rt::Rect at = window.position(IMAGE);
  window.setImage(IMAGE, MOV.GRAPHICFILE.blank()
                           ? layouts::programPicture("noimage.gif")
                           : QString::fromStdString(systemPath(MOV.GRAPHICFILE.view())));
  const QSize natural = window.naturalSize(IMAGE);
  // The control is sized once, when the picture's size is known; the 60 by 80 it starts from
  // stays where the picture gives no width or height. (Sized to 60 by 80 first and then to the
  // picture, it would be resized twice and painted again, with the window behind it, for every
  // entry shown, even when its size ends as it was.)
  const LONG width = IWIDTH;
  const LONG height = IHEIGHT;
  IWIDTH = std::min<LONG>(natural.width(), 80);
  IHEIGHT = std::min<LONG>(natural.height(), 100);
  window.setPosition(IMAGE,
                     {at.x, at.y, IWIDTH != 0 ? IWIDTH : width, IHEIGHT != 0 ? IHEIGHT : height});
}

void CatalogWindow::SELECTCURRENTENTRY() {
  if (!NEWSORTKEY.blank()) CURRENTSORTKEY = NEWSORTKEY;
  // The entry's own row among those showing its key: a clicked row's, else the shown entry's.
  const LONG own = NEWSORTKEY.blank() ? CURRENTPOINTER : NEWPOINTER;
  window.display(FILMLIST);
  std::size_t chosen = 0;
  const std::size_t rows = ACTQUEUE->records();
  // Rows are compared in place; only a row with the key is read. True at the entry's own row.
  const auto isOwn = [&](std::size_t row) {
    if (ACT.shownField(row) != CURRENTSORTKEY || !ACTQUEUE->get(row)) return false;
    if (chosen == 0) chosen = row;
    if (*ACT.POINTER != own) return false;
    chosen = row;
    return true;
  };
  // The list is in order of its shown column: the rows with the key are found by halving. A
  // blank key (a new entry's row, at the end of the list) or a key not found that way is
  // looked for by walking the list.
  std::size_t row = CURRENTSORTKEY.blank() ? rows + 1 : ACT.lowerBound(CURRENTSORTKEY);
  if (row <= rows && ACT.shownField(row) == CURRENTSORTKEY) {
    while (row <= rows && ACT.shownField(row) == CURRENTSORTKEY && !isOwn(row)) ++row;
  } else {
    for (row = 1; row <= rows && !isOwn(row); ++row) {
    }
  }
  if (chosen != 0) window.selectRow(FILMLIST, static_cast<int>(chosen));
  SHOWPICTURE();
}

// ---- the sheet, the list, the letters and the order --------------------------------------------

void CatalogWindow::LEAVEFINDRESULTS() {
  if (PENDINGFIND == 0) return;
  window.destroy(PENDINGFIND);
  PENDINGFIND = 0;
  ENABLEUNDO();
}

void CatalogWindow::CHANGETAB() {
  const int chosen = 48 + static_cast<int>(window.value(SHEET));
  if (PENDINGFIND != 0 && chosen == PENDINGFIND) return;  // the results themselves
  LEAVEFINDRESULTS();
  CURRENTTAB = static_cast<SHORT>(48 + window.value(SHEET));
  const std::string text = TABTEXT(CURRENTTAB);
  if (CURRENTTEXT == text) return;
  DELETEPENDINGADD();
  if (text != "ALL") {
    BINDCATEGORY();
    if (TABQUEUE.records() == 0) {
      // Its last entry went to another category: the tab goes, and the window returns to "ALL"
      // through the new selection BUILDTABQUEUE posted.
      DELETECATEGORY();
      DELETESTAR();
      window.select(ALL);
      return;
    }
  } else {
    BINDALL();
  }
  window.selectRow(FILMLIST, 1);
  DISPLAYSELECTION();
  ENABLEADDING(true);
  window.display(FILMLIST);
}

void CatalogWindow::CLICKROW() {
  const int row = window.selectedRow(FILMLIST);
  if (row < 1 || !ACTQUEUE->get(static_cast<std::size_t>(row))) return;
  NEWSORTKEY = *ACT.SORTKEY;
  NEWPOINTER = *ACT.POINTER;
  if (PENDINGADD != 0) {
    // The buffer holds the new entry only while it is shown: one left by a letter jump lost its
    // edits there, so it is abandoned like a blank one (else its record stays dead and its
    // blank row in the list until the next purge).
    if (CURRENTPOINTER == PENDINGADD && !MOV.TITLE.blank()) {
      PENDINGADD = 0;  // it stays in the file as it is, dead, until the next purge
      ENABLEADDING(true);
    } else {
      DELETEPENDINGADD();
    }
  }
  if (RECORDCHANGED == 1) SAVERECORD();
  DISPLAYSELECTION();
  NEWSORTKEY.clear();
  NEWPOINTER = 0;
}

void CatalogWindow::JUMPTOLETTER() {
  const std::size_t rows = ACTQUEUE->records();
  std::size_t row = 1;
  while (row < rows && letterOf(ACT.shownKey(row)) < frame::LETTER) ++row;
  window.selectRow(FILMLIST, static_cast<int>(row));
  DISPLAYSELECTION();
}

void CatalogWindow::CHANGEORDER() {
  DELETEPENDINGADD();
  ALLQUEUE.free();
  SCANREELCABINET(true, false);
  CURRENTTAB = static_cast<SHORT>(48 + window.value(SHEET));
  if (PENDINGFIND != 0 && CURRENTTAB == PENDINGFIND) {
    window.display(FILMLIST);  // the find results keep their rows
  } else if (TABTEXT(CURRENTTAB) != "ALL") {
    BINDCATEGORY();
  } else {
    BINDALL();
  }
  window.selectRow(FILMLIST, 1);
  if (ACTQUEUE->records() > 0) {
    SELECTEDROW();
    READSHOWN();
    SHOWPICTURE();
  }
  RECORDCHANGED = 0;
  ENABLEADDING(true);
  window.enable(W::LISTBYSTARS);
  window.display(FILMLIST);
}

// ---- stars and categories ----------------------------------------------------------------------

void CatalogWindow::INSERTCATEGORY() {
  if (MOV.CATEGORY.blank()) return;
  if (CATEGORYQUEUE.findSorted(&CategoryRow::CATEGORY, MOV.CATEGORY.trimmed()) != 0) return;
  CAT.CATEGORY = MOV.CATEGORY;
  CATEGORYQUEUE.addSorted(&CategoryRow::CATEGORY);
  CHECKERROR("Can't Add Category");
  const int rows = static_cast<int>(CATEGORYQUEUE.records());
  window.create(rt::Control{.kind = rt::Kind::Tab,
                            .number = ALL + rows,
                            .text = tabCaption(MOV.CATEGORY.trimmed()),
                            .parent = SHEET});
  RENAMECATEGORIES();
}

void CatalogWindow::RENAMECATEGORIES() {
  for (std::size_t k = 1; k <= CATEGORYQUEUE.records(); ++k)
    window.setText(ALL + static_cast<int>(k), tabCaption(CATEGORYQUEUE.at(k).CATEGORY.trimmed()));
}

void CatalogWindow::DELETECATEGORY() {
  const int row = CURRENTTAB - ALL;
  if (row < 1 || !CATEGORYQUEUE.get(static_cast<std::size_t>(row))) {
    setError(kErrorEntryNotFound);
    CHECKERROR("Can't Get Sheet Choice");
    return;
  }
  CATEGORYQUEUE.remove();
  window.destroy(ALL + 1 + static_cast<int>(CATEGORYQUEUE.records()));
  RENAMECATEGORIES();
}

void CatalogWindow::INSERTSTAR() {
  for (const String<80>* star : {&MOV.STAR1, &MOV.STAR2, &MOV.STAR3}) {
    if (star->blank() || STARQUEUE.findSorted(&StarRow::STAR, star->trimmed()) != 0) continue;
    STARQ.STAR = *star;
    STARQUEUE.addSorted(&StarRow::STAR);
    CHECKERROR("Can't Add Star");
  }
}

// Which stars, if any, went with the removed category's last entry is not known here; taking
// one out could only take the wrong one. The star list is rebuilt from the file at every
// opening, so a star no longer used is offered until then.
void CatalogWindow::DELETESTAR() {}

}  // namespace catalogue
