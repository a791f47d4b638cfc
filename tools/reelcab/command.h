#pragma once
// The commands of reelcab. Each command is a function from its arguments (the words after the
// command name) to the process's exit code (exit_codes.h); it writes its results to `out` and its failures to
// `err`. Commands register themselves with REELCAB_COMMAND in their own source file, so a new
// command (the comma-separated export and import, say) is one more file in this folder.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "exit_codes.h"

namespace reelcab {

struct Io {
  std::ostream& out;
  std::ostream& err;
};

using Arguments = std::vector<std::string>;
using CommandFunction = std::function<int(const Arguments&, Io&)>;

struct Command {
  std::string name;      // "list"
  std::string synopsis;  // "list FILE [--key LABEL] [--reverse] [--all] [--json]"
  std::string summary;   // one line for the overview
  std::string help;      // the text of "reelcab NAME --help" after the synopsis
  CommandFunction run;
};

// Every registered command, in the order they should be listed.
const std::vector<Command>& commands();
bool registerCommand(Command command, int order);

}  // namespace reelcab

#define REELCAB_CONCAT_(a, b) a##b
#define REELCAB_CONCAT(a, b)  REELCAB_CONCAT_(a, b)
// REELCAB_COMMAND(order, Command{...}); registers a command at program start.
#define REELCAB_COMMAND(order, ...)                                \
  static const bool REELCAB_CONCAT(reelcabRegistered_, __LINE__) = \
    ::reelcab::registerCommand(__VA_ARGS__, order)
