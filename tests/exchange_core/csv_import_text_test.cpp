// What an import takes for what: pictures and empty files are refused before anything is made,
// UTF-8 files (Python's csv module, LibreOffice on Linux) are read in the code page, line feeds
// inside quotes become the program's line breaks, and the first line is a header, a heading or
// an entry by what it holds. Each run gives its closing account.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange_core/csv_convert.h"
#include "exchange_core/csv_text.h"
#include "frame/records.h"
#include "store/table_handle.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using frame::MovRecord;

namespace {

const store::TableDescription& description() {
  static const store::TableDescription d = frame::catalogueTableDescription("MOV");
  return d;
}

struct Quiet : exchange::ConversionProgress {
  int failures = 0;
  void failed(const store::Status&) override { ++failures; }
};

class CsvImportText : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  exchange::ConversionOutcome import(const std::string& bytes) {
    std::ofstream(path("in.CSV"), std::ios::binary) << bytes;
    Quiet q;
    const auto o = exchange::importCsvToCatalogue(path("in.CSV"), path("out.FLM"), q);
    EXPECT_EQ(q.failures, o.ok() || o.refused != exchange::ConversionRefusal::None ? 0 : 1);
    return o;
  }

  std::vector<MovRecord> stored() const {
    MovRecord buffer;
    store::TableHandle h(description(), &buffer, path("out.FLM"));
    std::vector<MovRecord> out;
    if (h.open() != 0) return out;
    h.set();
    while (h.next() == 0) out.push_back(buffer);
    h.close();
    return out;
  }

  testsupport::TempFolder folder_{"reel_import_text_"};
  fs::path dir_;
};

TEST_F(CsvImportText, APictureAndAnEmptyFileAreRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    std::string bytes;
    exchange::ConversionRefusal refusal;
  };
  static constexpr char kPng[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10";
  const Case cases[] = {
    {"PNG", std::string(kPng, sizeof kPng - 1), exchange::ConversionRefusal::NotText},
    {"control bytes", "\"A\",\x01\x02\x03\r\n", exchange::ConversionRefusal::NotText},
    {"zero length", "", exchange::ConversionRefusal::Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = import(c.bytes);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.error, 36);
    EXPECT_EQ(o.refused, c.refusal);
    EXPECT_FALSE(o.created);
    EXPECT_EQ(o.count, 0);
    EXPECT_FALSE(fs::exists(path("out.FLM")));
  }
  // Control bytes inside quotes are a value's own (a review may hold a tab or a form feed).
  const auto o = import(
    "\"\"\r\n\"A\x0C"
    "B\"\r\n");
  EXPECT_TRUE(o.ok());
}

// As Python's csv module writes it: UTF-8, minimal quoting, CR LF.
TEST_F(CsvImportText, Utf8IsReadInTheCodePageAndWhatItCannotHoldIsCounted) {
  const std::string python =
    "Am\xC3\xA9lie,Comedy,Audrey Tautou\r\n"
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA Story,Drama,\r\n"  // Łódź: Ł and ź are not held
    "Smile \xF0\x9F\x98\x80,Comedy,\"Caf\xC3\xA9, Cr\xC3\xA8me\"\r\n"  // an emoji
    "Price \xE2\x82\xAC"
    "5,,\r\n";  // € is held (0x80)
  const auto o = import(python);
  ASSERT_TRUE(o.ok()) << o.error.describe();
  EXPECT_TRUE(o.utf8);
  EXPECT_TRUE(o.headerAdded);  // the first line is a film
  EXPECT_EQ(o.count, 5);
  EXPECT_EQ(o.notHeld, 3);  // Ł, ź and the emoji
  const auto r = stored();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_TRUE(r[0].TITLE.blank());
  EXPECT_EQ(r[1].TITLE.str(), "Am\xE9lie");
  EXPECT_EQ(r[2].TITLE.str(),
            "?\xF3"
            "d? Story");
  EXPECT_EQ(r[3].TITLE.str(), "Smile ?");
  EXPECT_EQ(r[3].STAR1.str(), "Caf\xE9, Cr\xE8me");
  EXPECT_EQ(r[4].TITLE.str(),
            "Price \x80"
            "5");
}

// A file as Python's csv module writes it (tests/data/csv_make_utf8_fixture.py): UTF-8 without a
// byte-order mark, a heading line, a line break inside a value as a bare LF.
TEST_F(CsvImportText, AFileFromPythonsCsvModuleImportsAsItsAuthorMeantIt) {
  std::ifstream in(std::string(REEL_SOURCE_DIR) + "/tests/data/csv_python_utf8.csv",
                   std::ios::binary);
  ASSERT_TRUE(in);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const auto o = import(bytes);
  ASSERT_TRUE(o.ok()) << o.error.describe();
  EXPECT_TRUE(o.utf8);
  EXPECT_TRUE(o.headerAdded);
  EXPECT_EQ(o.notRecords, 1);  // the heading
  EXPECT_EQ(o.notHeld, 3);     // Ł and ź of Łódź, and the emoji
  const auto r = stored();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].TITLE.blank());
  EXPECT_EQ(r[1].TITLE.str(), "Am\xE9lie");
  EXPECT_EQ(r[1].CATEGORY.str(),
            "Com\xE9"
            "die");
  EXPECT_EQ(r[2].TITLE.str(),
            "?\xF3"
            "d? Nights");
  EXPECT_EQ(r[3].TITLE.str(), "Cinema ? Paradiso");
  EXPECT_EQ(r[3].CONTENTS.str(), "Line one\r\nLine two");
}

TEST_F(CsvImportText, AByteOrderMarkMakesAFileUtf8AndIsPassedOver) {
  const auto o = import("\xEF\xBB\xBF\"\",\"\"\r\n\"Caf\xC3\xA9\",\"Drama\"\r\n");
  ASSERT_TRUE(o.ok());
  EXPECT_TRUE(o.utf8);
  EXPECT_FALSE(o.headerAdded);  // the first line's title is blank: it is the header
  const auto r = stored();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0].TITLE.blank());
  EXPECT_EQ(r[1].TITLE.str(), "Caf\xE9");
}

// A file in the code page (every file the program exports) is read byte for byte, even where its
// bytes would start a UTF-8 sequence.
TEST_F(CsvImportText, CodePageFilesReadByteForByte) {
  const auto o = import("\"\"\r\n\"Caf\xE9 \xC3\"\r\n\"\xA9t\xE9\"\r\n");
  ASSERT_TRUE(o.ok());
  EXPECT_FALSE(o.utf8);
  EXPECT_EQ(o.notHeld, 0);
  const auto r = stored();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].TITLE.str(), "Caf\xE9 \xC3");
  EXPECT_EQ(r[2].TITLE.str(), "\xA9t\xE9");
}

TEST_F(CsvImportText, LineFeedsInsideQuotesBecomeTheProgramsLineBreaks) {
  // As a spreadsheet saved on Linux writes it: LF everywhere.
  const auto o =
    import("\"\"\n\"Film\",,,,,,,,,,,,,,,,,,,,,,,,,,,,,\"One\nTwo\r\nThree\",\"A\nB\"\n");
  ASSERT_TRUE(o.ok());
  const auto r = stored();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].CONTENTS.str(), "One\r\nTwo\r\nThree");
  EXPECT_EQ(r[1].CAST.str(), "A\r\nB");
}

TEST_F(CsvImportText, TheFirstLineIsAHeaderAHeadingOrAnEntry) {
  struct Case {
    const char* name;
    std::string bytes;
    bool headerAdded;
    std::int64_t notRecords;
    std::vector<std::string> titles;
    bool heading = false;  // the first line was passed over as a heading
  };
  const Case cases[] = {
    {"blank title: the header", "\"\",\"x\"\r\n\"Alien\"\r\n", false, 0, {"", "Alien"}},
    {"a film", "\"Alien\",\"Horror\"\r\n\"Brazil\"\r\n", true, 0, {"", "Alien", "Brazil"}},
    {"column names",
     "TITLE,Category,Star1\r\nAlien,Horror,Sigourney Weaver\r\n",
     true,
     1,
     {"", "Alien"},
     true},
    {"column names only", "title,category\r\n", true, 1, {""}, true},
    {"empty lines after the first", "\"\"\r\n\r\nAlien\r\n\n,,,\r\n", false, 3, {"", "Alien"}},
    {"a film, then an empty line", "Alien\r\n\r\nBrazil\r\n", true, 1, {"", "Alien", "Brazil"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = import(c.bytes);
    ASSERT_TRUE(o.ok());
    EXPECT_EQ(o.headerAdded, c.headerAdded);
    EXPECT_EQ(o.notRecords, c.notRecords);
    EXPECT_EQ(o.headingSkipped, c.heading);
    EXPECT_EQ(o.count, std::int32_t(c.titles.size()));
    std::vector<std::string> titles;
    for (const MovRecord& r : stored()) titles.push_back(r.TITLE.str());
    EXPECT_EQ(titles, c.titles);
  }
}

TEST_F(CsvImportText, TheAccountCountsValuesCutOrClamped) {
  const auto o =
    import("\"\"\r\n\"" + std::string(120, 'x') + "\",,,,,,,123456789,,,,,,,,,,,,300\r\n");
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o.cut, 3);  // the title beyond 100, the value beyond 99999.99, 300 in a byte
  EXPECT_TRUE(o.created);
  EXPECT_EQ(o.count, 2);
}

}  // namespace
