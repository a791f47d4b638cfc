#pragma once
// The program's error state. Every file and list operation of the program leaves its outcome
// here: the error code (0 = the last operation succeeded), its text, and for code 90 ("File
// System Error") the engine's own code (as text) and text. The state stays as it is until the
// next file or list operation sets or clears it; the warning routines only read it.
//
// Failures are values: nothing here throws.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_error.h"

namespace frame {

// Error codes that the program's own list and settings operations leave behind (the engine's
// codes come from the engine and are passed on unchanged).
inline constexpr std::int32_t kNoError = 0;
inline constexpr std::int32_t kErrorRecordNotAvailable = 33;  // also the end of a scan
inline constexpr std::int32_t kErrorEntryNotFound = 30;       // list row out of range
inline constexpr std::int32_t kErrorFileSystem = 90;

struct ErrorState {
  std::int32_t code = 0;
  std::string text;
  std::string fileErrorCode;  // code 90 only: the engine's own code, as text
  std::string fileErrorText;  // code 90 only: the engine's own text
};

// The text of an error code as the program shows it ("File Not Found" for 2); the engine's
// error table for its codes, the program's own entries for the list codes.
std::string errorTextOf(std::int32_t code);

// Readers.
std::int32_t ERRORCODE();
std::string ERROR();          // the text of the current error; empty when the code is 0
std::string FILEERRORCODE();  // for code 90: the engine's code as text; else empty
std::string FILEERROR();      // for code 90: the engine's text; else empty
const ErrorState& errorState();

// Writers. Each replaces the whole state.
void clearError();                 // code 0, all texts empty
void setError(std::int32_t code);  // text from the error table
void setError(std::int32_t code, std::string_view text);
// Code 90 with the engine's code and text (the error text itself is the table's "File System
// Error").
void setFileError(std::string_view engineCode, std::string_view engineText);
// The one way an engine outcome enters the error state: its code with the table's text, and for
// 90 the engine's code and text (the number of the failed check and "Possible data corruption
// in file"). An operating-system error (90 with the errno kept) is shown as what it is: its
// text is the system's ("No space left on device"), the engine's code the errno's name
// ("ENOSPC") and its text the system's again.
void setEngineError(const store::Status& status);

}  // namespace frame
