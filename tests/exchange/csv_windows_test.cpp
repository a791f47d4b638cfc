// The File menu's conversions as the user meets them: the file dialogs, the target beside the
// chosen file, the beep per exported record, and the CHECKERROR() box of a failed step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "exchange/csv_windows.h"
#include "exchange_core/csv_format.h"
#include "frame/error_state.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "runtime/responder.h"
#include "runtime/text.h"
#include "runtime/window.h"
#include "store/table_handle.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using rt::Shown;

namespace {

const store::TableDescription& description() {
  static const store::TableDescription d = frame::catalogueTableDescription("MOV");
  return d;
}

class CsvWindowsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
    frame::SOURCENAME.clear();
    frame::TARGETNAME.clear();
    frame::CSVFILE.clear();
    frame::FILM1FILE.clear();
    frame::clearError();
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static void makeCatalogue(const std::string& p, int entries) {
    frame::MovRecord r;
    store::TableHandle h(description(), &r, p);
    ASSERT_EQ(h.create(), 0);
    ASSERT_EQ(h.open(), 0);
    for (int i = 0; i < entries; ++i) {
      r.clear();
      r.TITLE = "Film " + std::to_string(i);
      r.STAR1 = "Star " + std::to_string(i);
      frame::buildKeys(r);
      ASSERT_EQ(h.add(), 0);
    }
    ASSERT_EQ(h.close(), 0);
  }

  static int csvLines(const std::string& p) {
    exchange::CsvFile f;
    f.setName(p);
    if (f.open(0x20) != 0) return -1;
    std::array<std::byte, exchange::kCsvRecordSize> r;
    int n = 0;
    while (f.next(r) == 0) ++n;
    return n;
  }

  rt::Responder user;

  // The one box of a completed run: its closing account, holding `part`.
  void expectAccount(const std::string& part) {
    const auto boxes = user.shown(Shown::What::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, rt::Icon::Information);
    EXPECT_TRUE(boxes[0].text.contains(rt::fromBytes(part)))
      << boxes[0].text.toStdString() << " / " << part;
  }
  testsupport::TempFolder folder_{"reel_csvwin_"};
  fs::path dir_;
};

}  // namespace

TEST_F(CsvWindowsTest, CancelledDialogDoesNothing) {
  frame::SOURCENAME = "/somewhere/films.FLM";
  user.cancelFile();
  exchange::TOCSV();
  ASSERT_EQ(user.shown().size(), 1u);
  const Shown& dialog = user.shown()[0];
  EXPECT_EQ(dialog.what, Shown::What::OpenFile);
  EXPECT_EQ(dialog.caption, "Select File to Convert to .CSV");
  EXPECT_EQ(dialog.filter, "ReelCabinet|*.FLM|ALL|*.*");
  EXPECT_TRUE(dialog.buttons & rt::FileFlag::MustExist);
  EXPECT_EQ(frame::SOURCENAME.str(), "/somewhere/films.FLM");
  EXPECT_TRUE(frame::TARGETNAME.blank());

  user.clear();
  user.cancelFile();
  exchange::FROMCSV();
  ASSERT_EQ(user.shown().size(), 1u);
  EXPECT_EQ(user.shown()[0].caption, "Select File to Convert from .CSV.");
  EXPECT_EQ(user.shown()[0].filter, "Comma-Delimited|*.CSV|ALL|*.*");
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(CsvWindowsTest, ExportWritesBesideTheChosenFileAndBeepsPerRecord) {
  // A folder name with a full stop must not decide the target.
  fs::create_directories(dir_ / "my.dir");
  const std::string catalogue = path("my.dir/films.flm");
  makeCatalogue(catalogue, 5);
  user.answerFile(QString::fromStdString(catalogue));
  exchange::TOCSV();

  EXPECT_EQ(frame::SOURCENAME.str(), catalogue);
  EXPECT_EQ(frame::TARGETNAME.str(), path("my.dir/films.CSV"));
  EXPECT_EQ(frame::CSVFILE.str(), path("my.dir/films.CSV"));
  EXPECT_EQ(frame::FILM1FILE.str(), catalogue);
  EXPECT_EQ(csvLines(path("my.dir/films.CSV")), 5);
  EXPECT_FALSE(fs::exists(path("my.CSV")));
  EXPECT_EQ(user.shown(Shown::What::Beep).size(), 5u);
  expectAccount("5 records written to|" + path("my.dir/films.CSV"));
  EXPECT_TRUE(user.idleCloses().isEmpty());
}

TEST_F(CsvWindowsTest, ImportMakesTheCatalogueBesideTheChosenFile) {
  fs::copy_file(std::string(REEL_SOURCE_DIR) + "/data/example.csv", path("Collection.csv"));
  user.answerFile(QString::fromStdString(path("Collection.csv")));
  exchange::FROMCSV();
  expectAccount("records written to|" + path("Collection.FLM"));
  EXPECT_TRUE(user.shown(Shown::What::Beep).empty());
  EXPECT_EQ(frame::FILM1FILE.str(), path("Collection.FLM"));
  EXPECT_EQ(frame::CSVFILE.str(), path("Collection.csv"));

  frame::MovRecord r;
  store::TableHandle h(description(), &r, path("Collection.FLM"));
  ASSERT_EQ(h.open(), 0);
  EXPECT_EQ(h.records(), 150u);
  EXPECT_EQ(h.records(h.keyNumber("MOV:TITLEKEYKEY")), 149u);

  // The next dialog starts where the last one ended, whichever of the two it was.
  EXPECT_EQ(frame::SOURCENAME.str(), path("Collection.csv"));
}

TEST_F(CsvWindowsTest, FailedStepShowsCheckErrorBox) {
  user.answerFile(QString::fromStdString(path("missing.CSV")));
  exchange::FROMCSV();
  const auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "");
  EXPECT_EQ(boxes[0].text, "Error: File Not Found");
  EXPECT_EQ(boxes[0].buttons, rt::Button::OK);
  EXPECT_EQ(frame::ERRORCODE(), 2);
  EXPECT_FALSE(fs::exists(path("missing.FLM")));
}

TEST_F(CsvWindowsTest, OverLongTargetNameIsRefused) {
  // The source fits its 260 characters, the target one character more would not.
  std::string name = path("");
  name += std::string(259 - name.size() - 1, 'x') + ".";  // 259 characters, ends in a full stop
  ASSERT_EQ(name.size(), 259u);
  user.answerFile(QString::fromStdString(name));
  exchange::TOCSV();
  const auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error: Invalid Filename");
}

TEST(CsvProgress, CounterHasThousandsSeparatorsInEightCharacters) {
  EXPECT_EQ(exchange::progressCount(0), "       0");
  EXPECT_EQ(exchange::progressCount(999), "     999");
  EXPECT_EQ(exchange::progressCount(1234), "   1,234");
  EXPECT_EQ(exchange::progressCount(100000), " 100,000");
  EXPECT_EQ(exchange::progressCount(1234567), "1,234,567");
  EXPECT_EQ(exchange::RC51050_PROGRESS.caption, "Converting File");
  EXPECT_EQ(exchange::RC51051_PROGRESS1.caption, "Converting File from .CSV");
  EXPECT_EQ(exchange::RC51050_PROGRESS.at.width, 107);
  EXPECT_EQ(exchange::RC51050_PROGRESS.at.height, 33);
}

TEST_F(CsvWindowsTest, FileNamesCrossTheCodePage) {
  // A name the code page can hold converts beside itself, in the system's UTF-8 on disk.
  const std::string catalogue = path("Films \xC3\xA9t\xC3\xA9.flm");  // "Films été.flm"
  makeCatalogue(catalogue, 2);
  user.answerFile(QString::fromStdString(catalogue));
  exchange::TOCSV();
  expectAccount("2 records written to");
  EXPECT_EQ(csvLines(path("Films \xC3\xA9t\xC3\xA9.CSV")), 2);
  EXPECT_EQ(frame::SOURCENAME.str(), path("Films \xE9t\xE9.flm"));  // held as Windows-1252

  // One it cannot hold is refused before anything is opened.
  user.clear();
  user.answerFile(
    QString::fromStdString(path("\xE6\x98\xA0\xE7\x94\xBB.csv")));  // two CJK characters
  exchange::FROMCSV();
  const auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error: Invalid Filename");
  EXPECT_EQ(frame::SOURCENAME.str(), path("Films \xE9t\xE9.flm"));  // unchanged
}

// While the export runs, its progress window is on the screen with its counter; afterwards it
// is gone.
TEST_F(CsvWindowsTest, ProgressWindowShowsWhileTheExportRuns) {
  makeCatalogue(path("films.FLM"), 3);
  QStringList seen;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      seen << w->windowTitle();
      if (auto* count = w->findChild<QLabel*>("COUNT")) seen << count->text();
    }
  });
  user.answerFile(QString::fromStdString(path("films.FLM")));
  exchange::TOCSV();
  EXPECT_TRUE(seen.contains("Converting File")) << seen.join('|').toStdString();
  EXPECT_TRUE(seen.contains("       0")) << seen.join('|').toStdString();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Converting File");
  }
  EXPECT_EQ(csvLines(path("films.CSV")), 3);
}

// The counter is drawn at most fifty times a second while lines are read, so it may stand a few
// hundred short when the last line is in; before the keys are built (a long step without a
// display of its own) it shows the final count. Every time the window lets events through,
// the counter's text is noted.
TEST_F(CsvWindowsTest, ImportShowsTheFinalCountWhileTheKeysAreBuilt) {
  {
    std::ofstream csv(path("many.CSV"), std::ios::binary);
    csv << "\"\"\r\n";  // the header record's line, then 449 films
    for (int i = 0; i < 449; ++i) csv << "\"Film " << i << "\",\"Drama\"\r\n";
  }
  QStringList seen;
  QTimer note;  // a zero interval: once each time events are let through
  note.setInterval(0);
  QObject::connect(&note, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowTitle() != "Converting File from .CSV") continue;
      if (auto* count = w->findChild<QLabel*>("COUNT")) seen << count->text();
    }
  });
  note.start();
  user.answerFile(QString::fromStdString(path("many.CSV")));
  exchange::FROMCSV();
  ASSERT_GE(seen.size(), 3) << seen.join('|').toStdString();
  EXPECT_EQ(seen.first(), "       0");
  // Before the key build, and once more as the window closes.
  EXPECT_EQ(seen.mid(seen.size() - 2).join('|').toStdString(), "     450|     450")
    << seen.join('|').toStdString();
}

// The prompt of both progress windows is wide enough for its whole text in the window's font
// (it was cut at "Converting Record #"), and it begins left of the counter.
TEST_F(CsvWindowsTest, ProgressPromptShowsItsWholeText) {
  for (const rt::Layout* layout : {&exchange::RC51050_PROGRESS, &exchange::RC51051_PROGRESS1}) {
    rt::Window window(*layout);
    window.open();
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowTitle() == layout->caption) top = w;
    }
    ASSERT_NE(top, nullptr) << layout->caption.toStdString();
    QLabel* prompt = nullptr;
    for (QLabel* l : top->findChildren<QLabel*>()) {
      if (l->text() == "Converting Record #:") prompt = l;
    }
    ASSERT_NE(prompt, nullptr);
    auto* count = top->findChild<QLabel*>("COUNT");
    ASSERT_NE(count, nullptr);
    EXPECT_GE(prompt->contentsRect().width(),
              prompt->fontMetrics().horizontalAdvance(prompt->text()))
      << layout->caption.toStdString();
    EXPECT_LT(prompt->geometry().left(), count->geometry().left());
    window.close();
  }
}

namespace {

// Nothing replaced without asking: an existing target is named in a Yes/No question; No ends the
// run and changes nothing, Yes replaces it.
TEST_F(CsvWindowsTest, AnExistingTargetIsReplacedOnlyWhenTheUserSaysYes) {
  makeCatalogue(path("films.FLM"), 3);
  const std::string old = "\"\"\r\n\"Kept\"\r\n";
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    std::ofstream(path("films.CSV"), std::ios::binary) << old;
    user.clear();
    user.answerFile(QString::fromStdString(path("films.FLM")));
    user.answer(yes ? rt::Button::Yes : rt::Button::No);
    exchange::TOCSV();
    const auto boxes = user.shown(Shown::What::Message);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Convert To .CSV");
    EXPECT_EQ(boxes[0].buttons, rt::Button::Yes + rt::Button::No);
    EXPECT_EQ(boxes[0].defaultButton, rt::Button::No);
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(path("films.CSV"))));
    if (yes) {
      EXPECT_EQ(csvLines(path("films.CSV")), 3);
      ASSERT_EQ(boxes.size(), 2u);  // then the account
    } else {
      EXPECT_EQ(boxes.size(), 1u);
      std::ifstream in(path("films.CSV"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    }
  }
  // The import asks the same before it replaces a catalogue (a cut-down export imported back).
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "import Yes" : "import No");
    makeCatalogue(path("films.FLM"), 3);
    std::ofstream(path("films.CSV"), std::ios::binary) << old;
    user.clear();
    user.answerFile(QString::fromStdString(path("films.CSV")));
    user.answer(yes ? rt::Button::Yes : rt::Button::No);
    exchange::FROMCSV();
    const auto boxes = user.shown(Shown::What::Message);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Convert From .CSV");
    EXPECT_TRUE(boxes[0].text.contains(QString::fromStdString(path("films.FLM"))));
    frame::MovRecord r;
    store::TableHandle h(description(), &r, path("films.FLM"));
    ASSERT_EQ(h.open(), 0);
    EXPECT_EQ(h.records(), yes ? 2u : 3u);
    h.close();
  }
}

// A picture chosen by mistake is refused with a box that says what it is; nothing is made.
TEST_F(CsvWindowsTest, APictureIsRefusedBeforeACatalogueIsMade) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";
  std::ofstream(path("photo.CSV"), std::ios::binary) << std::string(kPng, sizeof kPng - 1);
  user.answerFile(QString::fromStdString(path("photo.CSV")));
  exchange::FROMCSV();
  const auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains("not a comma-separated text file"))
    << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("Nothing was converted"));
  EXPECT_FALSE(fs::exists(path("photo.FLM")));
}

// The account of an import from a spreadsheet: the heading passed over, a value cut, characters
// the catalogue cannot hold.
TEST_F(CsvWindowsTest, TheAccountSaysWhatDidNotGoInAsItStood) {
  std::ofstream(path("sheet.CSV"), std::ios::binary)
    << "title,category\r\n\"" << std::string(120, 'x')
    << "\",Drama\r\n\xC5\x81\xC3\xB3"
       "d\xC5\xBA,\r\n";
  user.answerFile(QString::fromStdString(path("sheet.CSV")));
  exchange::FROMCSV();
  const auto boxes = user.shown(Shown::What::Message);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = boxes[0].text.toStdString();
  EXPECT_TRUE(
    boxes[0].text.contains("3 records written to|" + QString::fromStdString(path("sheet.FLM"))))
    << text;
  EXPECT_TRUE(boxes[0].text.contains("1 value was cut or clamped to fit its field")) << text;
  EXPECT_TRUE(boxes[0].text.contains("2 characters")) << text;
  EXPECT_TRUE(boxes[0].text.contains("1 line was not a record")) << text;
  EXPECT_TRUE(boxes[0].text.contains("UTF-8")) << text;
}

}  // namespace
