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

#include "layouts/catalog_layout.h"
#include "runtime/layout.h"
#include "runtime/window.h"

#include <span>

namespace catalogue {

void CATALOGWINDOW();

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
  // The window as shown decides the layout: wider than 429 dialog units and with room for the
  // whole large layout (layouts::catalogLargeExtent()), the large layout. A window system that
  // maximises the window only after showing it reports the new size by the first resize, which
  // decides instead; after that the layout stays as it is.
  void CHOOSELAYOUT();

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
  void WINDOWRESIZED();

  void DISPATCH();
  void DISABLEMISSINGCOMMANDS();

  bool LEAVING = false;
  bool LAYOUTCHOSEN = false;
};

}  // namespace catalogue

// The program entry calls the catalogue window by its own name.
using catalogue::CATALOGWINDOW;
