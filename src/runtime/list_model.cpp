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
  attach(source_.observedNow ? source_.observedNow() : source_.observed);
  beginResetModel();
  rows_ = source_.valid() ? std::max(0, source_.rows()) : 0;
  endResetModel();
  emit wasReset();
}

bool ListModel::refresh() {
  frame::ListBase* now = source_.observedNow ? source_.observedNow() : source_.observed;
  if (resetPending_ || now == nullptr || now != attached_ || !source_.valid() ||
      std::max(0, source_.rows()) != rows_) {
    reset();
    return true;
  }
  return false;
}

void ListModel::changed() {
  if (resetPending_) return;
  resetPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (resetPending_) reset();
  });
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
