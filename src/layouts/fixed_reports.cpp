/*
 * Builds the page layouts of the fixed reports as data: small helpers make fonts, controls and
 * bands, and each layout function places them and binds them to captions and record fields. The
 * short family shares one base layout, which is turned into each member by lists of changes that
 * find their controls by number. For that family the order matters: base, then the variant A
 * changes where they apply, then the member's own changes, then the name. The other reports are
 * written out whole. Legend captions and detail fields are placed separately, so moving one calls
 * for moving the other.
 */
#include "layouts/fixed_reports.h"

#include "frame/program_state.h"
#include "runtime/bind.h"

#include <algorithm>
#include <utility>

namespace layouts {

using C = FixedReportControls;
using frame::MOV;
using rt::Inches;
using rt::ReportControl;
using rt::ReportFont;

QColor darkRed() { return QColor(128, 0, 0); }
// Fills the legend box of every layout here but the full field one, which uses the grey.
QColor legendYellow() { return QColor(255, 255, 128); }
QColor legendGrey() { return QColor(225, 225, 225); }

namespace {

// Shorter names for the flags. Alignment and report flags share the one flags word of a control,
// so they can be joined with |, as the total in valueLayout() does.
constexpr unsigned RIGHT = rt::Flag::RightAligned;
constexpr unsigned CENTRED = rt::Flag::Centered;
constexpr unsigned GROW = rt::ReportFlag::Grow;

ReportFont arial(int size) { return ReportFont{.face = "Arial", .size = size}; }
ReportFont arialBold(int size) { return ReportFont{.face = "Arial", .size = size, .bold = true}; }
ReportFont arialItalic(int size) {
  return ReportFont{.face = "Arial", .size = size, .italic = true};
}
ReportFont arialBoldItalic(int size) {
  return ReportFont{.face = "Arial", .size = size, .bold = true, .italic = true};
}
// The report's own font (the layout's).
ReportFont reportFont() { return ReportFont{}; }

// The text is read as Latin-1, one character per byte, so a literal with UTF-8 sequences would
// show several wrong characters for one.
ReportControl text(int number, const char* text, Inches at, ReportFont font, unsigned flags = 0) {
  return ReportControl{
    .number = number, .text = QString::fromLatin1(text), .at = at, .font = font, .flags = flags};
}

// A variable through the text picture, its first `characters` characters (0: all of them).
ReportControl field(int number, rt::Binding use, int characters, Inches at, ReportFont font,
                    unsigned flags = 0) {
  // The source has to be set to Variable here, since the binding alone does not choose it. The
  // binding arrives by value and is moved on, so callers can pass a temporary.
  return ReportControl{.number = number,
                       .at = at,
                       .font = font,
                       .flags = flags,
                       .source = rt::Source::Variable,
                       .characters = characters,
                       .use = std::move(use)};
}

// Caption n in use (FIELDn), read when its band prints.
ReportControl caption(int number, int n, Inches at, ReportFont font, unsigned flags = 0) {
  // Passes 0 characters, so the caption is not cut however long it is.
  return field(number, rt::bind(frame::FIELD(n)), 0, at, font, flags);
}
// The legend caption of field n.
ReportControl legend(int n, Inches at, ReportFont font, unsigned flags = 0) {
  // Numbers the control CAPTION + n, as detail fields are numbered FIELD + n. The short family's
  // changes rely on this to reach a caption and its field separately.
  return caption(C::CAPTION + n, n, at, font, flags);
}

// A field with 0 characters whose value goes through the given picture. The picture sets the form
// of the text, so no character limit is applied to an amount or a date.
ReportControl picture(int number, rt::Binding use, rt::ReportPicture picture, Inches at,
                      ReportFont font, unsigned flags = 0) {
  ReportControl control = field(number, std::move(use), 0, at, font, flags);
  control.picture = picture;
  return control;
}

// Each line gets the same number, C::LINE, so a change by number would reach only the first one in
// a band.
ReportControl line(Inches at, int width) {
  return ReportControl{.kind = rt::Kind::Line, .number = C::LINE, .at = at, .lineWidth = width};
}

// The outline is black and only the fill varies. Callers list the box ahead of the captions that
// lie on it.
ReportControl box(Inches at, QColor fill) {
  return ReportControl{.kind = rt::Kind::Box,
                       .number = C::LEGEND,
                       .at = at,
                       .colour = QColor(Qt::black),
                       .fill = fill};
}

// The header title of most layouts: "Reel Cabinet - " and the report caption (caption n).
std::vector<ReportControl> headerTitle(int n, Inches titleAt = {1156, 73, 2406, 406},
                                       Inches captionAt = {3635, 167, 1521, 323}) {
  // The default places leave a small gap: the title ends at x 1156 + 2406 = 3562 and the caption
  // starts at 3635. A caller that shifts one has to watch the other. The two control numbers are
  // also what the short family's changes use to rebind the caption or move the title.
  return {
    text(C::HEADERTITLE, "Reel Cabinet - ", titleAt,
         ReportFont{
           .face = "Arial", .size = 26, .bold = true, .italic = true, .colour = darkRed()}),
    caption(C::REPORTCAPTION, n, captionAt, arial(18)),
  };
}

// Place and width are the same for every header; only the height varies, and it has to cover the
// legend box. In the title list the box ends at 521 + 271 = 792, within a height of 833.
rt::Band header(int height, std::vector<ReportControl> controls) {
  return rt::Band{
    .kind = rt::BandKind::Header, .at = {1000, 600, 6000, height}, .controls = std::move(controls)};
}

// Takes a number because a layout can hold more than one detail band: valueLayout() has DETAIL and
// TOTALS, which are of the same kind and differ by number.
rt::Band detail(int number, int width, int height, std::vector<ReportControl> controls) {
  return rt::Band{.kind = rt::BandKind::Detail,
                  .number = number,
                  .at = {0, 0, width, height},
                  .controls = std::move(controls)};
}

// "Page #" and the page number right-aligned in up to five characters.
rt::Band pageFooter(int y = 10005, int height = 167) {
  // Text and number are two controls, so the number can be right-aligned on its own: its box ends
  // at x 5552 + 375 = 5927 whatever the count of digits.
  return rt::Band{.kind = rt::BandKind::Footer,
                  .at = {1000, y, 6000, height},
                  .controls = {
                    text(C::PAGETEXT, "Page #", {5177, 21, 0, 0}, arial(8)),
                    ReportControl{.number = C::PAGENUMBER,
                                  .at = {5552, 10, 375, 208},
                                  .font = arial(9),
                                  .flags = RIGHT,
                                  .source = rt::Source::PageNumber,
                                  .characters = 5},
                  }};
}

// The black line across the top of every detail.
ReportControl detailLine() { return line({10, 10, 5979, 0}, 3); }

// Takes the second list by value and empties that copy into the first. The order is kept, so the
// title controls from headerTitle() stay ahead of the legend.
void append(std::vector<ReportControl>& to, std::vector<ReportControl> more) {
  for (ReportControl& c : more) to.push_back(std::move(c));
}

}  // namespace

// ---- Short family -------------------------------------------------------------------------------

rt::ReportLayout shortBaseLayout() {
  // The base is itself the finished location report: caption 9 is in the header and in the middle
  // of the legend, and MOV.LOCATION is the centred field. The Location member therefore needs no
  // changes, and an edit here shows in all the members that do not override it.
  std::vector<ReportControl> head = headerTitle(9);
  append(head, {
                 box({10, 521, 5979, 646}, legendYellow()),
                 legend(1, {63, 563, 0, 0}, arial(10)),
                 legend(3, {260, 729, 615, 146}, arial(8)),
                 legend(4, {260, 865, 0, 0}, arial(8)),
                 legend(5, {260, 1000, 0, 0}, arial(8)),
                 caption(C::OWNCAPTION, 9, {2563, 740, 1406, 156}, arial(10), CENTRED),
                 legend(6, {5208, 552, 708, 135}, arial(8), RIGHT),
                 legend(2, {5146, 719, 771, 188}, arial(8), RIGHT),
                 legend(14, {5250, 885, 667, 135}, arial(8), RIGHT),
               });
  // The control numbers below are the addresses used by the change lists. If one is altered here
  // alone, applyChanges() finds no match and leaves the control as it is, with no error.
  return rt::ReportLayout{
    .name = "JUSTLOCATIONREPORT",
    .bands = {
      header(1240, std::move(head)),
      detail(C::DETAIL, 6000, 719,
             {
               detailLine(),
               field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {52, 52, 3292, 208}, arialItalic(10)),
               field(C::FIELD + 6, rt::bind(MOV.REVIEW), 5, {5521, 52, 396, 188}, arial(8), RIGHT),
               field(C::FIELD + 2, rt::bind(MOV.CATEGORY), 24, {4313, 219, 1604, 156}, arial(8),
                     RIGHT),
               field(C::FIELD + 3, rt::bind(MOV.STAR1), 35, {250, 260, 2240, 156}, arial(8)),
               field(C::FIELD + 4, rt::bind(MOV.STAR2), 35, {250, 417, 2240, 167}, arial(8)),
               field(C::FIELD + 5, rt::bind(MOV.STAR3), 35, {250, 573, 2250, 208}, arial(8)),
               field(C::OWNFIELD, rt::bind(MOV.LOCATION), 18, {2510, 313, 1500, 208}, arialBold(10),
                     CENTRED),
               field(C::FIELD + 14, rt::bind(MOV.RATING), 6, {5365, 375, 552, 167}, arial(8),
                     RIGHT),
             }),
      pageFooter(),
    }};
}

namespace {

// The zero width and height are not applied: with moveOnly set, applyChanges() copies just x and y
// and the control keeps its size.
ShortChange moveTo(int number, int x, int y) {
  return ShortChange{.number = number, .moveOnly = true, .at = Inches{x, y, 0, 0}};
}
// Replaces all four numbers of the place, so the size has to be given even when only the position
// differs.
ShortChange place(int number, Inches at) { return ShortChange{.number = number, .at = at}; }
// The emphasised field of a variant A member: its place and Arial 10 bold (right-aligned as it
// was, the title in Arial 10 bold italic).
ShortChange emphasise(int number, Inches at, ReportFont font) {
  // Sets no flags, so the control keeps those of the base: a right-aligned category stays
  // right-aligned when it turns bold.
  return ShortChange{.number = number, .at = at, .font = font};
}
// The report caption after the header title shows caption n.
ShortChange reportCaption(int n) {
  // Only the binding changes; place and font stay as headerTitle() set them.
  return ShortChange{.number = C::REPORTCAPTION, .use = rt::bind(frame::FIELD(n))};
}

}  // namespace

// The list is static because the returned span only views it; a local vector would be gone when
// the caller reads it. It is built on the first call and shared afterwards. The three moved fields
// end at the same right edge, x 5906: 3896 + 2010, 5354 + 552 and 5510 + 396.
std::span<const ShortChange> shortVariantAChanges() {
  // No field of its own: the centred caption and field go, the category moves up beside the
  // title, the rating and the review mark below it; the legend's right column follows the
  // detail's order (category at the top, then rating, then review mark).
  static const std::vector<ShortChange> kChanges = {
    ShortChange{.number = C::OWNCAPTION, .remove = true},
    ShortChange{.number = C::OWNFIELD, .remove = true},
    place(C::FIELD + 2, {3896, 42, 2010, 208}),
    place(C::FIELD + 14, {5354, 240, 552, 167}),
    place(C::FIELD + 6, {5510, 417, 396, 188}),
    place(C::CAPTION + 2, {5146, 552, 771, 167}),
    place(C::CAPTION + 14, {5250, 719, 667, 167}),
    place(C::CAPTION + 6, {5208, 885, 708, 135}),
  };
  return kChanges;
}

// These four report on a field the base already prints outside the centre, so they emphasise it
// there instead of filling the centred field. A member added to the enumeration falls under
// default and counts as variant B.
bool shortIsVariantA(ShortReport member) {
  switch (member) {
  case ShortReport::Title:
  case ShortReport::Category:
  case ShortReport::Review:
  case ShortReport::Rating: return true;
  default: return false;
  }
}

// Gives only what differs from the layout the member starts from: the base with the variant A
// changes for the first four cases, the plain base for the rest. Positions set by moveTo() thus
// keep the sizes of that layout.
std::vector<ShortChange> shortMemberChanges(ShortReport member) {
  // Variant B: the report's own field (the variable, its characters, its place and font) and
  // its caption, centred in the legend.
  const auto own = [](int n, rt::Binding use, int characters, Inches at, ReportFont font,
                      Inches captionAt) {
    // The same n feeds the header caption and the legend caption, so the two cannot disagree. No
    // flags are given, which leaves field and caption centred as in the base. The character limit
    // replaces the location's 18.
    return std::vector<ShortChange>{
      reportCaption(n),
      ShortChange{.number = C::OWNFIELD,
                  .at = at,
                  .font = font,
                  .characters = characters,
                  .use = std::move(use)},
      ShortChange{.number = C::OWNCAPTION, .at = captionAt, .use = rt::bind(frame::FIELD(n))},
    };
  };
  switch (member) {
  case ShortReport::Title:
    // The moved controls keep the widths from variant A, so category and rating still share a
    // right edge: 3875 + 2010 and 5333 + 552 both give 5885.
    return {reportCaption(1), emphasise(C::FIELD + 1, {52, 52, 3292, 208}, arialBoldItalic(10)),
            moveTo(C::FIELD + 2, 3875, 63), moveTo(C::FIELD + 14, 5333, 240),
            moveTo(C::FIELD + 6, 5490, 427)};
  case ShortReport::Category:
    return {reportCaption(2), emphasise(C::FIELD + 2, {3896, 42, 2010, 208}, arialBold(10))};
  case ShortReport::Review:
    // Puts the emphasised review mark at the top, with the rating at y 271 and the category at y
    // 458 under it.
    return {reportCaption(6), emphasise(C::FIELD + 6, {5438, 63, 427, 188}, arialBold(10)),
            moveTo(C::FIELD + 2, 3865, 458), moveTo(C::FIELD + 14, 5323, 271)};
  case ShortReport::Rating:
    // The category uses place() and not moveTo() because its height changes as well, from variant
    // A's 208 to 167.
    return {reportCaption(14), emphasise(C::FIELD + 14, {5344, 63, 552, 167}, arialBold(10)),
            place(C::FIELD + 2, {3885, 250, 2010, 167}), moveTo(C::FIELD + 6, 5500, 427)};
  case ShortReport::Date: {
    std::vector<ShortChange> changes = own(10, rt::bind(MOV.COPYDATE), 15, {2510, 313, 1260, 208},
                                           arialBold(10), {2510, 740, 1260, 156});
    // The date's caption gets a wider box, 2385 in place of 1521, that starts further left at x
    // 2979. The header title must move with it: from x 500 it ends at 2906, while from its base
    // place it would end at 3562, inside the caption's box. The caption also has its binding from
    // own(); both changes to that control hold, since each leaves the other's part unset.
    changes.push_back(place(C::REPORTCAPTION, {2979, 167, 2385, 323}));
    changes.push_back(moveTo(C::HEADERTITLE, 500, 73));
    return changes;
  }
  // An empty list, because the base is already this report.
  case ShortReport::Location: return {};
  case ShortReport::Custom1:
    return own(17, rt::bind(MOV.CUSTOM1), 20, {2490, 313, 1656, 208}, arialBold(10),
               {2635, 729, 1365, 156});
  case ShortReport::Custom2:
    return own(18, rt::bind(MOV.CUSTOM2), 20, {2521, 313, 1594, 208}, arialBold(10),
               {2844, 750, 927, 156});
  // Up to 35 characters need a wider box, which ends at x 2542 + 2167 = 4709, beyond the
  // category's left edge at 4313. It is therefore set at y 427, below the category, which ends at
  // 219 + 156 = 375. The producer's box is lowered for the same reason.
  case ShortReport::Director:
    return own(13, rt::bind(MOV.DIRECTOR), 35, {2542, 427, 2167, 208}, arialBold(9),
               {2927, 750, 1115, 156});
  case ShortReport::Producer:
    return own(12, rt::bind(MOV.PRODUCER), 35, {2510, 417, 2229, 208}, arialBold(10),
               {3094, 750, 1073, 156});
  }
  // Reached only by a value that matches no enumerator; it gets no changes.
  return {};
}

// Works on its own copy of the layout and returns it. Changes run in list order, so when two set
// the same property of a control the later one holds. Each change looks in every band and affects
// the first control with its number there; members left unset keep what the control had.
rt::ReportLayout applyChanges(rt::ReportLayout layout, std::span<const ShortChange> changes) {
  for (const ShortChange& change : changes) {
    for (rt::Band& band : layout.bands) {
      auto& controls = band.controls;
      const auto it = std::find_if(controls.begin(), controls.end(), [&](const ReportControl& c) {
        return c.number == change.number;
      });
      // Goes on to the next band. A number found in no band is passed over, so a change for a
      // control that was removed earlier has no effect.
      if (it == controls.end()) continue;
      if (change.remove) {
        // Erasing makes the iterator invalid, so the rest of the change must be skipped.
        controls.erase(it);
        continue;
      }
      // The position is always taken, the size only without moveOnly. A moveTo() to 3875, 63 on a
      // control of 2010 by 208 thus leaves it 2010 by 208.
      if (change.at) {
        it->at.x = change.at->x;
        it->at.y = change.at->y;
        if (!change.moveOnly) {
          it->at.width = change.at->width;
          it->at.height = change.at->height;
        }
      }
      if (change.font) it->font = *change.font;
      if (change.flags) it->flags = *change.flags;
      if (change.characters) it->characters = *change.characters;
      // An unbound binding means "keep the present one", so a change can replace a binding but not
      // clear it. It is copied, because the list may be the shared static one and has to serve
      // later calls.
      if (change.use.bound()) it->use = change.use;
    }
  }
  return layout;
}

rt::ReportLayout shortReportLayout(ShortReport member) {
  // Indexed by the member's numeric value, so the names must stand in the order of the ShortReport
  // values, and a new member needs its name here; an index past the last entry would read outside
  // the array.
  static constexpr const char* kNames[] = {
    "JUSTTITLEREPORT",    "JUSTCATEGORYREPORT", "JUSTREVIEWREPORT",  "JUSTRATINGREPORT",
    "JUSTDATEREPORT",     "JUSTLOCATIONREPORT", "JUSTCUSTOM1REPORT", "JUSTCUSTOM2REPORT",
    "JUSTDIRECTORREPORT", "JUSTPRODUCERREPORT",
  };
  rt::ReportLayout layout = shortBaseLayout();
  // Has to come before the member's own changes, which build on it. For Title the category is
  // first placed at 3896, 42 with width 2010, then moved to 3875, 63 keeping that width. The other
  // way round, the shared list would overwrite the member's positions.
  if (shortIsVariantA(member)) layout = applyChanges(std::move(layout), shortVariantAChanges());
  const std::vector<ShortChange> own = shortMemberChanges(member);
  layout = applyChanges(std::move(layout), own);
  // Replaces the name JUSTLOCATIONREPORT that every member inherits from the base.
  layout.name = QString::fromLatin1(kNames[static_cast<int>(member)]);
  return layout;
}

// ---- Full field -------------------------------------------------------------------------------

rt::ReportLayout fullFieldLayout() {
  // Names no face or size, which leaves the choice to the layout's own font, Arial 10 below.
  // Changing that one font changes all the controls that use f.
  const ReportFont f = reportFont();
  // The legend mirrors the detail row by row in three columns: title, category and rating first,
  // then director, condition and review mark, and so on down to the third star. A field that
  // changes its row or column needs its caption moved too. The right-aligned fields end near x
  // 5896, for example 4573 + 1323. The footer is written out here because one control carries both
  // the word and the number, unlike the pair in pageFooter().
  return rt::ReportLayout{
    .name = "TITLEREPORT",
    .detail = {1000, 2600, 6000, 7500},
    .font = arial(10),
    .bands = {
      header(
        2490,
        {
          text(C::HEADERTITLE, "ReelCabinet -", {1552, 21, 1802, 354},
               ReportFont{.face = "Impact", .size = 24, .colour = darkRed()}),
          caption(C::REPORTCAPTION, 1, {3396, 135, 1281, 260}, arialBold(16)),
          box({10, 448, 5979, 1146}, legendGrey()),
          legend(1, {83, 521, 938, 167}, f),
          legend(2, {2792, 521, 813, 167}, f),
          legend(14, {5156, 521, 729, 167}, f, RIGHT),
          legend(13, {83, 688, 1052, 208}, f),
          legend(11, {2792, 688, 896, 208}, f),
          legend(6, {5115, 688, 771, 167}, f, RIGHT),
          legend(12, {83, 865, 1229, 156}, f),
          legend(9, {2792, 865, 740, 208}, f),
          legend(10, {4563, 865, 1323, 208}, f, RIGHT),
          legend(3, {271, 1042, 938, 167}, f),
          legend(7, {2792, 1052, 990, 198}, f),
          legend(17, {4417, 1042, 1469, 208}, f, RIGHT),
          legend(4, {271, 1208, 0, 0}, f),
          legend(8, {2792, 1229, 688, 208}, f),
          legend(18, {4771, 1219, 1115, 167}, f, RIGHT),
          legend(5, {271, 1385, 0, 0}, f),
        }),
      detail(
        C::DETAIL, 5979, 1688,
        {
          line({94, 10, 5792, 0}, 2),
          field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {94, 63, 2656, 188}, arialBoldItalic(10)),
          field(C::FIELD + 2, rt::bind(MOV.CATEGORY), 24, {2802, 73, 1750, 167}, f),
          field(C::FIELD + 14, rt::bind(MOV.RATING), 15, {4573, 63, 1323, 208}, f, RIGHT),
          field(C::FIELD + 13, rt::bind(MOV.DIRECTOR), 35, {94, 260, 2625, 156}, f),
          field(C::FIELD + 11, rt::bind(MOV.CONDITION), 15, {2802, 260, 1208, 167}, f),
          field(C::FIELD + 6, rt::bind(MOV.REVIEW), 10, {4990, 250, 906, 167}, f, RIGHT),
          field(C::FIELD + 12, rt::bind(MOV.PRODUCER), 35, {94, 448, 2635, 208}, f),
          field(C::FIELD + 9, rt::bind(MOV.LOCATION), 18, {2802, 448, 1438, 208}, f),
          field(C::FIELD + 10, rt::bind(MOV.COPYDATE), 15, {4354, 448, 1542, 208}, f, RIGHT),
          field(C::FIELD + 3, rt::bind(MOV.STAR1), 35, {281, 677, 2240, 208}, arial(8)),
          field(C::FIELD + 7, rt::bind(MOV.LENGTH), 15, {2802, 656, 1458, 208}, f),
          field(C::FIELD + 17, rt::bind(MOV.CUSTOM1), 20, {4385, 646, 1510, 208}, f, RIGHT),
          field(C::FIELD + 4, rt::bind(MOV.STAR2), 35, {281, 854, 2271, 208}, arial(8)),
          picture(C::FIELD + 8, rt::bind(MOV.VALUE), rt::ReportPicture::Value,
                  {2802, 865, 1510, 167}, f, rt::ReportFlag::Widen),
          field(C::FIELD + 18, rt::bind(MOV.CUSTOM2), 20, {4281, 844, 1615, 208}, f, RIGHT),
          field(C::FIELD + 5, rt::bind(MOV.STAR3), 35, {281, 1031, 2229, 208}, arial(8)),
          text(C::REVIEWHEADING, "Review & Cast:", {177, 1313, 1229, 208}, arialBoldItalic(10)),
          field(C::CONTENTS, rt::bind(MOV.CONTENTS), 0, {438, 1510, 5063, 167}, arialItalic(8),
                GROW),
          field(C::CAST, rt::bind(MOV.CAST), 0, {438, 1875, 5063, 167}, arialItalic(8), GROW),
        }),
      rt::Band{.kind = rt::BandKind::Footer,
               .at = {1000, 9798, 6000, 198},
               .controls = {ReportControl{.number = C::PAGENUMBER,
                                          .text = "Page ",
                                          .at = {5250, 31, 698, 135},
                                          .font = arial(8),
                                          .source = rt::Source::PageNumber,
                                          .characters = 4}}},
    }};
}

// ---- Review -----------------------------------------------------------------------------------

rt::ReportLayout reviewLayout() {
  // Passes the places only to give the report caption a box of 1625 in place of 1521; the rest
  // equals the defaults.
  std::vector<ReportControl> head = headerTitle(1, {1156, 73, 2406, 406}, {3635, 167, 1625, 323});
  // The right-aligned captions, whose width the legend leaves to its contents, end where the
  // detail's right-aligned fields end (x 5906).
  append(head, {
                 box({10, 531, 5979, 646}, legendYellow()),
                 legend(1, {63, 563, 0, 0}, arial(10)),
                 legend(3, {260, 729, 615, 146}, arial(8)),
                 legend(4, {260, 865, 0, 0}, arial(8)),
                 legend(5, {260, 1000, 0, 0}, arial(8)),
                 legend(2, {5302, 552, 604, 167}, arial(8), RIGHT),
                 legend(14, {5302, 729, 604, 167}, arial(8), RIGHT),
                 legend(6, {5354, 906, 552, 167}, arial(8), RIGHT),
               });
  // Two different fields are at work: MOV.REVIEW is the short mark, cut to 5 characters at the
  // right, and MOV.CONTENTS is the long text under the "Review" heading. The long text has no
  // character limit and may grow, so it stands last in the band with nothing placed below it.
  return rt::ReportLayout{
    .name = "TITLEREVIEWREPORT",
    .bands = {
      header(1292, std::move(head)),
      detail(C::DETAIL, 6000, 938,
             {
               detailLine(),
               field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {63, 52, 3385, 208},
                     arialBoldItalic(10)),
               field(C::FIELD + 2, rt::bind(MOV.CATEGORY), 24, {3896, 42, 2010, 208}, arial(8),
                     RIGHT),
               field(C::FIELD + 3, rt::bind(MOV.STAR1), 35, {229, 260, 2260, 208}, arial(8)),
               field(C::FIELD + 4, rt::bind(MOV.STAR2), 35, {229, 438, 2240, 208}, arial(8)),
               field(C::FIELD + 5, rt::bind(MOV.STAR3), 35, {229, 615, 2240, 208}, arial(8)),
               field(C::FIELD + 14, rt::bind(MOV.RATING), 6, {5000, 229, 906, 208}, arial(8),
                     RIGHT),
               field(C::FIELD + 6, rt::bind(MOV.REVIEW), 5, {5552, 406, 354, 208}, arial(8), RIGHT),
               text(C::REVIEWHEADING, "Review", {2677, 635, 0, 0},
                    ReportFont{.face = "Arial", .size = 9, .bold = true, .underline = true}),
               field(C::CONTENTS, rt::bind(MOV.CONTENTS), 0, {531, 844, 4958, 167}, arialItalic(8),
                     GROW),
             }),
      pageFooter(),
    }};
}

// ---- Title list -------------------------------------------------------------------------------

rt::ReportLayout titleListLayout() {
  // Caption 1 serves twice, as the report caption in the header and as the only legend entry.
  std::vector<ReportControl> head = headerTitle(1);
  append(head, {
                 box({10, 521, 5979, 271}, legendYellow()),
                 legend(1, {63, 563, 0, 0}, arial(10)),
               });
  return rt::ReportLayout{
    .name = "PRINTTITLELIST",
    .bands = {
      header(833, std::move(head)),
      detail(C::DETAIL, 6000, 302,
             {
               detailLine(),
               field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {52, 63, 3813, 208},
                     arialBoldItalic(10)),
             }),
      pageFooter(),
    }};
}

// ---- Stars ------------------------------------------------------------------------------------

rt::ReportLayout starsLayout() {
  // Caption 3, the first star's, names the whole report, while the legend shows the fixed word
  // "Star", since the rows are not tied to one of the three star fields.
  std::vector<ReportControl> head = headerTitle(3, {1156, 73, 2406, 406}, {3635, 167, 1500, 323});
  append(head, {
                 box({10, 531, 5979, 250}, legendYellow()),
                 text(C::STARHEADING, "Star", {63, 583, 0, 0}, arial(10)),
                 legend(1, {4948, 573, 1010, 177}, arial(10), RIGHT),
               });
  // The detail reads frame::STR and not MOV, so that record has to hold the row when the band
  // prints. Star and title share one line: the star's box ends at x 63 + 2563 = 2626 and the
  // title's starts at 2688.
  return rt::ReportLayout{
    .name = "JUSTSTARSREPORT",
    .bands = {
      header(833, std::move(head)),
      detail(C::DETAIL, 6000, 260,
             {
               detailLine(),
               field(C::STAR, rt::bind(frame::STR.STARS), 50, {63, 52, 2563, 208}, arialBold(10)),
               field(C::STARTITLE, rt::bind(frame::STR.TITLE), 50, {2688, 52, 3250, 208},
                     arialItalic(10), RIGHT),
             }),
      pageFooter(),
    }};
}

// ---- Lending ----------------------------------------------------------------------------------

rt::ReportLayout lendingLayout(bool byDate) {
  // Both lending reports hold the same controls. The flag picks the report caption, the name, the
  // band heights and which of the two lending fields is bold: the date for true, the borrower's
  // field for false.
  const int n = byDate ? 16 : 15;
  std::vector<ReportControl> head = headerTitle(n, {792, 63, 2406, 406}, {3271, 156, 1917, 323});
  // The category caption, right-aligned without a width of its own, ends with the date's (x 5906).
  append(head, {
                 box({21, 521, 5979, 521}, legendYellow()),
                 legend(1, {63, 573, 0, 0}, arial(10)),
                 legend(15, {63, 813, 0, 0}, arial(10)),
                 legend(16, {5000, 823, 906, 208}, arial(10), RIGHT),
                 legend(2, {5188, 573, 718, 208}, arial(10), RIGHT),
               });
  // The date goes through the Date picture and the other fields are limited by characters. Its box
  // ends where the category's does, at x 4229 + 1677 = 3896 + 2010 = 5906, so any change of width
  // has to keep that sum.
  return rt::ReportLayout{
    .name = byDate ? "JUSTLENTDATEREPORT" : "JUSTLENTTOREPORT",
    .bands = {
      header(byDate ? 1063 : 1073, std::move(head)),
      detail(
        C::DETAIL, 6000, byDate ? 531 : 510,
        {
          detailLine(),
          field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {63, 73, 3385, 208}, arialItalic(10)),
          field(C::FIELD + 2, rt::bind(MOV.CATEGORY), 24, {3896, 73, 2010, 208}, arial(10), RIGHT),
          field(C::FIELD + 15, rt::bind(MOV.LENTTO), 35, {63, 333, 2729, 208},
                byDate ? arial(10) : arialBold(10)),
          picture(C::FIELD + 16, rt::bind(MOV.DATELENT), rt::ReportPicture::Date,
                  {4229, 344, 1677, 208}, byDate ? arialBold(10) : arial(10), RIGHT),
        }),
      pageFooter(),
    }};
}

// ---- Value ------------------------------------------------------------------------------------

rt::ReportLayout valueLayout(rt::Binding total) {
  // No sum is worked out here. The caller supplies the binding for the total, and the variable
  // behind it must hold the finished amount when the TOTALS band prints. That band is of the same
  // kind as the entry's band, so it is the number that tells them apart.
  return rt::ReportLayout{
    .name = "VALUEREPORT",
    .bands = {
      header(1406,
             {
               text(C::HEADERTITLE, "ReelCabinet -", {1271, 292, 2354, 396},
                    ReportFont{
                      .face = "Arial", .size = 26, .bold = true, .italic = true, .colour = darkRed()}),
               caption(C::REPORTCAPTION, 8, {3740, 417, 1083, 323}, arial(14)),
               box({21, 813, 5979, 521}, legendYellow()),
               legend(8, {63, 875, 813, 198}, arialBold(9)),
               legend(1, {63, 1104, 781, 198}, arialBold(9)),
             }),
      detail(C::DETAIL, 6000, 469,
             {
               detailLine(),
               picture(C::FIELD + 8, rt::bind(MOV.VALUE), rt::ReportPicture::Value,
                       {63, 52, 2719, 198}, arialBold(9), rt::ReportFlag::Widen),
               field(C::FIELD + 1, rt::bind(MOV.TITLE), 45, {63, 281, 3146, 208}, arial(9)),
             }),
      // Printed once after the last entry. The total is as wide as its digits need: its box
      // keeps its right edge and widens to the left rather than cut the amount. The detail's
      // value (at most $99,999.99) widens too, to the right, in its far wider box.
      detail(C::TOTALS, 6000, 365,
             {
               text(C::TOTALTEXT, "Total Value of Collection:", {1948, 94, 1469, 208},
                    arialBold(9)),
               picture(C::TOTAL, std::move(total), rt::ReportPicture::Value, {3448, 94, 615, 167},
                       arialBold(9), RIGHT | rt::ReportFlag::Widen),
             }),
      pageFooter(10000, 198),
    }};
}

}  // namespace layouts
