// The program's start-up: the example catalogue copied into the data folder once; a catalogue
// named on the command line.

#include "program/startup.h"
#include "frame/records.h"
#include "frame/settings.h"
#include "runtime/responder.h"
#include "store/table_handle.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <QDir>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder of its own. Derived fixtures reach it through path, since the
// members are private.
class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }
  // Joins names and creates nothing: the "data" folder of the first test is made by
  // installExampleCatalogue itself.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
  testsupport::TempFolder folder_{"reel_startup_"};
  fs::path dir_;
};

TEST_F(Startup, ExampleCatalogueIsCopiedIntoTheDataFolderOnce) {
  const QString folder = QString::fromStdString(path("data"));
  ASSERT_TRUE(program::installExampleCatalogue(folder));
  const std::string installed = path("data/Example.FLM");
  ASSERT_TRUE(fs::exists(installed));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(installed)).isWritable());
  {
    static const store::TableDescription description = frame::catalogueTableDescription("MOV");
    frame::MovRecord r;
    // The handle lives in this block alone, so it is gone before the file is overwritten below.
    // Each next fills r.
    store::TableHandle h(description, &r, installed);
    ASSERT_EQ(h.open(), 0);  // read and write: the program opens it so
    // The count includes the header record that next returns first.
    EXPECT_EQ(h.records(), 150u);
    h.set();
    ASSERT_EQ(h.next(), 0);
    EXPECT_TRUE(r.TITLE.blank());  // the header record first
    ASSERT_EQ(h.next(), 0);
    EXPECT_EQ(r.TITLE.str(), "Casablanca");
  }
  // An existing file is the collector's: never replaced.
  std::ofstream(installed, std::ios::trunc) << "mine";
  // The temporary stream above is closed at the end of its statement, so the four bytes of "mine"
  // are on disk by now. Finding a file already there still counts as success.
  EXPECT_TRUE(program::installExampleCatalogue(folder));
  EXPECT_EQ(fs::file_size(installed), 4u);
}

// The settings of a test live in its own folder, and the data folder is the current directory.
// The message start-up shows: the same words the system gives when the folder is made by hand.
TEST_F(Startup, ADataFolderThatCannotBeMadeIsNamedWithTheReason) {
  // A plain file stands where the parent folder should be, so no folder can be made below it.
  std::ofstream(path("blocker")) << "file";
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the text getenv points to; afterwards saved
  // is tested only for null.
  const std::string savedData = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", path("blocker").c_str(), 1);
  const store::Status failure = frame::enterDataFolder();
  // The expected reason comes from the system by trying the same folder, so the test does not
  // depend on the wording of one platform.
  std::error_code byHand;
  fs::create_directories(fs::path(path("blocker")) / "ReelCabinet", byHand);
  const std::string message = program::dataFolderMessage(failure);
  // The environment is put back before the assertions, because a failing ASSERT leaves the
  // function at once and would pass the changed variable on to later tests.
  if (saved)
    ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  ASSERT_FALSE(failure.ok());
  ASSERT_TRUE(byHand);
  EXPECT_EQ(message,
            "Cannot create the data folder " + path("blocker") + "/ReelCabinet: " + byHand.message());
}

// Points the settings and the current directory into the test's folder. Both belong to the whole
// process, so TearDown has to restore them.
class FileArgument : public Startup {
protected:
  void SetUp() override {
    Startup::SetUp();
    fs::create_directories(path("config"));
    fs::create_directories(path("data"));
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config) savedConfig_ = config;
    // Kept apart from the saved text, since a variable set to empty and one not set both leave
    // savedConfig_ empty but are restored differently.
    hadConfig_ = config != nullptr;
    ::setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    savedDir_ = QDir::currentPath();
    // The data folder has to exist by now, as a missing folder cannot become the current
    // directory.
    QDir::setCurrent(QString::fromStdString(path("data")));
  }
  void TearDown() override {
    QDir::setCurrent(savedDir_);
    if (hadConfig_)
      ::setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    Startup::TearDown();
  }

private:
  std::string savedConfig_;
  bool hadConfig_ = false;
  QString savedDir_;
};

// An earlier name is written first, so reading back the given one proves it was replaced. The test
// does not create the named file: the argument is taken without a message all the same.
TEST_F(FileArgument, TheNamedFileIsTheOneTheWindowOpensAndIsRemembered) {
  frame::writeCurrentFile("Example.FLM");
  rt::Responder user;
  const std::string given = path("elsewhere/Films.FLM");
  EXPECT_TRUE(program::takeFileArgument(QString::fromStdString(given)));
  EXPECT_EQ(frame::readCurrentFile(), given);
  EXPECT_TRUE(user.shown().empty());
}

TEST_F(FileArgument, ALongNameInsideTheDataFolderIsKeptRelativeToIt) {
  rt::Responder user;
  const std::string name = std::string(90, 'f') + ".FLM";
  // Makes sure the case is a real one: the full path passes 100 characters, while the name alone
  // has 94 and is what must be remembered.
  ASSERT_GT(path("data/" + name).size(), 100u);
  EXPECT_TRUE(program::takeFileArgument(QString::fromStdString(path("data/" + name))));
  EXPECT_EQ(frame::readCurrentFile(), name);
}

TEST_F(FileArgument, ANameNoCatalogueNameCanHoldIsSaidAndTheLastFileStays) {
  frame::writeCurrentFile("Example.FLM");
  struct Case {
    const char* why;
    std::string path;
  };
  // The second path has 125 characters and lies outside the data folder, so it cannot be shortened
  // to a relative name.
  const Case cases[] = {
    {"a character outside the code page", path("\xc5\x81\xc3\xb3d\xc5\xba.FLM")},
    {"longer than a name holds, outside the data folder", "/" + std::string(120, 'x') + ".FLM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new responder for each case starts with no messages, so exactly one must come from this
    // call.
    rt::Responder user;
    EXPECT_FALSE(program::takeFileArgument(QString::fromUtf8(c.path.c_str())));
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Can't Open ReelCabinet File");
    EXPECT_EQ(frame::readCurrentFile(), "Example.FLM");
  }
}

}  // namespace
