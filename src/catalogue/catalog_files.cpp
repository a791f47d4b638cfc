// The catalogue window's files: the choice of the catalogue file at start, New, Open and Save As
// with their dialogs, and OPENREELCABINET, which (re)opens the current catalogue file and
// refills every list, tab and field of the window from it.
//
// Every failure is shown by CHECKERROR with a caption naming the step, and the action goes on.
// Beyond that:
// - a catalogue file that cannot be opened is said so ("Can't Open ReelCabinet File") before the
//   window shows it empty, so a moved, damaged or locked file is not taken for an empty one;
// - New and Save As ask before they replace an existing file, and start-up never replaces an
//   existing "Newfile.FLM" (it is opened as it is);
// - a name the dialogs return that the name variables cannot hold (too long, or a character the
//   code page lacks) is refused with "Invalid Filename" instead of being cut to another name;
// - a Save As whose copy failed stays on the file it was on.

#include "catalogue/catalog_window.h"
#include "catalogue/small_windows.h"

#include "exchange/standard_warning.h"
#include "frame/codepage.h"
#include "frame/dates.h"
#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "runtime/message.h"
#include "runtime/text.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace catalogue {

using namespace frame;
using exchange::CHECKERROR;
using W = CatalogWindow;

namespace {

constexpr const char* kCatalogueFilter = "ReelCabinet|*.FLM|ALL|*.*";
constexpr const char* kExampleFile = "Example.FLM";
constexpr const char* kNewFile = "Newfile.FLM";
constexpr int kFileAlreadyOpen = 52;
constexpr int kInvalidFilename = 45;
constexpr int kEndOfFile = 33;

// Adding the header record: blank but for its stamps, the first record of every new catalogue.
int addHeaderRecord() {
  MOV.clear();
  MOV.CREATEDDATE = today();
  MOV.CREATEDTIME = now();
  MOV.CHANGED = MOV.CREATED;
  return outcome(REELCABINET.add());
}

// Creates the catalogue file REELCABINETFILE names with its header record and leaves it closed.
// Each step's failure is shown; the steps after a failed one are left out (they could only
// fail the same way).
void createReelCabinet() {
  if (outcome(REELCABINET.create()) != 0) {
    CHECKERROR("Can't Create File");
  } else if (outcome(REELCABINET.open()) != 0) {
    CHECKERROR("Can't Open New File");
  } else if (addHeaderRecord() != 0) {
    CHECKERROR("Can't Add First Record");
  }
  REELCABINET.close();
}

bool sameFile(const QString& a, const QString& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a.toStdString(), b.toStdString(), ec);
}

// A path from a dialog as a name variable of 100 bytes holds it: as given, or relative to the
// current directory when only that fits. Nothing (and error 45 shown under `caption`) when
// neither fits or the path holds a character the code page lacks.
std::optional<std::string> nameForVariable(const QString& path, const char* caption) {
  constexpr std::size_t kWidth = 100;
  std::optional<std::string> bytes = programPath(path.toStdString());
  if (bytes && bytes->size() > kWidth) {
    const QString relative = QDir::current().relativeFilePath(path);
    if (!relative.startsWith(QStringLiteral("..")) && !QFileInfo(relative).isAbsolute())
      bytes = programPath(relative.toStdString());
  }
  if (!bytes || bytes->size() > kWidth) {
    setError(kInvalidFilename);
    CHECKERROR(caption);
    return std::nullopt;
  }
  return bytes;
}

// A file dialog for a catalogue file, starting from the file `variable` names. A save dialog
// asks before an existing file (other than the one open now) is replaced. Returns the chosen
// name as the variable will hold it, or nothing when the user cancelled or declined.
std::optional<std::string> chooseCatalogueFile(const char* title, const String<100>& variable,
                                               bool save, const char* refusedCaption) {
  QString path = QString::fromStdString(systemPath(variable.view()));
  const unsigned flags = save ? rt::FileFlag::Save : rt::FileFlag::MustExist;
  if (!rt::chooseFile(QString::fromLatin1(title), path, kCatalogueFilter, flags)) return {};
  const QString current = QString::fromStdString(systemPath(REELCABINETFILE.view()));
  if (save && QFileInfo::exists(path) && !sameFile(path, current)) {
    const int answer = rt::message(QStringLiteral("%1 already exists.|Do you want to replace it?")
                                     .arg(QDir::toNativeSeparators(path)),
                                   QString::fromLatin1(title), rt::Icon::Question,
                                   rt::Button::Yes | rt::Button::No, rt::Button::No);
    if (answer != rt::Button::Yes) return {};
  }
  return nameForVariable(path, refusedCaption);
}

}  // namespace

bool CatalogWindow::CHOOSEREELCABINET() {
  bool madeNewFile = false;
  REELCABINETFILE = readCurrentFile();
  if (REELCABINETFILE.blank()) {
    REELCABINETFILE = kExampleFile;
    REELCABINET.close();
    if (outcome(REELCABINET.open()) != 0) {
      REELCABINETFILE = kNewFile;
      // A "Newfile.FLM" made at an earlier start may hold entries by now: it is opened as it is.
      if (!std::filesystem::exists(systemPath(REELCABINETFILE.view()))) {
        createReelCabinet();
        madeNewFile = true;
      }
      ENABLEADDING(true);
    }
  }
  OPENREELCABINET();
  return madeNewFile;
}

void CatalogWindow::NEWREELCABINET() {
  const std::optional<std::string> name = chooseCatalogueFile(
    "Create a New ReelCabinet File", REELCABINETFILE, true, "Can't Create File");
  if (!name) return;
  REELCABINET.close();
  REELCABINETFILE = *name;
  createReelCabinet();
  ENABLEADDING(true);
  CLEARUNDO();  // the steps name records of the file left
  OPENREELCABINET();
}

void CatalogWindow::OPENOTHERREELCABINET() {
  const std::optional<std::string> name = chooseCatalogueFile(
    "Open a Different ReelCabinet File", REELCABINETFILE, false, "Can't Open ReelCabinet File");
  if (!name) return;
  REELCABINET.close();
  REELCABINETFILE = *name;
  CLEARUNDO();
  OPENREELCABINET();
}

void CatalogWindow::SAVEREELCABINETAS() {
  const std::optional<std::string> name =
    chooseCatalogueFile("Save ReelCabinet File As ...", CHANGEFILE, true, "Can't Copy ReelCabinet");
  if (!name) return;
  CHANGEFILE = *name;
  if (outcome(REELCABINET.close()) != 0) CHECKERROR("Can't Close ReelCabinet");
  if (outcome(REELCABINET.copy(systemPath(CHANGEFILE.view()))) != 0) {
    CHECKERROR("Can't Copy ReelCabinet");
  } else {
    REELCABINETFILE = CHANGEFILE;
    CLEARUNDO();
  }
  OPENREELCABINET();
}

void CatalogWindow::OPENREELCABINET() {
  // 1. The caption: the whole of TITLESTRING, then the file's name in brackets.
  window.setCaption(rt::fromBytes(TITLESTRING.view()) + QStringLiteral(" (") +
                    rt::fromBytes(REELCABINETFILE.trimmed()) + QStringLiteral(")"));
  // 2. The "ALL" list in title order.
  ENABLEADDING(true);
  frame::LISTBYSTARS = 0;
  BINDALL();
  // 3. No category tab, no category, no star; a find-results tab goes with them.
  LEAVEFINDRESULTS();
  if (CATEGORYQUEUE.records() > 0)
    window.destroy(ALL + 1, ALL + static_cast<int>(CATEGORYQUEUE.records()));
  CATEGORYQUEUE.free();
  STARQUEUE.free();
  // 4. The file. Already open (a run left it so) is as good as opened.
  if (const int rc = outcome(REELCABINET.open()); rc != 0 && rc != kFileAlreadyOpen)
    CHECKERROR("Can't Open ReelCabinet File");
  // 5. Its name is the current file from now on, opened or not.
  writeCurrentFile(REELCABINETFILE.trimmed());
  // 6. to 9. The lists, the dead records purged.
  ALLQUEUE.free();
  TABQUEUE.free();
  SCANREELCABINET(false, true);
  // 10. A tab for each category.
  for (std::size_t k = 1; k <= CATEGORYQUEUE.records(); ++k) {
    if (!CATEGORYQUEUE.get(k)) {
      CHECKERROR("Can't Get Category");
      continue;
    }
    window.create(rt::Control{.kind = rt::Kind::Tab,
                              .number = ALL + static_cast<int>(k),
                              .text = tabCaption(CAT.CATEGORY.trimmed()),
                              .parent = SHEET});
  }
  // 11. The "ALL" tab and the first row.
  window.select(ALL);
  CURRENTTAB = ALL;
  window.display(FILMLIST);
  window.selectRow(FILMLIST, 1);
  // 12. The count, the window, the first entry.
  frame::TOTALENTRIES = static_cast<LONG>(ALLQUEUE.records());
  window.display();
  DISPLAYSELECTION();
}

void CatalogWindow::SCANREELCABINET(bool buildKeys, bool fillLists) {
  if (outcome(store::beginTransaction({&REELCABINET})) != 0 && !REELCABINET.isOpen())
    return;  // nothing to read
  const bool inTransaction = store::transactionActive();
  BULKINSERT = true;
  outcome(REELCABINET.set());
  outcome(REELCABINET.next());  // the header record, skipped
  int rc = 0;
  while ((rc = outcome(REELCABINET.next())) == 0) {
    if (MOV.DELETED == 1 || MOV.TITLE.blank()) {
      outcome(REELCABINET.deleteRecord());
      continue;
    }
    if (buildKeys) BUILDKEYS();
    if (fillLists) {
      if (!MOV.CATEGORY.blank() &&
          CATEGORYQUEUE.findSorted(&CategoryRow::CATEGORY, MOV.CATEGORY.trimmed()) == 0) {
        CAT.CATEGORY = MOV.CATEGORY;
        CATEGORYQUEUE.addSorted(&CategoryRow::CATEGORY);
        CHECKERROR("Can't Add Category");
      }
      INSERTSTAR();
    }
    INSERTQUEUE();
  }
  BULKINSERT = false;
  ALLQUEUE.sortBy(frame::LISTBYSTARS == 1 ? &AllRow::STARKEY : &AllRow::TITLEKEY);
  // A scan cut short by a damaged file shows what it read, and says why it stopped.
  const ErrorState stopped = errorState();
  if (inTransaction && outcome(store::commitTransaction()) != 0)
    CHECKERROR("Can't Purge ReelCabinet File");
  if (rc != kEndOfFile && REELCABINET.isOpen()) {
    if (stopped.code == kErrorFileSystem)
      setFileError(stopped.fileErrorCode, stopped.fileErrorText);
    else
      setError(stopped.code, stopped.text);
    CHECKERROR("Can't Read ReelCabinet File");
  }
}

}  // namespace catalogue
