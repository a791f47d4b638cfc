/*
 * Checks the program's global variables and the error state that setError() and setEngineError()
 * fill. The variables are process-wide, so tests that change them call resetProgramState() before
 * they end, and the error tests leave the code at 0; a new test has to do the same, or its values
 * leak into the next one. The error tests follow a code from either setter to the four readers:
 * ERRORCODE(), ERROR(), FILEERRORCODE() and FILEERROR().
 */
#include "frame/program_state.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "frame/error_state.h"
#include "store/errors.h"

namespace frame {
namespace {

TEST(ProgramState, StartsBlankExceptItsDeclaredValues) {
  resetProgramState();
  // view() includes the padding: 14 characters of text plus 26 blanks show that the variable is 40
  // wide. trimmed() would hide a wrong width.
  EXPECT_EQ(TITLESTRING.view(), "'Reel Cabinet'" + std::string(26, ' '));
  EXPECT_EQ(STARFILE.trimmed(), "Star.tmp");
  EXPECT_TRUE(REELCABINETFILE.blank());
  EXPECT_EQ(GLOBALRESPONSE, 0);
  EXPECT_EQ(K.scaled(), 0);
  EXPECT_TRUE(MOV.TITLE.blank());
  EXPECT_EQ(ALLQUEUE.records(), 0u);
  // Entry 0 is a filler, so that defaults[n] lines up with captions numbered from 1.
  const char* defaults[19] = {nullptr,          "Title",     "Category", "Star1",    "Star2",
                              "Star3",          "Review",    "Length",   "Value",    "Location",
                              "Copyright Date", "Condition", "Producer", "Director", "Rating",
                              "Lent to",        "Date lent", "Custom1",  "Custom2"};
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(DEF(n).trimmed(), defaults[n]) << n;
    EXPECT_TRUE(FIELD(n).blank()) << n;
  }
}

TEST(ProgramState, CaptionFamiliesHaveTheirWidths) {
  for (int n = 1; n <= 18; ++n) {
    EXPECT_EQ(FIELD(n).size(), captionWidth(n)) << n;
    EXPECT_EQ(DEF(n).size(), captionWidth(n)) << n;
    EXPECT_EQ(FC(n).size(), captionWidth(n) + 1) << n;
  }
  // FIELD(n) and the single names are the same variable.
  FIELD(10) = "Copyright Date!!";
  // The 16 characters assigned through FIELD(10) lose their last one, because this caption is 15
  // wide.
  EXPECT_EQ(FIELD10.view(), "Copyright Date!");
  FIELD17 = "Format";
  EXPECT_EQ(FIELD(17).trimmed(), "Format");
  // Comparing addresses proves shared storage; equal contents would not.
  EXPECT_EQ(FC(16).data(), FC16.data());
  resetProgramState();
}

TEST(ProgramState, ResetRestoresEverythingAndKeepsTheAliases) {
  resetProgramState();
  GLOBALRESPONSE = 2;
  MOV.TITLE = "Vertigo";
  CURRENTRECORD = MOV;
  TITLESTRING = "changed";
  DEF1 = "x";
  ALL.TITLEKEY = "Vertigo ()";
  ALLQUEUE.add();
  // Switches the sort column away from the title, so that finding ACT.SORTKEY back at ALL.TITLEKEY
  // shows the reset's work.
  ACT.pointAtTab(ListColumn::StarKey);
  setError(33);
  // Taken before the reset: the reset has to assign in place, since pointers into the state must
  // stay valid across it.
  LONG* const response = &GLOBALRESPONSE;

  resetProgramState();
  EXPECT_EQ(response, &GLOBALRESPONSE);
  EXPECT_EQ(GLOBALRESPONSE, 0);
  EXPECT_TRUE(MOV.TITLE.blank());
  EXPECT_TRUE(CURRENTRECORD.TITLE.blank());
  EXPECT_EQ(TITLESTRING.trimmed(), "'Reel Cabinet'");
  EXPECT_EQ(DEF1.trimmed(), "Title");
  EXPECT_EQ(ALLQUEUE.records(), 0u);
  EXPECT_TRUE(ALL.TITLEKEY.blank());
  EXPECT_EQ(ACTQUEUE, &ALLQUEUE);
  EXPECT_EQ(ACT.SORTKEY, &ALL.TITLEKEY);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST(ProgramState, ShownEntryCopyIsAByteCopy) {
  resetProgramState();
  MOV.TITLE = "Rope";
  MOV.VALUE.setScaled(-300);
  MOV.CAST = "James Stewart";
  CURRENTRECORD = MOV;
  EXPECT_TRUE(CURRENTRECORD.sameBytes(MOV));
  // Wipes the source, so the values read below can come from CURRENTRECORD alone.
  MOV.clear();
  MOV = CURRENTRECORD;
  EXPECT_EQ(MOV.VALUE.text(), "-3.00");
  EXPECT_EQ(MOV.CAST.trimmed(), "James Stewart");
  resetProgramState();
}

TEST(ErrorState, KeepsCodeTextAndEngineDetailsForCode90) {
  clearError();
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(ERROR(), "");
  setError(2);
  EXPECT_EQ(ERRORCODE(), 2);
  EXPECT_EQ(ERROR(), "File Not Found");
  EXPECT_EQ(FILEERRORCODE(), "");
  // The status number 17 goes to FILEERRORCODE, while the program itself sees the general code 90.
  setEngineError(store::Status::corrupt(17));
  EXPECT_EQ(ERRORCODE(), 90);
  EXPECT_EQ(ERROR(), "File System Error");
  EXPECT_EQ(FILEERRORCODE(), "17");
  EXPECT_EQ(FILEERROR(), "Possible data corruption in file");
  // The next operation replaces the whole state.
  setEngineError(store::Status::error(33));
  EXPECT_EQ(ERROR(), "Record Not Available");
  EXPECT_EQ(FILEERROR(), "");
  setError(-1, "Own text");
  EXPECT_EQ(ERRORCODE(), -1);
  EXPECT_EQ(ERROR(), "Own text");
  setEngineError(store::Status::success());
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(ERROR(), "");
}

// An I/O error or a full disk is shown as what it is, never as the engine number that the
// errno's value happens to be (EIO is 5, "Access Denied").
TEST(ErrorState, OperatingSystemErrorsAreShownAsThemselves) {
  struct Case {
    int err;
    const char* name;
  };
  for (const Case& c : {Case{EIO, "EIO"}, Case{ENOSPC, "ENOSPC"}, Case{EFBIG, "EFBIG"}}) {
    setEngineError(store::Status::fromErrno(c.err));
    EXPECT_EQ(ERRORCODE(), 90) << c.name;
    // Unlike the corruption case, ERROR() gives the system's own text here instead of "File System
    // Error".
    EXPECT_EQ(ERROR(), std::strerror(c.err));
    EXPECT_EQ(FILEERRORCODE(), c.name);
    EXPECT_EQ(FILEERROR(), std::strerror(c.err));
  }
  // Errnos with a meaning of the engine's own take its number and text.
  setEngineError(store::Status::fromErrno(EACCES));
  EXPECT_EQ(ERRORCODE(), 5);
  EXPECT_EQ(ERROR(), "Access Denied");
  EXPECT_EQ(FILEERROR(), "");
  clearError();
}

TEST(ErrorState, AnEngineCodeKeepsTheEngineTextWhereAListCodeHasTheSameNumber) {
  // An engine number keeps the engine's text even where a list code of the program has the
  // same number (30 is the lists' "Entry Not Found").
  setEngineError(store::Status::error(30));
  EXPECT_EQ(ERRORCODE(), 30);
  EXPECT_EQ(ERROR(), store::errorText(30));
  // Guards the check above, which would also pass if both tables had the same text for 30.
  EXPECT_NE(ERROR(), "Entry Not Found");
  setError(kErrorEntryNotFound);
  EXPECT_EQ(ERROR(), "Entry Not Found");
  clearError();
}

}  // namespace
}  // namespace frame
