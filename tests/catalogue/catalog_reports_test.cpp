// The Reports menu of the catalogue window over the example catalogue: every fixed report's item
// is on, a report runs through its progress window, page range and preview and the window
// reopens its catalogue afterwards; the stars report rebuilds the stars file before and removes
// it after; a renamed caption shows in the menu and in the printed header and legend.

#include "catalogue/catalog_window.h"
#include "example_catalogue_fixture.h"
#include "program/startup.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "layouts/catalog_layout.h"
#include "layouts/report_windows.h"
#include "reports/report_run_fixture.h"
#include "support/pdf_reader.h"
#include "runtime/responder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include "support/qt_temp_folder.h"
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using catalogue::CatalogWindow;
using W = CatalogWindow;

class CatalogReportsTest : public cattest::ExampleCatalogueTest {
protected:
  // Chooses the menu item and lets the window take that one event.
  static void choose(CatalogWindow& window, int item) {
    window.window.post(rt::Event::Accepted, item);
    window.window.post(rt::Event::Accepted, W::FILEEXIT);
    window.TAKEEVENTS();
  }
};

TEST_F(CatalogReportsTest, EveryFixedReportsItemIsOn) {
  withWindow([](CatalogWindow& w, rt::Responder&) {
    for (int item = W::REPORTTITLELIST; item <= W::REPORTBYDATELENT; ++item) {
      const QAction* action = w.window.widget()->findChild<QAction*>(QStringLiteral("c%1").arg(item));
      ASSERT_NE(action, nullptr) << item;
      EXPECT_TRUE(action->isEnabled()) << item;
    }
  });
}

// The value report printed from its preview into a file: its windows in their order, then the
// catalogue reopened with its entries listed again.
TEST_F(CatalogReportsTest, AReportRunsThroughItsWindowsAndTheCatalogueIsReopened) {
  withWindow([this](CatalogWindow& w, rt::Responder& user) {
    const frame::LONG entries = frame::TOTALENTRIES;
    ASSERT_GT(entries, 0);
    reports::testing::RunScript script;
    script.preview.push_back([](rt::Window& preview) {
      preview.press(layouts::PreviewControls::PRINT);
    });
    const QString pdf = QDir(home.path()).filePath("value.pdf");
    user.answerPrint(pdf);
    script.install(user);
    choose(w, W::REPORTBYVALUE);
    for (const char* caption : {"Choose Pages to Print", "Report Preview"})
      EXPECT_TRUE(script.seen.contains(caption)) << caption;
    EXPECT_EQ(script.seen.back(), "Report Preview");
    EXPECT_EQ(frame::GLOBALRESPONSE, 1);
    EXPECT_TRUE(frame::REELCABINET.isOpen());
    EXPECT_EQ(frame::REELCABINET.USED, 0);
    EXPECT_EQ(frame::TOTALENTRIES, entries);
    const QString text = test_support::pdfWordsPerPage(pdf).back().join(' ');
    EXPECT_TRUE(text.contains("Total Value of Collection:"));
  });
}

TEST_F(CatalogReportsTest, CancelledFromTheProgressWindowNothingIsPrintedOrPreviewed) {
  withWindow([](CatalogWindow& w, rt::Responder& user) {
    // Cancel clicked in the progress window once printing has begun (the page range chosen).
    reports::testing::RunScript script;
    bool clicked = false;
    script.range.push_back([&clicked](rt::Window& range) {
      range.press(layouts::PrintPageControls::OK);
      QTimer::singleShot(0, [&clicked] {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->isVisible() && top->windowTitle() == QLatin1String("Generating Report"))
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
              if (button->text() == QLatin1String("Cancel")) {
                button->click();
                clicked = true;
              }
      });
    });
    script.install(user);
    choose(w, W::REPORTBYVALUE);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(script.seen.contains("Report Preview"));
    EXPECT_EQ(frame::GLOBALRESPONSE, 2);
    EXPECT_TRUE(frame::REELCABINET.isOpen());
    EXPECT_TRUE(user.shown(rt::Shown::What::Print).empty());
  });
}

// The stars report: the stars file is filled for the report and gone after it; the reopening
// ends the rebuild's transaction.
TEST_F(CatalogReportsTest, TheStarsReportRebuildsTheStarsFileAndRemovesItAfter) {
  withWindow([this](CatalogWindow& w, rt::Responder& user) {
    reports::testing::RunScript script;
    script.preview.push_back([](rt::Window& preview) {
      preview.press(layouts::PreviewControls::PRINT);
    });
    const QString pdf = QDir(home.path()).filePath("stars.pdf");
    user.answerPrint(pdf);
    script.install(user);
    choose(w, W::REPORTBYSTARS);
    EXPECT_TRUE(script.seen.contains("Report Preview"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("Star.tmp")));
    EXPECT_FALSE(store::transactionActive());
    const auto pages = test_support::pdfWordsPerPage(pdf);
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages[0].contains("Star"));
    EXPECT_TRUE(pages[0].contains("Aaron"));  // the example's first star, Aaron Eckhart
  });
}

// A caption renamed in the settings: the menu item, the report caption in the header and the
// legend caption of the printed report all read it.
TEST_F(CatalogReportsTest, ARenamedCaptionShowsInTheMenuTheHeaderAndTheLegend) {
  writeSettings("[field9]\r\nf9=Shelf\r\n");
  withWindow([this](CatalogWindow& w, rt::Responder& user) {
    const QAction* item =
      w.window.widget()->findChild<QAction*>(QStringLiteral("c%1").arg(W::REPORTBYLOCATION));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Print Sorted by Shelf - Short Report");
    reports::testing::RunScript script;
    script.preview.push_back([](rt::Window& preview) {
      preview.press(layouts::PreviewControls::PRINT);
    });
    const QString pdf = QDir(home.path()).filePath("shelf.pdf");
    user.answerPrint(pdf);
    script.install(user);
    choose(w, W::REPORTBYLOCATION);
    // In the header band (above the detail area at 2 inches): the report caption and the
    // legend's caption; the entries' own "Shelf A1" ... lie below.
    int inHeader = 0, location = 0;
    for (const auto& word : test_support::pdfWords(pdf)) {
      if (word.page == 1 && word.text == "Shelf" && word.yMax < 2000 * 72.0 / 1000) ++inHeader;
      if (word.text == "Location") ++location;
    }
    EXPECT_EQ(inHeader, 2);
    EXPECT_EQ(location, 0);
  });
}

}  // namespace
