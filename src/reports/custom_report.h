#pragma once
// The custom report: the options dialog CUSTOMOPTIONS ("Set Custom Report Options"), the list of
// values of the ordering field it offers for the range (CUSTOMQUEUE, built by INSERTCUSTOMQUEUE),
// and the report run CUSTOMREPORT2, which prints for each entry only the chosen fields, one band
// per field, ordered by the chosen field and limited to the chosen range.
//
// The ordering field is found by its caption: CUSTOMKEY is compared exactly (trailing blanks
// ignored) with the captions in the order of orderFields(); the first that matches decides, so of
// two fields given one caption the earlier of that order wins.
//
// The range: an entry prints when its ordering field, in upper case, is not below RANGELOW and not
// above RANGEHIGH, both in upper case; a bound left empty sets no limit on its side, so with both
// empty every entry prints. The value field compares as a number (the bounds may be typed as
// "5", "5.00" or "$5.00"); in the range list it stands in its plain decimal form with two places
// ("5.00", "10.00", "-3.50"), sorted by number. Records marked deleted never print and never
// reach the range list.

#include "frame/types.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace reports {

struct OrderField {
  int caption;       // the field's caption FIELD<n>
  const char* key;   // the key that orders the report ("MOV:TITLEKEYKEY")
  const char* name;  // the field as the filter names it ("MOV:Title")
  bool value;        // the value field: a number
};

// The sixteen ordering fields in the order their captions are matched.
std::span<const OrderField> orderFields();
// The field whose caption CUSTOMKEY holds, or nullptr.
const OrderField* customOrderField();
// The ordering field of the record in MOV as text: the field's bytes without trailing blanks, the
// value in its plain decimal form ("12.50").
std::string orderFieldText(const OrderField& field);

// The filter of the run: records not marked deleted and, for an ordering field, its range on
// the sides whose bounds are given ("UPPER(MOV:Title) >= UPPER(RangeLow) AND ..."; the value
// field compared as numbers, "MOV:Value >= RangeLow").
std::string customFilter(const OrderField* field);
// A bound as the filter is given it: the value field's as its plain decimal text, other fields'
// as typed; nullopt when a value bound is not an amount.
std::optional<std::string> customBound(const OrderField* field, std::string_view typed);

// Adds MOV's value of the ordering field to CUSTOMQUEUE at its sorted place, unless it is blank,
// the record is marked deleted or CUSTOMKEY names no field.
void INSERTCUSTOMQUEUE();
// Rebuilds CUSTOMQUEUE from the catalogue file (open in the catalogue window) in stored order,
// the first (header) record skipped, each value once. MOV and the file's place are kept.
void BUILDCUSTOMQUEUE();

// The options dialog. Print runs CUSTOMREPORT2 and closes it; Cancel (and the close box) sets
// CANCELPRINT. RANGELOW and RANGEHIGH are cleared when it opens; the field flags and CUSTOMKEY
// keep their values from one use to the next.
void CUSTOMOPTIONS();
// Set by CUSTOMOPTIONS when it ended without printing.
inline frame::BYTE CANCELPRINT = 0;

// The report run with the current choices.
void CUSTOMREPORT2();
struct ReportProcedure;
const ReportProcedure& customReportProcedure();

}  // namespace reports
