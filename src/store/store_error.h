#pragma once
// Error numbers of the catalogue file engine, and the numbers of the structural checks that turn
// into error 90. Failures are values: every engine operation, from the file interface up to the
// table handle, returns or keeps a Status.
//
// Operating-system errors keep their errno apart from the engine's numbers (Status::osError).
// Where the engine has a number of that meaning the errno becomes it: ENOENT 2 (3 when the
// folder is missing), EACCES/EPERM/EROFS/EISDIR and sharing violations 5, ENAMETOOLONG 45.
// Every other errno (EIO, ENOSPC, ...) is 90 "File System Error" with the system's own text, so
// that no number of the operating system is ever read as an engine number that means something
// else (EIO is 5, which the engine's table calls "Access Denied").

#include <cstdint>
#include <iosfwd>
#include <string>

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

// Result of an engine operation: code 0 is success. For code 90 either `check` names the failed
// structural check (a corruption) or `osError` the operating system's errno (an I/O error, a full
// disk); `osError` is also kept when an errno became one of the engine's own numbers.
struct Status {
  int code = NoError;
  int check = CheckNone;
  int osError = 0;

  bool ok() const { return code == NoError; }
  static Status success() { return {}; }
  static Status error(int code) { return {code, CheckNone, 0}; }
  static Status corrupt(int check) { return {FileSystemError, check, 0}; }
  // An errno value as the engine reports it (see above); 0 is success.
  static Status fromErrno(int err);

  // A 90 is either a damaged file (a failed check) or an operating-system error.
  bool isCorruption() const { return code == FileSystemError && osError == 0; }
  bool isSystemError() const { return code == FileSystemError && osError != 0; }
  // The table's text of the code ("File Not Found", "File System Error").
  std::string text() const;
  // For 90 the engine's own code and text: the check number and "Possible data corruption in
  // file", or the errno's name and the system's text ("EIO", "Input/output error").
  std::string extendedCode() const;
  std::string extendedText() const;
  // What the failure is, in one line: the text for most codes, the extended text for 90.
  std::string message() const;
  // "File Not Found (2)"; for 90 "Possible data corruption in file (17)" or
  // "No space left on device (ENOSPC)"; empty on success.
  std::string describe() const;

  friend bool operator==(const Status&, const Status&) = default;
  // A status is its code where only the number matters: `if (st == AccessDenied)`.
  friend bool operator==(const Status& s, int code) { return s.code == code; }
};

// Writes the code and what it means: "0", "2 File Not Found", "90 Possible data corruption in
// file (17)", "90 No space left on device (ENOSPC)". For the messages of tests and tools.
std::ostream& operator<<(std::ostream& out, const Status& status);

}  // namespace store
