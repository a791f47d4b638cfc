#pragma once
// The table description: what the engine is told about a table's record. The program builds it
// from its record declarations (frame/records.h); the engine writes it as the table definition
// when a table is created and compares it with the stored one when a table is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace store {

// Type codes as written into the table definition.
enum class FieldType : std::uint8_t {
  Byte = 1,
  Short = 2,
  UShort = 3,
  Date = 4,
  Time = 5,
  Long = 6,
  ULong = 7,
  SReal = 8,
  Real = 9,
  Decimal = 10,
  PDecimal = 11,
  String = 18,
  CString = 19,
  PString = 20,
  Group = 22,
};

struct FieldDescription {
  FieldType type = FieldType::String;
  std::uint16_t offset = 0;    // byte offset in the record buffer
  std::uint16_t size = 0;      // total bytes (element size x elements)
  std::uint16_t elements = 1;  // product of all dimensions; 1 for a plain field
  std::string name;            // external name if declared, else label with prefix ("MOV:TITLE")
  std::string picture;         // display picture of text fields; empty when none
  std::uint8_t places = 0;     // DECIMAL / PDECIMAL: decimal places
  std::uint8_t digits = 0;     // DECIMAL / PDECIMAL: declared digits
  std::uint16_t groupMembers = 0;  // GROUP: number of field entries that follow as its members
  bool overlay = false;  // shares storage with an earlier field (other than as a group member)
};

// Key flags as written into the table definition.
enum KeyFlags : std::uint8_t {
  KeyDuplicates = 0x01,  // duplicates allowed (the record number ends every entry)
  KeyOptional = 0x02,    // entries whose components are all blank or zero are left out
  KeyNoCase = 0x04,      // comparison ignores case
  KeyPrimary = 0x10,
  KeyIndex = 0x20,    // index: not maintained on change, built on demand
  KeyDynamic = 0x40,  // index without declared components (memory only, never stored)
};

struct KeyComponent {
  std::uint16_t field = 0;  // ordinal of the field in the field list, from 0
  bool descending = false;
};

struct KeyDescription {
  std::string label;                        // "MOV:TITLEKEYKEY"
  std::optional<std::string> externalName;  // none for every key of the program
  std::uint8_t flags = 0;
  std::vector<KeyComponent> components;
};

struct MemoDescription {
  std::string externalName;
  std::string label;
  std::uint16_t size = 0;
  std::uint16_t flags = 0;
};

struct TableDescription {
  std::string name = "UNNAMED";  // table name inside the file (the part after "\!" of a file name)
  std::uint16_t recordLength = 0;
  bool oem = false;                      // store text in the OEM code page
  std::vector<FieldDescription> fields;  // declaration order, groups before their members
  std::vector<KeyDescription> keys;      // key-number order
  std::vector<MemoDescription> memos;
};

}  // namespace store
