#pragma once
// The error table: every error number that a file or list operation of the system can leave
// behind, with the text the program shows for it. The numbers themselves, and the one failure
// value Status, are in store_error.h; this file gives their texts.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/store_error.h"

namespace store {

// The text of an error number, exactly as the program shows it ("File Not Found" for 2).
// A number the table does not hold gets the system's text of that errno, so that a message never
// shows an empty text (the engine itself reports operating-system errors as 90, store_error.h).
std::string errorText(int code);

// True when the table holds a text of its own for the number.
bool hasErrorText(int code);

}  // namespace store
