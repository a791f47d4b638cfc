#pragma once
// The store keys of a table's records, and the key entries of its keys.
//
// A key entry of key k for record r: key part t, k, the key value (key_encoding.h), and r when
// the key allows duplicates; data part r when the key is unique, nothing otherwise. So the
// record number is always the last four bytes of the store record, entries with equal values
// lie in record-number order in a duplicates key, and a unique key cannot hold a value twice.
//
// Numbers (t, r) are 4 bytes big-endian in every store key. Store keys and records are byte
// strings held in std::string, as the page store takes them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_encoding.h"
#include "store/table_description.h"

namespace store {

// Record kind bytes (the byte after the table number; key entries use the key number).
enum RecordKind : std::uint8_t {
  KindData = 0xF3,
  KindCounter = 0xF6,
  KindDefinition = 0xFA,
  KindCollation = 0xFB,
  KindMemo = 0xFC,
  KindName = 0xFE,
};

void putNumber(std::string& out, std::uint32_t n);  // appends 4 bytes big-endian
// The number in the 4 bytes at `at` (missing bytes count as zero).
std::uint32_t getNumber(std::string_view b, std::size_t at = 0);

// 0xFE, table name in upper case.
std::string nameKey(std::string_view tableName);
// t, 0xF3, r.
std::string dataKey(std::uint32_t t, std::uint32_t r);
// t, 0xF6, i (0xF3 for the data counter, else a key number).
std::string counterKey(std::uint32_t t, std::uint8_t i);
// t, 0xFA, block (u16 little-endian).
std::string definitionKey(std::uint32_t t, std::uint16_t block);
// t, 0xFB, 0x01.
std::string collationKey(std::uint32_t t);
// t, k: the prefix of every entry of key k.
std::string keyPrefix(std::uint32_t t, std::uint8_t k);
// t alone: the prefix of every record of the table.
std::string tablePrefix(std::uint32_t t);

// A key entry as a store record.
struct KeyEntry {
  std::string key;
  std::string data;
  std::string record() const { return key + data; }
  friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

// The entry of key `k` for an encoded key value and record number r.
KeyEntry makeEntry(std::uint32_t t, std::uint8_t k, bool duplicates, std::string_view value,
                   std::uint32_t r);

// The entry of key `k` for a record buffer; none when the key leaves the record out (an optional
// key whose components are all blank, or a key without declared components). maps (may be
// null): the collation's text steps folded (textMaps), for the many entries of one table.
std::optional<KeyEntry> buildEntry(const TableDescription& table, std::uint8_t k,
                                   std::span<const std::uint8_t> record, std::uint32_t r,
                                   std::uint32_t t, const Collation& collation,
                                   const TextMaps* maps = nullptr);

// The encoded key value of a record for key `k`, blank or not (used to search and for position
// texts, where the optional rule does not apply).
std::string searchValue(const TableDescription& table, std::uint8_t k,
                        std::span<const std::uint8_t> record, const Collation& collation);

// The record number an entry points to: the last four bytes of key and data together.
std::uint32_t entryRecordNumber(std::string_view record);

// The bytes of collected entries that building a key sorts and inserts at once (8 MiB); a
// larger table is built in several such batches. Returns the budget it replaces. Tests lower
// it to force many batches; the result of a build does not depend on it.
std::size_t setKeyBuildBudget(std::size_t bytes);
// Whether a key larger than one batch keeps its sorted batches in a scratch file and inserts
// them merged (the default), or inserts batch after batch, as it does when no scratch file can
// be had. Returns the setting it replaces; tests build both ways.
bool setKeyBuildScratch(bool use);

// Check number of a table record whose length cannot be right (a name record without its four
// bytes, a counter record without its eight, a data record of another length than the record):
// the table layer's own structural check, numbered apart from the page store's checks.
inline constexpr int CheckTableRecord = 101;

inline bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace store
