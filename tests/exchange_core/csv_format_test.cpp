// The comma-separated reader and writer on their own: bytes written, bytes read, the buffer.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "csv_test_record.h"
#include "exchange_core/csv_format.h"
#include "support/packed_decimal_cases.h"

using namespace csvtest;
using exchange::CsvReadBuffer;

namespace {

// Pins the CSV reader and writer to exact bytes and values. lineOf turns a record into its line;
// readAll plays a source that feeds text through a CsvReadBuffer and gathers records until the
// reader reports the end. The tests compare lines with literals, parse hand-written text, or send
// records through both directions and expect them back unchanged. Many of them reach a column by
// counting commas, so they lean on the column order that the last test pins against the file
// format.
std::string lineOf(const Record& r) {
  std::string out;
  exchange::appendCsvLine(r.bytes, out);
  return out;
}

// Reads every record of `data`, the source handing out at most `chunk` bytes per call.
std::vector<Record> readAll(const std::string& data, std::size_t chunk = 1 << 20,
                            std::size_t capacity = CsvReadBuffer::kDefaultCapacity) {
  // The lambda holds this position by reference, so it must outlive the buffer and moves on with
  // every refill.
  std::size_t at = 0;
  CsvReadBuffer in(
    [&](std::byte* into, std::size_t n) -> long {
      // Once all of data is handed out the last term is 0, so the source returns 0, which the
      // reader takes as the end of the data; a negative return would mean a failure instead.
      const std::size_t k = std::min({n, chunk, data.size() - at});
      std::memcpy(into, data.data() + at, k);
      at += k;
      return long(k);
    },
    capacity);
  std::vector<Record> out;
  for (;;) {
    Record r;
    r.setText(TITLE, "left over from before");  // the reader must clear the buffer
    r.setLong(CREATEDDATE, 77);
    const int rc = exchange::readCsvRecord(in, r.bytes);
    // 33 is the reader's code for no further record, and the dirtied r is dropped with it. Any
    // other code but 0 fails the test and stops the loop.
    if (rc == 33) break;
    EXPECT_EQ(rc, 0);
    if (rc != 0) break;
    out.push_back(r);
    // A reader that kept returning 0 without consuming anything would loop forever; this turns
    // that into a failure.
    if (out.size() > 10000) {
      ADD_FAILURE() << "reader does not reach the end";
      break;
    }
  }
  return out;
}

// The 31 values of a blank record: seven texts, the decimal, eleven texts, the byte and four
// longs, four texts, a byte and two texts. Blank texts are still written as a pair of quotes, and
// zeros are written out.
const std::string kBlankLine =
  "\"\",\"\",\"\",\"\",\"\",\"\",\"\",0.00,\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
  "0,0,0,0,0,\"\",\"\",\"\",\"\",0,\"\",\"\"\r\n";

}  // namespace

TEST(CsvWrite, BlankRecordHasItsExactBytes) { EXPECT_EQ(lineOf(Record{}), kBlankLine); }

TEST(CsvWrite, EveryKindOfValue) {
  Record r;
  r.setText(TITLE, "Casablanca");
  r.setText(CATEGORY, "  leading kept");
  r.setText(REVIEW, "He said \"no\"");
  // Values are set in hundredths, so 1250 has to come out as 12.50.
  r.setValue(1250);
  r.setByte(DELETED, 1);
  r.setLong(CREATEDDATE, 81000);
  r.setLong(CREATEDTIME, -5);
  r.setLong(CHANGEDDATE, 2147483647);
  r.setLong(CHANGEDTIME, -2147483647 - 1);
  // The byte is unsigned: 255 must not be written as -1.
  r.setByte(LISTBYSTARS, 255);
  r.setText(CAST, "a,b\r\nc");
  // Leading blanks are part of a text, while the blanks that fill a field after its text are not
  // written. A quote is doubled, and a comma or line break inside quotes goes out as it stands.
  EXPECT_EQ(lineOf(r),
            "\"Casablanca\",\"  leading kept\",\"\",\"He said \"\"no\"\"\",\"\",\"\",\"\",12.50,"
            "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",1,81000,-5,2147483647,"
            "-2147483648,\"\",\"\",\"\",\"\",255,\"\",\"a,b\r\nc\"\r\n");
}

TEST(CsvWrite, DecimalForms) {
  struct Case {
    std::int64_t hundredths;
    const char* text;
  };
  // Two decimals are written whatever the size, with a zero before the point when there is no
  // whole part: 5 gives 0.05 and -10 gives -0.10. The two cases of 9999999 are the limits of the
  // seven digits the field holds.
  for (const Case c : {Case{0, "0.00"},
                       {1250, "12.50"},
                       {-375, "-3.75"},
                       {9999999, "99999.99"},
                       {-9999999, "-99999.99"},
                       {5, "0.05"},
                       {-10, "-0.10"},
                       {100000, "1000.00"}}) {
    Record r;
    r.setValue(c.hundredths);
    const std::string line = lineOf(r);
    std::size_t pos = 0;
    // VALUE is the eighth column, so pos ends just after the seventh comma. Counting commas works
    // only because the seven texts before it are blank and hold none.
    for (int commas = 0; commas < 7; ++commas) pos = line.find(',', pos) + 1;
    EXPECT_EQ(line.substr(pos, line.find(',', pos) - pos), c.text) << c.hundredths;
  }
}

// The VALUE's bytes as they stand in a record, damaged ones included, are written as the value
// the window shows for them (one reading of packed decimals, store/packed_decimal.h).
TEST(CsvWrite, ValueBytesAsTheWindowReadsThem) {
  for (const auto& c : test_support::kPackedDecimalCases) {
    Record r;
    // The bytes are copied straight to VALUE's place, offset 460 and 4 bytes long, because
    // setValue could only produce well-formed ones.
    std::memcpy(&r.bytes[460], c.bytes.data(), 4);
    const std::string line = lineOf(r);
    std::size_t pos = 0;
    for (int commas = 0; commas < 7; ++commas) pos = line.find(',', pos) + 1;
    EXPECT_EQ(line.substr(pos, line.find(',', pos) - pos), c.text) << c.text;
  }
}

TEST(CsvReadWrite, TitleWithCommaAndQuotes) {
  Record r;
  r.setText(TITLE, "A \"Tale\", of Two");
  const std::string line = lineOf(r);
  const std::string written = "\"A \"\"Tale\"\", of Two\",\"\",";
  EXPECT_EQ(line.substr(0, written.size()), written);
  const auto back = readAll(line);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], r);
}

TEST(CsvReadWrite, LineBreaksInContentsStayInOneRecord) {
  Record r;
  r.setText(TITLE, "First");
  r.setText(CONTENTS, "Line one\r\nLine two\r\n\r\nLast, with a comma\nbare LF\rbare CR");
  Record s;
  s.setText(TITLE, "Second");
  const std::string data = lineOf(r) + lineOf(s);
  // The writer must leave the line breaks raw between the quotes; a round trip alone would also
  // pass if both sides agreed on some escape.
  EXPECT_NE(data.find("\"Line one\r\nLine two\r\n\r\nLast"), std::string::npos);
  const auto back = readAll(data);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], r);
  EXPECT_EQ(back[1], s);
}

TEST(CsvRead, ShortAndLongLines) {
  // The first line stops after four values, and the rest of its record must be cleared. The second
  // has 34 values, three more than there are columns; the extra ones must be dropped without
  // spilling into the record of "Next".
  const auto back = readAll(
    "\"Four\",\"Cat\",\"Star\",\"***\"\r\n"
    "\"Long\",,,,,,,1.5,,,,,,,,,,,,1,2,3,4,5,,,,,6,\"contents\",\"cast\",\"extra\",9,\"more\"\r\n"
    "\"Next\"\r\n");
  ASSERT_EQ(back.size(), 3u);
  Record four;
  four.setText(TITLE, "Four");
  four.setText(CATEGORY, "Cat");
  four.setText(STAR1, "Star");
  four.setText(REVIEW, "***");
  EXPECT_EQ(back[0], four);

  const Record& l = back[1];
  EXPECT_EQ(l.text(TITLE), "Long");
  EXPECT_EQ(l.value(), 150);
  EXPECT_EQ(l.getByte(DELETED), 1);
  EXPECT_EQ(l.getLong(CREATEDDATE), 2);
  EXPECT_EQ(l.getLong(CHANGEDTIME), 5);
  EXPECT_EQ(l.getByte(LISTBYSTARS), 6);
  EXPECT_EQ(l.text(CONTENTS), "contents");
  EXPECT_EQ(l.text(CAST), "cast");
  EXPECT_EQ(l.text(CATEGORY), "");

  Record next;
  next.setText(TITLE, "Next");
  EXPECT_EQ(back[2], next);
}

TEST(CsvRead, EmptyLineIsAClearedRecord) {
  // An empty line is not skipped at this level: it yields a record of its own, so three lines give
  // three records.
  const auto back = readAll("\"A\"\r\n\r\n\"B\"\r\n");
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1], Record{});
  EXPECT_EQ(back[2].text(TITLE), "B");
}

TEST(CsvRead, BareLineFeedsEndRecordsAsCarriageReturnLineFeedDoes) {
  // Lines ended by a bare 10, as files saved on Linux are, each give a record of their own;
  // 13 10 and 10 may be mixed, a lone 13 is still skipped, and inside quotes 10 stays.
  const auto back = readAll(
    "\"A\",\"B\"\n"
    "\"C\",\"D\"\r\n"
    "\n"
    "\"E\",\"two\nlines\"\n"
    "F\r,G\n");
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[0].text(TITLE), "A");
  EXPECT_EQ(back[0].text(CATEGORY), "B");
  EXPECT_EQ(back[0].text(STAR1), "");
  EXPECT_EQ(back[1].text(TITLE), "C");
  EXPECT_EQ(back[1].text(CATEGORY), "D");
  EXPECT_EQ(back[2], Record{});  // an empty line
  EXPECT_EQ(back[3].text(TITLE), "E");
  EXPECT_EQ(back[3].text(CATEGORY), "two\nlines");
  EXPECT_EQ(back[3].text(STAR1), "");
  EXPECT_EQ(back[4].text(TITLE), "F\r");  // a lone 13 inside bare text stays, as before
  EXPECT_EQ(back[4].text(CATEGORY), "G");
}

TEST(CsvRead, BareTextAndNumbersStopAtABareLineFeed) {
  // Bare text, an integer, a decimal and the blanks before a number each end at a bare 10;
  // the values after it belong to the next record. Inside a quoted number 10 is white space.
  const auto back = readAll(
    "Plain title\nNext,Cat\n"
    ",,,,,,,12.5\n\"After decimal\"\n"
    ",,,,,,,,,,,,,,,,,,,7\n\"After byte\"\n"
    ",,,,,,,,,,,,,,,,,,,,-42\n\"After long\"\n"
    ",,,,,,, \t\n5\n"
    ",,,,,,,\"\n3.5\"\n");
  ASSERT_EQ(back.size(), 11u);
  // The raw field is compared to show that the line feed was not stored: 11 letters and blanks up
  // to the width of 100.
  EXPECT_EQ(back[0].raw(TITLE), "Plain title" + std::string(89, ' '));
  EXPECT_EQ(back[0].text(CATEGORY), "");
  EXPECT_EQ(back[1].text(TITLE), "Next");
  EXPECT_EQ(back[1].text(CATEGORY), "Cat");
  EXPECT_EQ(back[2].value(), 1250);
  EXPECT_EQ(back[2].text(LOCATION), "");
  EXPECT_EQ(back[3].text(TITLE), "After decimal");
  EXPECT_EQ(back[4].getByte(DELETED), 7);
  EXPECT_EQ(back[4].getLong(CREATEDDATE), 0);
  EXPECT_EQ(back[5].text(TITLE), "After byte");
  EXPECT_EQ(back[6].getLong(CREATEDDATE), -42);
  EXPECT_EQ(back[6].getLong(CREATEDTIME), 0);
  EXPECT_EQ(back[7].text(TITLE), "After long");
  EXPECT_EQ(back[8].value(), 0);  // the blanks are skipped, the 10 is not
  EXPECT_EQ(back[9].text(TITLE), "5");
  // Inside quotes the line feed does not end the record, so it is skipped like a blank and 3.5 is
  // read as 350 hundredths.
  EXPECT_EQ(back[10].value(), 350);
}

TEST(CsvRead, LastLineWithoutLineEnd) {
  const auto back = readAll("\"A\"\r\n\"B\",\"x\",\"y\",\"z\",\"w\",\"u\",\"v\",7.25,\"end");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].text(TITLE), "B");
  EXPECT_EQ(back[1].value(), 725);
  EXPECT_EQ(back[1].text(LOCATION), "end");  // an unclosed quote ends with the data
}

TEST(CsvRead, OverLongValuesAreCut) {
  const std::string longTitle(120, 'x');
  // The title is 99 letters, a quote, then b, another quote and c,d. Only the first quote fits as
  // the hundredth byte. The reader must still follow the quoting through the dropped part, or the
  // comma in it would end the value early and "Cat" would miss its column.
  std::string quotedWithQuotes = "\"" + std::string(99, 'a') + "\"\"b\"\"c,d\",\"Cat\"\r\n";
  const auto back =
    readAll("\"" + longTitle + "\",\"Cat\"\r\n" + longTitle + ",Cat\r\n" + quotedWithQuotes);
  ASSERT_EQ(back.size(), 3u);
  for (const Record& r : back) EXPECT_EQ(r.text(CATEGORY), "Cat");
  EXPECT_EQ(back[0].raw(TITLE), std::string(100, 'x'));
  EXPECT_EQ(back[1].raw(TITLE), std::string(100, 'x'));
  EXPECT_EQ(back[2].raw(TITLE), std::string(99, 'a') + "\"");
}

TEST(CsvRead, LeadingBlanksAndUnquotedText) {
  const auto back = readAll(" \t Plain title ,  \"quoted\" junk , say \"hi\" ,\r\r\"x\"\r\n");
  ASSERT_EQ(back.size(), 1u);
  // The blank before the comma belongs to the bare text but cannot be told from the blanks that
  // fill the field.
  EXPECT_EQ(back[0].raw(TITLE), "Plain title" + std::string(89, ' '));
  EXPECT_EQ(back[0].text(CATEGORY), "quoted");  // after the closing quote, up to the comma, dropped
  EXPECT_EQ(back[0].text(STAR1), "say \"hi\"");  // quotes inside bare text stay
  EXPECT_EQ(back[0].text(REVIEW), "x");          // lone carriage returns skipped before a value
}

TEST(CsvRead, ControlZEndsTheData) {
  EXPECT_TRUE(readAll("\x1A\"A\"\r\n").empty());
  {
    const auto back = readAll("\"A\"\r\n\x1A\"B\"\r\n");
    ASSERT_EQ(back.size(), 1u);
  }
  {
    // Byte 26 ends the data even inside quotes: the record begun is still returned with what it
    // had, "C" is never reached and "D" gives no record.
    const auto back = readAll("\"A\",\"B\x1A\",\"C\"\r\n\"D\"\r\n");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text(CATEGORY), "B");
    EXPECT_EQ(back[0].text(STAR1), "");
  }
  {
    const auto back = readAll("\"A\",7\x1A,\"C\"\r\n");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text(CATEGORY), "7");
  }
  // A source with nothing to give reports the end at once, not one blank record.
  EXPECT_TRUE(readAll("").empty());
}

TEST(CsvRead, NumberForms) {
  struct Case {
    const char* text;
    std::int64_t hundredths;
  };
  // Halves round away from zero (0.125 gives 13, -0.125 gives -13) and results beyond seven digits
  // are held at the limit, so 99999.995 stays 9999999. Reading stops at the first byte that does
  // not fit a number: 12abc is 12, an exponent without digits is ignored, and text without a
  // leading number is 0.
  const Case values[] = {
    {"12.5", 1250},
    {"-3.75", -375},
    {"  +7", 700},
    {"1e2", 10000},
    {"2.5E-1", 25},
    {".5", 50},
    {"5.", 500},
    {"0.125", 13},
    {"-0.125", -13},
    {"0.004", 0},
    {"1e", 100},
    {"abc", 0},
    {"-", 0},
    {"12abc", 1200},
    {"123456789", 9999999},
    {"-1e300", -9999999},
    {"1e999", 9999999},
    {"1e-999", 0},
    {"inf", 0},
    {"\"12.50\"", 1250},
    {"\" 4.25 \"", 425},
    {"\"x1\"", 0},
    {"99999.994", 9999999},
    {"99999.995", 9999999},
    {"3.14159", 314},
  };
  for (const Case& c : values) {
    // The text after the number shows that the reader went on to the next comma even when it used
    // only part of the value.
    const auto back = readAll(std::string(",,,,,,,") + c.text + ",\"after\"\r\n");
    ASSERT_EQ(back.size(), 1u) << c.text;
    EXPECT_EQ(back[0].value(), c.hundredths) << c.text;
    EXPECT_EQ(back[0].text(LOCATION), "after") << c.text;
  }

  struct IntCase {
    const char* text;
    int byte;
    std::int32_t lng;
  };
  // Each text is read into a byte and into a long. The byte keeps the low eight bits, so 256 gives
  // 0 and -1 gives 255, while the long is held at its limits. The byte is not taken from the
  // limited long: 2147483648 gives 0, where 2147483647 would have given 255.
  const IntCase ints[] = {
    {"0", 0, 0},
    {"1", 1, 1},
    {"255", 255, 255},
    {"256", 0, 256},
    {"257", 1, 257},
    {"-1", 255, -1},
    {" 42abc", 42, 42},
    {"+7", 7, 7},
    {"2147483648", 0, 2147483647},
    {"-2147483649", 255, -2147483647 - 1},
    {"99999999999999999999999", 255, 2147483647},
    {"x", 0, 0},
    {"1.9", 1, 1},
    {"\"3\"", 3, 3},
  };
  for (const IntCase& c : ints) {
    const auto back =
      readAll(std::string(",,,,,,,,,,,,,,,,,,,") + c.text + "," + c.text + ",\"t\"\r\n");
    ASSERT_EQ(back.size(), 1u) << c.text;
    EXPECT_EQ(back[0].getByte(DELETED), c.byte) << c.text;
    EXPECT_EQ(back[0].getLong(CREATEDDATE), c.lng) << c.text;
    EXPECT_EQ(back[0].getLong(CREATEDTIME), 0) << c.text;  // "t" is not a number
  }
}

TEST(CsvRead, NumberDoesNotRunIntoTheNextRecord) {
  // Leading white space of a number is skipped, but never across a record end (13 10 or 10).
  const auto back = readAll(",,,,,,,\v \r\n\"Next\",,,,,,,5\r\n,,,,,,,\n\r\n7\r\n");
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[0].value(), 0);
  EXPECT_EQ(back[1].text(TITLE), "Next");
  EXPECT_EQ(back[1].value(), 500);
  EXPECT_EQ(back[2].value(), 0);
  EXPECT_EQ(back[3], Record{});
  EXPECT_EQ(back[4].text(TITLE), "7");
}

// Random records of every byte but 26, round-tripped through a source that hands out one to
// seven bytes at a time into the smallest buffer, so that every value and every record end
// falls across a refill somewhere.
TEST(CsvReadWrite, RandomRecordsSurviveAnyBufferBoundary) {
  // The seed is fixed and the numbers are used without library distributions, so a failing record
  // comes back on every run.
  std::mt19937 rng(20261220);
  std::vector<Record> records;
  std::string data;
  for (int n = 0; n < 60; ++n) {
    Record r;
    for (const auto& f : exchange::kCsvFields) {
      std::byte* p = r.bytes.data() + f.offset;
      switch (f.kind) {
      case exchange::CsvValueKind::Text: {
        // About a third of the texts stay empty. The others may fill a field of up to 299 bytes to
        // its last byte, since the bound is one more than the width.
        const std::size_t len =
          rng() % 3 == 0 ? 0 : rng() % std::min<std::size_t>(f.width + 1, 300);
        static const char pool[] = "ab \",\r\n\t'x\xE9\xFF";
        for (std::size_t i = 0; i < len; ++i) {
          int c = rng() % 4 == 0 ? int(rng() % 256) : pool[rng() % (sizeof pool - 1)];
          // Byte 26 would end the data even inside quotes, and all later records would be lost.
          if (c == 26) c = 'z';
          p[i] = std::byte(c);
        }
        break;
      }
      case exchange::CsvValueKind::Byte: p[0] = std::byte(rng() % 256); break;
      case exchange::CsvValueKind::Long: {
        const auto u = std::uint32_t(rng());
        for (int i = 0; i < 4; ++i) p[i] = std::byte((u >> (8 * i)) & 0xFF);
        break;
      }
      case exchange::CsvValueKind::Decimal:
        // The remainder less 9999999 spans -9999999 to 9999999, which is every value seven digits
        // can hold.
        store::encodePackedDecimal(std::int64_t(rng() % 19999999) - 9999999, 7,
                                   {reinterpret_cast<std::uint8_t*>(p), 4});
        break;
      }
    }
    records.push_back(r);
    data += lineOf(r);
  }
  for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
    // With one byte per call the buffer holds only two, so even a doubled quote or a 13 10 pair is
    // split between refills.
    const auto back = readAll(data, chunk, chunk == 1 ? 2 : 4096);
    ASSERT_EQ(back.size(), records.size()) << chunk;
    for (std::size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(back[i], records[i]) << "record " << i << ", chunks of " << chunk;
    }
  }
}

TEST(CsvRead, SourceFailureIsNotTheEnd) {
  int calls = 0;
  CsvReadBuffer in([&](std::byte* into, std::size_t n) -> long {
    // The first call delivers an open quoted value and the second fails. Had it returned 0, the
    // record would have ended normally, as for a last line without a line end; a failure must give
    // 5 so that a partly read file is not taken for a whole one.
    if (++calls > 1) return -1;
    const char text[] = "\"A\",\"B";
    const std::size_t k = std::min(n, sizeof text - 1);
    std::memcpy(into, text, k);
    return long(k);
  });
  Record r;
  EXPECT_EQ(exchange::readCsvRecord(in, r.bytes), 5);
}

// The line's values against the documented file format, pinned by hand: the column table is
// derived from the catalogue's declared layout, so a wrong declaration must show here.
TEST(CsvColumns, ValuesComeInTheFileFormatsOrderAndPlaces) {
  struct Pin {
    int number;  // from 1
    const char* name;
    exchange::CsvValueKind kind;
    std::uint16_t offset, width;
  };
  using K = exchange::CsvValueKind;
  // Among the pins are the first and last columns and those where the kind of value changes. The
  // last one ends at 6422 + 8000 = 14422, the size of the record.
  const Pin pins[] = {
    {1, "TITLE", K::Text, 0, 100},          {2, "CATEGORY", K::Text, 100, 80},
    {8, "VALUE", K::Decimal, 460, 4},       {19, "GRAPHICFILE", K::Text, 994, 120},
    {20, "DELETED", K::Byte, 1114, 1},      {21, "CREATEDDATE", K::Long, 1115, 4},
    {24, "CHANGEDTIME", K::Long, 1127, 4},  {25, "STARKEY", K::Text, 1131, 80},
    {29, "LISTBYSTARS", K::Byte, 1421, 1},  {30, "CONTENTS", K::Text, 1422, 5000},
    {31, "CAST", K::Text, 6422, 8000},
  };
  ASSERT_EQ(exchange::kCsvFields.size(), 31u);
  EXPECT_EQ(exchange::kCsvRecordSize, 14422u);
  for (const Pin& p : pins) {
    const auto& f = exchange::kCsvFields[std::size_t(p.number - 1)];
    EXPECT_EQ(f.name, p.name) << p.number;
    EXPECT_EQ(f.kind, p.kind) << p.name;
    EXPECT_EQ(f.offset, p.offset) << p.name;
    EXPECT_EQ(f.width, p.width) << p.name;
  }
  // The values cover the record once, in order, without a gap.
  std::size_t end = 0;
  for (const auto& f : exchange::kCsvFields) {
    // Each field must start where the one before it ended, so a wrong width shows up at the next
    // field even if that column is not pinned above.
    EXPECT_EQ(f.offset, end) << f.name;
    end = std::size_t(f.offset) + f.width;
  }
  EXPECT_EQ(end, exchange::kCsvRecordSize);
}
