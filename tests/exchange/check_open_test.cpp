// The file open check, row by row of its failure table, on a scripted file (the engine never
// reports that keys must be rebuilt, and locks and failed creations are awkward to provoke), and
// on real catalogue files where the engine can show the case.

#include "exchange/check_open.h"
#include "warning_fixture.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace exchange {
namespace {

using rt::Button::No;
using rt::Button::Yes;
using testing::ProgramStopped;

// A file whose operations return scripted error numbers and that logs what was asked of it.
class ScriptedFile final : public CheckedFile {
public:
  std::deque<int> opens;  // results of the opens, in order (0 once the script is used up)
  // The error numbers given back by every create and build call; 0 means success.
  int createResult = 0;
  int buildResult = 0;
  store::Status extended;  // the whole outcome of a scripted 90
  // The calls in the order they were made. Comparing it whole catches a missing call, an extra one
  // and a wrong order alike.
  std::vector<std::string> log;

  store::Status open(std::uint8_t mode) override {
    // The mode is written in decimal, so the caller's 0x40 appears as "open 64" and 0x12 as "open
    // 18".
    log.push_back("open " + std::to_string(mode));
    return finish(next(opens));
  }
  store::Status create() override {
    log.push_back("create");
    return finish(createResult);
  }
  store::Status build() override {
    log.push_back("build");
    return finish(buildResult);
  }
  std::string send(std::string_view option) override {
    // Only logged; the empty reply has no influence on the rows.
    log.push_back("send " + std::string(option));
    return {};
  }
  // The trailing blanks are deliberate input: the expected messages use P, which has none, so
  // CHECKOPEN has to trim the name it shows.
  std::string name() const override { return "/data/films/Archive.FLM    "; }

private:
  // Takes the next scripted result off the queue. Once the queue is empty each further opening
  // succeeds, so an unexpected extra opening does not fail by itself but shows up in the log.
  static int next(std::deque<int>& q) {
    if (q.empty()) return 0;
    const int v = q.front();
    q.pop_front();
    return v;
  }
  // Code 90 stands for a file system error whose details do not fit in the number, so the prepared
  // status is returned whole; any other code, 0 included, is wrapped as it is.
  store::Status finish(int code) const { return code == 90 ? extended : store::Status::error(code); }
};

// One case of the table: what the file answers, what the caller passes, what the user presses, and
// the calls, boxes and ending expected. The rows name their members, and C++ requires those names
// in the order declared here; a member left out keeps its default, such as no boxes or a normal
// return.
struct Row {
  const char* name;
  std::deque<int> opens;
  int createResult = 0;
  int buildResult = 0;
  // Without a value the caller said nothing about creation, which is not the same as 0. For a
  // missing file, 0 ends with a File Creation Error, no value with a File Access Error and "Disk
  // Error".
  std::optional<std::uint8_t> overrideCreate;
  std::optional<std::uint8_t> overrideMode;
  // The buttons pressed in the question boxes, in order. The boxes that only report something need
  // no entry.
  std::vector<int> answers;
  std::vector<std::string> expectedLog;
  // Boxes shown, as "caption: text".
  std::vector<std::string> expectedBoxes;
  const char* stopText = nullptr;  // nullptr: CHECKOPEN returns
};

const std::string P = "/data/films/Archive.FLM";
const std::string kDiskError = "Halt: Disk Error";

// Builds the table. Without a mode from the caller the file is opened with 34. In the last row the
// first opening gives 32, so "Recover=10" is sent and the file opened again; that gives 46, the
// user answers Yes, the keys are built and the third opening gives 0. The log therefore holds
// three openings, each with the caller's mode 18, and the single box is the question.
std::vector<Row> rows() {
  return {
    {.name = "opens at once", .opens = {0}, .expectedLog = {"open 34"}},
    {.name = "already open here", .opens = {52}, .expectedLog = {"open 34"}},
    {.name = "locked, second opening succeeds",
     .opens = {32, 0},
     .expectedLog = {"open 34", "send Recover=10", "open 34"}},
    {.name = "locked, second opening fails",
     .opens = {32, 32},
     .expectedLog = {"open 34", "send Recover=10", "open 34"},
     .expectedBoxes = {"File Access Error: File (" + P +
                         ") could not be opened.  Error: File Is Already Locked (32).",
                       kDiskError},
     .stopText = "Disk Error"},
    {.name = "missing, created and opened",
     .opens = {2, 0},
     .overrideCreate = 1,
     .expectedLog = {"open 34", "create", "open 34"}},
    {.name = "missing, creation fails",
     .opens = {2},
     .createResult = 5,
     .overrideCreate = 1,
     .expectedLog = {"open 34", "create"},
     .expectedBoxes = {"File Creation Error: Error: (Access Denied (5)) creating " + P +
                         ".  Press OK to end this application.",
                       "Halt: File Creation Error!"},
     .stopText = "File Creation Error!"},
    {.name = "missing, created file cannot be opened",
     .opens = {2, 36},
     .overrideCreate = 1,
     .expectedLog = {"open 34", "create", "open 34"},
     .expectedBoxes = {"File Creation Error: Error: (Invalid Data File (36)) opening created "
                       "file:" +
                         P + ".  Press OK to end this application.",
                       "Halt: File Creation Error!"},
     .stopText = "File Creation Error!"},
    {.name = "missing, creation refused by the caller",
     .opens = {2},
     .overrideCreate = 0,
     .expectedLog = {"open 34"},
     .expectedBoxes = {"File Creation Error: Error: (File Not Found (2)) creating " + P +
                         ".  Press OK to end this application.",
                       "Halt: File Creation Error!"},
     .stopText = "File Creation Error!"},
    {.name = "missing, creation not mentioned",
     .opens = {2},
     .expectedLog = {"open 34"},
     .expectedBoxes = {"File Access Error: File (" + P +
                         ") could not be opened.  Error: File Not Found (2).",
                       kDiskError},
     .stopText = "Disk Error"},
    {.name = "record layout differs",
     .opens = {47},
     .overrideCreate = 1,
     .expectedLog = {"open 34"},
     .expectedBoxes = {"Invalid File: Error: (Invalid Record Declaration (47)) accessing " + P +
                         ".  Press OK to end this application.",
                       "Halt: Invalid File!"},
     .stopText = "Invalid File!"},
    {.name = "keys must be rebuilt, answered No",
     .opens = {46},
     .answers = {No},
     .expectedLog = {"open 34"},
     .expectedBoxes = {"Invalid Key: " + P +
                         " key file is invalid.  Do you want to rebuild the key?",
                       "Halt: Invalid Key!"},
     .stopText = "Invalid Key!"},
    {.name = "keys rebuilt and reopened",
     .opens = {46, 0},
     .answers = {Yes},
     .expectedLog = {"open 34", "build", "open 34"},
     .expectedBoxes = {"Invalid Key: " + P +
                       " key file is invalid.  Do you want to rebuild the key?"}},
    {.name = "keys rebuild fails",
     .opens = {46},
     .buildResult = 40,
     .answers = {Yes},
     .expectedLog = {"open 34", "build"},
     .expectedBoxes = {"Invalid Key: " + P +
                         " key file is invalid.  Do you want to rebuild the key?",
                       "Key Rebuild Error: Error: (Creates Duplicate Key (40)) repairing key for " +
                         P + ".  Press OK to end this application.",
                       "Halt: Error Rebuilding Key!"},
     .stopText = "Error Rebuilding Key!"},
    {.name = "keys rebuilt, reopening fails",
     .opens = {46, 5},
     .answers = {Yes},
     .expectedLog = {"open 34", "build", "open 34"},
     .expectedBoxes = {"Invalid Key: " + P +
                         " key file is invalid.  Do you want to rebuild the key?",
                       "File Access Error: File (" + P +
                         ") could not be opened.  Error: Access Denied (5).",
                       kDiskError},
     .stopText = "Disk Error"},
    {.name = "access denied",
     .opens = {5},
     .overrideCreate = 1,
     .expectedLog = {"open 34"},
     .expectedBoxes = {"File Access Error: File (" + P +
                         ") could not be opened.  Error: Access Denied (5).",
                       kDiskError},
     .stopText = "Disk Error"},
    {.name = "path not found",
     .opens = {3},
     .expectedLog = {"open 34"},
     .expectedBoxes = {"File Access Error: File (" + P +
                         ") could not be opened.  Error: Path Not Found (3).",
                       kDiskError},
     .stopText = "Disk Error"},
    {.name = "the caller's open mode is used for every opening",
     .opens = {2, 0},
     .overrideCreate = 1,
     .overrideMode = 0x40,
     .expectedLog = {"open 64", "create", "open 64"}},
    {.name = "the caller's open mode after a rebuild and a lock",
     .opens = {32, 46, 0},
     .overrideMode = 0x12,
     .answers = {Yes},
     .expectedLog = {"open 18", "send Recover=10", "open 18", "build", "open 18"},
     .expectedBoxes = {"Invalid Key: " + P +
                       " key file is invalid.  Do you want to rebuild the key?"}},
  };
}

using CheckOpen = testing::WarningTest;

TEST_F(CheckOpen, EveryRowOfTheFailureTable) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // The rows share one responder and one error state, so both are emptied to keep the boxes or
    // error of one row out of the next.
    user.clear();
    frame::clearError();
    // Answers are queued before the call because the question is asked while CHECKOPEN is running.
    for (int a : row.answers) user.answer(a);
    ScriptedFile file;
    file.opens = row.opens;
    file.createResult = row.createResult;
    file.buildResult = row.buildResult;

    std::optional<std::string> stopped;
    try {
      // In the tests a halt arrives as a ProgramStopped exception carrying the text of the halt,
      // so the loop can go on with the next row.
      CHECKOPEN(file, row.overrideCreate, row.overrideMode);
    } catch (const ProgramStopped& stop) { stopped = stop.stopText; }

    if (row.stopText) {
      EXPECT_EQ(stopped.value_or("(returned)"), row.stopText);
    } else {
      EXPECT_FALSE(stopped.has_value()) << "stopped with " << stopped.value_or("");
    }
    EXPECT_EQ(file.log, row.expectedLog);
    std::vector<std::string> boxes;
    for (const rt::Shown& s : user.shown())
      boxes.push_back((s.caption + ": " + s.text).toStdString());
    EXPECT_EQ(boxes, row.expectedBoxes);
    // Scripted results that are left over mean that CHECKOPEN gave up earlier than the row
    // intends.
    EXPECT_TRUE(file.opens.empty()) << "an opening of the script was not made";
  }
}

TEST_F(CheckOpen, HaltBoxOfDiskErrorHasTheStopIcon) {
  ScriptedFile file;
  file.opens = {5};
  EXPECT_THROW(CHECKOPEN(file), ProgramStopped);
  // The report comes first and the halt second; the size is asserted because both are then read by
  // index.
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].icon, rt::Icon::Exclamation);
  EXPECT_EQ(user.shown()[1].icon, rt::Icon::Stop);
  EXPECT_EQ(user.shown()[1].buttons, rt::Button::OK);
}

TEST_F(CheckOpen, FileSystemErrorShowsTheEnginesTextInWarning30) {
  ScriptedFile file;
  file.opens = {90};
  // The number 21 belongs to the detailed status. The message must show its text and 21, not the
  // general code 90.
  file.extended = store::Status::corrupt(21);
  EXPECT_THROW(CHECKOPEN(file), ProgramStopped);
  ASSERT_FALSE(user.shown().empty());
  EXPECT_EQ(user.shown()[0].text,
            QString::fromStdString("File (" + P +
                                   ") could not be opened.  Error: Possible data corruption in "
                                   "file (21)."));
}

TEST_F(CheckOpen, LeavesTheOpeningsOutcomeInTheErrorState) {
  ScriptedFile file;
  file.opens = {32, 0};
  // An old error is put in place first. Neither it nor the 32 of the first opening may remain once
  // the second opening has succeeded.
  frame::setError(5);
  CHECKOPEN(file);
  EXPECT_EQ(frame::ERRORCODE(), 0);
  EXPECT_TRUE(user.shown().empty());
}

}  // namespace
}  // namespace exchange

// --- on real catalogue files ------------------------------------------------------------------------

#include "frame/records.h"
#include "store/table_handle.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFile>

#include "support/qt_temp_folder.h"

#include <cstdio>

#include <fstream>

namespace exchange {
namespace {

// Runs CHECKOPEN on real files in a temporary folder. The table descriptions and record buffers
// are members, so they outlive the table handles, which are local to the test bodies and are given
// the buffer's address.
class CheckOpenFile : public testing::WarningTest {
protected:
  void SetUp() override {
    // The override replaces the base version, so the responder and warning set-up of WarningTest
    // has to be called by hand, before anything else.
    WarningTest::SetUp();
    ASSERT_TRUE(folder.isValid());
  }
  std::string path(const char* name) const { return folder.filePath(name).toStdString(); }

  testsupport::QtTempFolder folder;
  store::TableDescription catalogue = frame::catalogueTableDescription();
  store::TableDescription stars = frame::starsTableDescription();
  frame::MovRecord MOV;
  frame::StrRecord STR;
};

TEST_F(CheckOpenFile, ADeletedCatalogueIsCreatedEmptyAndOpened) {
  store::TableHandle file(catalogue, &MOV, path("Gone.FLM"));
  // The 1 allows creation: the first opening finds no file, an empty one is created and then
  // opened.
  CHECKOPEN(file, 1);
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.records(), 0u);
  EXPECT_EQ(frame::ERRORCODE(), 0);
  // Closed first, so the check that follows looks at the file left on disk and not at the open
  // handle.
  file.close();
  EXPECT_TRUE(QFile::exists(folder.filePath("Gone.FLM")));
}

TEST_F(CheckOpenFile, AFileAlreadyOpenHereIsAcceptedWithoutAMessage) {
  store::TableHandle file(catalogue, &MOV, path("Open.FLM"));
  ASSERT_EQ(file.create(), 0);
  // The handle is already open when CHECKOPEN tries to open it again; this is the real counterpart
  // of the scripted row with 52.
  ASSERT_EQ(file.open(), 0);
  CHECKOPEN(file, 1);
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(file.isOpen());
}

TEST_F(CheckOpenFile, AMissingFileNotToBeCreatedEndsWithDiskError) {
  // The blanks after the name must appear neither in the message nor in the search for the file.
  store::TableHandle file(catalogue, &MOV, path("Missing.FLM   "));
  try {
    CHECKOPEN(file);
    // Reached only if CHECKOPEN returns; FAIL then leaves the test at once.
    FAIL() << "returned with the file missing";
  } catch (const testing::ProgramStopped& stop) { EXPECT_EQ(stop.stopText, "Disk Error"); }
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].caption, "File Access Error");
  EXPECT_EQ(user.shown()[0].text, QString::fromStdString("File (" + path("Missing.FLM") +
                                                         ") could not be opened.  Error: File Not "
                                                         "Found (2)."));
  // Without permission to create, the check must not leave an empty file behind.
  EXPECT_FALSE(QFile::exists(folder.filePath("Missing.FLM")));
}

TEST_F(CheckOpenFile, ANameWithAccentedLettersIsShownAsWritten) {
  // The letters are written as bytes so that the encoding of the source does not matter. A hex
  // escape takes in all hex digits that follow it, so a letter from a to f directly after one
  // would need a split string.
  const std::string name = path("Films d\xC3\xA9t\xC3\xA9.FLM");  // "Films dété.FLM" in UTF-8
  store::TableHandle file(catalogue, &MOV, name);
  try {
    CHECKOPEN(file);
    FAIL() << "returned with the file missing";
  } catch (const testing::ProgramStopped&) {}
  ASSERT_FALSE(user.shown().empty());
  // Expects the name decoded as UTF-8; read byte by byte, each accented letter would turn into two
  // characters.
  EXPECT_EQ(user.shown()[0].text, "File (" + QString::fromUtf8(name.c_str()) +
                                    ") could not be opened.  Error: File Not Found (2).");
}

TEST_F(CheckOpenFile, AFileOfAnotherRecordLayoutIsAnInvalidFile) {
  {
    // The block ends the life of this handle before the same file is opened with the catalogue's
    // description.
    store::TableHandle starsFile(stars, &STR, path("Star.tmp"));
    ASSERT_EQ(starsFile.create(), 0);
  }
  store::TableHandle file(catalogue, &MOV, path("Star.tmp"));
  try {
    // Creation is allowed here, yet the existing file must be reported as invalid and not replaced
    // by a new one.
    CHECKOPEN(file, 1);
    FAIL() << "returned with a file of another layout";
  } catch (const testing::ProgramStopped& stop) { EXPECT_EQ(stop.stopText, "Invalid File!"); }
  ASSERT_FALSE(user.shown().empty());
  EXPECT_EQ(user.shown()[0].caption, "Invalid File");
  EXPECT_TRUE(
    user.shown()[0].text.startsWith("Error: (Invalid Record Declaration (47)) accessing "));
}

TEST_F(CheckOpenFile, AForeignFileEndsWithDiskErrorAndIsLeftAsItWas) {
  const std::string foreign = path("Letter.FLM");
  const std::string contents(4096, 'L');
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file before the check opens it.
  std::ofstream(foreign, std::ios::binary) << contents;
  store::TableHandle file(catalogue, &MOV, foreign);
  // Creation is allowed again, to show that it applies to a missing file only: a file the engine
  // does not recognise must keep its contents, which the last line compares byte for byte.
  EXPECT_THROW(CHECKOPEN(file, 1), testing::ProgramStopped);
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].caption, "File Access Error");
  EXPECT_TRUE(user.shown()[0].text.endsWith("Error: Invalid Data File (36)."))
    << user.shown()[0].text.toStdString();
  EXPECT_EQ(user.shown()[1].text, "Disk Error");
  std::ifstream in(foreign, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, contents);
}

// Runs in a child process only: holds a catalogue file open (read and write, deny write) until
// its standard input closes.
TEST(CheckOpenHolder, HoldsTheFile) {
  const QString held = qEnvironmentVariable("REEL_CHECKOPEN_HOLD");
  // In an ordinary run the variable is not set and the test is skipped; the test below sets it for
  // the child alone.
  if (held.isEmpty()) GTEST_SKIP() << "runs as a child process only";
  store::TableDescription catalogue = frame::catalogueTableDescription();
  frame::MovRecord MOV;
  store::TableHandle file(catalogue, &MOV, held.toStdString());
  ASSERT_EQ(file.open(), 0);
  std::printf("held\n");
  // Output to a pipe is buffered, so without the flush the parent would wait for a line still held
  // in this process.
  std::fflush(stdout);
  char c;
  // Blocks until the parent closes its end of the pipe, when fread returns 0. The handle is then
  // released as the test returns.
  while (std::fread(&c, 1, 1, stdin) == 1) {}
}

TEST_F(CheckOpenFile, AFileAnotherProgramDeniesWritingToShowsAccessDeniedThenDiskError) {
  const std::string held = path("Held.FLM");
  {
    // Creates the file and lets go of it, so that the child is the one that holds it.
    store::TableHandle file(catalogue, &MOV, held);
    ASSERT_EQ(file.create(), 0);
  }
  QProcess holder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Changes a copy of the environment that only the child receives, so this process is not
  // affected.
  environment.insert("REEL_CHECKOPEN_HOLD", QString::fromStdString(held));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  holder.setProcessEnvironment(environment);
  // Starts this same test program again, limited by the filter to the test that holds the file.
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=CheckOpenHolder.HoldsTheFile"});
  ASSERT_TRUE(holder.waitForStarted(30000));
  QByteArray said;
  // The line can arrive in pieces and among GoogleTest's own output, so the output is collected
  // and searched. The wait gives up when nothing comes for 30 seconds or the child has ended; the
  // assertion below tells the two endings apart from success.
  while (!said.contains("held\n") && holder.waitForReadyRead(30000))
    said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("held\n")) << said.toStdString();

  store::TableHandle file(catalogue, &MOV, held);
  // The file exists, so the permission to create is not used. The refusal comes as 5 and not as
  // 32, and ends directly with the two boxes.
  EXPECT_THROW(CHECKOPEN(file, 1), testing::ProgramStopped);
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].caption, "File Access Error");
  EXPECT_EQ(user.shown()[0].text, QString::fromStdString("File (" + held +
                                                         ") could not be opened.  Error: Access "
                                                         "Denied (5)."));
  EXPECT_EQ(user.shown()[1].caption, "Halt");
  EXPECT_EQ(user.shown()[1].text, "Disk Error");

  // Ends the child's input, which is its signal to release the file and finish.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  // GoogleTest returns 0 only if no test failed, so this also confirms that the child could open
  // the file.
  EXPECT_EQ(holder.exitCode(), 0);
  // Once the other program lets go, the check opens the file.
  user.clear();
  // The same handle is used again, which shows that a refused opening does not prevent a later
  // one.
  CHECKOPEN(file, 1);
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(file.isOpen());
}

}  // namespace
}  // namespace exchange
