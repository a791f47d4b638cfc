// The file interface: POSIX files with emulated share modes and byte-range locks, and the
// in-memory test files with their faults and crash model.

#include "store/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "store/page_test_support.h"
#include "store/store_error.h"

namespace store {
namespace {

// Size and read failures are recorded without stopping the test, and the text is cut to the count
// that came back, so a short read shows up as a shorter string in the caller's comparison.
std::string readAll(File& f) {
  std::uint64_t size = 0;
  EXPECT_EQ(f.size(&size), 0);
  std::string s(size, '\0');
  std::size_t got = 0;
  EXPECT_EQ(f.read(0, s.data(), s.size(), &got), 0);
  s.resize(got);
  return s;
}

TEST(PosixFileTest, ReadWriteSizeTruncateCopyRemove) {
  testing::TempDir dir;
  FileSystem& fs = posixFileSystem();
  std::unique_ptr<File> f;
  const std::string path = dir.file("a.flm");
  EXPECT_EQ(fs.open(path, OpenMode(0x22), false, &f), FileNotFound);
  EXPECT_EQ(fs.open(dir.file("no/such/a.flm"), OpenMode(0x22), true, &f), PathNotFound);
  // The folder is opened with the reader's mode, so the refusal cannot come from asking to write.
  EXPECT_EQ(fs.open(dir.path(), OpenMode(0x40), false, &f), AccessDenied) << "a folder is no file";
  ASSERT_EQ(fs.open(path, OpenMode(0x22), true, &f), 0);
  // The write starts past the end of an empty file: bytes 0 to 9 become a gap that must read as
  // zeros, and the size becomes 15.
  ASSERT_EQ(f->write(10, "hello", 5), 0);
  std::string got = readAll(*f);
  EXPECT_EQ(got, std::string(10, '\0') + "hello");
  char buf[8];
  // Starts at a wrong value so that the check fails if the read leaves the count unset.
  std::size_t n = 99;
  // 15 bytes less offset 13 leaves 2 of the 8 asked for. Reaching the end is no error: the status
  // stays 0 and only the count tells.
  EXPECT_EQ(f->read(13, buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 2u) << "short read at the end";
  // Cuts inside "hello": 12 bytes are the ten zeros and "he". The copy made below must have this
  // length too.
  EXPECT_EQ(f->truncate(12), 0);
  EXPECT_EQ(readAll(*f), std::string(10, '\0') + "he");
  EXPECT_EQ(f->sync(), 0);
  f.reset();
  EXPECT_EQ(fs.copy(path, dir.file("b.flm")), 0);
  EXPECT_TRUE(fs.exists(dir.file("b.flm")));
  ASSERT_EQ(fs.open(dir.file("b.flm"), OpenMode(0x40), false, &f), 0);
  EXPECT_EQ(readAll(*f), std::string(10, '\0') + "he");
  f.reset();
  EXPECT_EQ(fs.remove(dir.file("b.flm")), 0);
  EXPECT_FALSE(fs.exists(dir.file("b.flm")));
  EXPECT_EQ(fs.remove(dir.file("b.flm")), FileNotFound);
}

TEST(PosixFileTest, ShareModesRefuseConflictingOpeners) {
  testing::TempDir dir;
  const std::string path = dir.file("shared.flm");
  FileSystem& fs = posixFileSystem();
  {
    // Creates the file and closes it at once, so the cases can open it without the create flag and
    // start with no holder.
    std::unique_ptr<File> f;
    ASSERT_EQ(fs.open(path, OpenMode(0x42), true, &f), 0);
  }
  struct Case {
    std::uint8_t first, second;
    int expected;
  };
  // The high hex digit is what the opener denies to others, the low one what it does itself: 0
  // reads, 1 writes, 2 does both. Both openers are checked against each other, so order matters
  // little: 0x22 then 0x42 fails because the first denies writing, 0x42 then 0x22 because the
  // second does.
  const Case cases[] = {
    {0x22, 0x22, AccessDenied},  // the program's own mode twice: the second would write
    {0x22, 0x40, 0},             // a reader sharing everything may join a deny-write writer
    {0x22, 0x42, AccessDenied},  // a writer may not join a deny-write holder
    {0x22, 0x20, AccessDenied},  // nor may anyone deny write while a writer holds it
    {0x40, 0x22, 0},
    {0x42, 0x42, 0},
    {0x42, 0x22, AccessDenied},
    {0x12, 0x40, AccessDenied},  // deny all
    {0x30, 0x40, AccessDenied},  // deny read
    {0x32, 0x41, 0},             // deny read lets a write-only opener in
    {0x00, 0x02, 0},             // compatibility mode shares everything
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.first) << " then " << int(c.second));
    std::unique_ptr<File> a, b;
    ASSERT_EQ(fs.open(path, OpenMode(c.first), false, &a), 0);
    EXPECT_EQ(fs.open(path, OpenMode(c.second), false, &b), c.expected);
    // Both handles must go before the last open: where the pair was admitted, b still holds the
    // file. The second mode then gets in alone, which shows that a refusal came from the first
    // opener and that closing gives up its share mode.
    a.reset();
    b.reset();
    EXPECT_EQ(fs.open(path, OpenMode(c.second), false, &b), 0) << "admitted once the first closed";
  }
}

// A reader asks whether anyone else may write, to know whether a commit could be waiting for it.
TEST(PosixFileTest, OthersMayWriteWhileAnotherOpenerWrites) {
  testing::TempDir dir;
  const std::string path = dir.file("writers.flm");
  FileSystem& fs = posixFileSystem();
  std::unique_ptr<File> reader;
  ASSERT_EQ(fs.open(path, OpenMode(0x42), true, &reader), 0);
  EXPECT_FALSE(reader->othersMayWrite()) << "its own writing does not count";
  reader.reset();
  // From here on the handle only reads and denies nothing, so each of the other openers below is
  // admitted.
  ASSERT_EQ(fs.open(path, OpenMode(0x40), false, &reader), 0);
  EXPECT_FALSE(reader->othersMayWrite()) << "alone";
  struct Case {
    std::uint8_t other;
    bool writes;
  };
  // What counts is the access the other opener asked for, not what it has written: 0x41 can only
  // write and counts, while 0x40 and 0x00 only read and do not.
  const Case cases[] = {{0x22, true}, {0x42, true}, {0x41, true}, {0x40, false}, {0x00, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.other));
    std::unique_ptr<File> other;
    ASSERT_EQ(fs.open(path, OpenMode(c.other), false, &other), 0);
    EXPECT_EQ(reader->othersMayWrite(), c.writes);
    // The answer must follow the openers of the moment; a remembered writer would also spoil the
    // next round, which uses the same reader.
    other.reset();
    EXPECT_FALSE(reader->othersMayWrite()) << "once it closed";
  }
}

// One sequence of locks run on either file system, so the in-memory one cannot drift from the real
// one. Both handles belong to one process and must still refuse each other, so a lock has to
// belong to the open file and not to the process. The steps build on each other: each expects the
// locks left by those before it.
template <typename FS>
void checkLocks(FS& fs, const std::string& path) {
  std::unique_ptr<File> a, b;
  ASSERT_EQ(fs.open(path, OpenMode(0x42), true, &a), 0);
  ASSERT_EQ(fs.open(path, OpenMode(0x42), false, &b), 0);
  EXPECT_EQ(a->tryLock(kLockBase + 5, 1, LockKind::Shared), 0);
  EXPECT_EQ(b->tryLock(kLockBase + 5, 1, LockKind::Shared), 0) << "readers share a slot";
  EXPECT_EQ(b->tryLock(kLockBase + 1023, 1, LockKind::Exclusive), 0);
  EXPECT_EQ(a->tryLock(kLockBase + 1023, 1, LockKind::Exclusive), AccessDenied) << "one writer";
  // The range covers slots 0 to 1022, so it misses b's lock on 1023 and meets only the shared
  // locks on slot 5. The one held by b refuses it; a's own does not count.
  EXPECT_EQ(a->tryLock(kLockBase, 1023, LockKind::Exclusive), AccessDenied) << "a reader is inside";
  EXPECT_EQ(b->unlock(kLockBase + 5, 1), 0);
  EXPECT_EQ(a->tryLock(kLockBase, 1023, LockKind::Exclusive), 0) << "own locks never conflict";
  EXPECT_EQ(b->tryLock(kLockBase + 700, 1, LockKind::Shared), AccessDenied);
  // Gives back the whole range in one call, after which b can share slot 700 inside it.
  EXPECT_EQ(a->unlock(kLockBase, 1023), 0);
  EXPECT_EQ(b->tryLock(kLockBase + 700, 1, LockKind::Shared), 0);
  // At this point b still holds slot 700 shared and slot 1023 exclusive; the next line gets 1023
  // only if the close let go of it.
  b.reset();  // closing releases every lock
  EXPECT_EQ(a->tryLock(kLockBase + 1023, 1, LockKind::Exclusive), 0);
}

// Both handles are used from one thread, so a lock that waited for the other holder would hang
// here instead of returning AccessDenied.
TEST(PosixFileTest, ByteRangeLocksDoNotWait) {
  testing::TempDir dir;
  checkLocks(posixFileSystem(), dir.file("locks.flm"));
}

TEST(FaultFileTest, LocksBehaveLikeTheSystemOnes) {
  FaultFileSystem fs;
  checkLocks(fs, "locks.flm");
}

TEST(FaultFileTest, FailuresAtTheChosenCall) {
  FaultFileSystem fs;
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.open("f", OpenMode(0x22), true, &f), 0);
  // Calls are counted from 1, writes and syncs apart: the first write passes, the second fails,
  // the third is cut short, and the first sync fails.
  fs.failWriteAt(2, ENOSPC);
  fs.shortWriteAt(3);
  fs.failSyncAt(1, EIO);
  EXPECT_EQ(f->write(0, "aaaa", 4), 0);
  // A full disk is reported as itself: 90 with the errno, never as another engine number.
  EXPECT_EQ(f->write(4, "bbbb", 4), (Status{FileSystemError, CheckNone, ENOSPC}));
  // Goes to the same offset as the failed write. Half of 4 bytes is stored, giving "aaaacc"; had
  // the failed write left its bytes, "bb" would still follow.
  EXPECT_EQ(f->write(4, "cccc", 4), AccessDenied);
  EXPECT_EQ(readAll(*f), "aaaacc") << "a short write stores half";
  EXPECT_EQ(f->sync(), (Status{FileSystemError, CheckNone, EIO}));
  // The fault is used up by the one call it was set for, so a retry succeeds.
  EXPECT_EQ(f->sync(), 0);
  // Failed and short calls count too, which matters when choosing the number of a later fault.
  EXPECT_EQ(fs.writes(), 3u);
  EXPECT_EQ(fs.syncs(), 2u);
}

TEST(FaultFileTest, CrashLosesOrKeepsUnsyncedWrites) {
  struct Case {
    FaultFileSystem::CrashMode mode;
    std::string expected;
  };
  // Only "1111" was synced before the crash. The write that hits the crash point is stored in
  // neither mode, so "44" is missing even where everything before it is kept.
  const Case cases[] = {
    {FaultFileSystem::CrashMode::LoseUnsynced, "1111"},
    {FaultFileSystem::CrashMode::KeepAll, "1111222233"},
  };
  for (const auto& c : cases) {
    FaultFileSystem fs;
    std::unique_ptr<File> f;
    ASSERT_EQ(fs.open("f", OpenMode(0x22), true, &f), 0);
    fs.crashAtWrite(4, c.mode);
    ASSERT_EQ(f->write(0, "1111", 4), 0);
    ASSERT_EQ(f->sync(), 0);
    ASSERT_EQ(f->write(4, "2222", 4), 0);
    ASSERT_EQ(f->write(8, "33", 2), 0);
    EXPECT_EQ(f->write(10, "44", 2).osError, EIO) << "the crash point";
    EXPECT_TRUE(fs.crashed());
    EXPECT_EQ(f->sync().osError, EIO) << "nothing works until revived";
    // The old handle is closed before the revival, and the contents are read through a new one
    // opened without the create flag, so the file itself must have survived.
    f.reset();
    fs.revive();
    ASSERT_EQ(fs.open("f", OpenMode(0x22), false, &f), 0);
    EXPECT_EQ(readAll(*f), c.expected);
  }
  // Keeping at random keeps a subset of the unsynced writes, in order.
  FaultFileSystem fs;
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.open("f", OpenMode(0x22), true, &f), 0);
  // Eight one-byte writes go before the crash at the ninth, with no sync, so each of them may be
  // lost.
  fs.crashAtWrite(9, FaultFileSystem::CrashMode::KeepRandom, 3);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(f->write(std::uint64_t(i), "x", 1), 0);
  EXPECT_EQ(f->write(8, "y", 1).osError, EIO);
  f.reset();
  fs.revive();
  ASSERT_EQ(fs.open("f", OpenMode(0x22), false, &f), 0);
  std::string after = readAll(*f);
  // These checks hold whichever writes were kept: offsets 0 to 7 allow at most 8 bytes, and the
  // crashing "y" must not be among them.
  EXPECT_LE(after.size(), 8u);
  EXPECT_EQ(after.find('y'), std::string::npos);
}

// A crash may tear one write of many sectors: each sector of it is kept whole or lost whole.
TEST(FaultFileTest, KeepingAtRandomTearsAWriteBetweenItsSectors) {
  const std::uint64_t sector = FaultFileSystem::kSector;
  const std::size_t sectors = 32;
  FaultFileSystem fs;
  std::unique_ptr<File> f;
  ASSERT_EQ(fs.open("f", OpenMode(0x22), true, &f), 0);
  // One sector longer than the write under test, which starts half a sector in and so ends half a
  // sector before the end. It is synced, so these bytes are what a lost sector falls back to.
  const std::string old(sector * (sectors + 1), 'o');
  ASSERT_EQ(f->write(0, old.data(), old.size()), 0);
  ASSERT_EQ(f->sync(), 0);
  // One write has been made, so the crash falls on the third: the large write is the second and
  // the "y" after it sets off the crash.
  fs.crashAtWrite(fs.writes() + 2, FaultFileSystem::CrashMode::KeepRandom, 11);
  // Not aligned: the first and last pieces are parts of sectors.
  const std::string fresh(sector * sectors, 'n');
  ASSERT_EQ(f->write(sector / 2, fresh.data(), fresh.size()), 0);
  EXPECT_EQ(f->write(0, "y", 1).osError, EIO);
  f.reset();
  fs.revive();
  ASSERT_EQ(fs.open("f", OpenMode(0x22), false, &f), 0);
  const std::string after = readAll(*f);
  ASSERT_EQ(after.size(), old.size());
  std::size_t kept = 0;
  // 32 sectors of data shifted by half a sector touch 33: the second half of sector 0, sectors 1
  // to 31 whole, and the first half of sector 32.
  for (std::size_t s = 0; s <= sectors; ++s) {
    const std::string part = after.substr(s * sector, sector);
    // Outside the write the old bytes stay; inside, a sector is all new or all old.
    const std::size_t from = s == 0 ? sector / 2 : 0;
    const std::size_t to = s == sectors ? sector / 2 : sector;
    // For sector 0 this also shows that the "y" aimed at offset 0 was not stored.
    EXPECT_EQ(part.substr(0, from), std::string(from, 'o')) << "sector " << s;
    EXPECT_EQ(part.substr(to), std::string(sector - to, 'o')) << "sector " << s;
    const std::string inside = part.substr(from, to - from);
    const bool isNew = inside == std::string(to - from, 'n');
    EXPECT_TRUE(isNew || inside == std::string(to - from, 'o')) << "sector " << s << " is torn";
    kept += isNew;
  }
  // Between 1 and 32 of the 33 pieces must be new. Without both bounds, a crash that kept or
  // dropped the write as a whole would pass the loop above.
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, sectors + 1) << "some sectors of the write are lost";
}

TEST(FileErrorTest, ErrnoValuesMapToEngineNumbersOrStayThemselves) {
  struct Case {
    int err;
    int code;
    const char* described;
  };
  const Case cases[] = {
    {ENOENT, FileNotFound, "File Not Found (2)"},
    {ENOTDIR, PathNotFound, "Path Not Found (3)"},
    {EACCES, AccessDenied, "Access Denied (5)"},
    {EROFS, AccessDenied, "Access Denied (5)"},
    {ENAMETOOLONG, InvalidFilename, "Invalid Filename (45)"},
    // Numbers the system shares with the engine's own table are never passed on as they are:
    // EIO is 5 and ENOSPC 28, EDEADLK 35 and ELOOP 40 in the system's numbering.
    {ELOOP, PathNotFound, "Path Not Found (3)"},
    {EDEADLK, AccessDenied, "Access Denied (5)"},
    {EIO, FileSystemError, "Input/output error (EIO)"},
    {ENOSPC, FileSystemError, "No space left on device (ENOSPC)"},
    {EDQUOT, FileSystemError, "Disk quota exceeded (EDQUOT)"},
  };
  for (const Case& c : cases) {
    const Status st = Status::fromErrno(c.err);
    EXPECT_EQ(st.code, c.code) << c.described;
    // The system's number is kept even where several map to one engine code: EACCES and EROFS both
    // give AccessDenied and differ only here.
    EXPECT_EQ(st.osError, c.err) << c.described;
    // A mapped error is described by the engine's text and number, an unmapped one by the system's
    // text and the errno's name.
    EXPECT_EQ(st.describe(), c.described);
    EXPECT_FALSE(st.isCorruption()) << c.described;
  }
  EXPECT_TRUE(Status::fromErrno(0).ok());
  EXPECT_EQ(Status::fromErrno(EIO).message(), "Input/output error");
  EXPECT_EQ(Status::fromErrno(EIO).text(), "File System Error");
  EXPECT_EQ(Status::corrupt(17).describe(), "Possible data corruption in file (17)");
  EXPECT_TRUE(Status::corrupt(17).isCorruption());
}

TEST(FileErrorTest, ASymbolicLinkLoopIsAPathThatCannotBeFound) {
  testing::TempDir dir;
  const std::string a = dir.file("a.flm"), b = dir.file("b.flm");
  // The first argument is the target, the second the link made, so a points to b and b back to a.
  // The first link can be made while its target does not exist yet.
  ASSERT_EQ(::symlink(b.c_str(), a.c_str()), 0);
  ASSERT_EQ(::symlink(a.c_str(), b.c_str()), 0);
  std::unique_ptr<File> f;
  EXPECT_EQ(posixFileSystem().open(a, OpenMode(0x22), false, &f), PathNotFound);
  // A failed open must leave the caller without a file.
  EXPECT_EQ(f, nullptr);
}

}  // namespace
}  // namespace store
