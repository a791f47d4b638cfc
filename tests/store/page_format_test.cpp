// The bytes the page store writes, compared byte for byte with the file format: the first file
// of one record, the journal of a commit that changes pages before the old end, and the offsets
// and kinds of the byte-range locks of each sharing kind.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "store/page_store.h"
#include "store/page_test_support.h"

namespace store {
namespace {

std::vector<std::uint8_t> le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

void putAt(std::vector<std::uint8_t>* b, std::size_t at, const std::vector<std::uint8_t>& v) {
  std::memcpy(b->data() + at, v.data(), v.size());
}

TEST(PageFormatTest, FirstFileOfOneRecordByteForByte) {
  FaultFileSystem fs;
  fs.setContents("one.flm", {});
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open("one.flm", OpenMode(0x22), false, &s, &fs));
  ASSERT_STORE_OK(s->insert("kdata", 1));
  ASSERT_STORE_OK(s->close());

  std::vector<std::uint8_t> want(512 + 256, 0);
  putAt(&want, 0x04, {0x00, 0x02});  // own size
  putAt(&want, 0x06, le32(0x300));   // journal start = data end
  putAt(&want, 0x0A, le32(0x300));   // journal end
  putAt(&want, 0x0E, {'q', 'U', 'i', 'L'});
  putAt(&want, 0x18, le32(3));          // root created (1), commit (2), header settled (3)
  putAt(&want, 0x1C, le32(0));          // root page 0
  putAt(&want, 0x20 + 4 * 1, le32(0));  // region 1: pages 0 .. 1
  putAt(&want, 0x110 + 4 * 1, le32(1));
  for (int c = 2; c <= 59; ++c) {  // empty regions start where region 1 ends
    putAt(&want, 0x20 + 4 * std::size_t(c), le32(1));
    putAt(&want, 0x110 + 4 * std::size_t(c), le32(1));
  }
  // The leaf: own offset, stored = uncompressed = unabridged = 28 (13 + 5 + 10), 2 records,
  // level 0; the empty-key record and "kdata" (key "k"), both with both lengths; fill 0xB0.
  const std::vector<std::uint8_t> page = {0x00, 0x02, 0x00, 0x00, 28,  0,   28,  0,  28,   0,
                                          2,    0,    0,    0xC0, 0,   0,   0,   0,  0xC0, 5,
                                          0,    1,    0,    'k',  'd', 'a', 't', 'a'};
  putAt(&want, 0x200, page);
  std::memset(want.data() + 0x200 + page.size(), 0xB0, 256 - page.size());

  auto got = fs.contents("one.flm");
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(int(got[i]), int(want[i])) << "byte " << i;
}

// A file of one leaf, then a commit that changes that leaf (its home lies before the old end),
// stopped by a crash just after the commit point.
TEST(PageFormatTest, JournalHoldsThePageThenTheNewHeaderAndOffsetZeroPointsAtIt) {
  FaultFileSystem fs;
  fs.setContents("j.flm", {});
  PageStore* s = nullptr;
  ASSERT_STORE_OK(PageStore::open("j.flm", OpenMode(0x22), false, &s, &fs));
  ASSERT_STORE_OK(s->insert("kdata", 1));
  ASSERT_STORE_OK(s->close());
  const auto old = fs.contents("j.flm");
  ASSERT_EQ(old.size(), 0x300u);

  ASSERT_STORE_OK(PageStore::open("j.flm", OpenMode(0x22), false, &s, &fs));
  ASSERT_STORE_OK(s->insert("mx", 1));
  // Phase one writes the page into the journal with the header copy after it (one write), then
  // the header at offset 0; the next write (the page going home) never happens.
  fs.crashAtWrite(fs.writes() + 3, FaultFileSystem::CrashMode::LoseUnsynced);
  s->endAccess();
  ASSERT_TRUE(fs.crashed());
  s->discard();
  fs.revive();
  const auto b = fs.contents("j.flm");
  ASSERT_EQ(b.size(), 0x600u);

  // Offset 0: the old header, its journal fields set to the journal's bounds.
  std::vector<std::uint8_t> pointing(old.begin(), old.begin() + 512);
  putAt(&pointing, 0x06, le32(0x300));
  putAt(&pointing, 0x0A, le32(0x600));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 512), pointing);
  // The old page is untouched at its home.
  EXPECT_TRUE(std::equal(old.begin() + 0x200, old.end(), b.begin() + 0x200));
  // 0x300: the new image of page 0, exactly as it goes home (own offset 0x200).
  std::string image;
  ASSERT_STORE_OK(
    buildImage(0, {PageEntry{}, PageEntry{"kdata", 1, 0}, PageEntry{"mx", 1, 0}}, &image));
  setImageOffset(&image, 0x200);
  ASSERT_EQ(image.size(), 256u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), b.begin() + 0x300,
                         [](char x, std::uint8_t y) { return std::uint8_t(x) == y; }));
  // 0x400: the new header as it stood when appended: own position 0, own size 0x200, change
  // counter one up, journal start at the larger end, journal end grown by the journaled page.
  std::vector<std::uint8_t> copy(old.begin(), old.begin() + 512);
  putAt(&copy, 0x06, le32(0x300));
  putAt(&copy, 0x0A, le32(0x400));
  putAt(&copy, 0x18, le32(4));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 0x400, b.end()), copy);

  // A writer applies the journal: the page goes home, the header is settled (counter + 1).
  ASSERT_STORE_OK(PageStore::open("j.flm", OpenMode(0x22), false, &s, &fs));
  ASSERT_STORE_OK(s->close());
  const auto after = fs.contents("j.flm");
  ASSERT_EQ(after.size(), 0x300u);
  std::vector<std::uint8_t> settled = copy;
  putAt(&settled, 0x0A, le32(0x300));
  putAt(&settled, 0x18, le32(5));
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.begin() + 512), settled);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin() + 0x200,
                         [](char x, std::uint8_t y) { return std::uint8_t(x) == y; }));
}

// Passes everything to in-memory files and records every lock taken.
struct LockCall {
  std::uint64_t offset, length;
  LockKind kind;
  bool operator==(const LockCall&) const = default;
};

class RecordingFile : public ForwardingFile {
public:
  RecordingFile(std::unique_ptr<File> inner, std::vector<LockCall>* calls)
    : ForwardingFile(std::move(inner)), calls_(calls) {}
  Status tryLock(std::uint64_t o, std::uint64_t n, LockKind k) override {
    calls_->push_back({o, n, k});
    return ForwardingFile::tryLock(o, n, k);
  }

private:
  std::vector<LockCall>* calls_;
};

class RecordingFileSystem : public ForwardingFileSystem {
public:
  RecordingFileSystem() : ForwardingFileSystem(inner) {}

  FaultFileSystem inner;
  std::vector<LockCall> calls;

private:
  std::unique_ptr<File> wrap(std::unique_ptr<File> file) override {
    return std::make_unique<RecordingFile>(std::move(file), &calls);
  }
};

TEST(PageFormatTest, LockBytesOfEachSharingKind) {
  const LockCall commitRange{0x80000000u, 1023, LockKind::Exclusive};
  const LockCall writerByte{0x80000000u + 1023, 1, LockKind::Exclusive};
  const LockCall recordSeven{0x80000000u + 1025 + 7, 1, LockKind::Exclusive};
  struct Case {
    const char* name;
    std::uint8_t mode;
    bool readerSlot;                // a read takes one reader slot (shared)
    std::vector<LockCall> onWrite;  // an insert and its commit
  };
  const Case cases[] = {
    {"deny none", 0x42, true, {writerByte, commitRange}},
    {"compatibility", 0x02, true, {writerByte, commitRange}},
    {"deny write", 0x22, false, {commitRange}},
    {"deny all", 0x12, false, {}},
    {"deny read", 0x32, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFileSystem fs;
    fs.inner.setContents("l.flm", {});
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open("l.flm", OpenMode(c.mode), false, &s, &fs));
    ASSERT_STORE_OK(s->insert("a1", 1));
    fs.calls.clear();
    ASSERT_STORE_OK(s->endAccess());
    bool found = false;
    ASSERT_STORE_OK(s->findExact("a", &found));
    ASSERT_TRUE(found);
    ASSERT_STORE_OK(s->endAccess());
    if (c.readerSlot) {
      ASSERT_EQ(fs.calls.size(), 2u);
      EXPECT_EQ(fs.calls[0], commitRange);
      EXPECT_GE(fs.calls[1].offset, 0x80000000u);
      EXPECT_LT(fs.calls[1].offset, 0x80000000u + 1023);
      EXPECT_EQ(fs.calls[1].length, 1u);
      EXPECT_EQ(fs.calls[1].kind, LockKind::Shared);
    } else {
      EXPECT_EQ(fs.calls, c.onWrite);
    }
    fs.calls.clear();
    ASSERT_STORE_OK(s->insert("b2", 1));
    ASSERT_STORE_OK(s->endAccess());
    EXPECT_EQ(fs.calls, c.onWrite);
    fs.calls.clear();
    ASSERT_STORE_OK(s->holdRecord(7));
    EXPECT_EQ(fs.calls, std::vector<LockCall>{recordSeven});
    s->releaseRecord(7);
    s->discard();
  }
}

// A writer that finds a committed journal applies it holding the writer byte and every reader
// slot; a store of the exclusive kind takes no lock for it.
TEST(PageFormatTest, ApplyingAJournalLocksTheWriterByteAndTheReaderSlots) {
  const LockCall commitRange{0x80000000u, 1023, LockKind::Exclusive};
  const LockCall writerByte{0x80000000u + 1023, 1, LockKind::Exclusive};
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::vector<LockCall> locks;
  };
  const Case cases[] = {
    {"deny write", 0x22, {writerByte, commitRange}},
    {"deny all", 0x12, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFileSystem fs;
    fs.inner.setContents("a.flm", {});
    PageStore* s = nullptr;
    ASSERT_STORE_OK(PageStore::open("a.flm", OpenMode(0x22), false, &s, &fs));
    ASSERT_STORE_OK(s->insert("kdata", 1));
    ASSERT_STORE_OK(s->close());
    ASSERT_STORE_OK(PageStore::open("a.flm", OpenMode(0x22), false, &s, &fs));
    ASSERT_STORE_OK(s->insert("mx", 1));
    // Journal (page and header copy), header at offset 0, then the crash: the journal is left
    // committed and pending.
    fs.inner.crashAtWrite(fs.inner.writes() + 3, FaultFileSystem::CrashMode::LoseUnsynced);
    s->endAccess();
    ASSERT_TRUE(fs.inner.crashed());
    s->discard();
    fs.inner.revive();
    ASSERT_TRUE(testing::headerOf(fs.inner.contents("a.flm")).journalPending());

    ASSERT_STORE_OK(PageStore::open("a.flm", OpenMode(c.mode), false, &s, &fs));
    fs.calls.clear();
    bool found = false;
    ASSERT_STORE_OK(s->findExact("m", &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(fs.calls, c.locks);
    EXPECT_FALSE(testing::headerOf(fs.inner.contents("a.flm")).journalPending());
    s->discard();
  }
}

}  // namespace
}  // namespace store
