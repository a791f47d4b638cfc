#pragma once
// Error numbers of the catalogue file engine, and the numbers of the structural checks that turn
// into error 90. Failures are values: every engine operation returns a Status.
//
// Operating-system errors are passed on as numbers too: ENOENT becomes 2 (3 when the folder is
// missing), EACCES/EPERM/EROFS/EISDIR and sharing violations become 5, ENAMETOOLONG becomes 45;
// every other errno value (EIO, ENOSPC, ...) is passed on as it is.

#include <cstdint>

namespace store {

enum ErrorCode : int {
  NoError = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  AccessDenied = 5,
  RecordNotAvailable = 33,
  RecordNotFound = 35,
  InvalidDataFile = 36,
  DuplicateKey = 40,
  InvalidFilename = 45,
  KeyFileMustBeRebuilt = 46,
  InvalidRecordDeclaration = 47,
  UnableToLogTransaction = 48,
  NoCreateAttribute = 54,
  LogoutAlreadyActive = 56,
  InvalidFieldTypeDescriptor = 75,
  UnsupportedDataType = 79,
  UnsupportedFunction = 80,
  FileSystemError = 90,
  LogoutNotActive = 91,
};

// The extended message that goes with every corruption error (90).
inline constexpr const char* kCorruptionMessage = "Possible data corruption in file";

// Structural checks. A failed check is error 90 with the check's number as the extended code.
// The numbers are part of what a user may report, so they never change meaning; add new ones at
// the end.
enum Check : int {
  CheckNone = 0,
  CheckHeaderRegions = 1,       // region tables out of order, not dense multiples, entry 0 used
  CheckHeaderFields = 2,        // own position/size, root or journal bounds impossible
  CheckPageNotInRegion = 3,     // no region contains the page number
  CheckStoredSize = 4,          // stored size does not round up to the region's class
  CheckPageHeader = 5,          // own offset, sizes, count or level inconsistent
  CheckLiteralCount = 6,        // run-length literal count beyond the expected length
  CheckRepeatCount = 7,         // run-length repeat count beyond the expected length
  CheckRecordsEnd = 8,          // packed records do not end at the uncompressed size
  CheckFirstRecordFlags = 9,    // first record of a page without both lengths
  CheckPackedRecord = 10,       // prefix beyond the previous record, key longer than record
  CheckRecordOrder = 11,        // records of a page not in strictly increasing key order
  CheckEmptyPage = 12,          // a stored page without records
  CheckChildLevel = 13,         // child page not one level below its parent (also: cycles)
  CheckShortRead = 14,          // a read failed or came back short
  CheckDuplicateInsert = 15,    // insert of a key that exists
  CheckReadMode = 16,           // change requested without write access begun
  CheckImageTooLarge = 17,      // a page image above 0x3B00 bytes
  CheckSplitSingle = 18,        // (reserved) a page of one record to split
  CheckParentNotFound = 19,     // moving a page: its parent was not found
  CheckNumbersExhausted = 20,   // the number counter ran out
  CheckBlockSize = 21,          // a read or write not a whole number of 64-byte blocks
  CheckRecordTooLong = 22,      // a store record longer than 15093 bytes
  CheckDeleteMissing = 23,      // delete (or update) of a key that does not exist
  CheckEmptyTreeReadMode = 24,  // the first root page is needed but only read access is begun
  CheckTemporaryChild = 25,     // a page written while a child still has a temporary number
  CheckJournalEntry = 26,       // a journal entry with an impossible home offset or size
  CheckTreeOrder = 27,          // a search met keys out of order across pages
  CheckRegionSlot = 28,         // region allocation found a slot taken or impossible
  CheckIndexEntry = 29,         // an index entry carrying data bytes (length not key length)
  CheckKeyLength = 30,          // key length greater than the record length
  // Checks of the verifier (a walk of the whole file):
  CheckPageShared = 31,      // a page reachable more than once
  CheckSlotUnused = 32,      // a region slot used by no reachable page
  CheckFileLength = 33,      // file at rest longer or shorter than its data end
  CheckIndexKey = 34,        // an index key differs from its child's first key
  CheckUnabridged = 35,      // the unabridged size field is wrong
  CheckFill = 36,            // fill bytes after the stored size are not 0xB0
  CheckEmptyKeyRecord = 37,  // the file does not start with the empty-key record
  CheckSplitLimit = 38,      // a page of two or more records over the split limits
  CheckJournalAtRest = 39,   // a journal pending, or journal fields not at the data end
};

// Result of an engine operation. code 0 is success; for code 90 `check` names the failed check.
struct Status {
  int code = NoError;
  int check = CheckNone;

  bool ok() const { return code == NoError; }
  static Status success() { return {}; }
  static Status error(int code) { return {code, CheckNone}; }
  static Status corrupt(int check) { return {FileSystemError, check}; }
  friend bool operator==(const Status&, const Status&) = default;
};

}  // namespace store
