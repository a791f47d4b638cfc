#pragma once
// The seventeen fixed reports of the Reports menu. Each is one procedure on the report run
// (report_run.h) and differs from the others only in its data: its layout (layouts/
// fixed_reports.h), the key that orders its entries, the filter that selects them, and, for the
// value report, the totals band after the last entry; the stars report reads the stars work file
// instead of the catalogue.
//
//   procedure             key                  filter
//   TITLEREPORT           MOV:TITLEKEYKEY      MOV:Deleted = 0
//   TITLEREVIEWREPORT     MOV:TITLEKEYKEY      MOV:Deleted = 0
//   PRINTTITLELIST        MOV:TITLEKEYKEY      MOV:Deleted = 0
//   JUSTTITLEREPORT       MOV:TITLEKEYKEY      MOV:Deleted = 0
//   JUSTSTARSREPORT       STR:STARKEY          STR:Deleted = 0 (the stars file)
//   JUSTCATEGORYREPORT    MOV:CATEGORYKEY      MOV:Deleted = 0 AND MOV:CATEGORY <> ''
//   JUSTREVIEWREPORT      MOV:REVIEWKEY        ... AND MOV:REVIEW <> ''
//   JUSTDATEREPORT        MOV:COPYDATEKEY      ... AND MOV:COPYDATE <> ''
//   JUSTLOCATIONREPORT    MOV:LOCATIONKEY      ... AND MOV:LOCATION <> ''
//   JUSTRATINGREPORT      MOV:RATINGKEY        ... AND MOV:RATING <> ''
//   JUSTPRODUCERREPORT    MOV:PRODUCERKEY      ... AND MOV:PRODUCER <> ''
//   JUSTDIRECTORREPORT    MOV:DIRECTORKEY      ... AND MOV:DIRECTOR <> ''
//   JUSTCUSTOM1REPORT     MOV:CUSTOM1KEY       ... AND MOV:CUSTOM1 <> ''
//   JUSTCUSTOM2REPORT     MOV:CUSTOM2KEY       ... AND MOV:CUSTOM2 <> ''
//   JUSTLENTTOREPORT      MOV:LENTTOKEY        ... AND MOV:LENTTO <> ''
//   JUSTLENTDATEREPORT    MOV:DATELENTKEY      ... AND MOV:DATELENT <> ''
//   VALUEREPORT           MOV:VALUEKEY         ... AND MOV:VALUE <> '' (a value that is not 0)
//
// Every procedure is registered by its name, so `reelcab report FILE NAME --pdf OUT` runs it.
// The stars report prints the stars file as the catalogue window has rebuilt it; run without
// the window (no stars file open), it rebuilds one itself in a private temporary folder first.

#include "reports/report_run.h"

#include <cstdint>

namespace reports {

void TITLEREPORT();
void TITLEREVIEWREPORT();
void PRINTTITLELIST();
void JUSTTITLEREPORT();
void JUSTSTARSREPORT();
void JUSTCATEGORYREPORT();
void JUSTREVIEWREPORT();
void JUSTDATEREPORT();
void JUSTLOCATIONREPORT();
void JUSTRATINGREPORT();
void JUSTPRODUCERREPORT();
void JUSTDIRECTORREPORT();
void JUSTCUSTOM1REPORT();
void JUSTCUSTOM2REPORT();
void JUSTLENTTOREPORT();
void JUSTLENTDATEREPORT();
void VALUEREPORT();

// The procedure of a Reports menu item: 26, 27 and 29 to 42 (28, the stars report, is run by the
// catalogue window's own routine around JUSTSTARSREPORT). Null for any other item.
using FixedReport = void (*)();
FixedReport fixedReportOfMenuItem(int item);

// The data of the seventeen procedures, in the menu's order (for `reelcab report` and tests).
const std::vector<const ReportProcedure*>& fixedReportProcedures();

// The value report's running total in hundredths: the sum of the values of the entries printed
// so far in the current run, printed by its totals band.
std::int64_t valueReportTotal();

}  // namespace reports
