// The catalogue window's editing and find on a catalogue of 50 000 entries, beside a bare read of
// every record of the same file in physical order, in the same run:
//
//   BareRead   set, then next until the end: the engine's own cost of reading the whole file
//   Find       the find command, from the box's answer to the results tab showing its first entry
//   Save       an edited entry saved: the new version written, the lists and the window refreshed
//   Delete     the shown entry deleted, the window refreshed
//   Undo       the newest step (a delete, then a save) undone, the window refreshed
//
// The counters "..._of_bare_read" give the time as a share of a bare read made beside each
// command in the same iteration, so that both meet the same machine (goals: find at most 1.5, a
// save, a delete and an undo at most 0.05 each). The window runs on
// the offscreen platform; each timed command ends with the event loop's pending work done, so
// the list has taken its new rows.
//
// The catalogue file is reached through a file system that times its calls: "..._commit_ms" is
// the time from a command's first write to the end of its last write or flush (the durable
// commit of the engine, its page images and journal written and flushed), "..._window_ms" the
// rest of the command (the window's lists and controls, and the engine's work before the commit).

#include "catalogue/catalog_window.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/records.h"
#include "frame/settings.h"
#include "layouts/small_layouts.h"
#include "runtime/responder.h"
#include "store/file_io.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using catalogue::CatalogWindow;
using W = CatalogWindow;

namespace {

constexpr int kEntries = 50000;

using Clock = std::chrono::steady_clock;

// The system's files, the span of each command's writes and flushes noted.
class TimedFiles : public store::ForwardingFileSystem {
public:
  TimedFiles() : ForwardingFileSystem(store::posixFileSystem()) {}
  // Starts a command: no write seen yet.
  void begin() { firstWrite_ = lastWrite_ = Clock::time_point{}; }
  // The time from the command's first write to the end of its last write or flush.
  double commitSeconds() const {
    return std::chrono::duration<double>(lastWrite_ - firstWrite_).count();
  }

private:
  class Timed : public store::ForwardingFile {
  public:
    Timed(TimedFiles& files, std::unique_ptr<store::File> inner)
      : ForwardingFile(std::move(inner)), files_(files) {}
    store::Status write(std::uint64_t offset, const void* buf, std::size_t n) override {
      return timed([&] { return ForwardingFile::write(offset, buf, n); });
    }
    store::Status sync() override {
      return timed([&] { return ForwardingFile::sync(); });
    }
    store::Status truncate(std::uint64_t size) override {
      return timed([&] { return ForwardingFile::truncate(size); });
    }

  private:
    template <typename F>
    store::Status timed(F f) {
      const auto t0 = Clock::now();
      const store::Status st = f();
      if (files_.firstWrite_ == Clock::time_point{}) files_.firstWrite_ = t0;
      files_.lastWrite_ = Clock::now();
      return st;
    }
    TimedFiles& files_;
  };

  std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
    return std::make_unique<Timed>(*this, std::move(file));
  }

  Clock::time_point firstWrite_;
  Clock::time_point lastWrite_;
};

const char* kCategories[] = {"Drama", "Comedy", "SciFi", "Western", "Musical", "Thriller"};

// One catalogue of kEntries entries, made once, and the window open on it.
struct Catalogue {
  TimedFiles files;
  fs::path dir;
  std::unique_ptr<rt::Responder> user;
  std::unique_ptr<CatalogWindow> window;

  Catalogue() {
    char pattern[] = "/tmp/reel_edit_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir = pattern;
    qputenv("XDG_CONFIG_HOME", (dir / "config").string().c_str());
    frame::resetProgramState();
    frame::REELCABINETFILE = (dir / "Big.FLM").string();
    store::TableHandle& f = frame::REELCABINET;
    f.setFileSystem(files);
    if (f.create() != 0 || f.open() != 0) std::abort();
    store::beginTransaction({&f});
    frame::MOV.clear();
    f.add();  // the header record
    char text[64];
    for (int i = 0; i < kEntries; ++i) {
      frame::MOV.clear();
      std::snprintf(text, sizeof text, "Film number %05d", (i * 7919) % kEntries);
      frame::MOV.TITLE = text;
      frame::MOV.CATEGORY = kCategories[i % 6];
      std::snprintf(text, sizeof text, "Star %04d", i % 5000);
      frame::MOV.STAR1 = text;
      std::snprintf(text, sizeof text, "Director %03d", i % 700);
      frame::MOV.DIRECTOR = text;
      frame::MOV.CONTENTS = "A film of the collection, reviewed at length in the review page.";
      frame::MOV.CAST = "First player\nSecond player\nThird player";
      frame::MOV.CREATEDDATE = 80000 + i % 3000;
      frame::MOV.CHANGED = frame::MOV.CREATED;
      frame::BUILDKEYS();
      if (f.add() != 0) std::abort();
    }
    store::commitTransaction();
    f.close();
    if (f.open() != 0) std::abort();

    f.close();
    // The window starts on it (the settings name it), its stars work file beside it.
    fs::current_path(dir);
    frame::writeCurrentFile(frame::REELCABINETFILE.view());
    user = std::make_unique<rt::Responder>();
    user->timer();
    window = std::make_unique<CatalogWindow>();
    window->STARTUP();
    settle();
  }
  ~Catalogue() {
    window->CLOSEDOWN();
    window.reset();
    user.reset();
    frame::closeFiles();
    frame::REELCABINET.setFileSystem(store::posixFileSystem());
    fs::remove_all(dir);
  }

  double timeBareRead() {
    store::TableHandle& f = frame::REELCABINET;
    const auto t0 = std::chrono::steady_clock::now();
    f.set();
    std::size_t n = 0;
    while (f.next() == 0) ++n;
    const auto t1 = std::chrono::steady_clock::now();
    if (n < kEntries + 1) std::abort();  // the header, every entry, and dead versions
    return std::chrono::duration<double>(t1 - t0).count();
  }

  static void settle() { QCoreApplication::processEvents(); }
};

// Made at the first benchmark, gone before the application object.
std::unique_ptr<Catalogue> theCatalogue;
Catalogue& catalogue() {
  if (!theCatalogue) theCatalogue = std::make_unique<Catalogue>();
  return *theCatalogue;
}

// A bare read made while the framework's clock is stopped, added to `total`.
void bareReadBeside(benchmark::State& state, double& total) {
  state.PauseTiming();
  total += catalogue().timeBareRead();
  state.ResumeTiming();
}

// One command timed: the whole, and its commit apart.
struct Timing {
  double total = 0;
  double commit = 0;
  template <typename F>
  void time(Catalogue& c, F command) {
    c.files.begin();
    const auto t0 = Clock::now();
    command();
    Catalogue::settle();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    commit += c.files.commitSeconds();
  }
  void report(benchmark::State& state, const std::string& name, double bare) const {
    const double n = static_cast<double>(state.iterations());
    state.counters[name + "_of_bare_read"] = total / bare;
    state.counters[name + "_ms"] = total / n * 1000;
    state.counters[name + "_commit_ms"] = commit / n * 1000;
    state.counters[name + "_window_ms"] = (total - commit) / n * 1000;
  }
};

void BM_Window_a_BareRead50000(benchmark::State& state) {
  Catalogue& c = catalogue();
  double total = 0;
  int n = 0;
  for (auto _ : state) {
    total += c.timeBareRead();
    ++n;
  }
  state.counters["bare_read_ms"] = total / n * 1000;
}

void BM_Window_b_Find50000(benchmark::State& state) {
  Catalogue& c = catalogue();
  double total = 0;
  double bare = 0;
  for (auto _ : state) {
    bareReadBeside(state, bare);
    state.PauseTiming();
    // The box is answered with a director's name that 71 or 72 entries hold, case ignored.
    c.user->step([](rt::Window& box) {
      box.type(layouts::FindBoxControls::FINDSTRING, "director 123");
      box.choose(layouts::FindBoxControls::IGNORECASE, 1);
      box.press(layouts::FindBoxControls::OK);
    });
    state.ResumeTiming();
    const auto t0 = Clock::now();
    c.window->FINDFILMS();
    Catalogue::settle();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    if (frame::TABQUEUE.records() == 0) state.SkipWithError("find found nothing");
    c.window->LEAVEFINDRESULTS();
    c.window->BINDALL();
    state.ResumeTiming();
  }
  state.counters["find_of_bare_read"] = total / bare;
}

// An entry in the middle of the list shown, its rating edited, saved; then the save undone, so
// that every iteration starts from the same catalogue.
void BM_Window_c_SaveThenUndo50000(benchmark::State& state) {
  Catalogue& c = catalogue();
  Timing saves;
  Timing undos;
  double bare = 0;
  for (auto _ : state) {
    bareReadBeside(state, bare);
    state.PauseTiming();
    c.window->window.selectRow(W::FILMLIST, kEntries / 2);
    c.window->DISPLAYSELECTION();
    frame::MOV.RATING = "PG-13";
    frame::RECORDCHANGED = 1;
    state.ResumeTiming();
    saves.time(c, [&] { c.window->SAVEFILM(); });
    undos.time(c, [&] { c.window->UNDOFILM(); });
  }
  saves.report(state, "save", bare);
  undos.report(state, "undo", bare);
  if (frame::ALLQUEUE.records() != kEntries) state.SkipWithError("the list lost or gained rows");
}

void BM_Window_d_DeleteThenUndo50000(benchmark::State& state) {
  Catalogue& c = catalogue();
  Timing deletes;
  Timing undos;
  double bare = 0;
  for (auto _ : state) {
    bareReadBeside(state, bare);
    state.PauseTiming();
    c.window->window.selectRow(W::FILMLIST, kEntries / 3);
    c.window->DISPLAYSELECTION();
    state.ResumeTiming();
    deletes.time(c, [&] { c.window->DELETEFILM(); });
    undos.time(c, [&] { c.window->UNDOFILM(); });
  }
  deletes.report(state, "delete", bare);
  undos.report(state, "undo", bare);
  if (frame::ALLQUEUE.records() != kEntries) state.SkipWithError("the list lost or gained rows");
}

}  // namespace

BENCHMARK(BM_Window_a_BareRead50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Window_b_Find50000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Window_c_SaveThenUndo50000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Window_d_DeleteThenUndo50000)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theCatalogue.reset();
  return 0;
}
