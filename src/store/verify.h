#pragma once
// The verifier: walks a catalogue file from its header and checks every invariant the page store
// keeps (page_store.cpp lists them). It reads the file only through File, holds no page store
// and keeps one page in memory at a time (plus one key per level and one bit per slot), so it
// can check a file of any size, damaged or not, without crashing or reading out of bounds.

#include <cstdint>
#include <string>

#include "store/file_io.h"
#include "store/store_error.h"

namespace store {

struct VerifyOptions {
  // The file was closed cleanly: no journal pending, journal fields and length at the data end.
  bool atRest = true;
};

struct VerifyReport {
  Status status;        // the first failed check (90 with its number), 36, or success
  std::string message;  // what failed, in words, with the page number where there is one
  std::uint64_t pages = 0;
  std::uint64_t pageBytes = 0;    // sum of the page images' sizes (class x 256)
  std::uint64_t records = 0;      // store records in the leaves, the empty-key record included
  std::uint64_t recordBytes = 0;  // sum of their lengths: the raw bytes stored
  std::uint64_t fileBytes = 0;    // length of the file
  std::uint64_t dataEnd = 0;
  int levels = 0;  // 0 for an empty store, else root level + 1
};

// Checks the file. A zero-length file (or a header whose change counter is 0) is an empty store.
// A pending journal is read through when complete (atRest must then be false), as a reader does.
VerifyReport verifyFile(File& file, const VerifyOptions& options = {});
VerifyReport verifyPath(FileSystem& fs, const std::string& path, const VerifyOptions& options = {});

}  // namespace store
