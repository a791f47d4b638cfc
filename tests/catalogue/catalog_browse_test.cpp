// Browsing a catalogue in the catalogue window, headless through the responder: the start-up
// choice of the file, New, Open and Save As, the reopening with its purge, the lists in title and
// star order, the tabs, the letters, the shown entry, and the star and category lists.

#include "catalogue/catalog_window.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "frame/settings.h"
#include "layouts/catalog_layout.h"
#include "runtime/responder.h"
#include "runtime/window.h"
#include "store/table_handle.h"

#include "example_catalogue_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include "support/qt_temp_folder.h"
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using catalogue::CatalogWindow;
using W = CatalogWindow;

// One film as a test writes it to disk. It is filled by position, so trailing members may be left
// out: {"Alien"} is a title alone, while a picture can be given only after all three stars and the
// deleted mark have been spelled out.
struct Entry {
  std::string title;
  std::string category;
  std::string star1, star2, star3;
  // A value other than 0 marks the record dead, and opening the catalogue in the window then
  // purges it from the file. It is narrowed to a BYTE on writing, so it has to stay within 0 to
  // 255.
  int deleted = 0;
  std::string picture;
};

// A catalogue file with its header record and the given records, in this physical order.
void writeCatalogue(const std::string& path, const std::vector<Entry>& entries) {
  // The handle is given the record's address, and add() stores whatever the record holds at that
  // moment. The record is declared before the handle and so outlives it.
  static const store::TableDescription description = frame::catalogueTableDescription();
  frame::MovRecord record;
  store::TableHandle file(description, &record, path);
  // A failed ASSERT returns from this helper only. The calling test goes on with the failure
  // recorded, so later failures in that test may merely follow from this one.
  ASSERT_EQ(file.create(), 0);
  ASSERT_EQ(file.open(), 0);
  record.clear();
  record.CREATEDDATE = 80000;
  ASSERT_EQ(file.add(), 0);  // the header
  for (const Entry& e : entries) {
    // One buffer serves the whole file. Without this the header's CREATEDDATE of 80000 would be
    // carried into the first film.
    record.clear();
    record.TITLE = e.title;
    record.CATEGORY = e.category;
    record.STAR1 = e.star1;
    record.STAR2 = e.star2;
    record.STAR3 = e.star3;
    record.DELETED = static_cast<frame::BYTE>(e.deleted);
    record.GRAPHICFILE = e.picture;
    // The keys are built from the record's fields, so this has to come after they are set and
    // before add() stores the record.
    frame::buildKeys(record);
    ASSERT_EQ(file.add(), 0);
  }
  ASSERT_EQ(file.close(), 0);
}

// Every record's title in physical order (the header's blank one first).
std::vector<std::string> titlesOnDisk(const std::string& path) {
  static const store::TableDescription description = frame::catalogueTableDescription();
  frame::MovRecord record;
  store::TableHandle file(description, &record, path);
  std::vector<std::string> titles;
  // A file that does not open gives this one marker instead of an empty list, so a comparison with
  // expected titles fails and prints the reason.
  if (file.open(0x40) != 0) return {"<not opened>"};
  // Puts the position before the first record, with no key named, so next() goes through the
  // records as they lie in the file. The loop ends at the first nonzero result, whether that is
  // the end of the file or an error.
  file.set();
  while (file.next() == 0) titles.emplace_back(record.TITLE.trimmed());
  return titles;
}

// The rows of the shown list, as the list control shows them.
std::vector<std::string> shownRows() {
  std::vector<std::string> rows;
  // Rows count from 1. The count and the texts come from the list active at the moment, so the
  // same call gives five rows in title order, six in star order and two under the "Science
  // Fiction" tab when the file holds kFilms.
  for (std::size_t r = 1; r <= frame::ACTQUEUE->records(); ++r)
    rows.emplace_back(frame::ACT.shownKey(r));
  return rows;
}

// Walks the control numbers upward from W::ALL and stops at the first one that does not exist, so
// it relies on the tabs being numbered without a gap. The texts are those of TABTEXT, in which an
// ampersand is single, unlike the control's own text.
std::vector<std::string> tabTexts(CatalogWindow& w) {
  std::vector<std::string> texts;
  for (int tab = W::ALL; w.window.exists(tab); ++tab) texts.push_back(w.TABTEXT(tab));
  return texts;
}

// The records are not in title order, so physical and sorted order can be told apart. They give
// five title rows, six star rows (three for Casablanca, one each for Alien, Brazil and Zulu, none
// for Metropolis) and three category tabs, as two films share a category and Metropolis has none.
// Several tests count on these numbers and on the positions in this list.
const std::vector<Entry> kFilms = {
  {"Casablanca", "Drama", "Humphrey Bogart", "Ingrid Bergman", "Paul Henreid"},
  {"Alien", "Science Fiction", "Sigourney Weaver", "", ""},
  {"Brazil", "Science Fiction", "Jonathan Pryce", "", ""},
  {"Zulu", "War", "Michael Caine", "", ""},
  {"Metropolis", "", "", "", ""},
};

// Every test has its own settings and data folders; the program works in the data folder.
class CatalogBrowse : public cattest::FirstStartTest {
protected:
  void SetUp() override {
    FirstStartTest::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so the failure has
    // to be looked for here before going on.
    if (HasFatalFailure()) return;
    user.emplace();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the responder goes before the base fixture takes down
    // what it set up.
    user.reset();
    FirstStartTest::TearDown();
  }

  std::string path(const char* name) const { return QDir(data).filePath(name).toStdString(); }

  // Saves `name` as the current file, so that start-up opens it.
  void startWith(const std::string& name) { frame::writeCurrentFile(name); }

  // The window started up, `check` run on it, closed.
  void afterStartup(const std::function<void(CatalogWindow&)>& check,
                    rt::Layout layout = layouts::catalogLayout()) {
    user->timer();  // the splash window
    // STARTUP and CLOSEDOWN are called directly and run() is not, so `check` sees the state
    // exactly as start-up left it. An ASSERT that fails inside `check` leaves only `check`, and
    // CLOSEDOWN still follows.
    CatalogWindow window(std::move(layout));
    window.STARTUP();
    check(window);
    window.CLOSEDOWN();
  }

  // The window run with one step per action (each step waits for the events of the one
  // before to be handled), then closed.
  void browse(const std::vector<std::function<void(CatalogWindow&)>>& actions) {
    // The whole script is queued before run() is entered: first the timer for the splash window,
    // then the steps, and last the close that lets run() return. An action therefore sees the
    // result of the one before it, and a test checks the effect of a press or choice in the next
    // step.
    user->timer();
    CatalogWindow window;
    for (const auto& action : actions)
      user->step([&window, action](rt::Window&) { action(window); });
    user->close();
    window.run();
    // Catches a run that ended before the script was used up; without it the expectations in steps
    // never reached would go unnoticed.
    EXPECT_TRUE(user->scriptDone());
  }

  // Message boxes only. File dialogs are recorded under other kinds, and the new-file notice is a
  // window driven by a step, so neither adds to this count.
  std::vector<rt::Shown> messages() const { return user->shown(rt::Shown::What::Message); }

  // Optional so that a test can put a new responder in its place for a second start. That drops
  // the old script and the record of what was shown, and messages() then counts from nothing.
  std::optional<rt::Responder> user;
};

// --- start-up -------------------------------------------------------------------------------------

TEST_F(CatalogBrowse, FirstStartWithNoSettingsAndNoExampleMakesNewfileAndShowsTheNotice) {
  user->timer();
  bool noticeShown = false;
  // Queued before the window exists, because the notice comes up inside STARTUP, which does not
  // return until it is answered.
  user->step([&](rt::Window& w) {  // the new-file notice waits for its OK
    noticeShown = w.caption() == "New File Opened";
    w.press(1);
  });
  std::optional<CatalogWindow> window;
  window.emplace();
  window->STARTUP();
  EXPECT_TRUE(noticeShown);
  EXPECT_TRUE(user->scriptDone());
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(frame::REELCABINETFILE, "Newfile.FLM");
  EXPECT_EQ(frame::TOTALENTRIES, 0);
  EXPECT_EQ(window->window.text(W::TOTALENTRIES), "0");
  EXPECT_EQ(frame::ALLQUEUE.records(), 0u);
  // The text between the quoted name and the bracket is 27 spaces: the 26 made here and the one
  // that begins the last part.
  EXPECT_EQ(window->window.caption(),
            QString("'Reel Cabinet'") + QString(26, ' ') + " (Newfile.FLM)");
  EXPECT_EQ(frame::readCurrentFile(), "Newfile.FLM");
  window->CLOSEDOWN();
  // The file holds its header record only, and the stars file its blank first record.
  EXPECT_EQ(titlesOnDisk(path("Newfile.FLM")), std::vector<std::string>{""});
  // The table takes its file name from this variable, so it is set before open().
  frame::STARFILE = path("Star.tmp");
  ASSERT_EQ(frame::STARS.open(), 0);
  EXPECT_EQ(frame::STARS.records(), 1u);
  frame::STARS.close();

  // The next start opens it again without a notice.
  user.emplace();
  // The program's state is global and outlives the window. A second start in the same process has
  // to reset it, or it could find the lists and names the first one left.
  frame::resetProgramState();
  afterStartup([](CatalogWindow&) { EXPECT_EQ(frame::REELCABINETFILE, "Newfile.FLM"); });
  // No step was queued for a notice this time; a window left waiting without one would be listed
  // here.
  EXPECT_TRUE(user->idleCloses().isEmpty());
}

TEST_F(CatalogBrowse, WithoutSettingsTheExampleIsOpenedAndAnExistingNewfileIsNeverReplaced) {
  writeCatalogue(path("Example.FLM"), kFilms);
  afterStartup([](CatalogWindow&) {
    EXPECT_EQ(frame::REELCABINETFILE, "Example.FLM");
    EXPECT_EQ(frame::ALLQUEUE.records(), 5u);
  });
  QFile::remove(QString::fromStdString(path("Example.FLM")));
  // Both files go: the example so that it cannot be chosen, and the settings so that the second
  // start again has no current file to go by. What remains to be chosen is Newfile.FLM, which this
  // time already exists with one film in it.
  QFile::remove(QDir(home.path()).filePath("config/ReelCabinet/ReelCabinet.INI"));
  writeCatalogue(path("Newfile.FLM"), {kFilms[0]});
  user.emplace();
  frame::resetProgramState();
  afterStartup([](CatalogWindow&) {
    EXPECT_EQ(frame::REELCABINETFILE, "Newfile.FLM");
    EXPECT_EQ(frame::ALLQUEUE.records(), 1u);  // its entry kept
  });
  EXPECT_TRUE(user->idleCloses().isEmpty());  // and no notice: no file was made
}

TEST_F(CatalogBrowse, TheStarsFileIsMadeAfreshAtEveryStart) {
  writeCatalogue(path("Star.tmp"), kFilms);  // whatever was there
  ASSERT_EQ(std::filesystem::remove(path("Star.tmp")) ? 0 : 1, 0);
  {
    static const store::TableDescription stars = frame::starsTableDescription();
    frame::StrRecord record;
    store::TableHandle file(stars, &record, path("Star.tmp"));
    ASSERT_EQ(file.create(), 0);
    ASSERT_EQ(file.open(), 0);
    // Three records go in, so the count of 1 after start-up can only mean a new file: one kept
    // would hold 3, and one added to would hold more.
    for (const char* star : {"A", "B", "C"}) {
      record.STARS = star;
      ASSERT_EQ(file.add(), 0);
    }
  }
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  afterStartup([](CatalogWindow&) {});
  frame::STARFILE = path("Star.tmp");
  ASSERT_EQ(frame::STARS.open(), 0);
  EXPECT_EQ(frame::STARS.records(), 1u);
  ASSERT_EQ(frame::STARS.set(), 0);
  ASSERT_EQ(frame::STARS.next(), 0);
  EXPECT_TRUE(frame::STR.STARS.blank());
}

// --- opening ------------------------------------------------------------------------------------

TEST_F(CatalogBrowse, OpeningFillsListsAndTabsAndPurgesDeadRecordsOnDisk) {
  std::vector<Entry> entries = kFilms;
  // Dead records in the middle and at the end: on disk the order is header, Casablanca, Gone,
  // Alien, Brazil, Zulu, Metropolis, blank title. Their categories and stars occur nowhere else,
  // so "Horror", "Blank", "Nobody" or "Someone" turning up in a tab or in the star list would show
  // that a dead record was read into it.
  entries.insert(entries.begin() + 1, Entry{"Gone", "Horror", "Nobody", "", "", 1});
  entries.push_back(Entry{"", "Blank", "Someone", "", ""});  // a blank title is dead too
  writeCatalogue(path("Films.FLM"), entries);
  startWith(path("Films.FLM"));
  afterStartup([&](CatalogWindow& w) {
    EXPECT_EQ(shownRows(),
              (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)",
                                        "Casablanca (Humphrey Bogart)", "Metropolis ()",
                                        "Zulu (Michael Caine)"}));
    // Metropolis has an empty category and makes no tab; it is listed under ALL alone.
    EXPECT_EQ(tabTexts(w), (std::vector<std::string>{"ALL", "Drama", "Science Fiction", "War"}));
    std::vector<std::string> stars;
    frame::STARQUEUE.forEach(
      [&](std::size_t, const frame::StarRow& r) { stars.emplace_back(r.STAR.trimmed()); });
    EXPECT_EQ(stars,
              (std::vector<std::string>{"Humphrey Bogart", "Ingrid Bergman", "Jonathan Pryce",
                                        "Michael Caine", "Paul Henreid", "Sigourney Weaver"}));
    EXPECT_EQ(frame::TOTALENTRIES, 5);
    EXPECT_EQ(w.window.selectedRow(W::FILMLIST), 1);
    EXPECT_EQ(frame::MOV.TITLE, "Alien");  // the first row is shown
    EXPECT_EQ(w.window.text(W::MOV_TITLE), "Alien");
    EXPECT_EQ(frame::LETTER, 1);
    // A text longer than its field shows from its beginning.
    w.window.selectRow(W::FILMLIST, 3);
    w.DISPLAYSELECTION();
    auto* star = qobject_cast<QComboBox*>(w.window.widget(W::MOV_STAR2));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->currentText(), "Ingrid Bergman");
    EXPECT_EQ(star->lineEdit()->cursorPosition(), 0);
    auto* title = qobject_cast<QLineEdit*>(w.window.widget(W::MOV_TITLE));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->cursorPosition(), 0);
  });
  // Gone from the file the moment it was opened.
  EXPECT_EQ(titlesOnDisk(path("Films.FLM")),
            (std::vector<std::string>{"", "Casablanca", "Alien", "Brazil", "Zulu", "Metropolis"}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(CatalogBrowse, AnEmptyCatalogueShowsNothingAndSaysNothing) {
  writeCatalogue(path("Empty.FLM"), {});
  startWith(path("Empty.FLM"));
  browse({
    [](CatalogWindow& w) {
      EXPECT_EQ(frame::TOTALENTRIES, 0);
      EXPECT_EQ(w.window.text(W::TOTALENTRIES), "0");
      // There is no current entry at this point, and the rebuilt list has no row to select. The
      // same holds for the letter chosen in the next step, after which the selected row must still
      // be 0, which stands for none.
      w.window.choose(W::LISTBYSTARS, 1);  // the order switched on no entry
    },
    [](CatalogWindow& w) {
      EXPECT_EQ(frame::ALLQUEUE.records(), 0u);
      w.window.choose(W::LETTER, 13);
    },
    [](CatalogWindow& w) { EXPECT_EQ(w.window.selectedRow(W::FILMLIST), 0); },
  });
  EXPECT_TRUE(messages().empty());
}

// A missing file, a file that is not a catalogue and one another program holds: the reason is
// shown, then the window is empty under that name, and the name is kept for the next start.
TEST_F(CatalogBrowse, AFileThatCannotBeOpenedIsSaidSoThenTheWindowIsEmpty) {
  QFile text(QString::fromStdString(path("Notes.FLM")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // Long enough to be read as a file with contents, but with nothing of a catalogue in it.
  text.write(QByteArray(4096, 'x'));
  text.close();
  struct Case {
    const char* file;
    // Null where the wording of the reason is not checked; that a message with the right caption
    // appeared is still required.
    const char* error;
  };
  for (const Case& c : {Case{"Missing.FLM", "File Not Found"}, Case{"Notes.FLM", nullptr}}) {
    SCOPED_TRACE(c.file);
    // A new responder for each case, so that the count of one message below belongs to this case
    // alone.
    user.emplace();
    frame::resetProgramState();
    startWith(path(c.file));
    afterStartup([&](CatalogWindow& w) {
      EXPECT_EQ(frame::ALLQUEUE.records(), 0u);
      // Compares just the end of the caption, as a full path stands before the file name.
      // "Missing.FLM" has 11 characters, so the last 12 are taken: the name and its closing
      // bracket.
      EXPECT_EQ(w.window.caption().right(static_cast<int>(std::strlen(c.file)) + 1),
                QString(c.file) + ")");
    });
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Can't Open ReelCabinet File");
    if (c.error) { EXPECT_EQ(shown[0].text, QString(10, ' ') + c.error); }
    EXPECT_EQ(frame::readCurrentFile(), path(c.file));
  }
}

// Runs in a child process only: holds a catalogue file open until its standard input closes.
TEST(CatalogBrowseHolder, HoldsTheFile) {
  const QString held = qEnvironmentVariable("REEL_BROWSE_HOLD");
  // An ordinary run of all tests comes through here with the variable unset and skips; the test
  // below sets it for the process it starts.
  if (held.isEmpty()) GTEST_SKIP() << "runs as a child process only";
  static const store::TableDescription description = frame::catalogueTableDescription();
  frame::MovRecord record;
  store::TableHandle file(description, &record, held.toStdString());
  ASSERT_EQ(file.open(), 0);
  std::printf("held\n");
  // Standard output is a pipe here and is buffered, so without the flush the parent would not see
  // the line while this process waits below.
  std::fflush(stdout);
  char c;
  // Blocks until the parent closes its end of the pipe. What is read does not matter; the file
  // stays open for as long as this loop runs.
  while (std::fread(&c, 1, 1, stdin) == 1) {}
}

TEST_F(CatalogBrowse, AFileAnotherProgramHoldsShowsAccessDeniedThenAnEmptyWindow) {
  writeCatalogue(path("Held.FLM"), kFilms);
  QProcess holder;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("REEL_BROWSE_HOLD", QString::fromStdString(path("Held.FLM")));
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  holder.setProcessEnvironment(environment);
  // Starts this same test program again, narrowed to the holder test, since the file has to be
  // held by a different process.
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=CatalogBrowseHolder.HoldsTheFile"});
  ASSERT_TRUE(holder.waitForStarted(30000));
  QByteArray said;
  // The output arrives in pieces and has the test framework's own lines in it, so it is gathered
  // until the word appears. The wait also ends after 30 seconds of silence or when the child
  // exits, and the next line then fails with what was said.
  while (!said.contains("held\n") && holder.waitForReadyRead(30000))
    said += holder.readAllStandardOutput();
  ASSERT_TRUE(said.contains("held\n")) << said.toStdString();

  startWith(path("Held.FLM"));
  afterStartup([](CatalogWindow&) { EXPECT_EQ(frame::ALLQUEUE.records(), 0u); });
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Can't Open ReelCabinet File");
  EXPECT_EQ(shown[0].text, QString(10, ' ') + "Access Denied");
  // Ends the holder's read loop. The wait for its exit comes before the titles are read, because
  // until then the file may still be held.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  // Nothing of it was lost.
  EXPECT_EQ(titlesOnDisk(path("Held.FLM")).size(), 6u);
}

// --- the file commands --------------------------------------------------------------------------

TEST_F(CatalogBrowse, CancellingAnyFileDialogLeavesTheWindowAsItWas) {
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  // One cancellation for each of the three commands pressed below: New, Open and Save As.
  for (int i = 0; i < 3; ++i) user->cancelFile();
  QString caption;
  browse({
    [&](CatalogWindow& w) {
      caption = w.window.caption();
      w.window.choose(W::LISTBYSTARS, 0);
      w.window.press(W::FILENEW);
    },
    [](CatalogWindow& w) { w.window.press(W::FILEOPEN); },
    [](CatalogWindow& w) { w.window.press(W::FILESAVEAS); },
    [&](CatalogWindow& w) {
      EXPECT_EQ(w.window.caption(), caption);
      EXPECT_EQ(frame::REELCABINETFILE, path("Films.FLM"));
      EXPECT_EQ(frame::ALLQUEUE.records(), 5u);
      // The old catalogue must still be open after three cancelled commands; closing it before the
      // dialog is answered would fail here.
      EXPECT_TRUE(frame::REELCABINET.isOpen());
    },
  });
  const auto open = user->shown(rt::Shown::What::OpenFile);
  const auto save = user->shown(rt::Shown::What::SaveFile);
  ASSERT_EQ(open.size(), 1u);
  // New and Save As both use the save dialog, so it was shown twice, in the order pressed: [0] is
  // New and [1] is Save As.
  ASSERT_EQ(save.size(), 2u);
  EXPECT_EQ(save[0].caption, "Create a New ReelCabinet File");
  EXPECT_EQ(open[0].caption, "Open a Different ReelCabinet File");
  EXPECT_EQ(save[1].caption, "Save ReelCabinet File As ...");
  for (const rt::Shown& s : {open[0], save[0], save[1]})
    EXPECT_EQ(s.filter, "ReelCabinet|*.FLM|ALL|*.*");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(frame::readCurrentFile(), path("Films.FLM"));
}

TEST_F(CatalogBrowse, NewAsksBeforeReplacingAFileAndMakesAFileTheCheckerPasses) {
  writeCatalogue(path("Films.FLM"), kFilms);
  writeCatalogue(path("Other.FLM"), {kFilms[1]});
  startWith(path("Films.FLM"));
  // The answers follow the three presses of New. The first chooses Other.FLM and is declined, the
  // second chooses it again and is accepted, and the third chooses a name not yet taken. That
  // makes two questions for three dialogs.
  user->answerFile(QString::fromStdString(path("Other.FLM")));
  user->answer(rt::Button::No);  // do not replace it
  user->answerFile(QString::fromStdString(path("Other.FLM")));
  user->answer(rt::Button::Yes);
  user->answerFile(QString::fromStdString(path("Fresh.FLM")));  // a new name: no question
  browse({
    [](CatalogWindow& w) { w.window.press(W::FILENEW); },
    [this](CatalogWindow& w) {
      EXPECT_EQ(frame::REELCABINETFILE, path("Films.FLM"));  // declined: nothing happened
      EXPECT_EQ(frame::ALLQUEUE.records(), 5u);
      w.window.press(W::FILENEW);
    },
    [this](CatalogWindow& w) {
      EXPECT_EQ(frame::REELCABINETFILE, path("Other.FLM"));
      EXPECT_EQ(frame::ALLQUEUE.records(), 0u);
      EXPECT_TRUE(
        w.window.caption().endsWith(QString::fromStdString(" (" + path("Other.FLM") + ")")));
      w.window.press(W::FILENEW);
    },
    [this](CatalogWindow&) { EXPECT_EQ(frame::REELCABINETFILE, path("Fresh.FLM")); },
  });
  const auto asked = messages();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].caption, "Create a New ReelCabinet File");
  EXPECT_TRUE(asked[0].text.contains("Other.FLM already exists")) << asked[0].text.toStdString();
  EXPECT_EQ(asked[0].buttons, rt::Button::Yes | rt::Button::No);
  EXPECT_EQ(asked[0].defaultButton, rt::Button::No);
  // The film Other.FLM held is gone: a replaced file starts over with its header alone, just like
  // one made under a new name.
  EXPECT_EQ(titlesOnDisk(path("Other.FLM")), std::vector<std::string>{""});
  EXPECT_EQ(titlesOnDisk(path("Fresh.FLM")), std::vector<std::string>{""});
  EXPECT_EQ(titlesOnDisk(path("Films.FLM")).size(), 6u);  // the file left stays as it was
  EXPECT_EQ(frame::readCurrentFile(), path("Fresh.FLM"));

  // What the window wrote passes the command-line tool's check.
  const QString reelcab =
    qEnvironmentVariable("REEL_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..") +
    "/tools/reelcab/reelcab";
  // One file made under a new name and one made by replacing another. Both are checked after
  // browse() has closed the window, so the tool finds them at rest.
  for (const char* file : {"Fresh.FLM", "Other.FLM"}) {
    QProcess check;
    check.start(reelcab, {"check", QString::fromStdString(path(file))});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << file << check.readAll().toStdString();
  }
}

TEST_F(CatalogBrowse, SaveAsCopiesTheFileAndGoesOnWithTheCopy) {
  writeCatalogue(path("Films.FLM"), kFilms);
  writeCatalogue(path("Taken.FLM"), {kFilms[3]});
  startWith(path("Films.FLM"));
  user->answerFile(QString::fromStdString(path("Taken.FLM")));
  user->answer(rt::Button::No);
  user->answerFile(QString::fromStdString(path("Copy.FLM")));
  browse({
    [](CatalogWindow& w) { w.window.press(W::FILESAVEAS); },
    [this](CatalogWindow& w) {
      EXPECT_EQ(frame::REELCABINETFILE, path("Films.FLM"));
      w.window.press(W::FILESAVEAS);
    },
    [this](CatalogWindow& w) {
      EXPECT_EQ(frame::REELCABINETFILE, path("Copy.FLM"));
      EXPECT_EQ(frame::CHANGEFILE, path("Copy.FLM"));
      EXPECT_EQ(frame::ALLQUEUE.records(), 5u);
      EXPECT_TRUE(
        w.window.caption().endsWith(QString::fromStdString(" (" + path("Copy.FLM") + ")")));
    },
  });
  EXPECT_EQ(messages().size(), 1u);  // the one question
  // Still its header and its own film: the answer No left the file as it was.
  EXPECT_EQ(titlesOnDisk(path("Taken.FLM")), (std::vector<std::string>{"", "Zulu"}));
  // The copy keeps the physical order too, header first; it is not written out again in title
  // order.
  EXPECT_EQ(titlesOnDisk(path("Copy.FLM")), titlesOnDisk(path("Films.FLM")));
  EXPECT_EQ(frame::readCurrentFile(), path("Copy.FLM"));
}

TEST_F(CatalogBrowse, OpenSwitchesToTheChosenFileAndAFileReelcabMadeOpensAsItsOwn) {
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  const QString reelcab =
    qEnvironmentVariable("REEL_BUILD_DIR", QCoreApplication::applicationDirPath() + "/..") +
    "/tools/reelcab/reelcab";
  const QString made = QString::fromStdString(path("Made.FLM"));
  for (const QStringList& args :
       {QStringList{"create", made},
        QStringList{"add", made, "title=Vertigo", "category=Thriller", "star1=James Stewart"},
        QStringList{"add", made, "title=Rear Window", "category=Thriller", "star1=Grace Kelly"}}) {
    // The runs work on the same file, so each must have finished with success before the next
    // begins.
    QProcess run;
    run.start(reelcab, args);
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
  }
  user->answerFile(made);
  browse({
    [](CatalogWindow& w) { w.window.press(W::FILEOPEN); },
    [this](CatalogWindow& w) {
      EXPECT_EQ(frame::REELCABINETFILE, path("Made.FLM"));
      // Vertigo was added first, so the order here comes from the window's sorting and not from
      // the file.
      EXPECT_EQ(shownRows(),
                (std::vector<std::string>{"Rear Window (Grace Kelly)", "Vertigo (James Stewart)"}));
      EXPECT_EQ(tabTexts(w), (std::vector<std::string>{"ALL", "Thriller"}));
    },
  });
  EXPECT_TRUE(messages().empty());
}

// --- the list, the tabs and the letters --------------------------------------------------------

TEST_F(CatalogBrowse, StarOrderGivesARowPerStarAndEveryRowShowsTheSameEntry) {
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  std::vector<int> rowsOfCasablanca;
  browse({
    [](CatalogWindow& w) { w.window.choose(W::LISTBYSTARS, 1); },
    [&](CatalogWindow& w) {
      EXPECT_EQ(shownRows(),
                (std::vector<std::string>{
                  "Humphrey Bogart (Casablanca)", "Ingrid Bergman (Casablanca)",
                  "Jonathan Pryce (Brazil)", "Michael Caine (Zulu)", "Paul Henreid (Casablanca)",
                  "Sigourney Weaver (Alien)"}));  // Metropolis has no star: no row
      EXPECT_EQ(frame::MOV.TITLE, "Casablanca");
      // Row 2 is another of Casablanca's three rows. The shown entry stays the same, and
      // CURRENTSORTKEY tells which of its rows is selected.
      w.window.choose(W::FILMLIST, 2);
    },
    [](CatalogWindow& w) {
      EXPECT_EQ(frame::MOV.TITLE, "Casablanca");
      EXPECT_EQ(frame::CURRENTSORTKEY, "Ingrid Bergman (Casablanca)");
      EXPECT_EQ(frame::TOTALENTRIES, 6);  // star rows
      w.window.choose(W::FILMLIST, 5);
    },
    [](CatalogWindow& w) {
      EXPECT_EQ(frame::MOV.TITLE, "Casablanca");
      // Taking the entry out of the list takes all three rows.
      frame::REELCABINET.get(static_cast<std::uint32_t>(frame::CURRENTPOINTER));
      // Relies on the current record, which the get() before it has just read again by
      // CURRENTPOINTER.
      w.DELETEQUEUE();
      EXPECT_EQ(shownRows(),
                (std::vector<std::string>{"Jonathan Pryce (Brazil)", "Michael Caine (Zulu)",
                                          "Sigourney Weaver (Alien)"}));
      // Only the list lost Casablanca; its record was not deleted. The switch back to title order
      // therefore finds all five films again.
      w.window.choose(W::LISTBYSTARS, 0);
    },
    [](CatalogWindow&) { EXPECT_EQ(frame::ALLQUEUE.records(), 5u); },
  });
  EXPECT_TRUE(messages().empty());
}

TEST_F(CatalogBrowse, ACategoryTabShowsItsRowsAndAnEmptiedOneGoesWhenChosen) {
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  browse({
    [](CatalogWindow& w) { w.window.choose(W::SHEET, 3); },  // "Science Fiction"
    [](CatalogWindow& w) {
      // CURRENTTAB holds the tab's control number and not its place: the third tab is W::ALL + 2,
      // which is 51, while the sheet's value for it is 3.
      EXPECT_EQ(frame::CURRENTTAB, 51);
      EXPECT_EQ(frame::CURRENTTEXT, "Science Fiction");
      EXPECT_TRUE(frame::ACT.showsTab());
      EXPECT_EQ(shownRows(),
                (std::vector<std::string>{"Alien (Sigourney Weaver)", "Brazil (Jonathan Pryce)"}));
      EXPECT_EQ(frame::MOV.TITLE, "Alien");
      w.window.choose(W::SHEET, 2);  // "Drama"
    },
    [](CatalogWindow& w) {
      EXPECT_EQ(shownRows(), std::vector<std::string>{"Casablanca (Humphrey Bogart)"});
      // The drama's only entry moves to another category, as a save would leave the lists.
      for (std::size_t r = 1; r <= frame::ALLQUEUE.records(); ++r)
        if (frame::ALLQUEUE.get(r) && frame::ALL.CATEGORY == "Drama") {
          // get() brought the row into the ALL buffer, and put() writes the buffer back to that
          // row. The file is not touched, so the lists now differ from it.
          frame::ALL.CATEGORY = "War";
          frame::ALLQUEUE.put();
        }
      // Goes to ALL first, so that choosing tab 2 in the next step is a change of tab, which is
      // when the emptied one is noticed.
      w.window.choose(W::SHEET, 1);
    },
    [](CatalogWindow& w) { w.window.choose(W::SHEET, 2); },  // the emptied "Drama" again
    [](CatalogWindow& w) {
      EXPECT_EQ(tabTexts(w), (std::vector<std::string>{"ALL", "Science Fiction", "War"}));
      EXPECT_EQ(w.window.value(W::SHEET), 1);
      EXPECT_EQ(frame::CURRENTTEXT, "ALL");
      EXPECT_FALSE(frame::ACT.showsTab());
      // Casablanca moved to War and is still in the list; only the tab without rows went.
      EXPECT_EQ(frame::ALLQUEUE.records(), 5u);
      EXPECT_EQ(w.window.selectedRow(W::FILMLIST), 1);
    },
  });
  EXPECT_TRUE(messages().empty());
}

TEST_F(CatalogBrowse, LettersJumpToTheFirstRowAtOrAfterThemAndElseToTheLast) {
  struct Case {
    std::vector<Entry> entries;
    // 1 for A up to 26 for Z; 13 is M.
    int letter;
    std::string selected;
  };
  // In the first case Alien and Brazil come before M, so Zulu is the first row that qualifies. In
  // the second no row does, and the last one is taken. A digit sorts before "A" and "[" after "Z"
  // in ASCII, which is why the last two cases come out as they do.
  const std::vector<Case> cases = {
    {{{"Alien"}, {"Brazil"}, {"Zulu"}}, 13, "Zulu ()"},
    {{{"Alien"}, {"Brazil"}}, 13, "Brazil ()"},
    {{{"alien"}, {"brazil"}, {"zulu"}}, 2, "brazil ()"},  // upper-cased
    {{{"12 Angry Men"}, {"Alien"}}, 1, "Alien ()"},       // a digit never qualifies
    {{{"Alien"}, {"[Rec]"}}, 26, "[Rec] ()"},             // after "Z": qualifies for every letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    user.emplace();
    frame::resetProgramState();
    // The same name serves every case, so create() has to succeed over the file of the case
    // before.
    writeCatalogue(path("Letters.FLM"), c.entries);
    startWith(path("Letters.FLM"));
    browse({
      [&](CatalogWindow& w) { w.window.choose(W::LETTER, c.letter); },
      [&](CatalogWindow& w) {
        const int row = w.window.selectedRow(W::FILMLIST);
        // Row 0 means no selection and is no valid row for shownKey(), so the step ends here in
        // that case.
        ASSERT_GE(row, 1);
        EXPECT_EQ(frame::ACT.shownKey(static_cast<std::size_t>(row)), c.selected);
        // The films have no star, so the key is the title followed by " ()". This checks that the
        // entry shown was changed along with the selected row.
        EXPECT_EQ(frame::MOV.TITLE.str() + " ()", c.selected);
      },
    });
  }
}

// Titles alike in their first 50 characters give equal keys: the selection goes back to the
// entry itself, not to the first row with its key.
TEST_F(CatalogBrowse, TheSelectionReturnsToTheEntryItselfAmongRowsOfEqualKeys) {
  // The two titles differ only from character 51 on, and the star is the same, so nothing in the
  // keys tells the two entries apart.
  const std::string common(50, 'T');
  writeCatalogue(path("Films.FLM"), {{common + "-one", "", "Star"}, {common + "-two", "", "Star"}});
  startWith(path("Films.FLM"));
  browse({
    [](CatalogWindow& w) {
      ASSERT_EQ(frame::ALLQUEUE.records(), 2u);
      EXPECT_EQ(frame::ALLQUEUE.at(1).TITLEKEY, frame::ALLQUEUE.at(2).TITLEKEY);
      w.window.choose(W::FILMLIST, 2);
    },
    [](CatalogWindow& w) {
      EXPECT_EQ(frame::MOV.TITLE.str(), std::string(50, 'T') + "-two");
      // Moves the selection in the list control without showing that row's entry, so "-two" stays
      // current while row 1 is selected. A search by key would stop at row 1; finding the entry
      // itself must lead back to row 2.
      w.window.selectRow(W::FILMLIST, 1);  // the lists change under it
      w.SELECTCURRENTENTRY();
      EXPECT_EQ(w.window.selectedRow(W::FILMLIST), 2);
    },
  });
}

// --- stars and categories ----------------------------------------------------------------------

TEST_F(CatalogBrowse, NewCategoriesAndStarsTakeTheirSortedPlaces) {
  writeCatalogue(path("Films.FLM"),
                 {{"Casablanca", "Drama", "Humphrey Bogart"}, {"Zulu", "War", "Michael Caine"}});
  startWith(path("Films.FLM"));
  afterStartup([](CatalogWindow& w) {
    // The record buffer is filled by hand and nothing is added to the file. INSERTCATEGORY and
    // INSERTSTAR take their values from it, and the name given three times must enter the star
    // list once.
    frame::MOV.clear();
    frame::MOV.CATEGORY = "Musical";  // between the two
    frame::MOV.STAR1 = "Gene Kelly";
    frame::MOV.STAR2 = "Gene Kelly";
    frame::MOV.STAR3 = "Gene Kelly";
    w.INSERTCATEGORY();
    w.INSERTSTAR();
    EXPECT_EQ(tabTexts(w), (std::vector<std::string>{"ALL", "Drama", "Musical", "War"}));
    frame::MOV.CATEGORY = "drama";  // differs only in case: a tab of its own
    w.INSERTCATEGORY();
    frame::MOV.CATEGORY = "Rock & Roll";  // an ampersand shows as itself
    w.INSERTCATEGORY();
    // The comparison minds case, and capitals sort before small letters, so "drama" comes after
    // "War" and not beside "Drama".
    EXPECT_EQ(tabTexts(w),
              (std::vector<std::string>{"ALL", "Drama", "Musical", "Rock & Roll", "War", "drama"}));
    // In a control's text a single ampersand marks a shortcut letter, so it is doubled there;
    // TABTEXT gives back the single one.
    EXPECT_EQ(w.window.text(W::ALL + 3), "Rock && Roll");
    frame::MOV.CATEGORY = "Musical";  // already there
    w.INSERTCATEGORY();
    // ALL is a tab but not a category: five categories make six tabs, W::ALL to W::ALL + 5, and
    // the next number must not exist.
    EXPECT_EQ(frame::CATEGORYQUEUE.records(), 5u);
    EXPECT_FALSE(w.window.exists(W::ALL + 6));
    std::vector<std::string> stars;
    frame::STARQUEUE.forEach(
      [&](std::size_t, const frame::StarRow& r) { stars.emplace_back(r.STAR.trimmed()); });
    EXPECT_EQ(stars, (std::vector<std::string>{"Gene Kelly", "Humphrey Bogart", "Michael Caine"}));
    // A category leaving: the tabs after it close up, no star leaves.
    frame::CURRENTTAB = static_cast<frame::SHORT>(W::ALL + 2);  // "Musical"
    w.DELETECATEGORY();
    w.DELETESTAR();
    EXPECT_EQ(tabTexts(w),
              (std::vector<std::string>{"ALL", "Drama", "Rock & Roll", "War", "drama"}));
    EXPECT_EQ(frame::STARQUEUE.records(), 3u);
    // Not a category tab: nothing leaves, and the reason is shown.
    frame::CURRENTTAB = static_cast<frame::SHORT>(W::ALL);
    w.DELETECATEGORY();
    EXPECT_EQ(frame::CATEGORYQUEUE.records(), 4u);
  });
  const auto shown = messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Can't Get Sheet Choice");
}

// --- the picture and the names ----------------------------------------------------------------

TEST_F(CatalogBrowse, ThePictureIsSizedToItselfWithinEightyByAHundredUnits) {
  QImage small(20, 30, QImage::Format_RGB32);
  small.fill(Qt::red);
  ASSERT_TRUE(small.save(QDir(data).filePath("small.bmp")));
  // Far over both limits. Width and height are cut separately, so 600 by 900 becomes 80 by 100 and
  // does not keep its proportions.
  QImage big(600, 900, QImage::Format_RGB32);
  big.fill(Qt::blue);
  ASSERT_TRUE(big.save(QDir(data).filePath("big.bmp")));
  writeCatalogue(path("Films.FLM"), {{"A", "", "", "", "", 0, "small.bmp"},
                                     {"B", "", "", "", "", 0, "big.bmp"},
                                     {"C", "", "", "", "", 0, ""},
                                     {"D", "", "", "", "", 0, "gone.bmp"}});
  startWith(path("Films.FLM"));
  afterStartup([](CatalogWindow& w) {
    // The last entry's picture cannot be read, and there is no picture to show instead: the
    // control reports no size, and the box keeps the 60 by 80 it starts from.
    for (int row : {1, 2, 3, 2, 4, 1}) {
      SCOPED_TRACE(row);
      // Has to be set before the row is shown, as that is when the picture is loaded. The setting
      // is not the window's own, so it is put back below before the next row, which also keeps it
      // from reaching later tests.
      if (row == 4) rt::setMissingPicture(QString());
      w.window.selectRow(W::FILMLIST, row);
      w.DISPLAYSELECTION();
      const QSize natural = w.window.naturalSize(W::IMAGE);
      EXPECT_EQ(frame::IWIDTH, std::min(natural.width(), 80));
      EXPECT_EQ(frame::IHEIGHT, std::min(natural.height(), 100));
      const rt::Rect at = w.window.position(W::IMAGE);
      // For row 4 the box is compared with its starting size, because the values worked out from
      // an empty natural size do not describe a picture.
      EXPECT_EQ(at.width, row == 4 ? 60 : frame::IWIDTH);
      EXPECT_EQ(at.height, row == 4 ? 80 : frame::IHEIGHT);
      if (row == 4) {
        EXPECT_TRUE(natural.isEmpty());
        rt::setMissingPicture(layouts::programPicture("noimage.gif"));
      }
      // The small picture makes the box narrower than the 60 it starts from, so the size is not
      // merely raised when needed.
      if (row == 1) { EXPECT_LT(frame::IWIDTH, 60); }
      if (row == 2) {
        EXPECT_EQ(frame::IWIDTH, 80);
        EXPECT_EQ(frame::IHEIGHT, 100);
      }
      // An entry without a picture name shows the substitute picture, which does have a size, and
      // so passes through the same limits as the others.
      if (row == 3) { EXPECT_TRUE(w.window.image(W::IMAGE).endsWith("noimage.gif")); }
    }
  });
}

TEST_F(CatalogBrowse, EveryControlHasAnAccessibleName) {
  writeCatalogue(path("Films.FLM"), kFilms);
  startWith(path("Films.FLM"));
  afterStartup([](CatalogWindow& w) {
    // The letter buttons are numbered in a row from W::A, so i = 25 gives the one named "Z".
    for (int i = 0; i < 26; ++i)
      EXPECT_EQ(w.window.accessibleName(W::A + i), QString(QChar('A' + i))) << i;
    const std::pair<int, const char*> named[] = {
      {W::NEW, "Add New Film"},
      {W::DUPLICATE, "Create Duplicate Film"},
      {W::DELETE, "Delete Film"},
      {W::SAVE, "Save Film Contents"},
      {W::UNDO, "Undo Last Operation"},
      {W::FIND, "Find Matching Films"},
      {W::COMMENT, "Comment on Film"},
      {W::SONGS, "List Cast of Film"},
      {W::LISTBYSTARS, "Sort by Stars:"},
      {W::IMAGEBUTTON, "View Graphic"},
      {W::MOV_TITLE, "Title"},
      {W::MOV_COPYDATE, "Copyright Date"},
      {W::MOV_DATELENT, "Date lent"},
      {W::FILMLIST, "Films"},
    };
    for (const auto& [control, name] : named) EXPECT_EQ(w.window.accessibleName(control), name);
    // Every widget of the window that takes input or shows a picture has one.
    for (const rt::Control& c : w.window.layout().controls) {
      // Names are looked up by control number, so a control numbered 0 cannot be asked for. The
      // other kinds left out are menus and their parts, tabs and plain texts. A new kind of
      // control is checked unless it is added here.
      if (c.number == 0 || c.kind == rt::Kind::Menu || c.kind == rt::Kind::Item ||
          c.kind == rt::Kind::Separator || c.kind == rt::Kind::Tab || c.kind == rt::Kind::Prompt ||
          c.kind == rt::Kind::String)
        continue;
      EXPECT_FALSE(w.window.accessibleName(c.number).isEmpty()) << c.number;
    }
  });
}

}  // namespace
