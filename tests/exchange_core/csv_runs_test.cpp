// The reader takes the plain bytes of a value a run at a time from its buffer, and clears only
// the fields a line gives no value; the import's look at a file passes blocks of plain text at
// once. Both must read every file exactly as a byte at a time does.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "csv_test_record.h"
#include "exchange_core/csv_format.h"
#include "exchange_core/csv_text.h"
#include "store/file_io.h"

using namespace csvtest;
using exchange::CsvReadBuffer;

namespace {

struct Read {
  std::vector<Record> records;
  std::int64_t cut = 0;
};

// Every record of `data`, the source handing out at most `chunk` bytes per call (one byte at a
// time leaves the reader no run longer than two bytes), each read into a buffer whose every byte
// is `before`.
Read readAll(const std::string& data, std::size_t chunk, std::byte before, bool lineFeedBreaks) {
  std::size_t at = 0;
  CsvReadBuffer in(
    [&](std::byte* into, std::size_t n) -> long {
      const std::size_t k = std::min({n, chunk, data.size() - at});
      std::memcpy(into, data.data() + at, k);
      at += k;
      return long(k);
    },
    chunk == 1 ? 2 : CsvReadBuffer::kDefaultCapacity);
  Read out;
  exchange::CsvReadStats stats;
  for (std::size_t guard = 0; guard < 100000; ++guard) {
    Record r;
    std::memset(r.bytes.data(), int(before), r.bytes.size());
    const int rc = exchange::readCsvRecord(in, r.bytes, &stats, lineFeedBreaks);
    if (rc == 33) break;
    EXPECT_EQ(rc, 0);
    if (rc != 0) break;
    out.records.push_back(r);
  }
  out.cut = stats.cut;
  return out;
}

// Lines of every shape the reader meets: quoted and bare values of any length (beyond their
// fields too), doubled quotes, commas, line ends and lone 13s or 10s inside and outside quotes,
// Ctrl-Z, blanks before values, short lines and long ones, numbers in and out of quotes.
std::string randomLines(std::uint32_t seed, int lines) {
  std::mt19937 rng(seed);
  static const char pool[] = "aaaaaaaabbbbbbbbcc  \"\",,\r\n\t1-.e\xE9";
  const auto piece = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      // Mostly letters in long runs, with the bytes a reading stops at among them.
      s += rng() % 6 == 0 ? pool[rng() % (sizeof pool - 1)] : char('a' + rng() % 3);
    }
    return s;
  };
  std::string data;
  for (int l = 0; l < lines; ++l) {
    const int values = int(rng() % 40);
    for (int v = 0; v < values; ++v) {
      if (v > 0) data += ',';
      if (rng() % 5 == 0) data += std::string(rng() % 3, ' ');
      const std::size_t len = rng() % 4 == 0 ? rng() % 300 : rng() % 24;
      switch (rng() % 4) {
      case 0: data += '"' + piece(len) + '"'; break;
      case 1: data += piece(len); break;
      case 2: data += std::to_string(int(rng() % 2000) - 1000) + (rng() % 2 ? ".5" : ""); break;
      default: data += '"' + std::to_string(rng() % 300) + '"'; break;
      }
    }
    data += rng() % 8 == 0 ? "\n" : "\r\n";
    if (rng() % 200 == 0) data += '\x1A';
  }
  return data;
}

TEST(CsvRuns, RecordsReadInRunsAreThoseReadByteByByteIntoAnyBuffer) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const std::string data = randomLines(seed, 300);
    for (bool lineFeedBreaks : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << ", line feeds as breaks " << lineFeedBreaks);
      const Read bytewise = readAll(data, 1, std::byte{' '}, lineFeedBreaks);
      ASSERT_FALSE(bytewise.records.empty());
      for (std::size_t chunk : {std::size_t(7), std::size_t(1) << 20}) {
        for (std::byte before : {std::byte{' '}, std::byte{0}, std::byte{0xA5}}) {
          const Read runs = readAll(data, chunk, before, lineFeedBreaks);
          ASSERT_EQ(runs.records.size(), bytewise.records.size()) << chunk;
          EXPECT_EQ(runs.cut, bytewise.cut) << chunk;
          for (std::size_t i = 0; i < runs.records.size(); ++i) {
            ASSERT_EQ(runs.records[i], bytewise.records[i])
              << "record " << i << ", chunks of " << chunk << ", buffer of " << int(before);
          }
        }
      }
    }
  }
}

// A line that ends after a few values clears every later field, whatever the buffer held; a
// value that is not there (two commas) clears its own.
TEST(CsvRuns, FieldsWithoutValuesAreClearedInADirtyBuffer) {
  const std::string data = "\"A\",,\"C\"\r\n\"title\"\r\n";
  const Read read = readAll(data, std::size_t(1) << 20, std::byte{0xA5}, true);
  ASSERT_EQ(read.records.size(), 2u);
  Record first, second;
  first.setText(TITLE, "A");
  first.setText(STAR1, "C");
  second.setText(TITLE, "title");
  EXPECT_EQ(read.records[0], first);
  EXPECT_EQ(read.records[1], second);
}

// A value is cut where its field ends, and counted once, whether it ends in the run that fills
// the field or after it, quoted or bare.
TEST(CsvRuns, AValueBeyondItsFieldIsCutAndCountedOnce) {
  struct Case {
    std::string line;
    std::string title;
    std::int64_t cut;
  };
  const std::string fits(100, 't');
  const Case cases[] = {
    {'"' + fits + "\"\r\n", fits, 0},
    {fits + "\r\n", fits, 0},
    {'"' + fits + "u\"\r\n", fits, 1},
    {fits + "u\r\n", fits, 1},
    {'"' + fits + std::string(60, 'u') + "\"\"v\"\r\n", fits, 1},
    {'"' + std::string(99, 't') + "\"\"" + std::string(30, 'u') + "\"\r\n",
     std::string(99, 't') + '"', 1},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t(1), std::size_t(1) << 20}) {
      SCOPED_TRACE(testing::Message() << c.line.size() << " bytes, chunks of " << chunk);
      const Read read = readAll(c.line, chunk, std::byte{0xA5}, true);
      ASSERT_EQ(read.records.size(), 1u);
      EXPECT_EQ(read.records[0].text(TITLE), c.title);
      EXPECT_EQ(read.cut, c.cut);
    }
  }
}

exchange::CsvTextInspection inspect(const std::string& bytes) {
  store::FaultFileSystem files;
  files.setContents("in.CSV", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  exchange::CsvTextInspection out;
  EXPECT_TRUE(exchange::inspectCsvText(files, "in.CSV", &out).ok());
  return out;
}

// A control byte is refused outside quotes and kept inside them, wherever the quotes before it
// stand in the blocks of plain text passed over at once: the state after a block is that of its
// quotes counted one by one.
TEST(CsvRuns, TheLookAtAFileCountsEveryQuoteOfTheTextPassedOver) {
  for (std::size_t plain = 0; plain < 70; plain += 3) {
    for (int quotes = 0; quotes < 4; ++quotes) {
      // `plain` letters with the quotes spread among them, then a form feed.
      std::string text(plain, 'x');
      for (int q = 0; q < quotes; ++q) text.insert(plain * std::size_t(q + 1) / 5, 1, '"');
      text += "\r\n";
      const std::size_t at = text.size();
      text += '\x0C';
      text += std::string(40, 'y') + "\"\r\n";
      SCOPED_TRACE(testing::Message() << plain << " letters, " << quotes << " quotes");
      const exchange::CsvTextInspection got = inspect(text);
      if (quotes % 2 == 0) {
        EXPECT_EQ(got.kind, exchange::CsvTextKind::NotText);
        EXPECT_EQ(got.offset, at);
      } else {
        EXPECT_EQ(got.kind, exchange::CsvTextKind::CodePage);
      }
    }
  }
}

// Whatever plain text stands before them: a NUL is refused even inside quotes, a multi-byte
// UTF-8 character makes the file UTF-8, a byte that starts none leaves it in the code page, and
// after a Ctrl-Z only a NUL counts.
TEST(CsvRuns, TheLookAtAFileSeesEveryByteAfterPlainText) {
  for (std::size_t plain = 0; plain < 40; ++plain) {
    const std::string before = "\"" + std::string(plain, 'x');
    SCOPED_TRACE(plain);
    auto got = inspect(before + std::string(1, '\0') + "\"");
    EXPECT_EQ(got.kind, exchange::CsvTextKind::NotText);
    EXPECT_EQ(got.offset, before.size());
    EXPECT_EQ(inspect(before + "\xC3\xA9" + std::string(20, 'z') + "\"\r\n").kind,
              exchange::CsvTextKind::Utf8);
    EXPECT_EQ(inspect(before + "\xE9" + std::string(20, 'z') + "\"\r\n").kind,
              exchange::CsvTextKind::CodePage);
    // Outside quotes (the opening quote closed again) a Ctrl-Z ends the data: a form feed after
    // it is looked at no more, a NUL still is.
    const std::string closed = before + "\"\x1A" + std::string(plain, 'w') + "\"";
    EXPECT_EQ(inspect(closed + "\x0C" + std::string(20, 'v')).kind,
              exchange::CsvTextKind::CodePage);
    got = inspect(closed + std::string(20, 'v') + std::string(1, '\0'));
    EXPECT_EQ(got.kind, exchange::CsvTextKind::NotText);
    EXPECT_EQ(got.offset, closed.size() + 20);
  }
}

}  // namespace
