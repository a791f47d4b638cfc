#pragma once
// The error table: every error number that a file or list operation of the system can leave
// behind, with the text the program shows for it. The numbers themselves are named in
// store_error.h; this file gives their texts and the engine's own error value.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_error.h"

namespace store {

// The text of an error number, exactly as the program shows it ("File Not Found" for 2).
// A number the table does not hold is an operating-system error passed on as it came (ENOSPC,
// EIO, ...): it gets the system's own text for it ("No space left on device"), so that a
// message never shows an empty text.
std::string errorText(int code);

// True when the table holds a text of its own for the number.
bool hasErrorText(int code);

// What an engine operation leaves behind: the error number (0 = success) and, for 90, the
// engine's own code (the number of the structural check that failed) and text.
struct EngineError {
  int code = 0;
  int extendedCode = 0;
  std::string extendedText;

  bool ok() const { return code == 0; }
  std::string text() const { return errorText(code); }
  // "File Not Found (2)"; for 90 the extended text and code: "Possible data corruption in file (17)".
  std::string describe() const;
};

// The error value of a corruption found by structural check number `check`.
EngineError corruptionError(int check);

}  // namespace store
