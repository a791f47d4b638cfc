// The example catalogue's source, data/example.csv: it must read as the import reads it, start
// with a header record, and hold entries a catalogue window can list as they stand (the import
// copies display keys and stamps without recomputing them).

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "csv_test_record.h"
#include "exchange_core/csv_format.h"

using namespace csvtest;

namespace {

std::vector<Record> readExample() {
  exchange::CsvFile f;
  f.setName(std::string(REEL_SOURCE_DIR) + "/data/example.csv");
  std::vector<Record> out;
  EXPECT_EQ(f.open(0x20), 0);
  Record r;
  while (f.next(r.bytes) == 0) out.push_back(r);
  return out;
}

// The first n characters, without trailing blanks (as a blank-padded field compares).
std::string cut(const std::string& s, std::size_t n) {
  std::string c = s.substr(0, std::min(s.size(), n));
  while (!c.empty() && c.back() == ' ') c.pop_back();
  return c;
}

bool digitsOnly(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

TEST(ExampleCatalogue, ReadsAsAboutOneHundredFiftyEntriesAfterAHeaderRecord) {
  const auto records = readExample();
  ASSERT_GE(records.size(), 141u);
  ASSERT_LE(records.size(), 161u);

  // The header record: blank but for its stamps, CHANGED equal to CREATED.
  const Record& header = records[0];
  for (int no = 1; no <= 31; ++no) {
    if (Record::field(no).kind == exchange::CsvValueKind::Text)
      EXPECT_EQ(header.text(no), "") << no;
  }
  EXPECT_EQ(header.getByte(DELETED), 0);
  EXPECT_GT(header.getLong(CREATEDDATE), 0);
  EXPECT_GT(header.getLong(CREATEDTIME), 0);
  EXPECT_EQ(header.getLong(CHANGEDDATE), header.getLong(CREATEDDATE));
  EXPECT_EQ(header.getLong(CHANGEDTIME), header.getLong(CREATEDTIME));

  std::set<std::string> titles;
  int lent = 0, reviewed = 0;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const Record& r = records[i];
    const std::string title = r.text(TITLE);
    SCOPED_TRACE(title);
    EXPECT_FALSE(title.empty());
    EXPECT_TRUE(titles.insert(title).second) << "listed twice";
    EXPECT_EQ(r.getByte(DELETED), 0);
    EXPECT_FALSE(r.text(CATEGORY).empty());
    EXPECT_FALSE(r.text(STAR1).empty());
    EXPECT_FALSE(r.text(DIRECTOR).empty());
    EXPECT_GT(r.value(), 0);
    const int year = std::stoi(r.text(COPYDATE));
    EXPECT_TRUE(digitsOnly(r.text(COPYDATE)) && year >= 1900 && year <= 2026);
    EXPECT_NE(r.text(LENGTH).find(" min"), std::string::npos);

    // The display keys, built as the catalogue window builds them when an entry is saved.
    EXPECT_EQ(r.text(TITLEKEY), cut(title + " (" + r.text(STAR1) + ")", 50));
    const int stars[] = {STAR1, STAR2, STAR3};
    const int keys[] = {STARKEY, STAR2KEY, STAR3KEY};
    for (int k = 0; k < 3; ++k) {
      const std::string star = r.text(stars[k]);
      EXPECT_EQ(r.text(keys[k]), star.empty() ? "" : cut(star + " (" + title + ")", 80));
    }
    // Stamps: a day in 2026 (day 82184 is 1 January 2026) and a time of day.
    EXPECT_GE(r.getLong(CREATEDDATE), 82184);
    EXPECT_GE(r.getLong(CHANGEDDATE), r.getLong(CREATEDDATE));
    EXPECT_GE(r.getLong(CREATEDTIME), 1);
    EXPECT_LE(r.getLong(CHANGEDTIME), 8640000);

    if (!r.text(LENTTO).empty()) {
      ++lent;
      EXPECT_TRUE(digitsOnly(r.text(DATELENT)));  // a day number, as the window edits it
    } else {
      EXPECT_EQ(r.text(DATELENT), "");
    }
    if (!r.text(CONTENTS).empty()) ++reviewed;
    EXPECT_NE(r.text(CAST).find(r.text(STAR1)), std::string::npos);
  }
  EXPECT_GE(lent, 3);
  EXPECT_GE(reviewed, 20);
}
