#pragma once
// The item model behind list and combo controls: a read-only view of an in-memory list
// (ListSource). Rows are asked for lazily while the view paints, so a list of any length shows at
// once. When the source names a working list, the model is told of its changes and resets itself
// once, when control next returns to the event loop (a rebuild of 100 000 rows costs one reset);
// reset() does it at once. Changes that leave the list as long as it was (a row rewritten, or
// taken out and put back elsewhere) are told to the view as changed rows instead: the view then
// repaints the rows it shows and keeps its layout, which a reset would make again for every row.

#include "frame/lists.h"
#include "runtime/layout.h"

#include <QAbstractTableModel>

#include <algorithm>
#include <limits>

namespace rt {

class ListModel : public QAbstractTableModel, private frame::ListObserver {
  Q_OBJECT
public:
  explicit ListModel(QObject* parent = nullptr);
  ~ListModel() override;

  void setSource(const ListSource& source);  // resets
  // A list that became longer or shorter is told to the view as rows put in or taken out (and
  // rows changed) instead of a reset, for a view that keeps its layout through them and wants
  // its selection moved along; a combo box's list resets.
  void setTellsInsertsAndRemoves(bool tells) { tellsInsertsAndRemoves_ = tells; }
  const ListSource& source() const { return source_; }
  // Re-reads the source now: the row count and every row.
  void reset();
  // Brings the model up to date with the source: a reset when its rows may differ from the
  // source's (its working list changed since the last reset, or it is another list now, or the
  // source follows no list), or only a change of its rows when the list's rows were inserted,
  // removed or rewritten and it is as long as before. Returns false when neither was needed: the
  // rows are the source's, and only their texts may have changed (another column shown), which a
  // repaint of the view asks for again. Showing a list that did not change thus costs no reset
  // of its view.
  bool refresh();
  // Re-reads the source now if its working list changed since the last reset (the update then on
  // its way), so the row count is the list's own before a row is chosen by number.
  void sync() {
    if (resetPending_) update();
  }
  // Whether the rows may show other texts than when this was last asked or the model last
  // reset, their list being the same (another column of it shown): always when the source does
  // not say what it shows. A view paints its rows again when this holds; changes of the list
  // itself reach it as changed rows or a reset.
  bool showsOther();

  // The view asks for the index of every row when it lays the list out: made here without the
  // two virtual calls of the general check.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (parent.isValid() || row < 0 || column < 0 || row >= rows_ ||
        column >= std::max(1, source_.columns))
      return {};
    return createIndex(row, column);
  }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
  void wasReset();  // after every reset, so the control can put its selection back
  // Before and after rows are told changed, put in or taken out instead of a reset: in between,
  // the view moves its current row along by itself (the control takes no choice from that), and
  // after it the control puts the selection where the program has it.
  void refreshing();
  void rowsRefreshed();

private:
  void changed();
  // The pending change made current: rows changed in place (and put in or taken out, when the
  // model tells those) when only rows changed; else a reset.
  void update();
  void beforeInsert(std::size_t row) override;
  void beforeRemove(std::size_t row) override;
  void rowChanged(std::size_t row) override;
  void beforeReset() override {
    wholeList_ = true;
    changed();
  }
  void detach();
  void attach(frame::ListBase* list);

  ListSource source_;
  frame::ListBase* attached_ = nullptr;
  int rows_ = 0;
  bool resetPending_ = false;
  bool tellsInsertsAndRemoves_ = false;
  bool wholeList_ = false;  // the list was emptied or rebuilt since the last reset
  int shown_ = 0;           // the source's `shown` at the last reset or showsOther()
  // The rows (from 0, in the list as it is now) that may differ from the model's since the last
  // reset or update: those before `low_` did not move; those after `high_` are the model's rows
  // moved by the rows inserted less those removed (none when the list is as long as before).
  // Empty when high_ < low_.
  long long low_ = std::numeric_limits<long long>::max();
  long long high_ = -1;
  void clearChanges() {
    low_ = std::numeric_limits<long long>::max();
    high_ = -1;
  }
};

}  // namespace rt
