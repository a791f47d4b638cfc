// Fuzz target of the comma-separated reader: any bytes are read as a file, record after record,
// in memory. Nothing may crash, hang or read out of bounds, and every record read must come
// back unchanged when it is written as a line and that line is read again: what the reader
// makes of a file, the writer writes back to the same fields.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exchange_core/csv_format.h"

using namespace exchange;

namespace {

using Record = std::array<std::byte, kCsvRecordSize>;

// A reader over bytes in memory, `chunk` bytes at most per fill (so that lines cross fills).
CsvReadBuffer readerOf(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  auto at = std::make_shared<std::size_t>(0);
  return CsvReadBuffer([=](std::byte* into, std::size_t n) -> long {
    const std::size_t take = std::min({n, chunk, size - *at});
    std::memcpy(into, data + *at, take);
    *at += take;
    return static_cast<long>(take);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how much the source hands over at a time.
  const std::size_t chunk = 1 + data[0] * 64;
  CsvReadBuffer in = readerOf(data + 1, size - 1, chunk);
  Record record, again;
  std::string line;
  for (int records = 0; records < 10000; ++records) {
    const int rc = readCsvRecord(in, record);
    if (rc == 33) break;
    if (rc != 0) __builtin_trap();  // a source in memory never fails
    line.clear();
    appendCsvLine(record, line);
    CsvReadBuffer back = readerOf(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                  line.size());
    if (readCsvRecord(back, again) != 0 || again != record) __builtin_trap();  // not the same fields
  }
  return 0;
}
