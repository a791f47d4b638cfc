#pragma once
// Where the next label sheet of a format starts and how far the printer's sheet is shifted:
// "Start at label" N (the labels before it on the first sheet stay blank) and an offset across
// and down in thousandths of an inch that moves every label of every sheet. Kept in the settings
// file, one section per format named by its procedure:
//
//   [AVERY5160]
//   StartLabel=5
//   Offset=20,-15
//
// The defaults (label 1, no offset) give the stock's own layout. The dialog "Label Sheet
// Position" (LABELSHEETPOSITION) edits them; a run of the format that reaches the printer puts
// the start back to 1, since the half-used sheet is then used up.

#include "layouts/label_layouts.h"

#include <QString>

#include <optional>

namespace reports {

inline constexpr int kMaxLabelOffset = 1000;  // one inch either way

struct LabelPosition {
  int startLabel = 1;
  int offsetX = 0;
  int offsetY = 0;
  bool operator==(const LabelPosition&) const = default;
};

// "X,Y" in thousandths of an inch, each within kMaxLabelOffset (blanks around the numbers
// allowed); nullopt for anything else.
std::optional<std::pair<int, int>> parseLabelOffset(const QString& text);

// The position kept for a format. A value missing from the settings file or not a valid one
// (a start beyond the sheet, an offset out of range) reads as its default.
LabelPosition readLabelPosition(const layouts::LabelFormat& format);
// Stores it; false when the settings file could not be written.
bool writeLabelPosition(const layouts::LabelFormat& format, const LabelPosition& position);

// The dialog "Label Sheet Position": the format, its start label and its offset; OK stores every
// format's values that were changed (GLOBALRESPONSE 1), Cancel and the close box store nothing.
void LABELSHEETPOSITION();

}  // namespace reports
