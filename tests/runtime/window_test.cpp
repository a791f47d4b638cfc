// Windows: the event queue and the accept loop, controls found by number, ranges, controls made
// at run time, properties.

#include "runtime/window.h"
#include "frame/types.h"
#include "runtime/bind.h"
#include "runtime/responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

using rt::Event;
using rt::Kind;

// The numbers carry meaning, since the tests address controls in ranges: FIELD1 to FIELD3 must
// stay consecutive and COUNTER outside them, and SORTBOX must come right after CANCELBUTTON. The
// gap from 13 to 19 leaves room for the tabs one test makes at run time. OPENITEM is also looked
// up as the action named "c2", so its value shows up there too.
enum : int {
  FILEMENU = 1,
  OPENITEM = 2,
  EXITITEM = 3,
  CHECKITEM = 4,
  SHEET = 10,
  ALLTAB = 11,
  OTHERTAB = 12,
  LIST = 20,
  OKBUTTON = 21,
  CANCELBUTTON = 22,
  SORTBOX = 23,
  LETTERS = 30,
  LETTERA = 31,
  LETTERB = 32,
  LETTERC = 33,
  FIELD1 = 40,
  FIELD2 = 41,
  FIELD3 = 42,
  ONOTHERTAB = 43,
  COUNTER = 50,
};

// accept(), passing over the focus changes the desktop reports on its own time.
bool acceptOwn(rt::Window& w) {
  // A false return means accept() itself ended, which it does once the window has closed. Focus
  // events are consumed here and lost to the caller.
  while (w.accept())
    if (w.event() != Event::GainFocus && w.event() != Event::LoseFocus) return true;
  return false;
}

// The variables behind the controls. The window writes a user's choices and finished edits into
// them and reads them when it displays, so a State has to outlive the window built on it.
struct State {
  frame::BYTE sortByStars = 0;
  frame::LONG letter = 0;
  frame::SHORT sheet = 0;
  frame::BYTE checked = 0;
  frame::String<10> field1, field2, field3, other;
  frame::LONG counter = 0;
  std::vector<QString> rows;
};

// Builds the layout shared by the fixture's tests, bound to the caller's State. Only ONOTHERTAB
// has a tab as its parent, so it alone comes and goes with the tab shown; LIST lies over the
// sheet's area but has no parent and stays visible on both tabs. The radios name LETTERS as their
// parent and have no variable of their own: the group holds the value.
rt::Layout testLayout(State& s) {
  return rt::Layout{
    .caption = "Test Window",
    .at = {-1, -1, 300, 200},
    .controls = {
      {.kind = Kind::Menu, .number = FILEMENU, .text = "&File"},
      {.kind = Kind::Item,
       .number = OPENITEM,
       .text = "&Open",
       .parent = FILEMENU,
       .key = "Ctrl+O"},
      {.kind = Kind::Separator, .parent = FILEMENU},
      {.kind = Kind::Item,
       .number = CHECKITEM,
       .text = "Check",
       .parent = FILEMENU,
       .flags = rt::Flag::Check,
       .use = rt::bind(s.checked)},
      {.kind = Kind::Item, .number = EXITITEM, .text = "E&xit", .parent = FILEMENU},
      {.kind = Kind::Sheet, .number = SHEET, .at = {3, 3, 200, 150}, .use = rt::bind(s.sheet)},
      {.kind = Kind::Tab, .number = ALLTAB, .text = "ALL", .parent = SHEET},
      {.kind = Kind::Tab, .number = OTHERTAB, .text = "Other", .parent = SHEET},
      {.kind = Kind::List,
       .number = LIST,
       .at = {9, 21, 150, 100},
       .from = rt::listOf(s.rows, [](const QString& r) { return r; }),
       .alerts = {rt::Key::Insert, rt::Key::Delete}},
      {.kind = Kind::Entry,
       .number = ONOTHERTAB,
       .at = {9, 21, 80, 12},
       .parent = OTHERTAB,
       .use = rt::bind(s.other)},
      {.kind = Kind::Button,
       .number = OKBUTTON,
       .text = "&OK",
       .at = {210, 170, 40, 14},
       .flags = rt::Flag::Default},
      {.kind = Kind::Button, .number = CANCELBUTTON, .text = "&Cancel", .at = {255, 170, 40, 14}},
      {.kind = Kind::Check,
       .number = SORTBOX,
       .text = "Sort by Stars:",
       .at = {15, 160, 80, 10},
       .use = rt::bind(s.sortByStars)},
      {.kind = Kind::Option, .number = LETTERS, .use = rt::bind(s.letter)},
      {.kind = Kind::Radio,
       .number = LETTERA,
       .text = "A",
       .at = {210, 5, 20, 10},
       .parent = LETTERS},
      {.kind = Kind::Radio,
       .number = LETTERB,
       .text = "B",
       .at = {230, 5, 20, 10},
       .parent = LETTERS},
      {.kind = Kind::Radio,
       .number = LETTERC,
       .text = "C",
       .at = {250, 5, 20, 10},
       .parent = LETTERS},
      {.kind = Kind::Prompt, .text = "&Name:", .at = {210, 20, 30, 10}},
      {.kind = Kind::Entry, .number = FIELD1, .at = {240, 20, 50, 12}, .use = rt::bind(s.field1)},
      {.kind = Kind::Entry, .number = FIELD2, .at = {240, 35, 50, 12}, .use = rt::bind(s.field2)},
      {.kind = Kind::Entry, .number = FIELD3, .at = {240, 50, 50, 12}, .use = rt::bind(s.field3)},
      {.kind = Kind::String,
       .number = COUNTER,
       .at = {210, 70, 50, 10},
       .use = rt::bind(s.counter)},
    }};
}

// Gives each test a freshly opened window whose OpenWindow event is already taken, so the first
// events a test sees are those it caused itself.
class Windows : public ::testing::Test {
protected:
  void SetUp() override {
    // Rows count from 1, so selectRow(LIST, 5) in a later test reaches the last one.
    for (int i = 1; i <= 5; ++i) state.rows.push_back(QStringLiteral("Row %1").arg(i));
    window = std::make_unique<rt::Window>(testLayout(state));
    window->open();
    ASSERT_TRUE(window->accept());
    ASSERT_EQ(window->event(), Event::OpenWindow);
    // The key code belongs to the runtime, not to a window, so a value left by an earlier test
    // would otherwise still be there when this one reads it.
    rt::setKeyCode(0);
  }
  // Every event queued now, in order (a marker ends the run, so nothing waits).
  std::vector<std::pair<Event, int>> drain() {
    // accept() waits while its queue is empty, so the marker gives the loop below a sure end. No
    // control is numbered -1, which keeps the marker distinct from a real Resized event.
    window->post(Event::Resized, -1);
    std::vector<std::pair<Event, int>> out;
    // The loop also ends if accept() returns false, so a window that closes during the run cannot
    // keep it going. Calling accept() does the window's work as well as fetching the event, which
    // is why tests drain before they look at the effects of an event.
    while (window->accept() && !(window->event() == Event::Resized && window->control() == -1))
      if (window->event() != Event::GainFocus &&
          window->event() != Event::LoseFocus)  // the desktop's, not ours
        out.emplace_back(window->event(), window->control());
    return out;
  }
  using Events = std::vector<std::pair<Event, int>>;

  // Declared before the window and therefore destroyed after it, so the window's bindings never
  // outlast the variables they refer to.
  State state;
  std::unique_ptr<rt::Window> window;
};

TEST_F(Windows, PostedEventsComeOneAtATimeInOrder) {
  window->post(Event::Accepted, OKBUTTON);
  window->post(Event::NewSelection, LIST);
  window->post(Event::Timer);
  window->post(Event::Timer);  // one timer event pending at a time
  // An event posted without a control reports control 0. The second Timer was merged with the one
  // still waiting, so three events come out of four posts.
  EXPECT_EQ(drain(),
            (Events{{Event::Accepted, OKBUTTON}, {Event::NewSelection, LIST}, {Event::Timer, 0}}));
}

TEST_F(Windows, ButtonsMenuItemsAndChecksRaiseAccepted) {
  window->press(OKBUTTON);
  window->press(OPENITEM);
  window->choose(SORTBOX, 1);
  // The group is addressed by its own number and the choice by position: 2 means LETTERB, and both
  // the event and the variable speak of LETTERS, not of the radio.
  window->choose(LETTERS, 2);
  window->choose(CHECKITEM, 1);
  EXPECT_EQ(drain(), (Events{{Event::Accepted, OKBUTTON},
                             {Event::Accepted, OPENITEM},
                             {Event::Accepted, SORTBOX},
                             {Event::Accepted, LETTERS},
                             {Event::Accepted, CHECKITEM}}));
  EXPECT_EQ(state.sortByStars, 1);
  EXPECT_EQ(state.letter, 2);
  EXPECT_EQ(state.checked, 1);
  // A real click takes the same road.
  QTest::mouseClick(qobject_cast<QPushButton*>(window->widget(CANCELBUTTON)), Qt::LeftButton);
  EXPECT_EQ(drain(), (Events{{Event::Accepted, CANCELBUTTON}}));
  // SetUp() cleared the key code, so this value can only come from the click.
  EXPECT_EQ(rt::keyCode(), rt::Key::MouseLeft);
}

TEST_F(Windows, DisplayShowsVariablesWithoutRaisingEvents) {
  state.sortByStars = 1;
  state.letter = 3;
  state.checked = 1;
  state.counter = 1234;
  state.field2 = "abc";
  // Without arguments the whole window is displayed: the check box, the radio group, the menu
  // item's mark and the texts are all refreshed from their variables.
  window->display();
  EXPECT_TRUE(window->isChecked(SORTBOX));
  EXPECT_EQ(window->value(LETTERS), 3);
  EXPECT_TRUE(window->isChecked(LETTERC));
  EXPECT_TRUE(window->isChecked(CHECKITEM));
  EXPECT_EQ(window->text(COUNTER), "1234");
  EXPECT_EQ(window->text(FIELD2), "abc");
  // Only one range redisplayed.
  state.counter = 7;
  state.field2 = "xyz";
  // The range runs over control numbers 40 to 42. COUNTER is 50, so it goes on showing "1234"
  // although its variable is already 7.
  window->display(FIELD1, FIELD3);
  EXPECT_EQ(window->text(FIELD2), "xyz");
  EXPECT_EQ(window->text(COUNTER), "1234");
  EXPECT_TRUE(drain().empty());
}

// A field shown again shows its variable's text whatever the user left in it: typed (by the
// program's scripted input, or key by key with undo steps), marked, or nothing, with the
// variable changed meanwhile or not.
TEST_F(Windows, DisplayGivesAFieldItsVariablesTextWhateverTheUserLeftInIt) {
  // What the user does between two displays: nothing, text entered through the window's type(),
  // real key presses on the widget, or a marked part of the text.
  enum class Edit { None, Typed, Keys, Marked };
  struct Case {
    const char* shown;  // the variable when the field was last shown
    Edit edit;
    const char* typed;
    const char* now;  // the variable when shown again
  };
  // The rows where the new value equals what the user typed, such as "abc" plus "x" against
  // "abcx", matter most: the text is already right, so a display that only compared texts would
  // leave the cursor, the modified mark and the undo steps as the user left them.
  const Case cases[] = {
    {"abc", Edit::None, "", "abc"},     {"abc", Edit::None, "", "def"},
    {"abc", Edit::Typed, "xyz", "abc"}, {"abc", Edit::Typed, "xyz", "def"},
    {"abc", Edit::Typed, "def", "def"}, {"abc", Edit::Keys, "x", "abc"},
    {"abc", Edit::Keys, "x", "abcx"},   {"abc", Edit::Marked, "", "abc"},
  };
  auto* edit = qobject_cast<QLineEdit*>(window->widget(FIELD2));
  ASSERT_NE(edit, nullptr);
  for (const Case& test : cases) {
    const std::string what = std::string(test.shown) + " / " + test.typed + " / " + test.now;
    state.field2 = test.shown;
    window->display();
    switch (test.edit) {
    case Edit::None: break;
    case Edit::Typed: window->type(FIELD2, QString::fromLatin1(test.typed)); break;
    case Edit::Keys:
      // Qt gives a widget keyboard focus only inside the active window, so the window is activated
      // before setFocus().
      QApplication::setActiveWindow(window->widget());
      edit->setFocus();
      // With the cursor at the end the keys append, which the check after the switch relies on:
      // "abc" and "x" must give "abcx".
      edit->setCursorPosition(edit->text().size());
      QTest::keyClicks(edit, QString::fromLatin1(test.typed));
      break;
    case Edit::Marked: window->selectText(FIELD2, 1, 2); break;
    }
    if (test.edit == Edit::Keys)
      ASSERT_EQ(edit->text(), QString::fromLatin1(test.shown) + test.typed);
    // The edit's events are taken before the new value is stored. Whatever they write into field2
    // is then replaced by test.now, and the final check for an empty queue sees only events that
    // displaying raised.
    drain();
    state.field2 = test.now;
    window->display();
    EXPECT_EQ(edit->text(), QString::fromLatin1(test.now)) << what;
    EXPECT_EQ(edit->cursorPosition(), 0) << what;
    EXPECT_FALSE(edit->hasSelectedText()) << what;
    EXPECT_FALSE(edit->isModified()) << what;
    EXPECT_FALSE(edit->isUndoAvailable()) << what;  // the user's steps end with the display
  }
  EXPECT_TRUE(drain().empty());
}

// The same for a drop-down list that takes typing: its field shows the variable's text, no item
// chosen, whether the user typed in it, marked a part, picked an item, or did nothing.
TEST(WindowCombos, DisplayGivesAComboItsVariablesTextWhateverTheUserLeftInIt) {
  // As for a plain field, with one more case: Picked takes an item from the drop-down list.
  enum class Edit { None, Typed, Keys, Marked, Picked };
  struct Case {
    const char* shown;
    Edit edit;
    const char* typed;
    const char* now;
  };
  // The list holds "Drama" and "Western", and a pick always takes the second. So "Western" picked
  // over "Western" changes no text, and "Noir" with "Western" picked is the case where the
  // variable catches up with the pick. In both, the display must still drop the chosen item. The
  // rows with empty text check that a blank variable empties the field.
  const Case cases[] = {
    {"Drama", Edit::None, "", "Drama"},       {"Drama", Edit::None, "", "Western"},
    {"Drama", Edit::None, "", ""},            {"", Edit::None, "", ""},
    {"Drama", Edit::Typed, "Noir", "Drama"},  {"Drama", Edit::Typed, "Noir", "Noir"},
    {"Drama", Edit::Keys, "x", "Drama"},      {"Drama", Edit::Keys, "x", "Dramax"},
    {"Drama", Edit::Marked, "", "Drama"},     {"Drama", Edit::Picked, "", "Drama"},
    {"Western", Edit::Picked, "", "Western"}, {"Noir", Edit::Picked, "", "Western"},
  };
  // The variable and the list's rows are declared before the window, because it refers to both for
  // as long as it lives.
  frame::String<10> category;
  std::vector<QString> categories{"Drama", "Western"};
  rt::Window window(rt::Layout{
    .caption = "Combo",
    .at = {-1, -1, 200, 60},
    .controls = {{.kind = Kind::Combo,
                  .number = 1,
                  .at = {5, 5, 80, 12},
                  .use = rt::bind(category),
                  .from = rt::listOf(categories, [](const QString& s) { return s; })},
                 {.kind = Kind::Button, .number = 2, .text = "&OK", .at = {5, 25, 40, 14}}}});
  window.open();
  auto* box = qobject_cast<QComboBox*>(window.widget(1));
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isEditable());
  QLineEdit* edit = box->lineEdit();
  ASSERT_NE(edit, nullptr);
  for (const Case& test : cases) {
    const std::string what = std::string(test.shown) + " / " + test.typed + " / " + test.now;
    category = test.shown;
    window.display();
    // Each case starts from what the one before left behind, so this also checks that the display
    // cleared the previous edit or pick.
    ASSERT_EQ(edit->text(), QString::fromLatin1(test.shown)) << what;
    switch (test.edit) {
    case Edit::None: break;
    case Edit::Typed: window.type(1, QString::fromLatin1(test.typed)); break;
    case Edit::Keys:
      QApplication::setActiveWindow(window.widget());
      edit->setFocus();
      edit->setCursorPosition(edit->text().size());
      QTest::keyClicks(edit, QString::fromLatin1(test.typed));
      ASSERT_EQ(edit->text(), QString::fromLatin1(test.shown) + test.typed) << what;
      break;
    case Edit::Marked: window.selectText(1, 1, 2); break;
    // Set on the Qt box directly; index 1 counts from zero and is "Western".
    case Edit::Picked: box->setCurrentIndex(1); break;
    }
    category = test.now;
    // The spy is made after the user's edit and just before the display, so it counts only the
    // changes the display makes to the text.
    QSignalSpy texts(edit, &QLineEdit::textChanged);
    window.display();
    EXPECT_EQ(edit->text(), QString::fromLatin1(test.now)) << what;
    // A new text in a box left as it was shown is set once, not cleared first.
    if (test.edit == Edit::None && std::string(test.now) != test.shown) {
      // Clearing first would show up as two signals, an empty text and then the new one. The count
      // is asserted because the next line reads the first signal and needs one to exist.
      ASSERT_EQ(texts.count(), 1) << what;
      EXPECT_EQ(texts.at(0).at(0).toString(), QString::fromLatin1(test.now)) << what;
    }
    // No item is chosen even when the text equals one: "Drama" is the first row, yet the index
    // stays -1 and not 0.
    EXPECT_EQ(box->currentIndex(), -1) << what;
    EXPECT_EQ(edit->cursorPosition(), 0) << what;
    EXPECT_FALSE(edit->hasSelectedText()) << what;
    EXPECT_FALSE(edit->isModified()) << what;
    EXPECT_FALSE(edit->isUndoAvailable()) << what;
  }
  window.close();
}

TEST_F(Windows, DisabledOrHiddenControlsTakeNoInput) {
  window->disable(OKBUTTON, CANCELBUTTON);
  EXPECT_FALSE(window->isEnabled(OKBUTTON));
  EXPECT_FALSE(window->isEnabled(CANCELBUTTON));
  // SORTBOX is 23, one past the end of the range 21 to 22, so a range that ran too far would be
  // caught here.
  EXPECT_TRUE(window->isEnabled(SORTBOX));
  window->press(OKBUTTON);
  // With one argument only that control is meant. A menu item follows the same calls as a button
  // although it is an action, not a widget.
  window->disable(OPENITEM);
  window->press(OPENITEM);
  EXPECT_TRUE(drain().empty());
  window->enable(OKBUTTON);
  window->press(OKBUTTON);
  // One event only: the press made while the button was disabled was dropped, not held back until
  // it was enabled.
  EXPECT_EQ(drain(), (Events{{Event::Accepted, OKBUTTON}}));

  // A range with equal ends is that single control.
  window->disable(SORTBOX, SORTBOX);
  window->choose(SORTBOX, 1);
  window->disable(CHECKITEM);
  window->choose(CHECKITEM, 1);
  window->disable(LIST);
  window->choose(LIST, 2);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(state.sortByStars, 0);
  EXPECT_EQ(state.checked, 0);
  // Rows count from 1, so 0 means that no row is selected: the choice of row 2 never reached the
  // list.
  EXPECT_EQ(window->selectedRow(LIST), 0);

  window->hide(FIELD1, FIELD3);
  for (int n : {FIELD1, FIELD2, FIELD3}) {
    EXPECT_TRUE(window->isHidden(n));
    EXPECT_FALSE(window->widget(n)->isVisible());
  }
  EXPECT_FALSE(window->isHidden(COUNTER));
  // Showing one control out of a hidden range leaves its neighbours hidden, so each control keeps
  // a flag of its own.
  window->unhide(FIELD2);
  EXPECT_TRUE(window->isHidden(FIELD1));
  EXPECT_FALSE(window->isHidden(FIELD2));
  EXPECT_TRUE(window->widget(FIELD2)->isVisible());
  EXPECT_TRUE(window->isHidden(FIELD3));
}

// Enabling and disabling ranges in which some controls already are as asked, groups and
// sheets with the controls inside them: after every step each widget is enabled exactly when
// the window says its control is.
TEST_F(Windows, EveryWidgetFollowsItsControlsEnablingThroughOverlappingRanges) {
  // A last of 0 stands for the control in first alone.
  struct Step {
    bool enable;
    int first, last;
  };
  // Each step starts from the state the earlier ones left. Disabling OTHERTAB to ONOTHERTAB covers
  // 11 to 43 and so takes in the list, buttons, radios and fields; enabling SHEET to LIST
  // afterwards covers only 10 to 20, and the control on the tab, number 43, stays off until FIELD3
  // to ONOTHERTAB is enabled. The last step spans 1 to 50, every number in the layout.
  const Step steps[] = {
    {false, OKBUTTON, 0},         {false, OKBUTTON, CANCELBUTTON}, {false, OKBUTTON, SORTBOX},
    {true, CANCELBUTTON, 0},      {true, OKBUTTON, SORTBOX},       {false, LETTERB, 0},
    {false, LETTERS, 0},          {false, LETTERA, LETTERC},       {true, LETTERS, 0},
    {true, LETTERA, LETTERC},     {false, SHEET, 0},               {false, OTHERTAB, ONOTHERTAB},
    {true, SHEET, LIST},          {false, FIELD2, FIELD3},         {false, FIELD1, FIELD3},
    {true, FIELD3, ONOTHERTAB},   {false, OPENITEM, CHECKITEM},    {true, OPENITEM, 0},
    {true, FILEMENU, COUNTER},
  };
  // Menu items are stepped on but not compared, since they are actions and have no widget to ask.
  const int widgets[] = {LIST,    OKBUTTON, CANCELBUTTON, SORTBOX, LETTERA,   LETTERB,
                         LETTERC, FIELD1,   FIELD2,       FIELD3,  ONOTHERTAB};
  int n = 0;
  for (const Step& step : steps) {
    if (step.enable)
      window->enable(step.first, step.last);
    else
      window->disable(step.first, step.last);
    ++n;
    // This compares the widget with the window's own answer, not with a fixed expectation, so it
    // finds the two drifting apart; the loop after the steps supplies the fixed result.
    for (int c : widgets)
      EXPECT_EQ(window->widget(c)->isEnabled(), window->isEnabled(c)) << "step " << n << ", " << c;
  }
  // The last step enabled every control again.
  for (int c : widgets) EXPECT_TRUE(window->widget(c)->isEnabled()) << c;
  EXPECT_TRUE(drain().empty());
}

TEST_F(Windows, AnOptionGroupCarriesItsRadiosWithIt) {
  // Only number 30 is named. The radios, 31 to 33, follow because LETTERS is their parent.
  window->disable(LETTERS);
  for (int n : {LETTERA, LETTERB, LETTERC}) EXPECT_FALSE(window->widget(n)->isEnabled());
  // Choosing goes through the group, so the group's own disabled state has to stop it.
  window->choose(LETTERS, 1);
  EXPECT_TRUE(drain().empty());
  window->enable(LETTERS);
  window->hide(LETTERS);
  for (int n : {LETTERA, LETTERB, LETTERC}) EXPECT_TRUE(window->isHidden(n));
  window->unhide(LETTERS);
  EXPECT_FALSE(window->isHidden(LETTERB));
}

TEST_F(Windows, SheetTabsShowTheirOwnControls) {
  // Nothing hid this control: isHidden() is also true for one that lies on a tab not shown.
  EXPECT_TRUE(window->isHidden(ONOTHERTAB));
  window->choose(SHEET, 2);
  EXPECT_EQ(drain(), (Events{{Event::NewSelection, SHEET}}));
  // The variable counts tabs from 1, while the Qt tab widget counts from 0. Tab 2 in the variable
  // is currentIndex() 1.
  EXPECT_EQ(state.sheet, 2);
  EXPECT_FALSE(window->isHidden(ONOTHERTAB));
  // Selecting a tab by program raises nothing but moves the variable.
  window->select(ALLTAB);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(state.sheet, 1);
  EXPECT_TRUE(window->isHidden(ONOTHERTAB));
  window->setText(OTHERTAB, "Drama");
  auto* tabs = qobject_cast<QTabWidget*>(window->widget(SHEET));
  EXPECT_EQ(tabs->tabText(1), "Drama");
}

// Disabling a tab or the whole sheet is the program's own change: the sheet keeps the tab it
// shows, its variable keeps its value, and no event comes of it.
TEST_F(Windows, DisablingTheSheetOrItsTabKeepsTheTabShown) {
  auto* tabs = qobject_cast<QTabWidget*>(window->widget(SHEET));
  // State::sheet starts at 0, so a tab is selected first to give the variable a definite value, 1,
  // that disabling could disturb.
  window->select(ALLTAB);
  window->disable(SHEET);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(state.sheet, 1);
  window->enable(SHEET);
  window->choose(SHEET, 2);
  EXPECT_EQ(drain(), (Events{{Event::NewSelection, SHEET}}));
  window->disable(OTHERTAB);
  EXPECT_TRUE(drain().empty());
  // Left to itself, Qt's tab bar moves to another tab when the current one is disabled. The sheet
  // has to hold its place, or the variable and the controls shown would change with no choice made
  // by the user.
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(state.sheet, 2);
  EXPECT_FALSE(window->isHidden(ONOTHERTAB));
  // A disabled tab takes no simulated click, as it takes no real one.
  window->choose(SHEET, 1);
  EXPECT_EQ(drain(), (Events{{Event::NewSelection, SHEET}}));
  window->choose(SHEET, 2);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(state.sheet, 1);
}

// Hiding the shown tab makes the sheet show another: its value follows the tab shown.
TEST_F(Windows, HidingTheShownTabMovesTheSheetsValueWithIt) {
  auto* tabs = qobject_cast<QTabWidget*>(window->widget(SHEET));
  window->choose(SHEET, 2);
  EXPECT_EQ(drain(), (Events{{Event::NewSelection, SHEET}}));
  window->hide(OTHERTAB);
  // The program hid the tab, so no event reports the move; code that depends on the sheet's value
  // has to read the variable again after hide().
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(state.sheet, 1);
  EXPECT_TRUE(window->isHidden(ONOTHERTAB));
}

// The window shows its variables again after every command, its sheet on the tab it was on:
// the controls' visibility is set again only when a control's flag or a sheet's tab changed
// since it was last set. (A widget hidden behind the window's back shows whether it was.)
TEST_F(Windows, TheControlsVisibilityIsSetAgainOnlyWhenAFlagOrATabChanged) {
  // FIELD1 serves as the probe. It lies on no tab and no step hides it through the window, so its
  // flag always says visible; once hidden directly through Qt, it reappears only if the window
  // sets the visibility of its controls again.
  QWidget* field = window->widget(FIELD1);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible());
  // One action on the window, and whether it must set the visibility again.
  struct Step {
    const char* name;
    std::function<void()> change;
    bool setAgain;
  };
  // The order matters, as each step builds on the last. Displaying the sheet counts as a change
  // only the first time its variable says 2; repeating the display does not. Hiding FIELD2 changes
  // a flag, and the probe FIELD1 comes back with it, which shows that the setting covers more than
  // the control that changed.
  const Step steps[] = {
    {"the sheet displayed on its tab", [&] { window->display(SHEET); }, false},
    {"the whole window displayed", [&] { window->display(); }, false},
    {"the sheet's variable on another tab, displayed",
     [&] {
       state.sheet = 2;
       window->display(SHEET);
     },
     true},
    {"the sheet displayed on that tab again", [&] { window->display(SHEET); }, false},
    {"another control hidden", [&] { window->hide(FIELD2); }, true},
    {"the window displayed after that", [&] { window->display(); }, false},
    {"a tab chosen", [&] {
       // The choice raises an event, which is taken within the step so that its effects, including
       // any display, fall before the probe is read.
       window->choose(SHEET, 1);
       drain();
     },
     true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    field->hide();
    step.change();
    EXPECT_EQ(field->isVisible(), step.setAgain);
    // Puts the probe back for the next step, also when the window rightly left it hidden.
    field->show();
  }
  EXPECT_TRUE(window->isHidden(FIELD2));
  EXPECT_EQ(state.sheet, 1);
  EXPECT_TRUE(window->isHidden(ONOTHERTAB));
}

TEST_F(Windows, TabsAndImagesAreMadeAndDestroyedAtRunTime) {
  auto* tabs = qobject_cast<QTabWidget*>(window->widget(SHEET));
  // The new tabs get the numbers 13 to 15 and go after the two from the layout, which makes five.
  for (int k = 0; k < 3; ++k)
    window->create({.kind = Kind::Tab,
                    .number = 13 + k,
                    .text = QStringLiteral("Tab %1").arg(k),
                    .parent = SHEET});
  EXPECT_EQ(tabs->count(), 5);
  EXPECT_EQ(window->text(14), "Tab 1");
  window->create({.kind = Kind::Box, .number = 104, .at = {1, 1, 40, 50}});
  window->create({.kind = Kind::Image, .number = 204, .at = {1, 1, 40, 50}});
  EXPECT_TRUE(window->exists(104));
  EXPECT_EQ(window->position(204), (rt::Rect{1, 1, 40, 50}));
  // Number 15 is the fifth tab, so the sheet's variable becomes 5.
  window->select(15);
  EXPECT_EQ(state.sheet, 5);
  // The tab being shown is among those destroyed, so the sheet must settle on one that remains.
  window->destroy(13, 15);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(state.sheet, tabs->currentIndex() + 1);  // the sheet's value follows the removal
  EXPECT_FALSE(window->exists(14));
  // The range holds just two controls, 104 and 204. Numbers with no control behind them are passed
  // over.
  window->destroy(104, 404);
  EXPECT_FALSE(window->exists(104));
  EXPECT_FALSE(window->exists(204));
  EXPECT_TRUE(window->exists(LIST));
  // A container goes with what lies inside it.
  window->destroy(SHEET);
  for (int n : {SHEET, ALLTAB, OTHERTAB, ONOTHERTAB}) EXPECT_FALSE(window->exists(n)) << n;
  window->destroy(LETTERS);
  EXPECT_FALSE(window->exists(LETTERB));
  window->destroy(FILEMENU);
  EXPECT_FALSE(window->exists(OPENITEM));
  // The Qt action must be gone as well, not only the window's record of it, or its shortcut could
  // still fire.
  EXPECT_EQ(window->widget()->findChild<QAction*>("c2"), nullptr);
  window->display();  // nothing left dangling
  // This range names destroyed controls along with living ones; the dead numbers must be skipped
  // without touching their former widgets.
  window->hide(1, 100);
  window->unhide(1, 100);
  EXPECT_TRUE(window->exists(LIST));
}

TEST_F(Windows, ListSelectionAndAlertKeys) {
  // choose() acts as the user would and raises an event, in contrast to selectRow() below.
  window->choose(LIST, 3);
  EXPECT_EQ(drain(), (Events{{Event::NewSelection, LIST}}));
  EXPECT_EQ(window->selectedRow(LIST), 3);
  EXPECT_EQ(window->text(LIST), "Row 3");
  window->selectRow(LIST, 5);  // the program's own selection raises nothing
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(window->selectedRow(LIST), 5);

  // Insert and Delete are alerted on the list: they arrive as AlertKey with the key code.
  auto* view = qobject_cast<QAbstractItemView*>(window->widget(LIST));
  // The alert keys are sent to the list itself, so it must hold the focus in an active window; the
  // assertion stops the test if the desktop did not grant it.
  QApplication::setActiveWindow(window->widget());
  view->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), view);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(drain(), (Events{{Event::AlertKey, LIST}}));
  // drain() has already taken its marker event by now, so the key code is still that of the last
  // key and not reset by later events.
  EXPECT_EQ(rt::keyCode(), rt::Key::Delete);
  QTest::keyClick(view, Qt::Key_Insert);
  EXPECT_EQ(drain(), (Events{{Event::AlertKey, LIST}}));
  EXPECT_EQ(rt::keyCode(), rt::Key::Insert);
  EXPECT_EQ(window->selectedRow(LIST), 5);  // the alerted key did not move the list
}

TEST_F(Windows, EnterInAFieldTakesTheEditAndPressesTheDefaultButton) {
  auto* edit = window->widget(FIELD1);
  QApplication::setActiveWindow(window->widget());
  edit->setFocus();
  QTest::keyClicks(edit, "Heat");
  QTest::keyClick(edit, Qt::Key_Return);
  // The field comes first, so a procedure handling OKBUTTON finds the typed text already in its
  // variable. OKBUTTON is pressed because the layout gives it the Default flag.
  EXPECT_EQ(drain(), (Events{{Event::Accepted, FIELD1}, {Event::Accepted, OKBUTTON}}));
  EXPECT_EQ(state.field1.trimmed(), "Heat");
}

// A menu key that an entry also uses for its own editing (Ctrl+Z undoes typing) is the menu's.
TEST(WindowKeys, MenuKeysComeBeforeAnEntrysOwnUseOfThem) {
  frame::String<10> text;
  rt::Window window(
    rt::Layout{.caption = "Keys",
               .at = {-1, -1, 120, 60},
               .controls = {
                 {.kind = Kind::Menu, .number = 1, .text = "&Film"},
                 {.kind = Kind::Item, .number = 2, .text = "&Undo", .parent = 1, .key = "Ctrl+Z"},
                 {.kind = Kind::Entry, .number = 3, .at = {5, 5, 80, 12}, .use = rt::bind(text)},
               }});
  window.open();
  // This test has no fixture, so it takes the OpenWindow event itself.
  ASSERT_TRUE(acceptOwn(window));
  ASSERT_EQ(window.event(), Event::OpenWindow);
  auto* edit = qobject_cast<QLineEdit*>(window.widget(3));
  QApplication::setActiveWindow(window.widget());
  edit->setFocus();
  QTest::keyClicks(edit, "Heat");
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  // Had the entry handled the key, its undo would have removed typed text. "Heat" left whole shows
  // that the menu took it.
  EXPECT_EQ(edit->text(), "Heat");
  std::vector<int> accepted;
  // The same marker as in drain(), which belongs to the fixture and serves only its window.
  window.post(Event::Resized, -1);
  while (acceptOwn(window) && !(window.event() == Event::Resized && window.control() == -1))
    if (window.event() == Event::Accepted) accepted.push_back(window.control());
  // Only the item's presence is checked, so an Accepted from the entry beside it does not matter.
  EXPECT_NE(std::find(accepted.begin(), accepted.end(), 2), accepted.end());
  // A disabled item leaves the key to the entry.
  window.disable(2);
  QTest::keyClicks(edit, "s");
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  // "s" made the text "Heats", and the entry's own undo took back just that letter. Without the
  // undo it would still read "Heats".
  EXPECT_EQ(edit->text(), "Heat");
  window.close();
}

TEST_F(Windows, PressingAButtonFinishesTheEditInProgressFirst) {
  auto* edit = qobject_cast<QLineEdit*>(window->widget(FIELD2));
  QApplication::setActiveWindow(window->widget());
  edit->setFocus();
  QTest::keyClicks(edit, "Ran");
  // The press comes while FIELD2 still has the focus and its text has not reached the variable.
  // The edit is completed first, so its Accepted stands ahead of the button's.
  window->press(CANCELBUTTON);
  EXPECT_EQ(drain(), (Events{{Event::Accepted, FIELD2}, {Event::Accepted, CANCELBUTTON}}));
  EXPECT_EQ(state.field2.trimmed(), "Ran");
}

// A tab or an icon radio takes no focus when clicked, so the edit in progress must end before
// the choice arrives: the procedure acting on the choice sees the typed text in its variable.
TEST_F(Windows, ChoosingATabOrARadioFinishesTheEditInProgressFirst) {
  auto* edit = qobject_cast<QLineEdit*>(window->widget(FIELD1));
  QApplication::setActiveWindow(window->widget());
  edit->setFocus();
  QTest::keyClicks(edit, "Heat");
  // choose() has to end the edit itself here, since no change of focus will do it. FIELD1 is not
  // on the sheet, so this holds for a field anywhere in the window.
  window->choose(SHEET, 2);
  EXPECT_EQ(drain(), (Events{{Event::Accepted, FIELD1}, {Event::NewSelection, SHEET}}));
  EXPECT_EQ(state.field1.trimmed(), "Heat");

  edit = qobject_cast<QLineEdit*>(window->widget(FIELD3));
  edit->setFocus();
  QTest::keyClicks(edit, "Ran");
  // The same with a radio group, which reports Accepted where a sheet reports NewSelection.
  window->choose(LETTERS, 2);
  EXPECT_EQ(drain(), (Events{{Event::Accepted, FIELD3}, {Event::Accepted, LETTERS}}));
  EXPECT_EQ(state.field3.trimmed(), "Ran");
  EXPECT_EQ(state.letter, 2);
}

TEST_F(Windows, ThePromptMnemonicLeadsToTheNextControl) {
  // The prompt has no number in the layout, so it can only be found by its text, mnemonic mark
  // included.
  const auto labels = window->widget()->findChildren<QLabel*>();
  const QLabel* prompt = nullptr;
  for (const QLabel* l : labels)
    if (l->text() == "&Name:") prompt = l;
  ASSERT_NE(prompt, nullptr);
  // A QLabel passes its mnemonic on to its buddy. FIELD1 is the control listed right after the
  // prompt in the layout, so moving a control between the two would change where Alt+N leads.
  EXPECT_EQ(prompt->buddy(), window->widget(FIELD1));
}

TEST_F(Windows, TheCloseBoxAsksAndTheNextAcceptCloses) {
  window->widget()->close();  // the close box
  // Qt's close() does not close the window here; it only puts CloseWindow in the queue.
  EXPECT_TRUE(window->isOpen());
  ASSERT_TRUE(acceptOwn(*window));
  EXPECT_EQ(window->event(), Event::CloseWindow);
  // Without this call the next accept() would close the window, as it does after the second
  // CloseWindow below.
  window->cancelClose();  // the procedure may refuse
  window->post(Event::CloseWindow);
  ASSERT_TRUE(acceptOwn(*window));
  EXPECT_EQ(window->event(), Event::CloseWindow);
  EXPECT_FALSE(window->accept());
  EXPECT_FALSE(window->isOpen());
  // Closing gives up the Qt widget, so pointers fetched from widget() earlier must not be used
  // after it.
  EXPECT_EQ(window->widget(), nullptr);
  // On a closed window accept() returns false at once instead of waiting for an event that cannot
  // come.
  EXPECT_FALSE(window->accept());
}

TEST_F(Windows, EscapeClosesADialogButNotAWindowWithMenus) {
  auto* edit = window->widget(FIELD1);
  QApplication::setActiveWindow(window->widget());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(drain().empty());  // this window has a menu bar

  // This layout has no menu, and that is the difference that lets Escape close it. The fixture's
  // window stays open beneath it.
  rt::Window dialog(
    rt::Layout{.caption = "Choose Pages to Print",
               .at = {-1, -1, 150, 130},
               .controls = {{.kind = Kind::Entry, .number = 3, .at = {80, 66, 40, 12}}}});
  dialog.open();
  ASSERT_TRUE(acceptOwn(dialog));
  ASSERT_EQ(dialog.event(), Event::OpenWindow);
  QApplication::setActiveWindow(dialog.widget());
  dialog.widget(3)->setFocus();
  QTest::keyClick(dialog.widget(3), Qt::Key_Escape);
  ASSERT_TRUE(acceptOwn(dialog));
  EXPECT_EQ(dialog.event(), Event::CloseWindow);
  // Escape takes the same path as the close box: first the event, then the close on the next
  // accept().
  EXPECT_FALSE(dialog.accept());
}

TEST_F(Windows, MenusAndPropertiesAreFoundByNumberAndName) {
  // Actions carry the object name "c" followed by the control's number, so OPENITEM, number 2, is
  // "c2".
  auto* item = window->widget()->findChild<QAction*>("c2");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+O"));
  window->setText(OPENITEM, "Print Title List");
  EXPECT_EQ(item->text(), "Print Title List");
  EXPECT_EQ(window->text(OPENITEM), "Print Title List");
  window->setCaption("Reel Cabinet - Example.FLM");
  EXPECT_EQ(window->widget()->windowTitle(), "Reel Cabinet - Example.FLM");
  window->setPosition(OKBUTTON, {100, 150, 0, 0});
  // A width and height of 0 leave the size alone: the button moves to 100, 150 and keeps the 40 by
  // 14 of its layout.
  EXPECT_EQ(window->position(OKBUTTON), (rt::Rect{100, 150, 40, 14}));
  const rt::Rect client = window->geometry();
  // geometry() answers in the layout's dialog units, not pixels: 300 by 200 is what testLayout()
  // asks for. setSize() below takes the same units.
  EXPECT_EQ(client.width, 300);
  EXPECT_EQ(client.height, 200);
  window->setSize(150, 90);
  EXPECT_EQ(window->geometry().width, 150);
  EXPECT_EQ(window->geometry().height, 90);
}

TEST_F(Windows, ALinkIsUnderlinedInTheLinkColourUnderThePointingHand) {
  QWidget* button = window->widget(OKBUTTON);
  ASSERT_NE(button, nullptr);
  const QColor before = button->palette().color(button->foregroundRole());
  window->showAsLink(OKBUTTON);
  EXPECT_TRUE(button->font().underline());
  EXPECT_EQ(button->palette().color(button->foregroundRole()),
            button->palette().color(QPalette::Link));
  // If the normal text colour were the link colour, the comparison above would pass without
  // showAsLink() doing anything; this rules that out.
  EXPECT_NE(button->palette().color(button->foregroundRole()), before);
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
  // Other controls keep their looks; a control that does not exist is no fault.
  EXPECT_FALSE(window->widget(CANCELBUTTON)->font().underline());
  window->showAsLink(999);
}

TEST_F(Windows, NestedWindowsKeepTheirOwnQueues) {
  State inner;
  rt::Window dialog(rt::Layout{
    .caption = "Inner",
    .at = {-1, -1, 100, 50},
    .controls = {{.kind = Kind::Button, .number = 1, .text = "OK", .at = {5, 5, 40, 14}}}});
  // Posted to the outer window before the inner one opens, so it is pending during the whole inner
  // loop.
  window->post(Event::Accepted, OKBUTTON);  // waits for the outer loop
  dialog.open();
  // top() follows the nesting: the window opened last, and the outer one again once that is
  // closed.
  EXPECT_EQ(rt::Window::top(), &dialog);
  EXPECT_TRUE(dialog.widget()->isModal());
  ASSERT_TRUE(acceptOwn(dialog));
  EXPECT_EQ(dialog.event(), Event::OpenWindow);
  dialog.press(1);
  ASSERT_TRUE(acceptOwn(dialog));
  EXPECT_EQ(dialog.event(), Event::Accepted);
  dialog.close();
  EXPECT_EQ(rt::Window::top(), window.get());
  // The inner loop neither delivered nor dropped the outer window's event.
  EXPECT_EQ(drain(), (Events{{Event::Accepted, OKBUTTON}}));
}

TEST_F(Windows, TheTimerFiresThroughTheQueue) {
  window->setTimer(1);  // a hundredth of a second
  // Focus events may arrive before the tick and are passed over. The assertion inside the loop
  // stops the test if the window closes instead of ticking.
  do {
    ASSERT_TRUE(window->accept());  // waits in the event loop until the tick
  } while (window->event() == Event::GainFocus || window->event() == Event::LoseFocus);
  EXPECT_EQ(window->event(), Event::Timer);
  // An interval of 0 stops the timer, and timer() then reports 0.
  window->setTimer(0);
  EXPECT_EQ(window->timer(), 0);
}

}  // namespace
