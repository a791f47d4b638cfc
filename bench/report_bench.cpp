// The report sorted by title with all fields (TITLEREPORT), run without windows into a PDF file
// over a catalogue of 10 000 entries with every field filled, beside the bare read of the same
// entries in the same key order (the engine alone). Counters:
//   report_s, read_s   seconds of one report run and of one bare read
//   ratio              report_s / read_s
//   pages              pages laid out and written
//   rss_growth_MiB     the most the resident memory grew during the run (sampled every 50
//                      entries and after the PDF is written) over what it was before
// The same run over 2 500 entries shows whether the memory stays flat in the number of pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "frame/files.h"
#include "qt_application.h"
#include "frame/program_state.h"
#include "reports/fixed_reports.h"

namespace {

QApplication& application() { return benchApplication(); }

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

const char* const kWords[] = {"Night", "River",  "Last",   "Silent", "Golden", "Road",  "Stranger",
                              "Winter", "Return", "City",  "Shadow", "Island", "Secret", "Blue"};
const char* const kPeople[] = {"James Stewart", "Grace Kelly",  "Cary Grant",    "Audrey Hepburn",
                               "Gregory Peck",  "Ingrid Bergman", "Humphrey Bogart", "Bette Davis"};

// A catalogue of `n` entries with every field filled and a review of a few lines.
void makeCatalogue(const std::string& path, int n) {
  using frame::MOV;
  frame::REELCABINETFILE = path;
  auto& file = frame::REELCABINET;
  file.close();
  file.create();
  file.open();
  MOV.clear();
  file.append();
  std::mt19937 rng(42);
  auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };
  auto person = [&] { return std::string(kPeople[rng() % std::size(kPeople)]); };
  for (int i = 0; i < n; ++i) {
    MOV.clear();
    MOV.TITLE = word() + " " + word() + " " + std::to_string(i);
    MOV.CATEGORY = word();
    MOV.STAR1 = person();
    MOV.STAR2 = person();
    MOV.STAR3 = person();
    MOV.REVIEW = "****";
    MOV.LENGTH = std::to_string(80 + rng() % 80) + " min";
    MOV.VALUE.setScaled(static_cast<std::int64_t>(rng() % 5000));
    MOV.LOCATION = "Shelf " + word();
    MOV.COPYDATE = std::to_string(1930 + rng() % 90);
    MOV.CONDITION = "Good";
    MOV.CUSTOM1 = "DVD";
    MOV.PRODUCER = person();
    MOV.CUSTOM2 = "Region 1";
    MOV.DIRECTOR = person();
    MOV.RATING = "PG";
    std::string review;
    for (int w = 0; w < 60; ++w) review += word() + " ";
    MOV.CONTENTS = review;
    MOV.CAST = person() + "\n" + person() + "\n" + person();
    frame::BUILDKEYS();
    file.append();
  }
  file.build();
  file.close();
}

void BM_TitleReportAgainstBareRead(benchmark::State& state) {
  application();
  const int n = static_cast<int>(state.range(0));
  QTemporaryDir folder;
  const std::string path = (folder.path() + "/Bench.FLM").toStdString();
  frame::resetProgramState();
  frame::setDefaultCaptions();
  for (int c = 1; c <= 18; ++c) frame::FIELD(c).assign(frame::DEF(c).view());
  makeCatalogue(path, n);
  frame::REELCABINETFILE = path;

  reports::fixedReportProcedures();  // the fixed reports are registered
  reports::ReportProcedure procedure = *reports::reportProcedure("TITLEREPORT");
  double before = 0, peak = 0;
  int printed = 0;
  procedure.printEntry = [&](rt::Report& report) {
    report.print(1);
    if (++printed % 50 == 0) peak = std::max(peak, residentMiB());
  };

  double reportSeconds = 0, readSeconds = 0;
  int pages = 0, reads = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    // The bare read: the title key in order, the filter's one test per entry.
    auto t0 = Clock::now();
    auto& file = frame::REELCABINET;
    file.open();
    file.setKey(file.keyNumber("MOV:TITLEKEYKEY"));
    int live = 0;
    while (file.next() == 0) live += frame::MOV.DELETED == 0;
    file.close();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(live);

    before = residentMiB();
    peak = before;
    printed = 0;
    const reports::HeadlessRun run = reports::runHeadless(procedure, folder.path() + "/title.pdf");
    peak = std::max(peak, residentMiB());
    auto t2 = Clock::now();
    pages = run.pagesWritten;
    reads = live;
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    reportSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["entries"] = reads;
  state.counters["pages"] = pages;
  state.counters["report_s"] = reportSeconds / iterations;
  state.counters["read_s"] = readSeconds / iterations;
  state.counters["ratio"] = readSeconds > 0 ? reportSeconds / readSeconds : 0;
  state.counters["rss_growth_MiB"] = peak - before;
  frame::resetProgramState();
}
BENCHMARK(BM_TitleReportAgainstBareRead)
  ->Arg(2500)
  ->Arg(10000)
  ->Iterations(1)
  ->Unit(benchmark::kSecond)
  ->UseRealTime();

}  // namespace
