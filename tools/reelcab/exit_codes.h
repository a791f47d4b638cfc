#pragma once
// The exit codes of reelcab, in one table: what each means, and which failure of the engine
// gives which. A script may rely on them; a code once given keeps its meaning.
//
//   0  success
//   1  the engine refused: the file, table or record is missing, not a catalogue file,
//      damaged, in use by another program, or the change would break a unique key
//   2  the command line is wrong (nothing was done)
//   3  check found faults in the file
//   4  the operating system failed a read or write (a full disk, an I/O error)
//
// Every failure of the engine is a store::Status; exitCodeOf() is the one place that turns it
// into an exit code.

#include <span>
#include <string>

#include "store/store_error.h"

namespace reelcab {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFaults = 3;
inline constexpr int kExitSystem = 4;

struct ExitCode {
  int code;
  const char* meaning;  // one line of the help
};

// The table, in code order (the help lists it as it stands).
std::span<const ExitCode> exitCodes();

// The exit code of an engine outcome: 0 for success, 4 for an operating-system error (the
// engine's 90 with the system's errno), 1 for every other error.
int exitCodeOf(const store::Status& status);

// The help's section: "Exit codes:" and one line per code.
std::string exitCodeHelp();

}  // namespace reelcab
