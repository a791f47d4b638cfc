// The Labels menu and the custom report of the catalogue window over the example catalogue: a
// label sheet prints from its item and the catalogue is reopened after it; "Custom Report"
// prints from its dialog and the catalogue is reopened, unless the dialog was cancelled.

#include "catalogue/catalog_window.h"
#include "example_catalogue_fixture.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "layouts/catalog_layout.h"
#include "layouts/custom_layouts.h"
#include "layouts/report_windows.h"
#include "program/startup.h"
#include "reports/custom_report.h"
#include "reports/report_run_fixture.h"
#include "support/pdf_reader.h"
#include "runtime/responder.h"

#include <QDir>
#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

using catalogue::CatalogWindow;
using W = CatalogWindow;
using O = layouts::CustomOptionsControls;

class CatalogLabelsTest : public cattest::ExampleCatalogueTest {
protected:
  // The window after its start-up: the item chosen, the window's answer to it taken, closed.
  void choose(int item, const std::function<void(rt::Responder&)>& script) {
    withWindow([&](CatalogWindow& window, rt::Responder& user) {
      entries = frame::TOTALENTRIES;
      frame::TOTALENTRIES = -1;  // set again only by a reopening of the catalogue
      script(user);
      window.window.post(rt::Event::Accepted, item);
      window.window.post(rt::Event::Accepted, W::FILEEXIT);
      window.TAKEEVENTS();
      messages = user.shown(rt::Shown::What::Message).size();
    });
  }

  QString pdf(const char* name) const { return QDir(home.path()).filePath(name); }

  frame::LONG entries = 0;
  std::size_t messages = 0;
  reports::testing::RunScript script;
};

TEST_F(CatalogLabelsTest, ALabelItemPrintsItsSheetsAndTheCatalogueIsReopened) {
  choose(W::LABELADDRESS, [this](rt::Responder& user) {
    script.preview.push_back([](rt::Window& p) { p.press(layouts::PreviewControls::PRINT); });
    user.answerPrint(pdf("address.pdf"));
    script.install(user);
  });
  EXPECT_EQ(frame::TOTALENTRIES, entries);
  EXPECT_EQ(frame::TOTALENTRIES, 149);
  const auto pages = test_support::pdfWordsPerPage(pdf("address.pdf"));
  ASSERT_EQ(pages.size(), 5u) << "149 labels, 30 to a sheet";
  EXPECT_EQ(pages[0].mid(0, 3).join(' '), "12 Angry Men");
  EXPECT_EQ(messages, 0u);
}

TEST_F(CatalogLabelsTest, CustomReportPrintsFromItsDialogAndTheCatalogueIsReopened) {
  choose(W::CUSTOMREPORT, [this](rt::Responder& user) {
    user.step([](rt::Window& w) {
      EXPECT_EQ(w.caption(), "Set Custom Report Options");
      w.choose(O::check(1), 1);
      w.type(O::CUSTOMKEY, "Title");
      w.type(O::RANGELOW, "X");
      w.press(O::PRINT2);
    });
    script.preview.push_back([](rt::Window& p) { p.press(layouts::PreviewControls::PRINT); });
    user.answerPrint(pdf("custom.pdf"));
    script.install(user);
  });
  EXPECT_EQ(reports::CANCELPRINT, 0);
  EXPECT_EQ(frame::TOTALENTRIES, entries) << "reopened after printing";
  const auto pages = test_support::pdfWordsPerPage(pdf("custom.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].contains("Yojimbo")) << pages[0].join(' ').toStdString();
  EXPECT_FALSE(pages[0].contains("Casablanca"));
}

TEST_F(CatalogLabelsTest, CustomReportCancelledLeavesTheViewAsItWas) {
  choose(W::CUSTOMREPORT, [](rt::Responder& user) { user.press(O::CANCEL); });
  EXPECT_EQ(reports::CANCELPRINT, 1);
  EXPECT_EQ(frame::TOTALENTRIES, -1) << "no reopening after Cancel";
}

}  // namespace
