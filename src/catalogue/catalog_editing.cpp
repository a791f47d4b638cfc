// Editing the entries of the catalogue window: start editing, add and duplicate (ADDRECORD), save
// (SAVERECORD), delete, abandoning a pending new entry (DELETEPENDINGADD), the undo list and its
// three kinds of steps, the review and cast pages and the choice of a picture, which save the
// entry.
//
// Every save writes a new version: the shown version is marked dead and the edited one is added
// as a new record, inside one transaction of the engine. Nothing is rewritten in place except
// the deleted mark. An undo step names the records it moves between live and dead:
//
//   UNDO.ACTION  recorded by        UNDO.POINTER            UNDO.OLDPOINTER
//   1            add, duplicate     the new pending record  the record shown before
//   3            save               the saved version       the version it replaced (0 when
//                                                           that was a new entry never saved)
//   4            delete             the deleted entry       -
//
// Undoing a save marks the saved version dead and brings the replaced one back. Steps hold
// positions in the file that was open when they were recorded: the list is emptied when another
// file is opened (CLEARUNDO), and a step whose record has gone since (the purge at every
// reopening removes dead records) is dropped with a note instead of stopping every later undo.

#include "catalogue/catalog_window.h"

#include "catalogue/small_windows.h"
#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/dates.h"
#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "runtime/message.h"
#include "runtime/text.h"

#include <QString>

#include <cstring>

namespace catalogue {

using W = CatalogWindow;
using frame::ACT;
using frame::ALLQUEUE;
using frame::CATEGORYQUEUE;
using frame::CHG;
using frame::CURRENTKEYTYPE;
using frame::CURRENTPOINTER;
using frame::CURRENTRECORD;
using frame::CURRENTSORTKEY;
using frame::CURRENTTAB;
using frame::CURRENTTEXT;
using frame::MOV;
using frame::PENDINGADD;
using frame::PENDINGFIND;
using frame::RECORDCHANGED;
using frame::REELCABINET;
using frame::TABQUEUE;
using frame::UNDOQUEUE;

namespace {

// The edited entry parked in the working record and back (the two differ only in the type of
// the value field, which travels as its bytes).
void parkEntry() { std::memcpy(CHG.bytes().data(), MOV.bytes().data(), sizeof MOV); }
void unparkEntry() { std::memcpy(MOV.bytes().data(), CHG.bytes().data(), sizeof MOV); }

// An engine operation on the catalogue file, its outcome left in the error state.
int onFile(const store::Status& status) { return frame::outcome(status); }

// The error state as it stood, put back after the operations that repaired a failure, so that
// the box names the failure itself.
void restoreError(const frame::ErrorState& saved) {
  if (saved.code == frame::kErrorFileSystem)
    frame::setFileError(saved.fileErrorCode, saved.fileErrorText);
  else
    frame::setError(saved.code, saved.text);
}

// A transaction on the catalogue file; `begun` is false when the engine would not start one
// (the changes are then committed one by one, as outside a transaction).
struct Transaction {
  bool begun = store::beginTransaction({&REELCABINET}) == 0;
  void commit() {
    if (begun) store::commitTransaction();
    begun = false;
  }
  ~Transaction() { commit(); }
};

// The display key the shown entry's row is found by: its star key in star order, else its
// title key.
void setCurrentSortKey() {
  if (frame::LISTBYSTARS == 1)
    CURRENTSORTKEY = MOV.STARKEY;
  else
    CURRENTSORTKEY = MOV.TITLEKEY;
}

}  // namespace

// ---- the undo list ----------------------------------------------------------------------------

void CatalogWindow::CLEARUNDO() {
  UNDOQUEUE.free();
  ENABLEUNDO();
}

// ---- start editing -----------------------------------------------------------------------------

void CatalogWindow::STARTEDITING() {
  if (PENDINGFIND != 0) {
    // Find results are shown: the entry cannot be saved.
    window.disable(W::SAVE);
    window.disable(W::FILMSAVE);
  } else if (ALLQUEUE.records() > 0 || PENDINGADD != 0) {
    window.enable(W::SAVE);
    window.enable(W::FILMSAVE);
    RECORDCHANGED = 1;
  } else {
    PRESSADD();
    // Away from the field, so that the focus coming back does not ask again.
    window.select(W::NEW);
  }
}

// ---- add and duplicate -------------------------------------------------------------------------

void CatalogWindow::ADDRECORD() {
  MOV.DELETED = 1;
  MOV.CREATEDDATE = frame::today();
  MOV.CREATEDTIME = frame::now();
  MOV.CHANGED = MOV.CREATED;
  if (onFile(REELCABINET.add()) != 0) {
    exchange::CHECKERROR("Can't Add New Film");
    return;
  }
  const auto position = static_cast<frame::LONG>(REELCABINET.pointer());
  PENDINGADD = position;
  ENABLEADDING(false);

  // A row without keys at the end of the shown list, selected.
  if (ACT.showsTab()) {
    frame::TAB = frame::TabRow{};
    frame::TAB.POINTER = position;
    TABQUEUE.add();
  } else {
    frame::ALL = frame::AllRow{};
    frame::ALL.POINTER = position;
    ALLQUEUE.add();
  }
  window.display(W::FILMLIST);
  window.selectRow(W::FILMLIST, static_cast<int>(frame::ACTQUEUE->records()));
  DISPLAYSELECTION();
  // The focus goes into the title field, and the new entry is being edited from there.
  window.select(W::MOV_TITLE);
  window.post(rt::Event::Selected, W::MOV_TITLE);

  CURRENTPOINTER = position;
  frame::UNDO.ACTION = 1;
  frame::UNDO.POINTER = position;
  UNDOQUEUE.add();
  ENABLEUNDO();
}

void CatalogWindow::ADDFILM() {
  frame::UNDO = frame::UndoRow{};
  frame::UNDO.SORTKEY = CURRENTSORTKEY;
  frame::UNDO.KEYTYPE = CURRENTKEYTYPE;
  frame::UNDO.OLDPOINTER = CURRENTPOINTER;
  MOV.clear();
  // A category tab gives the new entry its category; "ALL" and the find results give none.
  if (CURRENTTEXT != "ALL" && PENDINGFIND == 0) MOV.CATEGORY = CURRENTTEXT;
  ADDRECORD();
  window.display();
}

void CatalogWindow::DUPLICATEFILM() {
  frame::UNDO = frame::UndoRow{};
  frame::UNDO.SORTKEY = CURRENTSORTKEY;
  frame::UNDO.KEYTYPE = CURRENTKEYTYPE;
  frame::UNDO.OLDPOINTER = CURRENTPOINTER;
  ADDRECORD();  // a copy of the buffer as it stands, edits not yet saved included
  window.display();
}

// ---- save --------------------------------------------------------------------------------------

void CatalogWindow::SAVEFILM() {
  if (PENDINGADD != 0 && MOV.TITLE.blank()) {
    DELETEPENDINGADD();
    frame::TOTALENTRIES = static_cast<frame::LONG>(ALLQUEUE.records());
    return;
  }
  PENDINGADD = 0;
  SAVERECORD();
  if (SAVEFAILED) {
    // The edits stay on the window, to be saved again once the file lets them.
    window.display();
    return;
  }
  frame::TOTALENTRIES = static_cast<frame::LONG>(ALLQUEUE.records());
  RECORDCHANGED = 0;
  // The list needs no sorting here: every row went in at its sorted place.
  DISPLAYSELECTION();
  ENABLEUNDO();
  // The saved entry is shown on the "ALL" tab (its category may have changed, and the sheet and
  // the list must show the same tab).
  if (PENDINGFIND == 0 && CURRENTTEXT != "ALL") {
    window.select(W::ALL);
    CURRENTTAB = W::ALL;
    BINDALL();
    SELECTCURRENTENTRY();
    DISPLAYSELECTION();
  } else {
    window.select(W::ALL);
  }
}

void CatalogWindow::SAVERECORD() {
  SAVEFAILED = true;
  // Nothing is shown (an empty catalogue): nothing to save.
  if (CURRENTPOINTER == 0) return;
  const frame::LONG replaced = CURRENTPOINTER;
  const bool replacedWasLive = CURRENTRECORD.DELETED == 0;
  Transaction transaction;

  // The shown version, read again so that the rewrite below lands on it, and its rows out of the
  // list.
  parkEntry();
  if (onFile(REELCABINET.get(static_cast<std::uint32_t>(replaced))) != 0) {
    const frame::ErrorState failure = frame::errorState();
    transaction.commit();
    unparkEntry();
    restoreError(failure);
    exchange::CHECKERROR("Can't Save Film");
    return;
  }
  DELETEQUEUE();

  // The shown version becomes dead.
  MOV = CURRENTRECORD;
  MOV.DELETED = 1;
  if (onFile(REELCABINET.put()) != 0) {
    // Nothing was changed: the transaction ends and the entry's rows go back.
    const frame::ErrorState failure = frame::errorState();
    transaction.commit();
    MOV = CURRENTRECORD;
    INSERTQUEUE();
    if (CURRENTTEXT != "ALL" && PENDINGFIND == 0) BUILDTABQUEUE();
    unparkEntry();
    restoreError(failure);
    exchange::CHECKERROR("Can't Save Film");
    return;
  }

  // The edited version is added as a new record.
  unparkEntry();
  frame::BUILDKEYS();
  MOV.DELETED = 0;
  MOV.CHANGEDDATE = frame::today();
  MOV.CHANGEDTIME = frame::now();
  if (onFile(REELCABINET.add()) != 0) {
    // The old version is made live again in the same transaction: the entry stays as it was.
    const frame::ErrorState failure = frame::errorState();
    if (onFile(REELCABINET.get(static_cast<std::uint32_t>(replaced))) == 0) {
      MOV = CURRENTRECORD;
      onFile(REELCABINET.put());
    }
    transaction.commit();
    MOV = CURRENTRECORD;
    if (CURRENTRECORD.DELETED == 0) INSERTQUEUE();
    if (CURRENTTEXT != "ALL" && PENDINGFIND == 0) BUILDTABQUEUE();
    unparkEntry();
    restoreError(failure);
    exchange::CHECKERROR("Can't Add Saved Record");
    return;
  }
  const auto saved = static_cast<frame::LONG>(REELCABINET.pointer());
  transaction.commit();

  INSERTQUEUE();
  INSERTSTAR();
  if (PENDINGFIND != 0)
    INSERTFINDCATEGORY();
  else
    INSERTCATEGORY();
  if (PENDINGFIND != 0) ADDFINDROW(saved);

  // A category tab inserted before the current one moved it one place to the right.
  if (PENDINGFIND == 0 && CURRENTTEXT != "ALL" && TABTEXT(CURRENTTAB) != CURRENTTEXT.str()) {
    ++CURRENTTAB;
    window.select(CURRENTTAB);
  }

  CURRENTPOINTER = saved;
  setCurrentSortKey();
  CURRENTRECORD = MOV;  // the shown entry is the saved version from now on

  frame::UNDO = frame::UndoRow{};
  frame::UNDO.ACTION = 3;
  frame::UNDO.POINTER = saved;
  frame::UNDO.SORTKEY = CURRENTSORTKEY;
  frame::UNDO.KEYTYPE = CURRENTKEYTYPE;
  // A new entry never saved has no version to bring back.
  frame::UNDO.OLDPOINTER = replacedWasLive ? replaced : 0;
  UNDOQUEUE.add();

  PENDINGADD = 0;
  if (CURRENTTEXT != "ALL" && PENDINGFIND == 0) BUILDTABQUEUE();
  ENABLEADDING(true);
  ENABLEUNDO();
  SELECTCURRENTENTRY();
  SAVEFAILED = false;
}

// ---- delete ------------------------------------------------------------------------------------

void CatalogWindow::DELETEFILM() {
  if (PENDINGADD != 0) {
    DELETEPENDINGADD();
    return;
  }
  if (CURRENTPOINTER == 0) return;

  // The shown entry, read again so that the rewrite lands on it; the buffer as it stands (edits
  // not yet saved included) goes into the dead record.
  parkEntry();
  if (onFile(REELCABINET.get(static_cast<std::uint32_t>(CURRENTPOINTER))) != 0) {
    unparkEntry();
    exchange::CHECKERROR("Can't Delete Film");
    return;
  }
  if (MOV.DELETED != 0) {  // already dead (shown after its removal): nothing to delete
    unparkEntry();
    return;
  }
  DELETEQUEUE();
  unparkEntry();
  MOV.DELETED = 1;
  if (onFile(REELCABINET.put()) != 0) {
    const frame::ErrorState failure = frame::errorState();
    if (onFile(REELCABINET.get(static_cast<std::uint32_t>(CURRENTPOINTER))) == 0) INSERTQUEUE();
    unparkEntry();
    restoreError(failure);
    exchange::CHECKERROR("Can't Delete Film");
    return;
  }

  frame::UNDO = frame::UndoRow{};
  frame::UNDO.ACTION = 4;
  frame::UNDO.POINTER = CURRENTPOINTER;
  frame::UNDO.SORTKEY = CURRENTSORTKEY;
  frame::UNDO.KEYTYPE = CURRENTKEYTYPE;
  UNDOQUEUE.add();
  ENABLEUNDO();

  // The last of the find results deleted: the results tab goes, and "ALL" is shown.
  if (PENDINGFIND != 0 && TABQUEUE.records() == 0) {
    LEAVEFINDRESULTS();
    window.select(W::ALL);
    CURRENTTAB = W::ALL;
    BINDALL();
    window.selectRow(W::FILMLIST, 1);
  }
  const int rows = static_cast<int>(frame::ACTQUEUE->records());
  window.display(W::FILMLIST);
  const int selected = window.selectedRow(W::FILMLIST);
  if (rows > 0 && (selected < 1 || selected > rows)) window.selectRow(W::FILMLIST, rows);
  frame::TOTALENTRIES = static_cast<frame::LONG>(ALLQUEUE.records());
  if (ALLQUEUE.records() == 0) SHOWNOENTRY();
  DISPLAYSELECTION();
  window.select(W::FILMLIST);
}

// The last entry is gone: the fields show an empty entry, and nothing is shown to save or
// delete.
void CatalogWindow::SHOWNOENTRY() {
  MOV.clear();
  CURRENTRECORD = MOV;
  CURRENTPOINTER = 0;
  CURRENTSORTKEY.clear();
  window.display();
}

void CatalogWindow::DELETEPENDINGADD() {
  if (PENDINGADD == 0) return;
  {
    Transaction transaction;
    if (onFile(REELCABINET.get(static_cast<std::uint32_t>(PENDINGADD))) == 0) {
      DELETEQUEUE();
      onFile(REELCABINET.deleteRecord());
    }
  }
  // The abandoned entry was the one shown: there is nothing left to save.
  if (CURRENTPOINTER == PENDINGADD) {
    RECORDCHANGED = 0;
    window.disable(W::SAVE);
    window.disable(W::FILMSAVE);
  }
  PENDINGADD = 0;
  ENABLEADDING(true);
}

// ---- undo --------------------------------------------------------------------------------------

namespace {

void droppedStepNote() {
  rt::message(
    "The entry this step would bring back is no longer in the catalogue file (it was "
    "cleared out when the file was opened again), so the step was dropped.",
    "Undo Last Operation", rt::Icon::Information, rt::Button::OK);
}

}  // namespace

void CatalogWindow::UNDOFILM() {
  if (UNDOQUEUE.records() == 0) return;
  UNDOQUEUE.get(UNDOQUEUE.records());
  const frame::UndoRow step = frame::UNDO;
  // The reads below go through the record buffer, which the entry fields show: where no entry
  // is shown afresh afterwards, the buffer gets back what it held (edits not yet saved included).
  const frame::MovRecord shownBuffer = MOV;
  auto keepShown = [&] { MOV = shownBuffer; };

  auto drop = [&] {
    UNDOQUEUE.removeRow(UNDOQUEUE.records());
    ENABLEUNDO();
    window.select(W::FILMLIST);
  };
  auto finishWithSelection = [&] {
    CURRENTSORTKEY = step.SORTKEY;
    CURRENTKEYTYPE = step.KEYTYPE;
    SELECTCURRENTENTRY();
    DISPLAYSELECTION();
    drop();
  };
  auto read = [](frame::LONG position) {
    return position != 0 && onFile(REELCABINET.get(static_cast<std::uint32_t>(position))) == 0;
  };

  switch (step.ACTION) {
  case 1:
  case 2:
    DELETEPENDINGADD();
    if (step.OLDPOINTER == 0) {
      // Nothing was shown before the add (an empty catalogue).
      if (ALLQUEUE.records() == 0) SHOWNOENTRY();
      DISPLAYSELECTION();
      drop();
      return;
    }
    if (!read(step.OLDPOINTER)) {
      droppedStepNote();
      DISPLAYSELECTION();
      drop();
      return;
    }
    finishWithSelection();
    return;

  case 3: {
    // The saved version must still be live, and the version it replaced still there.
    if (!read(step.POINTER) || MOV.DELETED != 0 ||
        (step.OLDPOINTER != 0 && !read(step.OLDPOINTER))) {
      keepShown();
      droppedStepNote();
      drop();
      return;
    }
    Transaction transaction;
    read(step.POINTER);
    MOV.DELETED = 1;
    if (onFile(REELCABINET.put()) != 0) {
      const frame::ErrorState failure = frame::errorState();
      transaction.commit();
      keepShown();
      restoreError(failure);
      exchange::CHECKERROR("Can't Put Undo Save Record");
      return;
    }
    DELETEQUEUE();
    CURRENTSORTKEY = step.SORTKEY;
    CURRENTKEYTYPE = step.KEYTYPE;
    if (step.OLDPOINTER != 0 && read(step.OLDPOINTER)) {
      MOV.DELETED = 0;
      if (onFile(REELCABINET.put()) == 0) {
        transaction.commit();
        INSERTQUEUE();
        INSERTSTAR();
        INSERTCATEGORY();
        if (CURRENTTEXT != "ALL") BUILDTABQUEUE();
        setCurrentSortKey();
      } else {
        const frame::ErrorState failure = frame::errorState();
        transaction.commit();
        restoreError(failure);
        exchange::CHECKERROR("Can't Put Undo Save Record");
      }
    }
    transaction.commit();
    frame::TOTALENTRIES = static_cast<frame::LONG>(ALLQUEUE.records());
    if (ALLQUEUE.records() == 0) SHOWNOENTRY();
    SELECTCURRENTENTRY();
    DISPLAYSELECTION();
    drop();
    return;
  }

  case 4:
    if (!read(step.POINTER) || MOV.DELETED == 0) {
      keepShown();
      droppedStepNote();
      drop();
      return;
    }
    MOV.DELETED = 0;
    if (onFile(REELCABINET.put()) != 0) {
      const frame::ErrorState failure = frame::errorState();
      keepShown();
      restoreError(failure);
      exchange::CHECKERROR("Can't Put Undo Delete Record");
      return;
    }
    INSERTQUEUE();
    INSERTSTAR();
    INSERTCATEGORY();
    frame::TOTALENTRIES = static_cast<frame::LONG>(ALLQUEUE.records());
    if (CURRENTTEXT != "ALL") BUILDTABQUEUE();
    finishWithSelection();
    return;

  default: drop(); return;
  }
}

// ---- the pages and the picture that save the entry ---------------------------------------------

void CatalogWindow::REVIEWPAGE() {
  COMMENTWINDOW();
  SAVERECORD();
}

void CatalogWindow::CASTPAGE() {
  SONGSWINDOW();
  SAVERECORD();
}

void CatalogWindow::PICKGRAPHIC() {
  QString path = rt::displayText(MOV.GRAPHICFILE.view());
  if (!rt::chooseFile("Pick a Graphic File", path,
                      "Gif|*.GIF|JPEG|*.jpg|Bitmap|*.BMP|Paintbrush|*.PCX|Windows Metafile|*.WMF|"
                      "Icon|*.ICO|ALL|*.*",
                      rt::FileFlag::MustExist))
    return;
  // The entry holds the path in its own code page and in 120 characters: a path it cannot hold
  // is refused rather than kept cut or changed.
  const std::optional<std::string> name = frame::programPath(path.toStdString());
  if (!name || name->size() > MOV.GRAPHICFILE.size()) {
    rt::message(
      "The picture's path is too long or holds characters the catalogue cannot keep; "
      "move or rename the picture and choose it again.",
      "Pick a Graphic File", rt::Icon::Exclamation, rt::Button::OK);
    return;
  }
  MOV.GRAPHICFILE = *name;
  SAVERECORD();
}

}  // namespace catalogue
