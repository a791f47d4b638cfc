// The eight label stocks as data: labels per row and rows per sheet as the stocks have them, the
// cells of a sheet inside the letter page, the menu texts the catalogue window shows, and the
// start label and offset kept per format in the settings file, with the dialog that edits them.

#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/catalog_layout.h"
#include "layouts/label_layouts.h"
#include "reports/labels_position.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace reports {
namespace {

using layouts::LabelFormat;

// Hands back the looked-up entry itself, not a copy, so callers can compare addresses as well as
// values. An unknown name is reported with its text in the failure message.
const LabelFormat& format(const char* name) {
  const LabelFormat* f = layouts::labelFormat(QString::fromLatin1(name));
  EXPECT_NE(f, nullptr) << name;
  return *f;
}

TEST(LabelFormats, CountsOfEachStock) {
  struct Case {
    // The two row counts differ where the stock's area is taller than the paper. AVERY5160 has 11
    // rows in its area, but rows 1000 high starting at 500 put the tenth row's end at 10500 and an
    // eleventh's at 11500, beyond an 11-inch page.
    const char* procedure;
    int perRow, rowsInArea, rowsOnSheet;
  };
  const Case cases[] = {
    {"AVERY5160", 3, 11, 10},         {"DISKETTE5196", 3, 3, 3},     {"BUSINESSCARDS5371", 2, 5, 5},
    {"VIDEOSPINE5199S", 1, 16, 15},   {"VIDEOFACE5199F", 2, 6, 5},   {"NOTECARD5315", 1, 2, 2},
    {"RETURNADDRESS5167", 4, 22, 21}, {"FILEFOLDER5066", 2, 16, 15},
  };
  // Makes a format added to the table fail here until it has a case of its own; the loop alone
  // would not notice it.
  ASSERT_EQ(layouts::labelFormats().size(), std::size(cases));
  for (const Case& c : cases) {
    const LabelFormat& f = format(c.procedure);
    EXPECT_EQ(f.labelsPerRow(), c.perRow) << c.procedure;
    EXPECT_EQ(f.rowsInArea(), c.rowsInArea) << c.procedure;
    EXPECT_EQ(f.rowsPerSheet(), c.rowsOnSheet) << c.procedure;
    // The sheet count uses the rows that fit on the paper: 3 * 10 = 30 for AVERY5160, not 3 * 11 =
    // 33.
    EXPECT_EQ(f.labelsPerSheet(), c.perRow * c.rowsOnSheet) << c.procedure;
  }
  // Compares addresses, so both spellings must lead to the same table entry, not merely to an
  // equal one.
  EXPECT_EQ(layouts::labelFormat("avery5160"), &format("AVERY5160")) << "names ignore case";
  EXPECT_EQ(layouts::labelFormat("AVERY5161"), nullptr);
}

TEST(LabelFormats, CellsRunAcrossThenDownAndStayOnThePaper) {
  const LabelFormat& address = format("AVERY5160");
  struct Case {
    int n, x, y;
  };
  // Label 7 has index 6: row 6 / 3 = 2 and column 0, hence x = 150 and y = 500 + 2 * 1000 = 2500.
  // Column steps are the label width, 2802.
  for (const Case c : {Case{1, 150, 500}, Case{2, 2952, 500}, Case{3, 5754, 500},
                       Case{4, 150, 1500}, Case{7, 150, 2500}, Case{30, 5754, 9500},
                       Case{31, 150, 500}}) {  // label 31 is the first of the next sheet
    const rt::Inches cell = address.cell(c.n);
    EXPECT_EQ(cell.x, c.x) << c.n;
    EXPECT_EQ(cell.y, c.y) << c.n;
    EXPECT_EQ(cell.width, 2802);
    EXPECT_EQ(cell.height, 1000);
  }
  for (const LabelFormat& f : layouts::labelFormats()) {
    // The last label lies in the lowest row, so checking it covers the vertical fit of the whole
    // sheet.
    const rt::Inches last = f.cell(f.labelsPerSheet());
    // The stocks' own counts across hold even where the last cell's frame runs a little past
    // the right edge (5160, 5167, 5066); what is printed starts inside each label.
    for (const layouts::LabelPlace& p : {f.title, f.length, f.rating}) {
      // The start is compared strictly because a place of width or height 0 would pass the end
      // checks below even when it sits exactly on the label's edge.
      EXPECT_LT(f.bandX + p.x, f.labelWidth) << f.procedure;
      EXPECT_LT(f.bandY + p.y, f.labelHeight) << f.procedure;
      EXPECT_LE(f.bandX + p.x + p.width, f.labelWidth) << f.procedure;
      EXPECT_LE(f.bandY + p.y + p.height, f.labelHeight) << f.procedure;
    }
    EXPECT_LE(last.y + last.height, layouts::kLetterHeight) << f.procedure;
    // Adding the height twice gives the bottom of the row after the last one: 9500 + 2000 = 11500
    // for AVERY5160. Together with the check above, this pins the row count from both sides.
    EXPECT_GT(last.y + 2 * last.height, layouts::kLetterHeight)
      << f.procedure << ": a further row would have fitted on the paper";
    EXPECT_LE(last.y + last.height, f.areaY + f.areaHeight) << f.procedure;
  }
}

TEST(LabelFormats, MenuTextsAreTheCatalogueWindowsItems) {
  const rt::Layout catalog = layouts::catalogLayout();
  for (const LabelFormat& f : layouts::labelFormats()) {
    const rt::Control* item = nullptr;
    // The pointer refers into the local layout, which therefore has to outlive the loop body. Kind
    // and number must both match, so another kind of control with the same number is not taken.
    for (const rt::Control& c : catalog.controls)
      if (c.kind == rt::Kind::Item && c.number == f.menuItem) item = &c;
    // Stops the test here, since the pointer is dereferenced next.
    ASSERT_NE(item, nullptr) << f.procedure;
    EXPECT_EQ(item->text, QString::fromLatin1(f.menuText)) << f.procedure;
    EXPECT_EQ(item->parent, layouts::CatalogControls::LABELSMENU) << f.procedure;
  }
}

TEST(LabelOffset, ParsesTwoNumbersWithinAnInch) {
  struct Case {
    const char* text;
    bool valid;
    int x, y;
  };
  // The limits are inclusive: 1000 and -1000 pass, 1001 and -1001 do not. Spaces around the
  // numbers are accepted, fractions and a missing or third number are not. The x and y of invalid
  // rows are never compared.
  const Case cases[] = {
    {"0,0", true, 0, 0},     {"20,-15", true, 20, -15},
    {" 5 , 7 ", true, 5, 7}, {"1000,-1000", true, 1000, -1000},
    {"1001,0", false, 0, 0}, {"0,-1001", false, 0, 0},
    {"5", false, 0, 0},      {"1,2,3", false, 0, 0},
    {"a,b", false, 0, 0},    {"", false, 0, 0},
    {"1.5,2", false, 0, 0},  {",", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto xy = parseLabelOffset(QString::fromLatin1(c.text));
    // Has to be fatal: once it passes, a valid case is known to hold a value that can be
    // dereferenced.
    ASSERT_EQ(xy.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(xy->first, c.x) << c.text;
      EXPECT_EQ(xy->second, c.y) << c.text;
    }
  }
}

// Gives each test an empty settings folder of its own, so nothing stored by one test, or by the
// user running them, is seen by another.
class LabelPositionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test writes settings
    // without its temporary folder.
    ASSERT_TRUE(settingsHome_.isValid());
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", settingsHome_.path().toLocal8Bit());
    // Follows the change of the variable, so whatever the reset looks up there already finds the
    // temporary folder.
    frame::resetProgramState();
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", previousConfig_);
    frame::resetProgramState();
  }
  // Reads the raw text, past the validation in readLabelPosition. The default "(none)" tells a key
  // that was never written from one holding a default value.
  static std::string stored(const char* section, const char* key) {
    return frame::GETINI(section, key, "(none)", frame::kSettingsFileName);
  }

private:
  testsupport::QtTempFolder settingsHome_;
  QByteArray previousConfig_;
};

TEST_F(LabelPositionTest, KeptPerFormatAndReadBackOrAsDefaultWhenInvalid) {
  const LabelFormat& address = format("AVERY5160");
  const LabelFormat& cards = format("BUSINESSCARDS5371");
  EXPECT_EQ(readLabelPosition(address), LabelPosition{}) << "nothing stored: the stock's layout";
  ASSERT_TRUE(writeLabelPosition(address, {5, 20, -15}));
  EXPECT_EQ(stored("AVERY5160", "StartLabel"), "5");
  EXPECT_EQ(stored("AVERY5160", "Offset"), "20,-15");
  EXPECT_EQ(readLabelPosition(address), (LabelPosition{5, 20, -15}));
  EXPECT_EQ(readLabelPosition(cards), LabelPosition{}) << "each format keeps its own";

  struct Case {
    const char* start;
    const char* offset;
    LabelPosition read;
  };
  // Start and offset are judged separately: "11" with "3,4" falls back to start 1 yet keeps the
  // offset, while "10" with "x" would lose only the offset.
  const Case cases[] = {
    {"10", "0,0", {10, 0, 0}},  // the last card of the sheet
    {"11", "3,4", {1, 3, 4}},   // beyond the sheet of ten
    {"0", "x", {1, 0, 0}},     {"-2", "2000,1", {1, 0, 0}}, {"seven", "7,7", {1, 7, 7}},
  };
  for (const Case& c : cases) {
    // Writes the keys directly, so that texts which are no valid position can reach the reader.
    frame::PUTINI("BUSINESSCARDS5371", "StartLabel", c.start, frame::kSettingsFileName);
    frame::PUTINI("BUSINESSCARDS5371", "Offset", c.offset, frame::kSettingsFileName);
    EXPECT_EQ(readLabelPosition(cards), c.read) << c.start << " " << c.offset;
  }
}

using P = layouts::LabelPositionControls;

// The steps are queued first and play out while LABELSHEETPOSITION runs, so their order here is
// the order of the dialog's use.
TEST_F(LabelPositionTest, DialogEditsSeveralFormatsAndOkStoresOnlyTheChangedOnes) {
  rt::Responder user;
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.caption(), "Label Sheet Position");
    EXPECT_EQ(w.text(P::FORMAT), "Address Labels (1\" x 2.63\")");
    EXPECT_EQ(w.value(P::START), 1);
    EXPECT_EQ(w.high(P::START), 30);
    EXPECT_EQ(w.text(P::SHEET), "of 30 (3 across, 10 down)");
    EXPECT_EQ(w.accessibleName(P::START), "Start at label");
    EXPECT_EQ(w.accessibleName(P::OFFSETY), "Offset down");
    w.choose(P::START, 5);
    w.choose(P::OFFSETX, 20);
    w.choose(P::OFFSETY, -15);
  });
  user.step([](rt::Window& w) { w.type(P::FORMAT, "Business Cards (2\" x 3.5\")"); });
  // Looks at the values in a step after the one that switches the format. The upper limit follows
  // the format too, from 30 to 10.
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.text(P::FORMAT), "Business Cards (2\" x 3.5\")");
    EXPECT_EQ(w.value(P::START), 1) << "each format shows its own values";
    EXPECT_EQ(w.high(P::START), 10);
    w.choose(P::START, 10);
  });
  user.step([](rt::Window& w) { w.type(P::FORMAT, "Address Labels (1\" x 2.63\")"); });
  user.step([](rt::Window& w) {
    EXPECT_EQ(w.value(P::START), 5) << "the edit of the first format is kept while open";
    EXPECT_EQ(w.value(P::OFFSETX), 20);
  });
  user.press(P::OK);
  LABELSHEETPOSITION();
  EXPECT_EQ(frame::GLOBALRESPONSE, 1);
  EXPECT_TRUE(user.idleCloses().isEmpty());
  EXPECT_EQ(readLabelPosition(format("AVERY5160")), (LabelPosition{5, 20, -15}));
  EXPECT_EQ(readLabelPosition(format("BUSINESSCARDS5371")), (LabelPosition{10, 0, 0}));
  // This format was never selected in the dialog; OK must not write even its defaults.
  EXPECT_EQ(stored("NOTECARD5315", "StartLabel"), "(none)") << "an unchanged format is not written";
}

TEST_F(LabelPositionTest, CancelAndTheCloseBoxStoreNothing) {
  for (bool closeBox : {false, true}) {
    rt::Responder user;
    // An edit is made first, so that there is something the dialog could wrongly store.
    user.step([](rt::Window& w) { w.choose(P::START, 7); });
    if (closeBox)
      user.close();
    else
      user.press(P::CANCEL);
    LABELSHEETPOSITION();
    EXPECT_EQ(frame::GLOBALRESPONSE, 2) << closeBox;
    // Holds after both passes, which share one settings folder: the second starts clean only
    // because the first stored nothing.
    EXPECT_EQ(stored("AVERY5160", "StartLabel"), "(none)") << closeBox;
  }
}

}  // namespace
}  // namespace reports
