// The comma-separated conversions at 10 000 and 100 000 entries: time and peak memory, beside
// SQLite's shell importing the same file in the same run.
//
//   CsvWrite/N     N catalogue records written as comma-separated lines (batch mode)
//   CsvRead/N      the same file read back record by record
//   SqliteImport/N the sqlite3 shell's ".import --csv" of that file into a 31-column table
//
// Counters: entries/s, MiB of file, and peak_MiB: the highest resident set size during the
// benchmark above what the process held when it started (the kernel's peak is reset first), so
// that a conversion whose memory grew with the number of entries would show it. SqliteImport
// reports the peak of the sqlite3 process itself (child_peak_MiB).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/csv_format.h"

namespace {

namespace fs = std::filesystem;
using Record = std::array<std::byte, exchange::kCsvRecordSize>;

// ---- memory --------------------------------------------------------------------------------

long statusKiB(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(f, line)) {
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

// Resets the kernel's peak resident size of this process to its current size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct PeakMeter {
  long startKiB;
  PeakMeter() : startKiB((resetPeak(), statusKiB("VmRSS:"))) {}
  double growthMiB() const { return double(statusKiB("VmHWM:") - startKiB) / 1024.0; }
};

// ---- data ----------------------------------------------------------------------------------

void setText(Record& r, int no, const std::string& text) {
  const auto& f = exchange::kCsvFields[no - 1];
  std::memset(r.data() + f.offset, ' ', f.width);
  std::memcpy(r.data() + f.offset, text.data(), std::min<std::size_t>(text.size(), f.width));
}

void setLong(Record& r, int no, std::int32_t v) {
  const auto u = std::uint32_t(v);
  for (int i = 0; i < 4; ++i) r[exchange::kCsvFields[no - 1].offset + i] = std::byte(u >> (8 * i));
}

// Entry i of a collection: typical field lengths, a short review on every third, a cast list.
void makeEntry(Record& r, long i) {
  exchange::clearCsvRecord(r);
  const std::string n = std::to_string(i);
  const std::string title = "Film number " + n + ", the \"sequel\"";
  const std::string star = "Star " + std::to_string(i % 997);
  setText(r, 1, title);
  setText(r, 2, i % 2 ? "Drama" : "Comedy");
  setText(r, 3, star);
  setText(r, 4, "****");
  setText(r, 5, "Second Star " + std::to_string(i % 331));
  setText(r, 6, std::to_string(80 + i % 90) + " min");
  exchange::packDecimal72(999 + i % 5000, r.data() + 460);
  setText(r, 9, "Shelf " + std::to_string(i % 40));
  setText(r, 10, std::to_string(1920 + i % 100));
  setText(r, 13, "Producer " + std::to_string(i % 211));
  setText(r, 15, "Director " + std::to_string(i % 503));
  setText(r, 16, "PG-13");
  setLong(r, 21, 82184 + int(i % 365));
  setLong(r, 22, 3600001 + int(i % 100000));
  setLong(r, 23, 82184 + int(i % 365));
  setLong(r, 24, 3600001 + int(i % 100000));
  setText(r, 25, star + " (" + title + ")");
  setText(r, 28, title + " (" + star + ")");
  if (i % 3 == 0) {
    setText(r, 30, "A review of film " + n + ":\r\nwell made, with a long second act, "
                   "a good score and a memorable ending.");
  }
  setText(r, 31, star + "\r\nSecond Star\r\nThird Star\r\nFourth Star");
}

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/reel_csv_bench_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

TempDir& scratch() {
  static TempDir dir;
  return dir;
}

std::string fileFor(long entries) {
  return (scratch().path / ("films" + std::to_string(entries) + ".CSV")).string();
}

// Writes the file of `entries` records; returns the error number.
int writeFile(const std::string& path, long entries) {
  exchange::CsvFile f;
  f.setName(path);
  if (int rc = f.create()) return rc;
  if (int rc = f.open(0x22)) return rc;
  f.stream();
  Record r;
  for (long i = 0; i < entries; ++i) {
    makeEntry(r, i);
    if (int rc = f.append(r)) return rc;
  }
  return f.close();
}

void ensureFile(long entries) {
  const std::string path = fileFor(entries);
  if (!fs::exists(path)) writeFile(path, entries);
}

// ---- benchmarks ----------------------------------------------------------------------------

void CsvWrite(benchmark::State& state) {
  const long entries = state.range(0);
  const std::string path = fileFor(entries) + ".w";
  PeakMeter peak;
  for (auto _ : state) {
    if (int rc = writeFile(path, entries)) state.SkipWithError(("write failed: " + std::to_string(rc)).c_str());
  }
  state.counters["peak_MiB"] = peak.growthMiB();
  state.counters["file_MiB"] = double(fs::file_size(path)) / (1024.0 * 1024.0);
  state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
  fs::remove(path);
}

void CsvRead(benchmark::State& state) {
  const long entries = state.range(0);
  ensureFile(entries);
  PeakMeter peak;
  for (auto _ : state) {
    exchange::CsvFile f;
    f.setName(fileFor(entries));
    if (f.open(0x22) != 0) state.SkipWithError("open failed");
    f.stream();
    Record r;
    long n = 0;
    while (f.next(r) == 0) ++n;
    if (n != entries) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(r);
  }
  state.counters["peak_MiB"] = peak.growthMiB();
  state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

void SqliteImport(benchmark::State& state) {
  const long entries = state.range(0);
  ensureFile(entries);
  const std::string db = (scratch().path / "import.db").string();
  std::string columns;
  for (int i = 1; i <= 31; ++i) {
    if (i > 1) columns += ',';
    columns += 'c';
    columns += std::to_string(i);
  }
  const std::string script = (scratch().path / "import.sql").string();
  std::ofstream(script) << "CREATE TABLE films(" << columns << ");\n.import --csv " << fileFor(entries)
                        << " films\n";
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    state.SkipWithError("the sqlite3 shell is not installed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    state.ResumeTiming();
    const std::string cmd = "sqlite3 " + db + " < " + script;
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sqlite3 failed");
  }
  struct rusage children {};
  ::getrusage(RUSAGE_CHILDREN, &children);
  state.counters["child_peak_MiB"] = double(children.ru_maxrss) / 1024.0;
  state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
  fs::remove(db);
}

BENCHMARK(CsvWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CsvRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
