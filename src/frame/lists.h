#pragma once
// The working lists of the catalogue window: in-memory lists of fixed-size rows, each with one row
// buffer through which rows are read (get), written (put), added and deleted (remove).
//
//   list            row buffer  fields
//   ALLQUEUE        ALL         POINTER LONG, SORTKEY, STARKEY, TITLEKEY String<150>, KEYTYPE BYTE,
//                               CATEGORY String<80>
//   TABQUEUE        TAB         POINTER LONG, SORTKEY, STARKEY, TITLEKEY String<150>, KEYTYPE BYTE
//   STARQUEUE       STARQ       STAR String<80>   (declared STR:STAR; see records.h on the name)
//   CATEGORYQUEUE   CAT         CATEGORY String<80>
//   UNDOQUEUE       UNDO        ACTION BYTE, SORTKEY String<150>, KEYTYPE BYTE, POINTER LONG,
//                               OLDPOINTER LONG
//   FIELDQUEUE      FLD         FIELD String<15>
//   CUSTOMQUEUE     CUS         QUEUEKEY String<150>
//
// ALL.POINTER and TAB.POINTER are 32-bit: they hold the engine's record positions, which are
// 32-bit and never reused, so a 16-bit field would lose the newest entries of a well-used file.
//
// Rows are numbered from 1, as the list control numbers them. Sorted by a field F means a row is
// inserted at the place that keeps the list in ascending order of F (texts compare with trailing
// blanks ignored, byte for byte otherwise); a row equal to rows already there goes after them.
// Every operation sets the program's error state: 0 on success, 30 ("Entry Not Found") for a
// row number outside the list or a put/remove without a current row.
//
// The rows are kept in blocks of row pointers, so a sorted insert into 100 000 rows moves at most
// a block's pointers, and reading row k walks the block sizes (cached for walks in order).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/error_state.h"
#include "frame/types.h"

namespace frame {

// ---------------------------------------------------------------------------------------------
// Row types.

struct AllRow {
  LONG POINTER = 0;
  String<150> SORTKEY;
  String<150> STARKEY;
  String<150> TITLEKEY;
  BYTE KEYTYPE = 0;
  String<80> CATEGORY;
};

struct TabRow {
  LONG POINTER = 0;
  String<150> SORTKEY;
  String<150> STARKEY;
  String<150> TITLEKEY;
  BYTE KEYTYPE = 0;
};

struct StarRow {
  String<80> STAR;
};

struct CategoryRow {
  String<80> CATEGORY;
};

struct UndoRow {
  BYTE ACTION = 0;
  String<150> SORTKEY;
  BYTE KEYTYPE = 0;
  LONG POINTER = 0;
  LONG OLDPOINTER = 0;
};

struct FieldRow {
  String<15> FIELD;
};

struct CustomRow {
  String<150> QUEUEKEY;
};

// ---------------------------------------------------------------------------------------------

// Told of every change of a list (an item model over the list forwards these to its view). Row
// numbers are from 1.
class ListObserver {
public:
  virtual ~ListObserver() = default;
  virtual void beforeInsert(std::size_t /*row*/) {}
  virtual void afterInsert(std::size_t /*row*/) {}
  virtual void beforeRemove(std::size_t /*row*/) {}
  virtual void afterRemove(std::size_t /*row*/) {}
  virtual void rowChanged(std::size_t /*row*/) {}
  virtual void beforeReset() {}
  virtual void afterReset() {}
};

// What every working list offers without knowing its row type.
class ListBase {
public:
  virtual ~ListBase() = default;

  // Number of rows.
  virtual std::size_t records() const = 0;
  // Copies row `row` into the row buffer and makes it current. Out of range: error 30, the
  // buffer unchanged, false.
  virtual bool get(std::size_t row) = 0;
  // Writes the row buffer over the current row. No current row: error 30, false.
  virtual bool put() = 0;
  // Deletes the current row; afterwards there is no current row. No current row: error 30.
  virtual bool remove() = 0;
  // Deletes every row.
  virtual void free() = 0;
  // The current row (the one last read, written or added); 0 when none.
  std::size_t current() const { return current_; }

  void addObserver(ListObserver* observer) { observers_.push_back(observer); }
  void removeObserver(ListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  }

protected:
  ListBase() = default;
  ListBase(const ListBase&) = delete;
  ListBase& operator=(const ListBase&) = delete;

  template <typename F>
  void notify(F f) {
    for (ListObserver* o : observers_) f(*o);
  }

  std::size_t current_ = 0;
  std::vector<ListObserver*> observers_;
};

template <typename Row>
class WorkingList : public ListBase {
public:
  // The row buffer.
  Row buffer;

  WorkingList() = default;
  ~WorkingList() override { deleteRows(); }

  std::size_t records() const override { return size_; }

  bool get(std::size_t row) override {
    if (row < 1 || row > size_) return fail();
    buffer = at(row);
    current_ = row;
    clearError();
    return true;
  }

  bool put() override {
    if (current_ < 1 || current_ > size_) return fail();
    slot(current_ - 1) = buffer;
    clearError();
    notify([&](ListObserver& o) { o.rowChanged(current_); });
    return true;
  }

  bool remove() override {
    if (current_ < 1 || current_ > size_) return fail();
    const std::size_t row = current_;
    notify([&](ListObserver& o) { o.beforeRemove(row); });
    eraseAt(row - 1);
    current_ = 0;
    clearError();
    notify([&](ListObserver& o) { o.afterRemove(row); });
    return true;
  }

  // Deletes row `row` (from 1) without reading it. Out of range: error 30.
  bool removeRow(std::size_t row) {
    if (row < 1 || row > size_) return fail();
    current_ = row;
    return remove();
  }

  void free() override {
    notify([](ListObserver& o) { o.beforeReset(); });
    deleteRows();
    blocks_.clear();
    size_ = 0;
    current_ = 0;
    resetCache();
    clearError();
    notify([](ListObserver& o) { o.afterReset(); });
  }

  // Appends the row buffer as the last row; it becomes current.
  void add() { insertAt(size_, buffer); }

  // Inserts the row buffer so that it becomes row `row` (1 to records() + 1). Out of range:
  // error 30, nothing added.
  bool add(std::size_t row) {
    if (row < 1 || row > size_ + 1) return fail();
    insertAt(row - 1, buffer);
    return true;
  }

  // Inserts the row buffer at its sorted place by `field` (ascending; after equal rows); it
  // becomes current. Returns its row number.
  template <typename Field>
  std::size_t addSorted(Field Row::*field) {
    const Field& value = buffer.*field;
    // The first block whose last row sorts after the value holds the place.
    const auto blockIt = std::partition_point(
      blocks_.begin(), blocks_.end(),
      [&](const std::vector<Row*>& block) { return !(value < block.back()->*field); });
    const auto b = static_cast<std::size_t>(blockIt - blocks_.begin());
    std::size_t start = 0;
    for (std::size_t i = 0; i < b; ++i) start += blocks_[i].size();
    if (b == blocks_.size()) {
      insertAt(size_, buffer);
      return size_;
    }
    auto& block = blocks_[b];
    const auto it =
      std::upper_bound(block.begin(), block.end(), value,
                       [field](const Field& v, const Row* r) { return v < r->*field; });
    const std::size_t index = start + static_cast<std::size_t>(it - block.begin());
    insertAt(index, buffer);
    return index + 1;
  }

  // The first row (from 1) whose `field` equals `value` in a list sorted by `field`, found by
  // halving; 0 when none. Leaves the buffer, the current row and the error state alone.
  // REQUIRES: the list is in ascending order of `field` (as addSorted and sortBy keep it).
  template <typename Field, typename Value>
  std::size_t findSorted(Field Row::*field, const Value& value) const {
    std::size_t start = 0;
    for (const auto& block : blocks_) {
      if (block.back()->*field < value) {
        start += block.size();
        continue;
      }
      const auto it = std::partition_point(block.begin(), block.end(),
                                           [&](const Row* r) { return r->*field < value; });
      return it != block.end() && (*it)->*field == value
               ? start + static_cast<std::size_t>(it - block.begin()) + 1
               : 0;
    }
    return 0;
  }

  // The first row (from 1) whose `field` is not less than `value`, found by halving; records()
  // + 1 when there is none. In a list in ascending order of `field` (as addSorted and sortBy
  // keep it) the rows equal to `value` follow from there; in a list out of that order it is
  // some row of the list or records() + 1. Leaves the buffer, the current row and the error
  // state alone.
  template <typename Field, typename Value>
  std::size_t lowerBound(Field Row::*field, const Value& value) const {
    std::size_t low = 1;
    std::size_t high = size_ + 1;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (at(middle).*field < value)
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  }

  // Puts the rows in ascending order of `field`, rows of equal value keeping their order: the
  // order that adding each row in turn with addSorted would have given, in one sort instead of
  // one insertion per row. Observers are told of it as of a reset; no row is current afterwards.
  template <typename Field>
  void sortBy(Field Row::*field) {
    notify([](ListObserver& o) { o.beforeReset(); });
    // Each row goes with the first eight bytes of its text as a number, so that most comparisons
    // are decided without reaching the row itself.
    struct Keyed {
      std::uint64_t prefix;
      Row* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_);
    for (auto& block : blocks_)
      for (Row* r : block) keyed.push_back({prefixOf(r->*field), r});
    std::stable_sort(keyed.begin(), keyed.end(), [field](const Keyed& a, const Keyed& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return a.row->*field < b.row->*field;
    });
    std::vector<Row*> rows;
    rows.reserve(size_);
    for (const Keyed& k : keyed) rows.push_back(k.row);
    blocks_.clear();
    for (std::size_t i = 0; i < rows.size(); i += kBlockMax) {
      const auto from = rows.begin() + static_cast<std::ptrdiff_t>(i);
      const auto to =
        rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), i + kBlockMax));
      blocks_.emplace_back(from, to);
      blocks_.back().reserve(kBlockMax);
    }
    current_ = 0;
    resetCache();
    clearError();
    notify([](ListObserver& o) { o.afterReset(); });
  }

  // Row `row` (from 1) without touching the buffer or the current row.
  // REQUIRES: 1 <= row <= records().
  const Row& at(std::size_t row) const { return const_cast<WorkingList*>(this)->slot(row - 1); }

  // The first row (from 1) whose `field` equals `value`; 0 when none.
  template <typename Field, typename Value>
  std::size_t find(Field Row::*field, const Value& value) const {
    std::size_t row = 1;
    for (const auto& block : blocks_) {
      for (const Row* r : block) {
        if (r->*field == value) return row;
        ++row;
      }
    }
    return 0;
  }

  // Calls f(row number, row) for every row in order.
  template <typename F>
  void forEach(F f) const {
    std::size_t row = 1;
    for (const auto& block : blocks_)
      for (const Row* r : block) f(row++, *r);
  }

private:
  static constexpr std::size_t kBlockMax = 1024;

  // The first eight bytes of a fixed-width text, most significant first: two texts whose
  // prefixes differ compare as their prefixes do (a text is blank padded, so its first eight
  // bytes are those of its padded form). Other fields have no prefix (0: always compared whole).
  template <typename Field>
  static std::uint64_t prefixOf(const Field& value) {
    if constexpr (requires { value.view(); }) {
      const std::string_view text = value.view();
      std::uint64_t prefix = 0;
      for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0x20u);
      return prefix;
    } else {
      return 0;
    }
  }

  void deleteRows() {
    for (auto& block : blocks_)
      for (Row* r : block) delete r;
  }

  bool fail() {
    setError(kErrorEntryNotFound);
    return false;
  }

  void resetCache() const {
    cacheBlock_ = 0;
    cacheStart_ = 0;
  }

  // The block holding 0-based index i, and i's offset in it. REQUIRES: i < size_.
  std::pair<std::size_t, std::size_t> locate(std::size_t i) const {
    if (cacheBlock_ >= blocks_.size() || i < cacheStart_) resetCache();
    while (i >= cacheStart_ + blocks_[cacheBlock_].size()) {
      cacheStart_ += blocks_[cacheBlock_].size();
      ++cacheBlock_;
    }
    return {cacheBlock_, i - cacheStart_};
  }

  Row& slot(std::size_t i) {
    const auto [b, o] = locate(i);
    return *blocks_[b][o];
  }

  void insertAt(std::size_t i, const Row& row) {
    const std::size_t rowNumber = i + 1;
    notify([&](ListObserver& o) { o.beforeInsert(rowNumber); });
    Row* item = new Row(row);
    if (blocks_.empty()) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockMax);
      blocks_.back().push_back(item);
    } else if (i == size_) {
      if (blocks_.back().size() >= kBlockMax) {
        blocks_.emplace_back();
        blocks_.back().reserve(kBlockMax);
      }
      blocks_.back().push_back(item);
    } else {
      const auto [b, o] = locate(i);
      auto& block = blocks_[b];
      block.insert(block.begin() + static_cast<std::ptrdiff_t>(o), item);
      if (block.size() > kBlockMax) {
        std::vector<Row*> tail;
        tail.reserve(kBlockMax);
        const auto mid = block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2);
        tail.assign(mid, block.end());
        block.erase(mid, block.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
      }
    }
    ++size_;
    resetCache();
    current_ = rowNumber;
    clearError();
    notify([&](ListObserver& o) { o.afterInsert(rowNumber); });
  }

  void eraseAt(std::size_t i) {
    const auto [b, o] = locate(i);
    auto& block = blocks_[b];
    delete block[o];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(o));
    if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    --size_;
    resetCache();
  }

  // Rows are owned here (deleted by eraseAt, free and the destructor); a block holds at most
  // kBlockMax of them, and no block is empty.
  std::vector<std::vector<Row*>> blocks_;
  std::size_t size_ = 0;
  mutable std::size_t cacheBlock_ = 0;
  mutable std::size_t cacheStart_ = 0;
};

using AllQueue = WorkingList<AllRow>;
using TabQueue = WorkingList<TabRow>;
using StarQueue = WorkingList<StarRow>;
using CategoryQueue = WorkingList<CategoryRow>;
using UndoQueue = WorkingList<UndoRow>;
using FieldQueue = WorkingList<FieldRow>;
using CustomQueue = WorkingList<CustomRow>;

// ---------------------------------------------------------------------------------------------
// The active list: the list that the catalogue window's list control shows, and that list's
// fields. Either ALLQUEUE with ALL.POINTER, ALL.STARKEY, ALL.TITLEKEY, ALL.KEYTYPE, or TABQUEUE
// with the TAB fields of the same names; SORTKEY names the shown column (the star key in star
// order, else the title key; TAB.SORTKEY for find results). All six references switch together.
//
// Code reads them through the pointers: ACTQUEUE->get(k), *ACT.POINTER, *ACT.SORTKEY.

enum class ListColumn { TitleKey, StarKey, SortKey };

class ActiveList {
public:
  ActiveList(AllQueue& all, TabQueue& tab) : all_(&all), tab_(&tab) {
    pointAtAll(ListColumn::TitleKey);
  }

  // Points the six references at ALLQUEUE and its fields, the shown column being `column`.
  void pointAtAll(ListColumn column) {
    ACTQUEUE = all_;
    POINTER = &all_->buffer.POINTER;
    STARKEY = &all_->buffer.STARKEY;
    TITLEKEY = &all_->buffer.TITLEKEY;
    KEYTYPE = &all_->buffer.KEYTYPE;
    SORTKEY = column == ListColumn::StarKey   ? &all_->buffer.STARKEY
              : column == ListColumn::SortKey ? &all_->buffer.SORTKEY
                                              : &all_->buffer.TITLEKEY;
    onTab_ = false;
    column_ = column;
  }
  // Points them at TABQUEUE and its fields.
  void pointAtTab(ListColumn column) {
    ACTQUEUE = tab_;
    POINTER = &tab_->buffer.POINTER;
    STARKEY = &tab_->buffer.STARKEY;
    TITLEKEY = &tab_->buffer.TITLEKEY;
    KEYTYPE = &tab_->buffer.KEYTYPE;
    SORTKEY = column == ListColumn::StarKey   ? &tab_->buffer.STARKEY
              : column == ListColumn::SortKey ? &tab_->buffer.SORTKEY
                                              : &tab_->buffer.TITLEKEY;
    onTab_ = true;
    column_ = column;
  }

  bool showsTab() const { return onTab_; }
  ListColumn column() const { return column_; }

  // The shown column of row `row` (from 1), without its trailing blanks and without touching
  // the row buffer. REQUIRES: 1 <= row <= ACTQUEUE->records().
  std::string_view shownKey(std::size_t row) const {
    if (onTab_) return pick(tab_->at(row)).trimmed();
    return pick(all_->at(row)).trimmed();
  }

  // The shown column of row `row` as stored (blank padded), without touching the row buffer;
  // compares with a key faster than shownKey(). REQUIRES: 1 <= row <= ACTQUEUE->records().
  const String<150>& shownField(std::size_t row) const {
    return onTab_ ? pick(tab_->at(row)) : pick(all_->at(row));
  }

  // The first row (from 1) whose shown column is not less than `key`, found by halving
  // (WorkingList::lowerBound); ACTQUEUE->records() + 1 when there is none.
  template <std::size_t N>
  std::size_t lowerBound(const String<N>& key) const {
    return onTab_ ? lowerBoundIn(*tab_, key) : lowerBoundIn(*all_, key);
  }

  ListBase* ACTQUEUE = nullptr;
  LONG* POINTER = nullptr;
  String<150>* SORTKEY = nullptr;
  String<150>* STARKEY = nullptr;
  String<150>* TITLEKEY = nullptr;
  BYTE* KEYTYPE = nullptr;

private:
  template <typename Row, std::size_t N>
  std::size_t lowerBoundIn(const WorkingList<Row>& list, const String<N>& key) const {
    return column_ == ListColumn::StarKey   ? list.lowerBound(&Row::STARKEY, key)
           : column_ == ListColumn::SortKey ? list.lowerBound(&Row::SORTKEY, key)
                                            : list.lowerBound(&Row::TITLEKEY, key);
  }
  template <typename Row>
  const String<150>& pick(const Row& r) const {
    return column_ == ListColumn::StarKey   ? r.STARKEY
           : column_ == ListColumn::SortKey ? r.SORTKEY
                                            : r.TITLEKEY;
  }

  AllQueue* all_;
  TabQueue* tab_;
  bool onTab_ = false;
  ListColumn column_ = ListColumn::TitleKey;
};

}  // namespace frame
