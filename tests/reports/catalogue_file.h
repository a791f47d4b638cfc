#pragma once
// The catalogue file the report tests read, made with the engine: the blank header record, then
// one record per entry, each filled from a cleared MOV by the test's own function and keyed.

#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace reports::testing {

// Makes the file REELCABINETFILE names and leaves it open, as the catalogue window holds it.
template <class Entry>
void writeCatalogue(const std::vector<Entry>& entries, const std::function<void(const Entry&)>& fill) {
  auto& file = frame::REELCABINET;
  ASSERT_EQ(file.create(), 0);
  ASSERT_EQ(file.open(), 0);
  frame::MOV.clear();
  ASSERT_EQ(file.add(), 0);  // the header record
  for (const Entry& e : entries) {
    frame::MOV.clear();
    fill(e);
    if (::testing::Test::HasFatalFailure()) return;
    frame::BUILDKEYS();
    ASSERT_EQ(file.add(), 0);
  }
}

}  // namespace reports::testing
