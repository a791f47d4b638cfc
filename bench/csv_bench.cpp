// The comma-separated conversions at 10 000 and 100 000 entries: time and peak memory, beside
// SQLite's shell importing the same file in the same run.
//
//   Export/N       TOCSV's work: a catalogue file of N entries to a comma-separated file
//   Import/N       FROMCSV's work: that file to a new catalogue file, keys built at the end
//   SqliteImport/N the sqlite3 shell's ".import --csv" of the same file into the catalogue's
//                  31-column table, then its 20 indexes (the engine builds 20 keys)
//   ReelcabListJson/N/order  `reelcab list --json` of the catalogue of N entries, physical
//                  order (0) or by the title key (1)
//   SqliteJson/N/order  `sqlite3 -json` of the same rows from the imported table, physical
//                  order or through the index of the title key
//   CsvWrite/N     the comma-separated layer alone: N records written (batch mode)
//   CsvRead/N      the same file read back record by record
//
// Counters: entries/s, file_MiB (the file written), child_cpu_ms (the CPU time, user and system,
// of the process that did the work, per run), and peak_MiB: the peak resident size of the
// process that did the work (each run is a child process of its own; base_MiB is what it held
// when it started as a copy of the benchmark). For SqliteImport it is the sqlite3 shell's own
// peak. A conversion whose memory grew with the number of entries would show it between the
// 10 000 and the 100 000 runs.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <functional>
#include <string>
#include <vector>

#include "exchange_core/csv_convert.h"
#include "exchange_core/csv_format.h"
#include "sqlite_catalogue.h"
#include "store/packed_decimal.h"

namespace {

namespace fs = std::filesystem;
using Record = std::array<std::byte, exchange::kCsvRecordSize>;

// ---- memory --------------------------------------------------------------------------------
//
// Each measured run happens in a child process of its own, so that its peak resident size is
// its own: a run in this process would find the memory of earlier runs already resident.
// The child starts as a copy of this process; base_MiB is what this process held at the fork.

long statusKiB(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(f, line)) {
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

struct ChildRun {
  bool ok = false;
  long peakKiB = 0;     // the child's peak resident size
  double cpuMs = 0.0;   // the child's CPU time, user and system
};

// Waits for the child pid (pid < 0: the fork failed); ok when it exited with 0.
ChildRun waitFor(pid_t pid) {
  ChildRun run;
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakKiB = usage.ru_maxrss;
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  }
  return run;
}

// Runs `work` (returning 0 on success) in a forked child.
template <class Work>
ChildRun inChild(Work work) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) _exit(work() == 0 ? 0 : 1);
  return waitFor(pid);
}

// Runs a program with its standard input from a file, as a child; its own peak. Its output
// goes to `output`.
ChildRun program(const std::vector<std::string>& argv, const std::string& input,
                 const std::string& output = "/dev/null") {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(input.c_str(), "r", stdin)) _exit(127);
    if (!std::freopen(output.c_str(), "w", stdout)) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    _exit(127);
  }
  return waitFor(pid);
}

// The children's peak and CPU time: the benchmark's own CPU column is the parent's, which
// only waits.
struct Peak {
  long baseKiB = statusKiB("VmRSS:");
  long peakKiB = 0;
  double cpuMs = 0.0;
  int runs = 0;
  void add(const ChildRun& r) {
    peakKiB = std::max(peakKiB, r.peakKiB);
    cpuMs += r.cpuMs;
    ++runs;
  }
  void report(benchmark::State& state) const {
    state.counters["base_MiB"] = double(baseKiB) / 1024.0;
    state.counters["peak_MiB"] = double(peakKiB) / 1024.0;
    state.counters["child_cpu_ms"] = runs ? cpuMs / runs : 0.0;
  }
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
  store::encodePackedDecimal(
    999 + i % 5000, 7, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(r.data()) + 460, 4));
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
    setText(r, 30,
            "A review of film " + n +
              ":\r\nwell made, with a long second act, "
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
  if (const store::Status st = f.create(); !st.ok()) return st.code;
  if (const store::Status st = f.open(0x22); !st.ok()) return st.code;
  f.stream();
  Record r;
  for (long i = 0; i < entries; ++i) {
    makeEntry(r, i);
    if (const store::Status st = f.append(r); !st.ok()) return st.code;
  }
  return f.close().code;
}

void ensureFile(long entries) {
  const std::string path = fileFor(entries);
  if (!fs::exists(path)) writeFile(path, entries);
}

// ---- benchmarks ----------------------------------------------------------------------------

void perEntry(benchmark::State& state, long entries) {
  state.counters["entries/s"] =
    benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

// Runs work (returning 0 on success) in a child process of its own once an iteration; the
// children's peak goes into the counters.
template <class Work>
void inChildren(benchmark::State& state, const char* failure, Work work) {
  inChildren(state, failure, [] {}, work);
}

// The same, with `before` run untimed ahead of each child.
template <class Before, class Work>
void inChildren(benchmark::State& state, const char* failure, Before before, Work work) {
  Peak peak;
  for (auto _ : state) {
    state.PauseTiming();
    before();
    state.ResumeTiming();
    const ChildRun run = inChild(work);
    if (!run.ok) state.SkipWithError(failure);
    peak.add(run);
  }
  peak.report(state);
}

double fileMiB(const std::string& path) { return double(fs::file_size(path)) / (1024.0 * 1024.0); }

// Runs a program of its own once an iteration (after `before`, untimed, if given); the children's
// peak goes into the counters.
void programRuns(benchmark::State& state, const std::vector<std::string>& argv,
                 const std::string& input, const char* failure,
                 const std::function<void()>& before = nullptr) {
  Peak peak;
  peak.baseKiB = 0;  // a program of its own
  for (auto _ : state) {
    if (before) {
      state.PauseTiming();
      before();
      state.ResumeTiming();
    }
    const ChildRun run = program(argv, input);
    if (!run.ok) {
      state.SkipWithError(failure);
      break;
    }
    peak.add(run);
  }
  peak.report(state);
}

std::string catalogueFor(long entries) {
  return (scratch().path / ("films" + std::to_string(entries) + ".FLM")).string();
}

struct Quiet : exchange::ConversionProgress {};

void ensureCatalogue(long entries) {
  ensureFile(entries);
  if (fs::exists(catalogueFor(entries))) return;
  inChild([&] {
    Quiet quiet;
    return exchange::importCsvToCatalogue(fileFor(entries), catalogueFor(entries), quiet).ok() ? 0
                                                                                               : 1;
  });
}

void Export(benchmark::State& state) {
  const long entries = state.range(0);
  ensureCatalogue(entries);
  const std::string out = fileFor(entries) + ".out";
  inChildren(state, "export failed", [&] {
    Quiet quiet;
    const auto o = exchange::exportCatalogueToCsv(catalogueFor(entries), out, quiet);
    // The catalogue holds the entries and the blank header record its import put first.
    return o.ok() && o.count == entries + 1 ? 0 : 1;
  });
  perEntry(state, entries);
  fs::remove(out);
}

void Import(benchmark::State& state) {
  const long entries = state.range(0);
  ensureFile(entries);
  const std::string out = (scratch().path / "imported.FLM").string();
  // Every run makes its catalogue anew, as the sqlite3 shell's runs start without their file:
  // a catalogue left by the run before would be emptied by the engine's create record by
  // record first, which is other work than the import's.
  inChildren(state, "import failed", [&] { fs::remove(out); }, [&] {
    Quiet quiet;
    const auto o = exchange::importCsvToCatalogue(fileFor(entries), out, quiet);
    // The first line has a title, so the catalogue gets a blank header record before it.
    return o.ok() && o.headerAdded && o.count == entries + 1 ? 0 : 1;
  });
  state.counters["file_MiB"] = fileMiB(out);
  perEntry(state, entries);
  fs::remove(out);
}

// The sqlite3 shell's script that imports the comma-separated file of `entries` into the
// catalogue's table and builds its 20 indexes, as the engine's import builds its keys.
std::string sqliteImportScript(long entries) {
  const std::string script = (scratch().path / ("import" + std::to_string(entries) + ".sql")).string();
  std::ofstream out(script);
  out << "PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=FULL;\n"
      << "CREATE TABLE films(" << bench::kColumns << ");\n.import --csv " << fileFor(entries)
      << " films\nBEGIN;\n";
  for (const char* index : bench::kIndexes) out << index << ";\n";
  out << "COMMIT;\n";
  return script;
}

std::string sqliteFor(long entries) {
  return (scratch().path / ("films" + std::to_string(entries) + ".db")).string();
}

void SqliteImport(benchmark::State& state) {
  const long entries = state.range(0);
  ensureFile(entries);
  const std::string db = (scratch().path / "import.db").string();
  const std::string script = sqliteImportScript(entries);
  programRuns(state, {"sqlite3", db}, script, "the sqlite3 shell failed (is it installed?)",
              [&] { fs::remove(db); });
  state.counters["file_MiB"] = fs::exists(db) ? fileMiB(db) : 0.0;
  perEntry(state, entries);
  fs::remove(db);
}

// ---- reelcab list --json beside sqlite3 -json ---------------------------------------------------

// The catalogue's table in an SQLite file, with its indexes, for the listing pair.
void ensureSqlite(long entries) {
  ensureFile(entries);
  const std::string db = sqliteFor(entries);
  if (fs::exists(db)) return;
  program({"sqlite3", db}, sqliteImportScript(entries));
}

// Argument 1: 0 in physical order, 1 in the order of the title key.
void ReelcabListJson(benchmark::State& state) {
  const long entries = state.range(0);
  ensureCatalogue(entries);
  std::vector<std::string> argv = {REELCAB_PATH, "list", catalogueFor(entries), "--json"};
  if (state.range(1)) argv.insert(argv.end(), {"--key", "MOV:TITLEKEYKEY"});
  programRuns(state, argv, "/dev/null", "reelcab list failed");
  perEntry(state, entries);
}

void SqliteJson(benchmark::State& state) {
  const long entries = state.range(0);
  ensureSqlite(entries);
  const std::string query =
    state.range(1) ? "SELECT rowid, * FROM films INDEXED BY k7 WHERE title <> '' OR category <> ''"
                     " OR star1 <> '' ORDER BY title COLLATE NOCASE, category COLLATE NOCASE,"
                     " star1 COLLATE NOCASE"
                   : "SELECT rowid, * FROM films";
  programRuns(state, {"sqlite3", "-json", sqliteFor(entries), query}, "/dev/null",
              "the sqlite3 shell failed (is it installed?)");
  perEntry(state, entries);
}

void CsvWrite(benchmark::State& state) {
  const long entries = state.range(0);
  const std::string path = fileFor(entries) + ".w";
  inChildren(state, "write failed", [&] { return writeFile(path, entries); });
  state.counters["file_MiB"] = fileMiB(path);
  perEntry(state, entries);
  fs::remove(path);
}

void CsvRead(benchmark::State& state) {
  const long entries = state.range(0);
  ensureFile(entries);
  inChildren(state, "read failed", [&] {
    exchange::CsvFile f;
    f.setName(fileFor(entries));
    if (f.open(0x20) != 0) return 1;
    f.stream();
    Record r;
    long n = 0;
    while (f.next(r).ok()) ++n;
    return n == entries ? 0 : 1;
  });
  perEntry(state, entries);
}

BENCHMARK(Export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Import)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReelcabListJson)
  ->Args({10000, 0})
  ->Args({10000, 1})
  ->Args({100000, 0})
  ->Args({100000, 1})
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(SqliteJson)
  ->Args({10000, 0})
  ->Args({10000, 1})
  ->Args({100000, 0})
  ->Args({100000, 1})
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(CsvWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CsvRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
