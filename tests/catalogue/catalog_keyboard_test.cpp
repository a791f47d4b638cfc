// The catalogue window by the keyboard: Ctrl+Q quits from wherever the focus is, no two menu
// items share a key, and Tab goes through every control the user can reach, in reading order.

#include "catalogue/catalog_window.h"
#include "frame/program_state.h"
#include "layouts/catalog_layout.h"
#include "layouts/custom_layouts.h"
#include "layouts/label_layouts.h"
#include "layouts/report_windows.h"
#include "layouts/small_layouts.h"
#include "program/startup.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include "example_catalogue_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include "support/qt_temp_folder.h"
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

using catalogue::CatalogWindow;
using W = CatalogWindow;

// Its own settings and data folders, the example catalogue in place, as at a first start.
class CatalogKeyboard : public cattest::ExampleCatalogueTest {};

int controlOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property("reelControl");
    if (v.isValid()) return v.toInt();
  }
  return 0;
}

void activate(rt::Window& w) {
  QApplication::setActiveWindow(w.widget());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
}

TEST_F(CatalogKeyboard, CtrlQQuitsFromTheListAnEntryAndTheLetterButtons) {
  for (const int focus : {W::FILMLIST, W::MOV_TITLE, W::A}) {
    SCOPED_TRACE(focus);
    frame::resetProgramState();
    rt::Responder user;
    user.timer();
    bool focused = false;
    user.step([&](rt::Window& w) {
      activate(w);
      w.select(focus);
      focused = controlOf(QApplication::focusWidget()) == focus;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    });
    catalogue::CATALOGWINDOW();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(user.scriptDone());
    EXPECT_TRUE(user.idleCloses().isEmpty());  // Exit closed it, not the responder
  }
}

TEST_F(CatalogKeyboard, NoTwoMenuItemsShareAKey) {
  rt::Responder user;
  user.timer();
  std::map<QString, QStringList> items;
  QString exitKey;
  user.step([&](rt::Window& w) {
    for (const QAction* a : w.widget()->findChildren<QAction*>()) {
      const QString key = a->shortcut().toString(QKeySequence::PortableText);
      if (!key.isEmpty()) items[key] << a->objectName();
    }
    for (const QAction* a : w.widget()->findChildren<QAction*>())
      if (a->objectName() == QStringLiteral("c%1").arg(W::FILEEXIT))
        exitKey = a->shortcut().toString(QKeySequence::PortableText);
    w.post(rt::Event::CloseWindow);
  });
  catalogue::CATALOGWINDOW();
  EXPECT_EQ(exitKey, "Ctrl+Q");
  EXPECT_GE(items.size(), 9u);
  for (const auto& [key, names] : items) EXPECT_EQ(names.size(), 1) << key.toStdString();
}

// Each step goes down, or right along a row (a row's controls stand a little higher or lower).
bool downOrRight(const QRect& a, const QRect& b) {
  const int rowSlack = 8;  // pixels
  return b.top() > a.top() || (b.top() >= a.top() - rowSlack && b.left() > a.left());
}

// The window at its designed size and at the large layout: every control the user can reach is
// reached once, nothing disabled or hidden is; from the sheet's tabs the focus goes to the list,
// then through the fields of the entry panel one after another, then on down the window. The
// letter buttons are one stop, the arrow keys going along them.
TEST_F(CatalogKeyboard, TabGoesThroughEveryReachableControlInReadingOrder) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large layout" : "designed layout");
    frame::resetProgramState();
    rt::Layout layout = layouts::catalogLayout();
    layout.flags &= ~rt::Flag::Maximized;
    if (large) layout.at.width = 700, layout.at.height = 460;
    rt::Responder user;
    user.timer();
    std::vector<int> visited;
    std::set<int> reachable;
    std::map<int, QRect> at;
    QRect panel;
    std::vector<int> unfit;
    int afterArrow = 0;
    user.step([&](rt::Window& w) {
      activate(w);
      for (QWidget* c : w.widget()->findChildren<QWidget*>()) {
        const int n = controlOf(c);
        if (n == 0 || c != w.widget(n)) continue;
        at[n] = QRect(c->mapTo(w.widget(), QPoint(0, 0)), c->size());
        if (c->isEnabled() && c->isVisible() && (c->focusPolicy() & Qt::TabFocus) &&
            (n < W::A || n > W::Z))
          reachable.insert(n);
      }
      panel = at[W::PANELUSE];
      w.select(W::SHEET);
      const int start = controlOf(QApplication::focusWidget());
      visited.push_back(start);
      for (int i = 0; i < 300; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) break;
        if (!focus->isEnabled() || !focus->isVisible()) unfit.push_back(controlOf(focus));
        QTest::keyClick(focus, Qt::Key_Tab);
        const int now = controlOf(QApplication::focusWidget());
        if (now == start) break;
        visited.push_back(now);
      }
      w.select(W::A);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
      afterArrow = controlOf(QApplication::focusWidget());
      w.post(rt::Event::CloseWindow);
    });
    CatalogWindow window(layout);
    window.run();
    EXPECT_TRUE(unfit.empty());
    ASSERT_GT(visited.size(), 20u);
    EXPECT_EQ(std::set<int>(visited.begin(), visited.end()).size(), visited.size());
    std::vector<int> letters;
    for (int n : visited)
      if (n >= W::A && n <= W::Z) letters.push_back(n);
    EXPECT_EQ(letters.size(), 1u);
    EXPECT_EQ(afterArrow, W::A + 1);  // B
    std::set<int> others(visited.begin(), visited.end());
    for (int n : letters) others.erase(n);
    EXPECT_EQ(others, reachable);
    EXPECT_EQ(visited[0], W::SHEET);
    EXPECT_EQ(visited[1], W::FILMLIST);
    // The panel's fields are one run, and in it and outside it each step goes down or right.
    std::vector<int> inPanel, outside;
    for (std::size_t i = 1; i < visited.size(); ++i)
      (panel.contains(at[visited[i]]) ? inPanel : outside).push_back(visited[i]);
    ASSERT_GT(inPanel.size(), 15u);
    const auto first = std::find(visited.begin(), visited.end(), inPanel.front());
    EXPECT_TRUE(std::equal(inPanel.begin(), inPanel.end(), first));
    for (const std::vector<int>* run : {&inPanel, &outside})
      for (std::size_t i = 1; i < run->size(); ++i)
        EXPECT_TRUE(downOrRight(at[(*run)[i - 1]], at[(*run)[i]]))
          << (*run)[i - 1] << " -> " << (*run)[i];
  }
}

// The program's other windows, opened from their layouts as they stand: Tab reaches every control
// that can take the focus (an option group's buttons as one stop), never one disabled or hidden,
// and goes down or right, except where it goes into a frame (a group, a panel, an option group),
// whose controls come before what follows the frame, and at the wrap back to the start.
TEST_F(CatalogKeyboard, EveryOtherWindowTabsInReadingOrder) {
  layouts::PreviewFields preview;
  layouts::LabelPositionFields position{.format = "Video Face", .sheet = "of 10"};
  std::int32_t choice = 1, from = 1, to = 1, page = 1, across = 1, down = 1;
  std::uint8_t thermometer = 0;
  const std::vector<rt::Layout> windows{layouts::customNamesLayout(),
                                        layouts::commentLayout(),
                                        layouts::songsLayout(),
                                        layouts::newFileOpenedLayout(),
                                        layouts::pressAddLayout(),
                                        layouts::aboutLayout("Maker", "https://example.org"),
                                        layouts::customOptionsLayout(),
                                        layouts::labelPositionLayout(position, 20),
                                        layouts::printPageLayout(choice, from, to),
                                        layouts::previewLayout(preview),
                                        layouts::jumpLayout(page, 9),
                                        layouts::selectDisplayLayout(across, down),
                                        layouts::reportProgressLayout(thermometer)};
  for (const rt::Layout& layout : windows) {
    SCOPED_TRACE(layout.caption.toStdString());
    rt::Window w(layout);
    w.open();
    activate(w);
    std::map<int, QRect> at;
    std::set<int> reachable, radios;
    std::vector<QRect> frames;
    for (const rt::Control& c : layout.controls) {
      if (c.kind == rt::Kind::Radio) radios.insert(c.number);
      if ((c.kind == rt::Kind::Group || c.kind == rt::Kind::Panel || c.kind == rt::Kind::Option) &&
          w.widget(c.number))
        frames.push_back(w.widget(c.number)->geometry());
    }
    for (QWidget* c : w.widget()->findChildren<QWidget*>()) {
      const int n = controlOf(c);
      if (n == 0 || c != w.widget(n)) continue;
      at[n] = c->geometry();
      if (c->isEnabled() && c->isVisible() && (c->focusPolicy() & Qt::TabFocus) && !radios.count(n))
        reachable.insert(n);
    }
    if (reachable.empty()) {
      w.close();
      continue;
    }
    QWidget* first = w.widget(*reachable.begin());
    first->setFocus(Qt::TabFocusReason);
    std::vector<int> visited{controlOf(QApplication::focusWidget())};
    std::vector<int> unfit;
    for (int i = 0; i < 100; ++i) {
      QWidget* focus = QApplication::focusWidget();
      if (!focus) break;
      if (!focus->isEnabled() || !focus->isVisible()) unfit.push_back(controlOf(focus));
      QTest::keyClick(focus, Qt::Key_Tab);
      const int now = controlOf(QApplication::focusWidget());
      if (now == visited.front()) break;
      visited.push_back(now);
    }
    EXPECT_TRUE(unfit.empty());
    std::set<int> stops;
    for (int n : visited)
      if (!radios.count(n)) stops.insert(n);
    EXPECT_EQ(stops, reachable);
    const auto frameOf = [&frames](const QRect& r) {
      for (const QRect& f : frames)
        if (f.adjusted(-1, -1, 1, 1).contains(r)) return f;
      return r;
    };
    int backwards = 0;
    for (std::size_t i = 1; i <= visited.size(); ++i) {
      const QRect a = at[visited[i - 1]], b = at[visited[i % visited.size()]];
      const QRect fa = frameOf(a), fb = frameOf(b);
      const bool ok = fa == fb ? downOrRight(a, b) : downOrRight(fa, fb);
      if (!ok) ++backwards;
    }
    EXPECT_LE(backwards, 1);  // the wrap
    w.close();
  }
}

}  // namespace
