// The standard dialogs, answered by the test responder and, once each, by a real user through
// the real dialog.

#include "runtime/responder.h"
#include "runtime/message.h"
#include "runtime/window.h"

#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include "support/qt_temp_folder.h"
#include <QTest>
#include <QTimer>

namespace {

namespace Button = rt::Button;
using rt::Icon;
using rt::Shown;

// While a Responder lives, the dialog functions take their answers from its queue and leave a
// record of what was asked, so nothing appears on screen.
TEST(Responder, AnswersMessageBoxesInTurnAndRecordsThem) {
  rt::Responder user;
  // The queued No differs from the first box's default, Yes, so the result can only come from the
  // queue.
  user.answer(Button::No);
  EXPECT_EQ(rt::message("Text 1 key file is invalid.  Do you want to rebuild the key?",
                        "Invalid Key", Icon::Question, Button::Yes + Button::No, Button::Yes),
            Button::No);
  // No answer left: the default button, counted as unanswered.
  EXPECT_EQ(rt::message("Are you sure you want to cancel?", "Update Cancelled", Icon::Question,
                        Button::Yes + Button::No, Button::No),
            Button::No);
  EXPECT_EQ(rt::message("Retry?", "Auto Increment Error", Icon::Exclamation,
                        Button::Retry + Button::Cancel),
            Button::Retry);
  // Three boxes were shown and one answer was queued, so two fell back to a default.
  EXPECT_EQ(user.unanswered(), 2);
  // The records are indexed below, so a wrong count has to stop the test first.
  ASSERT_EQ(user.shown().size(), 3u);
  const Shown& first = user.shown()[0];
  EXPECT_EQ(first.what, Shown::What::Message);
  EXPECT_EQ(first.caption, "Invalid Key");
  EXPECT_EQ(first.text, "Text 1 key file is invalid.  Do you want to rebuild the key?");
  EXPECT_EQ(first.icon, Icon::Question);
  EXPECT_EQ(first.buttons, 6);
  EXPECT_EQ(first.defaultButton, Button::Yes);
  EXPECT_EQ(first.answer, Button::No);
  EXPECT_EQ(user.shown()[2].defaultButton, Button::Retry);  // first offered when none is named
}

// The sums work because the values are separate bits: OK is 1, Retry 16 and Cancel 64, so 65 can
// only mean OK with Cancel.
TEST(Responder, ButtonSetsHaveTheValuesTheWarningsUse) {
  EXPECT_EQ(Button::OK, 1);
  EXPECT_EQ(Button::Yes + Button::No, 6);
  EXPECT_EQ(Button::OK + Button::Cancel, 65);
  EXPECT_EQ(Button::Yes + Button::No + Button::Cancel, 70);
  EXPECT_EQ(Button::Retry + Button::Cancel, 80);
}

// The path argument goes both ways: it carries the name offered and is replaced when a file is
// chosen. On cancel the function returns false and the caller's path stays as it was.
TEST(Responder, AnswersFileDialogsAndLeavesThePathOnCancel) {
  rt::Responder user;
  user.answerFile("/tmp/films/picture.GIF");
  user.cancelFile();
  const QString filter =
    "Gif|*.GIF|JPEG|*.jpg|Bitmap|*.BMP|Paintbrush|*.PCX|Windows Metafile|*.WMF|Icon|*.ICO|ALL|*.*";
  QString path = "old.gif";
  EXPECT_TRUE(rt::chooseFile("Pick a Graphic File", path, filter, rt::FileFlag::MustExist));
  EXPECT_EQ(path, "/tmp/films/picture.GIF");
  QString target = "Example.FLM";
  EXPECT_FALSE(rt::chooseFile("Save ReelCabinet File As", target, "ReelCabinet|*.FLM",
                              rt::FileFlag::Save | rt::FileFlag::Overwrite));
  EXPECT_EQ(target, "Example.FLM");
  ASSERT_EQ(user.shown().size(), 2u);
  EXPECT_EQ(user.shown()[0].what, Shown::What::OpenFile);
  EXPECT_EQ(user.shown()[0].caption, "Pick a Graphic File");
  EXPECT_EQ(user.shown()[0].filter, filter);
  // The record keeps the path as it was on entry, not the one the answer put in its place.
  EXPECT_EQ(user.shown()[0].text, "old.gif");
  // The Save flag decides which kind of dialog is recorded; the first call, without it, counts as
  // opening a file.
  EXPECT_EQ(user.shown()[1].what, Shown::What::SaveFile);
  EXPECT_EQ(user.shown()[1].answer, 0);
  EXPECT_EQ(user.shown()[1].buttons, int(rt::FileFlag::Save | rt::FileFlag::Overwrite));
}

// With no answer queued, a popup returns 0, meaning that nothing was chosen; a menu has no default
// to fall back on.
TEST(Responder, AnswersPopupsAndRecordsPagesAndBeeps) {
  rt::Responder user;
  user.answerPopup(3);
  // The separator is not counted, so 3 is the 50% entry, although it is the fourth piece of the
  // string.
  EXPECT_EQ(rt::popup("+No Zoom|-|-Page Width|-50%"), 3);
  EXPECT_EQ(rt::popup("-No Zoom|-|+Page Width"), 0);
  EXPECT_TRUE(rt::openWebPage("https://example.org/reel"));
  rt::beep();
  const auto pages = user.shown(Shown::What::WebPage);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].text, "https://example.org/reel");
  EXPECT_EQ(user.shown(Shown::What::Beep).size(), 1u);
  EXPECT_EQ(user.shown(Shown::What::Popup).size(), 2u);
}

// Other schemes, plain text, an empty address and one with a scheme but no host are all refused
// before the hand-off, so the responder has no record of them.
TEST(Responder, WebPagesOpenOnlyWebAddresses) {
  rt::Responder user;
  for (const char* address :
       {"file:///etc/passwd", "javascript:alert(1)", "x; rm -rf /", "", "http://"})
    EXPECT_FALSE(rt::openWebPage(address)) << address;
  EXPECT_TRUE(user.shown().empty());
  EXPECT_TRUE(rt::openWebPage("http://example.org"));
}

// A desktop without a browser or a help viewer: the failed hand-off is said, with the address or
// the file, instead of nothing on screen.
TEST(Responder, AFailedHandOffToTheDesktopIsSaid) {
  rt::Responder user;
  // From here on the desktop is taken to refuse what it is handed, so both calls must return false
  // and put up a message box.
  user.failHandOffs();
  EXPECT_FALSE(rt::openWebPage("https://example.org/reel"));
  auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("https://example.org/reel")) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].icon, rt::Icon::Exclamation);
  rt::setHelpFile("NOSUCHHELP.HLP");
  EXPECT_FALSE(rt::help());
  boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].text.contains("NOSUCHHELP.HLP")) << boxes[1].text.toStdString();
  // The help file name is held outside the responder and would outlive this test, so it is cleared
  // for the next one.
  rt::setHelpFile(QString());
}

// Queued steps are carried out while the window waits in accept(). When none are left and the
// window waits again, the responder closes it, which ends a loop that would otherwise wait for a
// user.
TEST(Responder, RunsStepsOnTheWaitingWindowAndClosesAWindowLeftWaiting) {
  rt::Responder user;
  rt::Window window(rt::Layout{
    .caption = "Waiting",
    .at = {-1, -1, 100, 50},
    .controls = {{.kind = rt::Kind::Button, .number = 7, .text = "OK", .at = {5, 5, 40, 14}}}});
  user.press(7);
  user.post(rt::Event::Accepted, 7);  // as a scripted event, not a click
  window.open();
  std::vector<rt::Event> seen;
  int pressed = 0;
  while (window.accept()) {
    seen.push_back(window.event());
    if (window.event() == rt::Event::Accepted && window.control() == 7) ++pressed;
  }
  // The click and the posted event arrive alike, as Accepted on control 7.
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(seen.front(), rt::Event::OpenWindow);
  EXPECT_EQ(seen.back(), rt::Event::CloseWindow);
  ASSERT_EQ(user.idleCloses().size(), 1);
  EXPECT_EQ(user.idleCloses()[0], "Waiting");
  // A step left in the queue would mean that the window closed before the script had run to its
  // end.
  EXPECT_TRUE(user.scriptDone());
}

// Cancelling the close keeps the window open once. At the next idle wait it is closed without a
// further event, so a loop that keeps refusing still comes to an end.
TEST(Responder, AWindowThatRefusesToCloseIsClosedAtTheSecondWait) {
  rt::Responder user;
  rt::Window window(rt::Layout{.caption = "Stubborn", .at = {-1, -1, 100, 50}});
  window.open();
  int closes = 0;
  while (window.accept())
    if (window.event() == rt::Event::CloseWindow) {
      ++closes;
      window.cancelClose();
    }
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(window.isOpen());
}

// Procedures keep their windows on the stack, so the next window often lies where the last one
// lay: it is a new window all the same, asked to close (and told so) at its first idle wait.
TEST(Responder, ANewWindowWhereAClosedOneLayIsAskedToCloseFirst) {
  rt::Responder user;
  // The optional gives both windows the same storage, so the second has the address of the first.
  // A responder that told windows apart by address alone would take it for one already asked to
  // close.
  std::optional<rt::Window> place;
  for (const char* caption : {"First", "Second"}) {
    place.emplace(rt::Layout{.caption = caption, .at = {-1, -1, 100, 50}});
    place->open();
    std::vector<rt::Event> seen;
    // Focus changes are left out of the list, since the order of opening and closing is what
    // counts here.
    while (place->accept())
      if (place->event() != rt::Event::GainFocus && place->event() != rt::Event::LoseFocus)
        seen.push_back(place->event());
    EXPECT_EQ(seen, (std::vector<rt::Event>{rt::Event::OpenWindow, rt::Event::CloseWindow}))
      << caption;
    place.reset();
  }
  EXPECT_EQ(user.idleCloses(), (QStringList{"First", "Second"}));
}

// The input is a list of name and pattern pairs split by bars. Each letter of a pattern becomes a
// set of both cases, so *.GIF also finds poster.gif on a file system that tells case apart;
// semicolons become spaces.
TEST(Filters, TheProgramsPairsBecomeQtFiltersMatchingAnyCase) {
  EXPECT_EQ(rt::qtFilter("Gif|*.GIF|ALL|*.*"), "Gif (*.[gG][iI][fF]);;ALL (*.*)");
  EXPECT_EQ(rt::qtFilter("Pictures|*.gif;*.jpg"), "Pictures (*.[gG][iI][fF] *.[jJ][pP][gG])");
  // A name without a pattern makes no pair, so nothing comes of it.
  EXPECT_EQ(rt::qtFilter("Lonely"), "");
}

// The real message box: the bar starts a new line, the buttons return their values.
TEST(MessageBox, ShowsBarsAsNewLinesAndReturnsTheButtonPressed) {
  QString seenText;
  QStringList seenButtons;
  // message() does not return until the box is closed, so the timer is set beforehand. It fires in
  // the box's own event loop, where the box is the active modal widget.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    for (QAbstractButton* b : box->buttons()) seenButtons << b->text();
    // The default is No and the button pressed is Cancel, so the value returned must come from the
    // click.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    box->button(QMessageBox::Cancel)->click();
  });
  const int answer = rt::message("First line|second line", "Update Cancelled", Icon::Question,
                                 Button::Yes + Button::No + Button::Cancel, Button::No);
  EXPECT_EQ(answer, Button::Cancel);
  EXPECT_EQ(seenText, "First line\nsecond line");
  EXPECT_EQ(seenButtons.size(), 3);
}

// A text holding what looks like markup (a file name, a title) is shown as written, its lines
// kept: a box that read it as markup would drop the tag and join the lines.
TEST(MessageBox, ShowsItsTextAsWrittenNeverAsMarkup) {
  // Starts with a value other than the expected one, so the check fails if the box is not reached.
  Qt::TextFormat format = Qt::AutoText;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    format = box->textFormat();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(rt::message("File (<b>Films</b>.FLM) could not be opened.|Error: x",
                        "File Access Error", Icon::Exclamation),
            Button::OK);
  EXPECT_EQ(format, Qt::PlainText);
}

// No responder is present, so the real box gets the key. It offers no Cancel and its default is
// Yes, so an answer of No shows what Escape itself does.
TEST(MessageBox, EscapeAnswersCancelElseNo) {
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(rt::message("Sure?", "Confirm", Icon::Question, Button::Yes + Button::No, Button::Yes),
            Button::No);
}

// The real file dialog: the program's filter pairs, the existence and overwrite checks.
TEST(FileDialog, TakesTheFilterPairsAndTheChecks) {
  testsupport::QtTempFolder dir;
  ASSERT_TRUE(dir.isValid());
  // The file has to exist, because the dialog is asked to accept existing files only and would
  // refuse the selection otherwise.
  QFile picture(dir.filePath("poster.GIF"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    dialog->selectFile(dir.filePath("poster.GIF"));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version runs, with its checks.
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  QString path = dir.filePath("old.gif");
  ASSERT_TRUE(
    rt::chooseFile("Pick a Graphic File", path, "Gif|*.GIF|ALL|*.*", rt::FileFlag::MustExist));
  EXPECT_EQ(path, dir.filePath("poster.GIF"));
  EXPECT_EQ(filters, (QStringList{"Gif (*.[gG][iI][fF])", "ALL (*.*)"}));
  EXPECT_EQ(mode, QFileDialog::ExistingFile);

  bool confirms = false;
  // A single-shot timer fires once, so the second dialog needs one of its own.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Qt asks before overwriting only in a save dialog whose DontConfirmOverwrite option is off,
    // so both are checked.
    confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite) &&
               dialog->acceptMode() == QFileDialog::AcceptSave;
    dialog->reject();
  });
  QString target = dir.filePath("Example.FLM");
  EXPECT_FALSE(rt::chooseFile("Save As", target, "ReelCabinet|*.FLM",
                              rt::FileFlag::Save | rt::FileFlag::Overwrite));
  // Rejecting the dialog leaves the offered name in place.
  EXPECT_EQ(target, dir.filePath("Example.FLM"));
  EXPECT_TRUE(confirms);
}

TEST(Help, TheHelpFileIsFoundInTheCurrentFolderWithoutRegardToCase) {
  testsupport::QtTempFolder dir;
  ASSERT_TRUE(dir.isValid());
  // The current folder belongs to the whole process. It is kept here and put back at the end,
  // before the temporary folder is removed.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  rt::Responder user;
  // A name of its own: the program's help file lies in the documentation folder beside the
  // programs, where it would be found too.
  rt::setHelpFile("REELTEST.HLP");
  EXPECT_FALSE(rt::help());  // not there yet
  // The name differs from the one set in case and in ending: REELTEST.HLP has to lead to
  // ReelTest.html.
  QFile page(dir.filePath("ReelTest.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html></html>");
  page.close();
  EXPECT_TRUE(rt::help(rt::HelpPage::Search));
  const auto shown = user.shown(Shown::What::Help);
  // The failed call is recorded too, so the successful one is the second entry, and it carries the
  // name as written on disk.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, QDir(dir.path()).absoluteFilePath("ReelTest.html"));
  EXPECT_EQ(shown[1].answer, 1);  // the search page
  QDir::setCurrent(before);
  rt::setHelpFile(QString());
}

// The real popup menu: items count from 1 without the separators; check marks as written.
TEST(Popup, NumbersItemsWithoutSeparatorsAndShowsCheckMarks) {
  bool checkedAsWritten = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QList<QAction*> items;
    // Separators are actions of the menu as well, so they are dropped to make the positions match
    // the numbers popup() returns.
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) items << a;
    ASSERT_EQ(items.size(), 4);
    // A leading plus gives a checked item, a minus one that can be checked but is not, and a tilde
    // a disabled one.
    checkedAsWritten = items[0]->isChecked() && !items[1]->isChecked() && items[1]->isCheckable() &&
                       !items[3]->isEnabled();
    // Makes the third item current so that Return chooses it. Its index here is 2, and popup()
    // reports 3 because it counts from 1.
    menu->setActiveAction(items[2]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  EXPECT_EQ(rt::popup("+No Zoom|-|-Page Width|-50%|~-75%"), 3);
  EXPECT_TRUE(checkedAsWritten);
}

}  // namespace
