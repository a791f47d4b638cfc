// reelcab export and import: the command-line face of the conversions, run as built.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "support/reelcab_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using csvtest::fileBytes;

namespace {

// Runs the built reelcab program on files in a temporary folder and judges it by its exit code,
// its printed text and the files it leaves. The fixture's run joins both output streams into one
// Result, and each test chains such runs, the export reading the catalogue that the import before
// it made.
struct Result {
  int exit = -1;
  std::string output;  // standard output and error together
};

class ReelcabCsv : public ::testing::Test {
protected:
  void SetUp() override {
    const char* build = std::getenv("REEL_BUILD_DIR");
    // Without the variable the tests are skipped, not failed.
    if (build == nullptr) GTEST_SKIP() << "REEL_BUILD_DIR names the build directory (set by ctest)";
    ASSERT_TRUE(fs::exists(testsupport::reelcabBinary())) << testsupport::reelcabBinary();
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }

  Result run(const std::vector<std::string>& args) {
    // The option turns off only the leak check of a program built with AddressSanitizer; its other
    // checks stay on.
    const testsupport::ReelcabResult r =
      testsupport::runReelcab(args, {}, {"ASAN_OPTIONS=detect_leaks=0"});
    return Result{r.exit, r.out + r.err};
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  testsupport::TempFolder folder_{"reel_cabcsv_"};
  fs::path dir_;
};

}  // namespace

TEST_F(ReelcabCsv, ImportThenExportGivesBackTheSameFile) {
  const std::string example = std::string(REEL_SOURCE_DIR) + "/data/example.csv";
  // The dot in the folder's name is deliberate: a default target made by cutting at the wrong dot
  // would land in my.CSV, which is checked below.
  fs::create_directories(dir_ / "my.dir");
  fs::copy_file(example, path("my.dir/films.csv"));

  Result r = run({"import", path("my.dir/films.csv")});
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_NE(r.output.find("150 records written to " + path("my.dir/films.FLM")), std::string::npos)
    << r.output;

  r = run({"export", path("my.dir/films.FLM")});  // the target beside it
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_EQ(fileBytes(path("my.dir/films.CSV")), fileBytes(example));
  EXPECT_FALSE(fs::exists(path("my.CSV")));

  r = run({"export", path("my.dir/films.FLM"), path("other.txt")});  // named by the caller
  ASSERT_EQ(r.exit, 0) << r.output;
  EXPECT_EQ(fileBytes(path("other.txt")), fileBytes(example));

  r = run({"check", path("my.dir/films.FLM")});
  EXPECT_EQ(r.exit, 0) << r.output;
}

TEST_F(ReelcabCsv, FailuresNameTheErrorAndExitNonZero) {
  Result r = run({"import", path("missing.csv")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.output.find("File Not Found (2)"), std::string::npos) << r.output;
  // A failed import must not leave an empty catalogue behind.
  EXPECT_FALSE(fs::exists(path("missing.FLM")));

  r = run({"export", path("missing.FLM")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.output.find("(2)"), std::string::npos) << r.output;

  // A wrong number of arguments exits with 2, apart from the 1 of a conversion that failed.
  r = run({"export"});
  EXPECT_EQ(r.exit, 2) << r.output;
  r = run({"import", "a", "b", "c"});
  EXPECT_EQ(r.exit, 2) << r.output;
}
