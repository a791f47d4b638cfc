#pragma once
// A catalogue file of given entries in a temporary folder, open in REELCABINET as the catalogue
// window holds it, with the settings folder moved into the same temporary folder.

#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/settings.h"

#include "support/qt_temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace reports {

class CatalogueFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    previousConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home_.filePath("config").toLocal8Bit());
    frame::resetProgramState();
    frame::loadFieldCaptions();  // the defaults: no settings file yet
    frame::REELCABINETFILE = home_.filePath("Films.FLM").toStdString();
    ASSERT_EQ(frame::REELCABINET.create(), 0);
    ASSERT_EQ(frame::REELCABINET.open(), 0);
    frame::MOV.clear();  // the header record
    ASSERT_EQ(frame::REELCABINET.add(), 0);
  }
  void TearDown() override {
    frame::resetProgramState();
    qputenv("XDG_CONFIG_HOME", previousConfig_);
  }

  // Adds an entry: the title and whatever `fill` sets; `deleted` marks it so.
  static void entry(const char* title, const std::function<void(frame::MovRecord&)>& fill = {},
                    bool deleted = false) {
    frame::MOV.clear();
    frame::MOV.TITLE = title;
    if (fill) fill(frame::MOV);
    frame::MOV.DELETED = deleted ? 1 : 0;
    frame::BUILDKEYS();
    ASSERT_EQ(frame::REELCABINET.add(), 0) << title;
  }

  QString path(const char* name) const { return home_.filePath(QString::fromLatin1(name)); }

private:
  testsupport::QtTempFolder home_;
  QByteArray previousConfig_;
};

}  // namespace reports
