// Every entry of the numbered warning table, composed with known texts and a known error: the
// exact caption and text (double spaces included), the icon, the buttons and the default button,
// and whether the entry ends the program afterwards.

#include "exchange/standard_warning.h"
#include "frame/error_state.h"

#include <gtest/gtest.h>

#include <string>

namespace exchange {
namespace {

using rt::Icon;
// Short names keep the table rows readable. They are plain ints, so a row can write a set of
// buttons as a sum, such as Yes + No + Cancel.
constexpr int OK = rt::Button::OK, Yes = rt::Button::Yes, No = rt::Button::No,
              Retry = rt::Button::Retry, Cancel = rt::Button::Cancel;

// One row is a call and its expected result: the number and two texts go into composeWarning, and
// the rest is compared with what comes back. Rows are filled by position, so a field added or
// moved here has to be added or moved in every row.
struct Entry {
  // Not unique in the table: 29 and 31 have two rows each, because their wording depends on text
  // 1.
  int number;
  // Usually a name put into the message, but for 29 and 31 it selects the wording: "Down" gives
  // the end-of-file message and "Up" the beginning-of-file one.
  const char* text1;
  const char* text2;
  // Empty for entry 7, which is expected to have no caption.
  const char* caption;
  const char* text;
  Icon icon;
  int buttons;
  // In every row this is one of the buttons in the set above. It is not simply the first: entry 23
  // offers Yes and No and expects No.
  int defaultButton;
  // Empty for an entry after which the program goes on. Entries 1, 3, 4, 5 and 22 have a text
  // here, and their messages say that OK ends the application.
  const char* stopText;
};

// Text 1 and text 2 carry trailing blanks, as fixed-width variables do; they must never show.
constexpr const char* F = "/home/ann/Films.FLM      ";
// Used as text 1 (entry 12, for example) and as text 2 (entries 11 and 31), so the trimming of
// both arguments is exercised.
constexpr const char* S = "Stars   ";

// The error of every row: 5, so E reads "Access Denied (5)".
const Entry kEntries[] = {
  {1, F, "", "Invalid File",
   "Error: (Access Denied (5)) accessing /home/ann/Films.FLM.  Press OK to end this application.",
   Icon::Exclamation, OK, OK, "Invalid File!"},
  {2, F, "", "Invalid Key",
   "/home/ann/Films.FLM key file is invalid.  Do you want to rebuild the key?", Icon::Question,
   Yes + No, Yes, ""},
  {3, F, "", "Key Rebuild Error",
   "Error: (Access Denied (5)) repairing key for /home/ann/Films.FLM.  Press OK to end this "
   "application.",
   Icon::Exclamation, OK, OK, "Error Rebuilding Key!"},
  {4, F, "", "File Creation Error",
   "Error: (Access Denied (5)) creating /home/ann/Films.FLM.  Press OK to end this application.",
   Icon::Exclamation, OK, OK, "File Creation Error!"},
  {5, F, "", "File Creation Error",
   "Error: (Access Denied (5)) opening created file:/home/ann/Films.FLM.  Press OK to end this "
   "application.",
   Icon::Exclamation, OK, OK, "File Creation Error!"},
  {6, "BROWSEFILMS ", "", "Procedure not defined",
   "The Procedure BROWSEFILMS has not been defined.", Icon::Exclamation, OK, OK, ""},
  {7, "", "", "", "Unable to read keyed record.  Error: Access Denied (5).  Insert Aborted",
   Icon::Exclamation, OK, OK, ""},
  {8, "Length ", "10 ", "Range Error", "The value of Length must be lower than 10.",
   Icon::Exclamation, OK, OK, ""},
  {9, "Length ", "1 ", "Range Error", "The value of Length must be higher than 1.",
   Icon::Exclamation, OK, OK, ""},
  {10, "Length ", "1 and 10 ", "Range Error", "The value of Length must be between 1 and 10.",
   Icon::Exclamation, OK, OK, ""},
  {11, "Category ", S, "Field Contents Error",
   "The value for Category must be found in the Stars file.", Icon::Exclamation, OK, OK, ""},
  {12, S, "", "Referential Integrity Update Error",
   "This record is referenced from the file Stars.  Linking field(s) have been restricted from "
   "change and have been reset to original values.",
   Icon::Exclamation, OK, OK, ""},
  {13, S, "", "Referential Integrity Delete Error",
   "This record is referenced from the file Stars.  This record cannot be deleted while these "
   "references exist.",
   Icon::Exclamation, OK, OK, ""},
  {14, "", "", "Record Insert Error",
   "An error was experienced during the update of record.  Error: Access Denied (5).",
   Icon::Exclamation, OK, OK, ""},
  {15, "record held ", "", "Update Operation Error",
   "An error (Access Denied (5)) was experienced when attempting to update a record from the "
   "file.  Probable Cause: record held.",
   Icon::Exclamation, OK, OK, ""},
  {16, "", "", "Record Update Error",
   "An error was experienced changing this record.  Do you want to try to save again?",
   Icon::Exclamation, Yes + No + Cancel, Cancel, ""},
  {17, F, "", "Delete Operation Error",
   "An error (Access Denied (5)) was experienced when attempting to delete a record from the file "
   "/home/ann/Films.FLM.",
   Icon::Exclamation, OK, OK, ""},
  {18, "", "", "Record Update Error",
   "An error was experienced deleting this record.  Do you want to try to save again?",
   Icon::Exclamation, Yes + No + Cancel, Cancel, ""},
  {19, "", "", "Invalid Request",
   "This procedure was called to insert a record, however inserts are not allowed for this "
   "procedure.  Press OK to return to the calling procedure",
   Icon::Exclamation, OK, OK, ""},
  {20, "", "", "Invalid Request",
   "This procedure was called to change a record, however changes are not allowed for this "
   "procedure.  Press OK to return to the calling procedure",
   Icon::Exclamation, OK, OK, ""},
  {21, "", "", "Invalid Request",
   "This procedure was called to delete a record, however deletions are not allowed for this "
   "procedure.  Press OK to return to the calling procedure",
   Icon::Exclamation, OK, OK, ""},
  {22, F, "", "File Creation Not Allowed",
   "The File /home/ann/Films.FLMwas not found, and creation of the file is not allowed.  Press OK "
   "to end this application.",
   Icon::Exclamation, OK, OK, "File Creation Error!"},
  {23, "", "", "Update Cancelled", "Are you sure you want to cancel?", Icon::Question, Yes + No, No,
   ""},
  {24, "MOV:TITLEKEYKEY ", "", "Duplicate Key Error",
   "Adding this record creates a duplicate entry for the key:MOV:TITLEKEYKEY", Icon::Exclamation,
   OK, OK, ""},
  {25, "", "", "Auto Increment Error",
   "Attempts to automatically number this record have failed.  Error: Access Denied (5).",
   Icon::Exclamation, Retry + Cancel, Cancel, ""},
  {26, S, "", "File Load Error", "Stars File Load Error.  Error: Access Denied (5).",
   Icon::Exclamation, OK, OK, ""},
  {27, S, "", "Cancel Request", "Are you certain you want to stop loading Stars?", Icon::Question,
   OK + Cancel, Cancel, ""},
  {28, S, "", "File Load Error",
   "Stars File Load Error.  The file you've requested contains no text.", Icon::Exclamation, OK, OK,
   ""},
  {29, "Down    ", "", "End of File Error",
   "The end of the viewed file was encountered.  Do you want to start again from the beginning?",
   Icon::Question, Yes + No, Yes, ""},
  {29, "Up", "", "Beginning of File Error",
   "The beginning of the viewed file was encountered.  Do you want to start again from the end of "
   "the file?",
   Icon::Question, Yes + No, Yes, ""},
  {30, F, "", "File Access Error",
   "File (/home/ann/Films.FLM) could not be opened.  Error: Access Denied (5).", Icon::Exclamation,
   OK, OK, ""},
  {31, "Put  ", S, "Process PUT Error",
   "An error was experienced when making changes to the Stars file.  Error: Access Denied (5)",
   Icon::Exclamation, OK, OK, ""},
  {31, "Delete", S, "Process DELETE Error",
   "An error was experienced when deleting a record from the Stars file.  Error: Access Denied (5)",
   Icon::Exclamation, OK, OK, ""},
  {32, "", "", "Confirm Delete",
   "You've selected to delete the highlighted record.  Press OK to confirm deletion of this "
   "record.",
   Icon::Question, OK + Cancel, Cancel, ""},
  {33, "", "", "Update Cancelled", "Do you want to save the changes to this record?",
   Icon::Question, Yes + No + Cancel, No, ""},
  {34, "Delete ", F, "Transaction Framing Error",
   "Error: (Access Denied (5)) attempting to frame the delete transaction on /home/ann/Films.FLM.  "
   "Delete transaction cancelled.",
   Icon::Exclamation, OK, OK, ""},
  {35, "ReelCabinet ", "", "Record Retrieval Error",
   "Error: (Access Denied (5)) attempting to access a record from the ReelCabinet file.  Returning "
   "to previous window.",
   Icon::Exclamation, OK, OK, ""},
  {36, "", "", "View Open Error",
   "Error: (Access Denied (5)) attempting to open the current VIEW. Filter and Range Limits "
   "ignored.",
   Icon::Exclamation, OK, OK, ""},
  {37, "", "", "Record Added",
   "This record has been added to the file. Do you want to add another record?", Icon::Question,
   Yes + No, Yes, ""},
  {38, "", "", "Record Was Not Updated",
   "This record was changed by another station. Those changes will now be displayed. Use the "
   "Ditto Button or Ctrl+' to recall your changes.",
   Icon::Exclamation, OK, OK, ""},
};

// Code 5 takes the ordinary path through the error text. Codes 0 and 89 change entry 15, and 90
// switches to the engine's own text, so those have tests of their own below.
TEST(WarningTable, EveryEntryComposesExactly) {
  frame::ErrorState error;
  error.code = 5;
  error.text = "Access Denied";
  int rows = 0;
  for (const Entry& e : kEntries) {
    // Text 1 is part of the trace because the number alone would not tell the two rows of 29 or of
    // 31 apart.
    SCOPED_TRACE("entry " + std::to_string(e.number) + " text 1 '" + e.text1 + "'");
    const auto w = composeWarning(e.number, e.text1, e.text2, error);
    // Must be an ASSERT: the lines below dereference w. A missing entry therefore ends the whole
    // test, and the rows after it are not checked.
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->caption, e.caption);
    // Compared character by character, so a change of wording or spacing in the warning table
    // needs the same change in the row here.
    EXPECT_EQ(w->text, e.text);
    EXPECT_EQ(w->icon, e.icon);
    EXPECT_EQ(w->buttons, e.buttons);
    EXPECT_EQ(w->defaultButton, e.defaultButton);
    EXPECT_EQ(w->stopText, e.stopText);
    // Looks for two blanks before a full stop, which untrimmed padding would leave, as in
    // "Films.FLM      .". The double blanks that belong to the messages come after a full stop and
    // do not match.
    EXPECT_EQ(w->text.find("  ."), std::string::npos) << "a trailing blank inside the text";
    ++rows;
  }
  // 38 numbers, plus the second rows of 29 and 31, make 40. The count catches a row lost from the
  // table; a new row has to raise it.
  EXPECT_EQ(rows, 40);
}

// Checks just whether an entry exists, not its wording, so the texts can be arbitrary.
TEST(WarningTable, EveryNumberFromOneTo38IsAnEntryAndNoOther) {
  frame::ErrorState error;
  // "x" is none of the words that select a wording in 29 and 31, so this also requires those two
  // to give a warning for an unknown text 1.
  for (int n = 1; n <= 38; ++n) EXPECT_TRUE(composeWarning(n, "x", "y", error)) << n;
  // Covers both sides of the range, 0 and 39, and some numbers further out. An unknown number must
  // give an empty result.
  for (int n : {0, -1, 39, 40, 100, -30}) EXPECT_FALSE(composeWarning(n, "x", "y", error)) << n;
}

// For these two codes entry 15 drops its usual sentence altogether: neither the error text nor the
// probable cause "held" appears. With code 5, as in the table above, both are shown.
TEST(WarningTable, UpdateErrorSaysChangedByAnotherStationForCodesZeroAnd89) {
  frame::ErrorState error;
  for (int code : {0, 89}) {
    error.code = code;
    // Code 0 comes with no text, so the message cannot depend on one being there.
    error.text = code ? "Record Changed By Another Station" : "";
    const auto w = composeWarning(15, "held", "", error);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->text, "This record was changed by another station.") << code;
  }
}

// Entry 34 uses text 1 twice, lowered inside the first sentence and as given at the start of the
// second. Lowering that handled just A to Z would leave \xC9 as it is instead of turning it into
// \xE9.
TEST(WarningTable, TransactionEntryLowersItsFirstTextInTheCodePage) {
  frame::ErrorState error;
  error.code = 56;
  error.text = "LOGOUT Already Active";
  // "SAVE \xC9T\xC9" in Windows-1252: the accented capitals have small forms too.
  const auto w = composeWarning(34, "SAVE \xC9T\xC9", "Films", error);
  ASSERT_TRUE(w);
  // Both spellings are in the expected text, so lowering the caller's text in place, before its
  // second use, would fail here.
  EXPECT_EQ(
    w->text,
    "Error: (LOGOUT Already Active (56)) attempting to frame the save \xE9t\xE9 transaction "
    "on Films.  SAVE \xC9T\xC9 transaction cancelled.");
}

// The padding after the text has to go before the code is added, or the result would read "File
// Not Found    (2)".
TEST(WarningErrorText, ErrorTextAndCode) {
  frame::ErrorState error;
  error.code = 2;
  error.text = "File Not Found   ";
  EXPECT_EQ(warningErrorText(error), "File Not Found (2)");
}

// With code 90 the general text and number give way to the engine's: the result is not "File
// System Error (90)". The engine's code is a string here and may be padded, so it is trimmed as
// well as the text.
TEST(WarningErrorText, FileSystemErrorUsesTheEnginesTextAndCode) {
  frame::ErrorState error;
  error.code = 90;
  error.text = "File System Error";
  error.fileErrorCode = "17  ";
  error.fileErrorText = "Possible data corruption in file  ";
  EXPECT_EQ(warningErrorText(error), "Possible data corruption in file (17)");
}

// The limit of 150 applies to text and code together, and trailing blanks are removed after the
// cut. The three lengths put the cut inside the code, on the blank before it, and just past its
// end.
TEST(WarningErrorText, CutAt150Characters) {
  frame::ErrorState error;
  error.code = 5;
  // 148 characters of text: " (5)" would make 152, so the cut leaves the text and " (", and
  // then the text is used without trailing blanks.
  error.text = std::string(147, 'x') + "y";
  const std::string e = warningErrorText(error);
  EXPECT_EQ(e.size(), 150u);
  // 147 + 1 characters of text and the two of " (" make 150; "5)" is lost.
  EXPECT_EQ(e, std::string(147, 'x') + "y (");

  // 149 + 4 is 153, and character 150 is the blank before the bracket. Without the trim after the
  // cut, the result would end in a blank.
  error.text = std::string(149, 'z');  // the cut falls on the blank: it is dropped
  EXPECT_EQ(warningErrorText(error), std::string(149, 'z'));

  // 146 + 4 is 150, so an off-by-one in the limit would lose the closing bracket.
  error.text = std::string(146, 'a');  // exactly 150: nothing cut
  EXPECT_EQ(warningErrorText(error), std::string(146, 'a') + " (5)");
}

// The same limit holds on the path for code 90. With 200 characters of text nothing of " (3)" is
// left.
TEST(WarningErrorText, LongEngineTextIsCutToo) {
  frame::ErrorState error;
  error.code = 90;
  error.fileErrorCode = "3";
  error.fileErrorText = std::string(200, 'q');
  EXPECT_EQ(warningErrorText(error), std::string(150, 'q'));
  // The limit belongs to the error text alone: the composed message is longer than 150 characters
  // and keeps its own words and final full stop.
  const auto w = composeWarning(30, "f", "", error);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "File (f) could not be opened.  Error: " + std::string(150, 'q') + ".");
}

}  // namespace
}  // namespace exchange
