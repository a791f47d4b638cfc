// The warning routines through the test responder: what the user is shown, what the routines
// return for each answer, the "Halt" box of the entries that end the program, and the end of
// the process itself (in a child process) with exit code 0.

#include "warning_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>

namespace exchange {
namespace {

using rt::Button::Cancel;
using rt::Button::No;
using rt::Button::OK;
using rt::Button::Yes;
using testing::ProgramStopped;
using testing::WarningTest;

using WarningBox = WarningTest;

TEST_F(WarningBox, FileAccessErrorForAMissingFileWithAPaddedPath) {
  frame::setError(2);
  const std::string path = "/srv/films/Summer Holiday.FLM";
  // The path has 29 characters, so 71 blanks fill it up to 100. The expected text has the closing
  // parenthesis straight after ".FLM", so the routine must clip the padding before it builds the
  // sentence.
  const std::string padded = path + std::string(100 - path.size(), ' ');

  EXPECT_EQ(STANDARDWARNING(30, padded), OK);

  ASSERT_EQ(user.shown().size(), 1u);
  const rt::Shown& box = user.shown()[0];
  EXPECT_EQ(box.what, rt::Shown::What::Message);
  EXPECT_EQ(box.caption, "File Access Error");
  EXPECT_EQ(box.text, QString::fromStdString("File (" + path +
                                             ") could not be opened.  Error: "
                                             "File Not Found (2)."));
  EXPECT_EQ(box.icon, rt::Icon::Exclamation);
  EXPECT_EQ(box.buttons, OK);
  EXPECT_EQ(box.defaultButton, OK);
  // The exact comparison above already rules this out. The separate check only makes a failure
  // caused by unclipped blanks name itself.
  EXPECT_FALSE(box.text.contains("  )")) << "trailing blanks of the path inside the message";
}

TEST_F(WarningBox, FileAccessErrorWithEmptyTextShowsEmptyParentheses) {
  frame::setError(3);
  // The text argument is left out and counts as empty. The sentence keeps its fixed parts,
  // parentheses included, and the table's text for error 3 still follows.
  STANDARDWARNING(30);
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].text, "File () could not be opened.  Error: Path Not Found (3).");
}

TEST_F(WarningBox, FileSystemErrorShowsTheEnginesTextNotTheTables) {
  // An engine error sets ERRORCODE() to 90 and keeps the engine's own number apart. Entry 30 must
  // then print the engine's text with 17 in the parentheses, not the general text with 90.
  frame::setEngineError(store::Status::corrupt(17));
  STANDARDWARNING(30, "films.FLM");
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].text,
            "File (films.FLM) could not be opened.  Error: Possible data corruption in file (17).");
  EXPECT_FALSE(user.shown()[0].text.contains("File System Error"));
}

TEST_F(WarningBox, InvalidKeyAnsweredYesReturnsTwoWithoutASecondBox) {
  frame::setError(46);
  user.answer(Yes);
  // The blank after ".FLM" is clipped as well: the expected text has exactly one blank between the
  // name and "key". Yes goes back to the caller and no "Halt" box follows.
  EXPECT_EQ(STANDARDWARNING(2, "/tmp/a.FLM "), Yes);
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].caption, "Invalid Key");
  EXPECT_EQ(user.shown()[0].text,
            "/tmp/a.FLM key file is invalid.  Do you want to rebuild the key?");
  EXPECT_EQ(user.shown()[0].icon, rt::Icon::Question);
  EXPECT_EQ(user.shown()[0].buttons, Yes + No);
  EXPECT_EQ(user.shown()[0].defaultButton, Yes);
}

TEST_F(WarningBox, InvalidKeyUnansweredTakesTheDefaultYes) {
  frame::setError(46);
  EXPECT_EQ(STANDARDWARNING(2, "/tmp/a.FLM"), Yes);
  EXPECT_EQ(user.shown().size(), 1u);
}

TEST_F(WarningBox, InvalidKeyAnsweredNoEndsTheProgramAfterAHaltBox) {
  frame::setError(46);
  user.answer(No);
  // The stop arrives here as an exception that carries the stop text, so the test program survives
  // it. If STANDARDWARNING returned instead, FAIL() would end the test at once.
  try {
    STANDARDWARNING(2, "/tmp/a.FLM");
    FAIL() << "the program went on after No";
  } catch (const ProgramStopped& stop) { EXPECT_EQ(stop.stopText, "Invalid Key!"); }
  ASSERT_EQ(user.shown().size(), 2u);
  const rt::Shown& halt = user.shown()[1];
  EXPECT_EQ(halt.caption, "Halt");
  EXPECT_EQ(halt.text, "Invalid Key!");
  EXPECT_EQ(halt.icon, rt::Icon::Stop);
  EXPECT_EQ(halt.buttons, OK);
}

TEST_F(WarningBox, StoppingEntriesShowTheirBoxThenTheHaltBoxWithTheirStopText) {
  const struct {
    int number;
    const char* caption;
    const char* stopText;
  } rows[] = {{1, "Invalid File", "Invalid File!"},
              {3, "Key Rebuild Error", "Error Rebuilding Key!"},
              {4, "File Creation Error", "File Creation Error!"},
              {5, "File Creation Error", "File Creation Error!"},
              {22, "File Creation Not Allowed", "File Creation Error!"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    // Emptying the record for each row keeps the indexes below fixed: 0 is the entry's own box, 1
    // the "Halt" box.
    user.clear();
    frame::setError(5);
    // Stays empty if the routine returns without stopping, so the comparison below fails for that
    // row and names its number through SCOPED_TRACE.
    std::string stoppedWith;
    try {
      STANDARDWARNING(row.number, "/tmp/b.FLM");
    } catch (const ProgramStopped& stop) { stoppedWith = stop.stopText; }
    EXPECT_EQ(stoppedWith, row.stopText);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, row.caption);
    EXPECT_EQ(user.shown()[1].caption, "Halt");
    EXPECT_EQ(user.shown()[1].text, row.stopText);
    EXPECT_EQ(user.shown()[1].icon, rt::Icon::Stop);
  }
}

TEST_F(WarningBox, QuestionsReturnTheButtonPressedAndInformingEntriesOK) {
  // An answer serves one box only. Cancel and Yes are used up by the first two calls, which is why
  // the third call of entry 33 falls back to its default.
  user.answer(Cancel);
  EXPECT_EQ(STANDARDWARNING(33), Cancel);
  user.answer(Yes);
  EXPECT_EQ(STANDARDWARNING(33), Yes);
  EXPECT_EQ(STANDARDWARNING(33), No);  // unanswered: the default
  user.answer(No);
  EXPECT_EQ(STANDARDWARNING(29, "Down"), No);
  user.answer(rt::Button::Retry);
  EXPECT_EQ(STANDARDWARNING(25), rt::Button::Retry);
  // No answer is waiting here either, so Cancel is this entry's default button.
  EXPECT_EQ(STANDARDWARNING(32), Cancel);
  frame::setError(33);
  EXPECT_EQ(STANDARDWARNING(35, "ReelCabinet"), OK);
  // One box for each of the seven calls above: three of entry 33, then 29, 25, 32 and 35.
  EXPECT_EQ(user.shown().size(), 7u);
}

TEST_F(WarningBox, NumbersOutsideTheTableShowNothingAndReturnZero) {
  // With an error pending, the silence below can come only from the number being out of range, not
  // from there being nothing to report.
  frame::setError(2);
  for (int n : {0, 39, -2, 1000}) EXPECT_EQ(STANDARDWARNING(n, "x", "y"), 0) << n;
  EXPECT_TRUE(user.shown().empty());
}

TEST_F(WarningBox, ShortFormsLeaveTheirTextsEmpty) {
  STANDARDWARNING(10, "Length");
  STANDARDWARNING(8);
  ASSERT_EQ(user.shown().size(), 2u);
  // Missing texts are put in as empty strings and the blanks around them stay: one before the full
  // stop here, two in a row after "of" in the next message.
  EXPECT_EQ(user.shown()[0].text, "The value of Length must be between .");
  EXPECT_EQ(user.shown()[1].text, "The value of  must be lower than .");
}

TEST_F(WarningBox, ShowingAWarningLeavesTheErrorState) {
  frame::setEngineError(store::Status::corrupt(4));
  STANDARDWARNING(30, "x");
  // The caller can still examine the error after the box has been closed: 90 as the general code,
  // and the engine's number 4 as text.
  EXPECT_EQ(frame::ERRORCODE(), 90);
  EXPECT_EQ(frame::FILEERRORCODE(), "4");
}

// --- CHECKERROR ---------------------------------------------------------------------------------

TEST_F(WarningBox, CheckErrorAfterSuccessShowsNothingAndReturnsZero) {
  // CHECKERROR() takes no error argument but reads the state that setError() and clearError()
  // share, so the state must be cleared before the call.
  frame::clearError();
  EXPECT_EQ(CHECKERROR(), 0);
  CHECKERROR("Can't Add Star");
  EXPECT_TRUE(user.shown().empty());
}

TEST_F(WarningBox, CheckErrorShowsTheErrorAndReturnsTheFailingCode) {
  frame::setError(5);
  EXPECT_EQ(CHECKERROR(), 5);
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].caption, "");
  EXPECT_EQ(user.shown()[0].text, "Error: Access Denied");
  EXPECT_EQ(user.shown()[0].icon, rt::Icon::None);
  EXPECT_EQ(user.shown()[0].buttons, OK);
  EXPECT_EQ(frame::ERRORCODE(), 5);

  // A text given along with the code takes the place of the table's text for it, and its trailing
  // blanks are dropped in the message.
  frame::setError(33, "Record Not Available    ");
  EXPECT_EQ(CHECKERROR(), 33);
  // The record was not emptied since the first call, so the second box stands at index 1.
  EXPECT_EQ(user.shown()[1].text, "Error: Record Not Available");
}

TEST_F(WarningBox, CheckErrorWithCaptionShowsTenBlanksAndTheStoredTextEvenFor90) {
  frame::setError(40);
  CHECKERROR("Can't Add Category");
  // Entry 30 would show the engine's own text in this state. The form with a caption keeps to the
  // stored general text, so the number 12 does not appear.
  frame::setEngineError(store::Status::corrupt(12));
  CHECKERROR("Can't Get Film Element   ");
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].caption, "Can't Add Category");
  EXPECT_EQ(user.shown()[0].text, "          Creates Duplicate Key");
  EXPECT_EQ(user.shown()[0].icon, rt::Icon::Exclamation);
  EXPECT_EQ(user.shown()[0].buttons, OK);
  EXPECT_EQ(user.shown()[1].caption, "Can't Get Film Element");
  EXPECT_EQ(user.shown()[1].text, "          File System Error");
}

// --- the end of the process -----------------------------------------------------------------------

// Runs in a child process only (the parent below starts this test program again with a filter):
// the real program end, after a stopping warning answered by the responder.
constexpr const char* kChildVariable = "REEL_WARNING_STOP_CHILD";

TEST(WarningStopChild, EndsTheProcess) {
  if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "runs as a child process only";
  // This is a plain TEST without the fixture, and it sets no program end of its own. With no
  // answers queued, the boxes take their default buttons and nobody has to press anything.
  rt::Responder user;
  frame::setError(47);
  std::printf("child: before the warning\n");
  // Standard output is a pipe in the child and therefore buffered. Flushing here makes sure the
  // parent sees the line however the process ends.
  std::fflush(stdout);
  STANDARDWARNING(1, "/tmp/c.FLM");
  std::printf("child: after the warning\n");
  std::fflush(stdout);
  // Reached only if the warning returns. Code 3 tells that case from the expected 0, and since
  // _Exit() does not flush the C streams, the line above has to be flushed first.
  std::_Exit(3);
}

TEST(WarningStop, HaltBoxEndsTheProcessWithExitCodeZero) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Any value that is not empty takes the child past its GTEST_SKIP(). The offscreen platform lets
  // it create its boxes without a display.
  environment.insert(kChildVariable, "1");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=WarningStopChild.EndsTheProcess"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  // Code 0 alone proves little, because a skipped or passed test also gives 0. The output settles
  // it: the first line must be there, while the second line and the test framework's OK mark must
  // not.
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("child: before the warning")) << output.toStdString();
  EXPECT_FALSE(output.contains("child: after the warning")) << output.toStdString();
  EXPECT_FALSE(output.contains("[       OK ]")) << output.toStdString();
}

// Not a check of behaviour: with REEL_SCREENSHOT_DIR set (on an X server), a warning box and its
// "Halt" box are shown for real (no responder), taken with ImageMagick's import and answered.
TEST(WarningScreens, Take) {
  const QString folder = qEnvironmentVariable("REEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "set REEL_SCREENSHOT_DIR to take screenshots";
  QDir().mkpath(folder);
  // The program end is a process-wide setting. Without this replacement the stopping warning below
  // would end the whole test program, so the previous one is kept and put back afterwards.
  const ProgramEnd previous = setProgramEnd(&testing::stopByException);
  auto takeNext = [folder](const QString& name) {
    // The timer has to be started before the warning is called, because that call does not return
    // until its box is closed. The box's own event loop then runs this function, which takes the
    // picture and closes the box.
    QTimer::singleShot(400, [folder, name] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr) << name.toStdString();
      QTest::qWait(300);
      const QString file = folder + "/" + name + ".png";
      EXPECT_EQ(QProcess::execute("import", {"-window", QString::number(box->winId()), file}), 0);
      box->close();
    });
  };
  frame::setError(2);
  takeNext("warning_30");
  STANDARDWARNING(30, "/home/ann/Films/Summer.FLM");
  frame::setError(47);
  takeNext("warning_1");
  // Two boxes come out of one call, so both pictures are scheduled beforehand. The first is due at
  // 400 ms and closes its box after the 300 ms wait and the capture; the second is due at about
  // 1900 ms, when the "Halt" box should be the active one.
  QTimer::singleShot(1500, [takeNext] { takeNext("halt"); });
  EXPECT_THROW(STANDARDWARNING(1, "/home/ann/Films/Summer.FLM"), testing::ProgramStopped);
  setProgramEnd(previous);
  EXPECT_TRUE(QFile::exists(folder + "/halt.png"));
}

}  // namespace
}  // namespace exchange
