// The comma-separated conversions of reelcab: export and import, by the same code as the
// program's File menu (exchange/csv_convert.h).
#include "catalogue.h"

#include <filesystem>
#include "exchange_core/csv_convert.h"
#include "store/errors.h"

namespace reelcab {
namespace {

// Reports the failed step as the engine's failures are reported; the run stops after it.
class Report final : public exchange::ConversionProgress {
public:
  // Holds the caller's Io by reference, so a Report must not outlive it; the action text is its
  // own copy.
  Report(Io& io, std::string action) : io_(io), action_(std::move(action)) {}
  // The exit code engineFailure returns is dropped here: this callback only prints, and
  // runConversion works out the code again from outcome.error.
  void failed(const store::Status& e) override { engineFailure(io_, action_, e); }

private:
  Io& io_;
  std::string action_;
};

// The closing account: where the file went and what did not go in as it stood.
void account(Io& io, const exchange::ConversionOutcome& o, const std::string& target) {
  // If the absolute path cannot be formed, ec is set and the target is printed as it was given, so
  // a finished conversion is still accounted for instead of ending in an exception.
  std::error_code ec;
  const std::string whole = std::filesystem::absolute(target, ec).lexically_normal().string();
  io.out << o.count << " records written to " << (ec ? target : whole) << '\n';
  if (o.headerAdded)
    io.out << "the catalogue starts with a blank header record of its own (the first line was "
           << (o.headingSkipped ? "a heading" : "an entry") << ")\n";
  if (o.utf8) io.out << "read as UTF-8\n";
  // Each counter below has a singular and a plural line, and zero prints nothing: cut = 0 is
  // silent, 1 gives "1 value was", 3 gives "3 values were".
  if (o.cut == 1) io.out << "1 value was cut or clamped to fit its field\n";
  if (o.cut > 1) io.out << o.cut << " values were cut or clamped to fit their fields\n";
  if (o.notHeld == 1) io.out << "1 character the code page cannot hold was written as \"?\"\n";
  if (o.notHeld > 1)
    io.out << o.notHeld << " characters the code page cannot hold were written as \"?\"\n";
  if (o.notRecords == 1) io.out << "1 line was not a record\n";
  if (o.notRecords > 1) io.out << o.notRecords << " lines were not records\n";
}

// Serves both directions: name is the command word shown in usage messages and also picks the
// direction, while extension is used only to derive a target when OUT is missing.
int runConversion(const Arguments& args, Io& io, const std::string& name, const char* extension) {
  const Words w = splitWords(args, {"force"}, {});
  if (!w.unknown.empty()) return usageFailure(io, name, w.unknown);
  if (w.positional.empty() || w.positional.size() > 2)
    return usageFailure(io, name, "give FILE [OUT]");
  const bool importing = name == "import";
  // The catalogue's name gets the engine's default extension, as the engine itself adds it.
  const std::string source = importing ? w.positional[0] : withDefaultExtension(w.positional[0]);
  // Without OUT the target is derived from the source, after export has completed the source's
  // extension: "films.FLM" with "CSV" gives "films.CSV".
  std::string target =
    w.positional.size() == 2 ? w.positional[1] : exchange::csvTargetName(source, extension);
  // Must come before the checks below, so that they look at the name the catalogue will really
  // have and not at the bare word typed.
  if (importing) target = withDefaultExtension(target);
  std::error_code ec;
  // Tested before the --force check, so --force never lets a folder through as the target. The
  // error_code overloads answer false on an error instead of throwing.
  if (std::filesystem::is_directory(target, ec))
    return usageFailure(io, name, target + " is a folder, not a file");
  if (std::filesystem::exists(target, ec) && !w.has("force"))
    return usageFailure(io, name,
                        target + " exists; give --force to replace it (nothing was changed)");
  Report report(io, source);
  const exchange::ConversionOutcome outcome =
    importing ? exchange::importCsvToCatalogue(source, target, report)
              : exchange::exportCatalogueToCsv(source, target, report);
  // The refusals get their own wording here, since they concern the input's content; a partly
  // written target is reported with the number of records that went in. In every case the exit
  // code comes from outcome.error.
  if (!outcome.ok()) {
    if (outcome.refused == exchange::ConversionRefusal::NotText)
      io.err << "reelcab: " << source
             << " is not a comma-separated text file (it holds bytes that no text holds); "
                "nothing was converted\n";
    else if (outcome.refused == exchange::ConversionRefusal::Empty)
      io.err << "reelcab: " << source << " is empty; nothing was converted\n";
    else if (outcome.created)
      io.err << "reelcab: " << outcome.count << " records were written to " << target
             << " before the failure\n";
    return exitCodeOf(outcome.error);
  }
  // Reached only after success, so the account on standard output always describes a completed
  // conversion; failures go to the error stream.
  account(io, outcome, target);
  return kExitOk;
}

}  // namespace

// The lambda adapts runConversion to the two-argument CommandFunction by fixing the name and the
// default extension. Order 110 lists it after the record commands, which use 10 to 65.
REELCAB_COMMAND(
  110,
  Command{"export", "export FILE [OUT] [--force]", "convert a catalogue to a comma-separated file",
          "Writes every stored record of the catalogue FILE, in physical order and\n"
          "whatever its deleted flag (the header record included), as one line of\n"
          "31 comma-separated values to OUT. Without OUT, the extension of FILE's\n"
          "own name is replaced by .CSV (\"films.FLM\" gives \"films.CSV\" beside it).\n"
          "An existing OUT is replaced only with --force. Texts are written as the\n"
          "record holds them"
          " (Windows-1252), always in double quotes; lines end with CR LF.\n",
          [](const Arguments& a, Io& io) { return runConversion(a, io, "export", "CSV"); }});
// The word "import" passed by the lambda must match the comparison in runConversion exactly: any
// other word would run the export branch.
REELCAB_COMMAND(
  120, Command{"import", "import CSV [OUT] [--force]",
               "make a new catalogue from a comma-separated file",
               "Makes the catalogue OUT from the comma-separated file CSV: every line one\n"
               "record, in file order, its 31 values copied into the record's fields as\n"
               "they stand (display keys, stamps and the deleted flag included); then every\n"
               "key is built. Without OUT, the extension of CSV's own name is replaced by\n"
               ".FLM. An existing OUT is replaced only with --force. A file that is no text\n"
               "is refused; a UTF-8 file is read in the catalogue's code page. A first line\n"
               "with a title, or one naming the columns, gets a blank header record first.\n",
               [](const Arguments& a, Io& io) { return runConversion(a, io, "import", "FLM"); }});

}  // namespace reelcab
