#pragma once
// The conversion procedures of the File menu, with their file dialogs, progress windows and
// CHECKERROR() reports.
//
//   TOCSV()    "Convert To .CSV (comma-delimited) File...": a chosen catalogue file to a
//              comma-separated file beside it with the extension CSV.
//   FROMCSV()  "Convert From .CSV (comma-delimited) File...": a chosen comma-separated file to a
//              new catalogue file beside it with the extension FLM.
// Both leave the catalogue window's state alone; they use the program-wide names SOURCENAME
// (kept between calls and shared by the two, so each dialog starts at the last choice),
// TARGETNAME, FILM1FILE and CSVFILE. The work itself is csv_convert.h's.

#include <QString>

#include "runtime/layout.h"

namespace exchange {

void TOCSV();
void FROMCSV();

// The two progress windows (no buttons: a conversion runs to its end). Control 1 is the counter.
extern const rt::Layout RC51050_PROGRESS;   // export, "Converting File"
extern const rt::Layout RC51051_PROGRESS1;  // import, "Converting File from .CSV"
inline constexpr int PROGRESS_COUNTER = 1;

// COUNT as the counter shows it: thousands separated by commas, right-aligned in 8 characters.
QString progressCount(long count);

}  // namespace exchange
