// The item model behind lists: checked by Qt's model tester while its working list changes, and
// with 100 000 rows.

#include "runtime/list_model.h"
#include "frame/lists.h"
#include "runtime/bind.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTreeView>

namespace {

void addSorted(frame::CategoryQueue& q, const char* text) {
  q.buffer.CATEGORY = text;
  q.addSorted(&frame::CategoryRow::CATEGORY);
}

TEST(ListModel, FollowsItsWorkingListUnderTheModelTester) {
  frame::CategoryQueue queue;
  rt::ListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
  EXPECT_EQ(model.rowCount(), 0);

  QSignalSpy resets(&model, &rt::ListModel::wasReset);
  addSorted(queue, "Western");
  addSorted(queue, "Drama");
  addSorted(queue, "Comedy");
  EXPECT_EQ(model.rowCount(), 0);  // told, and resetting once when the loop next runs
  QCoreApplication::processEvents();
  EXPECT_EQ(resets.count(), 1);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Comedy");
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), "Western");

  // A shrinking list never has its vanished rows read before the reset.
  queue.removeRow(3);
  queue.removeRow(2);
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), QString());
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 1);
  queue.free();
  model.reset();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.index(0, 0).isValid());
}

TEST(ListModel, ForgetsItsListWhenDestroyed) {
  frame::CategoryQueue queue;
  {
    rt::ListModel model;
    model.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
  }
  addSorted(queue, "Drama");  // must not reach the destroyed model
  QCoreApplication::processEvents();
  EXPECT_EQ(queue.records(), 1u);
}

TEST(ListModel, TheActiveListsViewFollowsItWhereverItPoints) {
  frame::AllQueue all;
  frame::TabQueue tab;
  frame::ActiveList active(all, tab);
  for (const char* title : {"ALIEN", "BRAZIL", "CASABLANCA"}) {
    all.buffer.TITLEKEY = title;
    all.buffer.STARKEY = std::string("STAR OF ") + title;
    all.add();
  }
  tab.buffer.TITLEKEY = "BRAZIL";
  tab.add();
  rt::ListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  active.pointAtAll(frame::ListColumn::StarKey);
  model.setSource(rt::listOf(active));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), "STAR OF CASABLANCA");

  active.pointAtTab(frame::ListColumn::TitleKey);  // a category tab of one row
  EXPECT_EQ(model.data(model.index(2, 0)).toString(),
            QString());  // before the refresh: blank, never out of bounds
  model.reset();
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "BRAZIL");
  // Now the tab's list is the one followed: its changes reach the view, ALLQUEUE's do not.
  all.free();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 1);
  tab.buffer.TITLEKEY = "DUNE";
  tab.add();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 2);
}

TEST(ListModel, AWindowListShowsAHundredThousandRows) {
  frame::AllQueue all;
  for (int i = 1; i <= 100000; ++i) {
    all.buffer.POINTER = i;
    all.buffer.TITLEKEY = QStringLiteral("TITLE %1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
    all.add();
  }
  rt::Window window(rt::Layout{.caption = "Big",
                               .at = {-1, -1, 200, 200},
                               .controls = {{.kind = rt::Kind::List,
                                             .number = 595,
                                             .name = "FILMLIST",
                                             .at = {5, 5, 180, 180},
                                             .from = rt::listOf(all, &frame::AllRow::TITLEKEY)}}});
  window.open();
  auto* view = window.widget()->findChild<QTreeView*>("FILMLIST");
  ASSERT_NE(view, nullptr);
  QAbstractItemModelTester tester(view->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(view->model()->rowCount(), 100000);
  window.selectRow(595, 100000);
  EXPECT_EQ(window.selectedRow(595), 100000);
  EXPECT_EQ(window.text(595), "TITLE 100000");
  // A refresh keeps the selected row.
  window.display(595);
  EXPECT_EQ(window.selectedRow(595), 100000);
  // The list shrinks below it: the selection follows to the last row.
  for (int i = 0; i < 10; ++i) all.removeRow(all.records());
  window.display(595);
  EXPECT_EQ(window.selectedRow(595), 99990);
}

// The program adds a row and selects it at once, before the loop has run: the list control
// takes the new row rather than clearing its selection because its count is the old one.
TEST(ListModel, ARowJustAddedCanBeSelectedAtOnce) {
  frame::CategoryQueue queue;
  addSorted(queue, "Comedy");
  addSorted(queue, "Drama");
  rt::Window window(
    rt::Layout{.caption = "Categories",
               .at = {-1, -1, 100, 100},
               .controls = {{.kind = rt::Kind::List,
                             .number = 7,
                             .at = {5, 5, 80, 80},
                             .from = rt::listOf(queue, &frame::CategoryRow::CATEGORY)}}});
  window.open();
  window.selectRow(7, 2);
  ASSERT_EQ(window.selectedRow(7), 2);
  addSorted(queue, "Western");
  window.selectRow(7, 3);
  EXPECT_EQ(window.selectedRow(7), 3);
  EXPECT_EQ(window.text(7), "Western");
  QCoreApplication::processEvents();  // the list's own reset keeps it
  EXPECT_EQ(window.selectedRow(7), 3);

  // The user's choice of the new row: one NewSelection for it.
  addSorted(queue, "Zombie");
  ASSERT_TRUE(window.accept());
  ASSERT_EQ(window.event(), rt::Event::OpenWindow);
  window.choose(7, 4);
  window.post(rt::Event::Resized, -1);
  std::vector<std::pair<rt::Event, int>> events;
  while (window.accept() && window.control() != -1)
    if (window.event() != rt::Event::GainFocus && window.event() != rt::Event::LoseFocus)
      events.emplace_back(window.event(), window.control());
  EXPECT_EQ(events, (std::vector<std::pair<rt::Event, int>>{{rt::Event::NewSelection, 7}}));
  EXPECT_EQ(window.selectedRow(7), 4);
}

}  // namespace
