// The field-name window and the captions derived from the captions in use: the window captions,
// the report menu texts and the sorted caption list of the custom report, through the window
// (driven by the test responder) and the settings file (in a temporary settings folder).

#include "catalogue/custom_names.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/small_layouts.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QFontMetrics>
#include <QLineEdit>
#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace catalogue {
namespace {

using C = layouts::CustomNamesControls;

// Every test starts as a freshly started program whose settings live in a temporary folder of its
// own. The settings file outlasts a second startProgram() within the same test, which is how a
// test plays "close the program and start it again".
class CustomNamesTest : public ::testing::Test {
protected:
  // The settings folder has to be redirected before startProgram(), because that call already
  // reads the stored captions.
  void SetUp() override {
    ASSERT_TRUE(settingsHome_.isValid());
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", settingsHome_.path().toLocal8Bit());
    startProgram();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", previousConfig_);
    frame::resetProgramState();
  }

  // What start-up does with the captions: defaults, the stored captions, then the derived ones.
  static void startProgram() {
    // The order matters: the state is reset first so that no caption of an earlier run remains,
    // and the sorted list and the colon captions come last because they are worked out from the
    // captions just loaded.
    frame::resetProgramState();
    frame::loadFieldCaptions();
    BUILDFIELDQUEUE();
    FIELDCOMMA();
  }

  static std::vector<std::string> fieldQueue() {
    std::vector<std::string> rows;
    // The queue counts its rows from 1, while the returned vector counts from 0, so row 6 of the
    // queue is rows[5] in the tests.
    for (std::size_t r = 1; r <= frame::FIELDQUEUE.records(); ++r)
      rows.push_back(frame::FIELDQUEUE.at(r).FIELD.str());
    return rows;
  }

  // The caption as the settings file holds it, for example section "field17", key "f17". The
  // default passed is empty, so an empty result also stands for a caption that was never written.
  static std::string stored(int n) {
    return frame::GETINI("field" + std::to_string(n), "f" + std::to_string(n), "",
                         "ReelCabinet.INI");
  }

  // A stand-in for the catalogue window's report menu: items 26 to 42 with their design texts.
  static rt::Layout reportMenu() {
    rt::Layout layout{.caption = "menu", .at = {-1, -1, 100, 40}};
    layout.controls.push_back({.kind = rt::Kind::Menu, .number = 1003, .text = "&Reports"});
    // These are the item numbers that have a report text; 25 and 43, just outside, give an empty
    // one. The same placeholder text on each item makes it visible whether renewFieldNames()
    // replaced it.
    for (int item = 26; item <= 42; ++item)
      layout.controls.push_back(
        {.kind = rt::Kind::Item, .number = item, .text = "design text", .parent = 1003});
    return layout;
  }

  // Steps are queued here before CUSTOMNAMES() is called, since that call returns only after the
  // window has been closed by one of them.
  rt::Responder user;

private:
  testsupport::QtTempFolder settingsHome_;
  QByteArray previousConfig_;
};

TEST_F(CustomNamesTest, WithoutSettingsEveryCaptionIsItsDefault) {
  const char* defaults[] = {"Title",     "Category", "Star1",    "Star2",    "Star3",
                            "Review",    "Length",   "Value",    "Location", "Copyright Date",
                            "Condition", "Producer", "Director", "Rating",   "Lent to",
                            "Date lent", "Custom1",  "Custom2"};
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(frame::FIELD(n).str(), defaults[n - 1]) << n;
    // The second form of each caption is the caption followed by a colon, as in "Title:".
    EXPECT_EQ(frame::FC(n).str(), std::string(defaults[n - 1]) + ":") << n;
  }
  EXPECT_EQ(reportMenuText(26), "Print Title List");
  EXPECT_EQ(reportMenuText(27), "Print Sorted by Title - Short Report");
  EXPECT_EQ(reportMenuText(28), "Print Sorted by Star1 - Short Report");
  EXPECT_EQ(reportMenuText(31), "Print Sorted by Copyright Date - Short Report");
  EXPECT_EQ(reportMenuText(38), "Print Sorted by Value - Totals Included");
  EXPECT_EQ(reportMenuText(39), "Print Sorted by Title - All Fields Included");
  EXPECT_EQ(reportMenuText(40), "Print Sorted by Title - Review Included");
  EXPECT_EQ(reportMenuText(41), "Print Sorted by Lent to - Short Report");
  EXPECT_EQ(reportMenuText(42), "Print Sorted by Date lent - Short Report");
  EXPECT_EQ(reportMenuText(25), "");
  EXPECT_EQ(reportMenuText(43), "");
}

// Eighteen captions less "Lent to" (15) and "Date lent" (16) leave the sixteen expected here.
TEST_F(CustomNamesTest, FieldQueueHoldsSixteenCaptionsSortedWithoutTheLendingOnes) {
  EXPECT_EQ(fieldQueue(), (std::vector<std::string>{"Category", "Condition", "Copyright Date",
                                                    "Custom1", "Custom2", "Director", "Length",
                                                    "Location", "Producer", "Rating", "Review",
                                                    "Star1", "Star2", "Star3", "Title", "Value"}));
  // If the second call added to the queue, the count would be 32.
  BUILDFIELDQUEUE();  // built again from scratch, not added to
  EXPECT_EQ(frame::FIELDQUEUE.records(), 16u);
}

TEST_F(CustomNamesTest, RenamingTheFirstCustomFieldRenewsCaptionMenuAndFieldQueue) {
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.caption(), "Set Field Names");
    EXPECT_EQ(w.text(C::display(17)), "Custom1");
    EXPECT_EQ(w.text(C::entry(17)), "Custom1");
    w.type(C::entry(17), "Format");
  });
  user.press(C::OK);
  CUSTOMNAMES();
  // The response is 1 after OK, and 2 after Cancel or the close box.
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
  EXPECT_TRUE(user.idleCloses().isEmpty());
  EXPECT_EQ(frame::FIELD17.str(), "Format");
  EXPECT_EQ(stored(17), "Format");
  EXPECT_EQ(stored(1), "Title") << "OK stores all eighteen captions";

  rt::Window menu(reportMenu());
  menu.open();
  // The test itself calls neither FIELDCOMMA() nor BUILDFIELDQUEUE() after the rename, so the
  // colon caption and the sorted list checked below must have been renewed by the code under test.
  renewFieldNames(menu);
  EXPECT_EQ(frame::FC17.str(), "Format:");
  EXPECT_EQ(menu.text(36), "Print Sorted by Format - Short Report");
  EXPECT_EQ(menu.text(26), "Print Title List");
  EXPECT_EQ(menu.text(37), "Print Sorted by Custom2 - Short Report");
  menu.close();

  const auto rows = fieldQueue();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[5], "Format");  // after "Director", before "Length"
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Custom1"), 0);
}

TEST_F(CustomNamesTest, AnAmpersandInACaptionIsShownInTheReportMenu) {
  frame::FIELD17 = "Rock & Ro";
  rt::Window menu(reportMenu());
  menu.open();
  renewFieldNames(menu);
  // Doubled, the ampersand is shown as itself and underlines nothing.
  EXPECT_EQ(menu.text(36), "Print Sorted by Rock && Ro - Short Report");
  // The text function returns the caption with its single ampersand; the doubling appears only in
  // the text set on the menu item.
  EXPECT_EQ(reportMenuText(36), "Print Sorted by Rock & Ro - Short Report");
  menu.close();
}

TEST_F(CustomNamesTest, ResetThenCancelRestoresEveryCaption) {
  // The captions differ from the defaults beforehand, so that restoring them can be told apart
  // from merely leaving the defaults in place.
  frame::FIELD3 = "Lead";
  frame::FIELD10 = "Year of Release";
  frame::FIELD18 = "Format";
  std::vector<std::string> before;
  for (int n = 1; n <= 18; ++n) before.push_back(std::string(frame::FIELD(n).view()));

  user.step([](rt::Window& w) { w.type(C::entry(1), "Name"); });
  user.press(C::RESET);
  user.step([](rt::Window& w) {
    // The defaults are in, shown, and the window is still open.
    EXPECT_EQ(frame::FIELD3.str(), "Star1");
    // "Name", typed before the reset, is gone as well.
    EXPECT_EQ(frame::FIELD1.str(), "Title");
    EXPECT_EQ(w.text(C::entry(10)), "Copyright Date");
    EXPECT_EQ(w.text(C::entry(18)), "Custom2");
  });
  user.press(C::CANCEL);
  CUSTOMNAMES();

  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  for (int n = 1; n <= 18; ++n) EXPECT_EQ(std::string(frame::FIELD(n).view()), before[n - 1]) << n;
  EXPECT_EQ(stored(3), "") << "Cancel stores nothing";
}

TEST_F(CustomNamesTest, TheCloseBoxKeepsTheCaptionsAsBefore) {
  user.step([](rt::Window& w) { w.type(C::entry(2), "Genre"); });
  user.close();
  CUSTOMNAMES();
  EXPECT_EQ(frame::FIELD2.str(), "Category");
  EXPECT_EQ(frame::GLOBALRESPONSE, 2);
  EXPECT_EQ(stored(2), "");
}

TEST_F(CustomNamesTest, AClearedCaptionIsBlankForTheRunAndTheDefaultAtTheNextStart) {
  user.step([](rt::Window& w) { w.type(C::entry(5), ""); });
  user.press(C::OK);
  CUSTOMNAMES();
  // With the caption blank, the derived form is the colon alone.
  FIELDCOMMA();
  EXPECT_TRUE(frame::FIELD5.blank());
  EXPECT_EQ(frame::FC5.str(), ":");
  EXPECT_EQ(reportMenuText(28), "Print Sorted by Star1 - Short Report");

  // The stored caption is empty, and an empty one gives way to the default when the captions are
  // loaded.
  startProgram();
  EXPECT_EQ(frame::FIELD5.str(), "Star3");
  EXPECT_EQ(frame::FC5.str(), "Star3:");
}

TEST_F(CustomNamesTest, TheCopyrightCaptionKeepsFifteenCharactersThroughOKAndCancel) {
  user.step([](rt::Window& w) { w.type(C::entry(10), "Date of Release!"); });  // 16 typed
  user.press(C::OK);
  CUSTOMNAMES();
  EXPECT_EQ(frame::FIELD10.str(), "Date of Release");
  EXPECT_EQ(stored(10), "Date of Release");
  // The colon comes on top of the fifteen characters, so the derived caption needs room for
  // sixteen.
  FIELDCOMMA();
  EXPECT_EQ(frame::FC10.str(), "Date of Release:");
  startProgram();
  EXPECT_EQ(frame::FIELD10.str(), "Date of Release");

  user.step([](rt::Window& w) { w.type(C::entry(10), "Year"); });
  user.press(C::CANCEL);
  CUSTOMNAMES();
  // Cancel must bring back all fifteen characters; a copy kept at nine would return "Date of R".
  EXPECT_EQ(frame::FIELD10.str(), "Date of Release");

  // A nine-character caption is cut at nine.
  user.step([](rt::Window& w) { w.type(C::entry(9), "Shelf Number"); });
  user.press(C::OK);
  CUSTOMNAMES();
  EXPECT_EQ(frame::FIELD9.str(), "Shelf Num");
}

TEST_F(CustomNamesTest, EveryEntryShowsItsLongestCaptionWhole) {
  // The widest letter at the full width of each caption: nine, and fifteen for the copyright date.
  for (int n = 1; n <= 18; ++n) frame::FIELD(n) = std::string(n == 10 ? 15 : 9, 'W');
  user.step([](rt::Window& w) {
    for (int n = 1; n <= 18; ++n) {
      auto* entry = qobject_cast<QLineEdit*>(w.widget(C::entry(n)));
      // A failed assertion leaves only this step, so the Cancel queued below still closes the
      // window.
      ASSERT_NE(entry, nullptr) << n;
      const int needed =
        entry->fontMetrics().horizontalAdvance(entry->text()) + 8;  // frame and margins
      EXPECT_LE(needed, entry->width()) << "caption " << n << " is cut off in its entry";
      // The entry stays inside the window and clear of the next column's default name.
      EXPECT_LE(w.position(C::entry(n)).x + w.position(C::entry(n)).width, w.geometry().width) << n;
      // Captions 1 to 9 stand in the left column, each beside the one nine higher: entry 1 must
      // end before the default name of caption 10 begins.
      if (n <= 9)
        EXPECT_LT(w.position(C::entry(n)).x + w.position(C::entry(n)).width,
                  w.position(C::display(n + 9)).x)
          << n;
    }
  });
  user.press(C::CANCEL);
  CUSTOMNAMES();
}

TEST_F(CustomNamesTest, StoredCaptionsComeBackAtTheNextStart) {
  // Written straight to the settings file, under the same section and key names that stored()
  // reads, without going through the window.
  frame::PUTINI("field13", "f13", "Maker", "ReelCabinet.INI");
  frame::PUTINI("field12", "f12", "", "ReelCabinet.INI");
  startProgram();
  EXPECT_EQ(frame::FIELD13.str(), "Maker");
  EXPECT_EQ(frame::FIELD12.str(), "Producer");
  // With "Director" replaced, five captions from "Category" to "Custom2" come first, then "Length"
  // and "Location", which puts "Maker" at index 7.
  EXPECT_EQ(fieldQueue()[7], "Maker");  // Location, then Maker, then Producer
}

}  // namespace
}  // namespace catalogue
