// The program's start-up: the example catalogue copied into the data folder once.

#include "program/startup.h"
#include "frame/records.h"
#include "store/table_handle.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/reel_startup_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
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
    store::TableHandle h(description, &r, installed);
    ASSERT_EQ(h.open(), 0);  // read and write: the program opens it so
    EXPECT_EQ(h.records(), 150u);
    h.set();
    ASSERT_EQ(h.next(), 0);
    EXPECT_TRUE(r.TITLE.blank());  // the header record first
    ASSERT_EQ(h.next(), 0);
    EXPECT_EQ(r.TITLE.str(), "Casablanca");
  }
  // An existing file is the collector's: never replaced.
  std::ofstream(installed, std::ios::trunc) << "mine";
  EXPECT_TRUE(program::installExampleCatalogue(folder));
  EXPECT_EQ(fs::file_size(installed), 4u);
}

}  // namespace
