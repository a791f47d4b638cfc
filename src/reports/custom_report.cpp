/*
 * Runs the custom report: a dialog gathers the choices, and a report procedure turns them into a
 * key, a filter and the bands to print. The choices live in shared frame variables (CUSTOMKEY,
 * RANGELOW, RANGEHIGH and the PRINT flags), so the dialog and the command line feed the same run.
 * customOrderField() looks the ordering field up afresh at each call; CUSTOMKEY must therefore be
 * set before the range list is built, a bound is checked or the run starts. The filter names the
 * bounds as variables, and their text is supplied while the report runs.
 */
#include "reports/custom_report.h"

#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "layouts/custom_layouts.h"
#include "reports/report_filter.h"
#include "reports/report_run.h"
#include "runtime/message.h"
#include "runtime/procedure.h"
#include "runtime/text.h"
#include "runtime/window.h"

#include <QStringList>

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace reports {

namespace {

// clang-format off
constexpr OrderField kOrderFields[] = {
  {1,  "MOV:TITLEKEYKEY",  "MOV:Title",     false},
  {3,  "MOV:STAR1KEY",     "MOV:Star1",     false},
  {4,  "MOV:STAR2K",       "MOV:Star2",     false},
  {5,  "MOV:STAR3K",       "MOV:Star3",     false},
  {2,  "MOV:CATEGORYKEY",  "MOV:Category",  false},
  {6,  "MOV:REVIEWKEY",    "MOV:Review",    false},
  {14, "MOV:RATINGKEY",    "MOV:Rating",    false},
  {9,  "MOV:LOCATIONKEY",  "MOV:Location",  false},
  {13, "MOV:DIRECTORKEY",  "MOV:Director",  false},
  {12, "MOV:PRODUCERKEY",  "MOV:Producer",  false},
  {7,  "MOV:LENTHKEY",     "MOV:Length",    false},
  {8,  "MOV:VALUEKEY",     "MOV:Value",     true},
  {10, "MOV:COPYDATEKEY",  "MOV:CopyDate",  false},
  {11, "MOV:CONDITIONKEY", "MOV:Condition", false},
  {17, "MOV:CUSTOM1KEY",   "MOV:Custom1",   false},
  {18, "MOV:CUSTOM2KEY",   "MOV:Custom2",   false},
};
// clang-format on

std::string_view trimmedRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The record's text field of caption n.
std::string_view textField(int caption) {
  // The views point into MOV, so they must be used or copied before another record is read. The
  // value field (caption 8) has no case and would come back empty; orderFieldText() handles it
  // before calling here.
  frame::MovRecord& m = frame::MOV;
  switch (caption) {
  case 1: return m.TITLE.trimmed();
  case 2: return m.CATEGORY.trimmed();
  case 3: return m.STAR1.trimmed();
  case 4: return m.STAR2.trimmed();
  case 5: return m.STAR3.trimmed();
  case 6: return m.REVIEW.trimmed();
  case 7: return m.LENGTH.trimmed();
  case 9: return m.LOCATION.trimmed();
  case 10: return m.COPYDATE.trimmed();
  case 11: return m.CONDITION.trimmed();
  case 12: return m.PRODUCER.trimmed();
  case 13: return m.DIRECTOR.trimmed();
  case 14: return m.RATING.trimmed();
  case 17: return m.CUSTOM1.trimmed();
  case 18: return m.CUSTOM2.trimmed();
  default: return {};
  }
}

// A typed bound of the value field as hundredths; nothing when it is not an amount.
std::optional<std::int64_t> valueBound(std::string_view text) {
  // Trailing blanks are cut first because the text may come from a fixed-width field padded with
  // them.
  return rt::parseValueText(rt::fromBytes(trimmedRight(text)));
}

}  // namespace

std::span<const OrderField> orderFields() { return kOrderFields; }

const OrderField* customOrderField() {
  // The result points into the constant table and stays valid, but it goes out of date when
  // CUSTOMKEY or a caption changes, so callers ask again instead of keeping it.
  const std::string_view key = frame::CUSTOMKEY.trimmed();
  for (const OrderField& f : kOrderFields)
    if (frame::FIELD(f.caption).trimmed() == key) return &f;
  return nullptr;
}

std::string orderFieldText(const OrderField& field) {
  // The value must be taken here, as textField() knows only the text fields.
  if (field.value) return frame::MOV.VALUE.text();
  return std::string(textField(field.caption));
}

// Only the value field can fail. With it, "$5" is read as 500 hundredths and returned as "5.00",
// while "abc" gives nullopt. An empty bound is returned empty before the amount is read, so that
// an open side of the range does not count as a mistake.
std::optional<std::string> customBound(const OrderField* field, std::string_view typed) {
  typed = trimmedRight(typed);
  if (!field || !field->value || typed.empty()) return std::string(typed);
  const auto amount = valueBound(typed);
  if (!amount) return std::nullopt;
  return numberText(*amount, 2);
}

// The variable names go into the filter, not the typed text, so a quote typed in a bound cannot
// break the expression. For MOV:Star1 with only the lower bound given the result is "MOV:Deleted =
// 0 AND UPPER(MOV:Star1) >= UPPER(RangeLow)". Both sides are put in upper case to ignore letter
// case; the value field is left bare so that it compares as a number.
std::string customFilter(const OrderField* field) {
  std::string filter = "MOV:Deleted = 0";
  if (!field) return filter;
  const std::string name = field->name;
  const std::string operand = field->value ? name : "UPPER(" + name + ")";
  auto bound = [&](const char* variable) {
    return field->value ? std::string(variable) : "UPPER(" + std::string(variable) + ")";
  };
  if (!frame::RANGELOW.blank()) filter += " AND " + operand + " >= " + bound("RangeLow");
  if (!frame::RANGEHIGH.blank()) filter += " AND " + operand + " <= " + bound("RangeHigh");
  return filter;
}

void INSERTCUSTOMQUEUE() {
  if (frame::MOV.DELETED != 0) return;
  const OrderField* field = customOrderField();
  if (!field) return;
  // CUS is the row buffer of CUSTOMQUEUE: it is filled first, then added by one of the two ways
  // below. Text can use the list's own sort, but amounts cannot, since as text "10.00" sorts
  // before "5.00".
  frame::CUS.QUEUEKEY.assign(orderFieldText(*field));
  if (frame::CUS.QUEUEKEY.blank()) return;
  if (!field->value) {
    frame::CUSTOMQUEUE.addSorted(&frame::CustomRow::QUEUEKEY);
    return;
  }
  // By number: before the first row of a greater value (the list holds only values, in order).
  const std::int64_t value = frame::MOV.VALUE.scaled();
  // Rows count from 1, and high starts one past the last row so that a new greatest value can go
  // at the end. Equal values send the search to the right: with 5.00, 10.00, 10.00 listed and
  // 10.00 to add, mid is 2, then 3, and low ends at 4. Duplicates thus stand side by side, which
  // BUILDCUSTOMQUEUE() needs to remove them.
  std::size_t low = 1, high = frame::CUSTOMQUEUE.records() + 1;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const auto listed = valueBound(frame::CUSTOMQUEUE.at(mid).QUEUEKEY.view());
    // A listed row that cannot be read as an amount counts as not greater, so the search goes on
    // to its right.
    if (listed && *listed > value)
      high = mid;
    else
      low = mid + 1;
  }
  frame::CUSTOMQUEUE.add(low);
}

void BUILDCUSTOMQUEUE() {
  // Emptied before the file is tested, so a closed catalogue leaves an empty list and not the
  // values of the field chosen before.
  frame::CUSTOMQUEUE.free();
  store::TableHandle& file = frame::REELCABINET;
  if (file.isOpen()) {
    // The catalogue window's record and its place in the file stay as they were.
    const frame::MovRecord kept = frame::MOV;
    // The place must be noted before set() moves the file to its start. The record is copied as
    // well, because each next() reads into MOV.
    const std::string place = file.position();
    if (file.set() == 0 && file.next() == 0) {  // the header record, skipped
      while (file.next() == 0) INSERTCUSTOMQUEUE();
    }
    // Runs even when the file could not be read from its start. MOV is put back last, so nothing
    // the file calls left in it remains.
    file.reset(place);
    frame::MOV = kept;
  }
  // Each value once: the sorted list loses every row equal to the one before it.
  std::size_t row = 1;
  // Row moves on only when its neighbour differs, so longer runs shrink too: for A, A, A, B row 2
  // is removed twice before B is compared. The count is read again on each pass because removals
  // lower it, and an empty list skips the loop.
  while (row < frame::CUSTOMQUEUE.records()) {
    if (frame::CUSTOMQUEUE.at(row + 1).QUEUEKEY == frame::CUSTOMQUEUE.at(row).QUEUEKEY)
      frame::CUSTOMQUEUE.removeRow(row + 1);
    else
      ++row;
  }
}

namespace {

// The flag that prints each band, by band number (2 to 19).
frame::BYTE* bandFlag(int band) {
  // A pointer is returned so that the same table serves to set a flag and to read it. Callers use
  // it without a null test, so a band added to the layout's field bands needs a case here.
  switch (band) {
  case 2: return &frame::PRINTTITLE;
  case 3: return &frame::PRINTCATEGORY;
  case 4: return &frame::PRINTDIRECTOR;
  case 5: return &frame::PRINTPRODUCER;
  case 6: return &frame::PRINTRATING;
  case 7: return &frame::PRINTREVIEW;
  case 8: return &frame::PRINTCONDITION;
  case 9: return &frame::PRINTVALUE;
  case 10: return &frame::PRINTLENGTH;
  case 11: return &frame::PRINTLOCATION;
  case 12: return &frame::PRINTDATE;
  case 13: return &frame::PRINTCUSTOM1;
  case 14: return &frame::PRINTCUSTOM2;
  case 15: return &frame::PRINTSTAR1;
  case 16: return &frame::PRINTSTAR2;
  case 17: return &frame::PRINTSTAR3;
  case 18: return &frame::PRINTBIGREVIEW;
  case 19: return &frame::PRINTCAST;
  default: return nullptr;
  }
}

// The bound a filter name stands for during the run.
std::string boundText(const frame::String<100>& typed) {
  // Text that is not an amount becomes empty here; the dialog and takeCommandLine() both turn such
  // a bound away.
  return customBound(customOrderField(), typed.view()).value_or(std::string());
}

// The choices of a headless run from the command line: --fields (captions, "Review Text" and
// "Cast", separated by commas; letter case ignored), --order (a caption), --from and --to.
QString takeCommandLine(const std::map<std::string, std::string>& values) {
  // Returns an empty string when the choices are accepted, otherwise the message to show. The
  // captions must be loaded first, since both the field list and the order are matched against
  // them.
  frame::loadFieldCaptions();  // the captions as the program has them
  const auto fields = values.find("fields");
  const auto order = values.find("order");
  if (fields == values.end() || order == values.end())
    return QStringLiteral("CUSTOMREPORT2 needs --fields LIST and --order CAPTION");
  // The flags are cleared first so that only the fields named in the list print, whatever was
  // chosen earlier.
  for (int band = 2; band <= layouts::kCustomCastBand; ++band) *bandFlag(band) = 0;
  const QStringList names = QString::fromStdString(fields->second).split(u',', Qt::SkipEmptyParts);
  for (const QString& typed : names) {
    const QString name = typed.trimmed();
    bool known = false;
    if (name.compare(QLatin1String("Review Text"), Qt::CaseInsensitive) == 0) {
      frame::PRINTBIGREVIEW = 1;
      known = true;
    } else if (name.compare(QLatin1String("Cast"), Qt::CaseInsensitive) == 0) {
      frame::PRINTCAST = 1;
      known = true;
    }
    // There is no break: when several fields share a caption, naming it switches on the band of
    // each, whereas the ordering field is only the first match. A field captioned "Cast" is
    // switched on along with the cast band.
    for (const OrderField& f : kOrderFields) {
      if (rt::displayText(frame::FIELD(f.caption).view()).compare(name, Qt::CaseInsensitive) != 0)
        continue;
      *bandFlag(layouts::customFieldBand(f.caption)) = 1;
      known = true;
    }
    if (!known) {
      QStringList captions;
      for (const OrderField& f : kOrderFields)
        captions << rt::displayText(frame::FIELD(f.caption).view());
      captions << QStringLiteral("Review Text") << QStringLiteral("Cast");
      return QStringLiteral("--fields: no field is called \"%1\"; the fields are: %2")
        .arg(name, captions.join(QStringLiteral(", ")));
    }
  }
  // CUSTOMKEY has to be set before the lookup below, because the field found decides whether the
  // bounds must be amounts. An option left out gives an empty bound, which sets no limit.
  frame::CUSTOMKEY.assign(order->second);
  frame::RANGELOW.assign(values.contains("from") ? values.at("from") : std::string());
  frame::RANGEHIGH.assign(values.contains("to") ? values.at("to") : std::string());
  const OrderField* field = customOrderField();
  for (const auto& [option, bound] :
       {std::pair{"--from", &frame::RANGELOW}, std::pair{"--to", &frame::RANGEHIGH}})
    if (!customBound(field, bound->view()))
      return QStringLiteral("%1 \"%2\" is not an amount")
        .arg(QLatin1String(option), rt::displayText(bound->view()));
  return {};
}

// The choices are read through functions at run time, not when this object is built, so one
// constant object serves every run.
const ReportProcedure CUSTOMREPORTPROCEDURE{
  .name = "CUSTOMREPORT2",
  .layout = [] { return layouts::customReportLayout(); },
  .filter = "MOV:Deleted = 0",
  .names =
    [](FilterNames& names) {
      names.addText("RangeLow", [] { return boundText(frame::RANGELOW); });
      names.addText("RangeHigh", [] { return boundText(frame::RANGEHIGH); });
    },
  .choose =
    [](std::string& key, std::string& filter) {
      // Without a matching field the key is empty, the records come in stored order and only the
      // deleted ones are filtered out.
      const OrderField* field = customOrderField();
      key = field ? field->key : "";
      filter = customFilter(field);
    },
  .printEntry =
    [](rt::Report& report) {
      // Read in stored order (no field matched), the file's first record is its blank header
      // record, not an entry.
      if (!customOrderField() && frame::MOV.TITLE.blank()) return;
      // The bands print in the layout's own order, which need not be that of their numbers; the
      // line band closes each entry even if no field is chosen.
      for (const int band : layouts::kCustomBandOrder)
        if (*bandFlag(band) != 0) report.print(band);
      report.print(layouts::kCustomLineBand);
    },
  .options = {"fields", "order", "from", "to"},
  .takeOptions = takeCommandLine,
};

}  // namespace

void CUSTOMREPORT2() { RUNREPORT(CUSTOMREPORTPROCEDURE); }

const ReportProcedure& customReportProcedure() { return CUSTOMREPORTPROCEDURE; }

REEL_REPORT_PROCEDURE(CUSTOMREPORTPROCEDURE);

namespace {

using C = layouts::CustomOptionsControls;

// The options dialog. LOCALRESPONSE records how it ended (1 for Print, 2 for Cancel), and the
// closing event turns anything but 1 into CANCELPRINT.
class CustomOptions final : public rt::FramedWindow {
public:
  CustomOptions() : FramedWindow(layouts::customOptionsLayout()) {}

private:
  void PREPAREPROCEDURE() override {
    // Cleared so that a cancel from an earlier use does not carry over into this one.
    CANCELPRINT = 0;
    frame::RANGELOW.assign("");
    frame::RANGEHIGH.assign("");
    FramedWindow::PREPAREPROCEDURE();
    // A check box shows no text of its own: it is known by the caption beside it.
    for (const OrderField& f : kOrderFields)
      window.setAccessibleName(
        C::check(f.caption),
        QStringLiteral("Print ") + rt::displayText(frame::FIELD(f.caption).view()));
    window.setAccessibleName(C::CUSTOMKEY, QStringLiteral("Sort By"));
    window.setAccessibleName(C::RANGELOW, QStringLiteral("Print from"));
    window.setAccessibleName(C::RANGEHIGH, QStringLiteral("To"));
    // CUSTOMKEY keeps its last value, so the range list must be filled for it now and not only
    // when the user changes the field.
    BUILDCUSTOMQUEUE();
    window.display();
  }

  // The range box whose text the value field cannot take as an amount, or 0.
  static int badBound() {
    // The lower bound is tested first, so when both are wrong the user is sent to that box and
    // meets the other at the next try.
    const OrderField* field = customOrderField();
    if (!customBound(field, frame::RANGELOW.view())) return C::RANGELOW;
    if (!customBound(field, frame::RANGEHIGH.view())) return C::RANGEHIGH;
    return 0;
  }

  void TAKEEVENT() override {
    // This branch returns, so events of the order field never reach the switch below.
    if (window.control() == C::CUSTOMKEY && window.event() != rt::Event::None) {
      // Any event of the order field: the range lists follow the field now chosen.
      window.update(C::CUSTOMKEY);
      // Comes after the update because the rebuild reads the new choice from CUSTOMKEY.
      BUILDCUSTOMQUEUE();
      window.display(C::RANGELOW, C::RANGEHIGH);
      return;
    }
    switch (window.event()) {
    case rt::Event::Accepted:
      switch (window.control()) {
      case C::PRINT2:
        SYNCWINDOW();
        window.update(C::CUSTOMKEY, C::RANGEHIGH);  // an edit not yet left counts too
        if (const int bad = badBound(); bad != 0) {
          rt::message(QStringLiteral("\"%1\" is not an amount. Type a value such as 12.50, or "
                                     "leave the box empty for no limit.")
                        .arg(window.text(bad)),
                      QStringLiteral("Set Custom Report Options"), rt::Icon::Exclamation);
          // The dialog stays open with the cursor in the faulty box; nothing is printed and no
          // close is posted.
          window.select(bad);
          break;
        }
        // Must be set before the close event is handled, or that event would mark the finished
        // report as cancelled.
        LOCALRESPONSE = 1;
        CUSTOMREPORT2();
        window.post(rt::Event::CloseWindow);
        break;
      case C::CANCEL:
        CANCELPRINT = 1;
        LOCALRESPONSE = 2;
        window.post(rt::Event::CloseWindow);
        break;
      default: break;
      }
      break;
    case rt::Event::CloseWindow:
      if (LOCALRESPONSE != 1) CANCELPRINT = 1;  // the close box counts as Cancel
      break;
    default: break;
    }
  }
};

}  // namespace

void CUSTOMOPTIONS() { CustomOptions().run(); }

}  // namespace reports
