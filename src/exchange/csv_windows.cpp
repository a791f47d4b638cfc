#include "exchange/csv_windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <string>

#include "exchange/standard_warning.h"
#include "exchange_core/csv_convert.h"
#include "frame/codepage.h"
#include "frame/error_state.h"
#include "frame/program_state.h"
#include "runtime/message.h"
#include "runtime/text.h"
#include "runtime/window.h"
#include "store/file_io.h"

namespace exchange {

using frame::CSVFILE;
using frame::FILM1FILE;
using frame::SOURCENAME;
using frame::TARGETNAME;

namespace {

rt::Layout progressLayout(const char* caption) {
  return rt::Layout{
    .caption = caption,
    .at = {-1, -1, 107, 33},
    .controls = {
      // Wider than the room left of the counter: in the platform's fonts the text needs
      // more than 70 dialog units. Both are transparent labels, and the counter's digits
      // stand at its right end.
      {.kind = rt::Kind::Prompt, .text = "Converting Record #:", .at = {4, 13, 80, 10}},
      {.kind = rt::Kind::String,
       .number = PROGRESS_COUNTER,
       .name = "COUNT",
       .text = progressCount(0),
       .at = {74, 12, 24, 12},
       .flags = rt::Flag::RightAligned},
    }};
}

// What a conversion shows while it runs: the progress window (shown once both files are open),
// its counter, the beep per exported record and CHECKERROR() for a failed step.
class ProgressWindow final : public ConversionProgress {
public:
  ProgressWindow(const rt::Layout& layout, bool beepPerRecord)
    : window_(std::make_unique<rt::Window>(layout)), beep_(beepPerRecord) {}
  ~ProgressWindow() override { window_->close(); }

  void started() override {
    window_->open();
    shown_.start();
    repaint();
  }
  void recordRead() override {
    if (beep_) rt::beep();
  }
  void counted(std::int32_t count) override {
    // Redrawing is cheap, but letting the window paint costs far more than a record: the
    // counter is brought to the screen at most fifty times a second.
    count_ = count;
    if (shown_.isValid() && shown_.elapsed() >= 20) {
      repaint();
      shown_.restart();
    }
  }
  // The throttled counter may lag behind the last records: it is brought up to date before the
  // key build, which shows no progress of its own.
  void allCounted(std::int32_t count) override {
    count_ = count;
    repaint();
  }
  void failed(const store::Status& e) override {
    frame::setEngineError(e);
    CHECKERROR();
  }
  void finish() {
    if (window_->isOpen()) repaint();
  }
  void close() { window_->close(); }

private:
  void repaint() {
    window_->setText(PROGRESS_COUNTER, progressCount(count_));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  std::unique_ptr<rt::Window> window_;
  bool beep_;
  long count_ = 0;
  QElapsedTimer shown_;
};

constexpr std::size_t kLongestName = 259;  // the name variables hold 260 characters

// A name that its 260-character variable would cut names another file: it is refused with
// 45 "Invalid Filename" rather than converted under the cut name.
bool nameFits(std::string_view name) {
  if (name.size() <= kLongestName) return true;
  frame::setError(45);
  CHECKERROR();
  return false;
}

// Asks for the source file, starting from SOURCENAME; false when the user cancels.
bool chooseSource(const QString& title, const QString& filter) {
  QString path = QString::fromStdString(frame::systemPath(SOURCENAME.view()));
  if (!rt::chooseFile(title, path, filter, rt::FileFlag::MustExist)) return false;
  // A name with a character the code page lacks cannot be held either.
  const std::optional<std::string> bytes = frame::programPath(path.toStdString());
  if (!bytes) {
    frame::setError(45);
    CHECKERROR();
    return false;
  }
  if (!nameFits(*bytes)) return false;
  SOURCENAME = *bytes;
  return true;
}

// Before a conversion replaces an existing file: Yes goes on, No ends the run with nothing
// changed.
bool mayReplace(const std::string& target, const char* caption) {
  if (!store::posixFileSystem().exists(frame::systemPath(target))) return true;
  const std::string text = "The file " + std::string(frame::trimRight(target)) +
                           " exists.||Replace it with the converted file?";
  return rt::message(rt::fromBytes(text), QString::fromLatin1(caption), rt::Icon::Question,
                     rt::Button::Yes + rt::Button::No, rt::Button::No) == rt::Button::Yes;
}

// The closing account of a run: what was written where, and what did not go in as it stood.
void showAccount(const ConversionOutcome& o, const std::string& source, const std::string& target,
                 const char* caption) {
  const std::string from(frame::trimRight(source));
  if (o.refused == ConversionRefusal::NotText) {
    rt::message(rt::fromBytes("The file " + from +
                              " is not a comma-separated text file: it holds bytes that no text "
                              "holds (a picture or a program?).||Nothing was converted."),
                QString::fromLatin1(caption), rt::Icon::Exclamation);
    return;
  }
  if (o.refused == ConversionRefusal::Empty) {
    rt::message(rt::fromBytes("The file " + from + " is empty.||Nothing was converted."),
                QString::fromLatin1(caption), rt::Icon::Exclamation);
    return;
  }
  if (!o.ok()) return;  // the failed step was shown as it happened
  std::string text = std::to_string(o.count) + (o.count == 1 ? " record" : " records") +
                     " written to|" + std::string(frame::trimRight(target));
  if (o.headerAdded)
    text +=
      "||The catalogue starts with a blank header record of its own (the file's first "
      "line was " +
      std::string(o.headingSkipped ? "a heading" : "an entry") + ").";
  if (o.utf8) text += "||The file was read as UTF-8.";
  if (o.cut > 0)
    text += "||" + (o.cut == 1 ? std::string("1 value was cut or clamped to fit its field.")
                               : std::to_string(o.cut) +
                                   " values were cut or clamped to fit their fields.");
  if (o.notHeld > 0)
    text += "||" + std::to_string(o.notHeld) +
            (o.notHeld == 1 ? " character that the catalogue cannot hold was"
                            : " characters that the catalogue cannot hold were") +
            " written as \"?\".";
  if (o.notRecords > 0)
    text += "||" + (o.notRecords == 1 ? std::string("1 line was not a record.")
                                      : std::to_string(o.notRecords) + " lines were not records.");
  rt::message(rt::fromBytes(text), QString::fromLatin1(caption), rt::Icon::Information);
}

}  // namespace

const rt::Layout RC51050_PROGRESS = progressLayout("Converting File");
const rt::Layout RC51051_PROGRESS1 = progressLayout("Converting File from .CSV");

QString progressCount(long count) {
  const bool negative = count < 0;
  QString digits = QString::number(negative ? -count : count);
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, ',');
  if (negative) digits.prepend('-');
  return digits.rightJustified(8, ' ');
}

void TOCSV() {
  ProgressWindow progress(RC51050_PROGRESS, true);  // prepared, not shown yet
  if (!chooseSource("Select File to Convert to .CSV", "ReelCabinet|*.FLM|ALL|*.*")) return;
  const std::string target = csvTargetName(SOURCENAME.view(), "CSV");
  if (!nameFits(target)) return;
  if (!mayReplace(target, "Convert To .CSV")) return;
  TARGETNAME = target;
  CSVFILE = TARGETNAME;
  FILM1FILE = SOURCENAME;
  const ConversionOutcome outcome = exportCatalogueToCsv(
    frame::systemPath(FILM1FILE.view()), frame::systemPath(CSVFILE.view()), progress);
  progress.finish();
  progress.close();
  showAccount(outcome, std::string(FILM1FILE.view()), std::string(CSVFILE.view()),
              "Convert To .CSV");
}

void FROMCSV() {
  ProgressWindow progress(RC51051_PROGRESS1, false);
  if (!chooseSource("Select File to Convert from .CSV.", "Comma-Delimited|*.CSV|ALL|*.*")) return;
  const std::string target = csvTargetName(SOURCENAME.view(), "FLM");
  if (!nameFits(target)) return;
  if (!mayReplace(target, "Convert From .CSV")) return;
  TARGETNAME = target;
  CSVFILE = SOURCENAME;
  FILM1FILE = TARGETNAME;
  const ConversionOutcome outcome = importCsvToCatalogue(
    frame::systemPath(CSVFILE.view()), frame::systemPath(FILM1FILE.view()), progress);
  progress.finish();
  progress.close();
  showAccount(outcome, std::string(CSVFILE.view()), std::string(FILM1FILE.view()),
              "Convert From .CSV");
}

}  // namespace exchange
