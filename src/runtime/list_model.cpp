#include "runtime/list_model.h"

#include <QTimer>

namespace rt {

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent) {}

ListModel::~ListModel() { detach(); }

void ListModel::detach() {
  if (attached_) attached_->removeObserver(this);
  attached_ = nullptr;
}

void ListModel::attach(frame::ListBase* list) {
  if (list == attached_) return;
  detach();
  attached_ = list;
  if (attached_) attached_->addObserver(this);
}

void ListModel::setSource(const ListSource& source) {
  detach();
  source_ = source;
  reset();
}

void ListModel::reset() {
  resetPending_ = false;
  wholeList_ = false;
  clearChanges();
  attach(source_.observedNow ? source_.observedNow() : source_.observed);
  beginResetModel();
  rows_ = source_.valid() ? std::max(0, source_.rows()) : 0;
  if (source_.shown) shown_ = source_.shown();
  endResetModel();
  emit wasReset();
}

bool ListModel::refresh() {
  frame::ListBase* now = source_.observedNow ? source_.observedNow() : source_.observed;
  if (now == nullptr || now != attached_ || !source_.valid()) {
    reset();
    return true;
  }
  if (resetPending_) {
    update();
    return true;
  }
  if (std::max(0, source_.rows()) != rows_) {  // changed without a word: made again
    reset();
    return true;
  }
  return false;
}

void ListModel::update() {
  frame::ListBase* now = source_.observedNow ? source_.observedNow() : source_.observed;
  const int count = source_.valid() ? std::max(0, source_.rows()) : 0;
  if (wholeList_ || now == nullptr || now != attached_ || !source_.valid() ||
      (count != rows_ && !tellsInsertsAndRemoves_)) {
    reset();
    return;
  }
  // Rows before `low_` stand; those after `high_` are the model's rows moved by `grown`. The
  // rows between replace the model's rows from low_ to high_ - grown: those the two have in
  // common are told changed, the rest put in or taken out at the end of them. (A row taken out
  // and put back elsewhere, as long as before, moves the rows between: they are told changed.)
  const long long grown = static_cast<long long>(count) - rows_;
  const long long low = low_;
  const long long high = high_;
  if (grown != 0 && (low < 0 || high + 1 < low || high - grown + 1 < low || high - grown >= rows_ ||
                     high >= count)) {
    reset();  // not a change of the kind followed: made again from the list
    return;
  }
  resetPending_ = false;
  clearChanges();
  emit refreshing();
  long long last = std::min<long long>(high, count - 1);
  if (grown < 0) {
    beginRemoveRows({}, static_cast<int>(high + 1), static_cast<int>(high - grown));
    rows_ = count;
    endRemoveRows();
  } else if (grown > 0) {
    beginInsertRows({}, static_cast<int>(high - grown + 1), static_cast<int>(high));
    rows_ = count;
    endInsertRows();
    last = high - grown;
  }
  const long long first = std::max<long long>(low, 0);
  if (first <= last)
    emit dataChanged(index(static_cast<int>(first), 0),
                     index(static_cast<int>(last), columnCount() - 1));
  emit rowsRefreshed();
}

// Each change widens the range of rows that may differ. A row inserted at r: the rows from r on
// move down one, so the range reaches r and takes the moved end of the range along. A row
// removed at r: the rows after r move up one. Rows between the range and r that did not move
// join the range, so that all rows after it keep having moved alike.
void ListModel::beforeInsert(std::size_t row) {
  const long long r = static_cast<long long>(row) - 1;
  low_ = std::min(low_, r);
  high_ = std::max(high_ + 1, r);
  changed();
}

void ListModel::beforeRemove(std::size_t row) {
  const long long r = static_cast<long long>(row) - 1;
  low_ = std::min(low_, r);
  high_ = std::max(high_, r) - 1;
  changed();
}

void ListModel::rowChanged(std::size_t row) {
  const long long r = static_cast<long long>(row) - 1;
  low_ = std::min(low_, r);
  high_ = std::max(high_, r);
  changed();
}

void ListModel::changed() {
  if (resetPending_) return;
  resetPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (resetPending_) update();
  });
}

bool ListModel::showsOther() {
  if (!source_.shown) return true;
  const int now = source_.shown();
  if (now == shown_) return false;
  shown_ = now;
  return true;
}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(1, source_.columns);
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
  // The list may have shrunk since the last reset (the reset is on its way): rows beyond its
  // end show nothing rather than being read.
  if (!source_.valid() || index.row() >= source_.rows()) return QString();
  return source_.text(index.row(), index.column());
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace rt
