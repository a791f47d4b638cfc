// The two shapes of window procedures: the simple dialog and the framed window with its request
// and response.

#include "runtime/procedure.h"
#include "frame/program_state.h"
#include "runtime/bind.h"
#include "runtime/responder.h"

#include <gtest/gtest.h>

namespace {

using rt::Event;
using rt::Kind;

// These numbers tie the layout, the cases in TAKEEVENT and the scripted presses together, so each
// must stay unique within the window.
enum : int { NAME = 1, OKBUTTON = 2, CANCELBUTTON = 3, PAGE = 4 };

// Request, response and key code are program-wide, so they are reset before each test; otherwise a
// value left by one would decide the next.
struct FrameFixture : ::testing::Test {
  void SetUp() override {
    frame::resetProgramState();
    rt::setKeyCode(0);
  }
};

// A framed window of the usual kind: OK completes, Cancel and the close box cancel.
class NameWindow : public rt::FramedWindow {
public:
  // Bases are initialised before members, so page is bound here before it receives its 1; its
  // value must not be relied on during construction.
  explicit NameWindow(frame::String<20>& name)
    : FramedWindow(rt::Layout{
        .caption = "Name",
        .at = {-1, -1, 150, 60},
        .controls = {
          {.kind = Kind::Entry, .number = NAME, .at = {5, 5, 100, 12}, .use = rt::bind(name)},
          {.kind = Kind::Button, .number = OKBUTTON, .text = "OK", .at = {5, 30, 40, 14}},
          {.kind = Kind::Button, .number = CANCELBUTTON, .text = "Cancel", .at = {50, 30, 40, 14}},
          {.kind = Kind::Spin,
           .number = PAGE,
           .at = {100, 30, 30, 12},
           .use = rt::bind(page),
           .low = 1,
           .high = 10},
        }}) {}

  int initialized = 0;
  int refreshed = 0;
  int synced = 0;
  frame::LONG page = 1;
  std::int32_t requestSeen = 0;
  // Starts at -1 so that a recorded 0 proves PREPAREPROCEDURE ran and found the global request
  // already cleared.
  std::int32_t globalAtPrepare = -1;

protected:
  // The base call must come first: it moves the global request into LOCALREQUEST and clears the
  // global, and both results are recorded afterwards.
  void PREPAREPROCEDURE() override {
    FramedWindow::PREPAREPROCEDURE();
    requestSeen = LOCALREQUEST;
    globalAtPrepare = frame::GLOBALREQUEST;
  }
  void INITIALIZEWINDOW() override {
    ++initialized;
    FramedWindow::INITIALIZEWINDOW();
  }
  void REFRESHWINDOW() override {
    ++refreshed;
    FramedWindow::REFRESHWINDOW();
  }
  void SYNCWINDOW() override { ++synced; }
  // OK sets LOCALRESPONSE to 1 before posting the close, while Cancel posts the close alone, and
  // the run then ends with a response of 2.
  void TAKEEVENT() override {
    if (window.event() != Event::Accepted) return;
    switch (window.control()) {
    case OKBUTTON:
      LOCALRESPONSE = 1;
      window.post(Event::CloseWindow);
      break;
    case CANCELBUTTON: window.post(Event::CloseWindow); break;
    default: break;
    }
  }
};

TEST_F(FrameFixture, AFramedWindowClosedAtOnceReturnsCancelled) {
  // A stale 1 would read as completed, so finding 2 afterwards shows that the run wrote its own
  // result.
  frame::GLOBALRESPONSE = 1;  // left over from an earlier window
  frame::String<20> name;
  rt::Responder user;
  user.close();  // the close box, at the first wait
  NameWindow w(name);
  w.run();
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_EQ(w.initialized, 1);
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(FrameFixture, TheRequestIsTakenAndClearedAndOKCompletes) {
  // Set before run(): the 3 ends up in requestSeen, the global drops to 0, and pressing OK turns
  // the response into 1.
  frame::GLOBALREQUEST = 3;
  frame::String<20> name;
  rt::Responder user;
  user.step([](rt::Window& w) { w.type(NAME, "Vertigo"); });
  user.press(OKBUTTON);
  NameWindow w(name);
  w.run();
  EXPECT_EQ(w.requestSeen, 3);
  EXPECT_EQ(w.globalAtPrepare, 0);
  EXPECT_EQ(frame::GLOBALREQUEST, 0);
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
  EXPECT_EQ(name.trimmed(), "Vertigo");
  EXPECT_GE(w.synced, 2);  // the field's events and the button's
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(FrameFixture, ARightClickKeyCodeIsClearedAtEntry) {
  rt::setKeyCode(rt::Key::MouseRight);
  frame::String<20> name;
  rt::Responder user;
  user.close();
  NameWindow(name).run();
  EXPECT_EQ(rt::keyCode(), 0);
  // The counterpart: a left click's code survives entry, so the clearing is particular to the
  // right button. Each run uses up one scripted close, hence the second one.
  rt::setKeyCode(rt::Key::MouseLeft);
  user.close();
  NameWindow(name).run();
  EXPECT_EQ(rt::keyCode(), rt::Key::MouseLeft);
}

TEST_F(FrameFixture, RejectedInputBeepsAndIsRedisplayedAndGainFocusRefreshes) {
  frame::String<20> name;
  rt::Responder user;
  // The steps capture this pointer by reference and run inside w.run(), so it may be filled in
  // after they are queued but must be set before the run.
  NameWindow* self = nullptr;
  int refreshedBefore = 0;
  // 42 exceeds the spin's high of 10, so page keeps its 1, the field shows 1 again and one beep is
  // recorded.
  user.step([](rt::Window& w) { w.type(PAGE, "42"); });  // beyond 1..10
  user.step([&](rt::Window& w) {
    EXPECT_EQ(w.text(PAGE), "1");   // shown again from its variable
    EXPECT_GE(self->refreshed, 1);  // INITIALIZEWINDOW's refresh
    refreshedBefore = self->refreshed;
    w.post(Event::GainFocus);
  });
  user.step([&](rt::Window& w) {
    EXPECT_GT(self->refreshed, refreshedBefore);
    w.press(CANCELBUTTON);
  });
  NameWindow w(name);
  self = &w;
  w.run();
  EXPECT_EQ(w.page, 1);
  EXPECT_EQ(user.shown(rt::Shown::What::Beep).size(), 1u);
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_TRUE(user.scriptDone());
}

TEST_F(FrameFixture, ASimpleDialogEndsOnItsNamedButtons) {
  const rt::Layout notice{
    .caption = "New File Opened",
    .at = {-1, -1, 100, 40},
    .controls = {{.kind = Kind::String, .text = "First Time User", .at = {5, 5, 80, 10}},
                 {.kind = Kind::Button, .number = 1, .text = "&OK", .at = {30, 20, 40, 14}}}};
  rt::Responder user;
  user.press(1);
  EXPECT_EQ(rt::runDialog(notice, {1}), 1);
  user.close();
  // Closing without the named button gives 0, which is why 0 could not serve as a button number
  // here.
  EXPECT_EQ(rt::runDialog(notice, {1}), 0);
  EXPECT_TRUE(user.idleCloses().isEmpty());
  EXPECT_EQ(rt::Window::top(), nullptr);
}

}  // namespace
