// The comma-separated conversions of reelcab: export and import, by the same code as the
// program's File menu (exchange/csv_convert.h).
#include "catalogue.h"
#include "exchange_core/csv_convert.h"
#include "store/errors.h"

namespace reelcab {
namespace {

// Reports the failed step as the engine's failures are reported; the run stops after it.
class Report final : public exchange::ConversionProgress {
public:
  Report(Io& io, std::string action) : io_(io), action_(std::move(action)) {}
  void failed(const store::Status& e) override { engineFailure(io_, action_, e); }

private:
  Io& io_;
  std::string action_;
};

int runConversion(const Arguments& args, Io& io, const std::string& name, const char* extension) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, name, w.unknown);
  if (w.positional.empty() || w.positional.size() > 2)
    return usageFailure(io, name, "give FILE [OUT]");
  const std::string& source = w.positional[0];
  const std::string target =
    w.positional.size() == 2 ? w.positional[1] : exchange::csvTargetName(source, extension);
  Report report(io, name + " " + source);
  const exchange::ConversionOutcome outcome =
    name == "export" ? exchange::exportCatalogueToCsv(source, target, report)
                     : exchange::importCsvToCatalogue(source, target, report);
  if (!outcome.ok()) {
    io.err << "reelcab: " << outcome.count << " records were written to " << target
           << " before the failure\n";
    return kExitFailure;
  }
  io.out << outcome.count << " records written to " << target << '\n';
  return kExitOk;
}

}  // namespace

REELCAB_COMMAND(
  110, Command{"export", "export FILE [OUT]", "convert a catalogue to a comma-separated file",
               "Writes every stored record of the catalogue FILE, in physical order and\n"
               "whatever its deleted flag (the header record included), as one line of\n"
               "31 comma-separated values to OUT. Without OUT, the extension of FILE's\n"
               "own name is replaced by .CSV (\"films.FLM\" gives \"films.CSV\" beside it).\n"
               "An existing OUT is replaced. Texts are written as the record holds them\n"
               "(Windows-1252), always in double quotes; lines end with CR LF.\n",
               [](const Arguments& a, Io& io) { return runConversion(a, io, "export", "CSV"); }});
REELCAB_COMMAND(
  120, Command{"import", "import CSV [OUT]", "make a new catalogue from a comma-separated file",
               "Makes the catalogue OUT from the comma-separated file CSV: every line one\n"
               "record, in file order, its 31 values copied into the record's fields as\n"
               "they stand (display keys, stamps and the deleted flag included); then every\n"
               "key is built. Without OUT, the extension of CSV's own name is replaced by\n"
               ".FLM. An existing catalogue OUT is emptied first.\n",
               [](const Arguments& a, Io& io) { return runConversion(a, io, "import", "FLM"); }});

}  // namespace reelcab
