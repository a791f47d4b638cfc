#pragma once
// The table definition: the byte stream that records a table's declaration in its file, so that
// a later open can check the record it is given against the one the file was written with.
//
// The stream is cut into blocks of 512 bytes (block k is the definition record with block number
// k, the last block holds the remainder). Integers are little-endian. A string is its bytes and a
// zero byte; an empty string is 00 00, an absent one 00 01.
//
//   item            width    content
//   version         u16      1; 2 when a memo field is a binary large object
//   record length   u16
//   field count     u16      field entries, groups included
//   memo count      u16
//   key count       u16
//   field entries            one per field, declaration order, groups before their members
//   memo entries             one per memo field
//   key entries              one per key, key-number order
//
// Field entry: type u8, offset u16, name string, elements u16, size u16, overlay u16 (0/1),
// ordinal u16; DECIMAL and PDECIMAL add places u8 and element size u8; STRING, CSTRING and
// PSTRING add string length u16 (per element) and picture string.
// Memo entry: external name string, label string, size u16, flags u16 (bit 1 binary, bit 2 large
// object).
// Key entry: external name string (absent when none), label string, flags u8, component count
// u16, then per component u16 field ordinal and u16 1 for descending, 0 for ascending.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/table_description.h"

namespace store {

constexpr std::size_t DefinitionBlockSize = 512;
constexpr std::uint16_t MaxRecordLength = 15000;
constexpr std::size_t MaxKeys = 240;
constexpr std::size_t MaxMemos = 255;
constexpr int MaxGroupNesting = 100;

// Checks that a declaration can be stored: 0 when it can, 47 for a record longer than 15000
// bytes, more than 240 keys or 255 memos, a field outside the record or a key component naming
// no field; 79 for a field type the engine does not know or a PDECIMAL that overlays nothing;
// 75 for groups nested more than 100 deep.
int checkDeclaration(const TableDescription& table);

// The definition stream of a declaration.
std::vector<std::uint8_t> writeDefinition(const TableDescription& table);

// The stream cut into its blocks (the last one holds the remainder, at least one byte).
std::vector<std::vector<std::uint8_t>> definitionBlocks(std::span<const std::uint8_t> stream);

// Every item of a stored definition as it stands in the stream.
struct DefinitionImage {
  struct Field {
    std::uint8_t type = 0;
    std::uint16_t offset = 0;
    std::string name;
    std::uint16_t elements = 0;
    std::uint16_t size = 0;
    std::uint16_t overlay = 0;
    std::uint16_t ordinal = 0;
    std::uint8_t places = 0;         // DECIMAL, PDECIMAL
    std::uint8_t elementSize = 0;    // DECIMAL, PDECIMAL
    std::uint16_t stringLength = 0;  // STRING, CSTRING, PSTRING
    std::string picture;             // STRING, CSTRING, PSTRING
  };
  struct Memo {
    std::optional<std::string> externalName;
    std::optional<std::string> label;
    std::uint16_t size = 0;
    std::uint16_t flags = 0;
  };
  struct Key {
    std::optional<std::string> externalName;
    std::optional<std::string> label;
    std::uint8_t flags = 0;
    std::vector<KeyComponent> components;
  };
  std::uint16_t version = 0;
  std::uint16_t recordLength = 0;
  std::vector<Field> fields;
  std::vector<Memo> memos;
  std::vector<Key> keys;
};

// Parses a stream; none when it ends before its last item. Bytes after the last item are ignored.
std::optional<DefinitionImage> parseDefinition(std::span<const std::uint8_t> stream);

// Compares a stored stream with a declaration: 0 when they agree, 47 otherwise. Names (of
// fields, keys and memos, external names included), display pictures, memo flags, the primary
// bit of key flags and the size of a binary large object may differ; every other item must be
// equal.
int compareDefinition(std::span<const std::uint8_t> stored, const TableDescription& declared);

// The table description a stored definition describes (for opening a table without a declared
// record). Group membership, which the stream does not hold, is taken from the offsets: the
// entries after a group that lie within its bytes are its members. The table name, OEM flag and
// DECIMAL digits (taken as 2 x element size - 1) are not in the stream.
TableDescription describeDefinition(const DefinitionImage& image);

}  // namespace store
