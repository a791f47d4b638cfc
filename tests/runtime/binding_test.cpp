// Bindings: display copies variable -> control, an edit copies control -> variable, through the
// control's picture and the Windows-1252 boundary.

#include "frame/dates.h"
#include "frame/types.h"
#include "runtime/bind.h"
#include "runtime/text.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using rt::Event;
using rt::Kind;
using rt::Picture;

// Checks bindings from both ends: a test sets a field here and calls display() to see the
// control's text, or types into a control and looks at the field and the events raised. The
// fixture opens one window whose controls are bound to its own copy of these variables, and
// drain() runs the event loop so that a test can look at what an edit did. The TextBox tests make
// smaller windows of their own, send real key, paste and input method events, and call update() to
// bring the text into the variable. The last test calls the amount functions directly, with no
// window.
struct Variables {
  frame::String<20> title;
  // Seven digits, two of them after the point: 99999.99, held as 9999999 hundredths, is the most
  // it takes.
  frame::Decimal<7, 2> value;
  frame::String<30> dateLent;  // the day number as digits
  frame::LONG day = 0;
  frame::String<40> contents;
  frame::BYTE flag = 0;
  frame::SHORT count = 0;
};

// The numbers run on from 1, so VALUE is 2; the test of object names relies on that.
enum : int { TITLE = 1, VALUE, DATELENT, DAY, CONTENTS, COUNT, SHOWVALUE };

// The variables come by reference because the controls are bound to them, not to copies. VALUE and
// SHOWVALUE share one variable, and DATELENT and DAY share one picture over a string and a number,
// so tests can compare the two.
rt::Layout layoutFor(Variables& v) {
  return rt::Layout{
    .caption = "Bindings",
    .at = {-1, -1, 200, 120},
    .controls = {
      {.kind = Kind::Entry,
       .number = TITLE,
       .name = "TITLE",
       .at = {5, 5, 100, 12},
       .use = rt::bind(v.title)},
      {.kind = Kind::Entry,
       .number = VALUE,
       .at = {5, 20, 60, 12},
       .picture = Picture::Value,
       .use = rt::bind(v.value)},
      {.kind = Kind::Entry,
       .number = DATELENT,
       .at = {5, 35, 60, 12},
       .picture = Picture::Date,
       .use = rt::bind(v.dateLent)},
      {.kind = Kind::Entry,
       .number = DAY,
       .at = {5, 50, 60, 12},
       .picture = Picture::Date,
       .use = rt::bind(v.day)},
      {.kind = Kind::Text, .number = CONTENTS, .at = {110, 5, 80, 60}, .use = rt::bind(v.contents)},
      {.kind = Kind::Entry, .number = COUNT, .at = {5, 65, 60, 12}, .use = rt::bind(v.count)},
      {.kind = Kind::String,
       .number = SHOWVALUE,
       .at = {5, 80, 60, 12},
       .picture = Picture::Value,
       .use = rt::bind(v.value)},
    }};
}

class Bindings : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<rt::Window>(layoutFor(v));
    window->open();
    // The opening event is taken here, so that drain() later returns just what the test itself
    // caused.
    ASSERT_TRUE(window->accept());
    ASSERT_EQ(window->event(), Event::OpenWindow);
  }
  // The events an edit raised, up to the marker.
  std::vector<std::pair<Event, int>> drain() {
    // The marker queues behind the events already raised, so reaching it means that they have all
    // been read. A test that raised Resized itself would end the loop too early.
    window->post(Event::Resized);
    std::vector<std::pair<Event, int>> out;
    while (window->accept() && window->event() != Event::Resized)
      if (window->event() != Event::GainFocus &&
          window->event() != Event::LoseFocus)  // the desktop's, not ours
        out.emplace_back(window->event(), window->control());
    return out;
  }
  QString shown(int control) { return window->text(control); }

  // Declared before the window: members are destroyed in reverse order, so the window goes while
  // the variables it is bound to still exist.
  Variables v;
  std::unique_ptr<rt::Window> window;
};

TEST_F(Bindings, TextRoundTripsThroughTheCodePage) {
  v.title = "Caf\xE9 M\xFCller";  // Windows-1252 bytes
  window->display();
  EXPECT_EQ(shown(TITLE), QString::fromUtf8("Café Müller"));

  window->type(TITLE, QString::fromUtf8("Ça “va” — ok"));
  const auto events = drain();
  // Entering the field gives Selected, the changed text gives Accepted, in that order.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::make_pair(Event::Selected, int(TITLE)));
  EXPECT_EQ(events[1], std::make_pair(Event::Accepted, int(TITLE)));
  // Ç 0xC7, curly quotes 0x93/0x94, em dash 0x97, blank padded to 20 bytes.
  std::string expected =
    "\xC7"
    "a \x93va\x94 \x97 ok";
  // The literal is split after \xC7 because the letter a is a hex digit and would be read into the
  // escape. Its text is 12 bytes, so 8 blanks follow; view() includes them, where trimmed() would
  // not.
  expected.resize(20, ' ');
  EXPECT_EQ(v.title.view(), expected);
}

TEST_F(Bindings, TextOutsideTheCodePageIsRejectedAndTheVariableKept) {
  v.title = "Alien";
  window->display();
  window->type(TITLE, QString::fromUtf8("日本"));
  const auto events = drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(Event::Rejected, int(TITLE)));
  EXPECT_EQ(v.title.trimmed(), "Alien");
}

TEST_F(Bindings, AnEntryTakesNoMoreThanItsVariableHolds) {
  auto* edit = qobject_cast<QLineEdit*>(window->widget(TITLE));
  ASSERT_NE(edit, nullptr);
  // The layout gives no length: the limit comes from the String<20> bound to the entry.
  EXPECT_EQ(edit->maxLength(), 20);
  EXPECT_EQ(edit->objectName(), "TITLE");
  // A control given no name in the layout is called "c" and its number.
  EXPECT_EQ(window->widget(VALUE)->objectName(), "c2");
}

TEST_F(Bindings, ValuePictureShowsDollarsAndIsBlankWhenZero) {
  struct Case {
    std::int64_t hundredths;
    const char* text;
  };
  // The sign stands before the dollar, cents keep two digits, and thousands are not separated on
  // display, though typed commas are accepted.
  const Case cases[] = {
    {0, ""}, {1250, "$12.50"}, {5, "$0.05"}, {-300, "-$3.00"}, {9999999, "$99999.99"}};
  for (const Case& c : cases) {
    v.value.setScaled(c.hundredths);
    window->display();
    EXPECT_EQ(shown(VALUE), QString::fromLatin1(c.text)) << c.hundredths;
    EXPECT_EQ(shown(SHOWVALUE), QString::fromLatin1(c.text)) << c.hundredths;
  }
}

TEST_F(Bindings, ValuePictureTakesTypedAmounts) {
  struct Case {
    const char* typed;
    bool taken;
    std::int64_t hundredths;
    // Null for the refused amounts, whose branch below does not read it.
    const char* shownAfter;
  };
  // 12.345 is 1234.5 hundredths and rounds up to 1235. 100000 would be 10000000 hundredths, one
  // digit more than the variable has.
  const Case cases[] = {
    {"12.5", true, 1250, "$12.50"},
    {"$7", true, 700, "$7.00"},
    {" 1,234.56 ", true, 123456, "$1234.56"},
    {"-3", true, -300, "-$3.00"},
    {"", true, 0, ""},
    {"abc", false, 0, nullptr},
    {"100000", false, 0, nullptr},
    {"12.345", true, 1235, "$12.35"},
    {"12,5", false, 0, nullptr},  // a comma only between groups of three digits
    {",5", false, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from 42.00, an amount none of them types, so every accepted case is a real
    // change and a refused one must leave 4200 behind.
    v.value.setScaled(4200);
    window->display();
    window->type(VALUE, QString::fromLatin1(c.typed));
    const auto events = drain();
    ASSERT_FALSE(events.empty()) << c.typed;
    if (c.taken) {
      EXPECT_EQ(events.back().first, Event::Accepted) << c.typed;
      EXPECT_EQ(v.value.scaled(), c.hundredths) << c.typed;
      // There is no display() since the typing: the control itself has put the accepted amount
      // into its picture, "12.5" becoming "$12.50".
      EXPECT_EQ(shown(VALUE), QString::fromLatin1(c.shownAfter)) << c.typed;
    } else {
      EXPECT_EQ(events.back().first, Event::Rejected) << c.typed;
      EXPECT_EQ(v.value.scaled(), 4200) << c.typed;
    }
  }
}

TEST_F(Bindings, DatePictureStoresTheDayNumberAsDigitsOrAsANumber) {
  using namespace std::chrono;
  const frame::LONG july4 = frame::dayNumber(year{1999} / July / 4);
  v.dateLent = frame::digitsFromDayNumber(july4);
  v.day = july4;
  window->display();
  // The expected text comes from dateText(), as does the typed text below, so the test does not
  // fix how a date is written.
  EXPECT_EQ(shown(DATELENT), QString::fromStdString(frame::dateText(july4)));
  EXPECT_EQ(shown(DAY), shown(DATELENT));
  EXPECT_FALSE(shown(DATELENT).isEmpty());

  const QString typed = QString::fromStdString(frame::dateText(july4 + 10));
  window->type(DATELENT, typed);
  window->type(DAY, typed);
  drain();
  EXPECT_EQ(v.dateLent.trimmed(), frame::digitsFromDayNumber(july4 + 10));
  EXPECT_EQ(v.day, july4 + 10);

  // Not a date: rejected, both variables unchanged; blank: no date.
  window->type(DATELENT, QStringLiteral("13/45/99"));
  auto events = drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(Event::Rejected, int(DATELENT)));
  EXPECT_EQ(v.dateLent.trimmed(), frame::digitsFromDayNumber(july4 + 10));
  window->type(DAY, QString());
  drain();
  // Day number 0 means no date, and it shows as empty text.
  EXPECT_EQ(v.day, 0);
  window->display();
  EXPECT_EQ(shown(DAY), QString());
}

TEST_F(Bindings, NumbersOutOfTheirVariablesRangeAreRejected) {
  window->type(COUNT, QStringLiteral("32767"));
  drain();
  EXPECT_EQ(v.count, 32767);
  // One above the variable's highest value: refused, not wrapped round to a negative number.
  window->type(COUNT, QStringLiteral("32768"));
  const auto events = drain();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().first, Event::Rejected);
  EXPECT_EQ(v.count, 32767);
}

TEST_F(Bindings, TextBoxKeepsLineBreaksAsCarriageReturnLineFeed) {
  window->type(CONTENTS, QStringLiteral("one\ntwo"));
  drain();
  // The break is one character in the control but two bytes in the variable, so this text takes 8
  // of the 40 bytes.
  EXPECT_EQ(v.contents.trimmed(), "one\r\ntwo");
  window->display();
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(window->widget(CONTENTS))->toPlainText(), "one\ntwo");
}

TEST_F(Bindings, AnUnchangedEditRaisesNothingAndDisplayRaisesNothing) {
  v.title = "Alien";
  window->display();
  EXPECT_TRUE(drain().empty());
  window->type(TITLE, QStringLiteral("Alien"));
  const auto events = drain();
  ASSERT_EQ(events.size(), 1u);  // focus entered, no edit
  EXPECT_EQ(events[0].first, Event::Selected);
}

TEST(TextBox, TakesNoMoreThanItsVariableHolds) {
  frame::String<10> text;
  rt::Window window(rt::Layout{
    .caption = "Review",
    .at = {-1, -1, 100, 80},
    .controls = {{.kind = Kind::Text, .number = 2, .at = {5, 5, 90, 60}, .use = rt::bind(text)}}});
  window.open();
  auto* box = qobject_cast<QPlainTextEdit*>(window.widget(2));
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, "abcdefghi");
  QTest::keyClick(box, Qt::Key_Return);  // a line break takes two bytes: one is left
  EXPECT_EQ(box->toPlainText(), "abcdefghi");
  // The refused Return left its one byte free: j takes it, k and l find no room.
  QTest::keyClicks(box, "jkl");
  EXPECT_EQ(box->toPlainText(), "abcdefghij");
  box->clear();
  // With two-byte breaks this is 3+2+3+2+5 = 15 bytes, five more than fit, so "three" is dropped.
  QApplication::clipboard()->setText("one\ntwo\nthree");
  box->paste();  // cut to the room: "one" CR LF "two" CR LF = 10 bytes
  EXPECT_EQ(box->toPlainText(), "one\ntwo\n");
  // No events are read in this test, so the text is copied into the variable by an explicit
  // update().
  window.update(2);
  EXPECT_EQ(text.view(), std::string_view("one\r\ntwo\r\n", 10));
}

// Every way of typing keeps to the variable's room: a tab, and what an input method composes
// (accented letters often come so); the text is never longer than the variable keeps.
TEST(TextBox, ATabOrComposedTextTakesNoMoreThanTheRoomLeft) {
  frame::String<6> text;
  rt::Window window(rt::Layout{
    .caption = "Review",
    .at = {-1, -1, 100, 80},
    .controls = {{.kind = Kind::Text, .number = 2, .at = {5, 5, 90, 60}, .use = rt::bind(text)}}});
  window.open();
  auto* box = qobject_cast<QPlainTextEdit*>(window.widget(2));
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box, "abcd");
  QInputMethodEvent composed;
  // Committed text arrives without key presses, so a limit applied to keys alone would miss it.
  // Two bytes are left after "abcd", and each accented letter takes one.
  composed.setCommitString(QString::fromUtf8("éèê"));
  QCoreApplication::sendEvent(box, &composed);
  EXPECT_EQ(box->toPlainText(), QString::fromUtf8("abcdéè"));
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_EQ(box->toPlainText(), QString::fromUtf8("abcdéè"));
  window.update(2);
  // Six bytes fill the variable exactly; the room is counted in Windows-1252, not in UTF-8, where
  // these two letters would take four.
  EXPECT_EQ(text.view(), "abcd\xE9\xE8");
}

TEST(ValueText, FormsAndParsesAmounts) {
  EXPECT_EQ(rt::valueText(0), "");
  EXPECT_EQ(rt::valueText(1), "$0.01");
  EXPECT_EQ(rt::valueText(-1250), "-$12.50");
  // Blank text is an amount of zero, which differs from nullopt, the answer for text that is no
  // acceptable amount.
  EXPECT_EQ(rt::parseValueText("  "), 0);
  // A minus goes before the dollar sign, not after it, while a blank after the dollar sign is
  // allowed.
  EXPECT_EQ(rt::parseValueText("$-1"), std::nullopt);
  EXPECT_EQ(rt::parseValueText("--1"), std::nullopt);
  EXPECT_EQ(rt::parseValueText("$ 2.5"), 250);
  EXPECT_EQ(rt::parseValueText("99999.99"), 9999999);
  EXPECT_EQ(rt::parseValueText("100000.00"), std::nullopt);
}

}  // namespace
