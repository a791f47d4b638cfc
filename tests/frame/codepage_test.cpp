#include "frame/codepage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/types.h"
#include "support/temp_folder.h"

namespace frame {
namespace {

TEST(CodePage, EveryByteConvertsAndRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = cp1252ToUtf8(all);
  const auto back = utf8ToCp1252(utf8);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(CodePage, KnownCharacters) {
  struct Case {
    std::string cp1252;
    std::string utf8;
  };
  const Case cases[] = {
    {"Caf\xE9", "Caf\xC3\xA9"},  // e acute
    {"\x80", "\xE2\x82\xAC"},    // euro sign
    {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
    {"\x9F", "\xC5\xB8"},  // Y diaeresis
    {"\x81", "\xC2\x81"},  // undefined byte: the control character of its number
    {"a\x8D"
     "b\x9D",
     "a\xC2\x8D"
     "b\xC2\x9D"},
    {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(CodePage, ReportsWhatWindows1252CannotHold) {
  Unconvertible problem;
  // "ab" then a CJK character at byte offset 2.
  EXPECT_FALSE(utf8ToCp1252("ab\xE6\x97\xA5x", &problem).has_value());
  EXPECT_EQ(problem.offset, 2u);
  EXPECT_EQ(problem.character, U'\u65E5');
  EXPECT_FALSE(fitsCp1252("\xF0\x9F\x8E\xAC"));  // clapper board emoji
  EXPECT_TRUE(fitsCp1252("Caf\xC3\xA9 \xE2\x82\xAC"));
  // Not UTF-8 at all.
  EXPECT_FALSE(utf8ToCp1252("ok\xFFno", &problem).has_value());
  EXPECT_EQ(problem.offset, 2u);
  EXPECT_EQ(problem.character, U'\uFFFD');
  EXPECT_FALSE(fitsCp1252("cut \xE2\x82"));  // sequence cut short
  // A C1 control other than the five undefined bytes has a different 1252 meaning: refused.
  EXPECT_FALSE(fitsCp1252("\xC2\x80"));
}

TEST(CodePage, IconvAndTheBuiltInTableAgree) {
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = cp1252ToUtf8(one);
    EXPECT_EQ(detail::tableCp1252ToUtf8(one), utf8) << b;
    EXPECT_EQ(detail::tableUtf8ToCp1252(utf8, nullptr), one) << b;
  }
  Unconvertible a, b;
  const std::string bad =
    "x\xE2\x84\xA2y\xE6\x97\xA5";  // trade mark sign fits, the CJK one does not
  EXPECT_EQ(utf8ToCp1252(bad, &a), detail::tableUtf8ToCp1252(bad, &b));
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.character, b.character);
  EXPECT_EQ(b.offset, 5u);
  EXPECT_FALSE(detail::tableUtf8ToCp1252("\xFF", &b).has_value());
}

TEST(CodePage, LongTextsConvertWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += (i % 2) ? "\xE9" : "x";
  const std::string utf8 = cp1252ToUtf8(text);
  EXPECT_EQ(utf8.size(), 7500u);
  EXPECT_EQ(utf8ToCp1252(utf8), text);
}

TEST(CodePage, NameVariablesReachTheFileTheSystemNamesInUtf8) {
  const testsupport::TempFolder made("reel_codepage_");
  ASSERT_TRUE(made.made());
  const std::filesystem::path folder = made.path();
  // The system's name of the file: UTF-8 bytes.
  const std::string utf8Name = "Caf\xC3\xA9 \xE2\x82\xAC.FLM";
  std::ofstream(folder / utf8Name) << "x";

  // The variable holds Windows-1252 bytes, padded with blanks.
  const String<100> variable(folder.string() + "/Caf\xE9 \x80.FLM");
  EXPECT_FALSE(std::filesystem::exists(variable.str()));  // the bytes as they stand name no file
  const std::string path = systemPath(variable.view());
  EXPECT_EQ(path, folder.string() + "/" + utf8Name);
  EXPECT_TRUE(std::filesystem::exists(path));

  // Back from the system into a variable; a name Windows-1252 cannot hold is refused.
  EXPECT_EQ(programPath(path), std::optional<std::string>(variable.str()));
  EXPECT_EQ(programPath("/home/\xD0\x94\xD0\xB8/a.FLM"), std::nullopt);
}

}  // namespace
}  // namespace frame
