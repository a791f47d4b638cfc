#pragma once
// The table-level check, beside the page store's verifier (verify.h): a table's records against
// its counters, and every stored key compared entry by entry with the entries that the data
// records give. reelcab's check runs the verifier over the whole file, then this.

#include <string>
#include <vector>

#include "store/table.h"

namespace store {

// REQUIRES: table is open. Appends to faults what makes the table wrong, and to notes the states
// that are allowed (a key left incomplete by an append, which a build completes). Ends the
// store's access.
void checkTable(Table& table, std::vector<std::string>& faults, std::vector<std::string>& notes);

}  // namespace store
