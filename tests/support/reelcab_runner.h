// Runs the built reelcab from a test: arguments in, exit status and both output streams out.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ReelcabResult {
  int exit = -1;  // exit status, or 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// The build directory named by REEL_BUILD_DIR (set by ctest); without it, the test program's own
// folder (tests/ of the build directory) tells it.
inline std::filesystem::path reelcabBinary() {
  namespace fs = std::filesystem;
  fs::path build;
  if (const char* named = std::getenv("REEL_BUILD_DIR"); named && *named) {
    build = named;
  } else {
    std::error_code ec;
    build = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
  }
  return build / "tools" / "reelcab" / "reelcab";
}

namespace detail {
inline std::string readWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace detail

// Runs reelcab with the arguments (no shell between), in `folder` when one is named. `environment`
// adds NAME=value settings for the child only. With `fileSizeLimit` the child may write no file
// beyond that many bytes: a write past it fails with EFBIG (the signal it would raise is
// ignored), which is how a test meets a write the system refuses.
inline ReelcabResult runReelcab(const std::vector<std::string>& args,
                                const std::filesystem::path& folder = {},
                                const std::vector<std::string>& environment = {},
                                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  const std::filesystem::path binary = reelcabBinary();
  char outName[] = "/tmp/reelcab_out_XXXXXX";
  char errName[] = "/tmp/reelcab_err_XXXXXX";
  const int o = ::mkstemp(outName);
  const int e = ::mkstemp(errName);
  ReelcabResult r;
  if (o < 0 || e < 0) {
    if (o >= 0) {
      ::close(o);
      ::unlink(outName);
    }
    if (e >= 0) {
      ::close(e);
      ::unlink(errName);
    }
    r.err = "no temporary file for the output";
    return r;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    for (const auto& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
      std::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across execv
    }
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  ::close(o);
  ::close(e);
  if (pid > 0) r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = detail::readWhole(outName);
  r.err = detail::readWhole(errName);
  ::unlink(outName);
  ::unlink(errName);
  return r;
}

}  // namespace testsupport
