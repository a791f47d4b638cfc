/*
 * Describes label sheets as data and turns one stock at a time into something printable. The
 * constant table kFormats is the common source: labelFormat() picks a row by procedure name, the
 * row's own methods work out how many labels fit and where label n lies, and labelReportLayout()
 * builds the report layout from the same figures. The position dialog draws its list from that
 * table too, so a row added there reaches the lookup, the layout and the dialog together. Nothing
 * here prints or keeps state between calls, apart from the dialog's list of titles, which is built
 * once.
 */
#include "layouts/label_layouts.h"

#include "layouts/catalog_layout.h"

#include "frame/program_state.h"
#include "layouts/small_layouts.h"
#include "runtime/bind.h"

#include <QStringList>

#include <algorithm>

namespace layouts {

namespace {

using C = CatalogControls;

// clang-format off
constexpr LabelFormat kFormats[] = {
  // procedure, menu text, item,
  //   area corner, area size, label size, band offset,
  //   title place and size, title points, length place, rating place, points of both
  {"AVERY5160", "Print Address Labels (1\" x 2.63\")", C::LABELADDRESS,
   150, 500, 8500, 11000, 2802, 1000, 0, 0,
   {94, 250, 2552, 198}, 9, {1490, 583}, {104, 573}, 9},
  {"DISKETTE5196", "Print Diskette Labels (2.75\" x 2.75\")", C::LABELDISKETTE,
   130, 500, 8500, 11000, 2750, 3000, 10, 0,
   {125, 885}, 9, {1458, 2042}, {125, 2042}, 9},
  {"BUSINESSCARDS5371", "Print Business Cards (2\" x 3.5\")", C::LABELBUSINESSCARD,
   750, 500, 8500, 11000, 3500, 2000, 10, 10,
   {219, 510, 2979, 198}, 9, {2052, 1073}, {219, 1073}, 9},
  {"VIDEOSPINE5199S", "Print Video Spine (.67\" x 5.81\")", C::LABELVIDEOSPINE,
   1340, 500, 8500, 11000, 5813, 667, 0, 0,
   {1250, 94, 3323, 177}, 10, {1250, 354}, {4073, 354}, 10},
  {"VIDEOFACE5199F", "Print Video Face (1.83\" x 3.06\")", C::LABELVIDEOFACE,
   1070, 920, 8500, 11000, 3302, 1833, 0, 0,
   {104, 448, 2938, 177}, 9, {104, 927}, {2552, 927}, 9},
  {"NOTECARD5315", "Print Note Cards (3.75\" x 5\")", C::LABELNOTECARD,
   250, 250, 8500, 11000, 5000, 4250, 0, 0,
   {300, 300, 3323, 177}, 10, {300, 600}, {300, 900}, 10},
  {"RETURNADDRESS5167", "Print Return Address Labels (.5\" x 1.75\")", C::LABELRETURNADDRESS,
   280, 500, 8500, 11000, 2063, 500, 0, 0,
   {104, 83, 1594, 177}, 8, {104, 271}, {1271, 271}, 8},
  {"FILEFOLDER5066", "Print File Folder Labels (.5\" x 3\")", C::LABELFILEFOLDER,
   750, 670, 8500, 11000, 4000, 667, 0, 0,
   {188, 31, 2750, 177}, 8, {188, 229}, {2510, 229}, 8},
};
// clang-format on

}  // namespace

int LabelFormat::rowsPerSheet() const {
  // Takes the smaller of two counts, because an area as tall as the paper but starting below its
  // top edge would count a row that runs off the page. AVERY5160 has 11000 / 1000 = 11 rows in its
  // area, but (11000 - 500) / 1000 = 10 on the paper, so 10 is used.
  return std::min(rowsInArea(), (kLetterHeight - areaY) / labelHeight);
}

// The row wraps at rowsPerSheet(), so an n beyond the first sheet gives the cell on its own sheet.
// For AVERY5160 (3 across, 10 down), label 32 has index 31, column 1 and row 10 % 10 = 0, hence x
// 150 + 2802 = 2952 and y 500. n must be at least 1, and the dialog's offsets are not included.
rt::Inches LabelFormat::cell(int n) const {
  const int index = n - 1;
  const int column = index % labelsPerRow();
  const int row = index / labelsPerRow() % rowsPerSheet();
  return {areaX + column * labelWidth, areaY + row * labelHeight, labelWidth, labelHeight};
}

std::span<const LabelFormat> labelFormats() { return kFormats; }

// Matches the whole procedure name, ignoring case. The pointer refers to the static table, so it
// stays valid and must not be deleted; an unknown name gives nullptr, which the caller has to
// check.
const LabelFormat* labelFormat(const QString& procedure) {
  for (const LabelFormat& f : kFormats)
    if (procedure.compare(QLatin1String(f.procedure), Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

rt::ReportLayout labelReportLayout(const LabelFormat& f, int shiftX, int shiftY) {
  const QString face = QString::fromLatin1(kLabelFont);
  // A title of natural size is still kept to its label: it ends at the label's right edge, on
  // a line of the other titles' height, so a long one never runs onto the next label.
  rt::Inches title{f.title.x, f.title.y, f.title.width, f.title.height};
  // Zero means natural size in the table. DISKETTE5196 gets 2750 - 10 - 125 = 2615 here, the room
  // left between the title's start and the label's right edge.
  if (title.width == 0) title.width = f.labelWidth - f.bandX - f.title.x;
  if (title.height == 0) title.height = 198;
  const rt::Inches cell{f.bandX, f.bandY, f.labelWidth, f.labelHeight};
  // The label area is given the height of the whole rows that fit, not the table's areaHeight, so
  // it ends after the last full row: 10 * 1000 for AVERY5160 instead of 11000. The shifts move
  // this area alone, and the bands go with it because their places are relative. Both bands share
  // one cell, so a blank label takes up exactly the room of a printed one.
  rt::ReportLayout layout{.name = QString::fromLatin1(f.procedure),
                          .font = {face, f.valueSize},
                          .labels = rt::Inches{f.areaX + shiftX, f.areaY + shiftY, f.areaWidth,
                                               f.rowsPerSheet() * f.labelHeight},
                          .bands = {
                            {.kind = rt::BandKind::Detail,
                             .number = kLabelBand,
                             .at = cell,
                             .controls =
                               {
                                 {.at = title,
                                  .font = {face, f.titleSize, true, true},
                                  .characters = kLabelTitleChars,
                                  .use = rt::bind(frame::MOV.TITLE)},
                                 {.at = {f.length.x, f.length.y},
                                  .font = {face, f.valueSize},
                                  .characters = kLabelLengthChars,
                                  .use = rt::bind(frame::MOV.LENGTH)},
                                 {.at = {f.rating.x, f.rating.y},
                                  .font = {face, f.valueSize},
                                  .characters = kLabelRatingChars,
                                  .use = rt::bind(frame::MOV.RATING)},
                               }},
                            {.kind = rt::BandKind::Detail, .number = kBlankLabel, .at = cell},
                          }};
  return layout;
}

QString labelFormatTitle(const LabelFormat& format) {
  QString title = QString::fromLatin1(format.menuText);
  // Six characters are the length of "Print " with its space. A menu text without that prefix
  // comes back unchanged.
  if (title.startsWith(QLatin1String("Print "))) title.remove(0, 6);
  return title;
}

// The controls are bound to the members of `fields`, which the caller owns and must keep alive
// while the layout is in use. FORMAT holds a title from labelFormatTitle(), not a procedure name,
// so labelFormat() cannot look it up. START is laid out with the range 1 to 1, as no format's
// sheet size is consulted here. Within this function C means LabelPositionControls and hides the
// file's alias for CatalogControls.
rt::Layout labelPositionLayout(LabelPositionFields& fields, int maxOffset) {
  using C = LabelPositionControls;
  // Filled on the first call and then reused, in table order; the table is constant, so the list
  // cannot go out of date.
  static const QStringList titles = [] {
    QStringList list;
    for (const LabelFormat& f : kFormats) list << labelFormatTitle(f);
    return list;
  }();
  const rt::Binding format = rt::bind(fields.format);
  return rt::Layout{
    .caption = "Label Sheet Position",
    .at = {-1, -1, 250, 116},
    .icon = kFilmIcon,
    .controls = {
      {.kind = rt::Kind::Prompt, .text = "Label &format:", .at = {8, 10, 88, 10}},
      {.kind = rt::Kind::Combo,
       .number = C::FORMAT,
       .name = "FORMAT",
       .at = {98, 8, 144, 12},
       .tip = "The label stock whose position is set",
       .flags = rt::Flag::DropList,
       .use = format,
       .from = rt::listOf(titles, [](const QString& t) { return t; })},
      {.kind = rt::Kind::Prompt, .text = "&Start at label:", .at = {8, 30, 88, 10}},
      {.kind = rt::Kind::Spin,
       .number = C::START,
       .name = "START",
       .at = {98, 28, 40, 12},
       .tip = "The first label of the next run; the labels before it stay blank",
       .use = rt::bind(fields.start),
       .low = 1,
       .high = 1},
      {.kind = rt::Kind::String,
       .number = C::SHEET,
       .name = "SHEET",
       .at = {142, 30, 104, 10},
       .use = rt::bind(fields.sheet)},
      {.kind = rt::Kind::Prompt, .text = "Offset &across (1/1000 in):", .at = {8, 48, 88, 10}},
      {.kind = rt::Kind::Spin,
       .number = C::OFFSETX,
       .name = "OFFSETX",
       .at = {98, 46, 50, 12},
       .tip = "Moves the whole sheet to the right (negative: to the left)",
       .use = rt::bind(fields.offsetX),
       .low = -maxOffset,
       .high = maxOffset},
      {.kind = rt::Kind::Prompt, .text = "Offset &down (1/1000 in):", .at = {8, 66, 88, 10}},
      {.kind = rt::Kind::Spin,
       .number = C::OFFSETY,
       .name = "OFFSETY",
       .at = {98, 64, 50, 12},
       .tip = "Moves the whole sheet down (negative: up)",
       .use = rt::bind(fields.offsetY),
       .low = -maxOffset,
       .high = maxOffset},
      {.kind = rt::Kind::String,
       .text = "The start goes back to 1 once a run is printed.",
       .at = {8, 82, 234, 10}},
      {.kind = rt::Kind::Button,
       .number = C::OK,
       .name = "OK",
       .text = "OK",
       .at = {70, 96, 50, 14},
       .flags = rt::Flag::Default},
      {.kind = rt::Kind::Button,
       .number = C::CANCEL,
       .name = "CANCEL",
       .text = "Cancel",
       .at = {130, 96, 50, 14}},
    }};
}

}  // namespace layouts
