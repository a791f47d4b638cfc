/*
 * Takes a report procedure from its record set to finished pages, either with a progress window, a
 * page range question, a preview and the printer, or without windows into a PDF file. Both ways
 * claim the files, open the filtered set and read one entry ahead: the entry in the record buffer
 * is printed, then the next is read. LOCALRESPONSE carries the state, first as the result of a
 * read and at the end as the result of the run. The windowed run prints in timer ticks, so its
 * Cancel button is served between them. A registry finds the procedures by name.
 */
#include "reports/report_run.h"

#include "exchange/check_open.h"
#include "exchange/standard_warning.h"
#include "frame/error_state.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "layouts/report_windows.h"
#include "reports/print_pages.h"
#include "reports/report_filter.h"
#include "reports/report_preview.h"
#include "runtime/message.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace reports {

using frame::GLOBALREQUEST;
using frame::GLOBALRESPONSE;
using frame::PRINTOK;
using frame::PRINTPROPFROM;
using frame::PRINTPROPTO;

namespace {

// Static because FilterNames keeps pointers to field descriptions, which must stay valid as long
// as a filter is used.
const store::TableDescription& catalogueDescription() {
  static const store::TableDescription d = frame::catalogueTableDescription();
  return d;
}
const store::TableDescription& starsDescription() {
  static const store::TableDescription d = frame::starsTableDescription();
  return d;
}

// One report procedure's run: the procedure's locals and its routines.
class ReportRun {
public:
  using C = layouts::ProgressControls;

  ReportRun(const ReportProcedure& procedure, bool windowed)
    : procedure_(procedure), windowed_(windowed) {}

  // The windowed run, steps 1 to 12.
  void run();
  // The run without windows (runHeadless).
  HeadlessRun runQuietly(const QString& pdfFile, int firstPage, int lastPage);

  // 1 means an entry was read or the run is complete, 2 that there is no entry or the run was
  // given up. GETNEXTRECORD overwrites it at each read, so code that fetches must set the run's
  // own result afterwards.
  std::int32_t LOCALRESPONSE = 2;
  std::int32_t FILESOPENED = 0;
  std::int32_t RECORDSTOPROCESS = 0;
  std::int32_t RECORDSPROCESSED = 0;
  std::int32_t RECORDSPERCYCLE = 0;
  std::uint8_t PERCENTPROGRESS = 0;
  std::uint8_t PROGRESS_THERMOMETER = 0;
  // 0 when the buffer holds an entry to print, 1 when the entries have ended.
  std::uint8_t RECORDSTATUS = 0;
  // Declared before REPORT and so destroyed after it, since the report's previewTo callback
  // appends to this list.
  QStringList PRINTPREVIEWQUEUE;

private:
  store::TableHandle& readFile() {
    return procedure_.reads == ReportFile::Stars ? frame::STARS : frame::REELCABINET;
  }
  const char* readFileName() const {
    return procedure_.reads == ReportFile::Stars ? "Stars" : "ReelCabinet";
  }

  void CLAIMFILES();
  void OPENRECORDSET();
  void FIRSTENTRY();
  void PRINTENTRY() {
    if (procedure_.printEntry)
      procedure_.printEntry(*REPORT);
    else
      REPORT->print(1);
  }
  void TAKETICK();
  void GETNEXTRECORD();
  void VALIDATERECORD() { RECORDSTATUS = LOCALRESPONSE == 2 ? 1 : 0; }
  void FETCH() {
    do {
      GETNEXTRECORD();
      VALIDATERECORD();
    } while (RECORDSTATUS != 0 && RECORDSTATUS != 1);
  }
  void PROCEDURERETURN();

  const ReportProcedure& procedure_;
  const bool windowed_;
  std::unique_ptr<rt::Report> REPORT;
  std::unique_ptr<rt::Window> PROGRESSWINDOW;
  FilterNames names_;
  std::optional<Filter> filter_;
  bool reportOpened_ = false;
  bool closing_ = false;  // the window is asked to close: ticks after that print nothing
  std::string key_, filterText_;
};

// Step 3: the files, each opened by its first holder.
void ReportRun::CLAIMFILES() {
  // USED counts the holders of a file. Only the first one opens it, and PROCEDURERETURN takes the
  // count down again.
  auto claim = [](store::TableHandle& file) {
    if (file.USED == 0) exchange::CHECKOPEN(file, 1);
    ++file.USED;
  };
  // The catalogue is claimed even when the report reads Stars, because the MOV fields are made
  // known to the filter in either case.
  claim(frame::REELCABINET);
  names_.addRecord(catalogueDescription(), &frame::MOV);
  if (procedure_.reads == ReportFile::Stars) {
    claim(frame::STARS);
    names_.addRecord(starsDescription(), &frame::STR);
  }
  if (procedure_.names) procedure_.names(names_);
  FILESOPENED = 1;
}

// On the window's opening: the record set over the key, filtered.
void ReportRun::OPENRECORDSET() {
  // Copies, so choose() can change key and filter for this run while the procedure keeps its own.
  key_ = procedure_.key;
  filterText_ = procedure_.filter;
  if (procedure_.choose) procedure_.choose(key_, filterText_);
  store::TableHandle& file = readFile();
  // Give the set its filter; an unreadable one leaves the set unfiltered.
  std::string why;
  filter_ = Filter::compile(filterText_, names_, &why);
  if (!filter_) {
    // The error is set before the warning, so that the warning finds it. With filter_ empty,
    // GETNEXTRECORD accepts every record.
    frame::setError(kErrorFilterUnreadable, "Invalid Filter Expression");
    exchange::STANDARDWARNING(36);
  }
  // Open the set at the start of its key; a key the file does not have reads in record order.
  int code;
  if (key_.empty()) {
    code = frame::outcome(file.set());
  } else if (const int key = file.keyNumber(key_); key >= 0) {
    code = frame::outcome(file.setKey(key));
  } else {
    frame::setError(kErrorKeyUnknown, "Invalid Key Name");
    code = kErrorKeyUnknown;
  }
  if (code != 0) {
    exchange::STANDARDWARNING(36);
    // When the set cannot be opened as asked, the filter is dropped and a keyed set is replaced by
    // record order, so the run continues over all records instead of ending.
    filter_.reset();
    if (!key_.empty()) frame::outcome(file.set());
  }
}

// GETNEXTRECORD: the next entry of the set into the record buffer, and the progress shown.
void ReportRun::GETNEXTRECORD() {
  store::TableHandle& file = readFile();
  for (;;) {
    // 1, 2. A failed read ends the entries; one other than the end of the data is reported.
    const int code =
      frame::outcome(procedure_.readNext ? procedure_.readNext(file) : file.next());
    if (code != 0) {
      if (code != frame::kErrorRecordNotAvailable) exchange::STANDARDWARNING(35, readFileName());
      // A read error ends the entries just as the end of the data does, so what was printed before
      // it still goes on to the preview or the PDF file.
      LOCALRESPONSE = 2;
      return;
    }
    // 3. Every record read through the key counts towards the bar, so that it ends at 100 %.
    ++RECORDSPROCESSED;
    if (!filter_ || filter_->matches()) break;
  }
  LOCALRESPONSE = 1;
  // 4.-6. The percentage, redrawn only when its whole number changes.
  if (PERCENTPROGRESS >= 100) return;
  // In 64 bits, since 100 times the count leaves the 32-bit range after 21,474,836 records. 50
  // records of 400 give 12. RECORDSTOPROCESS must not be 0; both runs set it to at least 1.
  const std::int64_t percent = std::int64_t{RECORDSPROCESSED} * 100 / RECORDSTOPROCESS;
  // The count can pass the scale when choose() picked a key with more entries, hence the limit of
  // 100.
  PERCENTPROGRESS = static_cast<std::uint8_t>(std::min<std::int64_t>(percent, 100));
  if (PERCENTPROGRESS != PROGRESS_THERMOMETER) {
    PROGRESS_THERMOMETER = PERCENTPROGRESS;
    if (PROGRESSWINDOW) {
      PROGRESSWINDOW->setText(C::PROGRESS_PCTTEXT,
                              QStringLiteral("%1% Completed").arg(PERCENTPROGRESS, 3));
      PROGRESSWINDOW->display();
    }
  }
}

// The first entry: none ends the run; with one the report opens and the range is asked.
void ReportRun::FIRSTENTRY() {
  // Read before the report opens, so a run without entries asks for no page range and lays out no
  // page.
  FETCH();
  if (RECORDSTATUS == 1) {
    LOCALRESPONSE = 2;
    closing_ = true;
    PROGRESSWINDOW->post(rt::Event::CloseWindow);
    return;
  }
  REPORT->open();
  reportOpened_ = true;
  PRINTPAGES();
  if (!PRINTOK) {
    LOCALRESPONSE = 2;
    closing_ = true;
    PROGRESSWINDOW->post(rt::Event::CloseWindow);
    return;
  }
  // The range and the receiver of the pages must be set before the first entry is printed, which
  // happens in the first tick after this.
  REPORT->retain(PRINTPROPFROM, PRINTPROPTO);
  REPORT->previewTo([this](const QString& file) { PRINTPREVIEWQUEUE << file; });
}

// A timer tick: up to RECORDSPERCYCLE entries printed, each followed by the next one's reading.
void ReportRun::TAKETICK() {
  if (closing_ || !reportOpened_) return;
  for (int i = 0; i < RECORDSPERCYCLE; ++i) {
    // The buffer still holds the entry read by FIRSTENTRY or by the previous turn, so printing has
    // to come before the next FETCH overwrites it.
    PRINTENTRY();
    FETCH();
    if (RECORDSTATUS == 0) {
      // FETCH left 1 here; 2 marks the run as unfinished until the entries end. With 10 entries a
      // tick, 25 entries take ticks of 10, 10 and 5, and only the third sets 1.
      LOCALRESPONSE = 2;
      continue;
    }
    LOCALRESPONSE = 1;
    break;
  }
  if (LOCALRESPONSE == 1) {
    closing_ = true;
    PROGRESSWINDOW->post(rt::Event::CloseWindow);
  }
}

// Returns the claims in reverse order and closes a file with its last holder. GLOBALRESPONSE is
// overwritten with the run's own result: a completed run whose preview was left by Exit returns 1,
// so the preview's answer must be used before this call.
void ReportRun::PROCEDURERETURN() {
  if (FILESOPENED) {
    auto release = [](store::TableHandle& file) {
      if (--file.USED <= 0) {
        file.USED = 0;
        frame::outcome(file.close());
      }
    };
    if (procedure_.reads == ReportFile::Stars) release(frame::STARS);
    release(frame::REELCABINET);
    FILESOPENED = 0;
  }
  GLOBALRESPONSE = LOCALRESPONSE == 0 ? 2 : LOCALRESPONSE;
  names_.clear();
  filter_.reset();
  if (PROGRESSWINDOW) PROGRESSWINDOW->close();
}

void ReportRun::run() {
  if (procedure_.prepare) procedure_.prepare();
  // 1.
  REPORT = std::make_unique<rt::Report>(procedure_.layout ? procedure_.layout() : rt::ReportLayout{});
  PROGRESSWINDOW = std::make_unique<rt::Window>(layouts::reportProgressLayout(PROGRESS_THERMOMETER));
  PRINTPREVIEWQUEUE.clear();
  // 2.
  LOCALRESPONSE = 2;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  // 3.
  CLAIMFILES();
  // 4. The bar is scaled to the entries of the report's key (at least one).
  {
    // Counted over the procedure's own key, as choose() runs only later. The limits keep the
    // divisor above 0 and the count within a signed 32-bit number.
    store::TableHandle& file = readFile();
    const int key = procedure_.key.empty() ? -1 : file.keyNumber(procedure_.key);
    const std::uint32_t entries = key >= 0 ? file.records(key) : file.records();
    RECORDSTOPROCESS = static_cast<std::int32_t>(std::clamp<std::uint32_t>(entries, 1, INT32_MAX));
  }
  RECORDSPERCYCLE = kRecordsPerCycle;
  RECORDSPROCESSED = 0;
  PERCENTPROGRESS = 0;
  // 5.
  PROGRESSWINDOW->open();
  PROGRESS_THERMOMETER = 0;
  PROGRESSWINDOW->setText(C::PROGRESS_PCTTEXT, QStringLiteral("0% Completed"));
  PROGRESSWINDOW->setCaption(QStringLiteral("Generating Report"));
  PROGRESSWINDOW->setText(C::PROGRESS_USERSTRING, QString());
  PROGRESSWINDOW->setAccessibleName(C::PROGRESS_USERSTRING, QStringLiteral("Report"));
  PROGRESSWINDOW->setAccessibleName(C::PROGRESS_PCTTEXT, QStringLiteral("Percent completed"));
  PROGRESSWINDOW->display(C::PROGRESS_THERMOMETER);
  // 6.
  readFile().send("QUICKSCAN=on");
  // 7.
  while (PROGRESSWINDOW->accept()) {
    switch (PROGRESSWINDOW->event()) {
    case rt::Event::OpenWindow:
      // The set is opened from inside the loop, so the progress window is already up when a
      // warning or the range question appears.
      OPENRECORDSET();
      FIRSTENTRY();
      break;
    case rt::Event::Timer: TAKETICK(); break;
    case rt::Event::Accepted:
      if (PROGRESSWINDOW->control() == C::PROGRESS_CANCEL) {
        LOCALRESPONSE = 2;
        closing_ = true;
        PROGRESSWINDOW->post(rt::Event::CloseWindow);
      }
      break;
    default: break;
    }
  }
  PROGRESSWINDOW->close();
  // 8.
  readFile().send("QUICKSCAN=off");
  // 9.
  if (procedure_.finish && reportOpened_) procedure_.finish(*REPORT);
  // 10.
  if (LOCALRESPONSE == 1) {
    // Any finish() step has run by now, while the last page was still open. Ending that page may
    // add its file to the list, so the list can be tested for empty only afterwards.
    REPORT->endPage();
    if (PRINTPREVIEWQUEUE.isEmpty()) {
      // The range kept no page: nothing to show or print; the run ends as cancelled.
      rt::message(QStringLiteral("The chosen page range holds no page of this report. "
                                 "Nothing is printed."),
                  QStringLiteral("Choose Pages to Print"), rt::Icon::Exclamation);
      LOCALRESPONSE = 2;
    } else {
      REPORTPREVIEW(PRINTPREVIEWQUEUE);
      if (GLOBALRESPONSE == 1 && PRINTOK) rt::printPages(PRINTPREVIEWQUEUE);
    }
  }
  // 11.
  REPORT->close();
  PRINTPREVIEWQUEUE.clear();
  // 12.
  PROCEDURERETURN();
}

HeadlessRun ReportRun::runQuietly(const QString& pdfFile, int firstPage, int lastPage) {
  HeadlessRun result;
  if (procedure_.prepare) procedure_.prepare();
  REPORT = std::make_unique<rt::Report>(procedure_.layout ? procedure_.layout() : rt::ReportLayout{});
  PRINTPREVIEWQUEUE.clear();
  LOCALRESPONSE = 2;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  CLAIMFILES();
  // There is no bar to scale. 1 keeps the division in GETNEXTRECORD valid, and the first accepted
  // record reaches 100, after which the percentage is no longer worked out.
  RECORDSTOPROCESS = 1;
  RECORDSPROCESSED = 0;
  readFile().send("QUICKSCAN=on");
  OPENRECORDSET();
  FETCH();
  if (RECORDSTATUS == 0) {
    REPORT->open();
    reportOpened_ = true;
    REPORT->retain(firstPage, lastPage);
    REPORT->previewTo([this](const QString& file) { PRINTPREVIEWQUEUE << file; });
    // The first entry is already in the buffer, so each turn prints and then reads. Three entries
    // give three turns, and the fourth read ends the loop.
    do {
      PRINTENTRY();
      ++result.entries;
      FETCH();
    } while (RECORDSTATUS == 0);
    // The read that ended the loop left 2.
    LOCALRESPONSE = 1;
  }
  readFile().send("QUICKSCAN=off");
  if (procedure_.finish && reportOpened_) procedure_.finish(*REPORT);
  if (LOCALRESPONSE == 1) {
    REPORT->endPage();
    // Taken before the report is closed. pagesWritten below counts only the pages the range kept,
    // so it can be smaller.
    result.pagesLaidOut = REPORT->pageNumber();
    if (PRINTPREVIEWQUEUE.isEmpty()) {
      result.failure = QStringLiteral("The chosen page range holds no page of this report.");
      LOCALRESPONSE = 2;
    } else if (rt::writePdf(PRINTPREVIEWQUEUE, pdfFile, &result.failure)) {
      result.pagesWritten = static_cast<int>(PRINTPREVIEWQUEUE.size());
    } else {
      LOCALRESPONSE = 2;
    }
  } else {
    result.failure = QStringLiteral("No entry of the catalogue is printed by this report.");
  }
  REPORT->close();
  PRINTPREVIEWQUEUE.clear();
  PROCEDURERETURN();
  return result;
}

// A static inside a function is created at the first call, so procedures can register while other
// statics are still being initialised.
std::map<QString, const ReportProcedure*>& registry() {
  static std::map<QString, const ReportProcedure*> procedures;
  return procedures;
}

}  // namespace

void RUNREPORT(const ReportProcedure& procedure) { ReportRun(procedure, true).run(); }

HeadlessRun runHeadless(const ReportProcedure& procedure, const QString& pdfFile, int firstPage,
                        int lastPage) {
  return ReportRun(procedure, false).runQuietly(pdfFile, firstPage, lastPage);
}

HeadlessRun runUnattended(const ReportProcedure& procedure, const QString& pdfFile, int firstPage,
                          int lastPage,
                          const std::function<void(const QString&, const QString&)>& shown,
                          void (*onStop)(std::string_view)) {
  rt::Responder user;  // answers every box by its default
  // The previous handler returns only after closeFiles(), so a stop during the closing of files
  // also reaches onStop.
  const exchange::ProgramEnd previous = exchange::setProgramEnd(onStop);
  const HeadlessRun run = runHeadless(procedure, pdfFile, firstPage, lastPage);
  for (const rt::Shown& s : user.shown(rt::Shown::What::Message))
    if (shown) shown(s.caption, QString(s.text).replace(u'|', u' '));
  frame::closeFiles();
  exchange::setProgramEnd(previous);
  return run;
}

// Keeps only a pointer, so the procedure must live as long as the registry is used. A second
// procedure whose name differs only in letter case replaces the first.
bool registerReportProcedure(const ReportProcedure& procedure) {
  registry()[procedure.name.toUpper()] = &procedure;
  return true;
}

const ReportProcedure* reportProcedure(const QString& name) {
  const auto it = registry().find(name.trimmed().toUpper());
  return it == registry().end() ? nullptr : it->second;
}

std::vector<const ReportProcedure*> reportProcedures() {
  // The map is sorted by its keys, so the list comes in the order of the names in capitals.
  std::vector<const ReportProcedure*> out;
  for (const auto& [name, procedure] : registry()) out.push_back(procedure);
  return out;
}

}  // namespace reports
