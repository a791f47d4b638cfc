// Windows open where they were last closed, as large as they were, when the program remembers
// places; a remembered place off every screen is passed over, a remembered size never goes below
// the window's minimum. Tab and Shift+Tab go through a window's controls as a page is read.

#include "frame/settings.h"
#include "frame/types.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include "support/qt_temp_folder.h"
#include <QTest>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace {

using rt::Kind;

// Every test with its own settings folder, places remembered.
class Places : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) previous_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    rt::rememberPlaces(true);
  }
  void TearDown() override {
    rt::rememberPlaces(false);
    if (previous_)
      qputenv("XDG_CONFIG_HOME", *previous_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  static std::string saved(const char* caption) {
    return frame::GETINI("Windows", caption, "", frame::kSettingsFileName);
  }
  static void save(const char* caption, const char* place) {
    ASSERT_TRUE(frame::PUTINI("Windows", caption, place, frame::kSettingsFileName));
  }

  testsupport::QtTempFolder home_;
  std::optional<QByteArray> previous_;
};

rt::Layout placesLayout(unsigned flags) {
  return rt::Layout{
    .caption = "Film Shelf",
    .at = {-1, -1, 200, 100},
    .flags = flags,
    .controls = {{.kind = Kind::Button, .number = 2, .text = "&OK", .at = {5, 5, 40, 14}}}};
}

QRect placeOf(rt::Window& w) { return QRect(w.widget()->pos(), w.widget()->size()); }

// Where a window of the layout opens with nothing remembered.
QRect freshPlace(const rt::Layout& layout) {
  rt::rememberPlaces(false);
  rt::Window w(layout);
  w.open();
  const QRect at = placeOf(w);
  w.close();
  rt::rememberPlaces(true);
  return at;
}

TEST_F(Places, AResizedAndMovedWindowOpensAgainWhereItWasLeft) {
  const rt::Layout layout = placesLayout(rt::Flag::Resizable | rt::Flag::DesignedMinimum);
  QRect left;
  {
    rt::Window w(layout);
    w.open();
    w.widget()->resize(w.widget()->size() + QSize(60, 40));
    w.widget()->move(30, 40);
    left = placeOf(w);
    w.setCaption("Film Shelf (Westerns.FLM)");  // still the same window
    w.close();
  }
  EXPECT_EQ(saved("Film Shelf"), QStringLiteral("%1,%2,%3,%4")
                                   .arg(left.x())
                                   .arg(left.y())
                                   .arg(left.width())
                                   .arg(left.height())
                                   .toStdString());
  rt::Window again(layout);
  again.open();
  EXPECT_EQ(placeOf(again), left);
  again.close();
  // A window of another caption keeps its own place.
  rt::Layout other = layout;
  other.caption = "Another Shelf";
  EXPECT_EQ(saved("Another Shelf"), "");
  rt::Window another(other);
  another.open();
  EXPECT_NE(placeOf(another).topLeft(), left.topLeft());
  another.close();
}

TEST_F(Places, AFixedSizeWindowTakesOnlyItsPlace) {
  const rt::Layout layout = placesLayout(0);
  const QRect fresh = freshPlace(layout);
  save("Film Shelf", "25,35,900,700");
  rt::Window w(layout);
  w.open();
  EXPECT_EQ(placeOf(w), QRect(QPoint(25, 35), fresh.size()));
  w.close();
}

TEST_F(Places, ARememberedSizeNeverGoesBelowTheMinimum) {
  const rt::Layout layout = placesLayout(rt::Flag::Resizable | rt::Flag::DesignedMinimum);
  const QRect fresh = freshPlace(layout);
  save("Film Shelf", "20,20,10,10");
  rt::Window w(layout);
  w.open();
  EXPECT_EQ(w.widget()->pos(), QPoint(20, 20));
  EXPECT_GE(w.widget()->width(), fresh.width());
  EXPECT_GE(w.widget()->height(), fresh.height());
  const rt::Rect client = w.geometry();
  EXPECT_GE(client.width, 199);
  EXPECT_GE(client.height, 99);
  w.close();
}

// Places off every screen there is now (a screen since unplugged), and values the program did
// not write, are passed over: the window opens where its layout puts it.
TEST_F(Places, APlaceOffEveryScreenOrUnreadableIsPassedOver) {
  const rt::Layout layout = placesLayout(rt::Flag::Resizable);
  const QRect fresh = freshPlace(layout);
  QRect screens;
  for (const QScreen* s : QGuiApplication::screens()) screens |= s->availableGeometry();
  struct Case {
    QString place;
    bool taken;
  };
  const int right = screens.right() + 200, below = screens.bottom() + 200;
  const std::vector<Case> cases{
    {QStringLiteral("%1,%2,400,300").arg(right).arg(screens.top() + 10), false},   // to the right
    {QStringLiteral("%1,%2,400,300").arg(screens.left() + 10).arg(below), false},  // below
    {QStringLiteral("%1,%2,400,300").arg(screens.left() - 2000).arg(screens.top()), false},
    // the title bar above the screen's top: it could not be taken with the mouse
    {QStringLiteral("%1,%2,400,300").arg(screens.left() + 10).arg(screens.top() - 100), false},
    // only partly on the screen, its title bar in reach
    {QStringLiteral("%1,%2,400,300").arg(screens.right() - 100).arg(screens.top() + 10), true},
    {QStringLiteral("%1,%2,400,300").arg(screens.left() + 10).arg(screens.top() + 10), true},
    {"ten,20,400,300", false},
    {"10,20,400", false},
    {"10,20,0,300", false},
    {"10,20,400,300,wide", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place.toStdString());
    save("Film Shelf", c.place.toLatin1().constData());
    rt::Window w(layout);
    w.open();
    if (c.taken) {
      const QStringList v = c.place.split(u',');
      EXPECT_EQ(w.widget()->pos(), QPoint(v[0].toInt(), v[1].toInt()));
    } else {
      EXPECT_EQ(placeOf(w), fresh);
    }
    // Closing writes the place it had, so every case starts from its own value.
    w.close();
  }
}

TEST_F(Places, NothingIsRememberedUntilTheProgramAsks) {
  rt::rememberPlaces(false);
  rt::Window w(placesLayout(rt::Flag::Resizable));
  w.open();
  w.widget()->move(30, 40);
  w.close();
  EXPECT_EQ(saved("Film Shelf"), "");
}

// --- the tab order -----------------------------------------------------------------------------

enum : int {
  OK = 2,
  CANCEL = 3,
  NAME = 5,
  FIRST = 6,
  SECOND = 7,
  SEEN = 8,
  OFF = 9,
  GONE = 10,
  NOTES = 12
};

// A dialog declared out of its reading order: OK and Cancel first, the fields after them.
rt::Layout tabLayout(frame::String<10>& a, frame::String<10>& b, frame::String<10>& c,
                     frame::BYTE& check, std::string& notes) {
  return rt::Layout{
    .caption = "Tab Order",
    .at = {-1, -1, 240, 84},
    .controls = {
      {.kind = Kind::Button, .number = OK, .text = "OK", .at = {190, 8, 40, 14}},
      {.kind = Kind::Button, .number = CANCEL, .text = "Cancel", .at = {190, 26, 40, 14}},
      {.kind = Kind::Entry, .number = SECOND, .at = {110, 28, 60, 12}, .use = rt::bind(b)},
      {.kind = Kind::Entry, .number = FIRST, .at = {50, 28, 50, 12}, .use = rt::bind(a)},
      {.kind = Kind::Prompt, .number = 4, .text = "&Name:", .at = {6, 8, 40, 10}},
      {.kind = Kind::Entry, .number = NAME, .at = {50, 6, 120, 12}, .use = rt::bind(c)},
      {.kind = Kind::Check,
       .number = OFF,
       .text = "Off",
       .at = {6, 50, 40, 10},
       .flags = rt::Flag::Disabled,
       .use = rt::bind(check)},
      {.kind = Kind::Check,
       .number = SEEN,
       .text = "Seen",
       .at = {50, 50, 40, 10},
       .use = rt::bind(check)},
      // a text box, which Tab leaves as it leaves the others
      {.kind = Kind::Text, .number = NOTES, .at = {6, 64, 200, 14}, .use = rt::bind(notes)},
      {.kind = Kind::Button,
       .number = GONE,
       .text = "Gone",
       .at = {110, 48, 40, 14},
       .flags = rt::Flag::Hidden},
    }};
}

int controlOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("reelControl");
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

// The controls the focus visits from `start`, pressing the key until it comes back.
std::vector<int> visits(rt::Window& window, int start, bool backwards) {
  window.select(start);
  std::vector<int> seen{controlOf(QApplication::focusWidget())};
  for (int i = 0; i < 20; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) break;
    QTest::keyClick(focus, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    const int now = controlOf(QApplication::focusWidget());
    if (now == start) break;
    seen.push_back(now);
  }
  return seen;
}

TEST(TabOrder, FollowsTheRowsTopToBottomAndEachRowLeftToRight) {
  frame::String<10> a, b, c;
  frame::BYTE check = 0;
  std::string notes;
  rt::Window window(tabLayout(a, b, c, check, notes));
  window.open();
  QApplication::setActiveWindow(window.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
  EXPECT_EQ(visits(window, NAME, false),
            (std::vector<int>{NAME, OK, FIRST, SECOND, CANCEL, SEEN, NOTES}));
  EXPECT_EQ(visits(window, NAME, true),
            (std::vector<int>{NAME, NOTES, SEEN, CANCEL, SECOND, FIRST, OK}));
  // Shown and enabled at run time, the controls take their places in the order.
  window.enable(OFF);
  window.unhide(GONE);
  EXPECT_EQ(visits(window, NAME, false),
            (std::vector<int>{NAME, OK, FIRST, SECOND, CANCEL, OFF, SEEN, GONE, NOTES}));
  // Disabled again, the focus passes over it; a control made at run time finds its place.
  window.disable(FIRST);
  window.create({.kind = Kind::Button, .number = 11, .text = "Late", .at = {6, 26, 40, 14}});
  ASSERT_TRUE(window.accept());  // the order is made again before the window waits
  EXPECT_EQ(visits(window, NAME, false),
            (std::vector<int>{NAME, OK, 11, SECOND, CANCEL, OFF, SEEN, GONE, NOTES}));
  window.close();
}

}  // namespace
