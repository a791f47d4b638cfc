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
// key whose components are all blank, or a key without declared components).
std::optional<KeyEntry> buildEntry(const TableDescription& table, std::uint8_t k,
                                   std::span<const std::uint8_t> record, std::uint32_t r,
                                   std::uint32_t t, const Collation& collation);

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

inline bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace store

// ---- The state of an open table, shared by table.cpp and keys.cpp ---------------------------

#include "store/page_store.h"
#include "store/table.h"

namespace store {

// Check number of a table record whose length cannot be right (a name record without its four
// bytes, a counter record without its eight, a data record of another length than the record):
// the table layer's own structural check, numbered apart from the page store's checks.
inline constexpr int CheckTableRecord = 101;

struct Table::Impl {
  // The sequence modes of a walk: settled ones, and the pending starts left by a set.
  enum class Mode {
    None,             // no set since the table was opened
    Record,           // record order, after positionRecord (a data key)
    Key,              // key order of seqKey, after positionRecord (an entry's key)
    KeyThenRecord,    // walking seqKey's entries until a record is read, then record order
    FirstLastRecord,  // pending: first or last data record
    FromNumber,       // pending: data record pendingNumber
    FromKey,          // pending: the record seqKey finds for pendingValue, then record order
    FromValue,        // pending: seqKey's entry for pendingValue
    FromValueNumber,  // pending: seqKey's entry for pendingValue and pendingNumber
    FirstLastKey,     // pending: first or last entry of seqKey
    FromNumberInKey,  // pending: record pendingNumber's entry in seqKey
  };

  // One change to the store, kept so that the changes of a refused add or change can be undone.
  struct Change {
    enum class Kind { Inserted, Removed, Updated } kind;
    std::string key;     // Inserted: the key inserted
    std::string record;  // Removed / Updated: the record as it was
    std::uint16_t keyLength = 0;
  };
  using ChangeLog = std::vector<Change>;

  Impl(PageStore& s, std::uint32_t number) : store(s), t(number), prefix(tablePrefix(number)) {}

  PageStore& store;
  std::uint32_t t;
  std::string prefix;
  TableDescription own;  // the description read back, when none was declared
  const TableDescription* desc = &own;
  Collation collation;

  std::uint32_t current = 0;  // record last read, added or changed
  std::string lastImage;      // record buffer form of the image last read

  Mode mode = Mode::None;
  int seqKey = -1;
  std::string positionRecord;
  std::string pendingValue;
  std::uint32_t pendingNumber = 0;
  std::optional<int> keyInUse;

  bool validKey(int k) const { return k >= 0 && static_cast<std::size_t>(k) < desc->keys.size(); }
  bool duplicates(int k) const { return desc->keys[k].flags & KeyDuplicates; }

  // Store access that logs what it changes.
  Status insert(const std::string& record, std::uint16_t keyLength, ChangeLog* log);
  Status remove(const std::string& record, std::uint16_t keyLength, ChangeLog* log);
  Status update(const std::string& record, std::uint16_t keyLength, const std::string& before,
                ChangeLog* log);
  void undo(ChangeLog& log);
  // Deletes every store record of the table.
  Status removeAll();

  // Counter records: i = KindData for the data counter, else a key number.
  Status readCounter(std::uint8_t i, bool* found, std::uint32_t* count, std::uint32_t* mark,
                     std::string* record = nullptr);
  Status writeCounter(std::uint8_t i, std::uint32_t count, std::uint32_t mark, ChangeLog* log);

  // Data records in record buffer form (text converted back from the OEM code page when the
  // table stores OEM text).
  Status readData(std::uint32_t r, bool* found, std::string* image);
  std::string storedImage(std::span<const std::uint8_t> buffer) const;
  std::string bufferImage(std::string_view stored) const;

  // Keys in step for record r going from oldImage to newImage (either may be null). With
  // `append`, keys are not touched but their marks lowered. 40 when a unique key refuses the
  // new value: then the caller undoes the log.
  Status keysInStep(std::uint32_t r, const std::uint8_t* oldImage, const std::uint8_t* newImage,
                    bool append, ChangeLog* log);

  // Walking.
  Status candidate(bool forward, bool* found, std::string* record, std::uint16_t* keyLength);
  Status step(bool forward, std::span<std::uint8_t> buffer, bool testOnly, bool* exists);
  Status findInKey(int k, bool forward, const std::string& from, bool* found, std::string* record,
                   std::uint16_t* keyLength);
  Status findData(bool forward, const std::string& from, bool* found, std::string* record,
                  std::uint16_t* keyLength);
  Status lastData(bool* found, std::string* record, std::uint16_t* keyLength);
  Status readInto(std::uint32_t r, std::span<std::uint8_t> buffer);

  Status buildKey(int k, bool fullBuild, bool* duplicate);
};

}  // namespace store
