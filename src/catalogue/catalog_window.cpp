#include "catalogue/catalog_window.h"

#include "catalogue/custom_names.h"
#include "catalogue/small_windows.h"
#include "reports/stars_file.h"
#include "exchange/csv_windows.h"
#include "reports/custom_report.h"
#include "reports/labels.h"
#include "reports/labels_position.h"

#include "frame/files.h"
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
        {W::FILENEW,        0,             Event::Accepted,    &W::NEWREELCABINET},
        {W::FILEOPEN,       0,             Event::Accepted,    &W::OPENOTHERREELCABINET},
        {W::FILESAVEAS,     0,             Event::Accepted,    &W::SAVEREELCABINETAS},
        {W::FILEEXIT,       0,             Event::Accepted,    &W::LEAVE},
        {W::FILETOCSV,      0,             Event::Accepted,    &W::RUNTOCSV},
        {W::FILEFROMCSV,    0,             Event::Accepted,    &W::RUNFROMCSV},
        {W::FILMNEW,        W::NEW,        Event::Accepted,    &W::ADDFILM},
        {W::FILMDUPLICATE,  W::DUPLICATE,  Event::Accepted,    &W::DUPLICATEFILM},
        {W::FILMDELETE,     W::DELETE,     Event::Accepted,    &W::DELETEFILM},
        {W::FILMSAVE,       W::SAVE,       Event::Accepted,    &W::SAVEFILM},
        {W::FILMUNDO,       W::UNDO,       Event::Accepted,    &W::UNDOFILM},
        {W::FILMFIND,       W::FIND,       Event::Accepted,    &W::FINDFILMS},
        {W::VIEWGRAPHICITEM, W::IMAGEBUTTON, Event::Accepted,  &W::RUNVIEWGRAPHIC},
        {W::NEWGRAPHICITEM, W::ADDBUTTON,  Event::Accepted,    &W::PICKGRAPHIC},
        {W::LABELVIDEOFACE, 0,             Event::Accepted,    &W::RUNLABELSHEET},  // VIDEOFACE5199F
        {W::LABELVIDEOSPINE, 0,            Event::Accepted,    &W::RUNLABELSHEET},  // VIDEOSPINE5199S
        {W::LABELADDRESS,   0,             Event::Accepted,    &W::RUNLABELSHEET},  // AVERY5160
        {W::LABELBUSINESSCARD, 0,          Event::Accepted,    &W::RUNLABELSHEET},  // BUSINESSCARDS5371
        {W::LABELDISKETTE,  0,             Event::Accepted,    &W::RUNLABELSHEET},  // DISKETTE5196
        {W::LABELNOTECARD,  0,             Event::Accepted,    &W::RUNLABELSHEET},  // NOTECARD5315
        {W::LABELRETURNADDRESS, 0,         Event::Accepted,    &W::RUNLABELSHEET},  // RETURNADDRESS5167
        {W::LABELFILEFOLDER, 0,            Event::Accepted,    &W::RUNLABELSHEET},  // FILEFOLDER5066
        {W::LABELPOSITIONITEM, 0,          Event::Accepted,    &W::RUNLABELPOSITION},
        {W::CUSTOMREPORT,   0,             Event::Accepted,    &W::RUNCUSTOMREPORT},
        {W::REPORTTITLELIST, 0,            Event::Accepted,    &W::RUNFIXEDREPORT},  // PRINTTITLELIST
        {W::REPORTBYTITLE,  0,             Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTTITLEREPORT
        {W::REPORTBYSTARS,  0,             Event::Accepted,    &W::STARSREPORT},  // the stars report
        {W::REPORTBYCATEGORY, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTCATEGORYREPORT
        {W::REPORTBYREVIEW, 0,             Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTREVIEWREPORT
        {W::REPORTBYCOPYDATE, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTDATEREPORT
        {W::REPORTBYLOCATION, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTLOCATIONREPORT
        {W::REPORTBYRATING, 0,             Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTRATINGREPORT
        {W::REPORTBYPRODUCER, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTPRODUCERREPORT
        {W::REPORTBYDIRECTOR, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTDIRECTORREPORT
        {W::REPORTBYCUSTOM1, 0,            Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTCUSTOM1REPORT
        {W::REPORTBYCUSTOM2, 0,            Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTCUSTOM2REPORT
        {W::REPORTBYVALUE,  0,             Event::Accepted,    &W::RUNFIXEDREPORT},  // VALUEREPORT
        {W::REPORTALLFIELDS, 0,            Event::Accepted,    &W::RUNFIXEDREPORT},  // TITLEREPORT
        {W::REPORTWITHREVIEW, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // TITLEREVIEWREPORT
        {W::REPORTBYLENTTO, 0,             Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTLENTTOREPORT
        {W::REPORTBYDATELENT, 0,           Event::Accepted,    &W::RUNFIXEDREPORT},  // JUSTLENTDATEREPORT
        {W::CUSTOMNAMESITEM, 0,            Event::Accepted,    &W::RUNCUSTOMNAMES},
        {W::HELPCONTENTS,   0,             Event::Accepted,    &W::HELPCONTENTSPAGE},
        {W::HELPSEARCH,     0,             Event::Accepted,    &W::HELPSEARCHPAGE},
        {W::HOMEPAGE,       0,             Event::Accepted,    &W::GOTOHOMEPAGE},
        {W::MAKERPAGE,      0,             Event::Accepted,    &W::GOTOMAKERPAGE},
        {W::ABOUT,          0,             Event::None,        &W::RUNABOUT},
        {W::COMMENT,        0,             Event::Accepted,    &W::REVIEWPAGE},
        {W::SONGS,          0,             Event::Accepted,    &W::CASTPAGE},
        {W::SHEET,          0,             Event::NewSelection, &W::CHANGETAB},
        {W::LETTER,         0,             Event::Accepted,    &W::JUMPTOLETTER},
        {W::FILMLIST,       0,             Event::NewSelection, &W::CLICKROW},
        {W::FILMLIST,       0,             Event::AlertKey,    &W::LISTKEY},
        {W::LISTBYSTARS,    0,             Event::Accepted,    &W::CHANGEORDER},
        {W::MOV_TITLE,      0,             Event::Selected,    &W::STARTEDITING, W::LASTFIELD},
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
  // 1. The window from its layout, its controls bound to the program-wide variables.
  rt::setProgramIcon(layouts::programPicture("film.bmp"));
  rt::setMissingPicture(layouts::programPicture("noimage.gif"));
  window.open();
  DISABLEMISSINGCOMMANDS();

  // 2. The help file.
  rt::setHelpFile("Film.hlp");

  // 3. The captions: defaults, the ones in use from the settings file, the sorted caption list
  // and the window's captions.
  frame::setDefaultCaptions();
  frame::loadFieldCaptions();
  BUILDFIELDQUEUE();
  FIELDCOMMA();
  window.display(FIRSTFIELD, LASTFIELD);  // on the window already while the splash window is up
  NAMEFIELDS();

  // 4. and 5. The icon, and the layout the window's size takes.
  window.setIcon(0, layouts::programPicture("film.bmp"));
  CHOOSELAYOUT();

  // 6. No undo yet, the report texts from the captions, the "ALL" tab.
  window.disable(UNDO);
  window.disable(FILMUNDO);
  window.disable(SAVE);  // until an entry is being edited
  window.disable(FILMSAVE);
  setReportMenuTexts(window);
  window.select(ALL);

  // 7. The splash window.
  FILMSPLASH();

  // 8. The stars work file, made afresh.
  reports::CREATESTARSFILE();

  // 9. The catalogue file, and the window filled from it.
  const bool madeNewFile = CHOOSEREELCABINET();

  // 10. The focus on the add button, every control shown, and the notice of a new file.
  window.select(NEW);
  window.display();
  if (madeNewFile) NEWFILEOPENED();
}

void CatalogWindow::TAKEEVENTS() {
  LEAVING = false;
  while (!LEAVING && window.accept()) DISPATCH();
}

// The catalogue file closes with the window; the stars file stays on disk.
void CatalogWindow::CLOSEDOWN() {
  frame::REELCABINET.close();
  window.close();
}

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

void CatalogWindow::ENABLECOMMAND(int control, int also) {
  if (routeOf(control, Event::Accepted) == nullptr) return;
  window.enable(control);
  if (also != 0) window.enable(also);
}

void CatalogWindow::ENABLEADDING(bool on) {
  if (on) {
    ENABLECOMMAND(FILMNEW, NEW);
    ENABLECOMMAND(FILMDUPLICATE, DUPLICATE);
  } else {
    for (const int control : {FILMNEW, NEW, FILMDUPLICATE, DUPLICATE}) window.disable(control);
  }
}

void CatalogWindow::ENABLEUNDO() {
  if (frame::UNDOQUEUE.records() > 0 && frame::PENDINGFIND == 0) {
    ENABLECOMMAND(FILMUNDO, UNDO);
  } else {
    window.disable(FILMUNDO);
    window.disable(UNDO);
  }
}

// Screen readers and desktop automation find every control by its name: a caption or a tool tip
// names most of them (the window layer takes those); the entry fields are named by the captions
// beside them, which the user may rename, and the controls without either by what they show.
void CatalogWindow::NAMEFIELDS() {
  for (int prompt = FIRSTFIELD; prompt < LASTFIELD; prompt += 2) {
    QString caption = window.text(prompt);
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    window.setAccessibleName(prompt + 1, caption);
    window.setLabel(prompt + 1, prompt);
  }
  window.setAccessibleName(SHEET, QStringLiteral("Categories"));
  window.setAccessibleName(FILMLIST, QStringLiteral("Films"));
  window.setAccessibleName(LETTER, QStringLiteral("Jump to letter"));
  window.setAccessibleName(IMAGE, QStringLiteral("Picture of the film"));
  window.setAccessibleName(TOTALENTRIES, QStringLiteral("Total Movies"));
  window.setAccessibleName(PANELUSE, QStringLiteral("Film entry"));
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
  const bool large = takesLargeLayout(window.geometry());
  if (large == LARGESHOWN) return;
  if (large)
    LARGELAYOUT();
  else
    DESIGNEDLAYOUT();
}

// Every resize, the maximising or restoring of the window among them, chooses the layout anew.
void CatalogWindow::WINDOWRESIZED() { CHOOSELAYOUT(); }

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
  LARGESHOWN = true;
}

void CatalogWindow::DESIGNEDLAYOUT() {
  for (const layouts::LargePlacement& p : layouts::catalogLargePlacements()) {
    for (const rt::Control& c : window.layout().controls) {
      if (c.number != p.control) continue;
      window.setPosition(p.control, p.sized ? c.at : rt::Rect{c.at.x, c.at.y, 0, 0});
      break;
    }
  }
  LARGESHOWN = false;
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
  NAMEFIELDS();
}

// A label sheet of the stock the item names; the view is reloaded from the file afterwards, as
// after every report run.
void CatalogWindow::RUNLABELSHEET() {
  for (const layouts::LabelFormat& format : layouts::labelFormats())
    if (format.menuItem == window.control()) reports::PRINTLABELS(format);
  OPENREELCABINET();
}

// The custom report's options; the view is reloaded from the file unless they were cancelled.
void CatalogWindow::RUNCUSTOMREPORT() {
  reports::CUSTOMOPTIONS();
  if (!reports::CANCELPRINT) OPENREELCABINET();
}

void CatalogWindow::RUNLABELPOSITION() { reports::LABELSHEETPOSITION(); }

void CatalogWindow::RUNABOUT() { ABOUTREELCABINET(); }

}  // namespace catalogue
