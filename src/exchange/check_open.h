#pragma once
// CHECKOPEN opens a data file and deals with every way the opening can fail, so that a caller
// that gets control back may rely on the file being open:
//
//   error after opening                  outcome
//   0, 52 (already open here)            return
//   32 (locked by another program)       "Recover=10" is sent, the file opened once more
//   2, OVERRIDECREATE given as 1         created and opened; a failed creation: warning 4, a
//                                        failed opening of the new file: warning 5 (both stop)
//   2, OVERRIDECREATE given, not 1       warning 4 (stops)
//   47 (record layout differs)           warning 1 (stops)
//   46 (keys must be rebuilt)            warning 2 asks; No stops, Yes rebuilds the keys (a failed
//                                        rebuild: warning 3, stops) and opens the file again
//   anything else still failing          warning 30, then the stop box "Disk Error"
//
// The warnings (standard_warning.h) get the file's physical name as their text. Each engine
// operation's outcome is put into the program's error state, which the warnings read.

#include "store/errors.h"
#include "store/table_handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// The engine operations CHECKOPEN uses, on one file. TableHandle is the real one; a test gives
// a scripted file.
class CheckedFile {
public:
  virtual ~CheckedFile() = default;
  virtual store::Status open(std::uint8_t mode) = 0;
  virtual store::Status create() = 0;
  virtual store::Status build() = 0;
  virtual std::string send(std::string_view option) = 0;
  virtual std::string name() const = 0;  // the physical name (the file-name variable)
};

// The open mode used when the caller gives none: read and write, deny write (0x22).
inline constexpr std::uint8_t kCheckOpenMode = store::kProgramOpenMode;

void CHECKOPEN(CheckedFile& file, std::optional<std::uint8_t> OVERRIDECREATE = std::nullopt,
               std::optional<std::uint8_t> OVERRIDEOPENMODE = std::nullopt);
void CHECKOPEN(store::TableHandle& file, std::optional<std::uint8_t> OVERRIDECREATE = std::nullopt,
               std::optional<std::uint8_t> OVERRIDEOPENMODE = std::nullopt);

}  // namespace exchange
