#pragma once
// Key values: how the fields of a record become bytes whose plain unsigned order is the key's
// order, and the text tables that decide how text is compared.
//
// A key value is the concatenation of one encoded component per declared component of the key,
// each exactly as wide as its field:
//
//   SHORT, LONG                 bytes reversed (most significant first), top bit flipped
//   USHORT, DATE, TIME, ULONG   bytes reversed
//   SREAL, REAL                 bytes reversed; negative: inverted, else top bit set
//   DECIMAL                     bytes copied (damaged bytes as the bytes of the value they read
//                               as, packed_decimal.h); negative (first byte above 0x0F): sign
//                               half cleared and inverted; then the top bit of the first byte
//                               flipped
//   STRING, GROUP               bytes copied, then the text steps
//   CSTRING                     text up to its zero, zero filled, then the text steps
//   PSTRING                     text without its length byte, zero filled, then the text steps
//   anything else               bytes copied
//
// Text steps: for a case-insensitive key every byte whose class has bit 0 (upper case) becomes
// its case partner; then the expansion list is applied, and every byte is mapped through the
// collation table (converted to the OEM code page and mapped through the OEM collation table
// when the table stores OEM text). A descending component is inverted (each byte complemented);
// a negative real or decimal toggles that inversion. Numeric types with several elements are
// encoded element by element.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "store/table_description.h"

namespace store {

// The 1152 bytes of text tables carried by every table in its collation record.
//
//   bytes      table
//   0-255      collation: weight of each byte
//   256-511    OEM collation: weight of each byte after conversion to the OEM code page
//   512-767    case table: the other-case partner of each letter
//   768-1023   class of each byte: bit 0 upper case, bit 1 lower case, bit 2 digit
//   1024-1087  expansion list: 16 entries of 4 bytes (character, first replacement, second
//              replacement, ignored); the list ends at the first entry whose character is 0
//   1088-1151  reserved, carried along unchanged
struct TextTables {
  static constexpr std::size_t Size = 1152;
  static constexpr std::size_t ExpansionEntries = 16;
  std::array<std::uint8_t, Size> bytes{};

  // Identity collations, ASCII case pairs and classes, empty expansion list.
  static TextTables defaults();

  std::uint8_t collation(std::uint8_t b) const { return bytes[b]; }
  std::uint8_t oemCollation(std::uint8_t b) const { return bytes[256 + b]; }
  std::uint8_t casePartner(std::uint8_t b) const { return bytes[512 + b]; }
  std::uint8_t byteClass(std::uint8_t b) const { return bytes[768 + b]; }
  // Entry i of the expansion list: {character, first replacement, second replacement}.
  std::array<std::uint8_t, 3> expansion(std::size_t i) const {
    return {bytes[1024 + 4 * i], bytes[1024 + 4 * i + 1], bytes[1024 + 4 * i + 2]};
  }
  bool hasExpansions() const { return bytes[1024] != 0; }

  friend bool operator==(const TextTables&, const TextTables&) = default;
};

// The single-byte Windows code page of the program's text and the OEM code page (code page 437)
// that a table with the OEM flag stores. Characters without a counterpart become '?'.
std::uint8_t windowsToOem(std::uint8_t b);
std::uint8_t oemToWindows(std::uint8_t b);

// How the keys of one table encode text.
struct Collation {
  TextTables tables = TextTables::defaults();
  bool oem = false;  // the table stores text in the OEM code page
};

// The text steps of a collation folded into one table per case rule, for encoding many values
// under the same tables (a key's build): with no expansion list and no OEM conversion every
// step maps a byte to a byte, so the steps are one look-up (none where they change nothing).
struct TextMaps {
  bool byteForByte = false;  // false: the steps must be taken one by one
  std::array<std::uint8_t, 256> map[2];  // [noCase]
  bool identity[2] = {false, false};
  // The map only puts the ASCII capitals in lower case (the default tables, a key that
  // ignores case): taken eight bytes at a time.
  bool asciiLower[2] = {false, false};
};
TextMaps textMaps(const Collation& collation);

// The text steps applied to the bytes of one text component in place (through `maps`, made
// from the same collation, when given).
void collateText(std::span<std::uint8_t> text, bool noCase, const Collation& collation,
                 const TextMaps* maps = nullptr);

// Encodes the field's bytes as one key component of the same width, appended to `out`.
// REQUIRES: field.size() == the declared size of the field.
void encodeComponent(const FieldDescription& field, std::span<const std::uint8_t> bytes,
                     bool descending, bool noCase, const Collation& collation,
                     std::vector<std::uint8_t>& out, const TextMaps* maps = nullptr);

// True when the field's bytes count as blank for an optional key: all spaces for STRING and
// GROUP, a zero first byte for CSTRING and PSTRING, all zero bytes for anything else.
bool isBlankComponent(const FieldDescription& field, std::span<const std::uint8_t> bytes);

// The key value of `record` for key `key` of the table: the encoded components in declaration
// order. None when the key is optional and every component is blank, or when the key has no
// declared components.
// REQUIRES: the description passed checkDeclaration() and record.size() >= its record length.
std::optional<std::vector<std::uint8_t>> keyValue(const TableDescription& table,
                                                  const KeyDescription& key,
                                                  std::span<const std::uint8_t> record,
                                                  const Collation& collation);

// As keyValue, appending the value to `out` instead: false (out unchanged) when there is none.
bool appendKeyValue(const TableDescription& table, const KeyDescription& key,
                    std::span<const std::uint8_t> record, const Collation& collation,
                    std::vector<std::uint8_t>& out, const TextMaps* maps = nullptr);

// The width of key `key`'s value: the sum of its components' field sizes.
std::size_t keyValueWidth(const TableDescription& table, const KeyDescription& key);

}  // namespace store
