/*
 * Supplies the shared groundwork for the reelcab commands: opening the catalogue, splitting
 * command lines, editing a record's bytes, testing whether a record is live, and reporting
 * failures. The table description is built once, and both the field list and the Catalogue handle
 * draw on it. Parsing and editing return their errors as text or as an empty optional, while the
 * two failure functions print to io.err and return the exit code.
 */
#include "catalogue.h"
#include "store/file_name.h"

#include <filesystem>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>

namespace reelcab {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for callers that hold on to it.
const store::TableDescription& catalogueDescription() {
  static const store::TableDescription description = frame::catalogueTableDescription();
  return description;
}

const std::vector<Field>& catalogueFields() {
  static const std::vector<Field> fields = fieldsOf(catalogueDescription());
  return fields;
}

std::string withDefaultExtension(std::string path) {
  const std::filesystem::path p(path);
  // A leading dot needs its own test because std::filesystem reports no extension for ".films" or
  // "..". So "films" gains the default extension, while "films.x", "dir/" and ".films" stay as
  // given.
  if (!path.empty() && path.back() != '/' && p.extension().empty() &&
      !p.filename().string().starts_with("."))
    path += store::kDefaultExtension;
  return path;
}

Catalogue::Catalogue(std::string path)
  : handle(catalogueDescription(), &record, withDefaultExtension(std::move(path)),
           /*allowCreate=*/true) {}

int Catalogue::failure(Io& io, const std::string& action) const {
  return engineFailure(io, action.empty() ? handle.name() : handle.name() + ": " + action,
                       handle.error());
}

int engineFailure(Io& io, const std::string& action, const store::Status& error) {
  io.err << "reelcab: " << action << ": " << error.text() << " (" << error.code << ")";
  if (error.code == 90)
    io.err << ": " << error.extendedText() << " (" << error.extendedCode() << ")";
  io.err << '\n';
  return exitCodeOf(error);
}

int usageFailure(Io& io, const std::string& command, const std::string& message) {
  io.err << "reelcab " << command << ": " << message << "\n"
         << "\"reelcab " << command << " --help\" describes the command.\n";
  return kExitUsage;
}

bool Words::has(const std::string& name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& o) { return o.first == name; });
}

// The first occurrence wins when an option is repeated: "--n=1 --n=2" yields "1".
std::optional<std::string> Words::value(const std::string& name) const {
  for (const auto& o : options)
    if (o.first == name) return o.second;
  return std::nullopt;
}

// Parsing goes on after an error, but only the first message is kept in unknown, so the caller
// must check that before using the rest.
Words splitWords(const Arguments& args, const std::vector<std::string>& flags,
                 const std::vector<std::string>& valued) {
  Words words;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPositional || a.size() < 3 || a.rfind("--", 0) != 0) {
      words.positional.push_back(a);
      continue;
    }
    if (a == "--") {  // everything after "--" is positional (a file named "--all")
      onlyPositional = true;
      continue;
    }
    std::string name = a.substr(2), value;
    const auto eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
      // Tests for the equals sign rather than an empty value, so "--name=" passes an explicit
      // empty string instead of consuming the next word.
      if (eq == std::string::npos) {
        if (i + 1 >= args.size()) {
          if (words.unknown.empty()) words.unknown = "--" + name + " needs a value";
          continue;
        }
        value = args[++i];
      }
      words.options.emplace_back(name, value);
    } else if (std::find(flags.begin(), flags.end(), name) != flags.end() &&
               eq == std::string::npos) {
      words.options.emplace_back(name, "");
    } else if (words.unknown.empty()) {
      words.unknown = "unknown option " + a;
    }
  }
  return words;
}

std::optional<std::uint32_t> parseRecordNumber(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing characters such as "12x", and ec catches overflow such as
  // "4294967296". Zero is refused as well.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
    return std::nullopt;
  return value;
}

// Returns an empty string on success, otherwise the reason. Edits go to a copy, so a failure in a
// later assignment leaves the caller's record untouched.
std::string applyAssignments(const std::vector<std::string>& assignments, Bytes record) {
  static const char* derived[] = {"titlekey", "starkey", "star2key", "star3key"};
  std::vector<std::uint8_t> copy(record.begin(), record.end());
  for (const auto& a : assignments) {
    // Only the first equals sign splits, so "title=a=b" stores "a=b".
    const auto eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return "\"" + a + "\" is not of the form field=value";
    const std::string name = a.substr(0, eq);
    for (const char* d : derived)
      if (name == d) return "\"" + name + "\" is a display key, built from the title and the stars";
    const Field* field = findField(catalogueFields(), name);
    if (!field) return "there is no field \"" + name + "\" (\"reelcab fields\" lists them)";
    const std::string why = storeValue(*field, std::string_view(a).substr(eq + 1), copy);
    if (!why.empty()) return name + ": " + why;
  }
  std::copy(copy.begin(), copy.end(), record.begin());
  return {};
}

bool isLive(const frame::MovRecord& record) {
  return record.DELETED == 0 && !frame::isBlank(record.TITLE.view());
}

// Applies the same rule to raw bytes, reading at field offsets. The span must reach at least to
// the end of TITLE, as no length is checked here.
bool isLive(ConstBytes record) {
  static const std::size_t deleted = offsetof(frame::MovRecord, DELETED);
  static const std::size_t title = offsetof(frame::MovRecord, TITLE);
  static_assert(sizeof(frame::MovRecord::DELETED) == 1);
  return record[deleted] == 0 &&
         !frame::isBlank({reinterpret_cast<const char*>(record.data()) + title,
                          sizeof(frame::MovRecord::TITLE)});
}

}  // namespace reelcab
