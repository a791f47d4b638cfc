// The declared files: each handle opens the file its name variable names at the time, works on
// the program's record buffer, and leaves its outcome in the program's error state; a reset of
// the program state closes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"

namespace frame {
namespace {

class DeclaredFiles : public ::testing::Test {
protected:
  void SetUp() override {
    resetProgramState();
    folder = std::filesystem::temp_directory_path() /
             ("reel_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    resetProgramState();
    std::filesystem::remove_all(folder);
  }
  std::string path(const char* name) const { return (folder / name).string(); }

  std::filesystem::path folder;
};

TEST_F(DeclaredFiles, TheCatalogueOpensUnderTheNameItsVariableHoldsAtTheTime) {
  for (const char* name : {"One.FLM", "Two.FLM"}) {
    SCOPED_TRACE(name);
    REELCABINETFILE = path(name);
    ASSERT_EQ(outcome(REELCABINET.create()), 0);
    ASSERT_EQ(outcome(REELCABINET.open()), 0);
    MOV.clear();
    MOV.TITLE = name;
    ASSERT_EQ(REELCABINET.add(), 0);
    ASSERT_EQ(REELCABINET.close(), 0);
  }
  // Each file holds the one record added under its name.
  for (const char* name : {"One.FLM", "Two.FLM"}) {
    SCOPED_TRACE(name);
    REELCABINETFILE = path(name);
    ASSERT_EQ(REELCABINET.open(), 0);
    EXPECT_EQ(REELCABINET.records(), 1u);
    ASSERT_EQ(REELCABINET.set(), 0);
    ASSERT_EQ(REELCABINET.next(), 0);
    EXPECT_EQ(MOV.TITLE, name);
    REELCABINET.close();
  }
}

TEST_F(DeclaredFiles, TheStarsFileIsStarTmpUnlessItsVariableSaysOtherwise) {
  EXPECT_EQ(STARS.name(), "Star.tmp");
  STARFILE = path("Star.tmp");
  ASSERT_EQ(STARS.create(), 0);
  ASSERT_EQ(STARS.open(), 0);
  STR.clear();
  STR.STARS = "Ingrid Bergman";
  ASSERT_EQ(STARS.add(), 0);
  EXPECT_EQ(STARS.records(), 1u);
  EXPECT_TRUE(std::filesystem::exists(folder / "Star.tmp"));
}

TEST_F(DeclaredFiles, OutcomesGoIntoTheErrorStateWithTheEnginesTexts) {
  REELCABINETFILE = path("Missing.FLM");
  EXPECT_EQ(outcome(REELCABINET.open()), 2);
  EXPECT_EQ(ERRORCODE(), 2);
  EXPECT_EQ(ERROR(), "File Not Found");
  // Success clears what an earlier failure left.
  REELCABINETFILE = path("Here.FLM");
  ASSERT_EQ(REELCABINET.create(), 0);
  EXPECT_EQ(outcome(REELCABINET.open()), 0);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(ERROR(), "");
  // A status of a code alone is shown with the table's text, without extended texts.
  EXPECT_EQ(outcome(store::Status::error(33)), 33);
  EXPECT_EQ(ERROR(), "Record Not Available");
  EXPECT_EQ(FILEERROR(), "");
}

TEST_F(DeclaredFiles, AResetClosesBothFilesAndTheirCounts) {
  REELCABINETFILE = path("A.FLM");
  STARFILE = path("S.tmp");
  ASSERT_EQ(REELCABINET.create(), 0);
  ASSERT_EQ(STARS.create(), 0);
  ASSERT_EQ(REELCABINET.open(), 0);
  ASSERT_EQ(STARS.open(), 0);
  REELCABINET.USED = 2;
  STARS.USED = 1;
  resetProgramState();
  EXPECT_FALSE(REELCABINET.isOpen());
  EXPECT_FALSE(STARS.isOpen());
  EXPECT_EQ(REELCABINET.USED, 0);
  EXPECT_EQ(STARS.USED, 0);
  EXPECT_EQ(STARS.name(), "Star.tmp");
}

}  // namespace
}  // namespace frame
