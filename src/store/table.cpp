// Tables: the records that make up a table, creating and opening it, counters and data records.

#include "store/table.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "store/keys.h"
#include "store/table_impl.h"
#include "store/table_definition.h"

namespace store {

namespace {

// Packs the two numbers into the eight data bytes of a counter record, count first and mark
// second, each with its low byte first. A count of 258 (0x102) becomes the bytes 02 01 00 00.
// readCounter takes them apart again with little32.
std::string counterData(std::uint32_t count, std::uint32_t mark) {
  std::string d(8, '\0');
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    d[4 + i] = static_cast<char>((mark >> (8 * i)) & 0xFF);
  }
  return d;
}

// Builds the number from its highest byte down, so the bytes 02 01 00 00 give 258 again. The four
// bytes from `at` on must exist; nothing is checked here, so callers compare the record's size
// first.
std::uint32_t little32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

// Overlay fields do not count as text here. recodeText works in place, field by field, so a byte
// belonging to two fields that passed this test would be recoded twice.
bool isOemText(const FieldDescription& f) {
  return !f.overlay && (f.type == FieldType::String || f.type == FieldType::CString ||
                        f.type == FieldType::PString);
}

// Passes every byte of the text that the record's text fields hold (a PString's length byte
// excepted) through recode, one code page to the other.
void recodeText(const TableDescription& desc, std::uint8_t* image,
                std::uint8_t (*recode)(std::uint8_t)) {
  for (const auto& f : desc.fields) {
    if (!isOemText(f)) continue;
    // A PString of size 5 at offset 10 has bytes 11 to 14 recoded; byte 10 is its length and must
    // stay a number. The whole field is recoded up to its size, whatever length the text in it
    // has.
    const std::size_t from = f.offset + (f.type == FieldType::PString ? 1 : 0);
    for (std::size_t i = from; i < f.offset + f.size; ++i) image[i] = recode(image[i]);
  }
}

// The string must already reach to the end of the last text field, since the bytes are changed in
// place without a size check.
void recodeText(const TableDescription& desc, std::string* image,
                std::uint8_t (*recode)(std::uint8_t)) {
  recodeText(desc, reinterpret_cast<std::uint8_t*>(image->data()), recode);
}

// Deletes every record whose key begins with `prefix`, from the last one backwards.
Status removeWithPrefix(PageStore& store, const std::string& prefix) {
  const std::string after = prefix + '\xFF';
  // Each turn searches afresh from `after` instead of stepping, because the removal has just
  // changed the store. The loop ends when the nearest record before `after` lies outside the
  // prefix or there is none.
  for (;;) {
    bool found = false;
    std::string record;
    std::uint16_t kl = 0;
    Status st = store.findPrevious(after, &found, &record, &kl);
    if (!st.ok()) return st;
    // Only the first kl bytes are the key; the data behind it must not take part in the
    // comparison.
    if (!found || !startsWith(record.substr(0, kl), prefix)) return Status::success();
    st = store.remove(record.substr(0, kl));
    if (!st.ok()) return st;
  }
}

// Looks up a table's number by its name record.
Status findTable(PageStore& store, std::string_view name, bool* found, std::uint32_t* t) {
  // A missing name is a success with *found false and *t left as it was. A name record is its key
  // followed by exactly four bytes of table number, and any other size is reported as corruption.
  std::string record;
  std::uint16_t kl = 0;
  const std::string key = nameKey(name);
  Status st = store.findExact(key, found, &record, &kl);
  if (!st.ok() || !*found) return st;
  if (record.size() != key.size() + 4u) return Status::corrupt(CheckTableRecord);
  *t = getNumber(record, kl);
  return Status::success();
}

}  // namespace

// ---- Impl: store access ------------------------------------------------------------------------

Status Table::Impl::insert(const std::string& record, std::uint16_t keyLength, ChangeLog* log) {
  Status st = store.insert(record, keyLength);
  // A change is logged only once the store has made it, so undo never reverses something that did
  // not happen. For an insert the key is enough, as undoing it is a removal.
  if (st.ok() && log) log->push_back({Change::Kind::Inserted, record.substr(0, keyLength), {}, 0});
  return st;
}

// Takes the whole record although the store needs only the key, because undo has to insert the
// same bytes again.
Status Table::Impl::remove(const std::string& record, std::uint16_t keyLength, ChangeLog* log) {
  Status st = store.remove(std::string_view(record).substr(0, keyLength));
  if (st.ok() && log) log->push_back({Change::Kind::Removed, {}, record, keyLength});
  return st;
}

// `before` is the record as it stood, key included. One keyLength serves both versions, so an
// update must not change the key.
Status Table::Impl::update(const std::string& record, std::uint16_t keyLength,
                           const std::string& before, ChangeLog* log) {
  Status st = store.update(record, keyLength);
  if (st.ok() && log) log->push_back({Change::Kind::Updated, {}, before, keyLength});
  return st;
}

// Works from the newest change back to the oldest, since a later change may rest on an earlier
// one: a key removed and then inserted again has to be removed before its old record can return.
// It stops at the first failure, and the log is emptied either way.
Status Table::Impl::undo(ChangeLog& log) {
  Status st;
  for (auto it = log.rbegin(); it != log.rend() && st.ok(); ++it) {
    switch (it->kind) {
    case Change::Kind::Inserted: st = store.remove(it->key); break;
    case Change::Kind::Removed: st = store.insert(it->record, it->keyLength); break;
    case Change::Kind::Updated: st = store.update(it->record, it->keyLength); break;
    }
  }
  log.clear();
  return st;
}

// Ends a failed change and hands back the error that caused it, not one met while undoing. A
// spoilt store is not undone at all; there, and when undo itself fails, the store is told to
// abandon the work.
Status Table::Impl::failed(ChangeLog& log, Status st) {
  if (store.spoilt() || !undo(log).ok()) store.abandonFailed(st);
  log.clear();
  return st;
}

Status Table::Impl::removeAll() { return removeWithPrefix(store, prefix); }

// A missing counter is a success with *found false, and count and mark are then not written.
// Callers that pass their results on therefore set them to zero beforehand.
Status Table::Impl::readCounter(std::uint8_t i, bool* found, std::uint32_t* count,
                                std::uint32_t* mark, std::string* record) {
  std::string r;
  std::uint16_t kl = 0;
  Status st = store.findExact(counterKey(t, i), found, &r, &kl);
  if (!st.ok() || !*found) return st;
  if (r.size() != kl + 8u) return Status::corrupt(CheckTableRecord);
  *count = little32(r, kl);
  *mark = little32(r, kl + 4);
  // Moved out last, after both numbers have been read from it. The caller gets key and data
  // together, the form writeCounterRead expects as `before`.
  if (record) *record = std::move(r);
  return Status::success();
}

// For a caller that still has the record from readCounter, which saves the search writeCounter
// makes. Equal bytes mean no write and no log entry.
Status Table::Impl::writeCounterRead(std::uint8_t i, std::uint32_t count, std::uint32_t mark,
                                     const std::string& before, ChangeLog* log) {
  std::string record = counterKey(t, i);
  const auto keyLength = static_cast<std::uint16_t>(record.size());
  record += counterData(count, mark);
  if (before == record) return Status::success();
  return update(record, keyLength, before, log);
}

// Looks the counter up itself, and inserts it when it is missing, so a caller that must not bring
// a counter into being has to test for it first, as setFlags does.
Status Table::Impl::writeCounter(std::uint8_t i, std::uint32_t count, std::uint32_t mark,
                                 ChangeLog* log) {
  const std::string key = counterKey(t, i);
  bool found = false;
  std::string before;
  std::uint16_t kl = 0;
  Status st = store.findExact(key, &found, &before, &kl);
  if (!st.ok()) return st;
  const std::string record = key + counterData(count, mark);
  if (!found) return insert(record, static_cast<std::uint16_t>(key.size()), log);
  if (before == record) return Status::success();
  return update(record, static_cast<std::uint16_t>(key.size()), before, log);
}

// Takes exactly recordLength bytes and ignores what the buffer holds beyond them. The buffer must
// be at least that long.
std::string Table::Impl::storedImage(std::span<const std::uint8_t> buffer) const {
  std::string image(reinterpret_cast<const char*>(buffer.data()), desc->recordLength);
  if (collation.oem) recodeText(*desc, &image, windowsToOem);
  return image;
}

// Recoding goes by field offsets, so it is done only when the size is right. Data of another size
// comes back unconverted, and readData then reports it by its length.
std::string Table::Impl::bufferImage(std::string_view stored) const {
  std::string image(stored);
  if (collation.oem && image.size() == desc->recordLength) recodeText(*desc, &image, oemToWindows);
  return image;
}

// Gives the record in two forms: `image` as the program's buffer has it, without key, and `stored`
// as the store has it, key first. put and erase need the first to work out the keys and the second
// for its key or for undoing.
Status Table::Impl::readData(std::uint32_t r, bool* found, std::string* image,
                             std::string* stored, std::uint16_t* keyLength) {
  std::string own;
  std::string& record = stored ? *stored : own;
  std::uint16_t kl = 0;
  Status st = store.findExact(dataKey(t, r), found, &record, &kl);
  if (keyLength) *keyLength = kl;
  if (!st.ok() || !*found) return st;
  *image = bufferImage(std::string_view(record).substr(kl));
  if (image->size() != desc->recordLength) return Status::corrupt(CheckTableRecord);
  return Status::success();
}

// Keeps a hold on the record without copying it, after checking that what follows the key is
// exactly one record long. Clearing nextInTest makes sure a converted image of the previous record
// is not taken for this one.
Status Table::Impl::makeNextImage(const HeldRecord& stored) {
  if (stored.size() - stored.keyLength() != desc->recordLength)
    return Status::corrupt(CheckTableRecord);
  nextStored = stored;
  nextInTest = false;
  return Status::success();
}

// First half of a read: it finds the record and leaves it in nextStored. adoptNextImage then moves
// it into a buffer, and nextImageAsBuffer may look at it in between. No other store operation may
// come between these steps.
Status Table::Impl::readNextImage(std::uint32_t r, bool* found, bool passing,
                                  RecordScratch* scratch) {
  HeldRecord stored;  // on its page or in its image: the leaf stays until the next operation
  Status st = store.findExactHeld(dataKey(t, r), found, &stored, scratch);
  if (!st.ok() || !*found) return st;
  if (passing) store.dropLastLeafFirst();
  return makeNextImage(stored);
}

// Second half of a read: fills the buffer and makes r the current record. The pending image is
// used up by this, while a failed copy returns before `current` changes. The buffer must have room
// for recordLength bytes.
Status Table::Impl::adoptNextImage(std::uint32_t r, std::span<std::uint8_t> buffer) {
  const std::size_t length = desc->recordLength;
  if (nextInTest) {
    std::memcpy(buffer.data(), testImage.data(), length);  // converted already
  } else {
    // Straight from the page (or decoded from its image) into the buffer.
    if (!nextStored.copy(nextStored.keyLength(), length, reinterpret_cast<char*>(buffer.data())))
      return Status::corrupt(CheckRecordsEnd);
    if (collation.oem) recodeText(*desc, buffer.data(), oemToWindows);
  }
  nextStored = {};
  nextInTest = false;
  keepKeyFields(buffer.data());
  current = r;
  return Status::success();
}

void Table::Impl::keepKeyFields(const std::uint8_t* image) {
  // Only the fields the keys are made of: a whole record is 14 KB for a catalogue's films.
  lastImage.resize(desc->recordLength);
  // The bytes of lastImage between the runs keep whatever was there before, so only key fields may
  // be read from it after this.
  for (const auto& [offset, size] : keyFieldRuns())
    std::memcpy(lastImage.data() + offset, image + offset, size);
}

// Worked out once and then kept. Fields at bytes 0 to 4, 4 to 10 and 20 to 24 (ends excluded)
// become the runs (0, 10) and (20, 4): the local pairs are start and end, the kept ones start and
// size.
const std::vector<std::pair<std::size_t, std::size_t>>& Table::Impl::keyFieldRuns() {
  if (keyRunsMade) return keyRuns;
  // Each key's fields, the same fields of several keys once, neighbours joined.
  std::vector<std::pair<std::size_t, std::size_t>> fields;
  for (const auto& key : desc->keys) {
    for (const auto& c : key.components) {
      const auto& f = desc->fields[c.field];
      // A field reaching past the record is left out, which keeps the copying in keepKeyFields
      // within both images.
      if (f.offset + f.size <= desc->recordLength) fields.emplace_back(f.offset, f.offset + f.size);
    }
  }
  std::sort(fields.begin(), fields.end());
  for (const auto& [from, to] : fields) {
    // The list is sorted by start, so only the last run can touch or overlap the next field. The
    // `<=` also joins a field that begins just where the run ends.
    if (!keyRuns.empty() && from <= keyRuns.back().first + keyRuns.back().second) {
      auto& last = keyRuns.back();
      // The maximum matters for a field inside the run: after 0 to 10, a field at 2 to 4 would
      // otherwise shorten the run to 4.
      last.second = std::max(last.second, to - last.first);
    } else {
      keyRuns.emplace_back(from, to - from);
    }
  }
  keyRunsMade = true;
  return keyRuns;
}

// Shows the pending record in buffer form without making it current. If no conversion or decoding
// is needed, the span points straight at the held bytes and lasts only as long as they do;
// otherwise it points into testImage.
Status Table::Impl::nextImageAsBuffer(std::span<const std::uint8_t>* image) {
  const std::size_t length = desc->recordLength;
  if (!collation.oem && !nextStored.inImage()) {
    std::string_view bytes;
    // No scratch string is given, since this branch takes only records that are not in an image.
    nextStored.bytes(nullptr, &bytes);
    *image = {reinterpret_cast<const std::uint8_t*>(bytes.data()) + nextStored.keyLength(), length};
    return Status::success();
  }
  testImage.resize(length);
  if (!nextStored.copy(nextStored.keyLength(), length, testImage.data()))
    return Status::corrupt(CheckRecordsEnd);
  if (collation.oem) recodeText(*desc, &testImage, oemToWindows);
  // Tells adoptNextImage to copy testImage instead of decoding and converting the same record a
  // second time.
  nextInTest = true;
  *image = {reinterpret_cast<const std::uint8_t*>(testImage.data()), length};
  return Status::success();
}

// Turns a record that is not there into an error, where readNextImage reports it as a success with
// found false.
Status Table::Impl::readInto(std::uint32_t r, std::span<std::uint8_t> buffer) {
  bool found = false;
  Status st = readNextImage(r, &found);
  if (!st.ok()) return st;
  if (!found) return Status::error(RecordNotFound);
  return adoptNextImage(r, buffer);
}

// ---- Creating, opening, removing -----------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs for deleting it.
Table::~Table() = default;

// Replaces any table of this name by an empty one. The declaration is checked before anything
// else, so a refused one leaves the existing table alone.
Status Table::create(PageStore& store, std::string_view name, const TableDescription& description,
                     const TextTables& textTables) {
  if (int e = checkDeclaration(description)) return Status::error(e);
  // A zero-length file gets its first root page from the first search in write access.
  Status st = store.beginAccess(true);
  if (!st.ok()) return st;
  st = remove(store, name);
  // FileNotFound only means that the name was free.
  if (!st.ok() && st.code != FileNotFound) return st;

  std::uint32_t t = 0;
  st = store.newNumber(&t);
  if (!st.ok()) return st;
  std::string nameRecord = nameKey(name);
  // Measured before the number is appended, since the key length must cover the name key alone.
  const auto nameKeyLength = static_cast<std::uint16_t>(nameRecord.size());
  putNumber(nameRecord, t);
  st = store.insert(nameRecord, nameKeyLength);
  if (!st.ok()) return st;

  const auto stream = writeDefinition(description);
  const auto blocks = definitionBlocks(stream);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    std::string record = definitionKey(t, static_cast<std::uint16_t>(b));
    const auto kl = static_cast<std::uint16_t>(record.size());
    record.append(blocks[b].begin(), blocks[b].end());
    st = store.insert(record, kl);
    if (!st.ok()) return st;
  }

  // The data counter, then one per key; an index without declared components keeps its
  // counter in memory only.
  std::vector<std::uint8_t> counters{KindData};
  // Key counters are numbered by the key's index and share counterKey with KindData, so no index
  // may equal KindData or the second insert would meet an existing key.
  for (std::size_t k = 0; k < description.keys.size(); ++k) {
    if (!(description.keys[k].flags & KeyDynamic)) counters.push_back(static_cast<std::uint8_t>(k));
  }
  for (std::uint8_t i : counters) {
    const std::string key = counterKey(t, i);
    st = store.insert(key + counterData(0, 0), static_cast<std::uint16_t>(key.size()));
    if (!st.ok()) return st;
  }

  std::string collation = collationKey(t);
  const auto kl = static_cast<std::uint16_t>(collation.size());
  // The data is one flag byte followed by the text tables, and open accepts no other length.
  collation.push_back(description.oem ? 1 : 0);
  collation.append(reinterpret_cast<const char*>(textTables.bytes.data()), textTables.bytes.size());
  return store.insert(collation, kl);
}

// A given declaration is not copied: the table keeps the pointer, so the description must outlive
// it. The table pointer is emptied first and set only at the very end, so a failed open leaves it
// null.
Status Table::open(PageStore& store, std::string_view name, const TableDescription* declared,
                   std::unique_ptr<Table>& table) {
  table.reset();
  if (declared) {
    if (int e = checkDeclaration(*declared)) return Status::error(e);
  }
  bool found = false;
  std::uint32_t t = 0;
  Status st = findTable(store, name, &found, &t);
  if (!st.ok()) return st;
  if (!found) return Status::error(FileNotFound);

  // The definition: its blocks in order, a missing block read as 512 zero bytes.
  std::map<std::uint16_t, std::string> blocks;
  {
    const std::string p = tablePrefix(t) + static_cast<char>(KindDefinition);
    StoreCursor cursor(store);
    st = cursor.findNext(p, &found);
    if (!st.ok()) return st;
    // The walk ends at the first key of another kind or table, or one without exactly two bytes
    // after the prefix, which are the block number.
    while (found && startsWith(cursor.key(), p) && cursor.keyLength() == p.size() + 2) {
      // The low byte comes first: key bytes 01 02 at positions 5 and 6 mean block 0x0201, or 513.
      const auto block =
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(cursor.key()[5]) |
                                   static_cast<std::uint8_t>(cursor.key()[6]) << 8);
      blocks[block] = std::string(cursor.data());
      st = cursor.next(&found);
      if (!st.ok()) return st;
    }
  }
  std::vector<std::uint8_t> stream;
  if (!blocks.empty()) {
    // The highest block number sets the length. With blocks 0 and 2 stored the count is 3, and
    // block 1 is filled with zeros.
    const std::size_t count = static_cast<std::size_t>(blocks.rbegin()->first) + 1;
    for (std::size_t b = 0; b < count; ++b) {
      auto it = blocks.find(static_cast<std::uint16_t>(b));
      if (it == blocks.end()) {
        stream.insert(stream.end(), DefinitionBlockSize, 0);
      } else {
        stream.insert(stream.end(), it->second.begin(), it->second.end());
      }
    }
  }

  auto impl = std::make_unique<Impl>(store, t);
  if (declared) {
    // Without any definition blocks the stream is empty and is compared all the same.
    if (compareDefinition(stream, *declared) != 0) return Status::error(InvalidRecordDeclaration);
    impl->desc = declared;
  } else {
    // A stored definition that cannot be read back, or describes no usable record, is as
    // invalid as one that differs from a declaration.
    auto image = parseDefinition(stream);
    if (!image) return Status::error(InvalidRecordDeclaration);
    impl->own = describeDefinition(*image);
    // Drops the leading kind byte of the name key, which leaves the name in the form the key
    // holds.
    impl->own.name = nameKey(name).substr(1);
    if (checkDeclaration(impl->own) != 0) return Status::error(InvalidRecordDeclaration);
    // Points into the Impl itself. That stays valid because the Impl lives on the heap and only
    // its unique_ptr is moved.
    impl->desc = &impl->own;
  }

  // The collation record; without one the tables in force and the declared OEM flag apply.
  std::string record;
  std::uint16_t kl = 0;
  st = store.findExact(collationKey(t), &found, &record, &kl);
  if (!st.ok()) return st;
  impl->collation.oem = impl->desc->oem;
  if (found) {
    // Key, flag byte and tables must fill the record exactly; the copy below relies on it.
    if (record.size() != kl + 1u + TextTables::Size) return Status::corrupt(CheckTableRecord);
    impl->collation.oem = record[kl] != 0;
    std::copy_n(record.begin() + kl + 1, TextTables::Size, impl->collation.tables.bytes.begin());
  }
  // Made from the collation, so it has to wait until both the flag and the tables are settled.
  impl->maps = textMaps(impl->collation);
  table.reset(new Table(std::move(impl)));
  return Status::success();
}

// The table's number must be read before the name record goes, as the prefix of all its other
// records is built from it.
Status Table::remove(PageStore& store, std::string_view name) {
  bool found = false;
  std::uint32_t t = 0;
  Status st = store.beginAccess(true);
  if (!st.ok()) return st;
  st = findTable(store, name, &found, &t);
  if (!st.ok()) return st;
  if (!found) return Status::error(FileNotFound);
  st = store.remove(nameKey(name));
  if (!st.ok()) return st;
  return removeWithPrefix(store, tablePrefix(t));
}

// Lists the names one call at a time: start with an empty name and pass each result back in. An
// empty result is the end. The name goes into the key as given, without nameKey, so it should have
// the form returned here.
Status Table::nextTableName(PageStore& store, std::string_view name, std::string& out) {
  out.clear();
  std::string key(1, static_cast<char>(KindName));
  key.append(name);
  bool found = false;
  std::string record;
  std::uint16_t kl = 0;
  Status st = store.findNext(key, &found, &record, &kl);
  if (!st.ok()) return st;
  // Behind the last name the search can land on a record of another kind, which must not be read
  // as a name.
  if (found && kl > 1 && static_cast<std::uint8_t>(record[0]) == KindName) {
    out = record.substr(1, kl - 1);
  }
  return Status::success();
}

// ---- Accessors and counters ----------------------------------------------------------------

const TableDescription& Table::description() const { return *impl_->desc; }
std::uint32_t Table::tableNumber() const { return impl_->t; }
const Collation& Table::collation() const { return impl_->collation; }
PageStore& Table::pageStore() const { return impl_->store; }
// Zero means there is no current record, and put and erase refuse to work then.
std::uint32_t Table::pointer() const { return impl_->current; }

// A table whose data counter is missing counts as having no records, without an error.
Status Table::records(std::uint32_t& count) {
  bool found = false;
  std::uint32_t mark = 0;
  count = 0;
  return impl_->readCounter(KindData, &found, &count, &mark);
}

// An invalid key number also gives zero and success, so the status does not tell it from an empty
// key.
Status Table::records(int key, std::uint32_t& count) {
  count = 0;
  if (!impl_->validKey(key)) return Status::success();
  bool found = false;
  std::uint32_t mark = 0;
  return impl_->readCounter(static_cast<std::uint8_t>(key), &found, &count, &mark);
}

Status Table::mark(int key, std::uint32_t& mark) {
  mark = 0;
  if (!impl_->validKey(key)) return Status::success();
  bool found = false;
  std::uint32_t count = 0;
  return impl_->readCounter(static_cast<std::uint8_t>(key), &found, &count, &mark);
}

// The flags are kept in the mark half of the data counter, beside the record count.
Status Table::flags(std::uint32_t& value) {
  bool found = false;
  std::uint32_t count = 0;
  value = 0;
  return impl_->readCounter(KindData, &found, &count, &value);
}

Status Table::setFlags(std::uint32_t value) {
  bool found = false;
  std::uint32_t count = 0, mark = 0;
  Status st = impl_->readCounter(KindData, &found, &count, &mark);
  if (!st.ok()) return st;
  // Stops here because writeCounter would otherwise insert a counter for a table that no longer
  // has one.
  if (!found) return Status::error(AccessDenied);
  // The count just read is written back unchanged. No log is needed for a single change.
  return impl_->writeCounter(KindData, count, value, nullptr);
}

// ---- Reading and changing records ------------------------------------------------------------

Status Table::get(std::uint32_t r, Buffer buffer) {
  // The copy below writes recordLength bytes whatever the buffer's size, so a shorter one is
  // turned away here.
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return impl_->readInto(r, buffer);
}

namespace {

// The data record of r for the buffer, key and stored image in one string (the table's
// scratch, valid until the next add or change).
const std::string& dataRecord(Table::Impl& impl, std::uint32_t r,
                              std::span<const std::uint8_t> buffer) {
  std::string& record = impl.dataScratch;
  record = dataKey(impl.t, r);
  // Marks where the data begins: the field offsets count from there, and the key in front must not
  // be recoded.
  const std::size_t at = record.size();
  record.append(reinterpret_cast<const char*>(buffer.data()), impl.desc->recordLength);
  if (impl.collation.oem)
    recodeText(*impl.desc, reinterpret_cast<std::uint8_t*>(record.data() + at), windowsToOem);
  return record;
}

// The data counter is read before anything is changed, as its absence shows that the table is
// gone. Then come the keys, the data record and the raised count, all in one log, so that a
// failure at any step takes back the ones before it.
Status addRecord(Table::Impl& impl, std::span<const std::uint8_t> buffer, bool append) {
  std::uint32_t r = 0;
  Status st = impl.store.newNumber(&r);
  if (!st.ok()) return st;
  bool found = false;
  std::uint32_t count = 0, mark = 0;
  st = impl.readCounter(KindData, &found, &count, &mark);
  if (!st.ok()) return st;
  if (!found) {
    // The table was removed under the caller's feet: take its remains away too.
    st = impl.removeAll();
    return st.ok() ? Status::error(AccessDenied) : st;
  }
  Table::Impl::ChangeLog log;
  st = impl.keysInStep(r, nullptr, buffer.data(), append, &log);
  if (!st.ok()) return impl.failed(log, st);
  const std::string& record = dataRecord(impl, r, buffer);
  std::string key = dataKey(impl.t, r);
  // Taken now, because the key is moved into the log below.
  const auto keyLength = static_cast<std::uint16_t>(key.size());
  st = impl.store.insert(record, keyLength);
  if (!st.ok()) return impl.failed(log, st);
  log.push_back({Table::Impl::Change::Kind::Inserted, std::move(key), {}, 0});
  st = impl.writeCounter(KindData, count + 1, mark, &log);
  if (!st.ok()) return impl.failed(log, st);
  // Set only when every step has succeeded; a failed add leaves the earlier current record in
  // place.
  impl.current = r;
  impl.keepKeyFields(buffer.data());
  return Status::success();
}

}  // namespace

Status Table::add(ConstBuffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return addRecord(*impl_, buffer, false);
}

// Differs from add only in the flag that is passed on to keysInStep.
Status Table::append(ConstBuffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  return addRecord(*impl_, buffer, true);
}

// Rewrites the current record. Both the old and the new image go to keysInStep, and the data
// counter is not touched because the number of records stays the same.
Status Table::put(ConstBuffer buffer) {
  if (buffer.size() < impl_->desc->recordLength) return Status::error(InvalidRecordDeclaration);
  const std::uint32_t r = impl_->current;
  if (r == 0) return Status::error(RecordNotAvailable);
  bool found = false;
  std::string stored, before;
  std::uint16_t keyLength = 0;
  Status st = impl_->readData(r, &found, &stored, &before, &keyLength);
  if (!st.ok()) return st;
  if (!found) return Status::error(RecordNotAvailable);
  const std::string wanted(reinterpret_cast<const char*>(buffer.data()), impl_->desc->recordLength);
  // Both sides are in buffer form here, so an unchanged record costs no write to keys or data.
  if (stored == wanted) return Status::success();
  Impl::ChangeLog log;
  st = impl_->keysInStep(r, reinterpret_cast<const std::uint8_t*>(stored.data()), buffer.data(),
                         false, &log);
  if (!st.ok()) return impl_->failed(log, st);
  const std::string& record = dataRecord(*impl_, r, buffer);
  // Being the last change, it needs no log entry: if it fails, only the key changes are there to
  // undo.
  st = impl_->store.update(record, keyLength);
  if (!st.ok()) return impl_->failed(log, st);
  impl_->lastImage = wanted;
  return Status::success();
}

// Removes the current record in the order keys, data, count. The null new image tells keysInStep
// that nothing replaces the old one.
Status Table::erase() {
  const std::uint32_t r = impl_->current;
  if (r == 0) return Status::error(RecordNotAvailable);
  bool found = false;
  std::string stored, before;
  std::uint16_t keyLength = 0;
  Status st = impl_->readData(r, &found, &stored, &before, &keyLength);
  if (!st.ok()) return st;
  if (!found) return Status::error(RecordNotAvailable);
  Impl::ChangeLog log;
  st = impl_->keysInStep(r, reinterpret_cast<const std::uint8_t*>(stored.data()), nullptr, false,
                         &log);
  if (!st.ok()) return impl_->failed(log, st);
  st = impl_->store.remove(std::string_view(before).substr(0, keyLength));
  if (!st.ok()) return impl_->failed(log, st);
  // The stored bytes are moved into the log only after the removal has used the key at their
  // front.
  log.push_back({Impl::Change::Kind::Removed, {}, std::move(before), keyLength});
  std::uint32_t count = 0, mark = 0;
  st = impl_->readCounter(KindData, &found, &count, &mark);
  if (!st.ok()) return impl_->failed(log, st);
  if (found) {
    // A count already at zero stays there instead of wrapping round to 4294967295.
    st = impl_->writeCounter(KindData, count ? count - 1 : 0, mark, &log);
    if (!st.ok()) return impl_->failed(log, st);
  }
  // The record is gone, so a put or erase straight after this returns RecordNotAvailable.
  impl_->current = 0;
  return Status::success();
}

}  // namespace store
