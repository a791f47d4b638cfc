// The parts of a window around its controls: status bar zones, the toolbar, spin boxes and
// progress bars.

#include "frame/types.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolBar>

namespace {

using rt::Event;
using rt::Kind;

// Opens windows with a status bar, toolbar, menu, spin box and progress bar, and checks what they
// show, what events they raise and what reaches their bound variables. The first test presses,
// steps and types first and reads the queued events afterwards in one pass, so the order of those
// actions fixes the expected list. The second follows a menu item's help text to the status bar.
TEST(Chrome, StatusZonesToolbarSpinAndProgress) {
  frame::LONG page = 1;
  frame::BYTE thermometer = 0;
  rt::Window window(rt::Layout{
    .caption = "Report Preview",
    .at = {-1, -1, 300, 200},
    .flags = rt::Flag::Resizable,
    .statusZones = {100, 80, -1},
    .controls = {
      {.kind = Kind::Menu, .number = 1, .text = "&File"},
      {.kind = Kind::Item, .number = 2, .text = "&Print", .parent = 1, .tip = "Print the report"},
      {.kind = Kind::Toolbar, .number = 90, .at = {0, 0, 300, 18}},
      {.kind = Kind::Button,
       .number = 17,
       .at = {3, 2, 14, 14},
       .parent = 90,
       .tip = "Print this report",
       .flags = rt::Flag::Flat},
      {.kind = Kind::Spin,
       .number = 20,
       .at = {85, 3, 33, 12},
       .parent = 90,
       .use = rt::bind(page),
       .low = 1,
       .high = 10},
      {.kind = Kind::Progress, .number = 30, .at = {15, 15, 111, 12}, .use = rt::bind(thermometer)},
    }});
  window.open();
  // Zones count from 1 and the layout has three, so text for zone 4 goes nowhere and reading that
  // zone gives an empty string.
  window.setStatus(2, "Page 1 of 7");
  window.setStatus(3, "No Zoom");
  window.setStatus(4, "ignored");
  EXPECT_EQ(window.status(2), "Page 1 of 7");
  EXPECT_EQ(window.status(3), "No Zoom");
  EXPECT_EQ(window.status(4), "");
  EXPECT_NE(window.widget()->findChild<QLabel*>("status3"), nullptr);

  // Toolbar controls live on the toolbar, in its coordinates.
  auto* bar = window.widget()->findChild<QToolBar*>("c90");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isAncestorOf(window.widget(17)));
  // The same numbers as in the layout: a control with a parent toolbar is placed from the
  // toolbar's corner, not the window's.
  EXPECT_EQ(window.position(17), (rt::Rect{3, 2, 14, 14}));
  window.press(17);
  // The spin's arrows keep to its range; typed values beyond it are rejected.
  auto* spin = qobject_cast<QSpinBox*>(window.widget(20));
  ASSERT_NE(spin, nullptr);
  spin->stepBy(1);
  window.setRange(20, 1, 3);
  // The first step took the page from 1 to 2. Five more would make 7, but the range is now 1 to 3,
  // so it stops at 3; each of the two calls raises one NewSelection.
  spin->stepBy(5);
  window.type(20, "9");
  // The marker is known by its event and its control number together, so a Resized for another
  // control does not end the loop.
  window.post(Event::Resized, -1);
  std::vector<std::pair<Event, int>> events;
  while (window.accept() && !(window.event() == Event::Resized && window.control() == -1))
    if (window.event() != Event::GainFocus && window.event() != Event::LoseFocus &&
        window.event() != Event::OpenWindow)
      events.emplace_back(window.event(), window.control());
  const std::vector<std::pair<Event, int>> expected{{Event::Accepted, 17},
                                                    {Event::NewSelection, 20},
                                                    {Event::NewSelection, 20},
                                                    {Event::Selected, 20},
                                                    {Event::Rejected, 20}};
  EXPECT_EQ(events, expected);
  // The refused 9 never reached the variable, which keeps the 3 from the last step.
  EXPECT_EQ(page, 3);
  EXPECT_EQ(window.value(20), 9);  // what was typed, for the procedure to pull back
  EXPECT_EQ(window.high(20), 3);
  // Displaying copies the variable over the refused entry, so the control shows 3 again.
  window.display(20);
  EXPECT_EQ(window.value(20), 3);

  thermometer = 40;
  window.display(30);
  EXPECT_EQ(qobject_cast<QProgressBar*>(window.widget(30))->value(), 40);
  thermometer = 250;  // beyond the bar's range: shown full
  window.display(30);
  EXPECT_EQ(qobject_cast<QProgressBar*>(window.widget(30))->value(), 100);
}

TEST(Chrome, AMenuItemsHelpTextGoesToTheFirstStatusZone) {
  rt::Window window(rt::Layout{.caption = "Help texts",
                               .at = {-1, -1, 200, 100},
                               .statusZones = {100, -1},
                               .controls = {{.kind = Kind::Menu, .number = 1, .text = "&File"},
                                            {.kind = Kind::Item,
                                             .number = 3,
                                             .text = "E&xit",
                                             .parent = 1,
                                             .tip = "Exit without printing the report"}}});
  window.open();
  auto* item = window.widget()->findChild<QAction*>("c3");
  ASSERT_NE(item, nullptr);
  // Hovering through the action needs neither an open menu nor a mouse.
  item->hover();
  EXPECT_EQ(window.status(1), "Exit without printing the report");
  // Disabling a menu by its number acts on the menu's own action, the entry that stands in the
  // menu bar.
  window.disable(1);
  EXPECT_FALSE(window.widget()->findChild<QMenu*>("c1")->menuAction()->isEnabled());
}

}  // namespace
