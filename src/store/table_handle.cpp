#include "store/table_handle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "store/keys.h"
#include "store/page_store.h"
#include "store/store_error.h"
#include "store/table.h"

namespace store {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::uint32_t leadingNumber(std::string_view text) {
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// The option text is examined in this order: the transaction log ("TCF" anywhere), the
// full-build option, then anything not starting with FLAGS (a "PNM=" asks for the next table
// name, everything else is accepted without effect), and last the flag value.
SendOption parseSendOption(std::string_view option) {
  SendOption result;
  if (option.find("TCF") != std::string_view::npos) {
    result.kind = SendOption::Kind::TransactionLog;
    return result;
  }
  if (startsWithNoCase(option, "FULLBUILD")) {
    result.kind = SendOption::Kind::FullBuild;
    if (option.size() > 9 && option[9] == '=') {
      result.assigns = true;
      result.on = startsWithNoCase(option.substr(10), "ON");
    }
    return result;
  }
  if (!startsWithNoCase(option, "FLAGS")) {
    if (const auto at = option.find("PNM="); at != std::string_view::npos) {
      result.kind = SendOption::Kind::NextTableName;
      result.tableName = std::string(option.substr(at + 4));
    }
    return result;
  }
  result.kind = SendOption::Kind::Flags;
  if (option.size() > 5 && option[5] == '=') {
    result.assigns = true;
    result.value = leadingNumber(option.substr(6));
  }
  return result;
}

}  // namespace store

namespace store {
namespace {

// The transaction of the process: the stores whose commits wait for commitTransaction.
struct Transaction {
  bool active = false;
  std::vector<PageStore*> stores;
  bool holds(const PageStore* s) const {
    return active && std::find(stores.begin(), stores.end(), s) != stores.end();
  }
};
Transaction& transaction() {
  static Transaction t;
  return t;
}

std::string trimBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The mode in which create, remove and the target of a copy open a file: read and write, deny
// none (the shared kind).
constexpr std::uint8_t kSharedReadWrite = 0x42;

void setNumber(std::string& bytes, std::size_t at, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
}

// Copies table `fromName` of `from` record by record into table `toName` of `to`, replacing a
// table of that name there. The copy gets a new table number, and every record number (data
// records, memo chunks, key entries, key marks) is shifted by a base issued from the target's
// counter, so that none collides with the target's own numbers; the target's counter is then
// set past the highest number used.
Status copyTableRecords(PageStore& from, std::string_view fromName, PageStore& to,
                        std::string_view toName) {
  std::string nameRecord;
  bool found = false;
  Status st = from.findExact(nameKey(upperAscii(fromName)), &found, &nameRecord);
  if (!st.ok()) return st;
  if (!found) return Status::error(FileNotFound);
  const std::string nameKeyBytes = nameKey(upperAscii(fromName));
  if (nameRecord.size() != nameKeyBytes.size() + 4) return Status::corrupt(CheckTableRecord);
  const std::uint32_t source = getNumber(nameRecord, nameKeyBytes.size());

  st = Table::remove(to, toName);
  if (!st.ok() && st.code != FileNotFound) return st;
  std::uint32_t table = 0, base = 0;
  if (!(st = to.newNumber(&table)).ok() || !(st = to.newNumber(&base)).ok()) return st;
  std::uint64_t highest = base;
  auto shifted = [&](std::uint32_t r) -> std::uint64_t {
    const std::uint64_t n = static_cast<std::uint64_t>(r) + base;
    highest = std::max(highest, n);
    return n;
  };

  const std::string prefix = tablePrefix(source);
  StoreCursor cursor(from);
  st = cursor.findNext(prefix, &found);
  while (st.ok() && found && startsWith(cursor.key(), prefix)) {
    std::string record(cursor.record());
    const std::uint16_t keyLength = cursor.keyLength();
    if (record.size() < 5) return Status::corrupt(CheckTableRecord);
    setNumber(record, 0, table);
    const auto kind = static_cast<std::uint8_t>(record[4]);
    std::uint64_t n = 0;
    if (kind == KindData || kind == KindMemo) {  // t, kind, r, ...
      if (keyLength < 9) return Status::corrupt(CheckTableRecord);
      n = shifted(getNumber(record, 5));
      if (n > 0xFDFFFFFFu) return Status::corrupt(CheckNumbersExhausted);
      setNumber(record, 5, static_cast<std::uint32_t>(n));
    } else if (kind == KindCounter) {  // t, 0xF6, i: count, mark; a key's mark is a number
      if (record.size() != static_cast<std::size_t>(keyLength) + 8 || keyLength < 6)
        return Status::corrupt(CheckTableRecord);
      if (static_cast<std::uint8_t>(record[5]) != KindData) {
        std::uint32_t mark = 0;
        for (int i = 3; i >= 0; --i)
          mark = mark << 8 | static_cast<std::uint8_t>(record[keyLength + 4 + i]);
        if (mark != 0) {
          n = shifted(mark);
          if (n > 0xFDFFFFFFu) return Status::corrupt(CheckNumbersExhausted);
          for (int i = 0; i < 4; ++i)
            record[keyLength + 4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        }
      }
    } else if (kind < KindData) {  // a key entry: the record number is its last four bytes
      if (record.size() < 9) return Status::corrupt(CheckTableRecord);
      n = shifted(entryRecordNumber(record));
      if (n > 0xFDFFFFFFu) return Status::corrupt(CheckNumbersExhausted);
      setNumber(record, record.size() - 4, static_cast<std::uint32_t>(n));
    }
    if (!(st = to.insert(record, keyLength)).ok()) return st;
    st = cursor.next(&found);
  }
  if (!st.ok()) return st;
  std::string name = nameKey(upperAscii(toName));
  const auto nameLength = static_cast<std::uint16_t>(name.size());
  putNumber(name, table);
  if (!(st = to.insert(name, nameLength)).ok()) return st;
  std::uint32_t last = 0;
  if (!(st = to.lastNumber(&last)).ok()) return st;
  if (highest > last) st = to.setLastNumber(static_cast<std::uint32_t>(highest));
  return st;
}

}  // namespace

struct TableHandle::Impl {
  const TableDescription& description;
  std::uint8_t* buffer;
  std::function<std::string()> fileName;
  bool allowCreate;

  TableFileName name;            // as completed at the last open
  PageStore* store = nullptr;    // while open
  std::unique_ptr<Table> table;  // while open
  bool fullBuild = false;
  int corruption = 0;
  Status error;
  FileSystem* files = &posixFileSystem();

  Impl(const TableDescription& d, void* b, std::function<std::string()> f, bool c)
    : description(d),
      buffer(static_cast<std::uint8_t*>(b)),
      fileName(std::move(f)),
      allowCreate(c) {}

  bool isOpen() const { return table != nullptr; }
  Table::Buffer bytes() { return {buffer, description.recordLength}; }
  Table::ConstBuffer constBytes() const { return {buffer, description.recordLength}; }

  // Leaves `status` as the operation's outcome. A corruption met by an open table is
  // remembered by the handle; an operating-system error (a full disk) is not: the next
  // operation may succeed.
  Status set(Status status) {
    if (status.isCorruption() && isOpen()) corruption = status.check == 0 ? -1 : status.check;
    error = status;
    return error;
  }

  // The end of every operation on an open table: commit and release the access lock, except
  // while the store takes part in the transaction. A commit error becomes the operation's error
  // when it had none. After a corruption nothing is committed (close discards the changes).
  Status finish(Status status) {
    if (!status.isCorruption() && store && !transaction().holds(store)) {
      const Status ended = store->endAccess();
      if (status.ok() && !ended.ok()) status = ended;
    }
    return set(status);
  }

  // atEnd or atStart (ask) of the table; true also when the table cannot be asked.
  bool atBoundary(Status (Table::*ask)(bool&)) {
    if (refused() || !isOpen()) return true;
    bool result = true;
    return !finish((table.get()->*ask)(result)).ok() || result;
  }

  // True (and the error set) when the handle is in the corruption state.
  bool refused() {
    if (corruption == 0) return false;
    error = Status::corrupt(corruption < 0 ? 0 : corruption);
    return true;
  }

  int resolveName(TableFileName& out) {
    const int rc = resolveTableFileName(fileName ? fileName() : std::string(), out);
    return rc;
  }

  // Releases the table and the store; `commit` false discards what was not committed.
  Status release(bool commit) {
    Status st;
    table.reset();
    if (store) {
      auto& t = transaction();
      const bool last = store->useCount() == 1;
      if (commit)
        st = store->close();
      else
        store->discard();
      if (last)
        t.stores.erase(std::remove(t.stores.begin(), t.stores.end(), store), t.stores.end());
      store = nullptr;
    }
    return st;
  }
};

TableHandle::TableHandle(const TableDescription& description, void* buffer,
                         std::function<std::string()> fileName, bool allowCreate)
  : impl_(std::make_unique<Impl>(description, buffer, std::move(fileName), allowCreate)) {}

TableHandle::TableHandle(const TableDescription& description, void* buffer, std::string fileName,
                         bool allowCreate)
  : TableHandle(description, buffer,
                std::function<std::string()>([n = std::move(fileName)] { return n; }),
                allowCreate) {}

TableHandle::~TableHandle() { close(); }

const Status& TableHandle::error() const { return impl_->error; }

void TableHandle::setFileSystem(FileSystem& files) { impl_->files = &files; }
int TableHandle::corruption() const { return impl_->corruption < 0 ? 0 : impl_->corruption; }
const TableDescription& TableHandle::description() const { return impl_->description; }
bool TableHandle::isOpen() const { return impl_->isOpen(); }
PageStore* TableHandle::pageStore() const { return impl_->store; }
Table* TableHandle::table() const { return impl_->table.get(); }

// ---- Opening and closing ---------------------------------------------------------------------

Status TableHandle::open(std::uint8_t mode) {
  Impl& h = *impl_;
  // A handle that met a corruption is open and stays refused until it is closed.
  if (h.refused()) return h.error;
  if (h.isOpen()) return h.set(Status::error(52));  // already open: the table stays as it is
  TableFileName name;
  if (const int rc = h.resolveName(name); rc != 0) return h.set(Status::error(rc));
  PageStore* store = nullptr;
  Status st = PageStore::open(name.path, OpenMode(mode), /*create=*/false, &store, h.files);
  if (!st.ok()) return h.set(st);
  std::unique_ptr<Table> table;
  st = Table::open(*store, name.table, &h.description, table);
  if (!st.ok()) {
    // Nothing of a failed open stays: no commit (a zero-length file stays zero bytes long).
    store->discard();
    return h.set(st);
  }
  h.name = std::move(name);
  h.store = store;
  h.table = std::move(table);
  return h.finish(Status::success());
}

Status TableHandle::create() {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  if (!h.allowCreate) return h.set(Status::error(NoCreateAttribute));
  if (h.isOpen()) return h.set(Status::error(52));
  TableFileName name;
  if (const int rc = h.resolveName(name); rc != 0) return h.set(Status::error(rc));
  PageStore* store = nullptr;
  Status st =
    PageStore::open(name.path, OpenMode(kSharedReadWrite), /*create=*/true, &store, h.files);
  if (!st.ok()) return h.set(st);
  st = Table::create(*store, name.table, h.description);
  if (!st.ok()) {
    store->discard();
    return h.set(st);
  }
  const Status closed = store->close();
  return h.set(closed);
}

Status TableHandle::close() {
  Impl& h = *impl_;
  if (!h.isOpen()) {
    h.corruption = 0;
    return h.set(Status::success());
  }
  // A corrupted handle releases its locks and forgets what was not committed.
  const bool corrupted = h.corruption != 0;
  h.corruption = 0;
  const Status st = h.release(!corrupted);
  return h.set(corrupted ? Status::success() : st);
}

// ---- Sequence ----------------------------------------------------------------------------------

#define REEL_REQUIRE_USABLE(whenClosed) \
  Impl& h = *impl_;                     \
  if (h.refused()) return h.error;      \
  if (!h.isOpen()) return h.set(Status::error(whenClosed))

Status TableHandle::set() {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setRecordOrder();
  return h.set(Status::success());
}

Status TableHandle::set(std::uint32_t recordNumber) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setRecordOrder(recordNumber);
  return h.set(Status::success());
}

Status TableHandle::setByKey(int key) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setRecordOrderByKey(key, h.constBytes());
  return h.set(Status::success());
}

Status TableHandle::setKey(int key) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setKeyOrder(key);
  return h.set(Status::success());
}

Status TableHandle::setKeyFromValue(int key) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setKeyOrderFromValue(key, h.constBytes());
  return h.set(Status::success());
}

Status TableHandle::setKeyFromValue(int key, std::uint32_t recordNumber) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setKeyOrderFromValue(key, h.constBytes(), recordNumber);
  return h.set(Status::success());
}

Status TableHandle::setKeyFromNumber(int key, std::uint32_t recordNumber) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  h.table->setKeyOrderFromNumber(key, recordNumber);
  return h.set(Status::success());
}

Status TableHandle::next() {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->next(h.bytes()));
}

Status TableHandle::nextWhere(const std::function<bool(std::span<const std::uint8_t>)>& wanted) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->nextWhere(h.bytes(), wanted));
}

Status TableHandle::nextWhereNumbered(
  const std::function<bool(std::uint32_t, std::span<const std::uint8_t>)>& wanted) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->nextWhereNumbered(h.bytes(), wanted));
}

Status TableHandle::previous() {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->previous(h.bytes()));
}

bool TableHandle::atEnd() { return impl_->atBoundary(&Table::atEnd); }

bool TableHandle::atStart() { return impl_->atBoundary(&Table::atStart); }

Status TableHandle::get(std::uint32_t recordNumber) {
  REEL_REQUIRE_USABLE(RecordNotFound);
  return h.finish(h.table->get(recordNumber, h.bytes()));
}

Status TableHandle::getByKey(int key) {
  REEL_REQUIRE_USABLE(RecordNotFound);
  return h.finish(h.table->getByKey(key, h.bytes()));
}

std::uint32_t TableHandle::pointer() const { return impl_->isOpen() ? impl_->table->pointer() : 0; }

int TableHandle::keyInUse() const {
  if (!impl_->isOpen()) return -1;
  const auto key = impl_->table->keyInUse();
  return key ? *key : -1;
}

std::string TableHandle::position() {
  return impl_->isOpen() && impl_->corruption == 0 ? impl_->table->position() : std::string();
}

std::string TableHandle::position(int key) {
  return impl_->isOpen() && impl_->corruption == 0 ? impl_->table->position(key) : std::string();
}

Status TableHandle::reset(std::string_view positionText) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->reset(positionText));
}

Status TableHandle::reset(int key, std::string_view positionText) {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  return h.finish(h.table->reset(key, positionText));
}

Status TableHandle::reread(std::string_view positionText) {
  REEL_REQUIRE_USABLE(RecordNotFound);
  return h.finish(h.table->reread(positionText, h.bytes()));
}

Status TableHandle::reread(int key, std::string_view positionText) {
  REEL_REQUIRE_USABLE(RecordNotFound);
  return h.finish(h.table->reread(key, positionText, h.bytes()));
}

// ---- Changes -------------------------------------------------------------------------------------

Status TableHandle::add() {
  REEL_REQUIRE_USABLE(AccessDenied);
  return h.finish(h.table->add(h.constBytes()));
}

Status TableHandle::append() {
  REEL_REQUIRE_USABLE(AccessDenied);
  return h.finish(h.table->append(h.constBytes()));
}

Status TableHandle::put() {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  const std::uint32_t r = h.table->pointer();
  if (r == 0) return h.set(Status::error(RecordNotAvailable));
  // The record's hold byte keeps another process from changing it meanwhile.
  const bool hold = h.store->mode().writes();
  if (hold) {
    if (const Status held = h.store->holdRecord(r); !held.ok())
      return h.finish(Status::error(AccessDenied));
  }
  const Status st = h.table->put(h.constBytes());
  if (hold) h.store->releaseRecord(r);
  return h.finish(st);
}

Status TableHandle::deleteRecord() {
  REEL_REQUIRE_USABLE(RecordNotAvailable);
  const std::uint32_t r = h.table->pointer();
  if (r == 0) return h.set(Status::error(RecordNotAvailable));
  const bool hold = h.store->mode().writes();
  if (hold) {
    if (const Status held = h.store->holdRecord(r); !held.ok())
      return h.finish(Status::error(RecordNotAvailable));
  }
  const Status st = h.table->erase();
  if (hold) h.store->releaseRecord(r);
  return h.finish(st);
}

// ---- Counts and keys -------------------------------------------------------------------------

std::uint32_t TableHandle::records() {
  Impl& h = *impl_;
  if (h.refused() || !h.isOpen()) return 0;
  std::uint32_t count = 0;
  return h.finish(h.table->records(count)).ok() ? count : 0;
}

std::uint32_t TableHandle::records(int key) {
  Impl& h = *impl_;
  if (h.refused() || !h.isOpen()) return 0;
  if (key < 0 || key >= static_cast<int>(h.description.keys.size())) return 0;
  std::uint32_t count = 0;
  return h.finish(h.table->records(key, count)).ok() ? count : 0;
}

std::uint32_t TableHandle::keyMark(int key) {
  Impl& h = *impl_;
  if (h.refused() || !h.isOpen()) return 0;
  if (key < 0 || key >= static_cast<int>(h.description.keys.size())) return 0;
  std::uint32_t mark = 0;
  return h.finish(h.table->mark(key, mark)).ok() ? mark : 0;
}

Status TableHandle::build() {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  const bool opened = !h.isOpen();
  if (opened) {
    if (const Status st = open(kProgramOpenMode); !st.ok()) return st;
  }
  Status st = h.finish(h.table->build(h.fullBuild));
  if (opened) {
    const Status kept = h.error;
    const Status closed = close();
    if (st.ok())
      st = closed;
    else
      h.error = kept;
  }
  return st;
}

int TableHandle::keyNumber(std::string_view label) const {
  const std::string wanted = upperAscii(label);
  const auto& keys = impl_->description.keys;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (upperAscii(keys[i].label) == wanted) return static_cast<int>(i);
  return -1;
}

// ---- Files -------------------------------------------------------------------------------------

Status TableHandle::copy(std::string_view newName) {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  TableFileName source;
  if (const int rc = h.resolveName(source); rc != 0) return h.set(Status::error(rc));
  // The target is taken exactly as given (only the padding blanks of a fixed-width variable
  // are dropped): letter case and white space are part of a name on this system.
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder may be named with its closing separator ("/home/ann/backup/").
  std::string given(newName);
  while (!given.empty() && given.back() == ' ') given.pop_back();
  while (given.size() > 1 && given.back() == '/' && fs::is_directory(given, ec)) given.pop_back();
  TableFileName target;
  if (const int rc = resolveTableFileName(given, target, ""); rc != 0)
    return h.set(Status::error(rc));
  if (source.hasTablePart || target.hasTablePart) {
    // The target file is named as every table's file: without an extension it gets the default.
    TableFileName into = target;
    if (!hasExtension(into.path)) {
      into.path += kDefaultExtension;
      if (into.path.size() > kMaxPathLength) return h.set(Status::error(InvalidFilename));
    }
    return h.set(copyRecords(source, into));
  }
  std::string to = target.path;
  if (fs::is_directory(to, ec)) {
    to = (fs::path(to) / fs::path(source.path).filename()).string();
    if (to.size() > kMaxPathLength) return h.set(Status::error(InvalidFilename));
  } else if (!hasExtension(to)) {
    to += kDefaultExtension;
    if (to.size() > kMaxPathLength) return h.set(Status::error(InvalidFilename));
  }
  if (to == source.path || fs::equivalent(to, source.path, ec)) return h.set(Status::success());
  Status copied = posixFileSystem().copy(source.path, to);
  if (!copied.ok() && !hasExtension(target.path) && !fs::is_directory(target.path, ec)) {
    // Once more with the source's extension as the default.
    const std::string again = target.path + extensionOf(source.path);
    if (again != to && again.size() <= kMaxPathLength && again != source.path) {
      if (posixFileSystem().copy(source.path, again).ok()) copied = Status::success();
    }
  }
  if (copied.ok()) return h.set(copied);
  // The file copy failed: the table goes record by record into the target file instead.
  TableFileName into = target;
  into.path = to;
  const Status records = copyRecords(source, into);
  if (records.ok()) return h.set(records);
  // A target folder that does not exist is a path not found, as for an open.
  if (copied.code == FileNotFound && fs::exists(source.path, ec) &&
      !fs::is_directory(fs::path(to).parent_path(), ec))
    copied.code = PathNotFound;
  return h.set(records.isCorruption() ? records : copied);
}

Status TableHandle::copyRecords(const TableFileName& source, const TableFileName& target) {
  if (source.path == target.path && source.table == target.table) return Status::success();
  PageStore* from = nullptr;
  Status st = PageStore::open(source.path, OpenMode(kSharedReadWrite), /*create=*/false, &from);
  if (!st.ok()) return st;
  PageStore* to = nullptr;
  st = PageStore::open(target.path, OpenMode(kSharedReadWrite), /*create=*/true, &to);
  if (!st.ok()) {
    from->discard();
    return st;
  }
  st = copyTableRecords(*from, source.table, *to, target.table);
  if (st.ok()) {
    const Status ended = to->endAccess();
    if (!ended.ok()) st = ended;
  }
  if (st.ok()) {
    from->endAccess();
    const Status closedTo = to->close();
    const Status closedFrom = from->close();
    if (!closedTo.ok())
      st = closedTo;
    else if (!closedFrom.ok())
      st = closedFrom;
  } else {
    to->discard();
    from->discard();
  }
  return st;
}

Status TableHandle::remove() {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  if (h.isOpen()) {
    if (const Status st = close(); !st.ok()) return st;
  }
  TableFileName name;
  if (const int rc = h.resolveName(name); rc != 0) return h.set(Status::error(rc));
  PageStore* store = nullptr;
  Status st =
    PageStore::open(name.path, OpenMode(kSharedReadWrite), /*create=*/false, &store, h.files);
  if (!st.ok()) return h.set(st);
  // The stored definition is not compared: a table of another layout is removed as well.
  st = Table::remove(*store, name.table);
  if (!st.ok()) {
    store->discard();
    return h.set(st);
  }
  std::string other;
  st = Table::nextTableName(*store, "", other);
  if (!st.ok()) {
    store->discard();
    return h.set(st);
  }
  const bool last = store->useCount() == 1;
  st = store->close();
  if (!st.ok()) return h.set(st);
  // A file that holds no other table goes; one still open elsewhere in the process stays.
  if (other.empty() && last) return h.set(h.files->remove(name.path));
  return h.set(Status::success());
}

std::string TableHandle::name() const {
  return trimBlanks(impl_->fileName ? impl_->fileName() : std::string());
}

Status TableHandle::stream() {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  return h.set(Status::success());
}

Status TableHandle::flush() {
  Impl& h = *impl_;
  if (h.refused()) return h.error;
  if (!h.isOpen()) return h.set(Status::success());
  return h.finish(Status::success());
}

std::string TableHandle::send(std::string_view option) {
  Impl& h = *impl_;
  if (h.refused()) return {};
  const SendOption o = parseSendOption(option);
  switch (o.kind) {
  case SendOption::Kind::FullBuild:
    if (o.assigns) h.fullBuild = o.on;
    h.set(Status::success());
    return h.fullBuild ? "ON" : "OFF";
  case SendOption::Kind::NextTableName: {
    if (!h.isOpen() || h.refused()) return {};
    std::string next;
    if (!h.finish(Table::nextTableName(*h.store, o.tableName, next)).ok()) return {};
    return next;
  }
  case SendOption::Kind::Flags: {
    if (!h.isOpen() || h.refused()) return {};
    if (o.assigns && !h.finish(h.table->setFlags(o.value)).ok()) return {};
    std::uint32_t value = 0;
    if (!h.finish(h.table->flags(value)).ok()) return {};
    return std::to_string(value);
  }
  case SendOption::Kind::TransactionLog:
  case SendOption::Kind::NoEffect: h.set(Status::success()); return {};
  }
  return {};
}

// ---- Transactions ------------------------------------------------------------------------------

Status beginTransaction(std::initializer_list<TableHandle*> files, int /*timeoutSeconds*/) {
  Transaction& t = transaction();
  if (t.active) return Status::error(LogoutAlreadyActive);
  std::vector<PageStore*> stores;
  for (TableHandle* f : files) {
    PageStore* s = f ? f->pageStore() : nullptr;
    if (s && std::find(stores.begin(), stores.end(), s) == stores.end()) stores.push_back(s);
  }
  if (stores.empty()) return Status::error(UnableToLogTransaction);
  t.active = true;
  t.stores = std::move(stores);
  return Status::success();
}

Status commitTransaction() {
  Transaction& t = transaction();
  if (!t.active) return Status::error(LogoutNotActive);
  Status result;
  for (PageStore* s : t.stores) {
    const Status st = s->endAccess();
    if (result.ok() && !st.ok()) result = st;
  }
  t.active = false;
  t.stores.clear();
  return result;
}

bool transactionActive() { return transaction().active; }

}  // namespace store
