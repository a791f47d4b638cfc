// The whole-program random test: the program's start-up and catalogue window on a real display,
// driven by a random user for a given time. Every window that waits for input gets a random
// action among its own controls (menu items, buttons, typing into fields, tabs, list rows, check
// boxes, the close box), and every message box, file dialog and popup menu is answered at random
// among what it offers (Cancel included).
//
//   reel_monkey SEED SECONDS REPORT
//
// It runs in the data folder named by XDG_DATA_HOME (the caller puts a copy of the example
// catalogue there). A command that does not return to a waiting window within the hang bound
// ends the run with the command's name and a non-zero status. After every action the number of
// live entries is compared with what the action may do to it; at the end the live entries of
// the list are written to REPORT (one record position a line) for the caller to compare with
// the file, with the figures of the run.

#include "catalogue/catalog_window.h"
#include "exchange/csv_windows.h"
#include "exchange/standard_warning.h"
#include "program/startup.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "runtime/layout.h"
#include "runtime/message.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kHangBound = std::chrono::seconds(60);

std::mt19937 gRandom;
int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(gRandom); }
bool chance(int percent) { return pick(1, 100) <= percent; }

// The watchdog: the main thread notes each action it starts; a second thread ends the process
// when one has not come back to a waiting window within the bound.
std::mutex gLastMutex;
std::string gLast = "start-up";
std::atomic<long long> gLastAt{0};
std::atomic<bool> gDone{false};

long long now() { return Clock::now().time_since_epoch().count(); }

const bool gTrace = std::getenv("REEL_MONKEY_TRACE") != nullptr;

void note(const std::string& action) {
  if (gTrace) std::fprintf(stderr, "monkey: > %s\n", action.c_str());
  std::lock_guard<std::mutex> lock(gLastMutex);
  gLast = action;
  gLastAt = now();
}

void watch() {
  while (!gDone) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto since = Clock::duration(now() - gLastAt.load());
    if (since > kHangBound) {
      std::lock_guard<std::mutex> lock(gLastMutex);
      std::fprintf(stderr, "monkey: HANG: no return within %lld s after: %s\n",
                   static_cast<long long>(kHangBound.count()), gLast.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    }
  }
}

QString folder;  // the data folder

// Texts a user might type: ordinary titles and names, values, dates, empty, long, odd characters.
QString randomText() {
  static const char* const texts[] = {
    "Alien", "the", "Z", "", " ", "Casablanca", "12.50", "1,234.56", "-3", "abc", "07/04/98",
    "13/45/99", "Humphrey Bogart", "Drama", "Comedy", "(untitled)", "\"quoted\"", "a|b", "&Menu",
    "Am\u00e9lie", "\u0141\u00f3d\u017a", "99999.99", "100000", "0", "Star Wars: Episode IV",
    "drama"};
  QString t = QString::fromUtf8(texts[pick(0, int(std::size(texts)) - 1)]);
  if (chance(5)) t = t.repeated(pick(10, 60));
  return t;
}

// Files a user might choose in a file dialog (a save dialog offers only folders that exist).
QString randomFile(bool save) {
  const QString base = folder + "/";
  static const char* const opens[] = {"Example.FLM", "Other.FLM", "export.CSV", "missing.FLM",
                                      "Example.FLM", "picture.png", "notes.txt"};
  static const char* const saves[] = {"Example.FLM", "Other.FLM", "Copy.FLM", "export.CSV",
                                      "Fresh.FLM"};
  if (save) return base + saves[pick(0, int(std::size(saves)) - 1)];
  return base + opens[pick(0, int(std::size(opens)) - 1)];
}

int randomButton(int offered) {
  if (offered == 0) offered = rt::Button::OK;
  int buttons[8], n = 0;
  for (int b = 1; b <= rt::Button::Help; b <<= 1)
    if (offered & b) buttons[n++] = b;
  return buttons[pick(0, n - 1)];
}

struct Figures {
  long actions = 0;
  std::map<std::string, long> byKind;
  long messages = 0, files = 0, popups = 0;
  long countFaults = 0;
};
Figures gFigures;

// Entries, not rows: in star order an entry has a row for each of its stars. An entry without a
// title is not kept (the catalogue's next opening removes it), so it is not counted. Its row's
// title key is blank (a pending new entry) or starts with the bracket of its star, " (Star)";
// a title that itself starts with a bracket, such as "(untitled)", is a title like any other
// (its key is "(untitled) (Star)"), and reelcab lists its entry.
bool untitledKey(std::string_view key) {
  key = frame::trimRight(key);
  return key.empty() || key.starts_with(" (");
}
std::set<long> titledEntries() {
  std::set<long> pointers;
  for (std::size_t i = 1; i <= frame::ALLQUEUE.records(); ++i) {
    frame::ALLQUEUE.get(i);
    if (untitledKey(frame::ALLQUEUE.buffer.TITLEKEY.view())) continue;
    pointers.insert(frame::ALLQUEUE.buffer.POINTER);
  }
  return pointers;
}
int liveEntries() { return static_cast<int>(titledEntries().size()); }

Clock::time_point gDeadline;
rt::Responder* gUser = nullptr;

void act(rt::Window& w);

// One random action on the window that waits, then the next one is queued. After the deadline
// every window is asked to close until the program ends.
// The live entries may change by at most one with each action, except where the action opens
// or makes another catalogue (file commands and conversions) or the program starts again.
int gLastCount = -1;
std::string gLastAction;
bool switchesFile(const std::string& action) {
  for (const char* word : {"New", "Open", "Save As", "CSV", "Exit", "restart", "start-up"})
    if (action.find(word) != std::string::npos) return true;
  return false;
}
// Counted whenever the catalogue window waits again, over the actions since it last waited
// (a report's windows in between may hold the lists as they like).
std::string gSinceMain;
bool isCatalogueWindow(const rt::Window& w) {
  for (const rt::Control& c : w.layout().controls)
    if (c.name == QLatin1String("FILMLIST")) return true;
  return false;
}
void checkCount(const rt::Window& w) {
  gSinceMain += gLastAction + " | ";
  if (!isCatalogueWindow(w)) return;
  const int count = liveEntries();
  // Star order lists only the entries that have a star: a change of order starts a new count.
  static int lastOrder = -1;
  const int order = frame::LISTBYSTARS;
  if (order != lastOrder) gLastCount = -1;
  lastOrder = order;
  // A window that had no entries yet fills when its catalogue opens (at start-up, after the
  // splash window's timer); every other change of more than one needs a command that does it.
  const bool filling = gLastCount == 0 && count > 0;
  if (gLastCount >= 0 && std::abs(count - gLastCount) > 1 && !filling &&
      !switchesFile(gSinceMain)) {
    ++gFigures.countFaults;
    std::fprintf(stderr, "monkey: FAULT: %d live entries became %d after: %s\n", gLastCount, count,
                 gSinceMain.c_str());
  }
  gLastCount = count;
  gSinceMain.clear();
}

void act(rt::Window& w) {
  gUser->step(act);
  {
    std::lock_guard<std::mutex> lock(gLastMutex);
    gLastAction = gLast;  // the action that led to this wait
  }
  checkCount(w);
  const std::string caption = w.caption().toStdString();
  if (Clock::now() >= gDeadline) {
    note("close " + caption);
    w.post(rt::Event::CloseWindow);
    return;
  }
  // A window with a running timer (a progress window) mostly lets its timer run.
  if (w.timer() > 0 && chance(90)) {
    note("timer " + caption);
    w.fireTimer();
    return;
  }
  ++gFigures.actions;
  const auto& controls = w.layout().controls;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const rt::Control& c = controls[pick(0, int(controls.size()) - 1)];
    if (c.number == 0 || !w.exists(c.number) || !w.isEnabled(c.number) || w.isHidden(c.number))
      continue;
    const std::string what = caption + " #" + std::to_string(c.number) + " " +
                             c.name.toStdString() + " " + c.text.toStdString();
    switch (c.kind) {
    case rt::Kind::Item:
    case rt::Kind::Button:
      // Commands that leave the catalogue (another file, a conversion, Exit) come seldom, so
      // that most of the run works on entries.
      if (switchesFile(what) && chance(85)) continue;
      note("press " + what);
      ++gFigures.byKind["press"];
      w.press(c.number);
      return;
    case rt::Kind::Entry:
    case rt::Kind::Combo:
    case rt::Kind::Text:
      note("type " + what);
      ++gFigures.byKind["type"];
      w.type(c.number, randomText());
      return;
    case rt::Kind::Sheet:
      note("tab " + what);
      ++gFigures.byKind["tab"];
      w.choose(c.number, pick(1, 6));
      return;
    case rt::Kind::List: {
      // A list whose rows are set when the window runs shows the active list (the catalogue
      // window's list of entries).
      const int rows = c.from.rows                              ? int(c.from.rows())
                       : c.name == QLatin1String("FILMLIST") ? int(frame::ACTQUEUE->records())
                                                                 : 0;
      if (rows == 0) continue;
      if (chance(15)) {
        note("key " + what);
        ++gFigures.byKind["key"];
        rt::setKeyCode(chance(50) ? rt::Key::Insert : rt::Key::Delete);
        w.post(rt::Event::AlertKey, c.number);
        return;
      }
      note("row " + what);
      ++gFigures.byKind["row"];
      w.choose(c.number, pick(1, rows));
      return;
    }
    case rt::Kind::Check:
      note("check " + what);
      ++gFigures.byKind["check"];
      w.choose(c.number, pick(0, 1));
      return;
    case rt::Kind::Spin:
      note("spin " + what);
      ++gFigures.byKind["spin"];
      w.choose(c.number, pick(c.low, c.high > c.low ? c.high : c.low + 10));
      return;
    default: continue;
    }
  }
  if (chance(3)) {
    note("close box " + caption);
    ++gFigures.byKind["close"];
    w.post(rt::Event::CloseWindow);
  }
}

QString currentFile() { return rt::fromBytes(frame::trimRight(frame::REELCABINETFILE.view())); }
QString gReport;

// The program ends itself (a Halt box, for one): say after what, and what it showed last.
void endedEarly() {
  if (gDone) return;
  std::lock_guard<std::mutex> lock(gLastMutex);
  std::fprintf(stderr, "monkey: the program ended itself after: %s\n", gLast.c_str());
  if (gUser && !gUser->shown().empty()) {
    const rt::Shown& s = gUser->shown().back();
    std::fprintf(stderr, "monkey: last shown: [%s] %s\n", s.caption.toStdString().c_str(),
                 s.text.toStdString().c_str());
  }
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SEED SECONDS REPORT\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));
  gRandom.seed(static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)));
  const int seconds = std::atoi(argv[2]);
  const QString report = QString::fromLocal8Bit(argv[3]);
  gReport = report;

  frame::enterDataFolder();
  folder = QDir::currentPath();
  program::installExampleCatalogue(folder);
  rt::setHelpFile(QStringLiteral("FILM.HLP"));

  rt::Responder user;
  gUser = &user;
  user.chooseWith([](rt::Shown& s) {
    switch (s.what) {
    case rt::Shown::What::Message: ++gFigures.messages; return randomButton(s.buttons);
    case rt::Shown::What::OpenFile:
    case rt::Shown::What::SaveFile:
      ++gFigures.files;
      if (chance(30)) return 0;
      // An open dialog that takes only existing files offers nothing else.
      for (int attempt = 0; attempt < 10; ++attempt) {
        s.path = randomFile(s.what == rt::Shown::What::SaveFile);
        if (!(s.buttons & rt::FileFlag::MustExist) || QFileInfo::exists(s.path)) return 1;
      }
      return 0;
    case rt::Shown::What::Popup: {
      ++gFigures.popups;
      const int items = int(s.text.count('|')) + 1;
      return pick(0, items);
    }
    default: return 0;
    }
  });
  user.step(act);

  gDeadline = Clock::now() + std::chrono::seconds(seconds);
  note("start-up");
  std::thread watchdog(watch);
  std::atexit(endedEarly);
  exchange::setProgramEnd([](std::string_view stopText) {
    std::fprintf(stderr, "monkey: HALT \"%.*s\"\n", int(stopText.size()), stopText.data());
    endedEarly();
    // Which file it had, for the caller to check.
    QFile out(gReport + QStringLiteral(".halt"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      QTextStream(&out) << "file " << currentFile() << "\n";
    std::_Exit(5);
  });
  // File, Exit ends the program before the time is up: it is started again, as a user would,
  // with the program state of a new process.
  long starts = 0;
  for (;;) {
    ++starts;
    catalogue::CATALOGWINDOW();
    if (Clock::now() >= gDeadline) break;
    frame::resetProgramState();
    note("restart");
  }
  gDone = true;
  watchdog.join();

  QFile out(report);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream text(&out);
  text << "file " << currentFile() << "\n";
  text << "order " << (frame::LISTBYSTARS ? "stars" : "titles") << "\n";
  // The entries the list holds with a title (reelcab list leaves untitled ones out too: an entry
  // begun and left without a title is not kept).
  for (const long pointer : titledEntries()) text << "entry " << pointer << "\n";
  text << "starts " << starts << "\n";
  text << "actions " << gFigures.actions << "\nmessages " << gFigures.messages << "\nfiles "
       << gFigures.files << "\npopups " << gFigures.popups << "\n";
  for (const auto& [kind, n] : gFigures.byKind)
    text << "kind " << QString::fromStdString(kind) << " " << n << "\n";
  text << "count faults " << gFigures.countFaults << "\n";
  std::fprintf(stderr, "monkey: %ld actions in %d s\n", gFigures.actions, seconds);
  return gFigures.countFaults == 0 ? 0 : 4;
}
