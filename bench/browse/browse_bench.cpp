// Opening a catalogue of 50 000 entries in the catalogue window, beside a bare read of the same
// file, in one run:
//   BareRead          every record read in physical order through a table handle, nothing kept
//   OpenTitleOrder    OPENREELCABINET to a filled window: the purge scan, the lists, the tabs,
//                     the first entry shown, the list control's model reset
//   OpenStarOrder     the same scan in star order (the sort box), one row per star
//   LetterJump        a jump to "Z" over the title-ordered list
// Counters: rows of the list; x_bare, the opening's time against the bare read's (goal: at most 2);
// grown_MiB, how much more heap is in use with the list filled than with the window open and
// empty, and bytes_row, that growth per row (an AllRow is 535 bytes, held by a pointer): the lists
// grow, the file's records are not kept. bare_ms and open_ms are the fastest passes of each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "catalogue/catalog_window.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "frame/settings.h"
#include "store/table_handle.h"

namespace {

constexpr int kEntries = 50000;

const char* const kWords[] = {"Night",  "River",  "Last",   "Silent", "Golden", "Road",
                              "Winter", "Return", "City",   "Shadow", "Island", "Secret",
                              "Blue",   "House",  "Summer", "Dark",   "Broken", "Star",
                              "Garden", "Storm",  "Letter", "Train",  "Empire", "Heart"};
const char* const kFirst[] = {"James",  "Grace",    "Cary",      "Audrey", "Gregory",
                              "Ingrid", "Humphrey", "Katharine", "Marlon", "Vivien"};
const char* const kLast[] = {"Stewart", "Kelly",  "Grant",  "Hepburn", "Peck",
                             "Bergman", "Bogart", "Brando", "Leigh",   "Fonda"};
const char* const kCategories[] = {"Drama",  "Comedy",          "Thriller",    "Western",
                                   "Horror", "Science Fiction", "Documentary", "War"};

QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

std::string catalogue() { return QDir(folder().path()).filePath("Big.FLM").toStdString(); }

// The catalogue, made once: a header and 50 000 live entries with one to three stars.
void makeCatalogue() {
  static bool made = false;
  if (made) return;
  made = true;
  static const store::TableDescription description = frame::catalogueTableDescription();
  frame::MovRecord record;
  store::TableHandle file(description, &record, catalogue());
  if (file.create() != 0 || file.open() != 0) std::abort();
  std::mt19937 rng(2026);
  auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
  record.clear();
  file.add();
  for (int i = 0; i < kEntries; ++i) {
    if (i % 1000 == 0) store::beginTransaction({&file});
    record.clear();
    std::string title = pick(kWords);
    for (int w = static_cast<int>(rng() % 3); w > 0; --w) title += " " + pick(kWords);
    record.TITLE = title + " " + std::to_string(i % 97);
    record.CATEGORY = pick(kCategories);
    record.STAR1 = pick(kFirst) + " " + pick(kLast);
    if (rng() % 2) record.STAR2 = pick(kFirst) + " " + pick(kLast);
    if (rng() % 3 == 0) record.STAR3 = pick(kFirst) + " " + pick(kLast);
    record.REVIEW = "****";
    record.CONTENTS = "A film of the collection, reviewed at some length by its collector.";
    frame::buildKeys(record);
    if (file.add() != 0) std::abort();
    if (i % 1000 == 999) store::commitTransaction();
  }
  if (store::transactionActive()) store::commitTransaction();
  file.close();
}

// Bytes of the heap in use now (the process's own allocations, whatever the allocator keeps).
long heapInUse() { return static_cast<long>(mallinfo2().uordblks); }

double gBareSeconds = 0;  // one bare read
long gBaseline = 0;       // heap in use with the window open, before any opening

// Seconds of one pass of `work`, the mean of the benchmark's passes.
template <class Work>
double timed(benchmark::State& state, Work work) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    work();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0;
}

void BM_Open_a_BareRead(benchmark::State& state) {
  makeCatalogue();
  static const store::TableDescription description = frame::catalogueTableDescription();
  frame::MovRecord record;
  long records = 0;
  gBareSeconds = timed(state, [&] {
    store::TableHandle file(description, &record, catalogue());
    if (file.open() != 0) std::abort();
    records = 0;
    file.set();
    while (file.next() == 0) ++records;
    file.close();
  });
  state.counters["rows"] = static_cast<double>(records);
}

// The catalogue window, open and showing the big catalogue, for the benchmarks below.
catalogue::CatalogWindow& window() {
  static catalogue::CatalogWindow* w = [] {
    makeCatalogue();
    frame::resetProgramState();
    QDir::setCurrent(folder().path());
    auto* created = new catalogue::CatalogWindow;
    created->window.open();
    QCoreApplication::processEvents();
    frame::REELCABINETFILE = catalogue();
    gBaseline = heapInUse();
    return created;
  }();
  return *w;
}

// One bare read of every record in physical order, in seconds.
double bareRead() {
  static const store::TableDescription description = frame::catalogueTableDescription();
  static frame::MovRecord record;
  const auto start = std::chrono::steady_clock::now();
  store::TableHandle file(description, &record, catalogue());
  if (file.open(0x40) != 0) std::abort();  // beside the window's own opening
  file.set();
  while (file.next() == 0) {}
  file.close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each pass times a bare read and then the opening; the machine may be busy with other work, so
// the ratio is taken of the fastest of each.
template <class Work>
void openingAgainstBareRead(benchmark::State& state, Work work) {
  double bare = 1e9, open = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    bare = std::min(bare, bareRead());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    work();
    open = std::min(
      open, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double rows = static_cast<double>(frame::ALLQUEUE.records());
  const double grown = static_cast<double>(heapInUse() - gBaseline);
  state.counters["rows"] = rows;
  state.counters["bare_ms"] = bare * 1000;
  state.counters["open_ms"] = open * 1000;
  state.counters["x_bare"] = open / bare;
  state.counters["grown_MiB"] = grown / (1024.0 * 1024.0);
  state.counters["bytes_row"] = rows > 0 ? grown / rows : 0;
}

void BM_Open_b_OpenTitleOrder(benchmark::State& state) {
  catalogue::CatalogWindow& w = window();
  openingAgainstBareRead(state, [&] {
    w.OPENREELCABINET();
    QCoreApplication::processEvents();  // the list shows its rows
  });
}

void BM_Open_c_OpenStarOrder(benchmark::State& state) {
  catalogue::CatalogWindow& w = window();
  openingAgainstBareRead(state, [&] {
    frame::LISTBYSTARS = 1;
    w.CHANGEORDER();
    QCoreApplication::processEvents();
  });
  frame::LISTBYSTARS = 0;
}

void BM_Open_d_LetterJump(benchmark::State& state) {
  catalogue::CatalogWindow& w = window();
  w.OPENREELCABINET();
  for (auto _ : state) {
    frame::LETTER = 26;
    w.JUMPTOLETTER();
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = static_cast<double>(frame::ALLQUEUE.records());
}

}  // namespace

BENCHMARK(BM_Open_a_BareRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open_b_OpenTitleOrder)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Open_c_OpenStarOrder)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Open_d_LetterJump)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Settings and the current file go to the temporary folder, not the user's.
  qputenv("XDG_CONFIG_HOME", folder().path().toUtf8());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
