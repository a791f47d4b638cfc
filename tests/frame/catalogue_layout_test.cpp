// The declared catalogue layout against the documented record: a few fields pinned by hand, so
// that a wrong declaration cannot pass by everything being derived from it.
#include "frame/catalogue_layout.h"
#include "frame/records.h"

#include <gtest/gtest.h>

namespace frame {
namespace {

using store::FieldType;

TEST(CatalogueLayout, FieldsLieWhereTheFileFormatPutsThem) {
  struct Pin {
    const char* name;
    FieldType type;
    std::uint16_t offset, width;
  };
  const Pin pins[] = {
    {"TITLE", FieldType::String, 0, 100},       {"REVIEW", FieldType::String, 260, 15},
    {"VALUE", FieldType::Decimal, 460, 4},      {"GRAPHICFILE", FieldType::String, 994, 120},
    {"DELETED", FieldType::Byte, 1114, 1},      {"CREATED", FieldType::Group, 1115, 8},
    {"CREATEDTIME", FieldType::Long, 1119, 4},  {"CHANGED", FieldType::Group, 1123, 8},
    {"CHANGEDTIME", FieldType::Long, 1127, 4},  {"TITLEKEY", FieldType::String, 1371, 50},
    {"LISTBYSTARS", FieldType::Byte, 1421, 1},  {"CONTENTS", FieldType::String, 1422, 5000},
    {"CAST", FieldType::String, 6422, 8000},
  };
  for (const Pin& p : pins) {
    const std::size_t i = catalogueFieldIndex(p.name);
    ASSERT_LT(i, kCatalogueLayout.size()) << p.name;
    const FieldLayout& f = kCatalogueLayout[i];
    EXPECT_EQ(f.type, p.type) << p.name;
    EXPECT_EQ(f.offset, p.offset) << p.name;
    EXPECT_EQ(f.width, p.width) << p.name;
  }
  EXPECT_EQ(kCatalogueLayout.size(), 33u);
  EXPECT_EQ(kCatalogueValueCount, 31u);
  EXPECT_EQ(kCatalogueRecordLength, 14422u);
  EXPECT_EQ(catalogueField("VALUE").digits, 7);
  EXPECT_EQ(catalogueField("VALUE").places, 2);
  EXPECT_EQ(catalogueField("CHANGED").members, 2);
  EXPECT_EQ(catalogueFieldIndex("NOSUCHFIELD"), kCatalogueLayout.size());
}

// The table description the engine gets is the layout, field for field, under the prefix.
TEST(CatalogueLayout, TheTableDescriptionIsTheLayout) {
  const store::TableDescription t = catalogueTableDescription("IN");
  ASSERT_EQ(t.fields.size(), kCatalogueLayout.size());
  EXPECT_EQ(t.recordLength, kCatalogueRecordLength);
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const FieldLayout& f = kCatalogueLayout[i];
    EXPECT_EQ(t.fields[i].name, "IN:" + std::string(f.name));
    EXPECT_EQ(t.fields[i].type, f.type) << f.name;
    EXPECT_EQ(t.fields[i].offset, f.offset) << f.name;
    EXPECT_EQ(t.fields[i].size, f.width) << f.name;
    EXPECT_EQ(t.fields[i].groupMembers, f.members) << f.name;
  }
}

}  // namespace
}  // namespace frame
