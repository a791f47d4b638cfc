// The list control's view against a tree view set up as a flat list of the same rows (the view
// the list control had before): both are drawn alike pixel for pixel, and keys, typed letters
// and scrolling leave both on the same row and at the same place.

#include "runtime/list_view.h"
#include "frame/lists.h"
#include "runtime/bind.h"
#include "runtime/list_model.h"
#include "runtime/window.h"
#include "support/painted_region.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tree view showing a flat list, as the list control set one up.
std::unique_ptr<QTreeView> treeOf(QAbstractItemModel* model, int columns) {
  auto v = std::make_unique<QTreeView>();
  v->setModel(model);
  v->setHeaderHidden(columns <= 1);
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  v->setUniformRowHeights(true);
  v->setAllColumnsShowFocus(true);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->header()->setStretchLastSection(true);
  return v;
}

std::unique_ptr<rt::ListView> listOf(QAbstractItemModel* model, int columns) {
  auto v = std::make_unique<rt::ListView>();
  v->setModel(model);
  v->setHeaderHidden(columns <= 1);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return v;
}

const char* const kTitles[] = {
  "Alien",
  "Amélie",
  "Apocalypse Now",
  "Back to the Future",
  "Ben-Hur",
  "Blade Runner",
  "Brazil",
  "Breathless",
  "Casablanca",
  "Chinatown",
  "Citizen Kane",
  "City Lights",
  "Das Boot",
  "Dune",
  "Fargo",
  "Heat",
  "It Happened One Night, and Then It Happened Again on Another Night Entirely",
  "Jaws",
  "Metropolis",
  "Nosferatu",
  "Psycho",
  "Rashomon",
  "Solaris",
  "Stalker",
  "The Third Man",
  "Vertigo",
  "Wings of Desire",
  "Yojimbo",
  "Zulu",
};

// Rows of one or two columns (the second: the row's number), in a list model as the list
// control has them.
struct Rows {
  frame::CategoryQueue queue;
  rt::ListModel model;
  explicit Rows(int columns, int count = static_cast<int>(std::size(kTitles))) {
    for (int i = 0; i < count; ++i) {
      queue.buffer.CATEGORY = kTitles[i % std::size(kTitles)];
      queue.add();
    }
    rt::ListSource source = rt::listOf(queue, &frame::CategoryRow::CATEGORY);
    if (columns > 1) {
      const auto text = source.text;
      source.text = [text](int row, int column) {
        return column == 0 ? text(row, 0) : QString::number(row + 1);
      };
      source.columns = columns;
    }
    model.setSource(source);
  }
};

struct Pair {
  std::unique_ptr<QTreeView> tree;
  std::unique_ptr<rt::ListView> list;
  Pair(QAbstractItemModel* model, int columns, QSize size) {
    tree = treeOf(model, columns);
    list = listOf(model, columns);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(tree.get()),
                                 static_cast<QAbstractItemView*>(list.get())}) {
      v->resize(size);
      v->show();
    }
    QApplication::processEvents();
    for (QAbstractItemView* v : both()) {
      v->clearFocus();
      v->selectionModel()->clearCurrentIndex();
    }
  }
  std::vector<QAbstractItemView*> both() const { return {tree.get(), list.get()}; }
};

// The view drawn, with the keyboard focus in it when `focused`.
QImage drawn(QAbstractItemView* view, bool focused) {
  if (focused) {
    QApplication::setActiveWindow(view);
    view->setFocus(Qt::OtherFocusReason);
  } else {
    view->clearFocus();
  }
  QApplication::processEvents();
  return view->grab().toImage();
}

std::string place(QAbstractItemView* v) {
  return "row " + std::to_string(v->currentIndex().row()) + " column " +
         std::to_string(v->currentIndex().column()) + " top " +
         std::to_string(v->verticalScrollBar()->value()) + " of " +
         std::to_string(v->verticalScrollBar()->maximum()) + " step " +
         // (a page step matters only when there is something to scroll)
         std::to_string(v->verticalScrollBar()->maximum() > 0 ? v->verticalScrollBar()->pageStep()
                                                              : 0) +
         " left " + std::to_string(v->horizontalScrollBar()->value()) + " of " +
         std::to_string(v->horizontalScrollBar()->maximum());
}

TEST(ListView, IsDrawnAsATreeViewOfTheSameRows) {
  struct Case {
    const char* name;
    int columns;
    int rows;
    int current;  // -1: none
    bool focused;
    bool keyed;  // the current row reached by keys (the focus frame shown as after them)
    bool disabled;
  };
  const Case cases[] = {
    {"nothing selected", 1, 29, -1, false, false, false},
    {"a row selected", 1, 29, 3, false, false, false},
    {"a row selected, focused", 1, 29, 3, true, false, false},
    {"reached by keys", 1, 29, 5, true, true, false},
    {"scrolled to the end", 1, 29, 28, true, true, false},
    {"a long title cut short", 1, 29, 16, false, false, false},
    {"disabled", 1, 29, 2, false, false, true},
    {"two columns with a header", 2, 29, 4, true, true, false},
    {"no rows", 1, 0, -1, true, false, false},
    {"fewer rows than room", 1, 4, 1, true, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Rows rows(test.columns, test.rows);
    Pair pair(&rows.model, test.columns, {260, 230});
    std::vector<QImage> images;
    for (QAbstractItemView* v : pair.both()) {
      v->setEnabled(!test.disabled);
      if (test.current >= 0) {
        if (test.keyed) {
          drawn(v, true);
          QTest::keyClick(v, Qt::Key_Home);
          for (int i = 0; i < test.current; ++i) QTest::keyClick(v, Qt::Key_Down);
        } else {
          v->setCurrentIndex(rows.model.index(test.current, 0));
          v->scrollTo(v->currentIndex());
        }
      }
      images.push_back(drawn(v, test.focused));
      EXPECT_EQ(v->currentIndex().row(), test.current) << place(v);
    }
    EXPECT_EQ(place(pair.tree.get()), place(pair.list.get()));
    ASSERT_EQ(images[0].size(), images[1].size());
    EXPECT_TRUE(images[0] == images[1]);
    if (images[0] != images[1]) {
      images[0].save(QStringLiteral("/tmp/list_view_tree_%1.png").arg(&test - cases));
      images[1].save(QStringLiteral("/tmp/list_view_list_%1.png").arg(&test - cases));
    }
  }
}

// Every key that moves in a list, pressed from many rows in views of many heights: the same row
// and the same scrolling as in the tree view, after each key.
TEST(ListView, KeysMoveAsInATreeView) {
  const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
    {Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Up, Qt::NoModifier},
    {Qt::Key_PageDown, Qt::NoModifier},  {Qt::Key_PageUp, Qt::NoModifier},
    {Qt::Key_Home, Qt::NoModifier},      {Qt::Key_End, Qt::NoModifier},
    {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier},
    {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_Right, Qt::NoModifier},
  };
  for (int columns : {1, 2}) {
    for (int height : {60, 97, 150, 231, 400}) {
      Rows rows(columns, 60);
      Pair pair(&rows.model, columns, {140, height});
      for (QAbstractItemView* v : pair.both()) drawn(v, true);
      // Keys from the start, then each key pressed from many places on the way.
      unsigned seed = 7;
      for (int step = 0; step < 120; ++step) {
        seed = seed * 1103515245 + 12345;
        const auto& [key, modifiers] = keys[(seed >> 16) % keys.size()];
        for (QAbstractItemView* v : pair.both()) {
          QApplication::setActiveWindow(v);
          v->setFocus();
          QTest::keyClick(v, key, modifiers);
        }
        ASSERT_EQ(place(pair.tree.get()), place(pair.list.get()))
          << "columns " << columns << " height " << height << " step " << step << " key "
          << QKeySequence(key | modifiers).toString().toStdString();
      }
    }
  }
}

// Letters typed into the list go to the next row that starts with them, as in a tree view.
TEST(ListView, TypedLettersFindRowsAsInATreeView) {
  const std::vector<std::string> typings = {"b", "b", "bb", "bbb", "c",  "ci", "cit", "z",
                                            "q", "a", "am", "s",   "st", "x",  "d"};
  Rows rows(1);
  Pair pair(&rows.model, 1, {200, 150});
  for (QAbstractItemView* v : pair.both()) drawn(v, true);
  for (const std::string& typed : typings) {
    for (QAbstractItemView* v : pair.both()) {
      QApplication::setActiveWindow(v);
      v->setFocus();
      QTest::keyClicks(v, QString::fromStdString(typed));
    }
    EXPECT_EQ(place(pair.tree.get()), place(pair.list.get())) << "typed " << typed;
    // A pause longer than the keyboard's interval starts the next word afresh.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
  }
}

// The list control of a window, its rows put in, taken out and rewritten above, at and below
// its current row and the rows at its edges: after each change and the window's display, the
// same row selected and the same rows shown as in a tree view that was reset and given the
// program's row again (as the list control did before).
TEST(ListView, AListControlsRowsPutInAndTakenOutLeaveItAsATreeViewMadeAgain) {
  frame::CategoryQueue queue;
  for (int i = 0; i < 80; ++i) {
    queue.buffer.CATEGORY = "Row " + std::to_string(100 + i);
    queue.add();
  }
  rt::Window window(
    rt::Layout{.caption = "Rows",
               .at = {-1, -1, 120, 120},
               .controls = {{.kind = rt::Kind::List,
                             .number = 5,
                             .name = "ROWS",
                             .at = {5, 5, 100, 100},
                             .from = rt::listOf(queue, &frame::CategoryRow::CATEGORY)}}});
  window.open();
  auto* list = window.widget()->findChild<QAbstractItemView*>("ROWS");
  ASSERT_NE(list, nullptr);
  rt::ListModel treeRows;  // resets at every change of the list's length
  treeRows.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
  auto tree = treeOf(&treeRows, 1);
  tree->setFont(list->font());
  tree->resize(list->size());
  tree->show();
  window.selectRow(5, 41);
  QApplication::processEvents();
  tree->verticalScrollBar()->setValue(list->verticalScrollBar()->value());
  tree->setCurrentIndex(treeRows.index(40, 0));
  QApplication::processEvents();
  ASSERT_EQ(place(tree.get()), place(list));
  const int shown = list->viewport()->height() / list->visualRect(list->currentIndex()).height();
  unsigned seed = 5;
  int text = 0;
  for (int step = 0; step < 200; ++step) {
    seed = seed * 1103515245 + 12345;
    const int n = static_cast<int>(queue.records());
    const int top = list->verticalScrollBar()->value() + 1;  // rows from 1
    const int current = window.selectedRow(5);
    const int near[] = {current, current - 1,     current + 1, top, top - 1,
                        top + 1, top + shown - 1, top + shown, 1,   n};
    const int at = std::clamp(near[(seed >> 8) % std::size(near)], 1, n);
    std::string said = "step " + std::to_string(step) + " top " + std::to_string(top) +
                       " current " + std::to_string(current);
    switch ((seed >> 4) % 3) {
    case 0:
      queue.buffer.CATEGORY = "Put in " + std::to_string(text++);
      ASSERT_TRUE(queue.add(static_cast<std::size_t>(at)));
      said += " +" + std::to_string(at);
      break;
    case 1:
      if (n <= 30) continue;
      ASSERT_TRUE(queue.removeRow(static_cast<std::size_t>(at)));
      said += " -" + std::to_string(at);
      break;
    default:
      ASSERT_TRUE(queue.get(static_cast<std::size_t>(at)));
      queue.buffer.CATEGORY = "Rewritten " + std::to_string(text++);
      ASSERT_TRUE(queue.put());
      said += " =" + std::to_string(at);
    }
    window.display(5);
    if (treeRows.refresh()) {
      const int row = std::min(current, treeRows.rowCount());
      if (row >= 1) tree->setCurrentIndex(treeRows.index(row - 1, 0));
    }
    tree->viewport()->update();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(place(tree.get()), place(list)) << said;
    ASSERT_EQ(window.selectedRow(5), list->currentIndex().row() + 1) << said;
  }
}

}  // namespace

// What the window shows of a list's scroll bars, after rows are put in, taken out, and the list
// scrolled, is what the bars draw for their state then: a change that moves the handle, reaches
// or leaves an end, or leaves nothing to scroll is painted, however little the change of range.
TEST(ListView, ItsScrollBarsOnScreenFollowEveryChangeOfRowsAndScrolling) {
  struct Step {
    const char* what;
    char change;  // '+' rows put in, '-' taken out, 'v' scrolled down to, 'h' sideways to
    int at;       // the row (from 1; 0: the last) or the scroll bar's value (-1: its maximum)
    int count;
  };
  const Step steps[] = {
    {"one row taken out of the middle", '-', 15, 1},
    {"one row put in at the top", '+', 1, 1},
    {"scrolled to the end", 'v', -1, 0},
    {"the last row taken out at the end", '-', 0, 1},
    {"a row put in at the end", '+', 0, 1},
    {"rows taken out until there is less to scroll", '-', 3, 6},
    {"back to the top", 'v', 0, 0},
    {"one row down", 'v', 1, 0},
    {"rows taken out until all are shown", '-', 2, 14},
    {"rows put in until there is something to scroll again", '+', 1, 9},
    {"many rows put in", '+', 5, 200},
    {"one row taken out of many", '-', 100, 1},
    {"scrolled to the middle of many", 'v', 110, 0},
    {"one row put in above the top", '+', 2, 1},
    {"sideways to the end", 'h', -1, 0},
    {"sideways back a little", 'h', 40, 0},
    {"sideways to the start", 'h', 0, 0},
  };
  Rows rows(1, 40);
  rows.model.setTellsInsertsAndRemoves(true);
  auto list = ::listOf(&rows.model, 1);
  list->resize(140, 160);
  list->horizontalHeader()->setStretchLastSection(false);
  list->horizontalHeader()->resizeSection(0, 400);  // something to scroll sideways
  list->show();
  QApplication::processEvents();
  // The part of the window's picture where `bar` is, against the bar drawn anew.
  auto shownAsDrawn = [&](QScrollBar* bar) {
    if (!bar->isVisible()) return true;
    const QImage window =
      list->screen()->grabWindow(list->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect at(bar->mapTo(list.get(), QPoint(0, 0)), bar->size());
    return window.copy(at) == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  int text = 0;
  for (const Step& step : steps) {
    const int n = static_cast<int>(rows.queue.records());
    const auto row = static_cast<std::size_t>(step.at == 0 ? n : step.at);
    QScrollBar* bar =
      step.change == 'h' ? list->horizontalScrollBar() : list->verticalScrollBar();
    switch (step.change) {
    case '+':
      for (int i = 0; i < step.count; ++i) {
        rows.queue.buffer.CATEGORY = "Put in " + std::to_string(text++);
        ASSERT_TRUE(rows.queue.add(step.at == 0 ? row + 1 + i : row)) << step.what;
      }
      rows.model.refresh();
      break;
    case '-':
      for (int i = 0; i < step.count; ++i)
        ASSERT_TRUE(rows.queue.removeRow(step.at == 0 ? row - i : row)) << step.what;
      rows.model.refresh();
      break;
    default: bar->setValue(step.at < 0 ? bar->maximum() : step.at);
    }
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(shownAsDrawn(list->verticalScrollBar())) << step.what;
    EXPECT_TRUE(shownAsDrawn(list->horizontalScrollBar())) << step.what;
  }
  EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
}

// What the window shows of a list's rows, after rows are rewritten (with their own text or
// another), taken out and put back in their place, moved, put in, taken out and scrolled, is what
// the rows hold: a row told changed whose text is what the window shows is not painted again,
// every other one is. A picture of the view made while a change is on its way (grab) does not
// stand for what the window shows.
TEST(ListView, WhatTheWindowShowsOfItsRowsIsWhatTheyHoldAfterEveryChange) {
  struct Step {
    const char* what;
    char change;  // '=' rewritten, '~' taken out and put back in its place, 'g' rewritten and
                  // the view grabbed before it is told, '+' put in, '-' taken out, 'm' moved to
                  // the row in `to`, 'v' scrolled down to, 'h' sideways to
    int at;       // the row (from 1), or the scroll bar's value
    const char* text;  // the row's new text; none: its own again
    int to = 0;
  };
  const Step steps[] = {
    {"a row rewritten with its own text", '=', 3, nullptr},
    {"a row rewritten", '=', 3, "Rewritten 3"},
    {"the current row rewritten with its own text", '=', 2, nullptr},
    {"the current row rewritten", '=', 2, "Rewritten 2"},
    {"a row taken out and put back as it was", '~', 5, nullptr},
    {"a row taken out and put back with another text", '~', 5, "Back in 5"},
    {"a row rewritten while a picture of the view is made", 'g', 4, "Grabbed 4"},
    {"a row rewritten with its own text after the picture", '=', 4, nullptr},
    {"a row moved down", 'm', 1, nullptr, 7},
    {"a row rewritten with its own text after the move", '=', 6, nullptr},
    {"a row put in above", '+', 2, "Put in 2"},
    {"a row rewritten with its own text after the put in", '=', 8, nullptr},
    {"a row taken out", '-', 3, nullptr},
    {"scrolled down", 'v', 9, nullptr},
    {"a row shown after scrolling rewritten with its own text", '=', 12, nullptr},
    {"a row shown after scrolling rewritten", '=', 12, "Rewritten 12"},
    {"back to the top", 'v', 0, nullptr},
    {"a row rewritten while out of sight came back", '=', 1, nullptr},
    {"sideways", 'h', 30, nullptr},
    {"a row rewritten with its own text while sideways", '=', 2, nullptr},
    {"a row rewritten while sideways", '=', 2, "Rewritten again 2"},
    {"sideways back", 'h', 0, nullptr},
  };
  for (int columns : {1, 2}) {
    SCOPED_TRACE(columns);
    Rows rows(columns, 40);
    rows.model.setTellsInsertsAndRemoves(true);
    auto list = ::listOf(&rows.model, columns);
    list->resize(150, 160);
    list->horizontalHeader()->setStretchLastSection(false);
    list->horizontalHeader()->resizeSection(0, 300);  // something to scroll sideways
    list->show();
    list->setCurrentIndex(rows.model.index(1, 0));
    QApplication::processEvents();
    QWidget* rowsArea = list->viewport();
    const auto shownAsHeld = [&] {
      const QImage window =
        list->screen()->grabWindow(list->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      const QRect at(rowsArea->mapTo(list.get(), QPoint(0, 0)), rowsArea->size());
      return window.copy(at) == rowsArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_TRUE(shownAsHeld());
    for (const Step& step : steps) {
      const auto row = static_cast<std::size_t>(step.at);
      PaintedRegion painted(rowsArea);
      const auto rewrite = [&] {
        ASSERT_TRUE(rows.queue.get(row));
        if (step.text) rows.queue.buffer.CATEGORY = step.text;
        ASSERT_TRUE(rows.queue.put());
      };
      switch (step.change) {
      case '=': rewrite(); break;
      case 'g':
        rewrite();
        rowsArea->grab();
        break;
      case '~': {
        ASSERT_TRUE(rows.queue.get(row));
        ASSERT_TRUE(rows.queue.removeRow(row));
        if (step.text) rows.queue.buffer.CATEGORY = step.text;
        ASSERT_TRUE(rows.queue.add(row));
        break;
      }
      case 'm':
        ASSERT_TRUE(rows.queue.get(row));
        ASSERT_TRUE(rows.queue.removeRow(row));
        ASSERT_TRUE(rows.queue.add(static_cast<std::size_t>(step.to)));
        break;
      case '+':
        rows.queue.buffer.CATEGORY = step.text;
        ASSERT_TRUE(rows.queue.add(row));
        break;
      case '-': ASSERT_TRUE(rows.queue.removeRow(row)); break;
      case 'v': list->verticalScrollBar()->setValue(step.at); break;
      default: list->horizontalScrollBar()->setValue(step.at);
      }
      rows.model.refresh();
      QApplication::processEvents();
      QApplication::processEvents();
      if ((step.change == '=' || step.change == '~') && !step.text) {
        const QRect cell = list->visualRect(rows.model.index(step.at - 1, 0)) & rowsArea->rect();
        ASSERT_FALSE(cell.isEmpty()) << step.what;
        EXPECT_FALSE(painted.region.intersects(cell)) << step.what << ": painted again";
      }
      EXPECT_TRUE(shownAsHeld()) << step.what;  // (a picture made anew: painted last)
    }
  }
}

// Rows taken out anywhere, one or several at a time, leave the rows' header of the view as a
// table's own header: as many rows, each at the same place and of the same height. While the
// rows are all alike the header hears of rows taken out through the view, which takes out as
// many sections from the end, instead of through the header's own handling of a removal, which
// walks every row (a hidden row sends it that way again).
TEST(ListView, RowsTakenOutLeaveTheRowsHeaderAsATablesOwn) {
  struct Case {
    const char* name;
    int first;  // -1: the last row
    int count;
    int hidden;  // a row hidden in both views first, -1 for none
  };
  const Case cases[] = {
    {"the first row", 0, 1, -1},     {"a row in the middle", 90, 1, -1},
    {"the last row", -1, 1, -1},     {"five rows in the middle", 40, 5, -1},
    {"all rows but one", 1, 199, -1}, {"every row", 0, 200, -1},
    {"a row beside a hidden one", 90, 1, 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList texts;
    for (int i = 0; i < 200; ++i) texts << QString("Row %1").arg(i);
    QStringListModel model(texts);
    auto list = listOf(&model, 1);
    QTableView table;
    table.setModel(&model);
    table.verticalHeader()->setMinimumSectionSize(1);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(list->verticalHeader()->defaultSectionSize());
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(list.get()),
                                 static_cast<QAbstractItemView*>(&table)}) {
      v->resize(200, 150);
      v->show();
    }
    if (c.hidden >= 0) {
      list->setRowHidden(c.hidden, true);
      table.setRowHidden(c.hidden, true);
    }
    list->scrollTo(model.index(100, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int first = c.first < 0 ? model.rowCount() - c.count : c.first;
    ASSERT_TRUE(model.removeRows(first, c.count));
    QApplication::processEvents();
    QHeaderView* rows = list->verticalHeader();
    QHeaderView* own = table.verticalHeader();
    ASSERT_EQ(rows->count(), model.rowCount());
    ASSERT_EQ(own->count(), model.rowCount());
    EXPECT_EQ(rows->length(), own->length());
    EXPECT_EQ(rows->hiddenSectionCount(), own->hiddenSectionCount());
    for (int row = 0; row < model.rowCount(); ++row) {
      ASSERT_EQ(rows->sectionPosition(row), own->sectionPosition(row)) << "row " << row;
      ASSERT_EQ(rows->sectionSize(row), own->sectionSize(row)) << "row " << row;
      ASSERT_EQ(rows->isSectionHidden(row), own->isSectionHidden(row)) << "row " << row;
    }
  }
  QStringListModel model(QStringList{"One", "Two"});
  auto list = listOf(&model, 1);
  EXPECT_FALSE(QObject::disconnect(&model, SIGNAL(rowsRemoved(QModelIndex, int, int)),
                                   list->verticalHeader(),
                                   SLOT(_q_sectionsRemoved(QModelIndex, int, int))))
    << "the rows' header hears of rows taken out through the view";
}
