#pragma once
// What every reelcab command shares: the catalogue declaration, opening a catalogue file
// through a table handle, reporting the engine's failures, and the command-line words.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "fields.h"
#include "frame/records.h"
#include "store/table_handle.h"

namespace reelcab {

// The catalogue declaration and its shown fields, built once.
const store::TableDescription& catalogueDescription();
const std::vector<Field>& catalogueFields();

// One catalogue file and its record buffer.
struct Catalogue {
  explicit Catalogue(std::string path);
  frame::MovRecord record;
  store::TableHandle handle;

  std::span<std::uint8_t> bytes() {
    return {reinterpret_cast<std::uint8_t*>(&record), sizeof record};
  }
  // Prints the handle's last error naming the file ("reelcab: Films.FLM: File Not Found (2)",
  // "reelcab: Films.FLM: put record 3: ..."). Returns the error's exit code.
  int failure(Io& io, const std::string& action = {}) const;
};

// A catalogue name without an extension gets the engine's default one (".QLT"), so that every
// message names the file as it is on disk.
std::string withDefaultExtension(std::string path);

// Prints "reelcab: <action>: <text> (<number>)" for the handle's last error, the extended text
// and code too for 90. Returns the error's exit code (exitCodeOf).
int engineFailure(Io& io, const std::string& action, const store::Status& error);
int usageFailure(Io& io, const std::string& command, const std::string& message);

// The words after the command name: options (--name, --name VALUE for those in `valued`) and
// the remaining positional words in order.
struct Words {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name without "--", value
  std::string unknown;                                       // the first unknown option
  bool has(const std::string& name) const;
  std::optional<std::string> value(const std::string& name) const;
};
Words splitWords(const Arguments& args, const std::vector<std::string>& flags,
                 const std::vector<std::string>& valued);

// A record number given on the command line (1 to 4294967295).
std::optional<std::uint32_t> parseRecordNumber(const std::string& text);

// Applies field=value assignments to the record. Returns an empty text, or why one was refused
// (nothing is applied then). Display keys cannot be given: they are always derived.
std::string applyAssignments(const std::vector<std::string>& assignments, Bytes record);

// Live entry: not deleted and the title not blank.
bool isLive(const frame::MovRecord& record);
bool isLive(ConstBytes record);  // the record's bytes, where they lie

}  // namespace reelcab
