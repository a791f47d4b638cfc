#pragma once
// The run every report and label procedure performs. A procedure is data: its layout, the key
// that orders its entries, the filter that selects them, the file it reads, and at most a few
// hooks; RUNREPORT() does the rest in the run's twelve steps:
//
//   1  the report and the progress window are made, the page list emptied;
//   2  LOCALRESPONSE 2, GLOBALREQUEST and GLOBALRESPONSE 0;
//   3  the files claimed (CHECKOPEN when no one holds them, then the usage counts), the record's
//      fields made known to the filter;
//   4  the progress counters: the bar is scaled to the entries of the report's key;
//   5  the progress window opened ("Generating Report", "0% Completed");
//   6  "QUICKSCAN=on" sent to the file read;
//   7  the window's events: on opening, the record set (the key from its start, the filter; a
//      failure of either: warning 36, and the set reads unfiltered) and the first entry; with
//      one, the report is opened and PRINTPAGES asks for the range; each timer tick prints up
//      to 25 entries; Cancel or the close box ends the run as cancelled;
//   8  "QUICKSCAN=off";
//   9  the procedure's `finish` hook (the value report's totals band);
//  10  a completed run ends its last page, shows the pages in REPORTPREVIEW and prints them on
//      Print; a range that kept no page says so and counts as cancelled;
//  11  the report closed (its page files removed), the page list emptied;
//  12  PROCEDURERETURN: the usage counts given back (the file closed by its last holder),
//      GLOBALRESPONSE = LOCALRESPONSE (2 when 0), the names forgotten.
//
// A fixed report, say:
//
//   const reports::ReportProcedure TITLELISTPROCEDURE{
//       .name = "PRINTTITLELIST",
//       .layout = [] { return layouts::titleListLayout(); },  // captions as they are at the run
//       .key = "MOV:TITLEKEYKEY",
//       .filter = "MOV:Deleted = 0"};
//   void PRINTTITLELIST() { reports::RUNREPORT(TITLELISTPROCEDURE); }
//   REEL_REPORT_PROCEDURE(TITLELISTPROCEDURE);  // known to `reelcab report` and reportProcedure()
//
// The same run without any window (`reelcab report`, benchmarks): runHeadless() reads, lays out
// and writes the retained pages as a PDF file, with the range given instead of asked.

#include "runtime/report.h"
#include "store/table_handle.h"

#include <QString>

#include <functional>
#include <map>
#include <string_view>
#include <string>
#include <vector>

namespace reports {

class FilterNames;

enum class ReportFile {
  Catalogue,  // REELCABINET, "ReelCabinet" in read errors
  Stars,      // STARS (the catalogue is claimed too), "Stars" in read errors
};

struct ReportProcedure {
  QString name;                              // "TITLEREPORT"
  std::function<rt::ReportLayout()> layout;  // made at step 1 of each run
  std::string key;                           // "MOV:TITLEKEYKEY"; empty: record order
  std::string filter;                        // "MOV:Deleted = 0"; empty: every record
  ReportFile reads = ReportFile::Catalogue;
  // Hooks, each optional.
  std::function<void()> prepare;              // before step 1 (the custom report's range defaults)
  std::function<void(FilterNames&)> names;    // names made known to the filter for the run
  // On the window's opening, before the record set is made: may change the key and filter
  // (the custom report chooses them from its ordering field).
  std::function<void(std::string& key, std::string& filter)> choose;
  std::function<void(rt::Report&)> printEntry;  // one entry; default: detail band 1
  std::function<void(rt::Report&)> finish;      // step 9, after the reading
  // Reads the next record of the set into the record buffer and returns the engine's outcome
  // (33 at the end); default: the file's next() in the set's order. A procedure whose records
  // come from elsewhere, or a test that meets a failing read, gives its own.
  std::function<store::Status(store::TableHandle& file)> readNext;
  // Options of `reelcab report` that only this procedure takes (names without the dashes, each
  // with a value), and what takes their values before a headless run: an empty text, or why a
  // value cannot be taken. Options not given are absent from `values`.
  std::vector<std::string> options;
  std::function<QString(const std::map<std::string, std::string>& values)> takeOptions;
};

// The run with its windows; its outcome is left in GLOBALRESPONSE (1 completed, 2 cancelled).
void RUNREPORT(const ReportProcedure& procedure);

// The same run without windows: no progress window, no range dialog, no preview. The pages
// `firstPage` to `lastPage` (-1: open) are written into `pdfFile`. Warnings still go through
// STANDARDWARNING (a test responder or the caller's message handler answers them). Returns the
// number of pages written (0: none, with the reason in `failure`).
struct HeadlessRun {
  int entries = 0;      // entries printed
  int pagesLaidOut = 0;
  int pagesWritten = 0;
  QString failure;      // why nothing was written
};
HeadlessRun runHeadless(const ReportProcedure& procedure, const QString& pdfFile, int firstPage = -1,
                        int lastPage = -1);

// runHeadless with no one to answer: every message box the run raises is answered by its
// default and its caption and text are handed to `shown`; a warning that would end the program
// calls `onStop` instead (which must not return); the files are closed afterwards. For the
// command line.
HeadlessRun runUnattended(const ReportProcedure& procedure, const QString& pdfFile, int firstPage,
                          int lastPage, const std::function<void(const QString& caption, const QString& text)>& shown,
                          void (*onStop)(std::string_view stopText));

// Pacing of the windowed run: entries per timer tick and the tick in hundredths of a second.
inline constexpr int kRecordsPerCycle = 25;
inline constexpr int kTickHundredths = 1;

// The error codes the run leaves for warning 36 when the record set cannot be made.
inline constexpr int kErrorFilterUnreadable = 800;  // "Invalid Filter Expression"
inline constexpr int kErrorKeyUnknown = 801;        // "Invalid Key Name"

// --- the procedures known by name ------------------------------------------------------------------

// Every report and label procedure registers itself; the catalogue window's menus and
// `reelcab report` find them by name (case ignored).
bool registerReportProcedure(const ReportProcedure& procedure);
const ReportProcedure* reportProcedure(const QString& name);
std::vector<const ReportProcedure*> reportProcedures();  // in name order

}  // namespace reports

#define REEL_REPORT_CONCAT_(a, b) a##b
#define REEL_REPORT_CONCAT(a, b)  REEL_REPORT_CONCAT_(a, b)
// REEL_REPORT_PROCEDURE(procedure); in the procedure's source file, at namespace scope.
#define REEL_REPORT_PROCEDURE(procedure)                                   \
  static const bool REEL_REPORT_CONCAT(reelReportRegistered_, __LINE__) = \
    ::reports::registerReportProcedure(procedure)
