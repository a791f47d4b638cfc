// Start-up of the catalogue window on a catalogue file, measured from inside the program:
//
//   reel_startup_bench window FILE   the program's start-up (data folder, the catalogue window
//                                    on FILE as its current file) until the window, filled, first
//                                    waits for the user; then it closes
//   reel_startup_bench read FILE     a bare read of FILE by the engine: every record in record
//                                    order, nothing else
//
// Each prints one line, "ms=<milliseconds> peak_kib=<peak resident memory> entries=<n>". The
// window's time runs from REEL_BENCH_START_NS (the caller's clock at the process start, in
// nanoseconds since the epoch), else from main(); the read's from main(). The splash window's
// five seconds are not waited for: its timer is fired at once. bench/startup.sh runs it.

#include "catalogue/catalog_window.h"
#include "frame/files.h"
#include "frame/program_state.h"
#include "frame/settings.h"
#include "program/startup.h"
#include "runtime/responder.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
           std::chrono::system_clock::now().time_since_epoch())
    .count();
}

long peakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void report(long long startNs, long long entries) {
  std::printf("ms=%.1f peak_kib=%ld entries=%lld\n", (nowNs() - startNs) / 1e6, peakKib(), entries);
}

int bareRead(const char* file, long long startNs) {
  frame::REELCABINETFILE = file;
  if (frame::REELCABINET.open() != 0) {
    std::fprintf(stderr, "cannot open %s\n", file);
    return 1;
  }
  long long entries = 0;
  if (frame::REELCABINET.set() == 0)
    while (frame::REELCABINET.next() == 0) ++entries;
  frame::REELCABINET.close();
  report(startNs, entries);
  return 0;
}

int windowStart(int argc, char** argv, const char* file, long long startNs) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ReelCabinet"));
  program::startProgram();
  frame::writeCurrentFile(file);
  rt::Responder user;
  user.timer();  // the splash window
  long long entries = -1;
  user.step([&](rt::Window& w) {
    entries = frame::TOTALENTRIES;
    report(startNs, entries);
    w.post(rt::Event::CloseWindow);
  });
  catalogue::CATALOGWINDOW();
  return entries < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  long long startNs = nowNs();
  if (argc != 3) {
    std::fprintf(stderr, "usage: reel_startup_bench window|read FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "read") == 0) return bareRead(argv[2], startNs);
  if (const char* given = std::getenv("REEL_BENCH_START_NS")) startNs = std::atoll(given);
  if (std::strcmp(argv[1], "window") == 0) return windowStart(argc, argv, argv[2], startNs);
  std::fprintf(stderr, "usage: reel_startup_bench window|read FILE\n");
  return 2;
}
