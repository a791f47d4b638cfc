#include "catalogue/catalog_window.h"

#include "catalogue/custom_names.h"
#include "catalogue/small_windows.h"
#include "exchange/csv_windows.h"

#include "frame/program_state.h"
#include "frame/settings.h"
#include "runtime/message.h"
#include "runtime/text.h"

#include <QString>

#include <utility>

namespace catalogue {

using W = CatalogWindow;
using rt::Event;

void CATALOGWINDOW() {
  CatalogWindow window;
  window.run();
}

CatalogWindow::CatalogWindow(rt::Layout layout) : window(std::move(layout)) {}

CatalogWindow::~CatalogWindow() = default;

std::span<const CatalogWindow::Route> CatalogWindow::routes() {
  // The event dispatch of the catalogue window, one line per command. A null routine: the command
  // is not part of the program yet (its control stays disabled).
  // clang-format off
    static const Route ROUTES[] = {
        // control          also           event               routine
        {W::FILENEW,        0,             Event::Accepted,    nullptr},  // New catalogue file
        {W::FILEOPEN,       0,             Event::Accepted,    nullptr},  // Open another catalogue file
        {W::FILESAVEAS,     0,             Event::Accepted,    nullptr},  // Save the catalogue file as
        {W::FILEEXIT,       0,             Event::Accepted,    &W::LEAVE},
        {W::FILETOCSV,      0,             Event::Accepted,    &W::RUNTOCSV},
        {W::FILEFROMCSV,    0,             Event::Accepted,    &W::RUNFROMCSV},
        {W::FILMNEW,        W::NEW,        Event::Accepted,    nullptr},  // add an entry
        {W::FILMDUPLICATE,  W::DUPLICATE,  Event::Accepted,    nullptr},  // duplicate the entry
        {W::FILMDELETE,     W::DELETE,     Event::Accepted,    nullptr},  // delete the entry
        {W::FILMSAVE,       W::SAVE,       Event::Accepted,    nullptr},  // save the entry
        {W::FILMUNDO,       W::UNDO,       Event::Accepted,    nullptr},  // undo
        {W::FILMFIND,       W::FIND,       Event::Accepted,    nullptr},  // find
        {W::VIEWGRAPHICITEM, W::IMAGEBUTTON, Event::Accepted,  &W::RUNVIEWGRAPHIC},
        {W::NEWGRAPHICITEM, W::ADDBUTTON,  Event::Accepted,    nullptr},  // choose a picture
        {W::LABELVIDEOFACE, 0,             Event::Accepted,    nullptr},  // VIDEOFACE5199F
        {W::LABELVIDEOSPINE, 0,            Event::Accepted,    nullptr},  // VIDEOSPINE5199S
        {W::LABELADDRESS,   0,             Event::Accepted,    nullptr},  // AVERY5160
        {W::LABELBUSINESSCARD, 0,          Event::Accepted,    nullptr},  // BUSINESSCARDS5371
        {W::LABELDISKETTE,  0,             Event::Accepted,    nullptr},  // DISKETTE5196
        {W::LABELNOTECARD,  0,             Event::Accepted,    nullptr},  // NOTECARD5315
        {W::LABELRETURNADDRESS, 0,         Event::Accepted,    nullptr},  // RETURNADDRESS5167
        {W::LABELFILEFOLDER, 0,            Event::Accepted,    nullptr},  // FILEFOLDER5066
        {W::LABELPOSITIONITEM, 0,          Event::Accepted,    nullptr},  // LABELSHEETPOSITION
        {W::CUSTOMREPORT,   0,             Event::Accepted,    nullptr},  // CUSTOMOPTIONS
        {W::REPORTTITLELIST, 0,            Event::Accepted,    nullptr},  // PRINTTITLELIST
        {W::REPORTBYTITLE,  0,             Event::Accepted,    nullptr},  // JUSTTITLEREPORT
        {W::REPORTBYSTARS,  0,             Event::Accepted,    nullptr},  // the stars report
        {W::REPORTBYCATEGORY, 0,           Event::Accepted,    nullptr},  // JUSTCATEGORYREPORT
        {W::REPORTBYREVIEW, 0,             Event::Accepted,    nullptr},  // JUSTREVIEWREPORT
        {W::REPORTBYCOPYDATE, 0,           Event::Accepted,    nullptr},  // JUSTDATEREPORT
        {W::REPORTBYLOCATION, 0,           Event::Accepted,    nullptr},  // JUSTLOCATIONREPORT
        {W::REPORTBYRATING, 0,             Event::Accepted,    nullptr},  // JUSTRATINGREPORT
        {W::REPORTBYPRODUCER, 0,           Event::Accepted,    nullptr},  // JUSTPRODUCERREPORT
        {W::REPORTBYDIRECTOR, 0,           Event::Accepted,    nullptr},  // JUSTDIRECTORREPORT
        {W::REPORTBYCUSTOM1, 0,            Event::Accepted,    nullptr},  // JUSTCUSTOM1REPORT
        {W::REPORTBYCUSTOM2, 0,            Event::Accepted,    nullptr},  // JUSTCUSTOM2REPORT
        {W::REPORTBYVALUE,  0,             Event::Accepted,    nullptr},  // VALUEREPORT
        {W::REPORTALLFIELDS, 0,            Event::Accepted,    nullptr},  // TITLEREPORT
        {W::REPORTWITHREVIEW, 0,           Event::Accepted,    nullptr},  // TITLEREVIEWREPORT
        {W::REPORTBYLENTTO, 0,             Event::Accepted,    nullptr},  // JUSTLENTTOREPORT
        {W::REPORTBYDATELENT, 0,           Event::Accepted,    nullptr},  // JUSTLENTDATEREPORT
        {W::CUSTOMNAMESITEM, 0,            Event::Accepted,    &W::RUNCUSTOMNAMES},
        {W::HELPCONTENTS,   0,             Event::Accepted,    &W::HELPCONTENTSPAGE},
        {W::HELPSEARCH,     0,             Event::Accepted,    &W::HELPSEARCHPAGE},
        {W::HOMEPAGE,       0,             Event::Accepted,    &W::GOTOHOMEPAGE},
        {W::MAKERPAGE,      0,             Event::Accepted,    &W::GOTOMAKERPAGE},
        {W::ABOUT,          0,             Event::None,        &W::RUNABOUT},
        {W::COMMENT,        0,             Event::Accepted,    nullptr},  // review page, then save
        {W::SONGS,          0,             Event::Accepted,    nullptr},  // cast page, then save
        {W::SHEET,          0,             Event::NewSelection, nullptr}, // change of tab
        {W::LETTER,         0,             Event::Accepted,    nullptr},  // jump to a letter
        {W::FILMLIST,       0,             Event::NewSelection, nullptr}, // show the clicked entry
        {W::FILMLIST,       0,             Event::AlertKey,    &W::LISTKEY},
        {W::LISTBYSTARS,    0,             Event::Accepted,    nullptr},  // rebuild in the new order
        {W::MOV_TITLE,      0,             Event::Selected,    nullptr, W::LASTFIELD},  // start editing
        {0,                 0,             Event::Resized,     &W::WINDOWRESIZED},
    };
  // clang-format on

  return ROUTES;
}

CatalogWindow::Routine CatalogWindow::routeOf(int control, rt::Event event) {
  for (const Route& route : routes())
    if (route.covers(control) && (route.event == Event::None || route.event == event))
      return route.routine;
  return nullptr;
}

void CatalogWindow::run() {
  STARTUP();
  TAKEEVENTS();
  CLOSEDOWN();
}

void CatalogWindow::STARTUP() {
  // The window from its layout, its controls bound to the program-wide variables.
  rt::setProgramIcon(layouts::programPicture("film.bmp"));
  rt::setMissingPicture(layouts::programPicture("noimage.gif"));
  window.open();
  DISABLEMISSINGCOMMANDS();

  rt::setHelpFile("Film.hlp");

  // The captions: defaults, the ones in use from the settings file, the sorted caption list and
  // the window's captions.
  frame::setDefaultCaptions();
  frame::loadFieldCaptions();
  BUILDFIELDQUEUE();
  FIELDCOMMA();
  window.display(FIRSTFIELD, LASTFIELD);  // on the window already while the splash window is up

  window.setIcon(0, layouts::programPicture("film.bmp"));
  CHOOSELAYOUT();

  window.disable(UNDO);
  window.disable(FILMUNDO);
  setReportMenuTexts(window);
  window.select(ALL);

  FILMSPLASH();

  window.select(NEW);
  window.display();
}

void CatalogWindow::TAKEEVENTS() {
  LEAVING = false;
  while (!LEAVING && window.accept()) DISPATCH();
}

void CatalogWindow::CLOSEDOWN() { window.close(); }

void CatalogWindow::DISPATCH() {
  if (const Routine routine = routeOf(window.control(), window.event())) (this->*routine)();
}

void CatalogWindow::DISABLEMISSINGCOMMANDS() {
  for (const Route& route : routes()) {
    if (route.routine != nullptr || route.event == Event::Selected ||
        route.event == Event::NewSelection)
      continue;
    window.disable(route.control, route.through);
    if (route.also != 0) window.disable(route.also);
    if (route.control == LETTER) window.disable(A, Z);
  }
}

namespace {

// Wider than 429 units, and with room for the whole large layout: on a screen whose font makes the
// units large, a window past 429 units can still be too small for it.
bool takesLargeLayout(const rt::Rect& client) {
  const rt::Rect extent = layouts::catalogLargeExtent();
  return client.width > layouts::LARGELAYOUTWIDTH && client.width >= extent.width &&
         client.height >= extent.height;
}

}  // namespace

void CatalogWindow::CHOOSELAYOUT() {
  if (takesLargeLayout(window.geometry())) {
    LARGELAYOUT();
    LAYOUTCHOSEN = true;
  }
}

void CatalogWindow::WINDOWRESIZED() {
  if (LAYOUTCHOSEN) return;
  LAYOUTCHOSEN = true;
  if (takesLargeLayout(window.geometry())) LARGELAYOUT();
}

void CatalogWindow::LARGELAYOUT() {
  frame::K = frame::Decimal<7, 3>::fromScaled(layouts::LARGELAYOUTFACTOR * 10);  // 1.55
  for (const layouts::LargePlacement& p : layouts::catalogLargePlacements()) {
    rt::Rect at{layouts::largeValue(p.at.x), layouts::largeValue(p.at.y), 0, 0};
    if (p.sized) {
      at.width = layouts::largeValue(p.at.width);
      at.height = layouts::largeValue(p.at.height);
    }
    window.setPosition(p.control, at);  // a size of 0 keeps the control's own
  }
}

void CatalogWindow::LEAVE() { LEAVING = true; }

void CatalogWindow::LISTKEY() {
  if (rt::keyCode() == rt::Key::Insert) window.post(Event::Accepted, FILMNEW);
  if (rt::keyCode() == rt::Key::Delete) window.post(Event::Accepted, FILMDELETE);
}

void CatalogWindow::HELPCONTENTSPAGE() { rt::help(rt::HelpPage::Contents); }

void CatalogWindow::HELPSEARCHPAGE() { rt::help(rt::HelpPage::Search); }

void CatalogWindow::GOTOHOMEPAGE() { rt::openWebPage(homePageAddress()); }

void CatalogWindow::GOTOMAKERPAGE() { rt::openWebPage(makerPageAddress()); }

void CatalogWindow::RUNTOCSV() { exchange::TOCSV(); }

void CatalogWindow::RUNFROMCSV() { exchange::FROMCSV(); }

void CatalogWindow::RUNVIEWGRAPHIC() { VIEWGRAPHIC(); }

// The captions, the report menu texts and the sorted caption list follow the new names.
void CatalogWindow::RUNCUSTOMNAMES() {
  CUSTOMNAMES();
  renewFieldNames(window);
}

void CatalogWindow::RUNABOUT() { ABOUTREELCABINET(); }

}  // namespace catalogue
