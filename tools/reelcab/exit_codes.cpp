/*
 * Turns engine outcomes into process exit codes and renders the help section that explains them.
 * One constant table feeds both exitCodes() and exitCodeHelp(), so the two agree. exitCodeOf()
 * picks its constant from the status alone and never yields the usage or faults code, which the
 * commands and main() return themselves.
 */
#include "exit_codes.h"

#include <array>

namespace reelcab {

namespace {

constexpr std::array<ExitCode, 5> kExitCodes{{
  {kExitOk, "success"},
  {kExitFailure,
   "the engine refused: file, table or record missing, not a catalogue file, damaged, in use "
   "by another program, or a duplicate in a unique key (its number and text are shown)"},
  {kExitUsage, "the command line is wrong; nothing was done"},
  {kExitFaults, "check found faults in the file"},
  {kExitSystem,
   "the operating system failed a read or write: a full disk, an I/O error (its text is shown)"},
}};

}  // namespace

std::span<const ExitCode> exitCodes() { return kExitCodes; }

int exitCodeOf(const store::Status& status) {
  if (status.ok()) return kExitOk;
  if (status.isSystemError()) return kExitSystem;
  return kExitFailure;
}

std::string exitCodeHelp() {
  std::string text = "Exit codes:\n";
  for (const ExitCode& e : kExitCodes) {
    // The meaning wrapped to the help's width, each continuation under the first line's text.
    const std::string indent = "      ";
    std::string line = "  " + std::to_string(e.code) + "   ";
    std::string word;
    // The added blank ends the last word; without it that word would never reach the line.
    const std::string meaning = std::string(e.meaning) + ' ';
    for (char c : meaning) {
      if (c != ' ') {
        word += c;
        continue;
      }
      // The prefix "  0   " is six characters, as long as the indent, so a line of that length
      // holds no word yet and is not broken, however long the word.
      if (line.size() + word.size() > 78 && line.size() > indent.size()) {
        text += line + '\n';
        line = indent;
      } else if (line.back() != ' ') {
        line += ' ';
      }
      line += word;
      word.clear();
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace reelcab
