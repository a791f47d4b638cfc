#include "frame/error_state.h"

#include "store/errors.h"

namespace frame {
namespace {

ErrorState& state() {
  static ErrorState s;
  return s;
}

}  // namespace

std::string errorTextOf(std::int32_t code) {
  switch (code) {
  case kNoError: return {};
  case kErrorEntryNotFound: return "Entry Not Found";
  default: return store::errorText(code);
  }
}

std::int32_t ERRORCODE() { return state().code; }
std::string ERROR() { return state().text; }
std::string FILEERRORCODE() { return state().fileErrorCode; }
std::string FILEERROR() { return state().fileErrorText; }
const ErrorState& errorState() { return state(); }

void clearError() {
  ErrorState& s = state();
  s.code = 0;
  s.text.clear();
  s.fileErrorCode.clear();
  s.fileErrorText.clear();
}

void setError(std::int32_t code) { setError(code, errorTextOf(code)); }

void setError(std::int32_t code, std::string_view text) {
  ErrorState& s = state();
  s.code = code;
  s.text.assign(text);
  s.fileErrorCode.clear();
  s.fileErrorText.clear();
}

void setFileError(std::string_view engineCode, std::string_view engineText) {
  ErrorState& s = state();
  s.code = kErrorFileSystem;
  s.text = errorTextOf(kErrorFileSystem);
  s.fileErrorCode.assign(engineCode);
  s.fileErrorText.assign(engineText);
}

void setEngineError(const store::Status& status) {
  if (status.ok()) {
    clearError();
  } else if (status.code == kErrorFileSystem) {
    setFileError(status.extendedCode(), status.extendedText());
    if (status.isSystemError()) state().text = status.extendedText();
  } else {
    // The engine's own text for its number (the list codes of the program may share a number
    // with no meaning in common: 30 is also a read-only file system's errno).
    setError(status.code, store::errorText(status.code));
  }
}

}  // namespace frame
