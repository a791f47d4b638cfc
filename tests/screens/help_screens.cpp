// The help file's pictures: the program's start-up and catalogue window on a real display, on a
// fresh copy of the example catalogue, walked through its windows by a script; each window is
// saved as a PNG picture while it shows.
//
//   reel_help_screens FOLDER
//
// Run by scripts/help_screens.sh (which gives it a virtual display and fresh data and settings
// folders); the pictures go to FOLDER (docs/help/ in the source tree).

#include "catalogue/catalog_window.h"
#include "layouts/catalog_layout.h"
#include "frame/program_state.h"
#include "program/startup.h"
#include "runtime/layout.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using C = layouts::CatalogControls;

QString gFolder;
int gSaved = 0;

// The window as it shows, without the desktop's frame.
void save(rt::Window& w, const char* name) {
  QApplication::processEvents();
  QWidget* top = w.widget() ? w.widget()->window() : nullptr;
  if (!top) return;
  const QString file = QDir(gFolder).filePath(QString::fromLatin1(name) + ".png");
  if (top->grab().save(file, "PNG")) {
    ++gSaved;
    std::printf("help screens: %s (%s)\n", qPrintable(file), qPrintable(w.caption()));
  } else {
    std::fprintf(stderr, "help screens: cannot write %s\n", qPrintable(file));
  }
}

// A control of the waiting window by its name ("OK", "CANCEL", "EXITBUTTON").
int named(const rt::Window& w, const char* name) {
  for (const rt::Control& c : w.layout().controls)
    if (c.name == QLatin1String(name)) return c.number;
  return 0;
}

void pressNamed(rt::Window& w, const char* name) {
  if (const int n = named(w, name)) {
    w.press(n);
  } else {
    w.post(rt::Event::CloseWindow);
  }
}

}  // namespace

std::size_t gNext = 0;  // the next step

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));
  gFolder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gFolder);
  program::startProgram();

  rt::Responder user;
  using Step = std::function<void(rt::Window&)>;
  const auto shoot = [](const char* name) -> Step {
    return [name](rt::Window& w) {
      save(w, name);
      w.post(rt::Event::CloseWindow);
    };
  };
  // Each command of the catalogue window opens a window, which the steps after it handle; a
  // command the window has disabled is left out with its steps.
  struct Command {
    int control;               // pressed in the catalogue window (0: `main` instead)
    Step main;                 // an action in the catalogue window
    std::vector<Step> opened;  // then one step per wait of the windows it opens
  };
  const std::vector<Command> commands = {
    {0, [](rt::Window& w) { w.setSize(430, 285); }, {}},  // the designed size
    {0, [](rt::Window& w) { save(w, "catalogue"); }, {}},
    {0, [](rt::Window& w) { w.choose(C::LISTBYSTARS, 1); }, {}},
    {0,
     [](rt::Window& w) {
       save(w, "stars");
       w.choose(C::LISTBYSTARS, 0);
     },
     {}},
    {0, [](rt::Window& w) { w.choose(C::SHEET, 5); }, {}},
    {0,
     [](rt::Window& w) {
       save(w, "category");
       w.choose(C::SHEET, 1);
     },
     {}},
    {C::COMMENT, {}, {shoot("review")}},
    {C::SONGS, {}, {shoot("cast")}},
    {C::CUSTOMNAMESITEM, {}, {shoot("field-names")}},
    {C::FILMFIND,
     {},
     {[](rt::Window& w) {
       w.type(named(w, "FINDSTRING"), QStringLiteral("Bogart"));
       save(w, "find");
       pressNamed(w, "OK");
     }}},
    {0,
     [](rt::Window& w) {
       if (frame::PENDINGFIND != 0) save(w, "found");
       w.choose(C::SHEET, 1);
     },
     {}},
    {C::REPORTBYTITLE,
     {},
     {[](rt::Window& w) {
        save(w, "print-pages");
        pressNamed(w, "OK");
      },
      [](rt::Window& w) {
        save(w, "preview");
        pressNamed(w, "ZOOM100");
      },
      [](rt::Window& w) {
        save(w, "preview-100");
        pressNamed(w, "EXITBUTTON");
      }}},
    {C::CUSTOMREPORT, {}, {shoot("custom-report")}},
    {C::LABELPOSITIONITEM, {}, {shoot("label-position")}},
    {C::ABOUT, {}, {shoot("about")}},
  };
  std::vector<Step> steps;
  for (const Command& c : commands) {
    if (c.control == 0) {
      steps.push_back(c.main);
      continue;
    }
    const int control = c.control;
    const std::size_t skip = c.opened.size();
    steps.push_back([control, skip, &steps](rt::Window& w) {
      if (!w.isEnabled(control)) {
        std::printf("help screens: command %d is not in the program yet\n", control);
        // The steps of the window it would open are left out; the next one runs now.
        extern std::size_t gNext;
        gNext += skip;
        if (gNext < steps.size()) steps[gNext++](w);
        return;
      }
      w.press(control);
    });
    for (const Step& s : c.opened) steps.push_back(s);
  }
  steps.push_back([](rt::Window& w) { w.post(rt::Event::CloseWindow); });

  // A window that waits on its timer (the splash and progress windows) gets its ticks.
  std::function<void(rt::Window&)> drive = [&](rt::Window& w) {
    user.step(drive);
    if (w.timer() > 0 && !named(w, "FILMLIST")) {
      w.fireTimer();
      return;
    }
    if (gNext < steps.size()) {
      steps[gNext++](w);
    } else {
      w.post(rt::Event::CloseWindow);
    }
  };
  user.step(drive);
  catalogue::CATALOGWINDOW();
  std::printf("help screens: %d pictures\n", gSaved);
  return gSaved > 0 ? 0 : 1;
}
