#pragma once
// The program's declared files, each a table handle on its record buffer, named by its file-name
// variable (read each time the file is opened, created, copied or removed):
//
//   file          record buffer   name variable      table
//   REELCABINET   MOV             REELCABINETFILE    the catalogue (22 keys)
//   STARS         STR             STARFILE           the stars work file "Star.tmp" (STR:STARKEY)
//
// The name variables hold Windows-1252 text; the handles take them through systemPath(). The
// usage counts of report runs are REELCABINET.USED and STARS.USED.
//
// Every engine operation of the program goes through outcome(), which leaves its result in the
// program's error state for CHECKERROR and the warnings.

#include "store/table_handle.h"

namespace frame {

store::TableHandle& reelCabinetFile();
store::TableHandle& starsFile();

inline store::TableHandle& REELCABINET = reelCabinetFile();
inline store::TableHandle& STARS = starsFile();

// Puts the outcome of an engine operation (a handle's operation, a transaction's begin or
// commit) into the program's error state, with the engine's extended code and text for 90, and
// returns its code: `if (outcome(REELCABINET.open()) != 0) ...`.
int outcome(const store::Status& status);

// Closes both files (a transaction still open is committed first) and sets their usage counts
// to 0. For the end of the program and for tests.
void closeFiles();

}  // namespace frame
