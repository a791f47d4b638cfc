// The report run over a catalogue of 10 000 entries, with the short location report's layout:
//
//   RunPaced       the program's run with its windows (offscreen): the progress window's timer
//                  prints 25 entries every hundredth of a second, so 10 000 entries take at least
//                  4 s; `limit_ratio` is the time over that limit. `rss_growth_MiB` is how much the
//                  resident memory grew from the 1 000th entry to the last (the page images go to
//                  files, so it should not grow with the pages).
//   RunHeadless    the same run without windows or pacing, writing every page into a PDF file
//                  (what `reelcab report` does); `read_ratio` is its time over RunBareKeyRead's.
//   RunHeadlessLayout the same, keeping only page 1: every page laid out, one drawn and written.
//   RunBareKeyRead the entries read in the report's key order through the engine, nothing else.

#include "frame/files.h"
#include "qt_application.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "layouts/fixed_reports.h"
#include "layouts/report_windows.h"
#include "reports/report_run.h"
#include "runtime/responder.h"
#include "runtime/window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kEntries = 10000;

QApplication& application() { return benchApplication(); }

double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A catalogue of kEntries entries with the fields the location report prints.
struct BenchCatalogue {
  QTemporaryDir folder;
  std::string path;
  BenchCatalogue() {
    application();
    frame::resetProgramState();
    for (int n = 1; n <= 18; ++n) frame::PS.FIELD(n).assign(frame::PS.DEF(n).view());
    path = folder.filePath("Bench.FLM").toStdString();
    frame::REELCABINETFILE = path;
    using frame::MOV;
    using frame::REELCABINET;
    REELCABINET.create();
    REELCABINET.open();
    store::beginTransaction({&REELCABINET});
    MOV.clear();
    REELCABINET.add();  // the header record
    for (int i = 0; i < kEntries; ++i) {
      MOV.clear();
      MOV.TITLE = "Film number " + std::to_string((i * 7919) % kEntries);
      MOV.STAR1 = "First Star " + std::to_string(i % 97);
      MOV.STAR2 = "Second Star " + std::to_string(i % 89);
      MOV.STAR3 = "Third Star " + std::to_string(i % 83);
      MOV.CATEGORY = "Category " + std::to_string(i % 12);
      MOV.LOCATION = "Shelf " + std::to_string(i % 40);
      MOV.RATING = "PG";
      MOV.REVIEW = "****";
      frame::BUILDKEYS();
      REELCABINET.add();
    }
    store::commitTransaction();
    REELCABINET.close();
  }
};

BenchCatalogue& catalogue() {
  static BenchCatalogue c;
  frame::REELCABINETFILE = c.path;
  return c;
}

reports::ReportProcedure locationReport() {
  return reports::ReportProcedure{
    .name = "JUSTLOCATIONREPORT",
    .layout = [] { return layouts::shortReportLayout(layouts::ShortReport::Location); },
    .key = "MOV:LOCATIONKEY",
    .filter = "MOV:Deleted = 0 AND MOV:LOCATION <> ''"};
}

// Answers the range dialog with Print and the preview with Exit; the progress window runs on.
void answerRun(rt::Responder& user) {
  user.step([&user](rt::Window& w) {
    if (w.caption() == QLatin1String("Choose Pages to Print"))
      w.press(layouts::PrintPageControls::OK);
    else if (w.caption() == QLatin1String("Report Preview"))
      w.press(layouts::PreviewControls::EXIT);
    answerRun(user);
  });
}

void RunPaced(benchmark::State& state) {
  catalogue();
  double growth = 0, seconds = 0;
  int pages = 0;
  for (auto _ : state) {
    reports::ReportProcedure procedure = locationReport();
    int printed = 0;
    double at1000 = 0, atEnd = 0;
    procedure.printEntry = [&](rt::Report& r) {
      r.print(1);
      ++printed;
      if (printed == 1000) at1000 = residentMiB();
      if (printed == kEntries) atEnd = residentMiB();
      pages = r.pageNumber();
    };
    rt::Responder user;
    answerRun(user);
    QElapsedTimer t;
    t.start();
    reports::RUNREPORT(procedure);
    seconds += t.nsecsElapsed() / 1e9;
    growth = atEnd - at1000;
  }
  const double limit = kEntries / 25.0 * 0.01;
  state.counters["limit_s"] = limit;
  state.counters["limit_ratio"] = seconds / static_cast<double>(state.iterations()) / limit;
  state.counters["pages"] = pages;
  state.counters["rss_growth_MiB"] = growth;
  state.SetItemsProcessed(state.iterations() * kEntries);
}

double gBareSeconds = 0;

void RunBareKeyRead(benchmark::State& state) {
  catalogue();
  using frame::REELCABINET;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    REELCABINET.open();
    REELCABINET.setKey(REELCABINET.keyNumber("MOV:LOCATIONKEY"));
    int n = 0;
    while (REELCABINET.next() == 0) ++n;
    REELCABINET.close();
    benchmark::DoNotOptimize(n);
    gBareSeconds = t.nsecsElapsed() / 1e9;
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void headless(benchmark::State& state, int lastPage) {
  catalogue();
  QTemporaryDir out;
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    rt::Responder user;
    const reports::HeadlessRun run =
      reports::runHeadless(locationReport(), out.filePath("bench.pdf"), lastPage == -1 ? -1 : 1, lastPage);
    seconds = t.nsecsElapsed() / 1e9;
    pages = run.pagesWritten;
    benchmark::DoNotOptimize(run.entries);
  }
  state.counters["pages_written"] = pages;
  if (gBareSeconds > 0) state.counters["read_ratio"] = seconds / gBareSeconds;
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void RunHeadless(benchmark::State& state) { headless(state, -1); }
void RunHeadlessLayout(benchmark::State& state) { headless(state, 1); }

}  // namespace

BENCHMARK(RunBareKeyRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(RunHeadlessLayout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RunHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(RunPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
