#include "runtime/list_view.h"

#include <QApplication>
#include <QBackingStore>
#include <QCache>
#include <QEvent>
#include <QHeaderView>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <optional>

namespace rt {

// A scroll bar painted again only when what it shows changes. A row put in or taken out of a
// long list changes its range without moving the handle by a pixel; a scroll bar repaints itself
// on every change of range, value or steps, and painting its groove is a large gradient fill.
class ListView::SteadyScrollBar : public QScrollBar {
public:
  SteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
      : QScrollBar(orientation, parent) {}

protected:
  void sliderChange(SliderChange change) override {
    const Look now = look();
    if (now == drawn_) return;
    drawn_ = now;
    QScrollBar::sliderChange(change);
  }
  void paintEvent(QPaintEvent* event) override {
    drawn_ = look();
    QScrollBar::paintEvent(event);
  }

private:
  // Where the style puts each part for the bar's present state, and whether the handle stands
  // at either end (the arrow there is drawn disabled) or there is nothing to scroll.
  struct Look {
    std::array<QRect, 6> parts;
    bool atStart = false;
    bool atEnd = false;
    bool empty = false;
    bool operator==(const Look&) const = default;
  };
  Look look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    const std::array<QStyle::SubControl, 6> parts = {
      QStyle::SC_ScrollBarGroove,  QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarAddPage,
      QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine};
    for (std::size_t i = 0; i < parts.size(); ++i)
      look.parts[i] = style()->subControlRect(QStyle::CC_ScrollBar, &option, parts[i], this);
    look.atStart = option.sliderValue == option.minimum;
    look.atEnd = option.sliderValue == option.maximum;
    look.empty = option.minimum == option.maximum;
    return look;
  }
  // What the last paint showed; nothing before the first.
  std::optional<Look> drawn_;
};

// The header of the rows (hidden), told of rows taken out by the view. Its own way with a removal
// walks every section once (to carry over the hidden ones) before it takes the removed out: a
// tenth of a millisecond or two for one row of 50 000. The rows of this view are all alike, none
// hidden or moved and all of the same height, so that taking out rows anywhere leaves the
// sections as taking out as many from the end does, which initializeSections() does without the
// walk; rows that are not all alike go the header's own way.
class ListView::RowHeader : public QHeaderView {
public:
  explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the header a table makes for its rows.
    setSectionsClickable(true);
    setHighlightSections(true);
  }
  void takeOut(const QModelIndex& parent, int first, int last) {
    const int count = this->count();
    const int taken = last - first + 1;
    const bool alike = hiddenSectionCount() == 0 && !sectionsMoved() &&
                       length() == count * defaultSectionSize();
    if (model() && parent == rootIndex() && first >= 0 && last >= first && last < count &&
        taken < count && alike) {
      initializeSections(0, count - taken - 1);
      return;
    }
    QMetaObject::invokeMethod(this, "_q_sectionsRemoved", Qt::DirectConnection,
                              Q_ARG(QModelIndex, parent), Q_ARG(int, first), Q_ARG(int, last));
  }
};

// Draws each cell as a tree view's row draws it: knowing its place in the row, and without a
// focus frame of its own (the view frames the whole current row).
class ListView::RowDelegate : public QStyledItemDelegate {
public:
  explicit RowDelegate(ListView* view) : QStyledItemDelegate(view), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    cell.state &= ~QStyle::State_HasFocus;
    const int columns = index.model()->columnCount(index.parent());
    const int at = view_->horizontalHeader()->visualIndex(index.column());
    cell.viewItemPosition = columns <= 1        ? QStyleOptionViewItem::OnlyOne
                            : at == 0           ? QStyleOptionViewItem::Beginning
                            : at == columns - 1 ? QStyleOptionViewItem::End
                                                : QStyleOptionViewItem::Middle;
    if (!drawnFromPicture(painter, option, cell, index))
      QStyledItemDelegate::paint(painter, cell, index);
    view_->notePainted(painter, index);
  }

private:
  // A cell is drawn once into a picture of its own, over the row's background as the view
  // paints it, and drawn again from that picture while its text, size, state and look are the
  // same: the rows that a row put in or taken out above them moves by one are painted again
  // without their texts being laid out again. False (the cell is drawn directly) where the
  // picture could not stand in for it: a painter turned, scaled or half transparent, or a
  // background that is not one plain colour.
  bool drawnFromPicture(QPainter* painter, const QStyleOptionViewItem& row,
                        const QStyleOptionViewItem& cell, const QModelIndex& index) const {
    const QTransform& turn = painter->worldTransform();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    if (turn.type() > QTransform::TxTranslate || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver || ratio != 1.0 ||
        cell.rect.isEmpty() || view_->alternatingRowColors())
      return false;
    const QWidget* area = view_->viewport();
    const QBrush background = area->palette().brush(area->backgroundRole());
    if (background.style() != Qt::SolidPattern || !background.isOpaque() ||
        !area->autoFillBackground())
      return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    const QChar cut(u'|');
    const QString key = QString::number(cell.rect.width()) + cut +
                        QString::number(cell.rect.height()) + cut +
                        QString::number(static_cast<qulonglong>(row.state)) + cut +
                        QString::number(static_cast<int>(cell.viewItemPosition)) + cut +
                        QString::number(row.palette.cacheKey()) + cut +
                        QString::number(background.color().rgba()) + cut +
                        QString::number(static_cast<int>(row.direction)) + cut +
                        QString::number(reinterpret_cast<quintptr>(view_->style())) + cut +
                        QString::number(static_cast<int>(row.textElideMode)) + cut +
                        QString::number(static_cast<int>(row.displayAlignment)) + cut +
                        QString::number(static_cast<int>(row.features)) + cut +
                        QString::number(row.decorationSize.width()) + cut +
                        QString::number(row.decorationSize.height()) + cut +
                        row.font.key() + cut + text;
    const QPixmap* kept = pictures_.object(key);
    if (!kept) {
      auto* drawn = new QPixmap(cell.rect.size());
      drawn->fill(background.color());
      QPainter onto(drawn);
      onto.setFont(painter->font());
      onto.setRenderHints(painter->renderHints());
      onto.translate(-cell.rect.topLeft());
      QStyleOptionViewItem under = row;
      view_->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &under, &onto, view_);
      QStyledItemDelegate::paint(&onto, cell, index);
      onto.end();
      pictures_.insert(key, drawn);
      kept = drawn;
    }
    painter->drawPixmap(cell.rect.topLeft(), *kept);
    return true;
  }

  ListView* view_;
  mutable QCache<QString, QPixmap> pictures_{256};
};

ListView::ListView(QWidget* parent) : QTableView(parent) {
  setVerticalHeader(new RowHeader(this));
  setItemDelegate(new RowDelegate(this));
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
  // The count of rows changed by rows put in or taken out is handled by rowsMoved() once they
  // are in place; any other change of it (a reset) lays the table out as usual.
  disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
             SLOT(rowCountChanged(int, int)));
  connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, [this](int before, int now) {
    if (!rowsMoving_) rowCountChanged(before, now);
  });
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setMinimumSectionSize(1);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView* columns = horizontalHeader();
  columns->setSectionsClickable(false);
  columns->setHighlightSections(false);
  columns->setSectionsMovable(true);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setStretchLastSection(true);
  columns->setTextElideMode(Qt::ElideRight);
}

void ListView::setModel(QAbstractItemModel* model) {
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  rowsTakenOutByHand_ = false;
  // Rows taken out reach the row header first, as when it hears of them itself (a table's
  // header is connected to its model before the view is).
  if (model) {
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
              // (A header set since then hears of them itself.)
              if (rowsTakenOutByHand_ && rowHeader_ && verticalHeader() == rowHeader_)
                static_cast<RowHeader*>(rowHeader_.data())->takeOut(parent, first, last);
            });
  }
  QTableView::setModel(model);
  if (!model) return;
  rowHeader_ = dynamic_cast<RowHeader*>(verticalHeader());
  rowsTakenOutByHand_ =
    rowHeader_ && disconnect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), rowHeader_,
                             SLOT(_q_sectionsRemoved(QModelIndex, int, int)));
  // The height of every row is the first row's own.
  connect(model, &QAbstractItemModel::modelReset, this, &ListView::fitRowHeight);
  connect(model, &QAbstractItemModel::layoutChanged, this, &ListView::fitRowHeight);
  // Rows put in or taken out move only the rows from the first of them on: the scroll bar
  // follows the new count at once and those rows are painted again (a table would lay itself
  // out anew when control returns to the loop and paint every row).
  connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { rowsMoving_ = true; });
  connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { rowsMoving_ = true; });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first) { rowsMoved(first); });
  connect(model, &QAbstractItemModel::rowsRemoved, this,
          [this](const QModelIndex&, int first) { rowsMoved(first); });
  // What was painted is known only for rows that stand where they were painted.
  const auto forget = [this] { painted_.clear(); };
  connect(model, &QAbstractItemModel::modelReset, this, forget);
  connect(model, &QAbstractItemModel::layoutChanged, this, forget);
  connect(model, &QAbstractItemModel::rowsInserted, this, forget);
  connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(model, &QAbstractItemModel::rowsMoved, this, forget);
  connect(model, &QAbstractItemModel::columnsInserted, this, forget);
  connect(model, &QAbstractItemModel::columnsRemoved, this, forget);
  connect(model, &QAbstractItemModel::columnsMoved, this, forget);
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top) {
    if (top.row() == 0) fitRowHeight();
  });
  fitRowHeight();
}

void ListView::notePainted(const QPainter* painter, const QModelIndex& index) {
  QBackingStore* window = viewport()->backingStore();
  const QPaintEngine* engine = painter->paintEngine();
  if (!window || !engine || engine->paintDevice() != window->paintDevice()) return;
  painted_.insert(cellKey(index.row(), index.column()), index.data(Qt::DisplayRole).toString());
}

bool ListView::showsAsPainted(int row, int firstColumn, int lastColumn) const {
  const QRect shown = viewport()->rect();
  for (int column = firstColumn; column <= lastColumn; ++column) {
    const QModelIndex index = model()->index(row, column, rootIndex());
    if (isColumnHidden(column) || !visualRect(index).intersects(shown)) continue;  // out of sight
    const auto at = painted_.constFind(cellKey(row, column));
    if (at == painted_.constEnd() || *at != index.data(Qt::DisplayRole).toString()) return false;
  }
  return true;
}

void ListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
  QAbstractItemModel* m = model();
  if (!m || !topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != rootIndex() ||
      bottomRight.parent() != rootIndex() || !isVisible()) {
    QTableView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  // Each run of rows whose text differs from what is shown is told on; the rest are not.
  const int left = topLeft.column();
  const int right = bottomRight.column();
  int run = -1;
  for (int row = topLeft.row(); row <= bottomRight.row() + 1; ++row) {
    const bool differs = row <= bottomRight.row() && !showsAsPainted(row, left, right);
    if (differs && run < 0) run = row;
    if (!differs && run >= 0) {
      QTableView::dataChanged(m->index(run, left, rootIndex()),
                              m->index(row - 1, right, rootIndex()), roles);
      run = -1;
    }
  }
}

void ListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // A cell wholly in sight needs no scrolling to be seen; a table would paint it again all the
  // same, every time the program puts its row back.
  if (hint == EnsureVisible && index.isValid() && index.model() == model() &&
      viewport()->rect().contains(visualRect(index)))
    return;
  QTableView::scrollTo(index, hint);
}

void ListView::rowsMoved(int first) {
  rowsMoving_ = false;
  if (first == 0) fitRowHeight();
  updateGeometries();
  const int rows = model()->rowCount(rootIndex());
  int y = 0;
  if (first < rows) {
    y = rowViewportPosition(first);
  } else if (rows > 0) {
    y = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
  }
  const QRect area = viewport()->rect();
  viewport()->update(QRect(0, std::max(0, y), area.width(), area.height()));
}

void ListView::setHeaderHidden(bool hidden) { horizontalHeader()->setHidden(hidden); }

bool ListView::isHeaderHidden() const { return horizontalHeader()->isHidden(); }

void ListView::fitRowHeight() {
  QAbstractItemModel* m = model();
  if (!m || m->rowCount(rootIndex()) == 0) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  int height = 0;
  for (int column = 0; column < m->columnCount(rootIndex()); ++column) {
    if (isColumnHidden(column)) continue;
    const QModelIndex index = m->index(0, column, rootIndex());
    height = std::max(height, itemDelegateForIndex(index)->sizeHint(option, index).height());
  }
  if (height > 0 && height != verticalHeader()->defaultSectionSize())
    verticalHeader()->setDefaultSectionSize(height);
}

void ListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitRowHeight();
}

QModelIndex ListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  QAbstractItemModel* m = model();
  const int rows = m ? m->rowCount(rootIndex()) : 0;
  if (rows == 0 || m->columnCount(rootIndex()) == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return m->index(0, horizontalHeader()->logicalIndex(0), rootIndex());
  const int row = current.row();
  const int height = std::max(1, verticalHeader()->defaultSectionSize());
  const int shown = viewport()->height();
  int to = row;
  switch (action) {
  case MoveUp:
  case MovePrevious: to = std::max(0, row - 1); break;
  case MoveDown:
  case MoveNext: to = std::min(rows - 1, row + 1); break;
  case MoveHome: to = 0; break;
  case MoveEnd: to = rows - 1; break;
  case MovePageUp: {
    // The row a viewful above the current one's top, rounded up; the first when none.
    const int above = row - (shown + height - 1) / height;
    to = above < 0 ? 0 : above;
    break;
  }
  case MovePageDown: {
    const int below = row + shown / height;
    to = below >= rows ? rows - 1 : below;
    break;
  }
  case MoveLeft:
  case MoveRight: {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + (action == MoveLeft ? -1 : 1) * bar->singleStep());
    return current;
  }
  }
  return m->index(to, current.column(), rootIndex());
}

void ListView::keyboardSearch(const QString& search) {
  QAbstractItemModel* m = model();
  if (!m || m->rowCount(rootIndex()) == 0 || m->columnCount(rootIndex()) == 0) return;
  QModelIndex start = currentIndex().isValid() ? currentIndex() : m->index(0, 0, rootIndex());
  bool skipRow = false;
  const bool timed = typedAt_.isValid();
  const qint64 since = timed ? typedAt_.restart() : 0;
  if (!timed) typedAt_.start();
  if (search.isEmpty() || !timed || since > QApplication::keyboardInputInterval()) {
    typed_ = search;
    skipRow = currentIndex().isValid();
  } else {
    typed_ += search;
  }
  // The same letter typed again and again steps through the rows that start with it.
  bool sameKey = false;
  if (typed_.size() > 1) {
    sameKey = typed_.count(typed_.back()) == typed_.size();
    if (sameKey) skipRow = true;
  }
  if (skipRow) {
    const int next = start.row() + 1 < m->rowCount(rootIndex()) ? start.row() + 1 : 0;
    start = m->index(next, start.column(), rootIndex());
  }
  const QString text = sameKey ? QString(typed_.front()) : typed_;
  const QModelIndexList found =
    m->match(start, Qt::DisplayRole, text, 1, Qt::MatchStartsWith | Qt::MatchWrap);
  if (!found.isEmpty()) setCurrentIndex(found.front());
}

void ListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  // Rows scrolled out of sight are forgotten now and then (those shown are painted when they
  // come back into sight).
  const int shownRows = viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize());
  if (painted_.size() > 8 * (shownRows + 2) * std::max(1, horizontalHeader()->count())) {
    const int top = rowAt(0);
    const int bottom = rowAt(viewport()->height() - 1);
    for (auto at = painted_.begin(); at != painted_.end();) {
      const int row = static_cast<int>(at.key() >> 32);
      if (top < 0 || row < top || (bottom >= 0 && row > bottom))
        at = painted_.erase(at);
      else
        ++at;
    }
  }
  // The current row framed across every column while the view has the focus.
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !hasFocus()) return;
  const int y = rowViewportPosition(current.row());
  const int height = rowHeight(current.row());
  const QRect row(-horizontalHeader()->offset(), y, horizontalHeader()->length(), height);
  if (!event->region().intersects(row)) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QStyleOptionFocusRect frame;
  frame.QStyleOption::operator=(option);
  frame.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group =
    (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  frame.backgroundColor = option.palette.color(
    group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
  frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(), row);
  QPainter painter(viewport());
  painter.setClipRegion(event->region());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void ListView::alignTopRow() {
  if (verticalScrollMode() != ScrollPerItem) return;
  QHeaderView* rows = verticalHeader();
  const int top = verticalScrollBar()->value();
  if (top < 0 || top >= rows->count()) return;
  const int offset = rows->sectionPosition(rows->logicalIndex(top));
  if (rows->offset() == offset) return;
  rows->setOffset(offset);
  viewport()->update();
}

void ListView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dy) alignTopRow();
}

void ListView::updateGeometries() {
  QTableView::updateGeometries();
  alignTopRow();
}

}  // namespace rt
