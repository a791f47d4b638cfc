/*
 * Defines the ready-made reports as constant procedure objects, each naming its layout, key and
 * filter, and gives each a plain function that passes its object to RUNREPORT. Small builders fill
 * in what the catalogue reports have in common. Two reports need more: the stars report reads a
 * separate file that may first have to be built, and the value report keeps a running total in
 * TOTALVALUE. The menu lookup and the list at the end give other code access to the functions and
 * to the objects.
 */
#include "reports/fixed_reports.h"

#include "exchange/check_open.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "layouts/fixed_reports.h"
#include "reports/stars_file.h"

#include <QTemporaryDir>

#include <memory>

namespace reports {

namespace {

using layouts::ShortReport;

// The value report's total, reset before each run and grown by each printed detail.
std::int64_t TOTALVALUE = 0;

// Hands the layout functions instead of a number, so the totals band shows the sum as it stands
// when printed and not as it was when the layout was built.
rt::Binding totalBinding() {
  return rt::Binding::hundredths([] { return TOTALVALUE; }, [](std::int64_t v) { TOTALVALUE = v; },
                                 INT64_MAX);
}

// The condition the catalogue reports start from; liveWith() extends it, and it is the default
// filter of the two builders below.
constexpr const char* kLive = "MOV:Deleted = 0";

// Sets only what an ordinary catalogue report needs; the file read, the preparation and the
// printing steps keep the defaults of ReportProcedure.
ReportProcedure onCatalogue(const char* name, std::function<rt::ReportLayout()> layout,
                            const char* key, std::string filter = kLive) {
  return ReportProcedure{.name = QString::fromLatin1(name),
                         .layout = std::move(layout),
                         .key = key,
                         .filter = std::move(filter)};
}

// A live entry whose field is not blank.
std::string liveWith(const char* field) {
  // For "MOV:CATEGORY" this gives "MOV:Deleted = 0 AND MOV:CATEGORY <> ''". Without the second
  // part a list by category would also print the entries that have none.
  return std::string(kLive) + " AND " + field + " <> ''";
}

// The layout function is called after this one has returned, so it holds its own copy of member; a
// reference would dangle by then.
ReportProcedure shortReport(const char* name, ShortReport member, const char* key,
                            std::string filter = kLive) {
  return onCatalogue(
    name, [member] { return layouts::shortReportLayout(member); }, key, std::move(filter));
}

// Run without the catalogue window (no stars file open): the stars file is rebuilt from the
// catalogue in a folder of this process, so that the stars file of a running program in the
// current folder is not touched. The folder goes when the process ends; the file itself is
// closed by the run as its last holder.
void prepareStarsFile() {
  // The catalogue window holds the catalogue open and has rebuilt the stars file for this run.
  if (frame::STARS.isOpen() || frame::REELCABINET.isOpen()) return;
  // Static because the run reads the stars file after this function has returned, and destroying a
  // QTemporaryDir deletes its folder. Each further call that gets this far makes a new folder and
  // drops the previous one.
  static std::unique_ptr<QTemporaryDir> folder;
  folder = std::make_unique<QTemporaryDir>();
  // If the folder cannot be made, STARFILE keeps its name and no file is created, so nothing is
  // written to the current folder.
  if (!folder->isValid()) return;
  // The new name must be in place before the file is created below, or the stars file in the
  // current folder would be the one rebuilt.
  frame::STARFILE.assign((folder->path() + QStringLiteral("/Star.tmp")).toStdString());
  exchange::CHECKOPEN(frame::REELCABINET);
  // The opening is judged by the state of the file; without an open catalogue there is nothing to
  // fill the stars file from.
  if (!frame::REELCABINET.isOpen()) return;
  CREATESTARSFILE();
  FILLSTARSFILE();
  // Ends a transaction still open after the filling, so that the new rows are committed before the
  // report reads them.
  if (store::transactionActive()) frame::outcome(store::commitTransaction());
}

// The four title reports order by the title key and filter on the deleted mark alone; the other
// catalogue reports also leave out entries whose own field is blank.
const ReportProcedure TITLEREPORTPROCEDURE =
  onCatalogue("TITLEREPORT", layouts::fullFieldLayout, "MOV:TITLEKEYKEY");
const ReportProcedure TITLEREVIEWREPORTPROCEDURE =
  onCatalogue("TITLEREVIEWREPORT", layouts::reviewLayout, "MOV:TITLEKEYKEY");
const ReportProcedure PRINTTITLELISTPROCEDURE =
  onCatalogue("PRINTTITLELIST", layouts::titleListLayout, "MOV:TITLEKEYKEY");
const ReportProcedure JUSTTITLEREPORTPROCEDURE =
  shortReport("JUSTTITLEREPORT", ShortReport::Title, "MOV:TITLEKEYKEY");
// Written out in full because it reads the stars file: its key and filter use that file's STR
// names, and the builders above would give it the catalogue's condition.
const ReportProcedure JUSTSTARSREPORTPROCEDURE{.name = "JUSTSTARSREPORT",
                                               .layout = layouts::starsLayout,
                                               .key = "STR:STARKEY",
                                               .filter = "STR:Deleted = 0",
                                               .reads = ReportFile::Stars,
                                               .prepare = prepareStarsFile};
const ReportProcedure JUSTCATEGORYREPORTPROCEDURE = shortReport(
  "JUSTCATEGORYREPORT", ShortReport::Category, "MOV:CATEGORYKEY", liveWith("MOV:CATEGORY"));
const ReportProcedure JUSTREVIEWREPORTPROCEDURE =
  shortReport("JUSTREVIEWREPORT", ShortReport::Review, "MOV:REVIEWKEY", liveWith("MOV:REVIEW"));
const ReportProcedure JUSTDATEREPORTPROCEDURE =
  shortReport("JUSTDATEREPORT", ShortReport::Date, "MOV:COPYDATEKEY", liveWith("MOV:COPYDATE"));
const ReportProcedure JUSTLOCATIONREPORTPROCEDURE = shortReport(
  "JUSTLOCATIONREPORT", ShortReport::Location, "MOV:LOCATIONKEY", liveWith("MOV:LOCATION"));
const ReportProcedure JUSTRATINGREPORTPROCEDURE =
  shortReport("JUSTRATINGREPORT", ShortReport::Rating, "MOV:RATINGKEY", liveWith("MOV:RATING"));
const ReportProcedure JUSTPRODUCERREPORTPROCEDURE = shortReport(
  "JUSTPRODUCERREPORT", ShortReport::Producer, "MOV:PRODUCERKEY", liveWith("MOV:PRODUCER"));
const ReportProcedure JUSTDIRECTORREPORTPROCEDURE = shortReport(
  "JUSTDIRECTORREPORT", ShortReport::Director, "MOV:DIRECTORKEY", liveWith("MOV:DIRECTOR"));
const ReportProcedure JUSTCUSTOM1REPORTPROCEDURE = shortReport(
  "JUSTCUSTOM1REPORT", ShortReport::Custom1, "MOV:CUSTOM1KEY", liveWith("MOV:CUSTOM1"));
const ReportProcedure JUSTCUSTOM2REPORTPROCEDURE = shortReport(
  "JUSTCUSTOM2REPORT", ShortReport::Custom2, "MOV:CUSTOM2KEY", liveWith("MOV:CUSTOM2"));
// The two lending reports share one layout function; its argument must agree with the key and the
// filter, false for the borrower's field and true for the date.
const ReportProcedure JUSTLENTTOREPORTPROCEDURE = onCatalogue(
  "JUSTLENTTOREPORT", [] { return layouts::lendingLayout(false); }, "MOV:LENTTOKEY",
  liveWith("MOV:LENTTO"));
const ReportProcedure JUSTLENTDATEREPORTPROCEDURE = onCatalogue(
  "JUSTLENTDATEREPORT", [] { return layouts::lendingLayout(true); }, "MOV:DATELENTKEY",
  liveWith("MOV:DATELENT"));
// The value report adds each printed entry's value to its total and prints the totals band
// once after the last entry.
const ReportProcedure VALUEREPORTPROCEDURE{
  .name = "VALUEREPORT",
  .layout = [] { return layouts::valueLayout(totalBinding()); },
  .key = "MOV:VALUEKEY",
  .filter = liveWith("MOV:VALUE"),
  .prepare = [] { TOTALVALUE = 0; },
  .printEntry =
    [](rt::Report& report) {
      // The sum is kept in whole hundredths, so no rounding creeps in: 12.50 and 5.00 add 1250 and
      // 500, and the total 1750 prints as 17.50. Entries the filter leaves out never get here and
      // are not counted.
      TOTALVALUE += frame::MOV.VALUE.scaled();
      report.print(layouts::FixedReportControls::DETAIL);
    },
  .finish = [](rt::Report& report) { report.print(layouts::FixedReportControls::TOTALS); }};

// A fixed report appears in several places that must be kept in step: its object above, its line
// here, its function below and its entry in fixedReportProcedures(), plus a case in
// fixedReportOfMenuItem() if a menu item is to start it that way.
REEL_REPORT_PROCEDURE(TITLEREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(TITLEREVIEWREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(PRINTTITLELISTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTTITLEREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTSTARSREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTCATEGORYREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTREVIEWREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTDATEREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTLOCATIONREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTRATINGREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTPRODUCERREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTDIRECTORREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTCUSTOM1REPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTCUSTOM2REPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTLENTTOREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(JUSTLENTDATEREPORTPROCEDURE);
REEL_REPORT_PROCEDURE(VALUEREPORTPROCEDURE);

}  // namespace

// These functions take no arguments, so that fixedReportOfMenuItem() can return any of those it
// lists as a FixedReport.
void TITLEREPORT() { RUNREPORT(TITLEREPORTPROCEDURE); }
void TITLEREVIEWREPORT() { RUNREPORT(TITLEREVIEWREPORTPROCEDURE); }
void PRINTTITLELIST() { RUNREPORT(PRINTTITLELISTPROCEDURE); }
void JUSTTITLEREPORT() { RUNREPORT(JUSTTITLEREPORTPROCEDURE); }
void JUSTSTARSREPORT() { RUNREPORT(JUSTSTARSREPORTPROCEDURE); }
void JUSTCATEGORYREPORT() { RUNREPORT(JUSTCATEGORYREPORTPROCEDURE); }
void JUSTREVIEWREPORT() { RUNREPORT(JUSTREVIEWREPORTPROCEDURE); }
void JUSTDATEREPORT() { RUNREPORT(JUSTDATEREPORTPROCEDURE); }
void JUSTLOCATIONREPORT() { RUNREPORT(JUSTLOCATIONREPORTPROCEDURE); }
void JUSTRATINGREPORT() { RUNREPORT(JUSTRATINGREPORTPROCEDURE); }
void JUSTPRODUCERREPORT() { RUNREPORT(JUSTPRODUCERREPORTPROCEDURE); }
void JUSTDIRECTORREPORT() { RUNREPORT(JUSTDIRECTORREPORTPROCEDURE); }
void JUSTCUSTOM1REPORT() { RUNREPORT(JUSTCUSTOM1REPORTPROCEDURE); }
void JUSTCUSTOM2REPORT() { RUNREPORT(JUSTCUSTOM2REPORTPROCEDURE); }
void JUSTLENTTOREPORT() { RUNREPORT(JUSTLENTTOREPORTPROCEDURE); }
void JUSTLENTDATEREPORT() { RUNREPORT(JUSTLENTDATEREPORTPROCEDURE); }
void VALUEREPORT() { RUNREPORT(VALUEREPORTPROCEDURE); }

// Returns the function without calling it, so the caller decides when the report runs and must
// test for nullptr first. The numbers have a gap: 28 has no case and gives nullptr, and
// JUSTSTARSREPORT cannot be reached through this lookup.
FixedReport fixedReportOfMenuItem(int item) {
  switch (item) {
  case 26: return PRINTTITLELIST;
  case 27: return JUSTTITLEREPORT;
  case 29: return JUSTCATEGORYREPORT;
  case 30: return JUSTREVIEWREPORT;
  case 31: return JUSTDATEREPORT;
  case 32: return JUSTLOCATIONREPORT;
  case 33: return JUSTRATINGREPORT;
  case 34: return JUSTPRODUCERREPORT;
  case 35: return JUSTDIRECTORREPORT;
  case 36: return JUSTCUSTOM1REPORT;
  case 37: return JUSTCUSTOM2REPORT;
  case 38: return VALUEREPORT;
  case 39: return TITLEREPORT;
  case 40: return TITLEREVIEWREPORT;
  case 41: return JUSTLENTTOREPORT;
  case 42: return JUSTLENTDATEREPORT;
  default: return nullptr;
  }
}

// Built at the first call and shared by later ones. The pointers stay good because the objects
// they name last as long as the program. The order is the list's own, with the value report ahead
// of the two full title reports.
const std::vector<const ReportProcedure*>& fixedReportProcedures() {
  static const std::vector<const ReportProcedure*> kAll = {
    &PRINTTITLELISTPROCEDURE,     &JUSTTITLEREPORTPROCEDURE,    &JUSTSTARSREPORTPROCEDURE,
    &JUSTCATEGORYREPORTPROCEDURE, &JUSTREVIEWREPORTPROCEDURE,   &JUSTDATEREPORTPROCEDURE,
    &JUSTLOCATIONREPORTPROCEDURE, &JUSTRATINGREPORTPROCEDURE,   &JUSTPRODUCERREPORTPROCEDURE,
    &JUSTDIRECTORREPORTPROCEDURE, &JUSTCUSTOM1REPORTPROCEDURE,  &JUSTCUSTOM2REPORTPROCEDURE,
    &VALUEREPORTPROCEDURE,        &TITLEREPORTPROCEDURE,        &TITLEREVIEWREPORTPROCEDURE,
    &JUSTLENTTOREPORTPROCEDURE,   &JUSTLENTDATEREPORTPROCEDURE,
  };
  return kAll;
}

// In hundredths. The sum outlives the run and stays readable until the next value report resets
// it; before the first one it is 0.
std::int64_t valueReportTotal() { return TOTALVALUE; }

}  // namespace reports
