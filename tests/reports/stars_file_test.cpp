// The stars work file: made afresh with its blank first record, filled from the catalogue for
// the report sorted by stars (one record per star of every live entry, dead records purged from
// the catalogue on the way), and removed after the report.

#include "reports/stars_file.h"
#include "catalogue_file.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "runtime/responder.h"

#include <QFile>

#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace reports {
namespace {

using frame::MOV;
using frame::REELCABINET;
using frame::STARS;
using frame::STR;

struct Entry {
  const char* title;
  const char* star1;
  const char* star2;
  const char* star3;
  int deleted;
};

class StarsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    frame::resetProgramState();
    frame::STARFILE = (folder.path() + "/Star.tmp").toStdString();
    frame::REELCABINETFILE = (folder.path() + "/Films.FLM").toStdString();
  }
  void TearDown() override { frame::resetProgramState(); }

  // A catalogue with its header record and the entries, left open as the window holds it.
  void makeCatalogue(const std::vector<Entry>& entries) {
    testing::writeCatalogue<Entry>(entries, [](const Entry& e) {
      MOV.TITLE = e.title;
      MOV.STAR1 = e.star1;
      MOV.STAR2 = e.star2;
      MOV.STAR3 = e.star3;
      MOV.DELETED = static_cast<frame::BYTE>(e.deleted);
    });
  }

  // The stars file's records in record order: star and title.
  static std::vector<std::pair<std::string, std::string>> starRecords() {
    std::vector<std::pair<std::string, std::string>> rows;
    const bool wasOpen = STARS.isOpen();
    if (!wasOpen && STARS.open() != 0) return rows;
    STARS.set();
    while (STARS.next() == 0) rows.emplace_back(STR.STARS.str(), STR.TITLE.str());
    if (!wasOpen) STARS.close();
    return rows;
  }

  static std::vector<std::string> catalogueTitles() {
    std::vector<std::string> titles;
    REELCABINET.set();
    while (REELCABINET.next() == 0) titles.push_back(MOV.TITLE.str());
    return titles;
  }

  testsupport::QtTempFolder folder;
  rt::Responder responder;
};

TEST_F(StarsFileTest, IsMadeAfreshWithOneBlankRecordAndLeftClosed) {
  // A file left from before, with records of its own, is replaced.
  ASSERT_EQ(STARS.create(), 0);
  ASSERT_EQ(STARS.open(), 0);
  STR.clear();
  STR.STARS = "Old Star";
  ASSERT_EQ(STARS.add(), 0);
  ASSERT_EQ(STARS.add(), 0);

  CREATESTARSFILE();
  EXPECT_FALSE(STARS.isOpen());
  EXPECT_EQ(starRecords(), (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
  EXPECT_TRUE(responder.shown().empty());
}

TEST_F(StarsFileTest, HoldsOneRecordPerStarOfEveryLiveEntryAndPurgesTheDead) {
  makeCatalogue({
    {"Casablanca", "Humphrey Bogart", "", "Ingrid Bergman", 0},
    {"Rope", "James Stewart", "", "James Stewart", 0},  // the same person twice
    {"Nobody", "", "", "", 0},                          // no star: no record
    {"Gone", "Clark Gable", "", "", 1},                 // removed: purged, not listed
    {"", "Orphan Star", "", "", 0},                     // blank title: dead too
  });
  CREATESTARSFILE();
  frame::ALL.POINTER = 7;
  frame::ALLQUEUE.add();

  ASSERT_TRUE(FILLSTARSFILE());
  EXPECT_EQ(frame::ALLQUEUE.records(), 0u);
  EXPECT_TRUE(STARS.isOpen());
  EXPECT_EQ(starRecords(), (std::vector<std::pair<std::string, std::string>>{
                             {"", ""},
                             {"Humphrey Bogart", "Casablanca"},
                             {"Ingrid Bergman", "Casablanca"},
                             {"James Stewart", "Rope"},
                             {"James Stewart", "Rope"},
                           }));
  // The catalogue keeps its header and its live entries; the transaction is left for the
  // window's reopening to commit.
  EXPECT_TRUE(store::transactionActive());
  EXPECT_EQ(catalogueTitles(), (std::vector<std::string>{"", "Casablanca", "Rope", "Nobody"}));
  ASSERT_EQ(store::commitTransaction(), 0);
  EXPECT_TRUE(responder.shown().empty());

  REMOVESTARSFILE();
  EXPECT_FALSE(STARS.isOpen());
  EXPECT_FALSE(QFile::exists(folder.path() + "/Star.tmp"));
}

TEST_F(StarsFileTest, AStarsFileThatCannotBeOpenedIsShownAndNothingIsAdded) {
  makeCatalogue({{"Casablanca", "Humphrey Bogart", "", "", 0}});
  // No stars file at all: the opening fails (the first creation was never made).
  ASSERT_FALSE(FILLSTARSFILE());
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].caption, "Can't Open Star File");
  if (store::transactionActive()) store::commitTransaction();
}

}  // namespace
}  // namespace reports
