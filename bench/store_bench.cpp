// Benchmarks of the page store alone, with SQLite doing the same work as a peer:
// inserting store records shaped like catalogue records (1.5 KB to 14 KB, mostly blanks) with a
// commit after each one or after every 1000, a full scan, find exact of random keys, and the
// bytes on disk against the raw bytes stored. SQLite is given each record's data in the
// run-length form the store's pages hold it in, so that both write the same bytes.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/page_image.h"
#include "store/page_store.h"
#include "store/verify.h"

namespace {

using store::OpenMode;
using store::PageStore;
using store::StoreCursor;

std::string benchDir() {
  static std::string dir = [] {
    std::string tmpl =
      (std::filesystem::temp_directory_path() / "reel_store_bench_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    return std::string(made ? made : ".");
  }();
  // The files of the run (about 1 GB for the 100 000-record peers) go when the run ends; the
  // handler is registered after `dir` is made, so it runs before `dir` is destroyed.
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ec;
                                 if (dir != ".") std::filesystem::remove_all(dir, ec);
                               }),
                               true);
  (void)cleanup;
  return dir;
}

std::string keyOf(std::uint32_t n) {
  // Table number 1, kind 2 (a data record), record number big-endian: the layout of the tables.
  std::string k = {0, 0, 0, 1, 2};
  for (int i = 3; i >= 0; --i) k.push_back(char(n >> (8 * i)));
  return k;
}

// A catalogue-like record: short texts, each followed by the blanks of its fixed-width field.
std::string recordOf(std::uint32_t n) {
  std::mt19937 rng(n * 2654435761u);
  std::size_t length = 1500 + rng() % (14000 - 1500);
  std::string r = keyOf(n);
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  while (r.size() < length) {
    std::size_t text = 3 + rng() % 30;
    for (std::size_t i = 0; i < text && r.size() < length; ++i) r.push_back(letters[rng() % 53]);
    std::size_t blanks = 20 + rng() % 400;
    r.append(std::min(blanks, length - r.size()), ' ');
  }
  return r;
}

std::uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  auto s = std::filesystem::file_size(path, ec);
  return ec ? 0 : s;
}

// Builds a store file of n records, committing every `every` records; returns false on error.
bool buildStore(const std::string& path, std::uint32_t n, std::uint32_t every, std::uint64_t* raw,
                std::size_t* mostCached) {
  std::filesystem::remove(path);
  PageStore* s = nullptr;
  if (!PageStore::open(path, OpenMode(0x22), true, &s).ok()) return false;
  *raw = 0;
  *mostCached = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string r = recordOf(i);
    *raw += r.size();
    if (!s->insert(r, 9).ok()) return false;
    if ((i + 1) % every == 0) {
      if (!s->endAccess().ok()) return false;
      *mostCached = std::max(*mostCached, s->stats().cachedPages);
    }
  }
  return s->close().ok();
}

void BM_StoreInsert(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  const auto every = std::uint32_t(state.range(1));
  const std::string path = benchDir() + "/insert.flm";
  std::uint64_t raw = 0;
  std::size_t cached = 0;
  for (auto _ : state) {
    if (!buildStore(path, n, every, &raw, &cached)) state.SkipWithError("store failed");
  }
  const std::uint64_t disk = fileSize(path);
  state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  state.counters["raw_MB"] = double(raw) / 1e6;
  state.counters["disk_MB"] = double(disk) / 1e6;
  state.counters["disk_per_raw_pct"] = 100.0 * double(disk) / double(raw);
  state.counters["max_cached_pages"] = double(cached);
  store::VerifyReport r = store::verifyPath(store::posixFileSystem(), path);
  if (!r.status.ok()) state.SkipWithError(("verifier: " + r.message).c_str());
  state.counters["levels"] = r.levels;
  std::filesystem::remove(path);
}
// (100 000 records with a commit each would take an hour of syncs and has no SQLite peer.)
BENCHMARK(BM_StoreInsert)
  ->Args({10000, 1})
  ->Args({10000, 1000})
  ->Args({100000, 1000})
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

// A file of n records kept for the read benchmarks.
const std::string& readFile(std::uint32_t n) {
  static std::map<std::uint32_t, std::string> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  std::string path = benchDir() + "/read" + std::to_string(n) + ".flm";
  std::uint64_t raw;
  std::size_t cached;
  buildStore(path, n, 1000, &raw, &cached);
  return files[n] = path;
}

void BM_StoreScan(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  const std::string& path = readFile(n);
  PageStore* s = nullptr;
  if (!PageStore::open(path, OpenMode(0x22), false, &s).ok()) return state.SkipWithError("open");
  std::size_t most = 0;
  for (auto _ : state) {
    StoreCursor c(*s);
    bool found = false;
    std::uint64_t count = 0;
    store::Status st = c.findNext("", &found);
    while (st.ok() && found) {
      ++count;
      if ((count & 1023) == 0) most = std::max(most, s->stats().cachedPages);
      st = c.next(&found);
    }
    s->endAccess();
    if (count != n) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(count);
  }
  state.counters["records_per_s"] =
    benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["max_cached_pages"] = double(most);
  s->close();
}
BENCHMARK(BM_StoreScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StoreFindExact(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  const std::string& path = readFile(n);
  PageStore* s = nullptr;
  if (!PageStore::open(path, OpenMode(0x22), false, &s).ok()) return state.SkipWithError("open");
  std::mt19937 rng(1);
  std::uint64_t reads0 = s->stats().pageReads;
  for (auto _ : state) {
    bool found = false;
    std::string rec;
    s->findExact(keyOf(rng() % n), &found, &rec);
    if (!found) state.SkipWithError("missing");
    benchmark::DoNotOptimize(rec);
  }
  s->endAccess();
  state.counters["finds_per_s"] =
    benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["page_reads_per_find"] =
    double(s->stats().pageReads - reads0) / double(std::max<std::int64_t>(1, state.iterations()));
  state.counters["cached_pages"] = double(s->stats().cachedPages);
  s->close();
}
BENCHMARK(BM_StoreFindExact)->Arg(10000)->Arg(100000);

// --- SQLite doing the same work ---

// The data of a record as the store keeps it in its page: run-length compressed (the blanks of
// the fixed-width fields go), so that SQLite stores the same bytes rather than the whole buffer.
std::string storedForm(const std::string& record) {
  std::string out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(record.data()) + 9;
  if (!store::compressRuns(data, record.size() - 9, &out)) out.assign(record, 9);
  return out;
}

bool sqliteBuild(const std::string& path, std::uint32_t n, std::uint32_t every) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db,
               "PRAGMA synchronous=FULL; CREATE TABLE r(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?, ?)", -1, &ins, nullptr);
  bool ok = true;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (std::uint32_t i = 0; i < n && ok; ++i) {
    std::string r = recordOf(i);
    const std::string v = storedForm(r);
    sqlite3_bind_blob(ins, 1, r.data(), 9, SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(ins) == SQLITE_DONE;
    sqlite3_reset(ins);
    if ((i + 1) % every == 0) {
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(ins);
  sqlite3_close(db);
  return ok;
}

void BM_SqliteInsert(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  const auto every = std::uint32_t(state.range(1));
  const std::string path = benchDir() + "/insert.sqlite";
  for (auto _ : state)
    if (!sqliteBuild(path, n, every)) state.SkipWithError("sqlite failed");
  state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
  state.counters["disk_MB"] = double(fileSize(path)) / 1e6;
  std::filesystem::remove(path);
}
BENCHMARK(BM_SqliteInsert)
  ->Args({10000, 1})
  ->Args({10000, 1000})
  ->Args({100000, 1000})
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

const std::string& sqliteFile(std::uint32_t n) {
  static std::map<std::uint32_t, std::string> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  std::string path = benchDir() + "/read" + std::to_string(n) + ".sqlite";
  sqliteBuild(path, n, 1000);
  return files[n] = path;
}

void BM_SqliteScan(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open(sqliteFile(n).c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, v FROM r ORDER BY k", -1, &q, nullptr);
  for (auto _ : state) {
    std::uint64_t count = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_blob(q, 1));
      ++count;
    }
    sqlite3_reset(q);
    if (count != n) state.SkipWithError("wrong count");
  }
  state.counters["records_per_s"] =
    benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
  sqlite3_finalize(q);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SqliteFindExact(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open(sqliteFile(n).c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT v FROM r WHERE k = ?", -1, &q, nullptr);
  std::mt19937 rng(1);
  for (auto _ : state) {
    std::string k = keyOf(rng() % n);
    sqlite3_bind_blob(q, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q) != SQLITE_ROW) state.SkipWithError("missing");
    benchmark::DoNotOptimize(sqlite3_column_blob(q, 0));
    sqlite3_reset(q);
  }
  state.counters["finds_per_s"] =
    benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  sqlite3_finalize(q);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteFindExact)->Arg(10000)->Arg(100000);

}  // namespace
