/*
 * Runs the event loops of the program's windows. runDialog() serves a window that only waits for a
 * closing button, while FramedWindow::run() leads events through virtual steps that derived
 * classes override. A request comes in through GLOBALREQUEST and the outcome goes out through
 * GLOBALRESPONSE, so run() copies the one and clears both before its loop starts.
 */
#include "runtime/procedure.h"

#include "frame/program_state.h"
#include "runtime/message.h"

#include <algorithm>

namespace rt {

int runDialog(const Layout& layout, std::initializer_list<int> endButtons) {
  Window window(layout);
  window.open();
  // Stays 0 when accept() ends the loop, so an end button numbered 0 could not be told from a
  // closed window.
  int ended = 0;
  while (window.accept()) {
    if (window.event() != Event::Accepted) continue;
    if (std::find(endButtons.begin(), endButtons.end(), window.control()) != endButtons.end()) {
      ended = window.control();
      break;
    }
  }
  window.close();
  return ended;
}

FramedWindow::FramedWindow(Layout layout) : window(std::move(layout)) {}

FramedWindow::~FramedWindow() = default;

void FramedWindow::run() {
  // At entry: take the request, assume a cancel, clear what passes between windows.
  LOCALREQUEST = frame::GLOBALREQUEST;
  ORIGINALREQUEST = LOCALREQUEST;
  LOCALRESPONSE = 2;
  // Cleared only after the copy above; a framed window run from inside this one then starts with
  // request 0 unless one is set for it.
  frame::GLOBALREQUEST = 0;
  frame::GLOBALRESPONSE = 0;
  if (keyCode() == Key::MouseRight) setKeyCode(Key::None);

  PREPAREPROCEDURE();
  while (window.accept()) {
    switch (window.event()) {
    case Event::OpenWindow:
      // GainFocus tests the same flag, so whichever event comes first initializes the window and
      // the other does not repeat it.
      if (!WINDOWINITIALIZED) {
        INITIALIZEWINDOW();
        WINDOWINITIALIZED = 1;
      }
      if (const auto& controls = window.layout().controls; !controls.empty()) {
        // The first control that can take the focus.
        for (const Control& c : controls) {
          if (c.number == 0 || c.kind == Kind::Menu || c.kind == Kind::Item ||
              c.kind == Kind::Separator || c.kind == Kind::Prompt || c.kind == Kind::String ||
              c.kind == Kind::Toolbar || c.kind == Kind::Tab)
            continue;
          window.select(c.number);
          break;
        }
      }
      break;
    case Event::GainFocus:
      FORCEREFRESH = 1;
      if (!WINDOWINITIALIZED) {
        INITIALIZEWINDOW();
        WINDOWINITIALIZED = 1;
      } else {
        REFRESHWINDOW();
      }
      break;
    case Event::Rejected:
      beep();
      window.display(window.control());
      window.select(window.control());
      break;
    default: break;
    }
    if (window.control() != 0) SYNCWINDOW();
    TAKEEVENT();
  }
  PROCEDURERETURN();
}

void FramedWindow::PREPAREPROCEDURE() {
  FILESOPENED = 1;
  window.open();
  WINDOWOPENED = 1;
}

void FramedWindow::INITIALIZEWINDOW() { REFRESHWINDOW(); }

void FramedWindow::REFRESHWINDOW() {
  // The layer has no mode in which a window accepts all its controls at once, so a refresh
  // always redisplays.
  window.display();
  FORCEREFRESH = 0;
}

void FramedWindow::SYNCWINDOW() {}

void FramedWindow::PROCEDURERETURN() {
  if (WINDOWOPENED) window.close();
  frame::GLOBALRESPONSE = LOCALRESPONSE != 0 ? LOCALRESPONSE : 2;
}

void FramedWindow::TAKEEVENT() {}

}  // namespace rt
