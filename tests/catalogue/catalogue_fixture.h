#pragma once
// A catalogue window on a real catalogue file in a temporary folder, driven through the
// responder: the file is made with the given entries, the window started and the file opened in
// it; run() then plays the scripted steps through the window's own event loop. After a scenario,
// check() runs the command-line tool's verifier over the file.

#include "catalogue/catalog_window.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "frame/settings.h"
#include "runtime/responder.h"

#include <QDir>
#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cattest {

using catalogue::CatalogWindow;
using W = CatalogWindow;

struct Entry {
  std::string title;
  std::string category;
  std::string star1;
  std::string star2;
  std::string cast;
};

inline frame::MovRecord recordOf(const Entry& e) {
  frame::MovRecord r;
  r.TITLE = e.title;
  r.CATEGORY = e.category;
  r.STAR1 = e.star1;
  r.STAR2 = e.star2;
  r.CAST = e.cast;
  r.CREATEDDATE = 80000;
  r.CREATEDTIME = 100;
  r.CHANGED = r.CREATED;
  frame::buildKeys(r);
  return r;
}

// One record of the file as stored.
struct Stored {
  std::uint32_t position;
  frame::MovRecord record;
};

class CatalogueFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    frame::resetProgramState();
    // The stars work file and any file the start-up makes go into the test's own folder.
    previousDirectory = QDir::currentPath();
    QDir::setCurrent(home.path());
    path = QDir(home.path()).filePath("Films.FLM").toStdString();
  }
  void TearDown() override {
    if (window) window->CLOSEDOWN();
    window.reset();
    user.reset();
    frame::closeFiles();
    frame::resetProgramState();
    QDir::setCurrent(previousDirectory);
  }

  // Makes the catalogue file: its header record, then the entries in order.
  void makeFile(const std::vector<Entry>& entries) {
    frame::REELCABINETFILE = path;
    store::TableHandle& f = frame::REELCABINET;
    ASSERT_EQ(f.create(), 0);
    ASSERT_EQ(f.open(), 0);
    frame::MOV.clear();
    frame::MOV.CREATEDDATE = 80000;
    ASSERT_EQ(f.add(), 0);
    for (const Entry& e : entries) {
      frame::MOV = recordOf(e);
      ASSERT_EQ(f.add(), 0);
    }
    ASSERT_EQ(f.close(), 0);
  }

  // The window started on the file (the one the settings name), showing its first entry.
  void start(const std::vector<Entry>& entries) {
    makeFile(entries);
    startWindow();
  }
  void startWindow() {
    frame::writeCurrentFile(path);
    user = std::make_unique<rt::Responder>();
    user->timer();  // the splash window closes itself
    window = std::make_unique<CatalogWindow>();
    window->STARTUP();
    ASSERT_EQ(frame::REELCABINETFILE, path);
    user->clear();
  }

  // Plays the steps given to the responder, then leaves the event loop with the window open.
  void run() {
    user->press(W::FILEEXIT);
    window->TAKEEVENTS();
    EXPECT_TRUE(user->scriptDone());
  }

  // Every record of the file after the header, in physical order.
  std::vector<Stored> records() {
    std::vector<Stored> out;
    store::TableHandle& f = frame::REELCABINET;
    const frame::MovRecord saved = frame::MOV;
    f.set();
    if (f.next() == 0)
      while (f.next() == 0) out.push_back({f.pointer(), frame::MOV});
    frame::MOV = saved;
    return out;
  }
  // The titles of the live entries, sorted.
  std::multiset<std::string> liveTitles() {
    std::multiset<std::string> titles;
    for (const Stored& s : records())
      if (s.record.DELETED == 0 && !s.record.TITLE.blank()) titles.insert(s.record.TITLE.str());
    return titles;
  }
  // The title keys of the rows of the list shown, in order.
  std::vector<std::string> shownRows() {
    std::vector<std::string> rows;
    for (std::size_t r = 1; r <= frame::ACTQUEUE->records(); ++r)
      rows.emplace_back(frame::ACT.shownKey(r));
    return rows;
  }
  std::string shownTitle() { return frame::MOV.TITLE.str(); }

  // `reelcab check` on the file, the window's hold on it released first. Returns its output
  // when it fails.
  std::string check() {
    frame::REELCABINET.close();
    const std::filesystem::path tool =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
      "reelcab" / "reelcab";
    const std::string command = tool.string() + " check '" + path + "' 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "cannot run " + command;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p) != nullptr) output += buffer;
    const int status = pclose(p);
    frame::REELCABINET.open();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : output;
  }

  testsupport::QtTempFolder home;
  QString previousDirectory;
  std::string path;
  std::unique_ptr<rt::Responder> user;
  std::unique_ptr<CatalogWindow> window;
};

}  // namespace cattest
