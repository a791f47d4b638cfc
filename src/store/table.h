#pragma once
// A table of a catalogue file: the store records that make it up, its counters and data
// records, its keys kept in step, and the position of a walk through it. The table handle
// (table_handle.h) opens one Table per open handle on the handle's PageStore.
//
// Store records of table t (t and r are 4 bytes, big-endian; the key part is listed first):
//
//   kind   key                                   data
//   0xFE   0xFE, table name (upper case)         t                      table name (no prefix)
//   0xFA   t, 0xFA, block (u16 little-endian)    up to 512 bytes        definition block
//   0xFB   t, 0xFB, 0x01                         OEM flag, 1152 bytes   collation record
//   0xF6   t, 0xF6, i (0xF3 or key number)       u32 count, u32 mark    counter (little-endian)
//   0xF3   t, 0xF3, r                            record image           data record
//   k      t, k, key value [, r when dup]        r when unique          key entry of key k
//
// So a table's records lie together: key entries of key 0, 1, ..., the data records in record
// number order, the counters, the definition, the collation record.
//
// Table and record numbers both come from the store's one number counter, so no table number
// equals a record number; a number is consumed even when the add that asked for it fails.
//
// Nothing here commits except build(), which commits as it goes; the table handle ends every
// operation with the commit. Every operation returns a Status (store_error.h): 0 on success, an
// error number otherwise, and for a structural fault of the file 90 with the check's number.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_encoding.h"
#include "store/store_error.h"
#include "store/table_description.h"

namespace store {

class PageStore;

class Table {
public:
  // Writes a new, empty table `name` (stored in upper case) into the store, replacing every
  // record of a table of that name: name record, definition blocks, counters (count 0, mark 0;
  // none for an index without declared components), collation record with `textTables` and the
  // description's OEM flag. 47 / 75 / 79 for a declaration that cannot be stored.
  static Status create(PageStore& store, std::string_view name, const TableDescription& description,
                       const TextTables& textTables = TextTables::defaults());

  // Opens the table `name` (compared in upper case). With `declared` the stored definition must
  // agree with it (47 otherwise) and the table works with `*declared`, which must outlive the
  // table; without it the table works with the description read back from the file (47 when
  // that cannot be read). 2 when the table is missing; 47 / 75 / 79 for a declaration that
  // cannot be stored.
  static Status open(PageStore& store, std::string_view name, const TableDescription* declared,
                     std::unique_ptr<Table>& table);

  // Deletes every record of table `name` (name record, collation record, definition, counters,
  // data and key entries). 2 when there is no such table.
  static Status remove(PageStore& store, std::string_view name);

  // The name of the first table in the store whose name sorts after `name` (compared as
  // given); empty when none. nextTableName(store, "", out) gives the first table.
  static Status nextTableName(PageStore& store, std::string_view name, std::string& out);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const TableDescription& description() const;
  std::uint32_t tableNumber() const;
  const Collation& collation() const;
  PageStore& pageStore() const;

  // ---- Counters ------------------------------------------------------------------------
  Status records(std::uint32_t& count);           // data records
  Status records(int key, std::uint32_t& count);  // entries of key `key`
  Status mark(int key, std::uint32_t& mark);      // 0 when the key is complete
  Status flags(std::uint32_t& value);             // the table's flag value (FLAGS option)
  Status setFlags(std::uint32_t value);

  // ---- Reading ---------------------------------------------------------------------------
  // The record buffer of every reading and writing operation holds recordLength bytes; a
  // shorter one is refused with 47 (a set counts it as padded with zero bytes).
  using Buffer = std::span<std::uint8_t>;
  using ConstBuffer = std::span<const std::uint8_t>;

  // Reads record r into the buffer and makes it current; the sequence stays. 35 when missing.
  Status get(std::uint32_t r, Buffer buffer);
  // Reads the record whose entry in `key` has the buffer's value. 35 when none.
  Status getByKey(int key, Buffer buffer);
  // The current record number (0 when none): the record last read, added or changed.
  std::uint32_t pointer() const;

  // ---- Sequence (a set reads nothing; the first next or previous after it does) ----------
  void setRecordOrder();                                  // first (next) or last (previous)
  void setRecordOrder(std::uint32_t r);                   // from record r
  void setRecordOrderByKey(int key, ConstBuffer buffer);  // from the record the key finds
  void setKeyOrder(int key);                              // first or last entry of the key
  void setKeyOrderFromValue(int key, ConstBuffer buffer);
  void setKeyOrderFromValue(int key, ConstBuffer buffer, std::uint32_t r);  // that exact entry
  void setKeyOrderFromNumber(int key, std::uint32_t r);                     // record r's entry
  // Reads the next / previous record into the buffer. 33 when there is none (the position
  // stays as it was), and on a table that has had no set since it was opened.
  Status next(Buffer buffer);
  Status previous(Buffer buffer);
  // As next, but only a record that `wanted` accepts is read into the buffer and made current:
  // each record is shown to `wanted` where it lies (as the buffer would hold it, text
  // converted) and the ones it refuses are passed over without being copied. 33 at the end,
  // with the buffer and the current record those of the last record accepted. `wanted` must
  // not call on the table or its store.
  using RecordTest = std::function<bool(ConstBuffer)>;
  Status nextWhere(Buffer buffer, const RecordTest& wanted);
  // As nextWhere, `wanted` seeing each record's number too (a listing that shows every record
  // from where it lies, and takes one into the buffer only to end the operation now and then).
  using NumberedRecordTest = std::function<bool(std::uint32_t recordNumber, ConstBuffer)>;
  Status nextWhereNumbered(Buffer buffer, const NumberedRecordTest& wanted);
  // Whether next / previous would find nothing. 0 or 90 (then `result` is meaningless).
  Status atEnd(bool& result);
  Status atStart(bool& result);
  // The key of the last set in key order; none after a set in record order or before any set.
  std::optional<int> keyInUse() const;

  // Position texts: the current record number as 4 big-endian bytes; in key order followed by
  // the key value encoded from the image last read.
  std::string position() const;
  std::string position(int key) const;
  Status reset(std::string_view positionText);                  // pending start at that record
  Status reset(int key, std::string_view positionText);         // pending start at that exact entry
  Status reread(std::string_view positionText, Buffer buffer);  // 35 when gone
  Status reread(int key, std::string_view positionText, Buffer buffer);  // 35 when gone

  // ---- Changes -----------------------------------------------------------------------------
  // Issues a record number, inserts the key entries, then the data record, counts it and makes
  // it current. 40 when a unique key holds the value (nothing written, the number is spent);
  // 5 when the counter record is gone (the table's remaining records are deleted).
  Status add(ConstBuffer buffer);
  // As add, but instead of inserting key entries every key's mark is lowered to the number.
  Status append(ConstBuffer buffer);
  // Rewrites the current record from the buffer: nothing is written when the stored image
  // equals the buffer. 33 without a current record or when it no longer exists; 40 on a
  // duplicate in a unique key (nothing changed).
  Status put(ConstBuffer buffer);
  // Deletes the current record and its key entries; pointer() is 0 afterwards, the position
  // stays. 33 without a current record or when it no longer exists.
  Status erase();

  // ---- Building keys -----------------------------------------------------------------------
  // Brings every key with a mark up to date (all keys from record 1 with `fullBuild`, the
  // collation record first rewritten from `textTables`); indexes (flag 0x20) are left out.
  // Commits whenever 400 pages wait and at the end. 40 when a unique key met a duplicate.
  Status build(bool fullBuild = false, const TextTables& textTables = TextTables::defaults());

  struct Impl;

private:
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace store
