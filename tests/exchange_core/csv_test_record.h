/*
 * Holds one fixed-size record as raw bytes and lets a test write and read it by value number
 * instead of by offset. Each accessor turns the number into an offset, and for text also a width,
 * through the same column table the exchange code uses, so a layout change reaches the tests
 * without edits here. The constants at the end get their numbers from that table by name, and the
 * two decimal accessors follow them because they need one.
 */
#pragma once
// A FILMCSV record buffer for tests, with field access by value number (1 to 31); places and
// numbers come from the column table, itself derived from the catalogue's declared layout.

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

  // The array is zeroed first and then put into the exchange code's own cleared state, so a test
  // sets only the values it cares about.
  Record() { exchange::clearCsvRecord(bytes); }

  // Value numbers start at 1 and table entries at 0, so value 1 is entry 0. The lookup goes
  // through at(), so a number outside the table does not silently read past it.
  static const exchange::CsvFieldLayout& field(int no) { return exchange::kCsvFields.at(no - 1); }

  void setText(int no, std::string_view text) {
    const auto& f = field(no);
    // The whole field is blanked first, so a shorter text leaves nothing of a longer earlier one.
    // Text beyond the field's width is cut.
    std::memset(bytes.data() + f.offset, ' ', f.width);
    std::memcpy(bytes.data() + f.offset, text.data(), std::min<std::size_t>(text.size(), f.width));
  }
  // The stored text without its trailing blanks.
  std::string text(int no) const {
    const auto& f = field(no);
    std::string s(reinterpret_cast<const char*>(bytes.data() + f.offset), f.width);
    // For "AB  " the last non-blank is at 1, so erasing starts at 2. A field of blanks only finds
    // none and becomes empty.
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
    // Lowest byte first, whatever the machine's byte order: 258 is stored as 02 01 00 00.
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
  void setValue(std::int64_t hundredths);
  std::int64_t value() const;

  bool operator==(const Record& o) const { return bytes == o.bytes; }
};

// The number of a value in the line (from 1), looked up by its field's name in the column table.
constexpr int column(std::string_view name) {
  // For the constants below this runs at compile time, where reaching the throw is a compile
  // error, so a renamed or missing column stops the build.
  for (std::size_t i = 0; i < exchange::kCsvFields.size(); ++i)
    if (exchange::kCsvFields[i].name == name) return static_cast<int>(i) + 1;
  throw "no such value in the line";
}

// Value numbers of the line, for readable tests.
inline constexpr int TITLE = column("TITLE");
inline constexpr int CATEGORY = column("CATEGORY");
inline constexpr int STAR1 = column("STAR1");
inline constexpr int REVIEW = column("REVIEW");
inline constexpr int STAR2 = column("STAR2");
inline constexpr int LENGTH = column("LENGTH");
inline constexpr int STAR3 = column("STAR3");
inline constexpr int VALUE = column("VALUE");
inline constexpr int LOCATION = column("LOCATION");
inline constexpr int COPYDATE = column("COPYDATE");
inline constexpr int CONDITION = column("CONDITION");
inline constexpr int CUSTOM1 = column("CUSTOM1");
inline constexpr int PRODUCER = column("PRODUCER");
inline constexpr int CUSTOM2 = column("CUSTOM2");
inline constexpr int DIRECTOR = column("DIRECTOR");
inline constexpr int RATING = column("RATING");
inline constexpr int LENTTO = column("LENTTO");
inline constexpr int DATELENT = column("DATELENT");
inline constexpr int GRAPHICFILE = column("GRAPHICFILE");
inline constexpr int DELETED = column("DELETED");
inline constexpr int CREATEDDATE = column("CREATEDDATE");
inline constexpr int CREATEDTIME = column("CREATEDTIME");
inline constexpr int CHANGEDDATE = column("CHANGEDDATE");
inline constexpr int CHANGEDTIME = column("CHANGEDTIME");
inline constexpr int STARKEY = column("STARKEY");
inline constexpr int STAR2KEY = column("STAR2KEY");
inline constexpr int STAR3KEY = column("STAR3KEY");
inline constexpr int TITLEKEY = column("TITLEKEY");
inline constexpr int LISTBYSTARS = column("LISTBYSTARS");
inline constexpr int CONTENTS = column("CONTENTS");
inline constexpr int CAST = column("CAST");

// The amount is in hundredths, so 12.34 is passed as 1234. The place comes from the column table,
// the digit count from the catalogue's declaration.
inline void Record::setValue(std::int64_t hundredths) {
  const auto& f = field(VALUE);
  store::encodePackedDecimal(hundredths, frame::catalogueField("VALUE").digits,
                             {reinterpret_cast<std::uint8_t*>(&bytes[f.offset]), f.width});
}
inline std::int64_t Record::value() const {
  const auto& f = field(VALUE);
  return store::decodePackedDecimal({reinterpret_cast<const std::uint8_t*>(&bytes[f.offset]), f.width});
}

}  // namespace csvtest
