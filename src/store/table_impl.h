#pragma once
// The state of an open table, shared by table.cpp and keys.cpp and seen by nobody else: the
// public face of a table is table.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "store/keys.h"
#include "store/page_store.h"
#include "store/table.h"

namespace store {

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

  // One change to the store, kept so that the changes of an add, change or delete that fails
  // half way (a refused key value, a failed read, a full disk) can be taken back.
  struct Change {
    enum class Kind { Inserted, Removed, Updated } kind;
    std::string key;     // Inserted: the key inserted
    std::string record;  // Removed / Updated: the record as it was
    std::uint16_t keyLength = 0;
  };
  using ChangeLog = std::vector<Change>;

  Impl(PageStore& s, std::uint32_t number)
    : store(s), walk(s, /*copyRecords=*/false), t(number), prefix(tablePrefix(number)) {}

  PageStore& store;
  StoreCursor walk;  // on the store record a walk found last (its record only until the next call)
  std::uint32_t t;
  std::string prefix;
  TableDescription own;  // the description read back, when none was declared
  const TableDescription* desc = &own;
  Collation collation;
  TextMaps maps;  // the collation's text steps folded, for the entries of adds and changes

  std::uint32_t current = 0;  // record last read, added or changed
  // The record last read, added or changed, in record buffer form, for the position in a key's
  // order (Table::position). A read keeps only the bytes of the keys' fields up to date.
  std::string lastImage;
  // Kept from one read to the next so that reading a record allocates nothing: the store record
  // a walk found, the key of the entry it found.
  std::string walkRecord, entryKey;
  // The data record being read (on its page or in its page's image, see HeldRecord), until
  // adoptNextImage.
  HeldRecord nextStored;
  // The next image in record buffer form for a walk's test, when the table stores OEM text or
  // the record is in an image; nextInTest says it holds the next image now.
  std::string testImage;
  bool nextInTest = false;
  // For a walk with a test: the store record (key and data) of a leaf that holds it alone,
  // decoded whole from the leaf's image as the image is checked, so that the test reads it where
  // it was decoded once (see StoreCursor::setScratch).
  RecordScratch testRecord;
  // A key entry's bytes when its leaf is an image.
  std::string entryBytes;
  // The data record an add or a change hands to the store, kept so that its room (a record's
  // size) is used again from one to the next: made afresh each time it was memory the cache
  // did not hold (most of an add's writes that missed it).
  std::string dataScratch;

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
  Status undo(ChangeLog& log);
  // The end of an add, change or delete that failed with `st` after the changes in `log`: they
  // are taken back, so that the table is as it was. When that cannot be done (the store dropped
  // its uncommitted changes already, or a taking back fails too) every uncommitted change is
  // dropped and the access's commit fails (PageStore::abandonFailed). Returns st.
  Status failed(ChangeLog& log, Status st);
  // Deletes every store record of the table.
  Status removeAll();

  // Counter records: i = KindData for the data counter, else a key number.
  Status readCounter(std::uint8_t i, bool* found, std::uint32_t* count, std::uint32_t* mark,
                     std::string* record = nullptr);
  Status writeCounter(std::uint8_t i, std::uint32_t count, std::uint32_t mark, ChangeLog* log);
  // As writeCounter, for a counter record just read (readCounter's record, unchanged since):
  // it is not searched for again.
  Status writeCounterRead(std::uint8_t i, std::uint32_t count, std::uint32_t mark,
                          const std::string& before, ChangeLog* log);

  // Data records in record buffer form (text converted back from the OEM code page when the
  // table stores OEM text).
  // stored (may be null): the data record as the store holds it, key included (keyLength long).
  Status readData(std::uint32_t r, bool* found, std::string* image, std::string* stored = nullptr,
                  std::uint16_t* keyLength = nullptr);
  // Reads data record r and makes it the next image (length checked). `passing`: a walk
  // that reads the record once (its page is the first the cache drops). `scratch` (may be
  // null): a record alone on its leaf is decoded whole into it (PageStore::findExactHeld).
  Status readNextImage(std::uint32_t r, bool* found, bool passing = false,
                       RecordScratch* scratch = nullptr);
  // Makes the data of `stored` (a data record) the next image, length checked. It must stay
  // where it is (no call on the store) until adoptNextImage.
  Status makeNextImage(const HeldRecord& stored);
  // The next image becomes the current record r: copied (or decoded) into buffer, text
  // converted from the OEM code page when the table stores it, its keys' fields kept in
  // lastImage.
  Status adoptNextImage(std::uint32_t r, std::span<std::uint8_t> buffer);
  // The keys' fields of a record in buffer form kept in lastImage (all that it is used for).
  void keepKeyFields(const std::uint8_t* image);
  // The bytes of the record buffer that the keys' fields take, as (offset, size) runs in
  // ascending order (made at the first use).
  const std::vector<std::pair<std::size_t, std::size_t>>& keyFieldRuns();
  std::vector<std::pair<std::size_t, std::size_t>> keyRuns;
  bool keyRunsMade = false;
  // The next image as adoptNextImage would leave it in the buffer, without taking it.
  Status nextImageAsBuffer(std::span<const std::uint8_t>* image);
  std::string storedImage(std::span<const std::uint8_t> buffer) const;
  std::string bufferImage(std::string_view stored) const;

  // Keys in step for record r going from oldImage to newImage (either may be null). With
  // `append`, keys are not touched but their marks lowered. 40 when a unique key refuses the
  // new value. On any failure the caller takes the log back (failed).
  Status keysInStep(std::uint32_t r, const std::uint8_t* oldImage, const std::uint8_t* newImage,
                    bool append, ChangeLog* log);

  // Walking.
  // The record found is on its page (or its image) or in walkRecord, valid until the next call
  // on the store.
  Status candidate(bool forward, bool* found, HeldRecord* record, std::uint16_t* keyLength);
  // `wanted` (may be null): records it refuses are passed over (Table::nextWhere).
  Status step(bool forward, std::span<std::uint8_t> buffer, bool testOnly, bool* exists,
              const NumberedRecordTest* wanted = nullptr);
  // The first store record after `from` (forward) or the last before it, as the store's
  // findNext and findPrevious, stepping on with `walk` when it stands on `from`.
  Status walkFrom(bool forward, const std::string& from, bool* found, HeldRecord* record,
                  std::uint16_t* keyLength);
  Status findInKey(int k, bool forward, const std::string& from, bool* found, HeldRecord* record,
                   std::uint16_t* keyLength);
  Status findInKey(int k, bool forward, const std::string& from, bool* found, std::string* record,
                   std::uint16_t* keyLength);
  Status findData(bool forward, const std::string& from, bool* found, HeldRecord* record,
                  std::uint16_t* keyLength);
  Status lastData(bool* found, HeldRecord* record, std::uint16_t* keyLength);
  Status readInto(std::uint32_t r, std::span<std::uint8_t> buffer);

  // Builds the keys listed (key numbers in ascending order) in one pass over the data records.
  Status buildKeys(const std::vector<int>& keys, bool fullBuild, bool* duplicate);
};

}  // namespace store
