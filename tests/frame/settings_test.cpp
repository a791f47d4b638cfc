/*
 * Checks how settings are written to and read from INI files, which folders are used, and how
 * captions and the current file name pass through them. The fixture points XDG_CONFIG_HOME and
 * XDG_DATA_HOME at a temporary folder, so the user's own settings stay untouched, and puts
 * environment, working directory and program state back afterwards. Tests prepare raw file text
 * with write(), call PUTINI(), GETINI() or the functions for captions and file name, and compare
 * the file's bytes through read().
 */
#include "frame/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/program_state.h"
#include "support/temp_folder.h"

namespace frame {
namespace {

namespace fs = std::filesystem;

// Points the settings and data folders at a fresh temporary folder for one test.
class SettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    root_ = folder_.path();
    // Must come before the setenv calls, or the temporary paths would be remembered as the
    // original values.
    remember("XDG_CONFIG_HOME", config_);
    remember("XDG_DATA_HOME", data_);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    cwd_ = fs::current_path();
    resetProgramState();
  }
  void TearDown() override {
    // Leaves the temporary folder before folder_ is destroyed; a test that calls enterDataFolder()
    // ends with its working directory inside it.
    fs::current_path(cwd_);
    restore("XDG_CONFIG_HOME", config_);
    restore("XDG_DATA_HOME", data_);
    resetProgramState();
  }

  fs::path folder() const { return root_ / "config" / "ReelCabinet"; }
  void write(const std::string& name, const std::string& content) {
    // Creates the folder on demand, so a test that never calls write() starts without one.
    fs::create_directories(folder());
    std::ofstream(folder() / name, std::ios::binary) << content;
  }
  std::string read(const std::string& name) {
    // Binary mode keeps line ends as they are, which the comparisons with "\r\n" rely on. A file
    // that cannot be opened reads as empty text.
    std::ifstream in(folder() / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempFolder folder_{"reel_settings_"};
  fs::path root_;
  fs::path cwd_;

private:
  static void remember(const char* name, std::optional<std::string>& slot) {
    // The slot stays empty for a variable that is not set, and restore() then unsets it instead of
    // leaving it as an empty string. The text is copied because a later setenv may invalidate the
    // pointer.
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      setenv(name, slot->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> config_, data_;
};

TEST_F(SettingsTest, ValuesComeBackExactlyAsWritten) {
  // Apart from the plain path, these are values that an INI reader might alter: quotes, equals
  // signs, leading blanks, comment and section marks, non-ASCII bytes and empty text.
  const std::string values[] = {
    "/home/me/Films, Old/Cat.FLM",
    "\"quoted\"",
    "'single'",
    "a=b=c",
    "   leading blanks",
    ";not a comment",
    "[not a section]",
    "caf\xE9 \x80 bytes",  // Windows-1252 bytes, stored as they are
    "",
  };
  int n = 0;
  for (const std::string& v : values) {
    const std::string key = "k" + std::to_string(++n);
    // All values are written before the first is read, so a value that upset the file's structure
    // would also spoil its neighbours.
    ASSERT_TRUE(PUTINI("Section", key, v, kSettingsFileName)) << v;
  }
  n = 0;
  for (const std::string& v : values) {
    const std::string key = "k" + std::to_string(++n);
    EXPECT_EQ(GETINI("Section", key, "<none>", kSettingsFileName), v) << key;
  }
}

TEST_F(SettingsTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(GETINI("ReelCabinetFile", "CurrentFile", "dflt", kSettingsFileName), "dflt");
  // The key exists under another section and the wanted section exists without the key, so a
  // search that ignores section borders would wrongly return "x".
  write("ReelCabinet.INI", "[Other]\nCurrentFile=x\n[ReelCabinetFile]\nOtherKey=y\n");
  EXPECT_EQ(GETINI("ReelCabinetFile", "CurrentFile", "dflt", kSettingsFileName), "dflt");
  EXPECT_EQ(GETINI("Nowhere", "CurrentFile", "", kSettingsFileName), "");
  EXPECT_EQ(GETINI("Other", "CurrentFile", "", kSettingsFileName), "x");
}

TEST_F(SettingsTest, FileSectionAndKeyNamesMatchWithoutRegardToCase) {
  write("reelcabinet.ini", "[FIELD1]\r\nF1=Film\r\n[ReelCabinetFile]\r\n  currentfile=A.FLM\r\n");
  // The carriage return is part of the line end and must not show up in the value.
  EXPECT_EQ(GETINI("field1", "f1", "", "ReelCabinet.INI"), "Film");
  EXPECT_EQ(GETINI("reelcabinetfile", "CurrentFile", "", "REELCABINET.ini"), "A.FLM");
  // Writing goes into the same file, replacing the key in place and keeping the line ends.
  ASSERT_TRUE(PUTINI("ReelCabinetFile", "CurrentFile", "B.FLM", "ReelCabinet.INI"));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder())) files.push_back(e.path().filename());
  // A single file in the folder proves that the write did not create a second one under the other
  // spelling.
  EXPECT_EQ(files, std::vector<std::string>{"reelcabinet.ini"});
  EXPECT_EQ(read("reelcabinet.ini"),
            "[FIELD1]\r\nF1=Film\r\n[ReelCabinetFile]\r\n  currentfile=B.FLM\r\n");
}

TEST_F(SettingsTest, NamesDifferingInCaseReachOneFileEvenWhenSeveralExist) {
  // Two files whose names differ only in case: every spelling of the name picks the same one,
  // so captions written under one spelling are read back under the other.
  write("reelcabinet.ini", "[field1]\nf1=Lower\n");
  write("ReelCabinet.INI", "[field1]\nf1=Upper\n");
  // Which of the two files is picked is left open; reading and writing just have to agree on it.
  EXPECT_EQ(settingsFilePath("reelcabinet.ini"), settingsFilePath("ReelCabinet.INI"));
  ASSERT_TRUE(PUTINI("field1", "f1", "Written", kSettingsFileName));
  EXPECT_EQ(GETINI("field1", "f1", "", "reelcabinet.ini"), "Written");
}

TEST_F(SettingsTest, WriteReplacesAddsKeysAndSectionsAndKeepsOtherLines) {
  write("ReelCabinet.INI",
        "; written by hand\n[field1]\nf1=Title\n\n[field2]\nf2=Category\nextra = kept \n");
  ASSERT_TRUE(PUTINI("field1", "f1", "Film", kSettingsFileName));
  ASSERT_TRUE(PUTINI("field2", "f3", "New", kSettingsFileName));
  ASSERT_TRUE(PUTINI("field9", "f9", "Shelf   ", kSettingsFileName));  // trailing blanks dropped
  ASSERT_TRUE(PUTINI("field1", "f1b", "Second", kSettingsFileName));
  // A new key goes behind the last entry of its section: f1b lands before the blank line that
  // separates the sections, and f3 after "extra". A new section goes to the end of the file.
  EXPECT_EQ(read("ReelCabinet.INI"),
            "; written by hand\n[field1]\nf1=Film\nf1b=Second\n\n[field2]\nf2=Category\n"
            "extra = kept \nf3=New\n[field9]\nf9=Shelf\n");
  // Blanks around the key are ignored and trailing blanks of the value are dropped, but the blank
  // after the equals sign belongs to the value.
  EXPECT_EQ(GETINI("field2", "extra", "", kSettingsFileName), " kept");
  EXPECT_EQ(GETINI("field9", "f9", "", kSettingsFileName), "Shelf");
}

TEST_F(SettingsTest, WriteCreatesFolderAndFileAndAFileWithoutFinalLineEnd) {
  ASSERT_FALSE(fs::exists(folder()));
  ASSERT_TRUE(PUTINI("ReelCabinetFile", "CurrentFile", "Example.FLM", kSettingsFileName));
  EXPECT_EQ(read("ReelCabinet.INI"), "[ReelCabinetFile]\nCurrentFile=Example.FLM\n");
  write("ReelCabinet.INI", "[a]\nx=1");
  // The last line has no line end yet and must get one first, or the file would read "x=1y=2".
  ASSERT_TRUE(PUTINI("a", "y", "2", kSettingsFileName));
  ASSERT_TRUE(PUTINI("b", "z", "3", kSettingsFileName));
  EXPECT_EQ(read("ReelCabinet.INI"), "[a]\nx=1\ny=2\n[b]\nz=3\n");
}

TEST_F(SettingsTest, ReadIsCutTo1024Bytes) {
  const std::string longValue(3000, 'v');
  ASSERT_TRUE(PUTINI("s", "k", longValue, kSettingsFileName));
  // The write accepts all 3000 bytes; the limit shows when the value is read.
  EXPECT_EQ(GETINI("s", "k", "", kSettingsFileName), std::string(1024, 'v'));
}

TEST_F(SettingsTest, LineBreaksCannotInjectEntries) {
  ASSERT_TRUE(PUTINI("ReelCabinetFile", "CurrentFile", "A.FLM", kSettingsFileName));
  // Written as given, this value would open a [field1] section of its own. It is refused as a
  // whole, not cut at the line break, so "A.FLM" survives.
  EXPECT_FALSE(
    PUTINI("ReelCabinetFile", "CurrentFile", "B.FLM\n[field1]\nf1=Evil", kSettingsFileName));
  // With an equals sign in its name the key would be read back as "Current" with the value
  // "File=x".
  EXPECT_FALSE(PUTINI("ReelCabinetFile", "Current=File", "x", kSettingsFileName));
  // A closing bracket would end the section header early.
  EXPECT_FALSE(PUTINI("Reel]Cabinet", "k", "x", kSettingsFileName));
  EXPECT_EQ(GETINI("ReelCabinetFile", "CurrentFile", "", kSettingsFileName), "A.FLM");
  EXPECT_EQ(GETINI("field1", "f1", "none", kSettingsFileName), "none");
}

TEST_F(SettingsTest, FailedWriteIsQuietAndLosesNothing) {
  // The settings folder's place is taken by a file: nothing can be written there.
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "ReelCabinet") << "not a folder";
  EXPECT_FALSE(PUTINI("s", "k", "v", kSettingsFileName));
  EXPECT_EQ(GETINI("s", "k", "dflt", kSettingsFileName), "dflt");
  writeCurrentFile("X.FLM");  // reports nothing, throws nothing
  EXPECT_EQ(readCurrentFile(), "");
}

TEST_F(SettingsTest, FoldersFollowTheEnvironment) {
  EXPECT_EQ(settingsFolder(), root_ / "config" / "ReelCabinet");
  EXPECT_EQ(dataFolder(), root_ / "data" / "ReelCabinet");
  // A relative value is ignored: the default under the home folder is used.
  const char* home = std::getenv("HOME");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  // Without HOME there is no expected folder to compare with, so the check is skipped.
  if (home) { EXPECT_EQ(settingsFolder(), fs::path(home) / ".config" / "ReelCabinet"); }
  unsetenv("XDG_DATA_HOME");
  if (home) { EXPECT_EQ(dataFolder(), fs::path(home) / ".local/share" / "ReelCabinet"); }
  // A name with a folder is used as given.
  EXPECT_EQ(settingsFilePath((root_ / "own.ini").string()), root_ / "own.ini");
}

TEST_F(SettingsTest, EnteringTheDataFolderCreatesItAndMakesItCurrent) {
  ASSERT_FALSE(fs::exists(root_ / "data"));
  EXPECT_TRUE(enterDataFolder().ok());
  // canonical() resolves symbolic links, as the system does when it reports the current folder;
  // the plain path could differ if the temporary folder is reached through a link.
  EXPECT_EQ(fs::current_path(), fs::canonical(root_ / "data" / "ReelCabinet"));
  // Relative names now land there.
  std::ofstream("Star.tmp") << "x";
  EXPECT_TRUE(fs::exists(root_ / "data" / "ReelCabinet" / "Star.tmp"));
  // A folder that cannot be made is reported, not thrown.
  std::ofstream(root_ / "blocker") << "file";
  // The base is now a regular file, so no folder can be made beneath it.
  setenv("XDG_DATA_HOME", (root_ / "blocker").c_str(), 1);
  const store::Status refused = enterDataFolder();
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.osError, 0) << refused.describe();  // the system's reason is kept
}

TEST_F(SettingsTest, CaptionsLoadWithDefaultsAndCuts) {
  // No settings file: every caption is its default.
  loadFieldCaptions();
  for (int n = 1; n <= 18; ++n) EXPECT_TRUE(FIELD(n) == DEF(n).view()) << n;

  write(
    "ReelCabinet.INI",
    "[field1]\nf1=Film\n[field2]\nf2=\n[field3]\nf3=   \n[field10]\nf10=Copyright Date Of Issue\n"
    "[field17]\nf17=Very long caption\n");
  loadFieldCaptions();
  // Read with trimmed() because the caption is padded; the cut captions below are compared with
  // view() to show their full width.
  EXPECT_EQ(FIELD1.trimmed(), "Film");
  EXPECT_EQ(FIELD2.trimmed(), "Category");       // empty: default
  EXPECT_EQ(FIELD3.trimmed(), "Star1");          // blank: default
  EXPECT_EQ(FIELD10.view(), "Copyright Date ");  // cut to 15
  EXPECT_EQ(FIELD17.view(), "Very long");        // cut to 9
  // The file exists but has no field18 section, which gives the default just as a missing file
  // does.
  EXPECT_EQ(FIELD18.trimmed(), "Custom2");
}

TEST_F(SettingsTest, CaptionsRoundTripAndABlankOneReturnsAsDefault) {
  loadFieldCaptions();
  FIELD17 = "Format";
  FIELD5.clear();
  FIELD10 = "Released on";
  saveFieldCaptions();
  // The cleared caption is saved as an empty value, not as its default text; the default is put in
  // when captions are loaded.
  EXPECT_NE(read("ReelCabinet.INI").find("[field5]\nf5=\n"), std::string::npos);
  // Discards the captions in memory, so the values checked below come from the file.
  resetProgramState();
  loadFieldCaptions();
  EXPECT_EQ(FIELD17.trimmed(), "Format");
  EXPECT_EQ(FIELD5.trimmed(), "Star3");
  EXPECT_EQ(FIELD10.trimmed(), "Released on");
  EXPECT_EQ(FIELD1.trimmed(), "Title");
}

TEST_F(SettingsTest, CurrentFileIsStoredWithoutTrailingBlanks) {
  EXPECT_EQ(readCurrentFile(), "");
  REELCABINETFILE = "My Films.FLM";
  // view() passes the name with its padding, so dropping the trailing blanks is left to the write.
  writeCurrentFile(REELCABINETFILE.view());
  EXPECT_EQ(read("ReelCabinet.INI"), "[ReelCabinetFile]\nCurrentFile=My Films.FLM\n");
  EXPECT_EQ(readCurrentFile(), "My Films.FLM");
}

}  // namespace
}  // namespace frame
