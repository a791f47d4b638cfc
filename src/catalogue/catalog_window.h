#pragma once
// The catalogue window: the program's main and only long-lived window. It owns the open
// catalogue file, the record buffer and the working lists for the whole run, and every other
// window, report and conversion is a procedure it calls from a menu item or a button.
//
// CATALOGWINDOW() runs it: the start-up in its fixed order, the event loop until File, Exit or the
// window's close, then the closing. A window procedure with routines is a class: its members are
// the procedure's locals, its member functions the routines, and its control numbers (the
// window's ?NAME) are constants of the class (CatalogWindow::FILMLIST == 595, from the layout).
//
// Inside the class a control constant hides the program variable of the same name; the variables
// SHEET, LETTER, LISTBYSTARS, TOTALENTRIES and the row buffer ALL are written frame::SHEET etc.

#include "frame/types.h"
#include "layouts/catalog_layout.h"
#include "runtime/layout.h"
#include "runtime/window.h"

#include <span>
#include <string>
#include <string_view>

namespace catalogue {

void CATALOGWINDOW();

// A tab's text for a category (the program's bytes): an ampersand shows as itself.
QString tabCaption(std::string_view category);

class CatalogWindow : public layouts::CatalogControls {
public:
  // The window is built from `layout` (by default the catalogue window's own); tests give it
  // another size.
  explicit CatalogWindow(rt::Layout layout = layouts::catalogLayout());
  ~CatalogWindow();
  CatalogWindow(const CatalogWindow&) = delete;
  CatalogWindow& operator=(const CatalogWindow&) = delete;

  // The whole procedure: STARTUP(), TAKEEVENTS(), CLOSEDOWN().
  void run();

  // Start-up, steps in their order: build and show the window, the help file, the captions, the
  // window icon, the large layout on a wide window, the undo command, the report menu texts,
  // the "ALL" tab, the splash window, the focus on the add button and the display of every
  // control.
  void STARTUP();
  // The event loop; returns when File, Exit or the window's close ends it.
  void TAKEEVENTS();
  // Closes the window.
  void CLOSEDOWN();

  // Gives the controls named by the large layout their design values times 1.55.
  void LARGELAYOUT();
  // Puts those controls back at their designed places and sizes.
  void DESIGNEDLAYOUT();
  // The window's size decides the layout, at start-up and at every resize: wider than 429
  // dialog units and with room for the whole large layout (layouts::catalogLargeExtent()), the
  // large layout; otherwise the designed one. The designed size is the window's minimum.
  void CHOOSELAYOUT();
  // Names the entry fields for screen readers by their captions, and the controls that have no
  // caption or tip by what they show.
  void NAMEFIELDS();

  // One route of the event dispatch: `event` on `control` or `also` (or, with `through`, on any
  // control from `control` to `through`) goes to `routine`; rt::Event::None stands for every
  // event. A route whose routine is null belongs to a command the program does not have yet:
  // its controls are disabled at start-up (routes of the accepted event or of every event) and
  // its events go nowhere.
  using Routine = void (CatalogWindow::*)();
  struct Route {
    int control;
    int also;
    rt::Event event;
    Routine routine;
    int through = 0;
    bool covers(int number) const {
      return number == control || (also != 0 && number == also) ||
             (through != 0 && number >= control && number <= through);
    }
  };
  static std::span<const Route> routes();
  // The routine for an event of `control`, or null.
  static Routine routeOf(int control, rt::Event event);

  rt::Window window;

  // ---- Catalogue files (catalog_files.cpp) ----------------------------------------------------
  // Start-up step 9: the file saved in the settings, else "Example.FLM", else a new
  // "Newfile.FLM"; then OPENREELCABINET. Tells whether "Newfile.FLM" had to be made.
  bool CHOOSEREELCABINET();
  // The File menu's New, Open and Save As, each after its file dialog.
  void NEWREELCABINET();
  void OPENOTHERREELCABINET();
  void SAVEREELCABINETAS();
  // Reopens the catalogue file REELCABINETFILE names, purges its dead records, refills every
  // list, tab and field from it, and saves its name as the current file.
  void OPENREELCABINET();

  // ---- Browsing: lists, tabs, letters, order (catalog_browse.cpp) ---------------------------
  void INSERTQUEUE();         // the rows of the entry in MOV into ALLQUEUE, at their places
  void BUILDTABQUEUE();       // TABQUEUE: the ALLQUEUE rows of the category CURRENTTEXT
  void DELETEQUEUE();         // every row of the record last read or written out of the lists
  bool DELETETITLEROW(frame::LONG position);  // its one row in title order, if found
  void DISPLAYSELECTION();    // shows the entry under the list's selected row
  void SELECTCURRENTENTRY();  // puts the selection back on the shown entry's row
  void SHOWPICTURE();         // the shown entry's picture, sized to it within 80 by 100 units
  void BINDALL();             // the list shows ALLQUEUE ("ALL")
  void BINDCATEGORY();        // the list shows the category tab CURRENTTAB (TABQUEUE)
  void LEAVEFINDRESULTS();    // removes an open find-results tab; undo is offered again
  void CHANGETAB();           // another tab of the sheet chosen
  void CLICKROW();            // another row of the list chosen
  void JUMPTOLETTER();        // a letter button chosen (LETTER holds it)
  void CHANGEORDER();         // the sort box changed (LISTBYSTARS holds the new order)
  // ---- Stars and categories (catalog_browse.cpp) ----------------------------------------------
  void INSERTCATEGORY();    // MOV's category into CATEGORYQUEUE and onto a tab of its own
  void RENAMECATEGORIES();  // tab 49 + k shows row k of CATEGORYQUEUE
  void DELETECATEGORY();    // the category of tab CURRENTTAB leaves the list and the sheet
  void INSERTSTAR();        // MOV's three stars into STARQUEUE
  void DELETESTAR();        // no star leaves the list (it is exact again at the next opening)
  // The text a tab shows, as the program's bytes ("ALL", a category, a find caption).
  std::string TABTEXT(int tab) const;

  // ---- Editing (catalog_editing.cpp) ----------------------------------------------------------
  void STARTEDITING();      // the focus entered an entry field
  void ADDRECORD();         // adds the buffer as a new pending entry and shows it
  void ADDFILM();           // the add command
  void DUPLICATEFILM();     // the duplicate command
  void SAVEFILM();          // the save command
  void SAVERECORD();        // writes the shown entry as a new version
  void DELETEFILM();        // the delete command
  void DELETEPENDINGADD();  // abandons a pending new entry
  void UNDOFILM();          // the undo command: walks the newest step back
  void CLEARUNDO();         // empties the undo list (another catalogue file was opened)
  void REVIEWPAGE();        // the review page, then the entry is saved
  void CASTPAGE();          // the cast page, then the entry is saved
  void PICKGRAPHIC();       // "Pick a Graphic File", then the entry is saved
  void SHOWNOENTRY();       // no entry left to show: the fields blank, nothing to save
  bool SAVEFAILED = false;  // the last SAVERECORD changed nothing (the file refused)
  // ---- Find (catalog_find.cpp) ----------------------------------------------------------------
  void FINDFILMS();     // the find command
  void MARKFINDTEXT();  // marks the find text in the shown entry's fields
  // While results are shown: a saved entry's new category tab, and its new row in the results.
  void INSERTFINDCATEGORY();
  void ADDFINDROW(frame::LONG position);

  // Add and duplicate (buttons and menu items) on or off; on only for commands the program has.
  void ENABLEADDING(bool on);
  // Undo is offered while the undo list has steps and no find results are shown.
  void ENABLEUNDO();
  // Enables `control` (and `also`) when the dispatch has a routine for its accepted event.
  void ENABLECOMMAND(int control, int also = 0);

private:
  // Routines of the dispatch.
  void LEAVE();
  void LISTKEY();
  void HELPCONTENTSPAGE();
  void HELPSEARCHPAGE();
  void GOTOHOMEPAGE();
  void GOTOMAKERPAGE();
  void RUNTOCSV();
  void RUNFROMCSV();
  void RUNVIEWGRAPHIC();
  void RUNCUSTOMNAMES();
  void RUNABOUT();
  void RUNLABELSHEET();     // the label procedure of the Labels menu item chosen
  void RUNLABELPOSITION();  // "Label Sheet Position..."
  void RUNCUSTOMREPORT();   // "Custom Report": CUSTOMOPTIONS
  void WINDOWRESIZED();
  // ---- Reports (catalog_reports.cpp) ----------------------------------------------------------
  void RUNFIXEDREPORT();  // the fixed report of the chosen Reports item, then OPENREELCABINET
  void STARSREPORT();     // the stars file rebuilt, the report sorted by stars, the file removed
  // Fills ALLQUEUE from the file in physical order, purging dead records in one transaction;
  // `buildKeys`: the display keys are rebuilt from the fields instead of taken as stored. With
  // `fillLists` the category and star lists are filled too.
  void SCANREELCABINET(bool buildKeys, bool fillLists);
  void SELECTEDROW();  // DISPLAYSELECTION steps 3 and 4: the row's pointer and letter
  void READSHOWN();    // steps 6 to 8: the entry read, shown and remembered

  void DISPATCH();
  void DISABLEMISSINGCOMMANDS();

  bool LEAVING = false;
  bool LARGESHOWN = false;     // the large layout is in place
  bool BULKINSERT = false;     // INSERTQUEUE appends; the scan sorts once at its end
  frame::LONG NEWPOINTER = 0;  // the record of the row just clicked, while a save runs
};

}  // namespace catalogue

// The program entry calls the catalogue window by its own name.
using catalogue::CATALOGWINDOW;
