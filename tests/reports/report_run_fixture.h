#pragma once
// What the run and preview tests share: a catalogue file of numbered entries made with the
// engine, a small report procedure over it (three details to a page, a footer with the page
// number), and a script that answers each window of a run by its caption. The PDFs are read
// back with support/pdf_reader.h.

#include "catalogue_file.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "layouts/report_windows.h"
#include "reports/report_run.h"
#include "runtime/bind.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include "support/qt_temp_folder.h"
#include <QWidget>

#include <deque>
#include <set>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace reports::testing {

// A catalogue file in a folder of its own, named by REELCABINETFILE.
class CatalogueFile : public ::testing::Test {
protected:
  void SetUp() override {
    frame::resetProgramState();
    ASSERT_TRUE(folder.isValid());
    frame::REELCABINETFILE = folder.filePath("Report.FLM").toStdString();
  }
  void TearDown() override { frame::resetProgramState(); }

  // The header record and `titles` as live entries; `deleted` ones are marked deleted.
  void makeCatalogue(const std::vector<std::string>& titles, const std::vector<std::string>& deleted = {}) {
    std::vector<std::pair<std::string, bool>> entries;  // title, deleted
    for (const auto& t : titles) entries.emplace_back(t, false);
    for (const auto& t : deleted) entries.emplace_back(t, true);
    writeCatalogue<std::pair<std::string, bool>>(entries, [](const std::pair<std::string, bool>& e) {
      frame::MOV.TITLE = e.first;
      frame::MOV.DELETED = e.second ? 1 : 0;
    });
    ASSERT_EQ(frame::REELCABINET.close(), 0);
  }
  // Entries "Film 001" ... in title order.
  void makeNumbered(int count) {
    std::vector<std::string> titles;
    for (int i = 1; i <= count; ++i) titles.push_back(numbered(i));
    makeCatalogue(titles);
  }
  static std::string numbered(int i) {
    std::string n = std::to_string(i);
    return "Film " + std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
  }

  testsupport::QtTempFolder folder;
};

// Three details to a page: the title, and the page number in the footer.
inline rt::ReportLayout numberedLayout() {
  rt::ReportLayout l;
  l.name = "TESTREPORT";
  l.bands = {
    rt::Band{.kind = rt::BandKind::Detail,
             .number = 1,
             .at = {0, 0, 6000, 2600},
             .controls = {rt::ReportControl{.at = {100, 100, 4000, 208},
                                            .font = {"Arial", 10},
                                            .characters = 45,
                                            .use = rt::bind(frame::MOV.TITLE)}}},
    rt::Band{.kind = rt::BandKind::Footer,
             .at = {1000, 10005, 6000, 167},
             .controls = {rt::ReportControl{.text = "Page ",
                                            .at = {5000, 10},
                                            .font = {"Arial", 9},
                                            .source = rt::Source::PageNumber}}}};
  return l;
}

inline ReportProcedure numberedProcedure() {
  return ReportProcedure{.name = "TESTREPORT",
                         .layout = numberedLayout,
                         .key = "MOV:TITLEKEYKEY",
                         .filter = "MOV:Deleted = 0"};
}

// Every control of the preview, its dialogs and the run's windows can be named by a screen reader.
inline void expectNamed(rt::Window& w, int first, int last) {
  // Menus and their items are named by their texts, which the menu bar reads out.
  std::set<int> menus;
  for (const rt::Control& c : w.layout().controls)
    if (c.kind == rt::Kind::Menu || c.kind == rt::Kind::Item) menus.insert(c.number);
  for (int n = first; n <= last; ++n) {
    if (!w.exists(n) || menus.count(n)) continue;
    QWidget* widget = w.widget(n);
    if (!widget || widget == w.widget(0)) continue;
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << w.caption().toStdString() << " control " << n;
  }
}

// Answers the windows of a run by their captions: each wait of a window runs the next action
// queued for it (none: the range dialog prints all pages, the preview exits, the progress
// window waits for its timer). Every caption is recorded in the order the windows first waited.
struct RunScript {
  std::deque<std::function<void(rt::Window&)>> range, preview, progress;
  QStringList seen;
  std::vector<std::int64_t> progressValues;  // the bar's value at each wait of the progress window
  QStringList progressTexts;                  // and the percentage text

  void install(rt::Responder& user) {
    user.step([this, &user](rt::Window& w) {
      const QString caption = w.caption();
      if (seen.isEmpty() || seen.back() != caption) seen << caption;
      auto next = [&w](std::deque<std::function<void(rt::Window&)>>& queue, auto otherwise) {
        if (queue.empty()) {
          otherwise();
          return;
        }
        auto action = std::move(queue.front());
        queue.pop_front();
        action(w);
      };
      if (caption == QLatin1String("Choose Pages to Print")) {
        next(range, [&] { w.press(layouts::PrintPageControls::OK); });
      } else if (caption == QLatin1String("Report Preview")) {
        next(preview, [&] { w.press(layouts::PreviewControls::EXIT); });
      } else if (caption == QLatin1String("Generating Report")) {
        using P = layouts::ProgressControls;
        const std::int64_t value = w.value(P::PROGRESS_THERMOMETER);
        if (progressValues.empty() || progressValues.back() != value) {
          progressValues.push_back(value);
          progressTexts << w.text(P::PROGRESS_PCTTEXT);
        }
        next(progress, [] {});
      } else {
        w.post(rt::Event::CloseWindow);
      }
      install(user);
    });
  }
};

}  // namespace reports::testing
