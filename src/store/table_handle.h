#pragma once
// The table handle: the engine's face towards the program. One handle per declared file
// (the catalogue REELCABINET, the stars work file STARS, the converters' second views). Every
// operation returns its outcome as a Status (store_error.h: the error number, 0 = success, with
// the failed check or the system's errno) and leaves it in error() until the next operation of
// the handle. The numbers named below are the Status's code.
//
// Every operation ends its access to the file: any change is committed before it returns, so a
// successful operation is durable and a failed one leaves the file as it was. Inside a
// transaction (beginTransaction) the commit waits for commitTransaction.
//
// On a table that is not open, the reading operations fail with 33 (35 for get), put and
// delete with 33, add and append with 5; the counts are 0.
//
// Handles that open the same path in one process share one PageStore (the export opens the
// catalogue the window holds). A handle works on the record buffer it was given: reading
// operations fill it, writing operations take it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "store/errors.h"
#include "store/file_io.h"
#include "store/file_name.h"
#include "store/store_error.h"
#include "store/table_description.h"

namespace store {

class PageStore;
class Table;

// The program's own mode for catalogue and working files: read and write, deny write.
inline constexpr std::uint8_t kProgramOpenMode = 0x22;

class TableHandle {
public:
  // REQUIRES: `description` and `buffer` (description.recordLength bytes) outlive the handle.
  // `fileName` is asked for the file name each time the table is opened, created, removed,
  // built while closed or named while closed (it reads the declaration's file-name variable).
  // `allowCreate` is the declaration's permission to create (create fails with 54 without it).
  TableHandle(const TableDescription& description, void* buffer,
              std::function<std::string()> fileName, bool allowCreate = true);
  // A handle whose file name is fixed text.
  TableHandle(const TableDescription& description, void* buffer, std::string fileName,
              bool allowCreate = true);
  ~TableHandle();  // closes the table when it is open
  TableHandle(const TableHandle&) = delete;
  TableHandle& operator=(const TableHandle&) = delete;

  // ---- Opening and closing --------------------------------------------------------------
  // Opens the table in `mode` (kProgramOpenMode = 0x22: read and write, deny write).
  // 2 file or table missing, 3 path not found, 5 sharing violation / access denied,
  // 36 not a catalogue file, 45 invalid name, 47 definition differs, 52 already open.
  Status open(std::uint8_t mode = kProgramOpenMode);
  // Replaces the table of that name by a new empty one (creating the file when missing) and
  // leaves the table closed. 54 without the permission, 36 for a foreign file.
  Status create();
  // Commits, truncates the file to its data end, releases the file for the last user.
  // Closing a table that is not open does nothing.
  Status close();
  bool isOpen() const;

  // ---- Sequence -------------------------------------------------------------------------
  // A set reads nothing; the next next() or previous() does.
  Status set();                            // record order, from the first or last record
  Status set(std::uint32_t recordNumber);  // record order, from that record
  Status setByKey(int key);         // record order, from the record the key finds for the buffer
  Status setKey(int key);           // key order, from the first or last entry
  Status setKeyFromValue(int key);  // key order, from the buffer's value
  Status setKeyFromValue(int key, std::uint32_t recordNumber);   // that exact entry
  Status setKeyFromNumber(int key, std::uint32_t recordNumber);  // that record's entry
  Status next();                           // 33 at the end, 35 when the record vanished
  Status previous();                       // 33 at the start
  bool atEnd();                         // next() would find nothing
  bool atStart();                       // previous() would find nothing
  Status get(std::uint32_t recordNumber);  // by number; 35 when missing. The sequence stays.
  Status getByKey(int key);                // by the buffer's value in `key`; 35 when none
  std::uint32_t pointer() const;        // the current record number, 0 when none
  int keyInUse() const;                 // key of the last set in key order, -1 after record order
  // next() until a record that `wanted` accepts: it alone comes into the buffer and becomes
  // current. `wanted` sees every record where it lies, as the buffer would hold it, and must not
  // use the handle; the records it refuses are passed over without being copied (a search that
  // keeps few of them reads the file for little more than its pages). 33 at the end, the
  // buffer and pointer() those of the last record accepted.
  Status nextWhere(const std::function<bool(std::span<const std::uint8_t>)>& wanted);
  // As nextWhere, `wanted` seeing each record's number beside its bytes.
  Status nextWhereNumbered(
    const std::function<bool(std::uint32_t, std::span<const std::uint8_t>)>& wanted);

  // Position texts (4 big-endian bytes of the record number, then in key order the key value).
  std::string position();
  std::string position(int key);
  Status reset(std::string_view positionText);
  Status reset(int key, std::string_view positionText);
  Status reread(std::string_view positionText);
  Status reread(int key, std::string_view positionText);  // 35 when the record is gone

  // ---- Changes --------------------------------------------------------------------------
  Status add();           // new record from the buffer; 40 duplicate in a unique key
  Status append();        // as add, key entries left to build()
  Status put();           // rewrite the current record; nothing written when unchanged
  Status deleteRecord();  // delete the current record; pointer() is 0 afterwards

  // ---- Counts and keys ------------------------------------------------------------------
  std::uint32_t records();         // data records of the table
  std::uint32_t records(int key);  // entries of the key
  // Brings every key up to date; a closed table is opened (0x22) for it and closed again.
  Status build();
  // Key number of a key label ("MOV:TITLEKEYKEY", compared in upper case), -1 when none.
  int keyNumber(std::string_view label) const;

  // ---- Files ----------------------------------------------------------------------------
  // Copies the table to `newName`, which is used exactly as given (only padding blanks go).
  // Without table parts the whole file is copied (into a folder it keeps its name; onto itself
  // nothing happens); with one, or when the file copy fails, the table is copied record by
  // record into the named table of the target file, replacing a table of that name there.
  Status copy(std::string_view newName);
  // Deletes the table; the file too when it holds no other table.
  Status remove();
  // The contents of the declaration's file-name variable, without its padding blanks.
  std::string name() const;
  Status stream();  // does nothing in this engine
  Status flush();   // commits and ends the access

  // Reads or sets an engine option: "FULLBUILD[=ON|OFF]", "FLAGS[=n]", "PNM=name"; every other
  // option ("QUICKSCAN=on", "Recover=10") is accepted with an empty result and no effect.
  std::string send(std::string_view option);

  // The files the handle opens, creates and removes: the operating system's unless a test gives
  // the fault-injecting ones (set while the table is closed). Copy works on the system's files.
  void setFileSystem(FileSystem& files);

  // ---- State ----------------------------------------------------------------------------
  // The last operation's outcome, as the operation returned it.
  const Status& error() const;
  int errorCode() const { return error().code; }
  // The check number of the corruption this handle met (0 when none). While it is set every
  // operation except close and name fails with 90 without touching the file.
  int corruption() const;

  const TableDescription& description() const;
  // The page store while the table is open (shared with every handle of the same path), else
  // nullptr. For the verifier and the tests.
  PageStore* pageStore() const;
  Table* table() const;
  // The mark of a key: 0 when complete, else the lowest record number whose entry may be
  // missing (after an append). 0 for a closed table.
  std::uint32_t keyMark(int key);

  // Usage count of the file by report runs (REELCABINET.USED); the engine never reads it.
  int USED = 0;

  struct Impl;

private:
  // Copies the table record by record into the named table of the target file.
  static Status copyRecords(const TableFileName& source, const TableFileName& target);

  std::unique_ptr<Impl> impl_;
};

// Transactions. The program names only the catalogue file and passes 1. Until commit, the
// operations on those files' stores do not commit; later operations of the process see the
// changes. 56 while a transaction is active (nothing begun), 48 with no open file to take part.
Status beginTransaction(std::initializer_list<TableHandle*> files, int timeoutSeconds = 1);
// Commits every store of the transaction; 91 without an active transaction. The commit's failure
// whole (a full disk is 90 with its errno).
Status commitTransaction();
// True while a transaction is active in this process.
bool transactionActive();

// How send() reads an option text: pure, so that the rules can be checked on their own.
struct SendOption {
  enum class Kind { TransactionLog, FullBuild, Flags, NextTableName, NoEffect };
  Kind kind = Kind::NoEffect;
  bool assigns = false;     // FULLBUILD=... or FLAGS=...
  bool on = false;          // FULLBUILD=ON...
  std::uint32_t value = 0;  // FLAGS=n
  std::string tableName;    // PNM=name: the text after "PNM="
};
SendOption parseSendOption(std::string_view option);

}  // namespace store
