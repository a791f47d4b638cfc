// Page images: run-length encoding and decoding byte for byte, record packing flags and prefixes,
// the choice between plain and compressed images, and the checks that refuse damaged images.

#include <gtest/gtest.h>

#include <random>

#include "store/little_endian.h"
#include "store/page_image.h"
#include "store/page_test_support.h"

namespace store {
namespace {

std::string bytesOf(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(char(b));
  return s;
}

const std::uint8_t* u8(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

std::string decode(const std::string& in, std::size_t outSize, Status* st) {
  std::string out(outSize, '\0');
  *st = decompressRuns(u8(in), in.size(), reinterpret_cast<std::uint8_t*>(out.data()), outSize);
  return out;
}

struct RunCase {
  const char* name;
  std::string plain;
  bool compresses;
  std::string encoded;
};

TEST(RunLengthTest, EncodesExactlyAndDecodesBack) {
  const RunCase cases[] = {
    {"no run", "abcdef", false, ""},
    {"run of three stays literal", "xaaay", false, ""},
    {"run of four", "xaaaay", true, bytesOf({2, 'x', 'a', 3, 1, 'y'})},
    {"ends with a run: final count 0", "aaaa", true, bytesOf({1, 'a', 3, 0})},
    {"two runs", "aaaabbbbbc", true, bytesOf({1, 'a', 3, 1, 'b', 4, 1, 'c'})},
    {"long repeat count takes two bytes", std::string(200, ' '), true,
     bytesOf({1, ' ', 0xC7, 0x01, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(compressRuns(u8(c.plain), c.plain.size(), &out), c.compresses);
    if (!c.compresses) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    EXPECT_EQ(out, c.encoded);
    Status st;
    EXPECT_EQ(decode(out, c.plain.size(), &st), c.plain);
    EXPECT_TRUE(st.ok());
  }
  // 130 distinct literals before a run: the literal count 131 is written as 0x83 0x01.
  std::string literals;
  for (int i = 0; i < 130; ++i) literals.push_back(char(i % 2 ? 'a' + i % 25 : 'A' + i % 25));
  std::string plain = literals + "zzzzz";
  std::string out;
  ASSERT_TRUE(compressRuns(u8(plain), plain.size(), &out));
  EXPECT_EQ(out.substr(0, 2), bytesOf({0x83, 0x01}));
  Status st;
  EXPECT_EQ(decode(out, plain.size(), &st), plain);
}

TEST(RunLengthTest, DecoderStopsBeforeTheFinalCount) {
  Status st;
  EXPECT_EQ(decode(bytesOf({1, 'a', 3}), 4, &st), "aaaa");
  EXPECT_TRUE(st.ok());
}

TEST(RunLengthTest, RandomRoundTrips) {
  std::mt19937 rng(1);
  for (int i = 0; i < 300; ++i) {
    std::string plain;
    std::size_t n = rng() % 2000;
    while (plain.size() < n)
      plain.append(1 + rng() % (rng() % 3 ? 3 : 60), char("ab \0"[rng() % 4]));
    std::string out;
    if (!compressRuns(u8(plain), plain.size(), &out)) continue;
    Status st;
    ASSERT_EQ(decode(out, plain.size(), &st), plain);
    ASSERT_TRUE(st.ok());
  }
}

// The encoding as the format states it, a byte at a time: each run of four or more equal bytes,
// found from where the last one ended, closes the literals with its first byte and repeats it.
bool encodeByteByByte(const std::string& in, std::string* out) {
  const std::size_t n = in.size();
  std::size_t pending = 0, i = 0;
  bool any = false;
  while (i + 3 < n) {
    if (in[i] != in[i + 1] || in[i] != in[i + 2] || in[i] != in[i + 3]) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && in[j] == in[i]) ++j;
    putCount(i - pending + 1, out);
    out->append(in, pending, i - pending + 1);
    putCount(j - i - 1, out);
    pending = i = j;
    any = true;
  }
  if (!any) return false;
  putCount(n - pending, out);
  out->append(in, pending, n - pending);
  return true;
}

TEST(RunLengthTest, EncodesAsTheFormatStatesAtEveryPlaceAndLength) {
  // Runs of every length from one byte to thousands, starting anywhere, among literals of a
  // few letters (runs of three and four equal letters come by chance), at every input length.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string plain;
    const std::size_t n = i < 400 ? std::size_t(i) : rng() % (i % 10 ? 300 : 20000);
    while (plain.size() < n) {
      const std::size_t run = rng() % 4 ? 1 + rng() % 6 : 1 + rng() % (rng() % 2 ? 40 : 3000);
      plain.append(std::min(run, n - plain.size()), " aab\0"[rng() % 5]);
    }
    std::string got, want;
    const bool compresses = compressRuns(u8(plain), plain.size(), &got);
    ASSERT_EQ(compresses, encodeByteByByte(plain, &want)) << "input " << i;
    ASSERT_EQ(got, want) << "input " << i;
  }
}

TEST(RunLengthTest, RefusesCountsBeyondTheExpectedLength) {
  struct Bad {
    const char* name;
    std::string in;
    std::size_t size;
    int check;
  };
  const Bad cases[] = {
    {"literal count beyond", bytesOf({5, 'a', 'b', 'c', 'd', 'e'}), 4, CheckLiteralCount},
    {"repeat count beyond", bytesOf({1, 'a', 9}), 4, CheckRepeatCount},
    {"input ends in the literals", bytesOf({3, 'a'}), 4, CheckLiteralCount},
    {"input ends before a repeat", bytesOf({1, 'a'}), 4, CheckRepeatCount},
    {"repeat with nothing before it", bytesOf({0, 3}), 3, CheckRepeatCount},
    {"endless count", bytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x80}), 3, CheckLiteralCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status st;
    decode(c.in, c.size, &st);
    EXPECT_EQ(st, Status::corrupt(c.check));
  }
}

std::vector<PageEntry> entries(std::initializer_list<std::pair<std::string, int>> list) {
  std::vector<PageEntry> v;
  for (auto& [bytes, key] : list) v.push_back(PageEntry{bytes, std::uint16_t(key), 0});
  return v;
}

TEST(PackingTest, FlagsAndSharedPrefixes) {
  std::string a200(200, 'a');
  std::string b200 = a200;
  b200[150] = 'b';
  std::string eighty(80, 'q');
  struct Case {
    const char* name;
    std::vector<PageEntry> records;
    int secondFlags;
  };
  const Case cases[] = {
    // Same length, other key length: bit 7 clear, bit 6 set; 63 bytes shared.
    {"same length, other key length", entries({{a200, 10}, {b200, 12}}), 0x40 | 63},
    {"same lengths", entries({{a200, 10}, {b200, 10}}), 63},
    {"80 equal bytes share only 63", entries({{eighty + "1", 5}, {eighty + "2", 5}}), 63},
    {"prefix up to the previous length", entries({{"ab", 2}, {"abc", 3}}), 0xC0 | 2},
    {"nothing shared", entries({{"x", 1}, {"y", 1}}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string packed;
    packRecords(c.records, &packed);
    EXPECT_EQ(std::uint8_t(packed[0]), 0xC0) << "first record has both lengths";
    std::size_t second = 5 + c.records[0].bytes.size();
    EXPECT_EQ(std::uint8_t(packed[second]), c.secondFlags);
    std::vector<PageEntry> back;
    ASSERT_TRUE(unpackRecords(u8(packed), packed.size(), 2, &back).ok());
    ASSERT_EQ(back.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(back[i].bytes, c.records[i].bytes);
      EXPECT_EQ(back[i].keyLength, c.records[i].keyLength);
    }
  }
}

TEST(PackingTest, RefusesDamagedRecords) {
  std::string good;
  packRecords(entries({{"abcdef", 3}, {"abcxyz", 3}}), &good);
  struct Bad {
    const char* name;
    std::string packed;
    std::size_t count;
    int check;
  };
  std::string noLengths = good;
  noLengths[0] = char(0x80);
  std::string firstPrefix = good;
  firstPrefix[0] = char(0xC1);
  std::string longPrefix = good;
  longPrefix[11] = char(std::uint8_t(good[11]) | 0x3F);  // second record shares 63 of 6 bytes
  std::string keyTooLong = good;
  keyTooLong[3] = 9;  // key length 9 of a record of 6
  const Bad cases[] = {
    {"first record without lengths", noLengths, 2, CheckFirstRecordFlags},
    {"first record with a prefix", firstPrefix, 2, CheckFirstRecordFlags},
    {"prefix beyond the previous record", longPrefix, 2, CheckPackedRecord},
    {"key longer than record", keyTooLong, 2, CheckKeyLength},
    {"bytes left over", good + "x", 2, CheckRecordsEnd},
    {"records cut short", good.substr(0, good.size() - 1), 2, CheckRecordsEnd},
    {"fewer records than counted", good, 3, CheckRecordsEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageEntry> out;
    EXPECT_EQ(unpackRecords(u8(c.packed), c.packed.size(), c.count, &out),
              Status::corrupt(c.check));
  }
}

TEST(ImageTest, PlainWhenCompressionSavesNoWholeUnit) {
  std::mt19937 rng(4);
  auto noise = [&](std::size_t n) {
    std::string s;
    while (s.size() < n) {
      char ch = char(rng());
      if (s.empty() || ch != s.back()) s.push_back(ch);
    }
    return s;
  };
  struct Case {
    const char* name;
    std::vector<PageEntry> records;
    bool compressed;
    int sizeClass;
  };
  const Case cases[] = {
    {"no runs: plain", {PageEntry{}, PageEntry{"k" + noise(600), 1, 0}}, false, 3},
    {"a run that saves less than a unit: plain",
     {PageEntry{}, PageEntry{"k" + noise(200) + std::string(40, ' ') + noise(60), 1, 0}},
     false,
     2},
    {"mostly blanks: compressed",
     {PageEntry{}, PageEntry{"k" + std::string(3000, ' ') + "x", 1, 0}},
     true,
     1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image;
    PageImageInfo info;
    ASSERT_TRUE(buildImage(0, c.records, &image, &info).ok());
    EXPECT_EQ(info.compressed, c.compressed);
    EXPECT_EQ(info.sizeClass, c.sizeClass);
    EXPECT_EQ(image.size(), std::size_t(c.sizeClass) * 256);
    if (!c.compressed) EXPECT_EQ(info.storedSize, info.uncompressedSize);
    EXPECT_EQ(info.unabridgedSize, unabridgedSize(c.records, false));
    for (std::size_t i = info.storedSize; i < image.size(); ++i)
      ASSERT_EQ(std::uint8_t(image[i]), kFillByte);
    setImageOffset(&image, 0x1200);
    int level = -1;
    std::vector<PageEntry> back;
    ASSERT_TRUE(parseImage(u8(image), image.size(), 0x1200, &level, &back).ok());
    EXPECT_EQ(level, 0);
    ASSERT_EQ(back.size(), c.records.size());
    EXPECT_EQ(back[1].bytes, c.records[1].bytes);
  }
}

TEST(ImageTest, IndexPageCarriesChildNumbersUncompressed) {
  std::vector<PageEntry> recs{PageEntry{"", 0, 7},
                              PageEntry{"m" + std::string(300, ' '), 301, 0x01020304}};
  std::string image;
  PageImageInfo info;
  ASSERT_TRUE(buildImage(2, recs, &image, &info).ok());
  EXPECT_TRUE(info.compressed);
  EXPECT_EQ(info.unabridgedSize, 13u + (0 + 9) + (301 + 9));
  const auto* p = u8(image);
  EXPECT_EQ(p[12], 2);
  EXPECT_EQ(p[13], 7);
  EXPECT_EQ(p[17], 0x04);
  EXPECT_EQ(p[20], 0x01);
  int level;
  std::vector<PageEntry> back;
  ASSERT_TRUE(parseImage(p, image.size(), 0, &level, &back).ok());
  EXPECT_EQ(back[1].child, 0x01020304);
  EXPECT_EQ(back[1].bytes, recs[1].bytes);
}

TEST(ImageTest, RefusesDamagedImages) {
  std::vector<PageEntry> recs{PageEntry{}, PageEntry{"b1", 1, 0}, PageEntry{"c2", 1, 0}};
  std::string image;
  ASSERT_TRUE(buildImage(0, recs, &image).ok());
  setImageOffset(&image, 0x300);
  struct Bad {
    const char* name;
    std::size_t at;
    int value;
    std::uint32_t home;
    int check;
  };
  const Bad cases[] = {
    {"another page's offset", 0, 0x00, 0x400, CheckPageHeader},
    {"stored size of another class", 5, 0x02, 0x300, CheckStoredSize},
    {"no records", 10, 0x00, 0x300, CheckEmptyPage},
    {"stored size above uncompressed", 6, 0x05, 0x300, CheckPageHeader},
    {"keys out of order", 13 + 5 + 0 + 1 + 4, 'z', 0x300, CheckRecordOrder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = image;
    bad[c.at] = char(c.value);
    int level;
    std::vector<PageEntry> out;
    EXPECT_EQ(parseImage(u8(bad), bad.size(), c.home, &level, &out), Status::corrupt(c.check));
  }
  // An index entry with data bytes is refused.
  std::vector<PageEntry> idx{PageEntry{"", 0, 1}, PageEntry{"kdata", 1, 2}};
  ASSERT_TRUE(buildImage(1, idx, &image).ok());
  int level;
  std::vector<PageEntry> out;
  EXPECT_EQ(parseImage(u8(image), image.size(), 0, &level, &out), Status::corrupt(CheckIndexEntry));
  // An image above 59 units is refused when built.
  std::string noise;
  std::mt19937 rng(8);
  while (noise.size() < 15090) {
    char ch = char(rng());
    if (noise.empty() || ch != noise.back()) noise.push_back(ch);
  }
  EXPECT_EQ(buildImage(0, {PageEntry{}, PageEntry{noise, 1, 0}}, &image),
            Status::corrupt(CheckImageTooLarge));
}

// Leaf records for a compressed page: keys in order, data of blanks and noise in runs that
// straddle records (a record ending in blanks, the next beginning with them), lengths from a
// few bytes to a catalogue record's 14 KB, some sharing long prefixes with the record before.
std::vector<PageEntry> runRecords(std::mt19937& rng, std::size_t count, std::size_t maxLength) {
  std::vector<PageEntry> recs{PageEntry{}};
  std::string previous;
  for (std::size_t i = 1; i < count; ++i) {
    std::string key = "k" + std::to_string(1000 + i);
    std::string data;
    const std::size_t length = rng() % maxLength;
    if (rng() % 3 == 0 && !previous.empty()) data = previous.substr(0, rng() % previous.size());
    while (data.size() < length) {
      if (rng() % 2) {
        data.append(rng() % 300 + 4, rng() % 4 ? ' ' : '\0');
      } else {
        for (std::size_t n = rng() % 40 + 1; n; --n) data.push_back(char('a' + rng() % 26));
      }
    }
    data.resize(length);
    previous = data;
    recs.push_back(PageEntry{key + data, std::uint16_t(key.size()), 0});
  }
  return recs;
}

void expectSameRecords(const std::vector<PageEntry>& got, const std::vector<PageEntry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].bytes, want[i].bytes);
    EXPECT_EQ(got[i].keyLength, want[i].keyLength);
  }
}

TEST(ImageTest, CompressedPagesDecodeIntoRecordsAlreadyHeld) {
  // One vector of records, and one page's records, are decoded into again and again, as the
  // cache does with the object of a page it dropped: records longer and shorter than the ones
  // held, more and fewer of them. A page's records make the image they were decoded from.
  struct Case {
    const char* name;
    std::size_t count, maxLength;
  };
  const Case cases[] = {
    {"two records, the second up to 14 KB", 2, 14000},
    {"a few records of a few KB", 6, 4000},
    {"many short records", 120, 60},
    {"a single empty-key record", 1, 1},
  };
  std::mt19937 rng(18);
  std::vector<PageEntry> held;
  PageRecords page;
  for (int round = 0; round < 40; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      const auto recs = runRecords(rng, c.count, c.maxLength);
      std::string image;
      PageImageInfo info;
      ASSERT_TRUE(buildImage(0, recs, &image, &info).ok());
      if (!info.compressed) continue;
      int level = -1;
      ASSERT_TRUE(parseImage(u8(image), image.size(), 0, &level, &held).ok());
      EXPECT_EQ(level, 0);
      expectSameRecords(held, recs);
      level = -1;
      ASSERT_TRUE(parseImage(u8(image), image.size(), 0, &level, &page).ok());
      EXPECT_EQ(level, 0);
      expectSameRecords(page.entries(), recs);
      std::string again;
      ASSERT_TRUE(buildImage(0, page, &again).ok());
      EXPECT_EQ(again, image);
    }
  }
}

// What the page's records decode to the long way: the whole run-length stream first, then the
// records, then their order.
Status decodeLongWay(const std::string& image, std::vector<PageEntry>* out) {
  auto field = [&](std::size_t at) { return std::size_t(u8(image)[at] | u8(image)[at + 1] << 8); };
  const std::size_t stored = field(4);
  const std::size_t plainSize = field(6) - kPageHeaderSize;
  const std::size_t count = field(10);
  std::string plain(plainSize, '\0');
  Status st = decompressRuns(u8(image) + kPageHeaderSize, stored - kPageHeaderSize,
                             reinterpret_cast<std::uint8_t*>(plain.data()), plainSize);
  if (!st.ok()) return st;
  st = unpackRecords(u8(plain), plainSize, count, out);
  if (!st.ok()) return st;
  for (std::size_t i = 1; i < out->size(); ++i)
    if (compareKeys((*out)[i - 1].key(), (*out)[i].key()) >= 0)
      return Status::corrupt(CheckRecordOrder);
  return Status::success();
}

TEST(ImageTest, DamagedCompressedPagesFailWithTheFirstFaultOfTheirRunsThenRecords) {
  // Bytes of the compressed body changed at random: counts that run past the page or past the
  // records' length, flags and lengths that make a record end beyond the rest. The page must
  // fail with the check the long way names (a fault of the runs before one of the records) or
  // decode to what the long way gives, into fresh records and into records already held (as
  // entries and as a page's records).
  std::mt19937 rng(1818);
  std::vector<PageEntry> held = runRecords(rng, 8, 3000);
  PageRecords page;
  page.assign(held);
  int failures = 0, decoded = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const bool large = trial % 2;  // records of a catalogue's size, or short ones
    const auto recs = runRecords(rng, 1 + rng() % (large ? 4 : 12), large ? 14000 : 400);
    std::string image;
    PageImageInfo info;
    ASSERT_TRUE(buildImage(0, recs, &image, &info).ok());
    if (!info.compressed) continue;
    for (int n = 1 + rng() % 3; n; --n) {
      const std::size_t at = kPageHeaderSize + rng() % (info.storedSize - kPageHeaderSize);
      image[at] = char(rng() % 4 ? rng() : image[at] ^ 0x80);
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<PageEntry> want;
    const Status expected = decodeLongWay(image, &want);
    std::vector<PageEntry> fresh;
    int level = -1;
    const Status intoFresh = parseImage(u8(image), image.size(), 0, &level, &fresh);
    ASSERT_EQ(intoFresh, expected);
    ASSERT_EQ(parseImage(u8(image), image.size(), 0, &level, &held), expected);
    ASSERT_EQ(parseImage(u8(image), image.size(), 0, &level, &page), expected);
    if (expected.ok()) {
      expectSameRecords(fresh, want);
      expectSameRecords(held, want);
      expectSameRecords(page.entries(), want);
      ++decoded;
    } else {
      ++failures;
    }
  }
  // Both outcomes were reached, the failures through many kinds of damage.
  EXPECT_GT(failures, 500);
  EXPECT_GT(decoded, 50);
}

// A leaf of one record, as its image: the record's key and length as leafFirstRecord reads them,
// and any run of its bytes as copyFirstRecord decodes it, against the record parseImage gives.
std::string noise(std::mt19937& rng, std::size_t n) {
  std::string s;
  while (s.size() < n) {
    const char c = char('a' + rng() % 26);
    if (s.size() >= 2 && s[s.size() - 1] == c && s[s.size() - 2] == c) continue;  // no run of 4
    s.push_back(c);
  }
  return s;
}

TEST(ImageTest, TheRecordOfALeafOfOneIsReadFromItsImageAsItDecodes) {
  std::mt19937 rng(5151);
  std::string shared = "shared prefix " + std::string(200, ' ');
  struct Case {
    const char* name;
    std::string key, data;
  };
  const std::string catalogue = testing::catalogueRecord("", 14422, rng);
  const Case cases[] = {
    {"the empty-key record", "", ""},
    {"a key alone", "k0001", ""},
    {"a long key alone", std::string(300, 'k'), ""},
    {"short text (a plain page)", "k0002", noise(rng, 40)},
    {"noise of 12 000 bytes (a plain page)", "k0003", noise(rng, 12000)},
    {"blanks (one run)", "k0004", std::string(300, ' ')},
    {"a run that begins in the key", "k000    ", std::string(500, ' ') + "end"},
    {"a run to the last byte", "k0005", noise(rng, 100) + std::string(1000, ' ')},
    {"runs of 127 and 128 bytes", "k0006",
     "a" + std::string(127, ' ') + "b" + std::string(128, ' ') + "c"},
    {"a catalogue's record", "k0007", catalogue},
    {"the longest record", "k0008", noise(rng, 15000) + std::string(15093 - 15000 - 5, ' ')},
    {"a record sharing the blanks of a key", shared, shared},
  };
  RecordScratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PageEntry> recs{
      PageEntry{c.key + c.data, std::uint16_t(c.key.size()), 0}};
    std::string image;
    ASSERT_TRUE(buildImage(0, recs, &image).ok());
    std::vector<PageEntry> parsed;
    int level = -1;
    ASSERT_TRUE(parseImage(u8(image), image.size(), 0, &level, &parsed).ok());
    ASSERT_EQ(parsed.size(), 1u);
    const std::string& bytes = parsed[0].bytes;
    std::string key;
    std::size_t length = 0;
    ASSERT_TRUE(leafFirstRecord(u8(image), image.size(), 0, &key, &length));
    EXPECT_EQ(key, parsed[0].key());
    EXPECT_EQ(length, bytes.size());
    // The whole record, the data after the key, nothing at either end, single bytes, and
    // random runs of it.
    std::vector<std::pair<std::size_t, std::size_t>> runs = {
      {0, bytes.size()}, {key.size(), bytes.size() - key.size()}, {0, 0}, {bytes.size(), 0}};
    if (!bytes.empty()) runs.insert(runs.end(), {{0, 1}, {bytes.size() - 1, 1}});
    for (int i = 0; i < 30 && !bytes.empty(); ++i) {
      const std::size_t from = rng() % bytes.size();
      runs.emplace_back(from, rng() % (bytes.size() - from + 1));
    }
    for (const auto& [from, n] : runs) {
      SCOPED_TRACE("bytes " + std::to_string(from) + " to " + std::to_string(from + n));
      std::string out(n + 2, '#');
      ASSERT_TRUE(copyFirstRecord(u8(image), from, n, out.data() + 1));
      EXPECT_EQ(out.substr(1, n), bytes.substr(from, n));
      EXPECT_EQ(out.front(), '#');  // nothing written outside the run
      EXPECT_EQ(out.back(), '#');
    }
    std::string past(2, '#');
    EXPECT_FALSE(copyFirstRecord(u8(image), bytes.size(), 1, past.data()));
    // Checked and decoded whole in one pass, into a scratch that holds the case before.
    std::uint16_t keyLength = 0;
    ASSERT_TRUE(leafLoneRecord(u8(image), image.size(), 0, &scratch, &keyLength));
    EXPECT_EQ(scratch.bytes(), bytes);
    EXPECT_EQ(keyLength, key.size());
    // The same page with its fill changed is still read (a reader never looks at it); for a
    // move as it stands it is not the image this writer makes.
    EXPECT_TRUE(leafFirstKey(u8(image), image.size(), 0, &key));
    std::string refilled = image;
    refilled.back() = char(kFillByte ^ 1);
    const bool hasFill = get16(u8(image) + 4) < image.size();
    EXPECT_TRUE(leafFirstRecord(u8(refilled), refilled.size(), 0, &key, &length));
    EXPECT_EQ(leafFirstKey(u8(refilled), refilled.size(), 0, &key), !hasFill);
  }
  // Of a leaf of several records, the first one's key and length.
  for (int round = 0; round < 20; ++round) {
    auto recs = runRecords(rng, 2 + rng() % 10, 3000);
    recs.erase(recs.begin());  // without the empty-key record, which is shorter than any
    if (recs.size() < 2) continue;
    std::string image;
    ASSERT_TRUE(buildImage(0, recs, &image).ok());
    std::string key;
    std::size_t length = 0;
    ASSERT_TRUE(leafFirstRecord(u8(image), image.size(), 0, &key, &length));
    EXPECT_EQ(key, recs[0].key());
    EXPECT_EQ(length, recs[0].bytes.size());
    // Not a leaf of one record.
    std::uint16_t keyLength = 0;
    EXPECT_FALSE(leafLoneRecord(u8(image), image.size(), 0, &scratch, &keyLength));
  }
}

// Records of runs of blanks, zeros and letters at places of their own, of every length, decoded
// one after another into one scratch (which writes of a run only what differs from the runs the
// record before left): each reads as it decodes, whatever stood there, plain pages and failed
// decodings between them included.
TEST(ImageTest, RecordsDecodedOneAfterAnotherIntoOneScratchEachReadAsTheyDecode) {
  std::mt19937 rng(4747);
  const auto leafOf = [&](int trial, std::string* record, std::string* image) {
    std::string data;
    const std::size_t length = rng() % 4 ? 14000 + rng() % 400 : rng() % 15000;
    const char blanks[] = {' ', '\0', 'x'};
    while (data.size() < length) {
      if (rng() % 3) {
        // Mostly the same places from one record to the next, their ends moved a little.
        data.append(trial % 7 ? 500 + rng() % 40 : rng() % 3000, blanks[rng() % 3]);
      } else {
        data.append(trial % 5 ? noise(rng, 1 + rng() % 60) : std::string(3, 'x'));
      }
    }
    data.resize(length);
    const std::string key = "k" + std::to_string(trial);
    *record = key + data;
    ASSERT_TRUE(buildImage(0, {PageEntry{*record, std::uint16_t(key.size()), 0}}, image).ok());
  };
  RecordScratch scratch;
  int compressed = 0, failed = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::string record, image;
    if (trial % 11 == 10) {
      // Another record whose decoding fails at its last run, after it wrote the rest: the
      // count of that run changed (its stored bytes end with it and an empty literal).
      leafOf(trial, &record, &image);
      const std::size_t stored = get16(u8(image) + 4);
      if (stored < get16(u8(image) + 6) && record.back() == record[record.size() - 5]) {
        image[stored - 2] ^= 1;
        std::uint16_t kl = 0;
        ASSERT_FALSE(leafLoneRecord(u8(image), image.size(), 0, &scratch, &kl));
        ++failed;
      }
    }
    leafOf(trial, &record, &image);
    compressed += get16(u8(image) + 4) < get16(u8(image) + 6);
    std::uint16_t keyLength = 0;
    ASSERT_TRUE(leafLoneRecord(u8(image), image.size(), 0, &scratch, &keyLength));
    ASSERT_EQ(scratch.bytes(), record);
    EXPECT_EQ(keyLength, 1 + std::to_string(trial).size());
  }
  EXPECT_GT(compressed, 1000);
  EXPECT_GT(failed, 50);
}

TEST(ImageTest, ALeafOfOneRecordIsTakenFromItsImageOnlyWhenTheImageDecodes) {
  // Leaves of one record, plain and compressed, short and of a catalogue's size, with bytes
  // changed anywhere (header, lengths, counts, literals, fill): an image that leafFirstRecord
  // takes for a leaf of one record decodes, to the record it reads, and one that fails to decode
  // is never taken (the page store then reads it the long way, which fails as it always has).
  std::mt19937 rng(2626);
  int taken = 0, failed = 0;
  RecordScratch scratch;  // each trial decoded where the one before was, or failed
  for (int trial = 0; trial < 4000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string key = "k" + std::to_string(rng() % 100000);
    std::string data;
    switch (trial % 3) {
    case 0: data = testing::catalogueRecord("", 100 + rng() % 14000, rng); break;
    case 1: data = noise(rng, rng() % 3000); break;
    default: data = runRecords(rng, 2, 6000).back().bytes; break;
    }
    std::string image;
    ASSERT_TRUE(
      buildImage(0, {PageEntry{key + data, std::uint16_t(key.size()), 0}}, &image).ok());
    const std::size_t stored = get16(u8(image) + 4);
    for (int n = 1 + rng() % 3; n; --n) {
      // Mostly in the bytes used; the header and the fill too.
      const std::size_t at = rng() % 8 ? rng() % stored : rng() % image.size();
      image[at] = char(rng() % 4 ? rng() : image[at] ^ 0x80);
    }
    std::vector<PageEntry> parsed;
    int level = -1;
    const Status st = parseImage(u8(image), image.size(), 0, &level, &parsed);
    std::string gotKey;
    std::size_t length = 0;
    const bool one = u8(image)[12] == 0 && get16(u8(image) + 10) == 1;
    const bool take = one && leafFirstRecord(u8(image), image.size(), 0, &gotKey, &length);
    // Checking and decoding in one pass takes the same images, to the same record.
    std::uint16_t loneKeyLength = 0;
    const bool takeLone = leafLoneRecord(u8(image), image.size(), 0, &scratch, &loneKeyLength);
    ASSERT_EQ(takeLone, take);
    if (!st.ok()) {
      ++failed;
      ASSERT_FALSE(take) << testing::statusText(st);
      continue;
    }
    if (!take) continue;  // decodes, but not as a leaf of one record walked as this one is
    ++taken;
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(gotKey, parsed[0].key());
    ASSERT_EQ(length, parsed[0].bytes.size());
    std::string whole(length, '\0');
    ASSERT_TRUE(copyFirstRecord(u8(image), 0, length, whole.data()));
    EXPECT_EQ(whole, parsed[0].bytes);
    EXPECT_EQ(scratch.bytes(), parsed[0].bytes);
    EXPECT_EQ(loneKeyLength, parsed[0].keyLength);
  }
  EXPECT_GT(failed, 500);
  EXPECT_GT(taken, 300);
}

}  // namespace
}  // namespace store
