// The file commands of reelcab: info, check, build, copy.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "catalogue.h"
#include "store/page_store.h"
#include "store/table.h"
#include "store/table_check.h"
#include "store/verify.h"

namespace reelcab {
namespace {

// Draws on two sources: the file system for the size, the open handle for the counts, flags, table
// names and keys. The handle therefore stays open until the last key is listed.
int runInfo(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "info", w.unknown);
  if (w.positional.size() != 1) return usageFailure(io, "info", "give one FILE");
  Catalogue cat(w.positional[0]);
  if (cat.handle.open(0x40) != 0) return cat.failure(io);
  store::TableFileName name;
  store::resolveTableFileName(w.positional[0], name);
  std::error_code ec;
  // With an error code the call does not throw; if it fails, the size is printed as 0 and the
  // command goes on.
  const auto size = std::filesystem::file_size(name.path, ec);
  io.out << "file          " << name.path << '\n'
         << "bytes         " << (ec ? 0 : size) << '\n'
         << "table         " << name.table << '\n'
         << "records       " << cat.handle.records() << '\n';
  std::uint32_t entries = 0;
  store::PageStore* ps = cat.handle.pageStore();
  std::uint32_t last = 0;
  // Without a page store, or when the number cannot be read, the line is left out, so the initial
  // 0 is not shown as if it had been issued.
  if (ps && ps->lastNumber(&last).ok()) io.out << "last number   " << last << '\n';
  if (ps) io.out << "changes       " << ps->changeCounter() << '\n';
  const std::string flags = cat.handle.send("FLAGS");
  io.out << "flags         " << flags << '\n';
  // Every table name of the file.
  std::string tables, t = "";
  // Each reply goes into the next request, starting from the empty name, until an empty reply ends
  // the list. The bound of 1000 ends the loop even if the replies never run out.
  for (int i = 0; i < 1000; ++i) {
    t = cat.handle.send("PNM=" + t);
    if (t.empty()) break;
    tables += (tables.empty() ? "" : " ") + t;
  }
  io.out << "tables        " << tables << '\n';
  io.out << "keys\n";
  const auto& keys = catalogueDescription().keys;
  // The position in the description also serves as the key number given to records() and
  // keyMark(), so both sides must count the keys in the same order.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    entries = cat.handle.records(static_cast<int>(k));
    // Pads the label to 20 columns: a label of 12 characters gets 8 blanks, one of 20 or more gets
    // a single blank, so the text after it stays apart.
    io.out << "  " << keys[k].label
           << std::string(keys[k].label.size() < 20 ? 20 - keys[k].label.size() : 1, ' ');
    if (keys[k].flags & store::KeyDynamic) {
      io.out << "built on demand, not stored\n";
      continue;
    }
    io.out << entries << " entries";
    if (const std::uint32_t mark = cat.handle.keyMark(static_cast<int>(k)); mark != 0)
      io.out << ", incomplete from record " << mark << " (build completes it)";
    io.out << '\n';
  }
  cat.handle.close();
  return kExitOk;
}

// Works in two stages that share the lists of faults and notes. The table is opened only if the
// page store verifies, so a corrupt page store yields its one fault and no table check. One fault
// from either stage makes the exit code 3. The early returns through engineFailure() and failure()
// come before the lists are printed, so notes gathered until then are not shown.
int runCheck(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {"live"}, {});
  if (!w.unknown.empty()) return usageFailure(io, "check", w.unknown);
  if (w.positional.size() != 1) return usageFailure(io, "check", "give one FILE");
  store::TableFileName name;
  if (const int rc = store::resolveTableFileName(w.positional[0], name); rc != 0)
    return engineFailure(io, "check", store::Status::error(rc));
  std::vector<std::string> faults, notes;
  // First the page store: tree, regions, slots, and (for a file at rest) its length.
  store::VerifyOptions options;
  options.atRest = !w.has("live");
  const store::VerifyReport report =
    store::verifyPath(store::posixFileSystem(), name.path, options);
  if (!report.status.ok()) {
    // A read the system failed is no fault of the file: it is reported as what it is.
    if (!report.status.isCorruption()) return engineFailure(io, "check", report.status);
    // Only corruption gets here, so it counts as a finding about the file and leads to
    // kExitFaults, not to the exit code of a failed command.
    faults.push_back("page store: " + report.message + " (check " +
                     std::to_string(report.status.check) + ")");
  } else {
    notes.push_back("page store: " + std::to_string(report.pages) + " pages, " +
                    std::to_string(report.levels) + " levels, " + std::to_string(report.records) +
                    " store records");
    // Then the table, its counters and every key, entry by entry.
    Catalogue cat(w.positional[0]);
    if (cat.handle.open(0x40) != 0) return cat.failure(io);
    if (store::Table* table = cat.handle.table()) {
      store::checkTable(*table, faults, notes);
    } else {
      faults.push_back("the table is not open");
    }
    cat.handle.close();
  }
  for (const auto& n : notes) io.out << "note: " << n << '\n';
  for (const auto& f : faults) io.out << "fault: " << f << '\n';
  if (!faults.empty()) {
    // The fault lines go to io.out and only this count to io.err, so a script that captures the
    // output gets the list without the total.
    io.err << "reelcab: check: " << faults.size() << (faults.size() == 1 ? " fault" : " faults")
           << " in " << w.positional[0] << '\n';
    return kExitFaults;
  }
  io.out << "ok\n";
  return kExitOk;
}

int runBuild(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {"full"}, {});
  if (!w.unknown.empty()) return usageFailure(io, "build", w.unknown);
  if (w.positional.size() != 1) return usageFailure(io, "build", "give one FILE");
  Catalogue cat(w.positional[0]);
  // Has to be sent before build() and to the same handle, since build() takes no argument that
  // could carry the option.
  if (w.has("full")) cat.handle.send("FULLBUILD=ON");
  // A closed table is opened for the build and closed after it.
  if (cat.handle.build() != 0) return cat.failure(io, "build");
  return kExitOk;
}

int runCopy(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "copy", w.unknown);
  if (w.positional.size() != 2) return usageFailure(io, "copy", "give FILE and NEW");
  Catalogue cat(w.positional[0]);
  // The handle is not opened here first: copy() is called on it as the constructor left it, and a
  // nonzero result is reported through failure().
  if (cat.handle.copy(w.positional[1]) != 0) return cat.failure(io, "copy");
  return kExitOk;
}

}  // namespace

// main() prints the synopsis after "usage: reelcab ", so it has to begin with the command's name,
// and adds nothing after the help text, so that text must end with its own newline.
REELCAB_COMMAND(70, Command{"info", "info FILE", "show the file's tables, counts and keys",
                            "Shows the file's size, its tables, the number of records, the last\n"
                            "issued number and every key with its number of entries; a key that\n"
                            "an append left incomplete is named with the record it lacks from.\n",
                            runInfo});
REELCAB_COMMAND(80, Command{"check", "check FILE [--live]", "verify the whole file",
                            "Runs the engine's verifier over the whole file: the page tree, the\n"
                            "regions, the table, its counters, and every key compared entry by\n"
                            "entry with the data records. Names every fault and exits with 3 when\n"
                            "there is one.\n"
                            "  --live  the file is open in the program: it need not be at rest\n"
                            "          (its length may run past the data end until it is closed)\n",
                            runCheck});
REELCAB_COMMAND(90, Command{"build", "build FILE [--full]", "bring every key up to date",
                            "Completes the keys that appends left incomplete.\n"
                            "  --full  rebuild every key from scratch (the full-build option)\n",
                            runBuild});
REELCAB_COMMAND(100, Command{"copy", "copy FILE NEW", "copy the catalogue file",
                             "Copies FILE to NEW, which is used exactly as given (a name with\n"
                             "spaces or lower-case letters stays so). NEW may be a folder; an\n"
                             "existing file of that name is replaced.\n",
                             runCopy});

}  // namespace reelcab
