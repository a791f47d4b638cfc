// The catalogue window: its menus and items, the report texts rebuilt from the captions, the
// command buttons and letter buttons, the commands that are not part of the program yet, and the
// switch to the large layout on a wide window.

#include "catalogue/catalog_window.h"
#include "example_catalogue_fixture.h"
#include "catalogue/small_windows.h"
#include "exchange/csv_windows.h"
#include "frame/dates.h"
#include "frame/program_state.h"
#include "layouts/catalog_layout.h"
#include "program/startup.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include "support/qt_temp_folder.h"
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using catalogue::CatalogWindow;
using W = CatalogWindow;

// A thin layer over the base fixture for tests that look at a started window without scripting a
// user. Tests in which the user presses, closes or resizes something build their own Responder
// instead, because the script has to be queued before the window runs.
class CatalogWindowTest : public cattest::ExampleCatalogueTest {
protected:
  // The catalogue window after its start-up, for inspection; closed afterwards.
  void afterStartup(const std::function<void(CatalogWindow&)>& check,
                    rt::Layout layout = layouts::catalogLayout()) {
    // The responder that withWindow hands over is dropped here, so a check sees just the window.
    // The layout parameter is a copy owned by this call and can be moved on. A caller may
    // therefore go on reading its own layout inside the check, as the size tests do when they
    // compare positions with the design.
    withWindow([&](CatalogWindow& window, rt::Responder&) { check(window); }, std::move(layout));
  }
};

// A layout of the window at a fixed client width (dialog units) that opens at that size.
rt::Layout layoutOfWidth(int width) {
  // The maximised flag has to be cleared along with setting the width. A window that opened
  // maximised would take its size from the screen, and the tests of the 429-unit limit would no
  // longer measure the width they ask for.
  rt::Layout layout = layouts::catalogLayout();
  layout.flags &= ~rt::Flag::Maximized;
  layout.at.width = width;
  return layout;
}

// The same at a fixed client width and height.
rt::Layout layoutOfSize(int width, int height) {
  // Going through layoutOfWidth keeps the clearing of the maximised flag in one place, so the
  // height given here is also the height at opening.
  rt::Layout layout = layoutOfWidth(width);
  layout.at.height = height;
  return layout;
}

// Menu actions are found by object name, the letter c followed by the item's number, so item 5 is
// the action "c5". The result is null when there is no such action, and callers must assert on it
// before using it.
QAction* actionOf(CatalogWindow& w, int item) {
  return w.window.widget()->findChild<QAction*>(QStringLiteral("c%1").arg(item));
}

// The menus as shown: for each menu of the bar, its item texts in order ("-" for a separator)
// with the accelerator after a tab where there is one.
std::map<QString, std::vector<QString>> menusShown(CatalogWindow& w) {
  // The map sorts the menus by their text, so their order along the bar is lost here; a test that
  // cares about it must read the bar itself. Two menus with the same text would also fall together
  // under one key.
  std::map<QString, std::vector<QString>> menus;
  const QMenuBar* bar = w.window.widget()->findChild<QMenuBar*>();
  // A window without a menu bar gives an empty map, which fails the caller's comparison with a
  // readable difference instead of a crash.
  if (bar == nullptr) return menus;
  for (QAction* top : bar->actions()) {
    // Taking the entry before looking for a menu creates the key in any case. A title on the bar
    // without a menu therefore appears with an empty list instead of vanishing from the result.
    std::vector<QString>& items = menus[top->text()];
    if (top->menu() == nullptr) continue;
    for (QAction* a : top->menu()->actions()) {
      if (a->isSeparator()) {
        items.push_back("-");
      } else {
        // The portable form spells a shortcut the same way on each platform, such as "Ctrl+Q",
        // where the native form may use symbols. The expected texts can then be fixed strings.
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        items.push_back(key.isEmpty() ? a->text() : a->text() + "\t" + key);
      }
    }
  }
  return menus;
}

TEST_F(CatalogWindowTest, MenusShowEveryItemWithItsTextAndAcceleratorAfterStartUp) {
  // The texts have the form that menusShown builds: the ampersand marking the access key is kept,
  // "-" stands for a separator, and a tab parts the text from the accelerator. "E&xit\tCtrl+Q" is
  // thus an item "E&xit" with its shortcut, and an item without a tab must have none.
  const std::map<QString, std::vector<QString>> expected{
    {"&File",
     {"&New ReelCabinet File...", "&Open ReelCabinet File ...", "&Save ReelCabinet File As ...",
      "-", "Convert To .CSV (comma-delimited) File...",
      "Convert From .CSV (comma-delimited) File...", "-", "E&xit\tCtrl+Q"}},
    {"&Film",
     {"&New\tCtrl+N", "Duplicate\tCtrl+M", "&Delete\tCtrl+D", "&Save\tCtrl+S", "&Undo\tCtrl+U", "-",
      "&Find\tCtrl+F"}},
    {"Graphics", {"View Graphic\tCtrl+I", "New Graphic\tCtrl+G"}},
    {"&Labels",
     {"Print Video Face (1.83\" x 3.06\")", "Print Video Spine (.67\" x 5.81\")", "-",
      "Print Address Labels (1\" x 2.63\")", "Print Business Cards (2\" x 3.5\")",
      "Print Diskette Labels (2.75\" x 2.75\")", "Print Note Cards (3.75\" x 5\")",
      "Print Return Address Labels (.5\" x 1.75\")", "Print File Folder Labels (.5\" x 3\")", "-",
      "Label Sheet Position..."}},
    // With the default captions: the report texts rebuilt from them.
    {"&Reports",
     {"Custom Report", "-", "Print Title List", "Print Sorted by Title - Short Report",
      "Print Sorted by Star1 - Short Report", "Print Sorted by Category - Short Report",
      "Print Sorted by Review - Short Report", "Print Sorted by Copyright Date - Short Report",
      "Print Sorted by Location - Short Report", "Print Sorted by Rating - Short Report",
      "Print Sorted by Producer - Short Report", "Print Sorted by Director - Short Report",
      "Print Sorted by Custom1 - Short Report", "Print Sorted by Custom2 - Short Report",
      "Print Sorted by Value - Totals Included", "Print Sorted by Title - All Fields Included",
      "Print Sorted by Title - Review Included", "Print Sorted by Lent to - Short Report",
      "Print Sorted by Date lent - Short Report"}},
    {"&Custom Fields", {"Set up Custom Field Names"}},
    {"&Help",
     {"How to Use ReelCabinet ...", "Search ReelCabinet Help...", "-",
      "&Go to Reel Cabinet Home Page...", "&Go to Brindlewood...", "-", "About ReelCabinet ..."}},
  };
  afterStartup([&](CatalogWindow& w) {
    const auto shown = menusShown(w);
    EXPECT_EQ(shown, expected);
    // The menus stand in the bar in the program's order.
    const QMenuBar* bar = w.window.widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The order is read from the bar's own actions because the comparison above went through a
    // sorted map and would pass with the menus in another order.
    QStringList order;
    for (QAction* top : bar->actions()) order << top->text();
    EXPECT_EQ(order, QStringList({"&File", "&Film", "Graphics", "&Labels", "&Reports",
                                  "&Custom Fields", "&Help"}));
  });
}

TEST_F(CatalogWindowTest, MenuItemsAreFoundByTheirNumbers) {
  const std::map<int, QString> items{
    {W::FILENEW, "&New ReelCabinet File..."},
    {W::FILEEXIT, "E&xit"},
    {W::FILMNEW, "&New"},
    {W::FILMFIND, "&Find"},
    {W::VIEWGRAPHICITEM, "View Graphic"},
    {W::NEWGRAPHICITEM, "New Graphic"},
    {W::LABELVIDEOFACE, "Print Video Face (1.83\" x 3.06\")"},
    {W::LABELFILEFOLDER, "Print File Folder Labels (.5\" x 3\")"},
    {W::CUSTOMREPORT, "Custom Report"},
    {W::REPORTTITLELIST, "Print Title List"},
    {W::REPORTBYTITLE, "Print Sorted by Title - Short Report"},
    {W::REPORTBYVALUE, "Print Sorted by Value - Totals Included"},
    {W::REPORTBYDATELENT, "Print Sorted by Date lent - Short Report"},
    {W::CUSTOMNAMESITEM, "Set up Custom Field Names"},
    {W::HOMEPAGE, "&Go to Reel Cabinet Home Page..."},
    {W::MAKERPAGE, "&Go to Brindlewood..."},
    {W::ABOUT, "About ReelCabinet ..."},
  };
  afterStartup([&](CatalogWindow& w) {
    for (const auto& [number, text] : items) {
      // Both the window's text for the number and the text of the Qt action are checked, so the
      // number, the object name and the visible item must agree. The assertion on the action ends
      // just this lambda, not the whole test, but it does keep a null pointer from being used
      // below.
      SCOPED_TRACE(number);
      EXPECT_EQ(w.window.text(number), text);
      QAction* action = actionOf(w, number);
      ASSERT_NE(action, nullptr);
      EXPECT_EQ(action->text(), text);
    }
    // Every number from 1 to 47 names a menu or an item of this window.
    for (int n = 1; n <= 47; ++n) EXPECT_TRUE(w.window.exists(n)) << n;
  });
}

TEST_F(CatalogWindowTest, ReportTextsAndEntryCaptionsFollowTheCaptionsInTheSettings) {
  writeSettings(
    "[field1]\r\nf1=Movie\r\n[field17]\r\nf17=Format\r\n[field8]\r\nf8=Price\r\n"
    "[field10]\r\nf10=Released (yr)\r\n");
  afterStartup([](CatalogWindow& w) {
    // One caption feeds several texts: "Movie" must turn up in the title list, the short report,
    // the report with all fields and the one with the review. A routine that rebuilt just one of
    // them would fail here.
    EXPECT_EQ(w.window.text(W::REPORTTITLELIST), "Print Movie List");
    EXPECT_EQ(w.window.text(W::REPORTBYTITLE), "Print Sorted by Movie - Short Report");
    EXPECT_EQ(w.window.text(W::REPORTALLFIELDS), "Print Sorted by Movie - All Fields Included");
    EXPECT_EQ(w.window.text(W::REPORTWITHREVIEW), "Print Sorted by Movie - Review Included");
    EXPECT_EQ(w.window.text(W::REPORTBYCUSTOM1), "Print Sorted by Format - Short Report");
    EXPECT_EQ(w.window.text(W::REPORTBYVALUE), "Print Sorted by Price - Totals Included");
    EXPECT_EQ(w.window.text(W::REPORTBYCOPYDATE), "Print Sorted by Released (yr) - Short Report");
    // Untouched captions keep their defaults.
    EXPECT_EQ(w.window.text(W::REPORTBYCUSTOM2), "Print Sorted by Custom2 - Short Report");
    // Beside an entry field the caption gets a colon, which the menu texts do not have. "Released
    // (yr)" shows that parentheses in a caption pass through unchanged.
    EXPECT_EQ(w.window.text(W::FC1PROMPT), "Movie:");
    EXPECT_EQ(w.window.text(W::FC17PROMPT), "Format:");
    EXPECT_EQ(w.window.text(W::FC10PROMPT), "Released (yr):");
    EXPECT_EQ(w.window.text(W::FC18PROMPT), "Custom2:");
  });
}

TEST_F(CatalogWindowTest, EighteenCaptionsStandBesideTheirFieldsWithTheDefaultTexts) {
  // caption control, its text, the field it labels, the field's kind
  struct Pair {
    int prompt;
    const char* text;
    int field;
    const char* fieldClass;
  };
  // The numbers of the captions do not run in order here, as FC6PROMPT follows FC3PROMPT, so
  // nothing may be worked out from a row's index. Each row names its caption and its field itself.
  const Pair pairs[] = {
    {W::FC1PROMPT, "Title:", W::MOV_TITLE, "QLineEdit"},
    {W::FC2PROMPT, "Category:", W::MOV_CATEGORY, "QComboBox"},
    {W::FC3PROMPT, "Star1:", W::MOV_STAR1, "QComboBox"},
    {W::FC6PROMPT, "Review:", W::MOV_REVIEW, "QLineEdit"},
    {W::FC4PROMPT, "Star2:", W::MOV_STAR2, "QComboBox"},
    {W::FC7PROMPT, "Length:", W::MOV_LENGTH, "QLineEdit"},
    {W::FC5PROMPT, "Star3:", W::MOV_STAR3, "QComboBox"},
    {W::FC8PROMPT, "Value:", W::MOV_VALUE, "QLineEdit"},
    {W::FC9PROMPT, "Location:", W::MOV_LOCATION, "QLineEdit"},
    {W::FC10PROMPT, "Copyright Date:", W::MOV_COPYDATE, "QLineEdit"},
    {W::FC11PROMPT, "Condition:", W::MOV_CONDITION, "QLineEdit"},
    {W::FC17PROMPT, "Custom1:", W::MOV_CUSTOM1, "QLineEdit"},
    {W::FC12PROMPT, "Producer:", W::MOV_PRODUCER, "QLineEdit"},
    {W::FC18PROMPT, "Custom2:", W::MOV_CUSTOM2, "QLineEdit"},
    {W::FC13PROMPT, "Director:", W::MOV_DIRECTOR, "QLineEdit"},
    {W::FC14PROMPT, "Rating:", W::MOV_RATING, "QLineEdit"},
    {W::FC15PROMPT, "Lent to:", W::MOV_LENTTO, "QLineEdit"},
    {W::FC16PROMPT, "Date lent:", W::MOV_DATELENT, "QLineEdit"},
  };
  afterStartup([&](CatalogWindow& w) {
    for (const Pair& p : pairs) {
      SCOPED_TRACE(p.text);
      EXPECT_EQ(w.window.text(p.prompt), p.text);
      const rt::Rect caption = w.window.position(p.prompt);
      const rt::Rect field = w.window.position(p.field);
      EXPECT_EQ(caption.y, field.y + 2);  // each caption 2 lower than its field
      EXPECT_LT(caption.x, field.x);      // and before it
      QWidget* widget = w.window.widget(p.field);
      ASSERT_NE(widget, nullptr);
      // The check accepts a class derived from the named one, so a field may be a specialised line
      // edit or combo box and still pass. The name printed on failure is that of the actual class.
      EXPECT_TRUE(widget->inherits(p.fieldClass)) << widget->metaObject()->className();
      EXPECT_TRUE(w.window.isEnabled(p.field));
    }
    // The sorted caption list leaves out the lent-to and date-lent captions.
    ASSERT_EQ(frame::FIELDQUEUE.records(), 16u);
    // Rows of this list count from 1, and find gives 0 when nothing matches. With the default
    // captions, 18 less the two lent ones leaves 16, which in alphabetical order run from
    // "Category" to "Value".
    EXPECT_EQ(frame::FIELDQUEUE.at(1).FIELD, "Category");
    EXPECT_EQ(frame::FIELDQUEUE.at(16).FIELD, "Value");
    EXPECT_EQ(frame::FIELDQUEUE.find(&frame::FieldRow::FIELD, "Lent to"), 0u);
  });
}

// The captions are on the window from the moment they are set, not only once the splash window
// has gone.
TEST_F(CatalogWindowTest, TheCaptionsAreShownWhileTheSplashWindowIsUp) {
  writeSettings("[field17]\r\nf17=Format\r\n");
  rt::Responder user;
  CatalogWindow window;
  QStringList whileSplash;
  // The script is queued before STARTUP because that call goes through the splash window before it
  // returns. This step stands ahead of the timer entry, so it runs while the splash is still up.
  // It reads the catalogue window through the capture and ignores the window it is handed.
  user.step([&](rt::Window&) {
    whileSplash << window.window.text(W::FC1PROMPT) << window.window.text(W::FC17PROMPT);
  });
  user.timer();
  window.STARTUP();
  // A step that never ran would leave the list of captions empty; this check tells that case apart
  // from captions that were missing.
  EXPECT_TRUE(user.scriptDone());
  EXPECT_EQ(whileSplash, QStringList({"Title:", "Format:"}));
  // This test starts the window by hand instead of through withWindow, so it must also close it
  // down itself.
  window.CLOSEDOWN();
}

TEST_F(CatalogWindowTest, TextFieldsTakeAsManyCharactersAsTheirRecordFields) {
  // The value and date-lent fields are not in this table. What they accept is decided by their
  // pictures, which have tests of their own below.
  const std::map<int, int> widths{
    {W::MOV_TITLE, 100},   {W::MOV_CATEGORY, 80},  {W::MOV_STAR1, 80},   {W::MOV_REVIEW, 15},
    {W::MOV_STAR2, 80},    {W::MOV_LENGTH, 25},    {W::MOV_STAR3, 80},   {W::MOV_LOCATION, 50},
    {W::MOV_COPYDATE, 50}, {W::MOV_CONDITION, 50}, {W::MOV_CUSTOM1, 50}, {W::MOV_PRODUCER, 80},
    {W::MOV_CUSTOM2, 50},  {W::MOV_DIRECTOR, 80},  {W::MOV_RATING, 10},  {W::MOV_LENTTO, 80},
  };
  afterStartup([&](CatalogWindow& w) {
    for (const auto& [field, width] : widths) {
      SCOPED_TRACE(field);
      QWidget* widget = w.window.widget(field);
      ASSERT_NE(widget, nullptr);
      // For a drop-down field the first cast gives null and the box's inner line edit takes its
      // place, since that is where the length limit sits. A box that cannot be typed into has no
      // line edit and fails the assertion.
      auto* edit = qobject_cast<QLineEdit*>(widget);
      if (auto* box = qobject_cast<QComboBox*>(widget)) edit = box->lineEdit();
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->maxLength(), width);
    }
    // Typing more than the field holds keeps what fits.
    w.window.type(W::MOV_RATING, "PG-13 (United States)");
    // The rating holds ten characters: "PG-13" makes five, the space and the parenthesis seven,
    // and "Uni" fills it up. The rest of the text is dropped, while the part that fits still
    // reaches the record.
    EXPECT_EQ(frame::MOV.RATING.str(), "PG-13 (Uni");
  });
}

TEST_F(CatalogWindowTest, EntryFieldsEditTheRecordBufferThroughTheirPictures) {
  afterStartup([](CatalogWindow& w) {
    // The value is kept as a whole number of hundredths, so 1250 is 12.50. Data moves two ways in
    // this test: display() brings a changed record to the screen, while type() writes from the
    // field into the record with no further call.
    frame::MOV.VALUE = frame::Decimal<7, 2>::fromScaled(1250);
    frame::MOV.TITLE = "Casablanca";
    w.window.display();
    EXPECT_EQ(w.window.text(W::MOV_VALUE), "$12.50");
    EXPECT_EQ(w.window.text(W::MOV_TITLE), "Casablanca");
    w.window.type(W::MOV_TITLE, "The Third Man");
    EXPECT_EQ(frame::MOV.TITLE, "The Third Man");
    w.window.type(W::MOV_VALUE, "7.5");
    EXPECT_EQ(frame::MOV.VALUE.scaled(), 750);
    // More than the record's value holds (five digits before the point) is refused.
    w.window.type(W::MOV_VALUE, "123456.00");
    // Seven digits with two after the point leave five before it, and 123456 has six. The refused
    // entry leaves the earlier 7.50 in the record; it is neither cut to fit nor set to zero.
    EXPECT_EQ(frame::MOV.VALUE.scaled(), 750);
    // A value of zero shows blank, and a cleared field is zero.
    w.window.type(W::MOV_VALUE, "");
    EXPECT_EQ(frame::MOV.VALUE.scaled(), 0);
    w.window.display();
    EXPECT_EQ(w.window.text(W::MOV_VALUE), "");
  });
}

TEST_F(CatalogWindowTest, ListAndDropDownsShowTheWorkingListsAndTheCountItsVariable) {
  afterStartup([](CatalogWindow& w) {
    frame::ALLQUEUE.free();  // instead of the example catalogue's
    frame::CATEGORYQUEUE.free();
    frame::STARQUEUE.free();
    for (const char* key : {"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)"}) {
      // A row is added in two steps: the shared row buffer is filled, then addSorted puts it into
      // the list in the order of the given field. The buffers and lists are program-wide state,
      // which is why the lists are emptied first; rows of the example catalogue would upset the
      // counts below.
      frame::ALL.TITLEKEY = key;
      frame::ALLQUEUE.addSorted(&frame::AllRow::TITLEKEY);
    }
    for (const char* category : {"Drama", "Science Fiction"}) {
      frame::CAT.CATEGORY = category;
      frame::CATEGORYQUEUE.addSorted(&frame::CategoryRow::CATEGORY);
    }
    for (const char* star : {"Ian Holm", "Jonathan Pryce", "Sigourney Weaver"}) {
      frame::STARQ.STAR = star;
      frame::STARQUEUE.addSorted(&frame::StarRow::STAR);
    }
    // The count on the window comes from this variable and not from the length of the list, so it
    // has to be set along with the two rows.
    frame::TOTALENTRIES = 2;
    w.window.display();
    QCoreApplication::processEvents();  // the drop-downs follow their lists from the event loop
    auto* list = qobject_cast<QAbstractItemView*>(w.window.widget(W::FILMLIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    // Qt's model counts rows from 0, unlike the program's own lists, so index 1 is the second
    // entry.
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Brazil (Jonathan Pryce)");
    EXPECT_EQ(w.window.text(W::TOTALENTRIES), "2");

    // A control that is not a combo box yields an empty list, so the comparison fails with the
    // texts printed and no null pointer is used.
    auto items = [&w](int combo) {
      QStringList texts;
      auto* box = qobject_cast<QComboBox*>(w.window.widget(combo));
      if (box == nullptr) return texts;
      for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
      return texts;
    };
    EXPECT_EQ(items(W::MOV_CATEGORY), QStringList({"Drama", "Science Fiction"}));
    // The three star fields are fed from one list, so a star added to it is offered in all of
    // them.
    for (int star : {W::MOV_STAR1, W::MOV_STAR2, W::MOV_STAR3})
      EXPECT_EQ(items(star), QStringList({"Ian Holm", "Jonathan Pryce", "Sigourney Weaver"}))
        << star;

    // The letter buttons and the sort box set their variables.
    w.window.choose(W::LETTER, 3);
    EXPECT_EQ(frame::LETTER, 3);
    w.window.choose(W::LISTBYSTARS, 1);
    EXPECT_EQ(frame::LISTBYSTARS, 1);
  });
}

TEST_F(CatalogWindowTest, DateLentShowsMonthDayYearAndStoresTheDayNumbersDigits) {
  afterStartup([](CatalogWindow& w) {
    using namespace std::chrono;
    const frame::LONG day = frame::dayNumber(year(1998) / March / 7);
    // The record keeps the date as text, the digits of a day number, and the window turns this
    // into month, day and two-digit year. Typing goes the reverse way: "12/25/99" must be stored
    // as the day number of 25 December 1999, so 99 is read as a year of the 1900s.
    frame::MOV.DATELENT = frame::digitsFromDayNumber(day);
    w.window.display();
    EXPECT_EQ(w.window.text(W::MOV_DATELENT), "03/07/98");
    w.window.type(W::MOV_DATELENT, "12/25/99");
    EXPECT_EQ(frame::MOV.DATELENT.str(),
              frame::digitsFromDayNumber(frame::dayNumber(year(1999) / December / 25)));
    // An entry lent on no date shows blank.
    frame::MOV.DATELENT = "";
    w.window.display();
    EXPECT_EQ(w.window.text(W::MOV_DATELENT), "");
  });
}

TEST_F(CatalogWindowTest, TheWindowTakesTheFilmPictureAsItsIcon) {
  afterStartup([](CatalogWindow& w) {
    const QIcon icon = w.window.widget()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage film(layouts::programPicture("film.bmp"));
    // Two images are equal in Qt when their formats agree as well as their pixels, so the icon's
    // image is first converted to the format of the picture. Asking for the picture's own size
    // avoids a scaled copy.
    const QImage shown = icon.pixmap(film.size()).toImage().convertToFormat(film.format());
    EXPECT_EQ(shown, film);
  });
}

TEST_F(CatalogWindowTest, CommandButtonsCarryIconsTipsAndCaptions) {
  struct Button {
    int number;
    const char* name;
    const char* tip;
    const char* caption;
  };
  // The rows must stay in the order of the caption numbers: the caption of row i is looked up as
  // NEWPROMPT + i, so DELETE, the third row, is checked against NEWPROMPT + 2. Moving a row alone
  // would compare a button with its neighbour's caption.
  const Button buttons[] = {
    {W::NEW, "NEW", "Add New Film", "ADD"},
    {W::DUPLICATE, "DUPLICATE", "Create Duplicate Film", "COPY"},
    {W::DELETE, "DELETE", "Delete Film", "DELETE"},
    {W::SAVE, "SAVE", "Save Film Contents", "SAVE"},
    {W::UNDO, "UNDO", "Undo Last Operation", "UNDO"},
    {W::FIND, "FIND", "Find Matching Films", "FIND"},
    {W::COMMENT, "COMMENT", "Comment on Film", "REVIEW"},
    {W::SONGS, "SONGS", "List Cast of Film", "CAST"},
  };
  afterStartup([&](CatalogWindow& w) {
    // Starting at -1 lets the first button stand at x = 0 and still pass the strict comparison
    // with its predecessor.
    int previousX = -1;
    int i = 0;
    for (const Button& b : buttons) {
      SCOPED_TRACE(b.name);
      auto* button = qobject_cast<QAbstractButton*>(w.window.widget(b.number));
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->objectName(), b.name);
      EXPECT_FALSE(button->icon().isNull());
      EXPECT_EQ(button->toolTip(), b.tip);
      EXPECT_EQ(w.window.text(W::NEWPROMPT + i), b.caption);
      const rt::Rect at = w.window.position(b.number);
      const rt::Rect caption = w.window.position(W::NEWPROMPT + i);
      EXPECT_GT(at.x, previousX);                 // a row, left to right
      EXPECT_GE(caption.y, at.y + at.height);     // each caption below its button
      // Taken together, this check and the next say that the middle of the button lies within the
      // width of the caption. The two need not be centred on each other.
      EXPECT_LE(caption.x, at.x + at.width / 2);  // and under it
      EXPECT_GE(caption.x + caption.width, at.x + at.width / 2);
      previousX = at.x;
      ++i;
    }
    EXPECT_EQ(w.window.text(W::IMAGEBUTTON), "View Graphic");
    EXPECT_EQ(w.window.widget(W::IMAGEBUTTON)->toolTip(), "View Full Size Image");
    EXPECT_EQ(w.window.text(W::ADDBUTTON), "Add Graphic");
    EXPECT_EQ(w.window.text(W::LISTBYSTARS), "Sort by Stars:");
    EXPECT_EQ(w.window.text(W::TOTMOV), "Total Movies:");
    EXPECT_EQ(w.window.text(W::ALL), "ALL");
  });
}

TEST_F(CatalogWindowTest, TwentySixLetterButtonsInOneRowBelowTheList) {
  afterStartup([](CatalogWindow& w) {
    const rt::Rect list = w.window.position(W::FILMLIST);
    std::set<QByteArray> icons;
    for (int i = 0; i < 26; ++i) {
      const int number = W::A + i;
      SCOPED_TRACE(number);
      auto* button = qobject_cast<QAbstractButton*>(w.window.widget(number));
      ASSERT_NE(button, nullptr);
      // The button for K is the exception in the naming: its object is called KA, although its
      // number follows the alphabet like the others.
      const QString name = i == 'K' - 'A' ? QStringLiteral("KA") : QString(QChar('A' + i));
      EXPECT_EQ(button->objectName(), name);
      ASSERT_FALSE(button->icon().isNull());
      const QImage image = button->icon().pixmap(16, 16).toImage();
      // The bytes are copied into the set, as the image they come from lives for one turn of the
      // loop. Two letters drawn with the same picture would collapse into one entry and leave
      // fewer than 26.
      icons.insert(
        QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
      const rt::Rect at = w.window.position(number);
      EXPECT_EQ(at.y, w.window.position(W::A).y);
      // The buttons stand 13 units apart, which puts Z at 13 * 25 = 325 units to the right of A.
      EXPECT_EQ(at.x, w.window.position(W::A).x + 13 * i);
      EXPECT_GT(at.y, list.y + list.height);
    }
    EXPECT_EQ(icons.size(), 26u);  // each letter its own icon
    EXPECT_EQ(W::KA, W::A + ('K' - 'A'));
    // With 26 consecutive numbers ending at 575, A is 550 and KA is 560. Loops from A to Z and
    // sums such as A + i depend on this run having no gaps.
    EXPECT_EQ(W::Z, 575);
  });
}

TEST_F(CatalogWindowTest, CommandsNotInTheProgramYetAreDisabled) {
  afterStartup([](CatalogWindow& w) {
    int disabled = 0;
    // A route with no routine stands for a command that is not built, except for the two selection
    // events, which may go without one. The loop demands that the controls of such a route be
    // disabled, and the count below must be 0, so adding a route without a routine fails this test
    // even if its control is disabled.
    for (const W::Route& route : W::routes()) {
      if (route.routine != nullptr || route.event == rt::Event::Selected ||
          route.event == rt::Event::NewSelection)
        continue;
      SCOPED_TRACE(route.control);
      EXPECT_FALSE(w.window.isEnabled(route.control));
      // A route may name a second control, such as the menu item that goes with a button; 0 means
      // that it has none.
      if (route.also != 0) { EXPECT_FALSE(w.window.isEnabled(route.also)); }
      ++disabled;
    }
    EXPECT_EQ(disabled, 0);  // every command of the window is built now
    for (int letter = W::A; letter <= W::Z; ++letter) EXPECT_TRUE(w.window.isEnabled(letter));
    // What the program can do already stays enabled.
    for (int live : {W::FILENEW, W::FILEOPEN, W::FILESAVEAS, W::LETTER, W::LISTBYSTARS, W::FILEEXIT, W::HELPCONTENTS, W::HELPSEARCH, W::HOMEPAGE, W::MAKERPAGE,
                     W::ABOUT, W::CUSTOMNAMESITEM, W::VIEWGRAPHICITEM, W::IMAGEBUTTON, W::FILETOCSV,
                     W::FILEFROMCSV, W::FILMLIST, W::SHEET, W::MOV_TITLE, W::MOV_DATELENT,
                     W::LABELADDRESS, W::LABELFILEFOLDER, W::LABELPOSITIONITEM,
                     W::FILMNEW, W::NEW, W::FILMDUPLICATE, W::DUPLICATE, W::FILMDELETE, W::DELETE,
                     W::FILMFIND, W::FIND, W::COMMENT, W::SONGS, W::NEWGRAPHICITEM, W::ADDBUTTON,
                     W::CUSTOMREPORT})
      EXPECT_TRUE(w.window.isEnabled(live)) << live;
    for (int report = W::REPORTTITLELIST; report <= W::REPORTBYDATELENT; ++report)
      EXPECT_TRUE(w.window.isEnabled(report)) << report;
    // The undo command is disabled at start-up in any case, and save until an entry is edited.
    EXPECT_FALSE(w.window.isEnabled(W::UNDO));
    EXPECT_FALSE(w.window.isEnabled(W::FILMUNDO));
    EXPECT_FALSE(w.window.isEnabled(W::SAVE));
    EXPECT_FALSE(w.window.isEnabled(W::FILMSAVE));
  });
}

TEST_F(CatalogWindowTest, DispatchSendsButtonsAndTheirMenuItemsToOneRoutine) {
  for (const auto& [item, button] :
       std::vector<std::pair<int, int>>{{W::FILMNEW, W::NEW},
                                        {W::FILMDUPLICATE, W::DUPLICATE},
                                        {W::FILMDELETE, W::DELETE},
                                        {W::FILMSAVE, W::SAVE},
                                        {W::FILMUNDO, W::UNDO},
                                        {W::FILMFIND, W::FIND},
                                        {W::VIEWGRAPHICITEM, W::IMAGEBUTTON},
                                        {W::NEWGRAPHICITEM, W::ADDBUTTON}}) {
    bool found = false;
    // The search does not stop at the first match: if several routes cover the item, each of them
    // must cover the button too. The flag catches an item with no route, for which the inner check
    // would never run.
    for (const W::Route& route : W::routes())
      if (route.covers(item)) {
        EXPECT_TRUE(route.covers(button)) << item;
        found = true;
      }
    EXPECT_TRUE(found) << item;
  }
  // Every menu item and every control of the window has a route.
  const rt::Layout layout = layouts::catalogLayout();
  // Here the layout is the source, so a newly added control is checked without touching this test.
  // Controls numbered 0 cannot be looked up, and the listed kinds are passed over. A kind not in
  // that list needs a route by default.
  for (const rt::Control& c : layout.controls) {
    if (c.number == 0 || c.kind == rt::Kind::Menu || c.kind == rt::Kind::Tab ||
        c.kind == rt::Kind::Prompt || c.kind == rt::Kind::String || c.kind == rt::Kind::Panel ||
        c.kind == rt::Kind::Image || c.kind == rt::Kind::Radio)
      continue;
    bool routed = false;
    for (const W::Route& route : W::routes()) routed = routed || route.covers(c.number);
    EXPECT_TRUE(routed) << c.number;
  }
  // A route is looked up by control and event together: the exit item has one for being accepted
  // and none for being selected.
  EXPECT_EQ(W::routeOf(W::FILEEXIT, rt::Event::Accepted) != nullptr, true);
  EXPECT_EQ(W::routeOf(W::FILEEXIT, rt::Event::Selected), nullptr);
}

TEST_F(CatalogWindowTest, ExitEndsTheWindowAndHelpItemsOpenTheHelpAndThePages) {
  // CATALOGWINDOW does not return until the window has ended, so the whole session is queued
  // first. The timer entry comes before the presses because the splash window has to go before the
  // menus can be used, and the exit comes last, as nothing queued behind it would be reached.
  rt::Responder user;
  user.timer();
  user.press(W::HELPCONTENTS);
  user.press(W::HELPSEARCH);
  user.press(W::HOMEPAGE);
  user.press(W::MAKERPAGE);
  user.press(W::FILEEXIT);
  catalogue::CATALOGWINDOW();
  EXPECT_TRUE(user.scriptDone());
  EXPECT_TRUE(user.idleCloses().isEmpty());  // Exit closed it, not the responder
  const auto help = user.shown(rt::Shown::What::Help);
  ASSERT_EQ(help.size(), 2u);
  // The help file "Film.hlp", or the page it stands on disk as beside the program (FILM.html):
  // first at its contents, then at its search.
  for (const rt::Shown& h : help) {
    const QFileInfo file(h.text);
    EXPECT_EQ(file.completeBaseName().toLower(), "film") << h.text.toStdString();
    EXPECT_TRUE(file.suffix().toLower() == "hlp" || file.suffix().toLower() == "html")
      << h.text.toStdString();
  }
  // The two help items open the same file and differ just in the recorded answer: 0 for the
  // contents, 1 for the search.
  EXPECT_EQ(help[0].text, help[1].text);
  EXPECT_EQ(help[0].answer, 0);
  EXPECT_EQ(help[1].answer, 1);
  const auto pages = user.shown(rt::Shown::What::WebPage);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].text, catalogue::homePageAddress());
  EXPECT_EQ(pages[1].text, catalogue::makerPageAddress());
}

TEST_F(CatalogWindowTest, TheConversionItemsAskForTheirFiles) {
  rt::Responder user;
  user.timer();
  // Two cancelled file dialogs are queued ahead of the presses, one for each conversion. Each item
  // must therefore stop after its first dialog, which leaves two recorded dialogs: the export asks
  // for a catalogue, the import for a CSV file.
  user.cancelFile();
  user.cancelFile();
  user.press(W::FILETOCSV);
  user.press(W::FILEFROMCSV);
  user.press(W::FILEEXIT);
  catalogue::CATALOGWINDOW();
  EXPECT_TRUE(user.scriptDone());
  EXPECT_TRUE(user.idleCloses().isEmpty());
  const auto dialogs = user.shown(rt::Shown::What::OpenFile);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_TRUE(dialogs[0].filter.contains("*.FLM", Qt::CaseInsensitive))
    << dialogs[0].filter.toStdString();
  EXPECT_TRUE(dialogs[1].filter.contains("*.CSV", Qt::CaseInsensitive))
    << dialogs[1].filter.toStdString();
}

TEST_F(CatalogWindowTest, TheWindowsCloseBoxEndsTheWindow) {
  rt::Responder user;
  user.timer();
  user.close();
  catalogue::CATALOGWINDOW();
  EXPECT_TRUE(user.scriptDone());
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

// --- the large layout --------------------------------------------------------------------------

TEST_F(CatalogWindowTest, AtMostFourHundredTwentyNineUnitsWideTheDesignedLayoutStays) {
  // The two widths are the designed one and 429, the last at which the design must stay whatever
  // the height. The tests below take up the widths beyond it.
  for (int width : {layouts::CATALOGDESIGNWIDTH, 429}) {
    SCOPED_TRACE(width);
    const rt::Layout layout = layoutOfWidth(width);
    afterStartup(
      [&](CatalogWindow& w) {
        EXPECT_EQ(w.window.geometry().width, width);
        int compared = 0;
        // The layout passed to afterStartup is a copy, so this one still holds the designed places
        // to compare with. Menu parts, tabs and separators are left out of the comparison, as are
        // controls without a number.
        for (const rt::Control& c : layout.controls) {
          if (c.number == 0 || c.kind == rt::Kind::Menu || c.kind == rt::Kind::Item ||
              c.kind == rt::Kind::Tab || c.kind == rt::Kind::Separator)
            continue;
          SCOPED_TRACE(c.number);
          const rt::Rect at = w.window.position(c.number);
          if (c.number == W::IMAGE) {  // sized to the shown entry's picture
            EXPECT_EQ(at.x, c.at.x);
            EXPECT_EQ(at.y, c.at.y);
          } else {
            EXPECT_EQ(at, c.at);
          }
          ++compared;
        }
        // This guards the loop itself: if the skipping rule grew to cover nearly everything, the
        // test would otherwise pass with almost nothing compared.
        EXPECT_GT(compared, 80);
      },
      layout);
  }
}

TEST_F(CatalogWindowTest, WiderThanFourHundredTwentyNineUnitsTheLargeLayoutTakesOver) {
  const rt::Layout layout = layoutOfSize(660, 400);
  auto find = [&layout](int number) {
    for (const rt::Control& c : layout.controls)
      if (c.number == number) return c.at;
    return rt::Rect{};
  };
  // control, expected place: design value times 1.55, rounded; a size of 0 keeps the designed one
  struct Expect {
    int control;
    rt::Rect at;
  };
  // Position and size are rounded separately. The sheet goes from 3 to 4.65, so 5, and from 417
  // wide to 646.35, so 646. For PANELUSE this gives 308 + 330 = 638 as the right edge, while
  // scaling the edge itself, 412 * 1.55 = 638.6, would give 639. Values worked out from edges can
  // thus be off by one.
  const Expect expected[] = {
    {W::SHEET, {5, 5, 646, 386}},            // (3, 3) 417 x 249
    {W::FILMLIST, {14, 33, 287, 233}},       // (9, 21) 185 x 150
    {W::PANELUSE, {308, 90, 330, 268}},      // (199, 58) 213 x 173
    {W::A, {29, 364, 0, 0}},                 // (19, 235)
    {W::Z, {533, 364, 0, 0}},                // (344, 235)
    {W::NEW, {318, 34, 0, 0}},               // (205, 22)
    {W::SONGS, {589, 34, 0, 0}},             // (380, 22)
    {W::NEWPROMPT, {321, 65, 0, 0}},         // (207, 42)
    {W::SONGSPROMPT, {591, 65, 0, 0}},       // (381, 42)
    {W::IMAGE, {202, 271, 0, 0}},            // (130, 175)
    {W::LISTBYSTARS, {23, 279, 0, 0}},       // (15, 180)
    {W::TOTMOV, {23, 302, 0, 0}},            // (15, 195)
    {W::TOTALENTRIES, {124, 302, 0, 0}},     // (80, 195)
    {W::IMAGEBUTTON, {23, 326, 0, 0}},       // (15, 210)
    {W::ADDBUTTON, {109, 326, 0, 0}},        // (70, 210)
    {W::MOV_TITLE, {370, 98, 233, 19}},      // (239, 63) 150 x 12
    {W::FC1PROMPT, {315, 101, 0, 0}},        // (203, 65)
    {W::MOV_CATEGORY, {370, 124, 155, 19}},  // (239, 80) 100 x 12
    {W::MOV_STAR1, {370, 149, 109, 19}},     // (239, 96) 70 x 12
    {W::MOV_REVIEW, {550, 149, 78, 19}},     // (355, 96) 50 x 12
    {W::FC6PROMPT, {491, 152, 0, 0}},        // (317, 98)
    {W::MOV_COPYDATE, {581, 228, 47, 19}},   // (375, 147) 30 x 12
    {W::FC10PROMPT, {491, 231, 0, 0}},       // (317, 149)
    {W::MOV_LENTTO, {370, 332, 109, 19}},    // (239, 214) 70 x 12
    {W::MOV_DATELENT, {550, 332, 78, 19}},   // (355, 214) 50 x 12
    {W::FC16PROMPT, {491, 335, 0, 0}},       // (317, 216)
  };
  afterStartup(
    [&](CatalogWindow& w) {
      EXPECT_EQ(w.window.geometry().width, 660);  // the window keeps its size
      for (const Expect& e : expected) {
        SCOPED_TRACE(e.control);
        rt::Rect want = e.at;
        const rt::Rect designed = find(e.control);
        const rt::Rect at = w.window.position(e.control);
        if (e.control == W::IMAGE) {  // its size follows the shown entry's picture
          EXPECT_EQ(at.x, want.x);
          EXPECT_EQ(at.y, want.y);
          continue;
        }
        // Controls such as buttons and captions are moved but not stretched. A 0 in the table is
        // replaced by the designed measure before the comparison, so their size must be unchanged
        // in the large layout.
        if (want.width == 0) want.width = designed.width;
        if (want.height == 0) want.height = designed.height;
        EXPECT_EQ(at, want);
      }
      // The factor is held in thousandths, so 1.55 reads as 1550.
      EXPECT_EQ(frame::K.scaled(), 1550);
    },
    layout);
}

// Wider than 429 units but too narrow or too low for the scaled sheet (646 by 386 units at (5, 5)),
// the window keeps the designed layout rather than cutting the large one off at its edges.
TEST_F(CatalogWindowTest, AWindowWithoutRoomForTheLargeLayoutKeepsTheDesignedOne) {
  EXPECT_EQ(layouts::catalogLargeExtent(), (rt::Rect{0, 0, 651, 391}));
  struct Case {
    int width;
    int height;
    bool large;
  };
  // The sheet at (5, 5) with 646 by 386 units ends at 651 and 391. The first case is past the 429
  // limit but far too small; the second lacks one unit of width, the third one unit of height, and
  // the last fits exactly, so the limits themselves count as room enough.
  for (const Case& c : {Case{430, 287, false}, Case{650, 400, false}, Case{700, 390, false},
                        Case{651, 391, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const rt::Layout layout = layoutOfSize(c.width, c.height);
    rt::Rect designedSheet;
    for (const rt::Control& control : layout.controls)
      if (control.number == W::SHEET) designedSheet = control.at;
    afterStartup(
      [&](CatalogWindow& w) {
        ASSERT_EQ(w.window.geometry().width, c.width);
        ASSERT_EQ(w.window.geometry().height, c.height);
        const rt::Rect largeSheet{5, 5, 646, 386};
        EXPECT_EQ(w.window.position(W::SHEET), c.large ? largeSheet : designedSheet);
      },
      layout);
  }
}

// The layout follows the window's size at every resize: maximised after start-up, restored, made
// smaller again. The window cannot be made smaller than its designed size.
TEST_F(CatalogWindowTest, EveryResizeChoosesTheLayoutAgain) {
  // The window opens at the designed width, so a large layout seen later must come from a resize
  // and not from the start.
  const rt::Layout layout = layoutOfWidth(layouts::CATALOGDESIGNWIDTH);
  std::map<int, rt::Rect> designed;
  for (const rt::Control& c : layout.controls) designed[c.number] = c.at;
  struct Case {
    std::vector<int> widths;  // the resizes, in order
    bool large;
  };
  // The last width decides, whatever came before it: 700 then 650 ends with the design, since 650
  // is one unit short of 651, and a third step back to 700 brings the large layout again. The
  // height of 420 used below is above the needed 391, so the width alone makes the difference.
  for (const Case& c : {Case{{700}, true}, Case{{429, 700}, true}, Case{{700, 420}, false},
                        Case{{700, 650, 700}, true}, Case{{700, 650}, false}}) {
    SCOPED_TRACE(testing::Message() << c.widths.size() << " resizes to " << c.widths.back());
    rt::Responder user;
    user.timer();
    for (int width : c.widths)
      user.step([width](rt::Window& w) {  // as the window system would
        w.setSize(width, 420);
        w.post(rt::Event::Resized);
      });
    std::map<int, rt::Rect> shown;
    // The places are copied while the window is still open, after the resizes queued before this
    // step. Closing it from the same step is what lets run() return.
    user.step([&shown](rt::Window& w) {
      for (int control : {W::SHEET, W::FILMLIST, W::PANELUSE, W::MOV_TITLE, W::A, W::NEW})
        shown[control] = w.position(control);
      w.post(rt::Event::CloseWindow);
    });
    CatalogWindow window(layout);
    window.run();
    // Six entries prove that the step ran. Without this, the subscripts below would quietly create
    // empty rectangles for the missing controls.
    ASSERT_EQ(shown.size(), 6u);
    if (c.large) {
      EXPECT_EQ(shown[W::SHEET], (rt::Rect{5, 5, 646, 386}));
      EXPECT_EQ(shown[W::MOV_TITLE], (rt::Rect{370, 98, 233, 19}));
      EXPECT_EQ(shown[W::A].x, 29);
    } else {
      for (const auto& [control, at] : shown) {
        SCOPED_TRACE(control);
        EXPECT_EQ(at.x, designed[control].x);
        EXPECT_EQ(at.y, designed[control].y);
        // A letter button and a command button are compared by place alone, the other four
        // controls by size as well.
        if (control != W::A && control != W::NEW) { EXPECT_EQ(at, designed[control]); }
      }
    }
  }
}

TEST_F(CatalogWindowTest, TheDesignedSizeIsTheWindowsMinimum) {
  afterStartup(
    [](CatalogWindow& w) {
      // The window was opened 100 units wider than the design, so this is a real attempt to shrink
      // it. The checks allow one unit less than the designed size in each direction.
      w.window.setSize(200, 100);
      const rt::Rect client = w.window.geometry();
      EXPECT_GE(client.width, layouts::CATALOGDESIGNWIDTH - 1);
      EXPECT_GE(client.height, layouts::CATALOGDESIGNHEIGHT - 1);
    },
    layoutOfWidth(layouts::CATALOGDESIGNWIDTH + 100));
}

TEST_F(CatalogWindowTest, LargeValuesRoundToTheNearestUnit) {
  EXPECT_EQ(layouts::largeValue(3), 5);      // 4.65
  // A half goes up: 150 * 1.55 is 232.5 and must become 233. Cutting off the fraction would
  // already fail at 3, where 4.65 has to give 5.
  EXPECT_EQ(layouts::largeValue(150), 233);  // 232.5
  EXPECT_EQ(layouts::largeValue(147), 228);  // 227.85
  EXPECT_EQ(layouts::largeValue(214), 332);  // 331.7
  EXPECT_EQ(layouts::largeValue(0), 0);
}

// --- the pictures ------------------------------------------------------------------------------

TEST(CatalogPictures, EveryPictureOfTheProgramIsInTheResourcesAtItsSize) {
  struct Picture {
    const char* name;
    int width;
    int height;
  };
  std::vector<Picture> pictures{
    {"film.bmp", 32, 32}, {"noimage.gif", 96, 128}, {"afilm.ico", 48, 48}, {"vtapec.gif", 24, 24},
    {"add.gif", 24, 24},  {"delete.gif", 24, 24},   {"save.gif", 24, 24},  {"undo.gif", 24, 24},
    {"find.gif", 24, 24}, {"review.gif", 24, 24},   {"cast.gif", 24, 24}};
  std::vector<std::string> letters;
  for (char c = 'a'; c <= 'z'; ++c) letters.push_back(std::string("letter_") + c + ".gif");
  // The table keeps bare pointers into the strings of letters, so that vector must be complete
  // before this loop begins. Another push_back to it later could move the strings and leave the
  // names dangling.
  for (const std::string& l : letters) pictures.push_back({l.c_str(), 16, 16});
  std::set<QByteArray> contents;
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const QString path = layouts::programPicture(p.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    // The raw bytes go into the set while the decoding is checked separately through QImage. The
    // 11 named pictures and 26 letters must give 37 different contents, so a file stored twice
    // under two names shows up at the end.
    contents.insert(file.readAll());
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    if (QString(p.name).endsWith(".ico")) {
      // For the icon file the size in the table is not compared, since which of its sizes is
      // decoded is left open; a width of at least 16 is enough.
      EXPECT_GE(image.width(), 16);  // the icon file holds several sizes
    } else {
      EXPECT_EQ(image.width(), p.width);
      EXPECT_EQ(image.height(), p.height);
    }
  }
  EXPECT_EQ(contents.size(), pictures.size());  // no two pictures alike
}

}  // namespace
