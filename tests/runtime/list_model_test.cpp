// The item model behind lists: checked by Qt's model tester while its working list changes, and
// with 100 000 rows.

#include "runtime/list_model.h"
#include "frame/lists.h"
#include "runtime/bind.h"
#include "runtime/window.h"
#include "support/painted_region.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>

#include <random>
#include <string>
#include <vector>

namespace {

void addSorted(frame::CategoryQueue& q, const char* text) {
  q.buffer.CATEGORY = text;
  q.addSorted(&frame::CategoryRow::CATEGORY);
}

// A window with one list control, number 7, showing the queue's categories.
rt::Layout categoryList(frame::CategoryQueue& queue) {
  return rt::Layout{.caption = "Categories",
                    .at = {-1, -1, 100, 100},
                    .controls = {{.kind = rt::Kind::List,
                                  .number = 7,
                                  .at = {5, 5, 80, 80},
                                  .from = rt::listOf(queue, &frame::CategoryRow::CATEGORY)}}};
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
  auto* view = window.widget()->findChild<QAbstractItemView*>("FILMLIST");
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
  rt::Window window(categoryList(queue));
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

// Changes that leave the list as long as it was reach the view as changed rows, without a reset;
// every row whose text differs from the model's before lies in the rows told changed. Each case
// is a series of steps on a list of ten rows: +r a row inserted at r, -r row r removed, =r row r
// rewritten (rows from 1). A series that changes the length resets the model.
TEST(ListModel, ChangesThatKeepTheLengthAreToldAsChangedRowsCoveringEveryRowThatDiffers) {
  struct Case {
    std::vector<std::string> steps;
    bool reset;
  };
  const std::vector<Case> cases = {
    {{"-4", "+4"}, false},        // a row rewritten by being taken out and put back in place
    {{"-2", "+9"}, false},        // moved down: the rows between move up
    {{"-9", "+2"}, false},        // moved up
    {{"+1", "-11"}, false},       // a row in at the top, the last one out
    {{"-10", "+10"}, false},      // the last row
    {{"=7"}, false},              // rewritten in place
    {{"-3", "=8", "+5"}, false},  // mixed
    {{"+6", "+2", "-9", "-1"}, false},
    {{"-5", "-5", "+1", "+10"}, false},
    {{"-5"}, true},              // one fewer
    {{"+3", "+3", "-1"}, true},  // one more
  };
  int text = 100;
  for (const Case& test : cases) {
    frame::CategoryQueue queue;
    for (int i = 0; i < 10; ++i) {
      queue.buffer.CATEGORY = std::to_string(text++);
      queue.add();
    }
    rt::ListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
    std::vector<QString> before;
    for (int r = 0; r < model.rowCount(); ++r)
      before.push_back(model.data(model.index(r, 0)).toString());
    QSignalSpy resets(&model, &rt::ListModel::wasReset);
    QSignalSpy refreshed(&model, &rt::ListModel::rowsRefreshed);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::string said;
    for (const std::string& step : test.steps) {
      said += step + " ";
      const auto row = static_cast<std::size_t>(std::stoi(step.substr(1)));
      if (step[0] == '+') {
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.add(row)) << said;
      } else if (step[0] == '-') {
        ASSERT_TRUE(queue.removeRow(row)) << said;
      } else {
        ASSERT_TRUE(queue.get(row)) << said;
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.put()) << said;
      }
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(), static_cast<int>(queue.records())) << said;
    if (test.reset) {
      EXPECT_EQ(resets.count(), 1) << said;
      EXPECT_EQ(refreshed.count(), 0) << said;
      continue;
    }
    EXPECT_EQ(resets.count(), 0) << said;
    EXPECT_EQ(refreshed.count(), 1) << said;
    ASSERT_EQ(changed.count(), 1) << said;
    const int top = changed[0][0].value<QModelIndex>().row();
    const int bottom = changed[0][1].value<QModelIndex>().row();
    rt::ListModel fresh;  // the list as a model made now shows it
    fresh.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
    for (int r = 0; r < model.rowCount(); ++r) {
      const QString now = model.data(model.index(r, 0)).toString();
      EXPECT_EQ(now, fresh.data(fresh.index(r, 0)).toString()) << said << "row " << r;
      if (now != before[static_cast<std::size_t>(r)]) {
        EXPECT_TRUE(top <= r && r <= bottom)
          << said << "row " << r << " differs outside " << top << ".." << bottom;
      }
    }
  }
}

// The same with many random series of steps on a longer list.
TEST(ListModel, RandomSeriesThatKeepTheLengthAreToldAsChangedRowsCoveringEveryRowThatDiffers) {
  std::mt19937 random(13);
  int text = 1000;
  for (int series = 0; series < 300; ++series) {
    frame::CategoryQueue queue;
    for (int i = 0; i < 40; ++i) {
      queue.buffer.CATEGORY = std::to_string(text++);
      queue.add();
    }
    rt::ListModel model;
    model.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
    std::vector<QString> before;
    for (int r = 0; r < model.rowCount(); ++r)
      before.push_back(model.data(model.index(r, 0)).toString());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &rt::ListModel::wasReset);
    // Inserts and removes in a random order, as many of each, and some rewrites.
    std::vector<char> steps;
    const int pairs = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < pairs; ++i) steps.insert(steps.end(), {'+', '-'});
    for (int i = static_cast<int>(random() % 3); i > 0; --i) steps.push_back('=');
    std::shuffle(steps.begin(), steps.end(), random);
    for (char step : steps) {
      const std::size_t n = queue.records();
      if (step == '+') {
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.add(1 + random() % (n + 1)));
      } else if (step == '-') {
        ASSERT_TRUE(queue.removeRow(1 + random() % n));
      } else {
        ASSERT_TRUE(queue.get(1 + random() % n));
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.put());
      }
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(resets.count(), 0);
    ASSERT_EQ(changed.count(), 1) << "series " << series;
    const int top = changed[0][0].value<QModelIndex>().row();
    const int bottom = changed[0][1].value<QModelIndex>().row();
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.data(model.index(r, 0)).toString() != before[static_cast<std::size_t>(r)]) {
        ASSERT_TRUE(top <= r && r <= bottom) << "series " << series << " row " << r;
      }
  }
}

// A list control whose rows changed in place keeps the program's row selected.
TEST(ListModel, AListChangedInPlaceKeepsTheProgramsRow) {
  frame::CategoryQueue queue;
  for (const char* text : {"Comedy", "Drama", "Horror", "Western"}) addSorted(queue, text);
  rt::Window window(categoryList(queue));
  window.open();
  auto* view = window.widget()->findChild<QAbstractItemView*>();
  ASSERT_NE(view, nullptr);
  window.selectRow(7, 2);
  // Drama taken out, Musical put in: row 2 is Horror now, still the row selected.
  queue.removeRow(2);
  addSorted(queue, "Musical");
  window.display(7);
  EXPECT_EQ(window.selectedRow(7), 2);
  EXPECT_EQ(window.text(7), "Horror");
  EXPECT_EQ(view->currentIndex().row(), 1);
  EXPECT_TRUE(view->selectionModel()->isRowSelected(1, {}));
}

// The catalogue's list shown in a window: after each change of its rows, or of the column it
// shows, every visible row whose text differs from what the view painted before is painted
// again (a row left out would go on showing its old text).
TEST(ListModel, EveryShownRowWhoseTextChangedIsPaintedAgain) {
  enum class Step { Rewrite, Move, Remove, Insert, StarColumn, StarColumnAndRewrite };
  struct Case {
    const char* name;
    Step step;
    std::size_t row;  // from 1
    std::size_t to;   // Move: the row it goes to
  };
  const Case cases[] = {
    {"a row rewritten in place", Step::Rewrite, 5, 0},
    {"the selected row rewritten", Step::Rewrite, 3, 0},
    {"a row moved down", Step::Move, 2, 9},
    {"a row moved up", Step::Move, 10, 4},
    {"a row removed", Step::Remove, 4, 0},
    {"a row put in", Step::Insert, 1, 0},
    {"the stars shown instead of the titles", Step::StarColumn, 0, 0},
    {"the stars shown and a row rewritten", Step::StarColumnAndRewrite, 6, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    frame::AllQueue all;
    frame::TabQueue tab;
    frame::ActiveList active(all, tab);
    for (int i = 1; i <= 12; ++i) {
      all.buffer.POINTER = i;
      all.buffer.TITLEKEY = "TITLE " + std::to_string(100 + i);
      all.buffer.STARKEY = "STAR " + std::to_string(200 + i);
      all.add();
    }
    rt::Window window(rt::Layout{.caption = "Films",
                                 .at = {-1, -1, 200, 240},
                                 .controls = {{.kind = rt::Kind::List,
                                               .number = 595,
                                               .name = "FILMLIST",
                                               .at = {5, 5, 180, 220},
                                               .from = rt::listOf(active)}}});
    window.open();
    auto* view = window.widget()->findChild<QAbstractItemView*>("FILMLIST");
    ASSERT_NE(view, nullptr);
    window.selectRow(595, 3);
    QCoreApplication::processEvents();
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 12);
    std::vector<QString> before;
    for (int r = 0; r < model->rowCount(); ++r)
      before.push_back(model->data(model->index(r, 0)).toString());

    const QRect lastRowBefore = view->visualRect(model->index(model->rowCount() - 1, 0));
    PaintedRegion painted(view->viewport());
    auto rewrite = [&](std::size_t row, const char* title) {
      ASSERT_TRUE(all.get(row));
      all.buffer.TITLEKEY = title;
      all.buffer.STARKEY = title;
      ASSERT_TRUE(all.put());
    };
    switch (test.step) {
    case Step::Rewrite: rewrite(test.row, "REWRITTEN"); break;
    case Step::Move:
      ASSERT_TRUE(all.get(test.row));
      ASSERT_TRUE(all.removeRow(test.row));
      all.buffer.TITLEKEY = "MOVED";
      ASSERT_TRUE(all.add(test.to));
      break;
    case Step::Remove: ASSERT_TRUE(all.removeRow(test.row)); break;
    case Step::Insert:
      all.buffer.TITLEKEY = "NEW";
      ASSERT_TRUE(all.add(test.row));
      break;
    case Step::StarColumn: active.pointAtAll(frame::ListColumn::StarKey); break;
    case Step::StarColumnAndRewrite:
      active.pointAtAll(frame::ListColumn::StarKey);
      rewrite(test.row, "REWRITTEN");
      break;
    }
    window.display(595);
    QCoreApplication::processEvents();

    ASSERT_EQ(model->rowCount(), static_cast<int>(all.records()));
    int differing = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
      const QString now = model->data(model->index(r, 0)).toString();
      ASSERT_EQ(now, QString::fromLatin1(active.shownKey(static_cast<std::size_t>(r) + 1)));
      const QRect rect = view->visualRect(model->index(r, 0)) & view->viewport()->rect();
      ASSERT_FALSE(rect.isEmpty()) << "row " << r + 1 << " not shown";
      if (r < static_cast<int>(before.size()) && now == before[static_cast<std::size_t>(r)])
        continue;
      ++differing;
      EXPECT_TRUE((QRegion(rect) - painted.region).isEmpty())
        << "row " << r + 1 << " (" << now.toStdString() << ") not painted again";
    }
    EXPECT_GT(differing, 0);
    // A row fewer: where the last row was is painted again too (blank now).
    if (model->rowCount() < static_cast<int>(before.size())) {
      EXPECT_TRUE((QRegion(lastRowBefore & view->viewport()->rect()) - painted.region).isEmpty());
    }
  }
}

// A model that tells inserts and removes: a view that keeps the rows it was told of, taking out
// and putting in rows and reading again the rows told changed, holds the list's rows after every
// random series of changes, whatever its length now.
TEST(ListModel, InsertsAndRemovesToldKeepAViewsCopyOfTheRowsTrue) {
  std::mt19937 random(29);
  int text = 5000;
  for (int series = 0; series < 400; ++series) {
    frame::CategoryQueue queue;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      queue.buffer.CATEGORY = std::to_string(text++);
      queue.add();
    }
    // (Qt's model tester is not used here: it expects the rows next to those put in or taken
    // out to read as before, while this model reads the list as it is now, several changes on.)
    rt::ListModel model;
    model.setTellsInsertsAndRemoves(true);
    model.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
    std::vector<QString> shown;
    auto read = [&](int row) { return model.data(model.index(row, 0)).toString(); };
    for (int r = 0; r < model.rowCount(); ++r) shown.push_back(read(r));
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int a, int b) {
                       shown.erase(shown.begin() + a, shown.begin() + b + 1);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int a, int b) {
                       for (int r = a; r <= b; ++r) shown.insert(shown.begin() + r, read(r));
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& top, const QModelIndex& bottom) {
                       for (int r = top.row(); r <= bottom.row(); ++r)
                         shown[static_cast<std::size_t>(r)] = read(r);
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
      shown.clear();
      for (int r = 0; r < model.rowCount(); ++r) shown.push_back(read(r));
    });
    QSignalSpy resets(&model, &rt::ListModel::wasReset);
    std::string said;
    for (int i = 1 + static_cast<int>(random() % 5); i > 0; --i) {
      const std::size_t n = queue.records();
      const int kind = n == 0 ? 0 : static_cast<int>(random() % 3);
      if (kind == 0) {
        const std::size_t at = 1 + random() % (n + 1);
        said += "+" + std::to_string(at) + " ";
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.add(at));
      } else if (kind == 1) {
        const std::size_t at = 1 + random() % n;
        said += "-" + std::to_string(at) + " ";
        ASSERT_TRUE(queue.removeRow(at));
      } else {
        const std::size_t at = 1 + random() % n;
        said += "=" + std::to_string(at) + " ";
        ASSERT_TRUE(queue.get(at));
        queue.buffer.CATEGORY = std::to_string(text++);
        ASSERT_TRUE(queue.put());
      }
      if (random() % 3 == 0) QCoreApplication::processEvents();  // now and then told at once
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 0) << said;
    ASSERT_EQ(model.rowCount(), static_cast<int>(queue.records())) << said;
    rt::ListModel fresh;  // the list as a model made now shows it
    fresh.setSource(rt::listOf(queue, &frame::CategoryRow::CATEGORY));
    std::vector<QString> now;
    for (int r = 0; r < fresh.rowCount(); ++r)
      now.push_back(fresh.data(fresh.index(r, 0)).toString());
    ASSERT_EQ(shown, now) << "series " << series << ": " << said;
  }
}

}  // namespace
