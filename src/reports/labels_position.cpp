/*
 * Reads, checks and stores the label position of each format in the settings file, and runs the
 * dialog that edits them. The dialog loads the positions of all formats when it is built and keeps
 * two copies, one as stored and one as edited. Its controls show one format at a time through the
 * shared `fields`, which are copied back to the edited set before another format is shown. OK
 * writes the formats whose two copies differ; Cancel writes nothing.
 */
#include "reports/labels_position.h"

#include "frame/settings.h"
#include "runtime/procedure.h"
#include "runtime/text.h"

#include <QStringList>

#include <array>
#include <string>

namespace reports {

namespace {

constexpr std::string_view kStartKey = "StartLabel";
constexpr std::string_view kOffsetKey = "Offset";

// Both limits are included, and text that is empty, not a whole number or out of range gives
// nullopt, so callers need no separate test for a missing value.
std::optional<int> parseNumber(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

// Both numbers must be valid or neither is taken: "20, -15" gives 20 and -15, while "20", "1,2,3"
// and "20,1001" give nullopt.
std::optional<std::pair<int, int>> parseLabelOffset(const QString& text) {
  const QStringList parts = text.split(u',');
  if (parts.size() != 2) return std::nullopt;
  const auto x = parseNumber(parts[0], -kMaxLabelOffset, kMaxLabelOffset);
  const auto y = parseNumber(parts[1], -kMaxLabelOffset, kMaxLabelOffset);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// The two keys are judged separately, so a bad start label does not lose a good offset. A missing
// key reads as empty text, which fails to parse and leaves the default in place.
LabelPosition readLabelPosition(const layouts::LabelFormat& format) {
  LabelPosition position;
  const std::string section = format.procedure;
  const std::string start = frame::GETINI(section, kStartKey, "", frame::kSettingsFileName);
  if (const auto n = parseNumber(QString::fromStdString(start), 1, format.labelsPerSheet()))
    position.startLabel = *n;
  const std::string offset = frame::GETINI(section, kOffsetKey, "", frame::kSettingsFileName);
  if (const auto xy = parseLabelOffset(QString::fromStdString(offset))) {
    position.offsetX = xy->first;
    position.offsetY = xy->second;
  }
  return position;
}

bool writeLabelPosition(const layouts::LabelFormat& format, const LabelPosition& position) {
  const std::string section = format.procedure;
  // The offset is written even when storing the start has failed; the result is true only if both
  // succeeded.
  const bool start = frame::PUTINI(section, kStartKey, std::to_string(position.startLabel),
                                   frame::kSettingsFileName);
  const bool offset = frame::PUTINI(
    section, kOffsetKey, std::to_string(position.offsetX) + "," + std::to_string(position.offsetY),
    frame::kSettingsFileName);
  return start && offset;
}

namespace {

using C = layouts::LabelPositionControls;

class LabelSheetPosition final : public rt::FramedWindow {
public:
  LabelSheetPosition() : FramedWindow(layouts::labelPositionLayout(fields, kMaxLabelOffset)) {
    const auto formats = layouts::labelFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
      kept[i] = readLabelPosition(formats[i]);
      edited[i] = kept[i];
    }
  }

private:
  layouts::LabelPositionFields fields;
  std::array<LabelPosition, 8> kept;    // as in the settings file
  std::array<LabelPosition, 8> edited;  // as the dialog has them now
  std::size_t current = 0;              // the format shown

  void PREPAREPROCEDURE() override {
    FramedWindow::PREPAREPROCEDURE();
    window.setAccessibleName(C::FORMAT, QStringLiteral("Label format"));
    window.setAccessibleName(C::START, QStringLiteral("Start at label"));
    window.setAccessibleName(C::OFFSETX, QStringLiteral("Offset across"));
    window.setAccessibleName(C::OFFSETY, QStringLiteral("Offset down"));
    showFormat(0);
  }

  // Shows format i: its title, the range of its start label and its values.
  void showFormat(std::size_t i) {
    const layouts::LabelFormat& f = layouts::labelFormats()[i];
    // Must change together with `fields`, because edits are saved under `current`; the caller
    // saves the old format's values before calling.
    current = i;
    fields.format = rt::toBytes(layouts::labelFormatTitle(f)).value_or(std::string());
    fields.start = edited[i].startLabel;
    fields.offsetX = edited[i].offsetX;
    fields.offsetY = edited[i].offsetY;
    // For a sheet of 30 labels in 3 columns this reads "of 30 (3 across, 10 down)".
    fields.sheet = rt::toBytes(QStringLiteral("of %1 (%2 across, %3 down)")
                                 .arg(f.labelsPerSheet())
                                 .arg(f.labelsPerRow())
                                 .arg(f.rowsPerSheet()))
                     .value_or(std::string());
    window.setRange(C::START, 1, f.labelsPerSheet());
    window.display();
  }

  // The update comes first so that values still being typed reach `fields` before they are copied.
  void takeEdits() {
    window.update(C::START, C::OFFSETY);
    edited[current] = {fields.start, fields.offsetX, fields.offsetY};
  }

  // The choice comes back as a title, so formats are told apart by title alone and titles must
  // differ. A title that matches none keeps the current format.
  std::size_t chosenFormat() const {
    const QString title = rt::fromBytes(fields.format);
    const auto formats = layouts::labelFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
      if (layouts::labelFormatTitle(formats[i]) == title) return i;
    return current;
  }

  void TAKEEVENT() override {
    if (window.event() != rt::Event::Accepted && window.event() != rt::Event::NewSelection) return;
    switch (window.control()) {
    case C::FORMAT: {
      // The order matters here: showFormat overwrites both `fields` and `current`, so the old
      // format's values are saved first.
      const std::size_t chosen = chosenFormat();
      edited[current] = {fields.start, fields.offsetX, fields.offsetY};
      showFormat(chosen);
      break;
    }
    case C::OK: {
      takeEdits();
      const auto formats = layouts::labelFormats();
      // Covers every format edited since the dialog opened, not just the one shown; unchanged ones
      // are not rewritten.
      for (std::size_t i = 0; i < formats.size(); ++i)
        if (!(edited[i] == kept[i])) writeLabelPosition(formats[i], edited[i]);
      LOCALRESPONSE = 1;
      window.post(rt::Event::CloseWindow);
      break;
    }
    case C::CANCEL:
      LOCALRESPONSE = 2;
      window.post(rt::Event::CloseWindow);
      break;
    default:
      if (window.event() == rt::Event::Accepted || window.event() == rt::Event::NewSelection)
        edited[current] = {fields.start, fields.offsetX, fields.offsetY};
      break;
    }
  }
};

}  // namespace

// Each call builds a new dialog, so the positions are read afresh and edits from a cancelled one
// are gone.
void LABELSHEETPOSITION() { LabelSheetPosition().run(); }

}  // namespace reports
