#pragma once
// The two shapes of the program's window procedures.
//
// 1. A simple dialog: open the window from its layout with its variables bound, take events until
//    one of its named buttons is accepted (or the window is closed), close it and return. Edits
//    in bound fields go straight into the variables. Written out by the procedure itself:
//
//        rt::Window window(NEWFILEOPENEDLAYOUT);
//        window.open();
//        while (window.accept())
//            if (window.event() == rt::Event::Accepted && window.control() == OKBUTTON) break;
//        window.close();
//
//    or, when there is nothing to do on the way, with runDialog() below.
//
// 2. A framed window: a class derived from FramedWindow whose members are the procedure's locals
//    and whose member functions are its routines. run() performs the frame:
//      - at entry LOCALREQUEST and ORIGINALREQUEST take GLOBALREQUEST, LOCALRESPONSE is 2,
//        GLOBALREQUEST and GLOBALRESPONSE are cleared, a right mouse button key code is cleared;
//      - PREPAREPROCEDURE() opens the window (FILESOPENED, WINDOWOPENED = 1); derived classes
//        call it first and then do their own preparation;
//      - the event loop: OpenWindow runs INITIALIZEWINDOW() once and focuses the first control;
//        GainFocus sets FORCEREFRESH and runs REFRESHWINDOW() (INITIALIZEWINDOW() if not yet
//        run); Rejected beeps, redisplays the control and focuses it again; then every event goes
//        to TAKEEVENT(), the window's own handling (its controls run SYNCWINDOW() first);
//      - PROCEDURERETURN() closes the window and sets GLOBALRESPONSE to LOCALRESPONSE (2 if 0).
//
//        class FilmSplash : public rt::FramedWindow {
//        public:
//            FilmSplash() : FramedWindow(SPLASHLAYOUT) {}
//        private:
//            void PREPAREPROCEDURE() override {
//                FramedWindow::PREPAREPROCEDURE();
//                window.setTimer(500);
//                window.alert(rt::Key::MouseLeft);
//            }
//            void TAKEEVENT() override {
//                if (window.event() == rt::Event::Timer || window.event() == rt::Event::AlertKey)
//                    window.post(rt::Event::CloseWindow);
//            }
//        };
//        void FILMSPLASH() { FilmSplash().run(); }

#include "runtime/layout.h"
#include "runtime/window.h"

#include <cstdint>
#include <initializer_list>

namespace rt {

// Opens the window, waits until one of `endButtons` is accepted or the window is closed, closes
// it. Returns the button that ended it, or 0 when the window was closed otherwise.
int runDialog(const Layout& layout, std::initializer_list<int> endButtons);

class FramedWindow {
public:
  explicit FramedWindow(Layout layout);
  virtual ~FramedWindow();
  FramedWindow(const FramedWindow&) = delete;
  FramedWindow& operator=(const FramedWindow&) = delete;

  // Runs the whole procedure; the outcome is left in GLOBALRESPONSE.
  void run();

protected:
  virtual void PREPAREPROCEDURE();
  virtual void INITIALIZEWINDOW();
  virtual void REFRESHWINDOW();
  virtual void SYNCWINDOW();
  virtual void PROCEDURERETURN();
  // The window's own handling of the current event (window.event(), window.control()).
  virtual void TAKEEVENT();

  Window window;

  std::int32_t LOCALREQUEST = 0;
  std::int32_t ORIGINALREQUEST = 0;
  std::int32_t LOCALRESPONSE = 0;
  std::int32_t FILESOPENED = 0;
  std::int32_t WINDOWOPENED = 0;
  std::int32_t WINDOWINITIALIZED = 0;
  std::int32_t FORCEREFRESH = 0;
};

}  // namespace rt
