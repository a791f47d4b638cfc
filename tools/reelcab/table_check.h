#pragma once
// reelcab's check: the page store's own verifier over the whole file, then the table's records
// against its counters and every stored key compared entry by entry with the entries that the
// data records give.

#include <string>
#include <vector>

#include "store/table_handle.h"

namespace reelcab {

// REQUIRES: handle is open. Faults make the file wrong; notes describe states that are
// allowed (a key left incomplete by an append, which a build completes).
void checkFile(store::TableHandle& handle, std::vector<std::string>& faults,
               std::vector<std::string>& notes);

}  // namespace reelcab
