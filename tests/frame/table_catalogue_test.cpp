// The program's own record declarations as tables of the engine: the catalogue and stars
// descriptions are stored, opened under other prefixes, and walked in key order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frame/records.h"
#include "store/file_io.h"
#include "store/page_store.h"
#include "store/table.h"
#include "store/table_catalogue_fixture.h"
#include "store/table_definition.h"

namespace frame {
namespace {

// Each test opens a store on its own FaultFileSystem. fs_ is declared first and so destroyed last,
// after the table that works through it.
class ProgramTables : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(store::PageStore::open("/mem/c.flm", store::OpenMode(0x22), true, &store_, &fs_).code,
              0);
  }
  // The table goes before the store it was opened on is closed. gtest runs TearDown even when an
  // ASSERT in SetUp fails, so store_ can still be null here.
  void TearDown() override {
    table_.reset();
    if (store_) { EXPECT_EQ(store_->close().code, 0); }
  }
  store::FaultFileSystem fs_;
  store::PageStore* store_ = nullptr;
  std::unique_ptr<store::Table> table_;
};

TEST_F(ProgramTables, TheCatalogueDeclarationIsStoredAndOpensUnderOtherNames) {
  const store::TableDescription mov = catalogueTableDescription("MOV");
  ASSERT_EQ(store::checkDeclaration(mov), 0);
  const auto stream = store::writeDefinition(mov);
  auto image = store::parseDefinition(stream);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->fields.size(), 33u);
  EXPECT_EQ(image->memos.size(), 0u);
  EXPECT_EQ(image->keys.size(), 22u);
  EXPECT_EQ(image->fields[0].type, 18);
  EXPECT_EQ(image->fields[0].offset, 0);
  EXPECT_EQ(image->fields[0].name, "MOV:TITLE");
  // The engine's own picture of the layout and the program's declaration agree.
  EXPECT_EQ(store::compareDefinition(stream, store::testing::catalogueDescription()), 0);

  ASSERT_EQ(store::Table::create(*store_, "UNNAMED", mov).code, 0);
  ASSERT_EQ(store_->endAccess().code, 0);
  // The prefix does not count when a declaration is matched with the stored one: a table created
  // as MOV opens as IN. A field's size does count, as the changed title below shows.
  const store::TableDescription in = catalogueTableDescription("IN");
  ASSERT_EQ(store::Table::open(*store_, "UNNAMED", &in, table_).code, 0);
  store::TableDescription longer = catalogueTableDescription("MOV");
  longer.fields[kFieldTitle].size = 101;
  EXPECT_EQ(store::Table::open(*store_, "UNNAMED", &longer, table_).code,
            store::InvalidRecordDeclaration);
}

TEST_F(ProgramTables, CatalogueEntriesWalkInTitleOrder) {
  const store::TableDescription mov = catalogueTableDescription("MOV");
  ASSERT_EQ(store::Table::create(*store_, "UNNAMED", mov).code, 0);
  ASSERT_EQ(store::Table::open(*store_, "UNNAMED", &mov, table_).code, 0);
  // Views the record in place, without a copy: add takes its bytes from here and next writes into
  // them, so the record must outlive the span.
  auto bytes = [](MovRecord& r) {
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&r), sizeof r);
  };
  MovRecord header;
  header.clear();
  ASSERT_EQ(table_->add(bytes(header)).code, 0);  // blank: left out of the optional keys
  const char* titles[] = {"casablanca", "Alien", "Brazil", "alien", "Zulu"};
  for (const char* title : titles) {
    MovRecord r;
    r.clear();
    r.TITLE = title;
    r.STAR1 = "Someone";
    r.VALUE.setScaled(150);
    // TITLEKEY is built from the title and the star, so both must be set first: "Alien" and
    // "Someone" give "Alien (Someone)".
    buildKeys(r);
    ASSERT_EQ(table_->add(bytes(r)).code, 0);
  }
  ASSERT_EQ(store_->endAccess().code, 0);
  // An index into the declaration's keys; the label check stops the test here if the keys are
  // reordered.
  const int titleKey = 6;  // MOV:TITLEKEYKEY
  ASSERT_EQ(mov.keys[titleKey].label, "MOV:TITLEKEYKEY");
  table_->setKeyOrder(titleKey);
  MovRecord r;
  std::vector<std::string> order;
  while (table_->next(bytes(r)).ok()) order.push_back(std::string(r.TITLEKEY.trimmed()));
  // Case is ignored: casablanca comes before Zulu, where a bytewise order would put it last. The
  // two Aliens come out in the order they were added.
  EXPECT_EQ(order,
            (std::vector<std::string>{"Alien (Someone)", "alien (Someone)", "Brazil (Someone)",
                                      "casablanca (Someone)", "Zulu (Someone)"}));
  // The key holds five entries, one for each title; the table holds six records, since the blank
  // header counts there.
  std::uint32_t n = 0;
  ASSERT_EQ(table_->records(titleKey, n).code, 0);
  EXPECT_EQ(n, 5u);
  ASSERT_EQ(table_->records(n).code, 0);
  EXPECT_EQ(n, 6u);
}

TEST_F(ProgramTables, TheStarsFileWalksByStarThenTitle) {
  const store::TableDescription str = starsTableDescription("STR");
  ASSERT_EQ(store::Table::create(*store_, "UNNAMED", str).code, 0);
  ASSERT_EQ(store::Table::open(*store_, "UNNAMED", &str, table_).code, 0);
  struct Pair {
    const char* star;
    const char* title;
  } pairs[] = {{"hepburn", "Sabrina"},
               {"Bogart", "Casablanca"},
               {"Hepburn", "Charade"},
               {"", ""},
               {"bogart", "Beat the Devil"}};
  for (const auto& p : pairs) {
    StrRecord s;
    s.clear();
    s.STARS = p.star;
    s.TITLE = p.title;
    ASSERT_EQ(table_->add(std::span(reinterpret_cast<std::uint8_t*>(&s), sizeof s)).code, 0);
  }
  table_->setKeyOrder(0);
  StrRecord s;
  std::vector<std::string> order;
  while (table_->next(std::span(reinterpret_cast<std::uint8_t*>(&s), sizeof s)).ok()) {
    order.push_back(std::string(s.TITLE.trimmed()));
  }
  // Hepburn and hepburn sort as one star, so the title decides: Charade before Sabrina, though
  // added later. A bytewise walk would give Casablanca, Charade, Beat the Devil, Sabrina. The
  // blank pair is a record but not in this key, so five adds give four titles.
  EXPECT_EQ(order,
            (std::vector<std::string>{"Beat the Devil", "Casablanca", "Charade", "Sabrina"}));
}

}  // namespace
}  // namespace frame
