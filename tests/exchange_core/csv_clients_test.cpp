// Other programs' comma-separated files: Python's csv module reads what we write, and what it
// and a spreadsheet write is read with the right fields.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "csv_test_record.h"
#include "exchange_core/csv_format.h"
#include "support/temp_folder.h"

using namespace csvtest;
namespace fs = std::filesystem;

namespace {

// Reads every record of a file in file order. Problems are reported with EXPECT, since ASSERT
// cannot be used in a function that returns a value; the callers check the number of rows before
// they index them.
std::vector<Record> readFile(const std::string& path) {
  exchange::CsvFile f;
  f.setName(path);
  std::vector<Record> out;
  EXPECT_EQ(f.open(0x22), 0) << path;
  if (!f.isOpen()) return out;
  f.setFirst();
  // One record serves for all lines, so a field that next() failed to overwrite would show the
  // value of the line before. The expected empty fields after filled ones rely on this.
  Record r;
  store::Status rc;
  while ((rc = f.next(r.bytes)).ok()) out.push_back(r);
  // The loop ends on any status that is not ok. Accepting just 33 keeps a read error in mid-file
  // from passing as a shorter file.
  EXPECT_EQ(rc, 33);
  f.close();
  return out;
}

std::string fixture(const char* name) { return std::string(REEL_TEST_DATA) + "/" + name; }

// The shell returns a nonzero status both when python3 is missing and when the import fails.
// Output is thrown away to keep the test log readable.
bool havePython() { return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0; }

// Two lower-case digits per byte, the form Python's bytes.hex() prints, so the two can be compared
// as strings.
std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned matters: where char is signed, \xE9 would be negative and c >> 4 a negative index. As
  // 233 it gives 14 and 9, so "e9".
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The value of field `no` as the export writes it, without the quotes.
std::string written(const Record& r, int no) {
  switch (Record::field(no).kind) {
  case exchange::CsvValueKind::Text: return r.text(no);
  case exchange::CsvValueKind::Byte: return std::to_string(r.getByte(no));
  case exchange::CsvValueKind::Long: return std::to_string(r.getLong(no));
  case exchange::CsvValueKind::Decimal: {
    // The amount is held in hundredths. value() takes no field number, so this branch is right as
    // long as the record has a single decimal field.
    const std::int64_t v = r.value();
    const std::int64_t a = v < 0 ? -v : v;
    char buf[32];
    // The sign is written separately because integer division would lose it for small amounts: -5
    // has 0 whole units and must give "-0.05". -375 gives "-3.75".
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", v < 0 ? "-" : "", (long long)(a / 100),
                  (long long)(a % 100));
    return buf;
  }
  }
  return {};
}

}  // namespace

// Writes four records through CsvFile, lets Python's csv module parse the file, and compares every
// value with written(). The expected values thus come from the records, not from the literals
// below.
TEST(CsvClients, PythonReadsOurFileWith31ValuesPerLine) {
  if (!havePython()) GTEST_SKIP() << "python3 is not installed";
  const testsupport::TempFolder made("reel_csvpy_");
  ASSERT_TRUE(made.made());
  const fs::path dir = made.path();
  const std::string csvPath = (dir / "out.CSV").string();

  std::vector<Record> records(4);
  records[0].setText(TITLE, "A \"Tale\", of Two");
  // The line breaks inside the value make this record span several physical lines; Python must
  // still count it as one row.
  records[0].setText(CONTENTS, "One\r\nTwo, \"three\"\r\n");
  records[0].setValue(-375);
  records[0].setLong(CREATEDDATE, 81234);
  records[0].setByte(DELETED, 1);
  records[1].setText(TITLE, "Am\xE9lie");
  // 8000 characters whose last one is a quote, so the doubled quote stands directly before the
  // closing quote of the value.
  records[1].setText(CAST, std::string(7999, 'c') + "\"");
  records[1].setValue(9999999);
  records[2].setText(CATEGORY, "   leading blanks");
  records[3].setText(LENGTH, "trailing blanks   ");

  exchange::CsvFile f;
  f.setName(csvPath);
  ASSERT_EQ(f.create(), 0);
  ASSERT_EQ(f.open(0x22), 0);
  f.stream();
  for (const Record& r : records) ASSERT_EQ(f.append(r.bytes), 0);
  ASSERT_EQ(f.close(), 0);

  // Python prints, per row, the number of values and each value in hex (latin-1 keeps bytes).
  const std::string script =
    "import csv,sys\n"
    "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
    "    for row in csv.reader(f):\n"
    "        print(len(row), ' '.join(v.encode('latin-1').hex() or '-' for v in row))\n";
  const std::string scriptPath = (dir / "read.py").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python is started.
  std::ofstream(scriptPath) << script;
  FILE* p = ::popen(("python3 " + scriptPath + " " + csvPath).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  // pclose waits for Python and returns its exit status, so an exception in the script fails here.
  // The output has been read to its end first, so Python cannot be stuck on a full pipe.
  ASSERT_EQ(::pclose(p), 0);

  std::istringstream lines(output);
  std::string line;
  std::size_t row = 0;
  while (std::getline(lines, line)) {
    // Guards records[row] below if Python splits the file into more rows than were written; the
    // check after the loop catches fewer.
    ASSERT_LT(row, records.size());
    std::istringstream values(line);
    int count = 0;
    values >> count;
    EXPECT_EQ(count, 31) << "row " << row;
    for (int no = 1; no <= 31; ++no) {
      std::string v;
      values >> v;
      // The script prints "-" for an empty value, because >> skips blanks and an empty one would
      // shift all later values. No hex text can be "-", so it is unambiguous.
      EXPECT_EQ(v == "-" ? "" : v, hex(written(records[row], no)))
        << "row " << row << " value " << no;
    }
    ++row;
  }
  EXPECT_EQ(row, records.size());
}

// Both files hold the same three rows and differ in which values are quoted, so one set of
// expectations serves for both.
TEST(CsvClients, PythonQuoteAllAndQuoteMinimalFiles) {
  for (const char* name : {"csv_python_quote_all.csv", "csv_python_quote_minimal.csv"}) {
    SCOPED_TRACE(name);
    const auto rows = readFile(fixture(name));
    ASSERT_EQ(rows.size(), 3u);
    const Record& a = rows[0];
    EXPECT_EQ(a.text(TITLE), "Casablanca");
    EXPECT_EQ(a.text(CATEGORY), "Drama");
    EXPECT_EQ(a.text(STAR1), "Humphrey Bogart");
    EXPECT_EQ(a.text(REVIEW), "****");
    EXPECT_EQ(a.text(STAR2), "Ingrid Bergman");
    EXPECT_EQ(a.text(LENGTH), "102 min");
    EXPECT_EQ(a.text(STAR3), "Paul Henreid");
    // Hundredths: 1250 is 12.50.
    EXPECT_EQ(a.value(), 1250);
    EXPECT_EQ(a.text(LOCATION), "Shelf A1");
    EXPECT_EQ(a.text(COPYDATE), "1942");
    EXPECT_EQ(a.text(CONDITION), "Good");
    EXPECT_EQ(a.text(CUSTOM1), "");
    EXPECT_EQ(a.text(PRODUCER), "Hal B. Wallis");
    EXPECT_EQ(a.text(DIRECTOR), "Michael Curtiz");
    EXPECT_EQ(a.text(RATING), "PG");
    EXPECT_EQ(a.getByte(DELETED), 0);
    EXPECT_EQ(a.getLong(CREATEDDATE), 81000);
    EXPECT_EQ(a.getLong(CREATEDTIME), 3600001);
    EXPECT_EQ(a.getLong(CHANGEDDATE), 81001);
    EXPECT_EQ(a.getLong(CHANGEDTIME), 3600002);
    EXPECT_EQ(a.text(STARKEY), "Humphrey Bogart (Casablanca)");
    EXPECT_EQ(a.text(TITLEKEY), "Casablanca (Humphrey Bogart)");
    // A comma, quotes, a line break and a byte above 127 in one value: each must come through
    // unchanged.
    EXPECT_EQ(a.text(CONTENTS), "Rick's caf\xE9, \"As Time Goes By\".\r\nSecond line.");
    EXPECT_EQ(a.text(CAST), "Humphrey Bogart\r\nIngrid Bergman");

    const Record& b = rows[1];
    EXPECT_EQ(b.text(TITLE), "Am\xE9lie");
    EXPECT_EQ(b.value(), -375);
    EXPECT_EQ(b.text(LENTTO), "Anna");
    EXPECT_EQ(b.text(DATELENT), "82100");
    EXPECT_EQ(b.getByte(DELETED), 1);
    EXPECT_EQ(b.getLong(CREATEDDATE), -5);
    EXPECT_EQ(b.getLong(CHANGEDDATE), 2147483647);
    // The smallest 32-bit number, written as a subtraction because 2147483648 does not fit in an
    // int.
    EXPECT_EQ(b.getLong(CHANGEDTIME), -2147483647 - 1);
    // The largest byte; read as a signed one it would come back as -1.
    EXPECT_EQ(b.getByte(LISTBYSTARS), 255);
    EXPECT_EQ(b.text(CONTENTS), "");

    // Compares the whole record with a fresh one, so nothing of the row before may remain in any
    // field.
    EXPECT_EQ(rows[2], Record{});
  }
}

// Written by us in the form a spreadsheet saves "Text CSV" (comma, minimal quoting, numbers as
// shown, a line break inside a cell as a bare line feed, CR LF line ends, Windows-1252), with
// the first ten columns of the catalogue record only.
TEST(CsvClients, SpreadsheetStyleFile) {
  const auto rows = readFile(fixture("csv_calc_style.csv"));
  // The loop below runs over rows and indexes expected, which has five entries, so the sizes have
  // to agree before it starts.
  ASSERT_EQ(rows.size(), 5u);
  struct Row {
    const char* title;
    const char* category;
    const char* star1;
    const char* review;
    const char* star2;
    const char* length;
    const char* star3;
    std::int64_t value;
    const char* location;
    const char* copydate;
  };
  const Row expected[] = {
    {"The Third Man", "Thriller", "Joseph Cotten", "****", "Orson Welles", "104 min", "Alida Valli",
     999, "Shelf B2", "1949"},
    {"Crouching Tiger, Hidden Dragon", "Action", "Chow Yun-fat", "***", "Michelle Yeoh", "120 min",
     "Zhang Ziyi", 1450, "Shelf C1", "2000"},
    {"Dr. Strangelove or: How I Learned to Stop Worrying and Love the Bomb", "Comedy \"classic\"",
     "Peter Sellers", "****", "George C. Scott", "95 min", "", 800, "", "1964"},
    // The bare line feed inside quotes is stored as the program's own line break.
    {"Metropolis\r\n(restored)", "Science Fiction", "Brigitte Helm", "****", "Alfred Abel", "153 min",
     "Gustav Fr\xF6hlich", 2400, "Shelf A4", "1927"},
    {"Rashomon", "Drama", "Toshiro Mifune", "", "", "88 min", "", 0, "", "1950"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    const Record& r = rows[i];
    EXPECT_EQ(r.text(TITLE), expected[i].title);
    EXPECT_EQ(r.text(CATEGORY), expected[i].category);
    EXPECT_EQ(r.text(STAR1), expected[i].star1);
    EXPECT_EQ(r.text(REVIEW), expected[i].review);
    EXPECT_EQ(r.text(STAR2), expected[i].star2);
    EXPECT_EQ(r.text(LENGTH), expected[i].length);
    EXPECT_EQ(r.text(STAR3), expected[i].star3);
    EXPECT_EQ(r.value(), expected[i].value);
    EXPECT_EQ(r.text(LOCATION), expected[i].location);
    EXPECT_EQ(r.text(COPYDATE), expected[i].copydate);
    // Everything after the tenth column is cleared.
    for (int no = CONDITION; no <= CAST; ++no) {
      // The numeric fields in this range are left out here; the two checks after the loop sample
      // them.
      if (Record::field(no).kind == exchange::CsvValueKind::Text) EXPECT_EQ(r.text(no), "") << no;
    }
    EXPECT_EQ(r.getByte(DELETED), 0);
    EXPECT_EQ(r.getLong(CREATEDDATE), 0);
  }
}

// Written by us in the form a spreadsheet saves "Text CSV" on Linux: line ends a bare line
// feed, minimal quoting, a line break inside a quoted cell, an empty row as commas only,
// Windows-1252. Every line is an entry of its own.
TEST(CsvClients, SpreadsheetOnLinuxFileWithBareLineFeeds) {
  const auto rows = readFile(fixture("csv_calc_linux_style.csv"));
  ASSERT_EQ(rows.size(), 6u);
  struct Row {
    const char* title;
    const char* category;
    const char* star1;
    const char* review;
    const char* star2;
    const char* length;
    const char* star3;
    std::int64_t value;
    const char* location;
    const char* copydate;
  };
  // The name with \xF6 is split into two literals because d and e are hex digits: written in one
  // piece, they would be taken as part of the escape.
  const Row expected[] = {
    {"Brief Encounter", "Romance", "Celia Johnson", "****", "Trevor Howard", "86 min",
     "Stanley Holloway", 750, "Shelf D3", "1945"},
    {"Lock, Stock and Two Smoking Barrels", "Crime", "Jason Flemyng", "***", "Dexter Fletcher",
     "107 min", "Nick Moran", 1100, "", "1998"},
    {"Nosferatu\r\nEine Symphonie des Grauens", "Horror", "Max Schreck", "****",
     "Gustav von Wangenheim", "94 min",
     "Greta Schr\xF6"
     "der",
     1995, "Shelf A1", "1922"},
    {"Some Like It Hot", "Comedy \"screwball\"", "Marilyn Monroe", "****", "Tony Curtis", "121 min",
     "Jack Lemmon", -225, "Shelf B1", "1959"},
    {"", "", "", "", "", "", "", 0, "", ""},
    {"Tokyo Story", "Drama", "Chish\xFB Ry\xFB", "", "", "136 min", "", 0, "", "1953"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The title is empty for the row of commas, so a failure there shows an empty trace.
    SCOPED_TRACE(expected[i].title);
    const Record& r = rows[i];
    EXPECT_EQ(r.text(TITLE), expected[i].title);
    EXPECT_EQ(r.text(CATEGORY), expected[i].category);
    EXPECT_EQ(r.text(STAR1), expected[i].star1);
    EXPECT_EQ(r.text(REVIEW), expected[i].review);
    EXPECT_EQ(r.text(STAR2), expected[i].star2);
    EXPECT_EQ(r.text(LENGTH), expected[i].length);
    EXPECT_EQ(r.text(STAR3), expected[i].star3);
    EXPECT_EQ(r.value(), expected[i].value);
    EXPECT_EQ(r.text(LOCATION), expected[i].location);
    EXPECT_EQ(r.text(COPYDATE), expected[i].copydate);
    // Nothing of the next line runs into this entry's later fields.
    for (int no = CONDITION; no <= CAST; ++no) {
      if (Record::field(no).kind == exchange::CsvValueKind::Text) {
        EXPECT_EQ(r.text(no), "") << no;
      }
    }
    EXPECT_EQ(r.getByte(DELETED), 0);
    EXPECT_EQ(r.getLong(CREATEDDATE), 0);
  }
  // The loop checks selected fields only; this requires the row of commas to give a record that is
  // blank in every field.
  EXPECT_EQ(rows[4], Record{});
}
