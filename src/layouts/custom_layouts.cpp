/*
 * Builds two descriptions as plain data: the options dialog, whose check boxes and combos are
 * bound to the program's custom report choices, and the report page, whose bands are bound to
 * fields of the MOV record. Both key a field by the same caption number n. The dialog derives
 * control numbers, names and captions from it, while the page takes band, character limit and
 * bound field from it through one table and one switch. Nothing here prints or tests a choice;
 * customFieldBand() turns a caption number into a band number for code that picks bands.
 */
#include "layouts/custom_layouts.h"

#include "frame/program_state.h"
#include "layouts/small_layouts.h"
#include "runtime/bind.h"

namespace layouts {

namespace {

using C = CustomOptionsControls;

// The flag is a reference, so an entry names the program's own variable. The arrays of entries end
// with customOptionsLayout(), but what rt::bind() is given is that variable and not a part of the
// array.
struct FieldCheck {
  int caption;  // FIELD<n> beside the check box
  frame::BYTE& flag;
};

}  // namespace

rt::Layout customOptionsLayout() {
  rt::Layout layout{.caption = "Set Custom Report Options",
                    .at = {-1, -1, 320, 215},
                    .icon = kFilmIcon,
                    .controls = {
                      {.kind = rt::Kind::String,
                       .number = C::HEADING,
                       .text = "Select Options for Printing",
                       .at = {95, 5, 130, 10}},
                      {.kind = rt::Kind::String,
                       .number = C::FIELDSPROMPT,
                       .text = "Select Fields to print:",
                       .at = {15, 33, 140, 10}},
                    }};
  // Names the vector and not an element, so it stays valid while the calls below make the vector
  // grow.
  std::vector<rt::Control>& c = layout.controls;

  // Two columns of check boxes, each followed by the caption it prints.
  const FieldCheck left[] = {
    {1, frame::PRINTTITLE},     {3, frame::PRINTSTAR1},    {4, frame::PRINTSTAR2},
    {5, frame::PRINTSTAR3},     {2, frame::PRINTCATEGORY}, {6, frame::PRINTREVIEW},
    {14, frame::PRINTRATING},   {9, frame::PRINTLOCATION}, {13, frame::PRINTDIRECTOR},
    {12, frame::PRINTPRODUCER},
  };
  // Captions 15 and 16 have no check box; kFieldBands and fieldOf() have no entry for them either.
  const FieldCheck right[] = {
    {7, frame::PRINTLENGTH},     {8, frame::PRINTVALUE},    {10, frame::PRINTDATE},
    {11, frame::PRINTCONDITION}, {17, frame::PRINTCUSTOM1}, {18, frame::PRINTCUSTOM2},
  };
  // Rows are 15 apart from y 50. Ten rows on the left end at y 185 and six on the right at y 125,
  // which leaves room under the right column for the two check boxes placed by hand at 170 and
  // 185.
  auto column = [&c](std::span<const FieldCheck> checks, int x, int captionWidth) {
    int y = 50;
    for (const FieldCheck& f : checks) {
      // One caption number gives both identities: caption 14 becomes control 24, named CHECK14.
      // Numbers must stay below 21, where check(21) would equal caption(1), 31.
      c.push_back({.kind = rt::Kind::Check,
                   .number = C::check(f.caption),
                   .name = QStringLiteral("CHECK%1").arg(f.caption),
                   .at = {x, y, 12, 10},
                   .tip = QStringLiteral("Print this field"),
                   .use = rt::bind(f.flag)});
      // The caption starts 17 to the right of its check box and 1 lower. In the left column it
      // covers x 32 to 78, just short of the right column at 80.
      c.push_back({.kind = rt::Kind::String,
                   .number = C::caption(f.caption),
                   .name = QStringLiteral("FIELD%1").arg(f.caption),
                   .at = {x + 17, y + 1, captionWidth, 10},
                   .use = rt::bind(frame::FIELD(f.caption))});
      y += 15;
    }
  };
  column(left, 15, 46);
  // Captions here run from x 97 to 167, so 70 is about the widest that stays clear of the sort and
  // range controls at 170.
  column(right, 80, 70);

  // The two long texts have fixed captions and no FIELD number, so they stay out of the column
  // arrays. Their y values, 170 and 185, line up with the last two rows on the left.
  c.push_back({.kind = rt::Kind::Check,
               .number = C::BIGREVIEW,
               .name = "PRINTBIGREVIEW",
               .text = "Review Text",
               .at = {80, 170, 75, 10},
               .use = rt::bind(frame::PRINTBIGREVIEW)});
  c.push_back({.kind = rt::Kind::Check,
               .number = C::CAST,
               .name = "PRINTCAST",
               .text = "Cast",
               .at = {80, 185, 75, 10},
               .use = rt::bind(frame::PRINTCAST)});

  c.push_back({.kind = rt::Kind::Prompt,
               .number = C::SORTPROMPT,
               .text = "Sort By:",
               .at = {170, 33, 60, 10}});
  c.push_back({.kind = rt::Kind::Combo,
               .number = C::CUSTOMKEY,
               .name = "CUSTOMKEY",
               .at = {170, 45, 130, 12},
               .tip = "The field that orders the report",
               .width = 40,
               .use = rt::bind(frame::CUSTOMKEY),
               .from = rt::listOf(frame::FIELDQUEUE, &frame::FieldRow::FIELD)});
  c.push_back({.kind = rt::Kind::String,
               .number = C::RANGEPROMPT,
               .text = "Select printing Range",
               .at = {170, 70, 130, 10}});
  c.push_back({.kind = rt::Kind::Prompt,
               .number = C::FROMPROMPT,
               .text = "Print from:",
               .at = {180, 88, 60, 10}});
  // Both range combos take their rows from the QUEUEKEY column of CUSTOMQUEUE, so the low and the
  // high end are chosen from the same values.
  c.push_back({.kind = rt::Kind::Combo,
               .number = C::RANGELOW,
               .name = "RANGELOW",
               .at = {170, 100, 130, 12},
               .tip = "The lowest value to print (empty: from the first)",
               .width = 80,
               .use = rt::bind(frame::RANGELOW),
               .from = rt::listOf(frame::CUSTOMQUEUE, &frame::CustomRow::QUEUEKEY)});
  c.push_back(
    {.kind = rt::Kind::Prompt, .number = C::TOPROMPT, .text = "To:", .at = {170, 118, 60, 10}});
  c.push_back({.kind = rt::Kind::Combo,
               .number = C::RANGEHIGH,
               .name = "RANGEHIGH",
               .at = {170, 130, 130, 12},
               .tip = "The highest value to print (empty: to the last)",
               .width = 80,
               .use = rt::bind(frame::RANGEHIGH),
               .from = rt::listOf(frame::CUSTOMQUEUE, &frame::CustomRow::QUEUEKEY)});
  c.push_back({.kind = rt::Kind::Button,
               .number = C::PRINT2,
               .name = "PRINT2",
               .text = "Print",
               .at = {180, 165, 40, 16},
               .icon = ":/pictures/print.gif",
               .flags = rt::Flag::Default});
  c.push_back({.kind = rt::Kind::Button,
               .number = C::CANCEL,
               .name = "CANCEL",
               .text = "Cancel",
               .at = {250, 165, 40, 16},
               .icon = ":/pictures/exit.gif"});
  return layout;
}

namespace {

// Bands 2 to 17: the caption number and the characters of the field each prints (the value goes
// through the value picture).
struct FieldBand {
  // Has to stay within 2 to 17: 1, 18 and 19 belong to the line, the review text and the cast.
  int band;
  int caption;
  // 0 sets no limit; only caption 8, the value, uses it.
  int characters;
};
// clang-format off
constexpr FieldBand kFieldBands[] = {
  {2, 1, 45},   {3, 2, 24},   {4, 13, 35},  {5, 12, 35},  {6, 14, 15},  {7, 6, 10},
  {8, 11, 15},  {9, 8, 0},    {10, 7, 15},  {11, 9, 18},  {12, 10, 15}, {13, 17, 20},
  {14, 18, 20}, {15, 3, 35},  {16, 4, 35},  {17, 5, 35},
};
// clang-format on

rt::Binding fieldOf(int caption) {
  // Every caption in kFieldBands has a case below. A new table row needs one too, or its value
  // control is given an unbound binding while its source is still Variable.
  frame::MovRecord& m = frame::MOV;
  switch (caption) {
  case 1: return rt::bind(m.TITLE);
  case 2: return rt::bind(m.CATEGORY);
  case 3: return rt::bind(m.STAR1);
  case 4: return rt::bind(m.STAR2);
  case 5: return rt::bind(m.STAR3);
  case 6: return rt::bind(m.REVIEW);
  case 7: return rt::bind(m.LENGTH);
  case 8: return rt::bind(m.VALUE);
  case 9: return rt::bind(m.LOCATION);
  case 10: return rt::bind(m.COPYDATE);
  case 11: return rt::bind(m.CONDITION);
  case 12: return rt::bind(m.PRODUCER);
  case 13: return rt::bind(m.DIRECTOR);
  case 14: return rt::bind(m.RATING);
  case 17: return rt::bind(m.CUSTOM1);
  case 18: return rt::bind(m.CUSTOM2);
  default: return {};
  }
}

const rt::ReportFont kArial8{"Arial", 8};
const rt::ReportFont kArial8Bold{"Arial", 8, true};

rt::ReportControl captionControl(const QString& text, rt::Binding caption = {}) {
  // Initialisers run in the order written, so bound() is asked before the binding is moved into
  // use. With a bound caption the variable is the source and the text is not.
  return {.text = text,
          .at = {100, 63, 2656, 167},
          .font = kArial8Bold,
          .source = caption.bound() ? rt::Source::Variable : rt::Source::Text,
          .use = std::move(caption)};
}

// The caption covers y 63 to 230 and the text starts below it at 263. The text's height is 0
// because the Grow flag lets it take the height it needs.
rt::Band longTextBand(int number, const char* caption, rt::Binding text) {
  return {.kind = rt::BandKind::Detail,
          .number = number,
          .controls = {captionControl(QString::fromLatin1(caption)),
                       {.at = {400, 263, 5063, 0},
                        .font = {"Arial", 8, false, true},
                        .flags = rt::ReportFlag::Grow,
                        .source = rt::Source::Variable,
                        .use = std::move(text)}}};
}

}  // namespace

// Searches the table by caption: 13 gives band 4, while 15 or 16 gives 0. No detail band is
// numbered 0, so the result can serve as "no such field".
int customFieldBand(int caption) {
  for (const FieldBand& b : kFieldBands)
    if (b.caption == caption) return b.band;
  return 0;
}

rt::ReportLayout customReportLayout() {
  rt::ReportLayout layout{
    .name = "CUSTOMREPORT2",
    .detail = {1000, 1000, 6000, 8000},
    .bands = {
      {.kind = rt::BandKind::Header,
       .at = {1000, 300, 6000, 0},
       .controls = {{.text = "Reel Cabinet - Custom Report",
                     .at = {73, 0, 6000, 0},
                     .font = {"Arial", 16, true, false, false, QColor(0, 0, 128)},
                     .flags = rt::Flag::Centered}}},
      {.kind = rt::BandKind::Footer,
       .at = {1000, 10005, 6000, 167},
       .controls = {{.text = "Page #", .at = {5177, 21}, .font = kArial8},
                    {.at = {5552, 9, 375, 208},
                     .font = kArial8,
                     .flags = rt::Flag::RightAligned,
                     .source = rt::Source::PageNumber,
                     .characters = 5}}},
      {.kind = rt::BandKind::Detail,
       .number = kCustomLineBand,
       .controls = {{.kind = rt::Kind::Line, .at = {94, 9, 5792, 0}, .lineWidth = 2}}},
    }};
  // Bands are added in table order, which is not the order they print in: kCustomBandOrder puts
  // 15, 16 and 17, the stars, straight after the title's band 2.
  for (const FieldBand& b : kFieldBands) {
    rt::ReportControl value{
      .at = {1500, 63, 2656, 167},
      .font = b.caption == 1 ? rt::ReportFont{"Arial", 8, true, true} : kArial8,
      .source = rt::Source::Variable,
      .characters = b.characters,
      .use = fieldOf(b.caption)};
    // The amount is formatted by its picture; the 0 characters in its table row keep it from being
    // cut.
    if (b.caption == 8) value.picture = rt::ReportPicture::Value;
    // The empty text is never the source here, because the bound FIELD caption makes
    // captionControl() choose Variable. The value control is moved from and must not be used after
    // this call.
    layout.bands.push_back(
      {.kind = rt::BandKind::Detail,
       .number = b.band,
       .controls = {captionControl({}, rt::bind(frame::FIELD(b.caption))), std::move(value)}});
  }
  layout.bands.push_back(longTextBand(kCustomReviewBand, "Review:", rt::bind(frame::MOV.CONTENTS)));
  layout.bands.push_back(longTextBand(kCustomCastBand, "Cast:", rt::bind(frame::MOV.CAST)));
  return layout;
}

}  // namespace layouts
