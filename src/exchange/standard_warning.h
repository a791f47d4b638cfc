#pragma once
// The shared warning boxes. Every failure of a file or list operation that the user must see is
// shown by one of these routines, built from the program's error state (frame/error_state.h):
//
//   STANDARDWARNING(number [, text 1 [, text 2]])  one entry of the numbered warning table; some
//                                                  ask a question and return the button pressed,
//                                                  some end the program after a "Halt" box.
//   CHECKERROR()                                   the current error, if any, in a plain box;
//                                                  returns its code (0: nothing shown).
//   CHECKERROR(caption)                            the current error under a caption naming the
//                                                  failed action (the catalogue window's form).
//
// The error text E of a warning is built from the error state at entry: the error's text, " (",
// its code, ")" ("File Not Found (2)"); for code 90 the engine's text and code instead
// ("Possible data corruption in file (17)"). E is held in 150 characters: a longer E is cut.
// E and the caller's texts are always inserted without their trailing blanks.
//
// Texts given by the caller are Windows-1252 bytes (they mostly come from record fields and
// file-name variables); they are converted for the box at the window boundary.
//
// The program stop box ("Halt", the stop icon, one OK button) is followed by the end of the
// process with exit code 0; a routine that shows it never returns to its caller.

#include "runtime/message.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frame {
struct ErrorState;
}

namespace exchange {

std::int32_t STANDARDWARNING(std::int32_t WARNINGID);
std::int32_t STANDARDWARNING(std::int32_t WARNINGID, std::string_view WARNINGTEXT1);
std::int32_t STANDARDWARNING(std::int32_t WARNINGID, std::string_view WARNINGTEXT1,
                             std::string_view WARNINGTEXT2);

std::int32_t CHECKERROR();
void CHECKERROR(std::string_view caption);

// Shows the program stop box with `stopText` and ends the process with exit code 0.
[[noreturn]] void HALT(std::string_view stopText);

// ---- pieces, open to the callers that need them and to tests -----------------------------------

// Width of ERRORTEXT, the field E is held in.
inline constexpr std::size_t kErrorTextWidth = 150;

// The error text E for an error state, cut at 150 characters and without trailing blanks.
std::string warningErrorText(const frame::ErrorState& state);

// One composed entry of the warning table: what its box shows and what follows it.
struct Warning {
  std::string caption;  // Windows-1252 bytes, as composed
  std::string text;
  rt::Icon icon = rt::Icon::Exclamation;
  int buttons = rt::Button::OK;
  int defaultButton = rt::Button::OK;
  // The stop text of an entry that always ends the program after its box ("" when it does not).
  std::string stopText;
};

// The entry `number` composed from the two texts and the error state; nothing for a number the
// table does not hold. Shows nothing.
std::optional<Warning> composeWarning(std::int32_t number, std::string_view text1,
                                      std::string_view text2, const frame::ErrorState& state);

// What ends the process after a stop box. The default flushes the standard streams and ends the
// process at once with exit code 0 (no destructors of the window layer run). A test may put a
// function of its own here that leaves by an exception; should it return, the default follows.
using ProgramEnd = void (*)(std::string_view stopText);
ProgramEnd setProgramEnd(ProgramEnd end);  // returns the previous one; nullptr restores the default

}  // namespace exchange
