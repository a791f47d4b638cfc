#pragma once
// The list control's view: the rows of a list model one above the other, all of one height, with
// a header over them when there are several columns. It looks and moves as a tree view of the
// same rows without branches, the whole row selected and framed when focused. A tree view lays
// out every row again after any row is put in or taken out (a few milliseconds at 50 000 rows);
// this view only counts them, the height of a row being that of the first.

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTableView>

namespace rt {

class ListView : public QTableView {
public:
  explicit ListView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;
  void setHeaderHidden(bool hidden);
  bool isHeaderHidden() const;
  // As a tree view: the first row below the current one whose text starts with the letters
  // typed (within the keyboard's interval of each other), from the top after the last.
  void keyboardSearch(const QString& search) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
  // Up and Down by a row, Page Up and Page Down by the rows the view shows, Home and End to the
  // first and last row (with Ctrl too); Left and Right scroll sideways.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;
  // Rows told changed are painted again only where their text differs from what the window
  // shows of them: a row taken out and put back in its place, or rewritten with the same text
  // (an entry saved with its title and stars as they were), is left as it stands.
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

private:
  class RowDelegate;
  class SteadyScrollBar;
  class RowHeader;
  // The rows scrolled by whole rows, the top one shown from its top even at the end (a table
  // would show the last one at the bottom instead).
  void alignTopRow();
  void fitRowHeight();
  void rowsMoved(int first);
  // The text of each cell (by row and column) as last painted into the window, for the rows that
  // have not moved since; a picture of the view made for another purpose (grab) does not count.
  void notePainted(const QPainter* painter, const QModelIndex& index);
  bool showsAsPainted(int row, int firstColumn, int lastColumn) const;
  static quint64 cellKey(int row, int column) {
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(column);
  }
  QHash<quint64, QString> painted_;
  bool rowsMoving_ = false;
  // Whether rows taken out of the model reach the row header through RowHeader::takeOut (its own
  // slot for them is disconnected), rather than through that slot.
  bool rowsTakenOutByHand_ = false;
  QPointer<QHeaderView> rowHeader_;  // the header disconnected so
  QString typed_;
  QElapsedTimer typedAt_;
};

}  // namespace rt
