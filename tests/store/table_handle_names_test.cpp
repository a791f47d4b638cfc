// File names, open modes, option texts and the error table of the table handle.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "store/errors.h"
#include "store/file_name.h"
#include "store/table_handle.h"

namespace store {
namespace {

TEST(ErrorTable, EngineNumbersHaveTheirTexts) {
  const std::pair<int, const char*> cases[] = {
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {5, "Access Denied"},
    {32, "File Is Already Locked"},
    {33, "Record Not Available"},
    {35, "Record Not Found"},
    {36, "Invalid Data File"},
    {40, "Creates Duplicate Key"},
    {45, "Invalid Filename"},
    {46, "Key File Must Be Rebuilt"},
    {47, "Invalid Record Declaration"},
    {48, "Unable To Log Transaction"},
    {52, "File Already Open"},
    {54, "No Create Attribute"},
    {56, "LOGOUT Already Active"},
    {75, "Invalid Field Type Descriptor"},
    {79, "Unsupported Data Type In File"},
    {80, "Unsupported File Driver Function"},
    {90, "File System Error"},
    {91, "LOGOUT Not Active"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(errorText(code), text) << code;
    // Separates the numbers of the engine's own table from those errorText answers in another way,
    // as the next test shows.
    EXPECT_TRUE(hasErrorText(code)) << code;
  }
}

TEST(ErrorTable, SuccessHasNoTextAndUnknownNumbersStillSaySomething) {
  EXPECT_EQ(errorText(0), "");
  EXPECT_FALSE(hasErrorText(0));
  // 28 is ENOSPC on Linux. It is not in the table, so errorText falls back on the system's text,
  // which the test takes from strerror because the wording differs between systems.
  EXPECT_FALSE(hasErrorText(28));
  EXPECT_EQ(errorText(ENOSPC), std::strerror(ENOSPC));
  EXPECT_EQ(errorText(EMFILE), std::strerror(EMFILE));
  EXPECT_FALSE(errorText(EMFILE).empty());
}

TEST(ErrorTable, DescribeUsesTheExtendedPairForCorruption) {
  EXPECT_EQ(Status::error(2).describe(), "File Not Found (2)");
  const Status corrupt = Status::corrupt(17);
  EXPECT_EQ(corrupt.code, 90);
  EXPECT_EQ(corrupt.text(), "File System Error");
  EXPECT_EQ(corrupt.extendedCode(), "17");
  // Corruption is described by its extended text and check number, here 17, while the code stays
  // 90. A plain error, like 2 above, is described by its own text and code.
  EXPECT_EQ(corrupt.describe(), "Possible data corruption in file (17)");
  EXPECT_EQ(Status{}.describe(), "");
}

// How a Status reads in a test's failure message: its code first, then what it means.
TEST(ErrorTable, AStatusIsWrittenWithItsCodeAndMeaning) {
  struct Case {
    Status status;
    const char* written;
  };
  // A system error is reported under code 90 and keeps its errno name in the text. EIO is 5 on
  // Linux, a number that means "Access Denied" in the error table.
  const Case cases[] = {
    {Status{}, "0"},
    {Status::error(2), "2 File Not Found"},
    {Status::error(40), "40 Creates Duplicate Key"},
    {Status::corrupt(17), "90 Possible data corruption in file (17)"},
    {Status::fromErrno(EIO), "90 Input/output error (EIO)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    out << c.status;
    EXPECT_EQ(out.str(), c.written);
  }
}

// For a refused name only the error is compared, so those rows leave path and table empty.
struct NameCase {
  const char* given;
  int error;
  const char* path;
  const char* table;
  bool tablePart;
};

TEST(TableFileNames, SplitCompleteAndRefuse) {
  // The base folder is passed in, so the results do not depend on where the test runs. An
  // extension is looked for only in the last part of the path and not at a leading dot, so
  // dir.d/films and .hidden both get .QLT. The table name is put in upper case, and a separator
  // with nothing behind it counts as no table part.
  const NameCase cases[] = {
    {"films.flm", 0, "/home/ann/films.flm", "UNNAMED", false},
    {"films.flm      ", 0, "/home/ann/films.flm", "UNNAMED", false},  // padded variable
    {"films", 0, "/home/ann/films.QLT", "UNNAMED", false},
    {"Star.tmp", 0, "/home/ann/Star.tmp", "UNNAMED", false},
    {"/data/My Films.FLM", 0, "/data/My Films.FLM", "UNNAMED", false},  // spaces kept
    {"sub/../other/./x.flm", 0, "/home/ann/other/x.flm", "UNNAMED", false},
    {"dir.d/films", 0, "/home/ann/dir.d/films.QLT", "UNNAMED", false},
    {".hidden", 0, "/home/ann/.hidden.QLT", "UNNAMED", false},
    {"films.flm\\!archive", 0, "/home/ann/films.flm", "ARCHIVE", true},
    {"films\\!Old", 0, "/home/ann/films.QLT", "OLD", true},
    {"films.flm\\!", 0, "/home/ann/films.flm", "UNNAMED", false},
    {"", 45, "", "", false},
    {"     ", 45, "", "", false},
    {"dir/", 45, "", "", false},
    {"\\!TABLE", 45, "", "", false},
  };
  for (const auto& c : cases) {
    TableFileName out;
    ASSERT_EQ(resolveTableFileName(c.given, out, kDefaultExtension, "/home/ann"), c.error)
      << c.given;
    if (c.error != 0) continue;
    EXPECT_EQ(out.path, c.path) << c.given;
    EXPECT_EQ(out.table, c.table) << c.given;
    EXPECT_EQ(out.hasTablePart, c.tablePart) << c.given;
  }
}

TEST(TableFileNames, TheLimitIs259CharactersOfTheCompletedPath) {
  TableFileName out;
  const std::string dir = "/d";
  // "/d/" + name + ".FLM" is 259 characters exactly.
  const std::string fits(259 - 3 - 4, 'a');
  ASSERT_EQ(resolveTableFileName(fits + ".FLM", out, kDefaultExtension, dir), 0);
  EXPECT_EQ(out.path.size(), 259u);
  EXPECT_EQ(resolveTableFileName(fits + "a.FLM", out, kDefaultExtension, dir), 45);
  // The default extension counts too.
  EXPECT_EQ(resolveTableFileName(std::string(259 - 3 - 2, 'b'), out, kDefaultExtension, dir), 45);
  // The explicit length keeps the zero byte in the string. System calls end a path at that byte,
  // so an accepted name would reach the file "a" instead of the one given.
  const std::string zero("a\0b.flm", 7);
  EXPECT_EQ(resolveTableFileName(zero, out, kDefaultExtension, dir), 45);
}

TEST(TableFileNames, RelativeNamesUseTheCurrentDirectoryByDefault) {
  TableFileName out;
  ASSERT_EQ(resolveTableFileName("x.flm", out), 0);
  EXPECT_EQ(out.path.front(), '/');
  // Only the end is compared, because the folder in front is whichever one the test runs in.
  EXPECT_EQ(out.path.substr(out.path.size() - 6), "/x.flm");
  EXPECT_EQ(out.full(), out.path);
  ASSERT_EQ(resolveTableFileName("x.flm\\!t", out), 0);
  EXPECT_EQ(out.full(), out.path + "\\!T");
}

TEST(TableFileNames, Extensions) {
  EXPECT_EQ(extensionOf("/a/b.FLM"), ".FLM");
  EXPECT_EQ(extensionOf("/a.b/c"), "");
  EXPECT_TRUE(hasExtension("Star.tmp"));
  EXPECT_FALSE(hasExtension("/tmp/.profile"));
  // The letters are raised, while the byte 0xE9, outside ASCII, passes through unchanged.
  EXPECT_EQ(upperAscii("Mov:Title\xe9"), "MOV:TITLE\xe9");
}

TEST(SendOptions, ReadInTheirOrder) {
  using K = SendOption::Kind;
  struct Case {
    const char* text;
    K kind;
    bool assigns;
    bool on;
    std::uint32_t value;
    const char* table;
  };
  // ON in either case switches the option on and other text, such as YES, leaves it off; without
  // an equals sign nothing is assigned. Digits are read up to the first other character, so 12x
  // gives 12, and a number too large for 32 bits stops at 0xFFFFFFFF. TCF is recognised even
  // behind FULLBUILD, and PNM= behind other text.
  const Case cases[] = {
    {"QUICKSCAN=on", K::NoEffect, false, false, 0, ""},
    {"QUICKSCAN=off", K::NoEffect, false, false, 0, ""},
    {"Recover=10", K::NoEffect, false, false, 0, ""},
    {"", K::NoEffect, false, false, 0, ""},
    {"FULLBUILD", K::FullBuild, false, false, 0, ""},
    {"fullbuild=ON", K::FullBuild, true, true, 0, ""},
    {"FullBuild=off", K::FullBuild, true, false, 0, ""},
    {"FULLBUILD=YES", K::FullBuild, true, false, 0, ""},
    {"FULLBUILD ON", K::FullBuild, false, false, 0, ""},
    {"FLAGS", K::Flags, false, false, 0, ""},
    {"flags=1234", K::Flags, true, false, 1234, ""},
    {"FLAGS=12x", K::Flags, true, false, 12, ""},
    {"FLAGS=99999999999", K::Flags, true, false, 0xFFFFFFFFu, ""},
    {"PNM=ARC", K::NextTableName, false, false, 0, "ARC"},
    {"X PNM=", K::NextTableName, false, false, 0, ""},
    {"FLAGS PNM=A", K::Flags, false, false, 0, ""},  // FLAGS is read before PNM= here
    {"FULLBUILD TCF", K::TransactionLog, false, false, 0, ""},
  };
  for (const auto& c : cases) {
    const SendOption o = parseSendOption(c.text);
    EXPECT_EQ(o.kind, c.kind) << c.text;
    EXPECT_EQ(o.assigns, c.assigns) << c.text;
    EXPECT_EQ(o.on, c.on) << c.text;
    EXPECT_EQ(o.value, c.value) << c.text;
    EXPECT_EQ(o.tableName, c.table) << c.text;
  }
}

}  // namespace
}  // namespace store
