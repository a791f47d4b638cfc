/*
 * Turns a warning number, up to two caller texts and the program's current error state into a
 * message box, and turns the button pressed into a return value or the end of the process.
 * Composing is kept apart from showing: one function builds a Warning record without touching the
 * screen, and STANDARDWARNING shows it and acts on the answer. Entries that carry a stop text go
 * on to HALT, as does a refused key rebuild. The two CHECKERROR forms bypass the table and show
 * the current error directly. The only state held here is the replaceable function that HALT calls
 * before the default process end.
 */
#include "exchange/standard_warning.h"

#include "frame/error_state.h"
#include "frame/types.h"
#include "runtime/text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace exchange {
namespace {

using rt::Button::Cancel;
using rt::Button::No;
using rt::Button::OK;
using rt::Button::Retry;
using rt::Button::Yes;

// Null means that no replacement is installed; HALT then goes straight to endProcess().
ProgramEnd programEnd = nullptr;

// std::_Exit runs no destructors of static objects and no atexit handlers, and need not write out
// buffered output, so the flush has to come first.
[[noreturn]] void endProcess() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// Lower case of Windows-1252 text: ASCII letters, the accented capitals and the four capitals
// of the 0x80 row that have small forms in the code page.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The byte is taken as unsigned because plain char may be signed: 0xC4 would then be negative
    // and miss the range tests below.
    const auto b = static_cast<unsigned char>(c);
    unsigned char lower = b;
    // 0xC4 becomes 0xE4 and 0x8A becomes 0x9A. 0xD7 is left out of the accented range because it
    // is the multiplication sign; adding 32 would turn it into the division sign 0xF7. 0x9F has
    // its small form at 0xFF, which neither offset reaches.
    if (b >= 'A' && b <= 'Z')
      lower = static_cast<unsigned char>(b + 32);
    else if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
      lower = static_cast<unsigned char>(b + 32);
    else if (b == 0x8A || b == 0x8C || b == 0x8E)
      lower = static_cast<unsigned char>(b + 16);
    else if (b == 0x9F)
      lower = 0xFF;
    c = static_cast<char>(lower);
  }
  return out;
}

// Icon and buttons keep the defaults of Warning, an exclamation mark and a single OK. A non-empty
// stopText makes STANDARDWARNING end the program once the box is closed.
Warning informing(std::string caption, std::string text, std::string stopText = {}) {
  Warning w;
  w.caption = std::move(caption);
  w.text = std::move(text);
  w.stopText = std::move(stopText);
  return w;
}

// The button set is the sum of the Button values, and defaultButton should be one of them.
// stopText stays empty, so the answer reaches the caller; number 2 is the exception, handled in
// STANDARDWARNING.
Warning asking(std::string caption, std::string text, rt::Icon icon, int buttons,
               int defaultButton) {
  Warning w;
  w.caption = std::move(caption);
  w.text = std::move(text);
  w.icon = icon;
  w.buttons = buttons;
  w.defaultButton = defaultButton;
  return w;
}

// Brings its own full stop, so the text in front must end without one. Each entry that uses it
// must also pass a stop text, or the box would announce an end that does not follow.
constexpr const char* kEndApplication = ".  Press OK to end this application.";
// Starts with a blank and a plural verb, to follow "inserts", "changes" or "deletions".
constexpr const char* kInvalidRequestTail =
  " are not allowed for this procedure.  Press OK to return to the calling procedure";

}  // namespace

ProgramEnd setProgramEnd(ProgramEnd end) {
  ProgramEnd previous = programEnd;
  programEnd = end;
  return previous;
}

// The code stands at the end, so it is the first thing lost when a long text is cut. With no error
// pending the result still ends in "(0)"; entries that do not quote E simply ignore it.
std::string warningErrorText(const frame::ErrorState& state) {
  std::string e;
  if (state.code == frame::kErrorFileSystem) {
    e = std::string(frame::trimRight(state.fileErrorText)) + " (" +
        std::string(frame::trimRight(state.fileErrorCode)) + ")";
  } else {
    e = std::string(frame::trimRight(state.text)) + " (" + std::to_string(state.code) + ")";
  }
  // ERRORTEXT holds 150 characters.
  if (e.size() > kErrorTextWidth) e.resize(kErrorTextWidth);
  // The cut can fall just behind a blank, so the result is trimmed once more: if character 150 is
  // a blank, at most 149 remain.
  return std::string(frame::trimRight(e));
}

// E and both trimmed texts are prepared before the switch, whether or not the entry uses them.
// Each case returns on every path, so none falls through into the next; a new entry must do the
// same.
std::optional<Warning> composeWarning(std::int32_t number, std::string_view text1,
                                      std::string_view text2, const frame::ErrorState& state) {
  const std::string E = warningErrorText(state);
  const std::string t1(frame::trimRight(text1));
  const std::string t2(frame::trimRight(text2));
  const auto Q = rt::Icon::Question;

  switch (number) {
  case 1:
    return informing("Invalid File", "Error: (" + E + ") accessing " + t1 + kEndApplication,
                     "Invalid File!");
  case 2:
    // No stop text here, since only the answer No ends the program; STANDARDWARNING tests for that
    // by number.
    return asking("Invalid Key", t1 + " key file is invalid.  Do you " + "want to rebuild the key?",
                  Q, Yes + No, Yes);
  case 3:
    return informing("Key Rebuild Error",
                     "Error: (" + E + ") repairing key for " + t1 + kEndApplication,
                     "Error Rebuilding Key!");
  case 4:
    return informing("File Creation Error", "Error: (" + E + ") creating " + t1 + kEndApplication,
                     "File Creation Error!");
  case 5:
    return informing("File Creation Error",
                     "Error: (" + E + ") opening created " + "file:" + t1 + kEndApplication,
                     "File Creation Error!");
  case 6:
    return informing("Procedure not defined",
                     "The Procedure " + t1 + " has not " + "been defined.");
  case 7: return informing("", "Unable to read keyed record.  Error: " + E + ".  Insert Aborted");
  case 8:
    return informing("Range Error", "The value of " + t1 + " must" + " be lower than " + t2 + ".");
  case 9:
    return informing("Range Error", "The value of " + t1 + " must be" + " higher than " + t2 + ".");
  case 10:
    // The second text carries both bounds: "1 and 10" gives "must be between 1 and 10."
    return informing("Range Error", "The value of " + t1 + " must be " + "between " + t2 + ".");
  case 11:
    return informing("Field Contents Error",
                     "The value for " + t1 + " must be " + "found in the " + t2 + " file.");
  case 12:
    return informing("Referential Integrity Update Error",
                     "This record is referenced from the file " + t1 +
                       ".  Linking field(s) have been restricted" +
                       " from change and have been reset to original values.");
  case 13:
    return informing("Referential Integrity Delete Error",
                     "This record is referenced from the file " + t1 +
                       ".  This record cannot be deleted while" + " these references exist.");
  case 14:
    return informing("Record Insert Error",
                     "An error was experienced during the update of record.  Error: " + E + ".");
  case 15:
    // Codes 0 and 89 both lead to the message about another station; any other code is quoted,
    // with the first text as the probable cause.
    if (state.code != 0 && state.code != 89)
      return informing(
        "Update Operation Error",
        "An error (" + E + ") was experienced" +
          " when attempting to update a record from the file.  Probable Cause: " + t1 + ".");
    return informing("Update Operation Error", "This record was changed by another station.");
  case 16:
    return asking(
      "Record Update Error",
      "An error was experienced changing this record.  Do you want to try to save again?",
      rt::Icon::Exclamation, Yes + No + Cancel, Cancel);
  case 17:
    return informing("Delete Operation Error",
                     "An error (" + E + ") was experienced" +
                       " when attempting to delete a record from the file " + t1 + ".");
  case 18:
    return asking(
      "Record Update Error",
      "An error was experienced deleting this record.  Do you want to try to save again?",
      rt::Icon::Exclamation, Yes + No + Cancel, Cancel);
  case 19:
    // The explicit std::string is needed because the tail is a plain pointer, and + cannot join
    // two C strings.
    return informing("Invalid Request", std::string("This procedure was called to insert a record, "
                                                    "however inserts") +
                                          kInvalidRequestTail);
  case 20:
    return informing("Invalid Request", std::string("This procedure was called to change a record, "
                                                    "however changes") +
                                          kInvalidRequestTail);
  case 21:
    return informing("Invalid Request", std::string("This procedure was called to delete a record, "
                                                    "however deletions") +
                                          kInvalidRequestTail);
  case 22:
    return informing("File Creation Not Allowed",
                     "The File " + t1 + "was not found, " +
                       "and creation of the file is not allowed.  Press OK to end " +
                       "this application.",
                     "File Creation Error!");
  case 23: return asking("Update Cancelled", "Are you sure you want to cancel?", Q, Yes + No, No);
  case 24:
    return informing("Duplicate Key Error",
                     "Adding this record creates a duplicate entry for the key:" + t1);
  case 25:
    // Nothing is retried here: the caller receives Retry or Cancel and acts on it.
    return asking("Auto Increment Error",
                  "Attempts to automatically number this record have failed.  Error: " + E + ".",
                  rt::Icon::Exclamation, Retry + Cancel, Cancel);
  case 26: return informing("File Load Error", t1 + " File Load Error.  " + "Error: " + E + ".");
  case 27:
    return asking("Cancel Request", "Are you certain you want to stop loading " + t1 + "?", Q,
                  OK + Cancel, Cancel);
  case 28:
    return informing("File Load Error",
                     t1 + " File Load Error.  " + "The file you've requested contains no text.");
  case 29:
    // The first text is a selector, not display text. The comparison is case-sensitive, and
    // anything but "Down", an empty text included, gives the beginning-of-file question.
    if (t1 == "Down")
      return asking("End of File Error",
                    "The end of the viewed file was encountered.  Do you want to start again "
                    "from the beginning?",
                    Q, Yes + No, Yes);
    return asking("Beginning of File Error",
                  "The beginning of the viewed file was encountered.  Do you want to start again "
                  "from the end of the file?",
                  Q, Yes + No, Yes);
  case 30:
    return informing("File Access Error",
                     "File (" + t1 + ") could not be " + "opened.  Error: " + E + ".");
  case 31:
    // Again a selector: "Put" picks the change message, anything else the delete message. The file
    // name comes in the second text.
    if (t1 == "Put")
      return informing("Process PUT Error", "An error was experienced when making changes to the " +
                                              t2 + " file.  Error: " + E);
    return informing(
      "Process DELETE Error",
      "An error was experienced when deleting a record from the " + t2 + " file.  Error: " + E);
  case 32:
    return asking("Confirm Delete",
                  "You've selected to delete the highlighted record.  Press OK to confirm deletion "
                  "of this record.",
                  Q, OK + Cancel, Cancel);
  case 33:
    return asking("Update Cancelled", "Do you want to save the changes to this record?", Q,
                  Yes + No + Cancel, No);
  case 34:
    // The first text appears twice, in lower case inside the sentence and as given at the start of
    // the next: "Insert" gives "the insert transaction on" and then "Insert transaction
    // cancelled."
    return informing("Transaction Framing Error", "Error: (" + E + ") attempting to frame the " +
                                                    lowerCase(t1) + " transaction on " + t2 +
                                                    ".  " + t1 + " transaction cancelled.");
  case 35:
    return informing("Record Retrieval Error", "Error: (" + E + ") attempting to access a " +
                                                 "record from the " + t1 + " file.  Returning to " +
                                                 "previous window.");
  case 36:
    return informing("View Open Error", "Error: (" + E + ") attempting to open the " +
                                          "current VIEW. Filter and Range Limits ignored.");
  case 37:
    return asking("Record Added",
                  "This record has been added to the file. Do you want to add another record?", Q,
                  Yes + No, Yes);
  case 38:
    return informing("Record Was Not Updated",
                     "This record was changed by another station. Those changes will now be "
                     "displayed. Use the Ditto Button or Ctrl+' to recall your changes.");
  // Numbers outside 1 to 38 end here, and STANDARDWARNING then shows no box.
  default: return std::nullopt;
  }
}

// The shorter forms pass empty texts, so an entry that inserts a text shows nothing in its place.
std::int32_t STANDARDWARNING(std::int32_t WARNINGID) { return STANDARDWARNING(WARNINGID, {}, {}); }

std::int32_t STANDARDWARNING(std::int32_t WARNINGID, std::string_view WARNINGTEXT1) {
  return STANDARDWARNING(WARNINGID, WARNINGTEXT1, {});
}

std::int32_t STANDARDWARNING(std::int32_t WARNINGID, std::string_view WARNINGTEXT1,
                             std::string_view WARNINGTEXT2) {
  // The error state is read once, at entry; showing the box does not change it.
  const frame::ErrorState CURRENT = frame::errorState();
  const auto warning = composeWarning(WARNINGID, WARNINGTEXT1, WARNINGTEXT2, CURRENT);
  // 0 reports that the table has no such number.
  if (!warning) return 0;

  const int answer = rt::message(rt::fromBytes(warning->text), rt::fromBytes(warning->caption),
                                 warning->icon, warning->buttons, warning->defaultButton);
  // The user sees two boxes in turn, the warning and then "Halt". HALT does not return, so the
  // answer to the first box is dropped.
  if (!warning->stopText.empty()) HALT(warning->stopText);
  // For number 2 a caller only ever gets Yes back, so it may go on to rebuild the key without
  // testing for No.
  if (WARNINGID == 2) {
    if (answer == No) HALT("Invalid Key!");
    return Yes;
  }
  return answer;
}

// Shows the error text without its code, under an empty caption.
std::int32_t CHECKERROR() {
  if (frame::ERRORCODE() == 0) return 0;
  rt::message(rt::fromBytes("Error: " + std::string(frame::trimRight(frame::ERROR()))), QString(),
              rt::Icon::None, OK, OK);
  // The code is read again after the box, which relies on the box leaving the error state
  // unchanged.
  return frame::ERRORCODE();
}

// Returns nothing, so a caller that must branch on the error has to ask frame::ERRORCODE() itself.
void CHECKERROR(std::string_view caption) {
  if (frame::ERRORCODE() == 0) return;
  rt::message(rt::fromBytes("          " + std::string(frame::trimRight(frame::ERROR()))),
              rt::displayText(caption), rt::Icon::Exclamation, OK, OK);
}

// A replacement that leaves by an exception must copy stopText if it wants to keep it: when called
// from STANDARDWARNING it views a string of a local Warning, which unwinding destroys.
void HALT(std::string_view stopText) {
  rt::message(rt::displayText(stopText), QStringLiteral("Halt"), rt::Icon::Stop, OK, OK);
  if (programEnd) programEnd(stopText);
  endProcess();
}

}  // namespace exchange
