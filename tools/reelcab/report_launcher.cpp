// reelcab report, as reelcab runs it: the command line goes to reelcab-report, found beside
// reelcab (in the build) or where it is installed, which then runs in this process's place.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "report_help.h"

#ifndef REELCAB_REPORT_INSTALLED
#define REELCAB_REPORT_INSTALLED "../libexec/reelcab-report"
#endif

namespace reelcab {
namespace {

namespace fs = std::filesystem;

fs::path reportProgram() {
  std::error_code ec;
  const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return {};
  for (const fs::path& candidate : {here / "reelcab-report", here / REELCAB_REPORT_INSTALLED})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return {};
}

int runReportProgram(const Arguments& args, Io& io) {
  const fs::path program = reportProgram();
  if (program.empty()) {
    io.err << "reelcab: report: the report program (reelcab-report) is missing; it is installed "
              "with reelcab\n";
    return kExitFailure;
  }
  std::vector<std::string> words{program.string(), "report"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  io.out.flush();
  io.err.flush();
  ::execv(program.c_str(), argv.data());
  io.err << "reelcab: report: cannot run " << program.string() << ": " << std::strerror(errno)
         << '\n';
  return kExitFailure;
}

}  // namespace

REELCAB_COMMAND(60, reportCommand(runReportProgram));

}  // namespace reelcab
