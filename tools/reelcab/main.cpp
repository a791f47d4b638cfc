// reelcab: a catalogue file on the command line, through the same engine operations the
// program uses. See `reelcab --help`.
#include <algorithm>
#include <iostream>
#include <map>

#include "command.h"

namespace reelcab {
namespace {

// A static inside the function is built on first use, so registerCommand() also works while other
// files' statics are being initialised, whatever their order.
std::vector<std::pair<int, Command>>& registry() {
  static std::vector<std::pair<int, Command>> entries;
  return entries;
}

void overview(std::ostream& out) {
  out << "usage: reelcab COMMAND FILE [ARGUMENTS]\n\n"
         "Works on Reel Cabinet catalogue files (.FLM). Texts are UTF-8.\n\n"
         "Commands:\n";
  std::size_t width = 0;
  for (const auto& c : commands()) width = std::max(width, c.name.size());
  // The name column is the longest name plus two blanks: if the longest has 7 characters, "info"
  // is followed by 5.
  for (const auto& c : commands())
    out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.summary << '\n';
  out << "\n\"reelcab COMMAND --help\" describes a command.\n\n" << exitCodeHelp();
}

}  // namespace

bool registerCommand(Command command, int order) {
  registry().emplace_back(order, std::move(command));
  return true;
}

// Returns a sorted copy of the registry, rebuilt only when the number of entries has changed. A
// rebuild clears the vector, so references to its commands do not outlast a later registration and
// call. Commands of equal order keep the order in which they were registered.
const std::vector<Command>& commands() {
  static std::vector<Command> sorted;
  if (sorted.size() != registry().size()) {
    auto entries = registry();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted.clear();
    for (auto& e : entries) sorted.push_back(e.second);
  }
  return sorted;
}

}  // namespace reelcab

int main(int argc, char** argv) {
  using namespace reelcab;
  Io io{std::cout, std::cerr};
  if (argc < 2) {
    overview(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    overview(std::cout);
    return kExitOk;
  }
  for (const auto& c : commands()) {
    if (c.name != name) continue;
    Arguments args(argv + 2, argv + argc);
    // Looked for among all the arguments before the command runs, so "copy A B --help" prints the
    // help and copies nothing.
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
      std::cout << "usage: reelcab " << c.synopsis << "\n\n" << c.summary << "\n\n" << c.help;
      return kExitOk;
    }
    const int code = c.run(args, io);
    std::cout.flush();
    return code;
  }
  std::cerr << "reelcab: unknown command \"" << name << "\"\n";
  overview(std::cerr);
  return kExitUsage;
}
