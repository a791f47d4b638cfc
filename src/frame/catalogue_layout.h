#pragma once
// The layout of the catalogue record MOV:RECORD, declared once: every field in record order with
// its name (without the prefix), its type and its width; the offsets follow from the order (a
// group starts where its members start and spans them). The table description the engine is
// given (records.h), the comma-separated line (exchange_core/csv_format.h: one value per field
// that is not a group, in this order) and the tests' record fixtures are derived from it, and
// the record struct MovRecord is checked against it at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/table_description.h"

namespace frame {

struct FieldLayout {
  std::string_view name;  // as declared, without the prefix: "TITLE"
  store::FieldType type;  // String, Byte, Long, Decimal or Group
  std::uint16_t offset;   // in the record
  std::uint16_t width;    // bytes in the record (a group: its members together)
  std::uint8_t digits;    // Decimal: digits and decimal places (DECIMAL(7,2))
  std::uint8_t places;
  std::uint8_t members;  // Group: how many of the fields after it make it up
};

namespace layout {

constexpr FieldLayout text(std::string_view name, std::uint16_t width) {
  return {name, store::FieldType::String, 0, width, 0, 0, 0};
}
constexpr FieldLayout byte(std::string_view name) {
  return {name, store::FieldType::Byte, 0, 1, 0, 0, 0};
}
constexpr FieldLayout longInt(std::string_view name) {
  return {name, store::FieldType::Long, 0, 4, 0, 0, 0};
}
constexpr FieldLayout decimal(std::string_view name, std::uint8_t digits, std::uint8_t places) {
  return {name, store::FieldType::Decimal, 0, static_cast<std::uint16_t>(digits / 2 + 1),
          digits, places, 0};
}
constexpr FieldLayout group(std::string_view name, std::uint8_t members) {
  return {name, store::FieldType::Group, 0, 0, 0, 0, members};
}

// Gives every field its offset, and every group the width of its members.
template <std::size_t N>
constexpr std::array<FieldLayout, N> laidOut(std::array<FieldLayout, N> fields) {
  std::uint16_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    fields[i].offset = at;
    if (fields[i].type == store::FieldType::Group) {
      std::uint16_t width = 0;
      for (std::size_t m = 1; m <= fields[i].members; ++m) width += fields[i + m].width;
      fields[i].width = width;
    } else {
      at += fields[i].width;
    }
  }
  return fields;
}

}  // namespace layout

// The catalogue record, field by field.
inline constexpr auto kCatalogueLayout = layout::laidOut(std::array{
  layout::text("TITLE", 100),  // a blank title counts as an empty entry
  layout::text("CATEGORY", 80),
  layout::text("STAR1", 80),
  layout::text("REVIEW", 15),  // review mark, free text
  layout::text("STAR2", 80),
  layout::text("LENGTH", 25),  // running length, free text
  layout::text("STAR3", 80),
  layout::decimal("VALUE", 7, 2),
  layout::text("LOCATION", 50),
  layout::text("COPYDATE", 50),  // copyright date, free text
  layout::text("CONDITION", 50),
  layout::text("CUSTOM1", 50),  // first user-named field
  layout::text("PRODUCER", 80),
  layout::text("CUSTOM2", 50),  // second user-named field
  layout::text("DIRECTOR", 80),
  layout::text("RATING", 10),
  layout::text("LENTTO", 80),
  layout::text("DATELENT", 30),      // day number as decimal digits, left-aligned
  layout::text("GRAPHICFILE", 120),  // path of the picture file; blank for none
  layout::byte("DELETED"),           // 0 live; 1 removed, replaced or not yet saved
  layout::group("CREATED", 2),       // when the record was added
  layout::longInt("CREATEDDATE"),
  layout::longInt("CREATEDTIME"),
  layout::group("CHANGED", 2),  // when this version was saved
  layout::longInt("CHANGEDDATE"),
  layout::longInt("CHANGEDTIME"),
  layout::text("STARKEY", 80),  // display key of the first star
  layout::text("STAR2KEY", 80),
  layout::text("STAR3KEY", 80),
  layout::text("TITLEKEY", 50),  // display key of the title
  layout::byte("LISTBYSTARS"),   // new entries store 0
  layout::text("CONTENTS", 5000),  // review and contents text
  layout::text("CAST", 8000),      // cast text
});

inline constexpr std::size_t kCatalogueRecordLength =
  std::size_t(kCatalogueLayout.back().offset) + kCatalogueLayout.back().width;

// The ordinal of a field in the layout (and so in the table description); the layout's size
// for a name it does not have.
constexpr std::size_t catalogueFieldIndex(std::string_view name) {
  for (std::size_t i = 0; i < kCatalogueLayout.size(); ++i)
    if (kCatalogueLayout[i].name == name) return i;
  return kCatalogueLayout.size();
}

// The ordinal of a field that must exist: a name the layout does not have is no constant, so
// it does not compile where a constant is needed.
constexpr std::uint16_t catalogueFieldOrdinal(std::string_view name) {
  const std::size_t i = catalogueFieldIndex(name);
  if (i == kCatalogueLayout.size()) throw "no such field in the catalogue layout";
  return static_cast<std::uint16_t>(i);
}

constexpr const FieldLayout& catalogueField(std::string_view name) {
  return kCatalogueLayout[catalogueFieldOrdinal(name)];
}

// The fields that hold a value of their own: every one but the groups.
inline constexpr std::size_t kCatalogueValueCount = [] {
  std::size_t n = 0;
  for (const FieldLayout& f : kCatalogueLayout) n += f.type != store::FieldType::Group;
  return n;
}();

}  // namespace frame
