/*
 * Opens a data file through a small interface and either returns with it open or goes through a
 * warning. The TableHandle overload wraps its handle and calls the general one, which tries to
 * open, retries a locked file, repairs what it can by creating or rebuilding, and finally checks
 * the last code. Every open, create and build runs through engine(), so the error state is already
 * set when a warning reads it.
 */
#include "exchange/check_open.h"

#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/error_state.h"
#include "store/table_handle.h"

namespace exchange {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kFileLocked = 32;
constexpr int kKeysMustBeRebuilt = 46;
constexpr int kInvalidRecordDeclaration = 47;
constexpr int kFileAlreadyOpen = 52;

class HandleFile final : public CheckedFile {
public:
  explicit HandleFile(store::TableHandle& handle) : handle_(handle) {}
  store::Status open(std::uint8_t mode) override { return handle_.open(mode); }
  store::Status create() override { return handle_.create(); }
  store::Status build() override { return handle_.build(); }
  std::string send(std::string_view option) override { return handle_.send(option); }
  // The handle names its file as the system does (UTF-8); warnings take Windows-1252 texts.
  std::string name() const override {
    // A name that Windows-1252 cannot hold is passed on in its UTF-8 form rather than lost.
    return frame::programPath(handle_.name()).value_or(handle_.name());
  }

private:
  // Borrowed, not owned: the handle must outlive this adapter, which exists only for one CHECKOPEN
  // call.
  store::TableHandle& handle_;
};

// Runs one engine operation, leaves its outcome in the program's error state and returns its
// code.
template <class Operation>
int engine(Operation operation) {
  const store::Status outcome = operation();
  frame::setEngineError(outcome);
  return outcome.code;
}

bool isOpen(int code) { return code == 0 || code == kFileAlreadyOpen; }

}  // namespace

void CHECKOPEN(CheckedFile& file, std::optional<std::uint8_t> OVERRIDECREATE,
               std::optional<std::uint8_t> OVERRIDEOPENMODE) {
  const std::uint8_t OPENMODE = OVERRIDEOPENMODE.value_or(kCheckOpenMode);
  const std::string physicalName = file.name();

  int code = engine([&] { return file.open(OPENMODE); });
  if (code == kFileLocked) {
    file.send("Recover=10");  // the answer is of no interest
    // The second outcome replaces the first, so a file now reported missing or needing a rebuild
    // is still handled below, while one still locked matches no case and ends at warning 30.
    code = engine([&] { return file.open(OPENMODE); });
  }

  if (isOpen(code)) return;
  switch (code) {
  case kFileNotFound:
    // Without an override nothing is created: code 2 stays in place and the final check gives
    // warning 30.
    if (OVERRIDECREATE) {
      if (*OVERRIDECREATE != 1) STANDARDWARNING(4, physicalName);  // ends the program
      // CREATEFILE
      if (engine([&] { return file.create(); }) != 0) STANDARDWARNING(4, physicalName);
      // Only 0 counts here; unlike the other openings, 52 is treated as a failure.
      if (engine([&] { return file.open(OPENMODE); }) == 0) return;
      STANDARDWARNING(5, physicalName);  // ends the program
    }
    break;
  case kInvalidRecordDeclaration:
    STANDARDWARNING(1, physicalName);  // ends the program
    break;
  case kKeysMustBeRebuilt:
    STANDARDWARNING(2, physicalName);  // No ends the program
    if (engine([&] { return file.build(); }) != 0) STANDARDWARNING(3, physicalName);
    // Only the reopening sets the code, so the final check judges the open and not the rebuild.
    code = engine([&] { return file.open(OPENMODE); });
    break;
  default: break;
  }

  if (!isOpen(code)) {
    STANDARDWARNING(30, physicalName);
    HALT("Disk Error");
  }
}

void CHECKOPEN(store::TableHandle& file, std::optional<std::uint8_t> OVERRIDECREATE,
               std::optional<std::uint8_t> OVERRIDEOPENMODE) {
  HandleFile checked(file);
  CHECKOPEN(checked, OVERRIDECREATE, OVERRIDEOPENMODE);
}

}  // namespace exchange
