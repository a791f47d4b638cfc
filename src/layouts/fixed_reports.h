#pragma once
// The declared page layouts of the seventeen fixed reports, one table per layout:
//
//   short family   ten reports on one base (variant B: a field of the report's own centred in
//                  the detail, its caption centred in the legend; the base is the location
//                  report). Variant A drops the centred field and emphasises one of the fields
//                  around it. Each member is the base with its own changes applied.
//   full field     every field of the entry, with the review and cast texts growing to hold them
//   review         the short family's fields with the review text, growing
//   title list     one title per line
//   stars          one line per star of an entry, from the stars work file
//   lending        borrower and date lent, two members
//   value          value and title, with a totals band after the last entry
//
// Measures are thousandths of an inch, positions relative to their band. The column headings and
// the report captions are the field captions in use (FIELD1 ... FIELD18), read when a band is
// printed, so a caption renamed before a run shows in that run.
//
// Band numbers: every layout prints its entries with DETAIL; the value report prints its total
// once with TOTALS.

#include "runtime/report.h"

#include <QColor>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace layouts {

struct FixedReportControls {
  static constexpr int DETAIL = 1;  // band numbers
  static constexpr int TOTALS = 2;

  // Header.
  static constexpr int HEADERTITLE = 1;    // "Reel Cabinet - " / "ReelCabinet -"
  static constexpr int REPORTCAPTION = 2;  // the report's caption after the title text
  static constexpr int LEGEND = 3;         // the box behind the legend
  static constexpr int STARHEADING = 4;    // "Star" in the stars report's legend
  static constexpr int OWNCAPTION = 5;     // short family B: the caption of the report's own field
  // The legend caption of field n (1 ... 18) is CAPTION + n.
  static constexpr int CAPTION = 100;
  // Detail.
  static constexpr int LINE = 10;
  static constexpr int OWNFIELD = 11;       // short family B: the report's own field
  static constexpr int REVIEWHEADING = 12;  // "Review & Cast:" / "Review"
  static constexpr int CONTENTS = 13;       // the review text
  static constexpr int CAST = 14;           // the cast text
  static constexpr int STAR = 15;           // stars report: STR.STARS
  static constexpr int STARTITLE = 16;      // stars report: STR.TITLE
  // The field of caption n printed in the detail is FIELD + n (FIELD + 1 the title, ...).
  static constexpr int FIELD = 200;
  // Footer.
  static constexpr int PAGETEXT = 20;
  static constexpr int PAGENUMBER = 21;
  // Totals.
  static constexpr int TOTALTEXT = 30;
  static constexpr int TOTAL = 31;
};

// One change to the short family's base: the control of that number moves, takes another size,
// font or alignment, shows another variable or caption, or is removed.
struct ShortChange {
  int number = 0;
  bool remove = false;
  bool moveOnly = false;  // `at` gives a new x and y; the size stays the base's
  std::optional<rt::Inches> at;
  std::optional<rt::ReportFont> font;
  std::optional<unsigned> flags;
  std::optional<int> characters;
  rt::Binding use;  // bound: the control shows this variable instead
};

// The members of the short family.
enum class ShortReport {
  Title,     // JUSTTITLEREPORT      variant A, title emphasised
  Category,  // JUSTCATEGORYREPORT   variant A, category emphasised
  Review,    // JUSTREVIEWREPORT     variant A, review mark emphasised
  Rating,    // JUSTRATINGREPORT     variant A, rating emphasised
  Date,      // JUSTDATEREPORT       variant B, copyright date
  Location,  // JUSTLOCATIONREPORT   variant B, location (the base itself)
  Custom1,   // JUSTCUSTOM1REPORT    variant B, first custom field
  Custom2,   // JUSTCUSTOM2REPORT    variant B, second custom field
  Director,  // JUSTDIRECTORREPORT   variant B, director
  Producer,  // JUSTPRODUCERREPORT   variant B, producer
};

// The base (variant B as the location report prints it), the changes that make variant A, and a
// member's own changes (applied after the variant's).
rt::ReportLayout shortBaseLayout();
std::span<const ShortChange> shortVariantAChanges();
std::vector<ShortChange> shortMemberChanges(ShortReport member);
bool shortIsVariantA(ShortReport member);
// The base with the changes applied; a change naming no control of the layout is ignored.
rt::ReportLayout applyChanges(rt::ReportLayout layout, std::span<const ShortChange> changes);
// A member's whole layout: the base, the variant's changes, the member's.
rt::ReportLayout shortReportLayout(ShortReport member);

rt::ReportLayout fullFieldLayout();   // TITLEREPORT
rt::ReportLayout reviewLayout();      // TITLEREVIEWREPORT
rt::ReportLayout titleListLayout();   // PRINTTITLELIST
rt::ReportLayout starsLayout();       // JUSTSTARSREPORT
// JUSTLENTTOREPORT (`byDate` false: the borrower bold) or JUSTLENTDATEREPORT (the date bold).
rt::ReportLayout lendingLayout(bool byDate);
// VALUEREPORT; `total` is the amount in hundredths its totals band prints.
rt::ReportLayout valueLayout(rt::Binding total);

// The colours and fills the layouts use.
QColor darkRed();
QColor legendYellow();
QColor legendGrey();

}  // namespace layouts
