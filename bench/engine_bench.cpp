// The engine against SQLite on the same catalogue work, in one run:
//   (a) 1 000 entries added, one durable operation each
//   (b) 10 000 entries added in one transaction
//   (c) 10 000 entries appended, then the keys built  /  bulk insert, then the indexes created
//   (d) every record read in physical order
//   (e) the title key walked in order
//   (f) bytes on disk for 10 000 and 100 000 entries (counter "bytes"; for the engine also the
//       bytes of the header and page images, and the ratio of the two); nothing is timed
// SQLite gets a table with the catalogue's fields and the 20 keys that have components as
// indexes (partial where the key leaves blank values out), a rollback journal and
// synchronous=FULL, since each operation of the engine is a durable commit.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "frame/records.h"
#include "store/page_store.h"
#include "store/table_handle.h"
#include "store/verify.h"
#include "sqlite_catalogue.h"

namespace fs = std::filesystem;
using bench::kColumns;
using bench::kIndexes;

namespace {

// ---- realistic entries ------------------------------------------------------------------------

const char* const kWords[] = {"Night",    "River",  "Last",   "Silent", "Golden",  "Road",
                              "Stranger", "Winter", "Return", "City",   "Shadow",  "Island",
                              "Secret",   "Blue",   "House",  "Summer", "Journey", "Dark",
                              "Broken",   "Star",   "Garden", "Storm",  "Letter",  "Train",
                              "Empire",   "Heart",  "Lost",   "Window"};
const char* const kFirst[] = {"James",  "Grace",    "Cary",      "Audrey", "Gregory",
                              "Ingrid", "Humphrey", "Katharine", "Marlon", "Vivien",
                              "Henry",  "Bette",    "Spencer",   "Greta"};
const char* const kLast[] = {"Stewart", "Kelly", "Grant", "Hepburn", "Peck",  "Bergman", "Bogart",
                             "Brando",  "Leigh", "Fonda", "Davis",   "Tracy", "Garbo",   "Novak"};
const char* const kCategories[] = {
  "Drama",           "Comedy",      "Thriller",  "Western", "Musical", "Horror",
  "Science Fiction", "Documentary", "Animation", "Romance", "War",     "Mystery"};

struct Entry {
  std::string title, category, star1, star2, star3, review, length, location, director, rating,
    contents;
  int value;  // hundredths
  int createdDate, createdTime;
};

std::vector<Entry> makeEntries(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
  auto person = [&] { return pick(kFirst) + " " + pick(kLast); };
  std::vector<Entry> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Entry e;
    const int words = 1 + static_cast<int>(rng() % 4);
    for (int w = 0; w < words; ++w) e.title += (w ? " " : "") + pick(kWords);
    e.title += " " + std::to_string(i);
    e.category = pick(kCategories);
    e.star1 = person();
    if (rng() % 3) e.star2 = person();
    if (rng() % 2) e.star3 = person();
    e.review = std::to_string(1 + rng() % 5) + " stars";
    e.length = std::to_string(80 + rng() % 100) + " min";
    if (rng() % 2) e.location = "Shelf " + std::to_string(rng() % 40);
    e.director = person();
    e.rating = rng() % 2 ? "PG" : "R";
    // Most entries have no review text; one in ten has a few hundred characters.
    if (rng() % 10 == 0) {
      const int len = 200 + static_cast<int>(rng() % 400);
      while (static_cast<int>(e.contents.size()) < len) e.contents += pick(kWords) + " ";
    }
    e.value = static_cast<int>(rng() % 5000);
    e.createdDate = 80000 + static_cast<int>(i / 50);
    e.createdTime = 1 + static_cast<int>(rng() % 8640000);
    out.push_back(std::move(e));
  }
  return out;
}

const std::vector<Entry>& entries() {
  static const std::vector<Entry> all = makeEntries(10000, 7);
  return all;
}

// For the bytes on disk of a larger catalogue.
const std::vector<Entry>& entries100000() {
  static const std::vector<Entry> all = makeEntries(100000, 7);
  return all;
}

std::string tempDir() {
  char pattern[] = "/tmp/reel_bench_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  return pattern;
}

// ---- the engine -------------------------------------------------------------------------------

void fill(frame::MovRecord& rec, const Entry& e) {
  rec.clear();
  rec.TITLE = e.title;
  rec.CATEGORY = e.category;
  rec.STAR1 = e.star1;
  rec.STAR2 = e.star2;
  rec.STAR3 = e.star3;
  rec.REVIEW = e.review;
  rec.LENGTH = e.length;
  rec.LOCATION = e.location;
  rec.DIRECTOR = e.director;
  rec.RATING = e.rating;
  rec.CONTENTS = e.contents;
  // DECIMAL(7,2), packed: sign half-byte 0, then seven digits.
  std::uint8_t* v = reinterpret_cast<std::uint8_t*>(&rec.VALUE);
  int digits[7] = {};
  int value = e.value;
  for (int d = 6; d >= 0; --d) {
    digits[d] = value % 10;
    value /= 10;
  }
  v[0] = static_cast<std::uint8_t>(digits[0]);
  for (int b = 1; b < 4; ++b)
    v[b] = static_cast<std::uint8_t>(digits[2 * b - 1] << 4 | digits[2 * b]);
  rec.DELETED = 0;
  rec.CREATEDDATE = e.createdDate;
  rec.CREATEDTIME = e.createdTime;
  rec.CHANGEDDATE = e.createdDate;
  rec.CHANGEDTIME = e.createdTime;
  frame::buildKeys(rec);
}

void check(const store::Status& st, const char* what = "operation") {
  if (!st.ok()) {
    std::fprintf(stderr, "engine: %s failed with %d (%s)\n", what, st.code, st.describe().c_str());
    std::abort();
  }
}

// The catalogue declaration (a handle keeps a reference to it).
const store::TableDescription& catalogue() {
  static const store::TableDescription d = frame::catalogueTableDescription();
  return d;
}

struct Engine {
  std::string dir = tempDir();
  std::string path = dir + "/bench.FLM";
  frame::MovRecord rec;
  store::TableHandle handle{catalogue(), &rec, path};
  Engine() {
    check(handle.create(), "create");
    check(handle.open(), "open");
  }
  ~Engine() {
    handle.close();
    fs::remove_all(dir);
  }
  double bytes() {
    handle.close();
    const double size = static_cast<double>(fs::file_size(path));
    check(handle.open(), "open");
    return size;
  }
  // The header and every page image, as the verifier counts them (the file is closed first).
  double imageBytes() {
    handle.close();
    const store::VerifyReport r = store::verifyPath(store::posixFileSystem(), path);
    if (!r.status.ok()) {
      std::fprintf(stderr, "engine: the verifier refused the file: %s\n", r.message.c_str());
      std::abort();
    }
    check(handle.open(), "open");
    return static_cast<double>(store::kHeaderSize + r.pageBytes);
  }
};

// Times work on a new, empty file once an iteration (making the file is not timed); the file's
// size afterwards goes into the counter "bytes". Subject is Engine or Sql.
template <class Subject, class Work, class... Args>
void onNewFile(benchmark::State& state, Work work, Args... args) {
  for (auto _ : state) {
    state.PauseTiming();
    Subject s(args...);
    state.ResumeTiming();
    work(s);
    state.PauseTiming();
    state.counters["bytes"] = s.bytes();
    state.ResumeTiming();
  }
}

// Every entry added (or appended) in one transaction.
void addAll(Engine& e, const std::vector<Entry>& list, bool append = false) {
  check(store::beginTransaction({&e.handle}));
  for (const auto& entry : list) {
    fill(e.rec, entry);
    check(append ? e.handle.append() : e.handle.add());
  }
  check(store::commitTransaction());
}

void BM_Engine_a_AddEach1000(benchmark::State& state) {
  onNewFile<Engine>(state, [](Engine& e) {
    for (std::size_t i = 0; i < 1000; ++i) {
      fill(e.rec, entries()[i]);
      check(e.handle.add());
    }
  });
}

void BM_Engine_b_AddInTransaction10000(benchmark::State& state) {
  onNewFile<Engine>(state, [](Engine& e) { addAll(e, entries()); });
}

void BM_Engine_c_AppendThenBuild10000(benchmark::State& state) {
  onNewFile<Engine>(state, [](Engine& e) {
    addAll(e, entries(), /*append=*/true);
    check(e.handle.build());
  });
}

// A file of 10 000 entries for the reading benchmarks, made once (and removed at exit).
Engine& filledEngine() {
  static Engine e;
  static const bool filled = (addAll(e, entries()), true);
  (void)filled;
  return e;
}

void BM_Engine_d_ReadPhysical10000(benchmark::State& state) {
  Engine& e = filledEngine();
  std::size_t n = 0;
  for (auto _ : state) {
    e.handle.set();
    n = 0;
    while (e.handle.next() == 0) ++n;
  }
  if (n != 10000) state.SkipWithError("wrong count");
  state.counters["records"] = static_cast<double>(n);
}

void BM_Engine_e_TitleKeyWalk10000(benchmark::State& state) {
  Engine& e = filledEngine();
  const int key = e.handle.keyNumber("MOV:TITLEKEYKEY");
  std::size_t n = 0;
  for (auto _ : state) {
    e.handle.setKey(key);
    n = 0;
    while (e.handle.next() == 0) ++n;
  }
  if (n != 10000) state.SkipWithError("wrong count");
  state.counters["records"] = static_cast<double>(n);
}

// The file's bytes once the file is closed, beside the bytes of its page images (header
// included): the file holds nothing else but the gaps the regions leave. Bytes only: nothing
// is timed.
void reportBytes(benchmark::State& state, Engine& e) {
  double bytes = 0, images = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytes = e.bytes();
    images = e.imageBytes();
    state.ResumeTiming();
  }
  state.counters["bytes"] = bytes;
  state.counters["image_bytes"] = images;
  state.counters["bytes_per_image"] = bytes / images;
}

void BM_Engine_f_BytesOnDisk10000(benchmark::State& state) { reportBytes(state, filledEngine()); }

void BM_Engine_f_BytesOnDisk100000(benchmark::State& state) {
  Engine e;
  addAll(e, entries100000());
  reportBytes(state, e);
}

// ---- SQLite -----------------------------------------------------------------------------------

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, message ? message : "?");
    std::abort();
  }
}

struct Sql {
  std::string dir = tempDir();
  std::string path = dir + "/bench.db";
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  explicit Sql(bool indexes = true) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    exec(db, "PRAGMA journal_mode=DELETE");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, (std::string("CREATE TABLE films(") + kColumns + ")").c_str());
    if (indexes) createIndexes();
    const std::string sql =
      "INSERT INTO films(title, category, star1, review, star2, length, star3, value, location,"
      " copydate, condition, custom1, producer, custom2, director, rating, lentto, datelent,"
      " graphicfile, deleted, createddate, createdtime, changeddate, changedtime, starkey,"
      " star2key, star3key, titlekey, listbystars, contents, cast) VALUES (?,?,?,?,?,?,?,?,?,"
      "'','','','','',?,?,'','','',0,?,?,?,?,?,?,?,?,0,?,'')";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) std::abort();
  }
  void createIndexes() {
    for (const char* index : kIndexes) exec(db, index);
  }
  void add(const Entry& e) {
    frame::MovRecord rec;  // the display keys, as the program stores them
    fill(rec, e);
    int i = 1;
    auto text = [&](const std::string& s) {
      sqlite3_bind_text(insert, i++, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    };
    text(e.title);
    text(e.category);
    text(e.star1);
    text(e.review);
    text(e.star2);
    text(e.length);
    text(e.star3);
    sqlite3_bind_int(insert, i++, e.value);
    text(e.location);
    text(e.director);
    text(e.rating);
    sqlite3_bind_int(insert, i++, e.createdDate);
    sqlite3_bind_int(insert, i++, e.createdTime);
    sqlite3_bind_int(insert, i++, e.createdDate);
    sqlite3_bind_int(insert, i++, e.createdTime);
    text(rec.STARKEY.str());
    text(rec.STAR2KEY.str());
    text(rec.STAR3KEY.str());
    text(rec.TITLEKEY.str());
    text(e.contents);
    if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert);
  }
  // Every entry added in one transaction.
  void addAll(const std::vector<Entry>& list = entries()) {
    exec(db, "BEGIN");
    for (const auto& entry : list) add(entry);
    exec(db, "COMMIT");
  }
  std::size_t scan(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
    std::size_t n = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      ++n;
    }
    sqlite3_finalize(st);
    return n;
  }
  double bytes() const { return static_cast<double>(fs::file_size(path)); }
  ~Sql() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
    fs::remove_all(dir);
  }
};

void BM_SQLite_a_AddEach1000(benchmark::State& state) {
  onNewFile<Sql>(state, [](Sql& s) {
    for (std::size_t i = 0; i < 1000; ++i) s.add(entries()[i]);  // autocommit: one transaction each
  });
}

void BM_SQLite_b_AddInTransaction10000(benchmark::State& state) {
  onNewFile<Sql>(state, [](Sql& s) { s.addAll(); });
}

void BM_SQLite_c_BulkThenIndex10000(benchmark::State& state) {
  onNewFile<Sql>(
    state,
    [](Sql& s) {
      s.addAll();
      exec(s.db, "BEGIN");
      s.createIndexes();
      exec(s.db, "COMMIT");
    },
    /*indexes=*/false);
}

Sql& filledSql() {
  static Sql s;
  static const bool filled = (s.addAll(), true);
  (void)filled;
  return s;
}

void BM_SQLite_d_ReadPhysical10000(benchmark::State& state) {
  Sql& s = filledSql();
  std::size_t n = 0;
  for (auto _ : state) n = s.scan("SELECT * FROM films ORDER BY rowid");
  if (n != 10000) state.SkipWithError("wrong count");
  state.counters["records"] = static_cast<double>(n);
}

void BM_SQLite_e_TitleKeyWalk10000(benchmark::State& state) {
  Sql& s = filledSql();
  std::size_t n = 0;
  for (auto _ : state)
    n = s.scan(
      "SELECT * FROM films INDEXED BY k7 WHERE title <> '' OR category <> '' OR star1 <> ''"
      " ORDER BY title COLLATE NOCASE, category COLLATE NOCASE, star1 COLLATE NOCASE");
  if (n != 10000) state.SkipWithError("wrong count");
  state.counters["records"] = static_cast<double>(n);
}

void reportBytes(benchmark::State& state, Sql& s) {
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bytes = s.bytes();
    state.ResumeTiming();
  }
  state.counters["bytes"] = bytes;
}

void BM_SQLite_f_BytesOnDisk10000(benchmark::State& state) { reportBytes(state, filledSql()); }

void BM_SQLite_f_BytesOnDisk100000(benchmark::State& state) {
  Sql s;
  s.addAll(entries100000());
  reportBytes(state, s);
}

}  // namespace

BENCHMARK(BM_Engine_a_AddEach1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLite_a_AddEach1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Engine_b_AddInTransaction10000)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_SQLite_b_AddInTransaction10000)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_Engine_c_AppendThenBuild10000)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_SQLite_c_BulkThenIndex10000)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime();
BENCHMARK(BM_Engine_d_ReadPhysical10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_d_ReadPhysical10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_e_TitleKeyWalk10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLite_e_TitleKeyWalk10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_f_BytesOnDisk10000)->Iterations(1);
BENCHMARK(BM_SQLite_f_BytesOnDisk10000)->Iterations(1);
BENCHMARK(BM_Engine_f_BytesOnDisk100000)->Iterations(1);
BENCHMARK(BM_SQLite_f_BytesOnDisk100000)->Iterations(1);
