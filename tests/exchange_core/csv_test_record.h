#pragma once
// A FILMCSV record buffer for tests, with field access by value number (1 to 31).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "exchange_core/csv_format.h"
#include "store/packed_decimal.h"

namespace csvtest {

struct Record {
  std::array<std::byte, exchange::kCsvRecordSize> bytes{};

  Record() { exchange::clearCsvRecord(bytes); }

  static const exchange::CsvFieldLayout& field(int no) { return exchange::kCsvFields.at(no - 1); }

  void setText(int no, std::string_view text) {
    const auto& f = field(no);
    std::memset(bytes.data() + f.offset, ' ', f.width);
    std::memcpy(bytes.data() + f.offset, text.data(), std::min<std::size_t>(text.size(), f.width));
  }
  // The stored text without its trailing blanks.
  std::string text(int no) const {
    const auto& f = field(no);
    std::string s(reinterpret_cast<const char*>(bytes.data() + f.offset), f.width);
    s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
    return s;
  }
  // The stored bytes of a text field, padding included.
  std::string raw(int no) const {
    const auto& f = field(no);
    return std::string(reinterpret_cast<const char*>(bytes.data() + f.offset), f.width);
  }
  void setLong(int no, std::int32_t v) {
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) bytes[field(no).offset + i] = std::byte((u >> (8 * i)) & 0xFF);
  }
  std::int32_t getLong(int no) const {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
      u = (u << 8) | std::to_integer<std::uint32_t>(bytes[field(no).offset + i]);
    return std::int32_t(u);
  }
  void setByte(int no, std::uint8_t v) { bytes[field(no).offset] = std::byte(v); }
  int getByte(int no) const { return std::to_integer<int>(bytes[field(no).offset]); }
  void setValue(std::int64_t hundredths) {
    store::encodePackedDecimal(hundredths, 7, {reinterpret_cast<std::uint8_t*>(&bytes[460]), 4});
  }
  std::int64_t value() const {
    return store::decodePackedDecimal({reinterpret_cast<const std::uint8_t*>(&bytes[460]), 4});
  }

  bool operator==(const Record& o) const { return bytes == o.bytes; }
};

// Field numbers of the line, for readable tests.
enum : int {
  TITLE = 1,
  CATEGORY,
  STAR1,
  REVIEW,
  STAR2,
  LENGTH,
  STAR3,
  VALUE,
  LOCATION,
  COPYDATE,
  CONDITION,
  CUSTOM1,
  PRODUCER,
  CUSTOM2,
  DIRECTOR,
  RATING,
  LENTTO,
  DATELENT,
  GRAPHICFILE,
  DELETED,
  CREATEDDATE,
  CREATEDTIME,
  CHANGEDDATE,
  CHANGEDTIME,
  STARKEY,
  STAR2KEY,
  STAR3KEY,
  TITLEKEY,
  LISTBYSTARS,
  CONTENTS,
  CAST
};

}  // namespace csvtest
