#pragma once
// The catalogue window as at a first start of the program: every test has its own empty
// settings and data folders, works in the data folder (the stars file and the catalogue files go
// there) and finds the example catalogue in it. The environment and the working folder are put
// back afterwards.

#include "catalogue/catalog_window.h"
#include "frame/program_state.h"
#include "layouts/catalog_layout.h"
#include "program/startup.h"
#include "runtime/responder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace cattest {

// A first start: its own empty settings and data folders, the program working in the data folder.
class FirstStartTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
      saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toUtf8());
    data = QDir(home.path()).filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    previousDirectory = QDir::currentPath();
    QDir::setCurrent(data);
    frame::resetProgramState();
  }
  void TearDown() override {
    frame::resetProgramState();
    QDir::setCurrent(previousDirectory);
    for (const auto& [name, value] : saved) {
      if (value)
        qputenv(name, *value);
      else
        qunsetenv(name);
    }
  }

  testsupport::QtTempFolder home;
  QString data;  // the data folder, also the working folder
  QString previousDirectory;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

// The first start with the example catalogue in the data folder.
class ExampleCatalogueTest : public FirstStartTest {
protected:
  void SetUp() override {
    FirstStartTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program::installExampleCatalogue(QDir::currentPath()));
  }

  // Writes the settings file with the given "[section]" / "key=value" lines.
  void writeSettings(const QString& text) {
    const QString folder = QDir(home.path()).filePath("config/ReelCabinet");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath("ReelCabinet.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  // The window after its start-up (the splash window closed by its timer); `use` runs on it,
  // then it closes.
  void withWindow(const std::function<void(catalogue::CatalogWindow&, rt::Responder&)>& use,
                  rt::Layout layout = layouts::catalogLayout()) {
    rt::Responder user;
    user.timer();
    catalogue::CatalogWindow window(std::move(layout));
    window.STARTUP();
    ASSERT_TRUE(user.scriptDone());
    use(window, user);
    window.CLOSEDOWN();
  }
};

}  // namespace cattest
