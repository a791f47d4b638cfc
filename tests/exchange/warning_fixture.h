#pragma once
// Shared by the warning and file-open-check tests: a responder that stands in for the user, and
// a program end that leaves by an exception instead of ending the test program.

#include "exchange/standard_warning.h"
#include "frame/error_state.h"
#include "runtime/responder.h"

#include <gtest/gtest.h>

#include <string>

namespace exchange::testing {

// Thrown by the test's program end with the stop text of the "Halt" box.
struct ProgramStopped {
  std::string stopText;
};

inline void stopByException(std::string_view stopText) {
  throw ProgramStopped{std::string(stopText)};
}

class WarningTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousEnd_ = setProgramEnd(&stopByException);
    frame::clearError();
  }
  void TearDown() override {
    setProgramEnd(previousEnd_);
    frame::clearError();
  }

  rt::Responder user;

private:
  ProgramEnd previousEnd_ = nullptr;
};

}  // namespace exchange::testing
