#pragma once
// The item model behind list and combo controls: a read-only view of an in-memory list
// (ListSource). Rows are asked for lazily while the view paints, so a list of any length shows at
// once. When the source names a working list, the model is told of its changes and resets itself
// once, when control next returns to the event loop (a rebuild of 100 000 rows costs one reset);
// reset() does it at once.

#include "frame/lists.h"
#include "runtime/layout.h"

#include <QAbstractTableModel>

namespace rt {

class ListModel : public QAbstractTableModel, private frame::ListObserver {
  Q_OBJECT
public:
  explicit ListModel(QObject* parent = nullptr);
  ~ListModel() override;

  void setSource(const ListSource& source);  // resets
  const ListSource& source() const { return source_; }
  // Re-reads the source now: the row count and every row.
  void reset();
  // Brings the model up to date with the source: a reset when its rows may differ from the
  // source's (its working list changed since the last reset, or it is another list now, or the
  // source follows no list). Returns false when no reset was needed: the rows are the source's,
  // and only their texts may have changed (another column shown), which a repaint of the view
  // asks for again. Showing a list that did not change thus costs no reset of its view.
  bool refresh();
  // Re-reads the source now if its working list changed since the last reset (the reset then on
  // its way), so the row count is the list's own before a row is chosen by number.
  void sync() {
    if (resetPending_) reset();
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
  void wasReset();  // after every reset, so the control can put its selection back

private:
  void changed();
  void beforeInsert(std::size_t) override { changed(); }
  void beforeRemove(std::size_t) override { changed(); }
  void rowChanged(std::size_t) override { changed(); }
  void beforeReset() override { changed(); }
  void detach();
  void attach(frame::ListBase* list);

  ListSource source_;
  frame::ListBase* attached_ = nullptr;
  int rows_ = 0;
  bool resetPending_ = false;
};

}  // namespace rt
