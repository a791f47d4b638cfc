// Two processes on one file: a reader in shared mode reads only whole committed states while a
// writer commits, and in read runs never a record older than a commit that has returned; a second writer is refused while the program's deny-write mode holds the file;
// two writers in shared mode take turns without losing each other's records.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "store/page_store.h"
#include "store/page_test_support.h"
#include "store/verify.h"

namespace store {
namespace {

constexpr int kRecords = 150;
constexpr int kGenerations = 25;

std::string keyOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "rec%04d", i);
  return buf;
}

std::string recordOf(int i, int generation) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s|%06d|", keyOf(i).c_str(), generation);
  return std::string(buf) + std::string(100 + (i * 37 + generation * 11) % 400, ' ');
}

int generationOf(std::string_view record) {
  return std::atoi(std::string(record.substr(8, 6)).c_str());
}

template <typename Body>
pid_t startChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int waitChild(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void writeGeneration(PageStore* s, int g) {
  for (int i = 0; i < kRecords; ++i) {
    std::string r = recordOf(i, g);
    ASSERT_STORE_OK(s->update(r, 7));
  }
  // Structural changes too: a record comes and goes with every generation.
  std::string extra = "xtra" + std::to_string(g);
  ASSERT_STORE_OK(s->insert(extra + std::string(300, '.'), std::uint16_t(extra.size())));
  if (g > 1) {
    std::string old = "xtra" + std::to_string(g - 1);
    ASSERT_STORE_OK(s->remove(old));
  }
  ASSERT_STORE_OK(s->endAccess());
}

TEST(PageProcessTest, SharedReaderSeesOnlyWholeCommits) {
  testing::TempDir dir;
  const std::string path = dir.file("two.flm");
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x42), true, &s));
  for (int i = 0; i < kRecords; ++i) ASSERT_STORE_OK(s->insert(recordOf(i, 0), 7));
  ASSERT_STORE_OK(s->close());

  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  pid_t reader = startChild([&]() -> int {
    close(pipeFd[0]);
    PageStore* r = nullptr;
    if (!PageStore::open(path, OpenMode(0x40), false, &r).ok()) return 2;
    if (write(pipeFd[1], "r", 1) != 1) return 2;
    int last = -1, states = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (last < kGenerations) {
      if (std::chrono::steady_clock::now() > deadline) return 3;
      // One access: every record of one generation, nothing else.
      StoreCursor c(*r);
      bool found = false;
      int count = 0, generation = -1, extras = 0;
      Status st = c.findNext("", &found);
      while (st.ok() && found) {
        if (c.key().substr(0, 3) == "rec") {
          int g = generationOf(c.record());
          if (generation < 0) generation = g;
          if (g != generation) return 4;  // a torn state
          ++count;
        } else {
          ++extras;
        }
        // A slow reader: commits would land in the middle of its walk if nothing held them.
        if (count % 20 == 0) usleep(300);
        st = c.next(&found);
      }
      if (!st.ok()) return 5;
      if (!r->endAccess().ok()) return 5;
      usleep(2000);  // between accesses a writer gets its turn
      if (count != kRecords || extras > 1) return 6;
      if (generation < last) return 7;  // states never go back
      if (generation != last) ++states;
      last = generation;
    }
    r->discard();
    return states >= 2 ? 0 : 8;
  });
  close(pipeFd[1]);
  char ready;
  ASSERT_EQ(read(pipeFd[0], &ready, 1), 1);
  close(pipeFd[0]);
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), false, &s));
  for (int g = 1; g <= kGenerations; ++g) {
    writeGeneration(s, g);
    if (::testing::Test::HasFatalFailure()) break;
  }
  ASSERT_STORE_OK(s->close());
  EXPECT_EQ(waitChild(reader), 0)
    << "2 open, 3 timeout, 4 torn state, 5 error, 6 wrong count, 7 went back";
  testing::expectVerified(posixFileSystem(), path);
}

// A reader in read runs (one slot and one look at the header for many accesses), reading one
// record an access as a listing does, while the program (deny write) commits generation after
// generation: within a run no commit comes in, no record read after a commit has returned is
// older than that commit, and the writer is never held back for good.
TEST(PageProcessTest, ReadRunsNeverReadStaleRecordsAndLetWritersIn) {
  testing::TempDir dir;
  const std::string path = dir.file("runs.flm");
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x42), true, &s));
  for (int i = 0; i < kRecords; ++i) ASSERT_STORE_OK(s->insert(recordOf(i, 0), 7));
  ASSERT_STORE_OK(s->close());

  int ready[2], committed[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(committed), 0);
  pid_t reader = startChild([&]() -> int {
    close(ready[0]);
    close(committed[1]);
    fcntl(committed[0], F_SETFL, O_NONBLOCK);
    PageStore* r = nullptr;
    if (!PageStore::open(path, OpenMode(0x40), false, &r).ok()) return 2;
    r->setReadRuns(std::chrono::milliseconds(20));
    if (write(ready[1], "r", 1) != 1) return 2;
    int returned = 0;  // the last generation whose commit has returned
    int previous = -1, changes = 0;
    bool kept = false;      // the last access ended with its slot kept
    bool unbroken = false;  // every access since the last record read was in that one run
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Until the last generation has been read and its commit's return heard of (the writer
    // tells it after every commit).
    for (std::string key = "rec"; previous < kGenerations || returned < kGenerations;) {
      if (std::chrono::steady_clock::now() > deadline) return 3;
      unsigned char g;
      while (read(committed[0], &g, 1) == 1) returned = g;
      bool found = false;
      std::string record;
      if (!r->findNext(key, &found, &record).ok()) return 5;
      if (!r->endAccess().ok()) return 5;
      unbroken = unbroken && kept;
      kept = r->readRunKept();
      if (!found || record.compare(0, 3, "rec") != 0) {
        key = "rec";  // past the records: the next walk
        continue;
      }
      key = record.substr(0, 7);
      const int generation = generationOf(record);
      if (generation < returned) return 4;  // older than a commit that has returned
      if (unbroken && generation != previous) return 6;  // a commit inside a run
      if (generation != previous) ++changes;
      previous = generation;
      unbroken = true;
    }
    r->discard();
    return changes >= 2 ? 0 : 7;
  });
  close(ready[1]);
  close(committed[0]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), false, &s));
  // A reader that failed has gone: the writer goes on, its word lost.
  const auto pipeSignal = signal(SIGPIPE, SIG_IGN);
  for (int g = 1; g <= kGenerations; ++g) {
    writeGeneration(s, g);
    if (::testing::Test::HasFatalFailure()) break;
    const unsigned char done = static_cast<unsigned char>(g);
    (void)!write(committed[1], &done, 1);
  }
  signal(SIGPIPE, pipeSignal);
  close(committed[1]);
  ASSERT_STORE_OK(s->close());
  EXPECT_EQ(waitChild(reader), 0) << "2 open, 3 timeout, 4 stale record, 5 error, 6 a commit "
                                     "inside a run, 7 never saw two generations";
  testing::expectVerified(posixFileSystem(), path);
}

TEST(PageProcessTest, DenyWriteHolderRefusesSecondWriterButAdmitsReaders) {
  testing::TempDir dir;
  const std::string path = dir.file("held.flm");
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x22), true, &s));
  ASSERT_STORE_OK(s->insert("key1data", 4));
  ASSERT_STORE_OK(s->endAccess());
  // The child inherits this process's open store for `path`; it reaches the file through a
  // second name, so that it opens the file itself as another process would.
  const std::string alias = dir.file("alias.flm");
  ASSERT_EQ(symlink(path.c_str(), alias.c_str()), 0);
  const auto asAnotherProcess = [&]() -> int {
    PageStore* w = nullptr;
    Status other = PageStore::open(alias, OpenMode(0x42), false, &w);
    if (other.code != AccessDenied) return 1;
    Status reader = PageStore::open(alias, OpenMode(0x40), false, &w);
    if (!reader.ok()) return 2;
    bool found = false;
    if (!w->findExact("key1", &found).ok() || !found) return 3;
    return 0;
  };
  EXPECT_EXIT(_exit(asAnotherProcess()), ::testing::ExitedWithCode(0), "")
    << "1: writer admitted, 2: reader refused, 3: record not read";
  ASSERT_STORE_OK(s->close());
}

TEST(PageProcessTest, SharedWritersTakeTurns) {
  testing::TempDir dir;
  const std::string path = dir.file("turns.flm");
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x42), true, &s));
  ASSERT_STORE_OK(s->insert("seed", 4));
  ASSERT_STORE_OK(s->close());
  auto writer = [&](const char* prefix) {
    return [&, prefix]() -> int {
      PageStore* w = nullptr;
      if (!PageStore::open(path, OpenMode(0x42), false, &w).ok()) return 2;
      for (int i = 0; i < 60; ++i) {
        std::string key = std::string(prefix) + std::to_string(1000 + i);
        if (!w->insert(key + std::string(200, '-'), std::uint16_t(key.size())).ok()) return 3;
        if (!w->endAccess().ok()) return 4;
      }
      return w->close().ok() ? 0 : 5;
    };
  };
  pid_t a = startChild(writer("a"));
  pid_t b = startChild(writer("b"));
  EXPECT_EQ(waitChild(a), 0);
  EXPECT_EQ(waitChild(b), 0);
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x40), false, &s));
  testing::Model all;
  ASSERT_STORE_OK(testing::scanAll(s, &all));
  EXPECT_EQ(all.size(), 121u) << "no writer lost the other's records";
  s->discard();
  testing::expectVerified(posixFileSystem(), path);
}

// Two openers of one file in shared mode (one reaches it by a second name, as another process
// would): a record hold excludes the other opener until it is released, and a read-only opener
// cannot hold records at all.
TEST(PageProcessTest, RecordHoldsExcludeOtherOpeners) {
  testing::TempDir dir;
  const std::string path = dir.file("holds.flm");
  const std::string alias = dir.file("alias.flm");
  PageStore* a = nullptr;
  PageStore* b = nullptr;
  PageStore* r = nullptr;
  ASSERT_STORE_OK(PageStore::open(path, OpenMode(0x42), true, &a));
  ASSERT_EQ(symlink(path.c_str(), alias.c_str()), 0);
  ASSERT_STORE_OK(PageStore::open(alias, OpenMode(0x42), false, &b));
  ASSERT_NE(a, b);
  ASSERT_STORE_OK(a->holdRecord(7));
  EXPECT_EQ(b->holdRecord(7).code, AccessDenied);
  EXPECT_STORE_OK(b->holdRecord(8));
  a->releaseRecord(7);
  EXPECT_STORE_OK(b->holdRecord(7));
  const std::string alias2 = dir.file("alias2.flm");
  ASSERT_EQ(symlink(path.c_str(), alias2.c_str()), 0);
  ASSERT_STORE_OK(PageStore::open(alias2, OpenMode(0x40), false, &r));
  ASSERT_NE(r, b);
  EXPECT_EQ(r->holdRecord(9).code, AccessDenied);
  r->discard();
  b->discard();
  a->discard();
}

}  // namespace
}  // namespace store
