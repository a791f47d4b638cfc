// reelcab, run as the built program on catalogue files in a temporary directory.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/dates.h"
#include "frame/records.h"
#include "store/keys.h"
#include "store/page_store.h"
#include "store/table.h"
#include "store/table_handle.h"
#include "support/packed_decimal_cases.h"
#include "support/reelcab_runner.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Result = testsupport::ReelcabResult;

// Opens in binary so that CR LF pairs in an exported or prepared file compare byte for byte. A
// file that cannot be opened gives an empty string and no error, so a comparison with expected
// text is what reveals it.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture gives each test its own folder and runs reelcab as a child process with that folder
// as its working directory. A bare name such as "films.FLM" passed to run() and the absolute name
// from path() therefore mean the same file. State passes between commands through the files on
// disk, since every run() is a new process.
class Reelcab : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running. Checking the binary first gives a
  // message with its path; without it a missing binary would show up later as the exit status 127
  // that the child returns when execv fails.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(testsupport::reelcabBinary())) << testsupport::reelcabBinary();
    ASSERT_TRUE(folder_.made());
    dir_ = folder_.path();
  }

  // Runs reelcab with the arguments, in the temporary directory.
  Result run(const std::vector<std::string>& args) { return testsupport::runReelcab(args, dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Lines of the output.
  static std::vector<std::string> lines(const std::string& text) {
    // A closing line break adds no empty line at the end, and empty text gives no lines at all.
    // The tests rely on this when they take the number of lines as the number of records.
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
  }

  // Creates by the bare name but returns the absolute path. Give the name an extension: the engine
  // adds its default one to a name without it, and the returned path would then not name the file
  // that was made.
  std::string created(const std::string& name = "films.FLM") {
    const Result r = run({"create", name});
    EXPECT_EQ(r.exit, 0) << r.err;
    return path(name);
  }

  // Returns the record number that reelcab prints on its standard output; stoul stops at the line
  // break after the digits. Empty output, as after a failed add, becomes 0 instead of an
  // exception, so a caller that needs a real record should assert that the result is above 0.
  std::uint32_t add(const std::string& file, const std::vector<std::string>& fields) {
    std::vector<std::string> args{"add", file};
    args.insert(args.end(), fields.begin(), fields.end());
    const Result r = run(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    return static_cast<std::uint32_t>(std::stoul(r.out.empty() ? "0" : r.out));
  }

  // Removes the folder with its contents when the fixture is destroyed, after the test body has
  // ended. Handles and child processes that use files in it belong to the test body, so they are
  // gone by then.
  testsupport::TempFolder folder_{"reelcab_test_"};
  fs::path dir_;
};

// The catalogue declaration (a handle keeps a reference to it).
const store::TableDescription& catalogue() {
  // The static object lives until the process ends, so the reference that handles keep stays
  // valid. Returning a fresh description by value would leave them pointing at a destroyed
  // temporary.
  static const store::TableDescription d = frame::catalogueTableDescription();
  return d;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Another process holding a catalogue file as the program does (read and write, deny write),
// until the holder goes.
class FileHolder {
public:
  // Forks a child that opens the file and sends the result of the open back through the ready
  // pipe. The parent's read blocks until that byte arrives, so when the constructor returns with
  // held() true the file is already open in the other process and no sleep or retry is needed.
  explicit FileHolder(const std::string& file) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(stop_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      frame::MovRecord rec;
      store::TableHandle h(catalogue(), &rec, file);
      const char rc = static_cast<char>(h.open(0x22).code);
      (void)!write(ready[1], &rc, 1);
      // The child waits here with the handle open, until the destructor in the parent writes a
      // byte to the stop pipe.
      char c;
      (void)!read(stop_[0], &c, 1);
      // Leaves without running exit handlers or flushing stream buffers copied by the fork, and
      // without returning into the test body, where the child would carry on as a second copy of
      // the test. The end of the process closes the file.
      _exit(0);
    }
    // rc starts as a failure, so held_ becomes true only when the fork worked, one byte came back
    // and that byte is 0, the code of a successful open.
    char rc = 1;
    held_ = pid_ > 0 && read(ready[0], &rc, 1) == 1 && rc == 0;
    close(ready[0]);
    close(ready[1]);
  }
  // Waiting for the child after telling it to stop means that the file is released by the time the
  // destructor returns. Tests depend on this when they write to the file straight after the
  // holder's block.
  ~FileHolder() {
    if (pid_ <= 0) return;
    (void)!write(stop_[1], "x", 1);
    waitpid(pid_, nullptr, 0);
    close(stop_[0]);
    close(stop_[1]);
  }
  // A copy would write to the same pipe, wait for the same child and close the same descriptors a
  // second time.
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  bool held() const { return held_; }

private:
  // Stays -1 when a pipe could not be made, and fork gives -1 on failure as well, so the
  // destructor's one test covers both cases.
  pid_t pid_ = -1;
  int stop_[2] = {-1, -1};
  bool held_ = false;
};

// Overwrites bytes of the file's body (past its header), so that its pages no longer read.
void damage(const std::string& file) {
  const auto size = fs::file_size(file);
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  // Puts one byte at 600, 697, 794 and so on. For a file of 4096 bytes that is 37 writes, the last
  // at 4092. The size is read before the loop and every offset lies below it, so bytes are
  // replaced and the file never grows; a file of 600 bytes or less stays as it was.
  for (std::uint64_t at = 600; at < size; at += 97) {
    f.seekp(static_cast<std::streamoff>(at));
    f.put('\x5A');
  }
}

TEST_F(Reelcab, CreateMakesTheProgramsNewFileWithItsHeaderRecord) {
  // The date is read before and after the create, and the stamp is checked to lie between the two,
  // so a run that passes midnight still passes.
  const frame::LONG before = frame::today();
  const std::string file = created();
  const frame::LONG after = frame::today();
  // The header record is the only record; it is not listed as an entry.
  Result r = run({"list", file});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;  // the column titles only
  r = run({"list", file, "--all", "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto all = lines(r.out);
  // The JSON form has no line of column titles, so one line here means one record, while the one
  // line of the plain listing above was the titles.
  ASSERT_EQ(all.size(), 1u) << r.out;
  EXPECT_TRUE(contains(all[0], "\"title\":\"\"")) << all[0];
  EXPECT_TRUE(contains(all[0], "\"deleted\":0"));
  EXPECT_TRUE(contains(all[0], "\"titlekey\":\"\""));  // no display keys in the header record
  EXPECT_TRUE(contains(all[0], "\"value\":\"0.00\""));

  // The program opens it as its own: the header record comes first, with equal stamps.
  frame::MovRecord rec;
  store::TableHandle handle(catalogue(), &rec, file);
  ASSERT_EQ(handle.open(), 0);
  EXPECT_EQ(handle.records(), 1u);
  handle.set();
  ASSERT_EQ(handle.next(), 0);
  EXPECT_GE(rec.CREATEDDATE, before);
  EXPECT_LE(rec.CREATEDDATE, after);
  EXPECT_GT(rec.CREATEDTIME, 0);
  EXPECT_EQ(rec.CHANGEDDATE, rec.CREATEDDATE);
  EXPECT_EQ(rec.CHANGEDTIME, rec.CREATEDTIME);
  EXPECT_TRUE(rec.TITLE.trimmed().empty());
  // The second next() finds nothing more and returns 33, which confirms by walking what records()
  // said by counting.
  EXPECT_EQ(handle.next(), 33);
  // All its fields blank, the header record has entries only in the keys that keep blank
  // values: the created key (not optional).
  const auto& keys = catalogue().keys;
  // With a key number records() gives the number of entries in that key. Adding a key that also
  // keeps blank values to the catalogue means extending this expectation.
  for (std::size_t k = 0; k < keys.size(); ++k)
    EXPECT_EQ(handle.records(static_cast<int>(k)), keys[k].label == "MOV:CREATEDKEY" ? 1u : 0u)
      << keys[k].label;
  handle.close();

  // Create on an existing catalogue empties it.
  add(file, {"title=Vertigo"});
  // create replaces the file without --force, unlike export and import, which refuse an existing
  // target unless it is given.
  ASSERT_EQ(run({"create", file}).exit, 0);
  r = run({"list", file, "--all", "--json"});
  EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
}

TEST_F(Reelcab, AddBuildsTheEntryAsASaveDoes) {
  const std::string file = created();
  const std::uint32_t recno =
    add(file, {"title=Vertigo", "star1=James Stewart", "category=Thriller", "value=12.50",
               "datelent=72000", "contents=A review."});
  // Stops the test when the add failed, since the commands below would otherwise ask for record 0.
  ASSERT_GT(recno, 0u);
  const Result r = run({"show", file, std::to_string(recno), "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string& j = r.out;
  EXPECT_TRUE(contains(j, "\"recno\":" + std::to_string(recno))) << j;
  EXPECT_TRUE(contains(j, "\"title\":\"Vertigo\"")) << j;
  EXPECT_TRUE(contains(j, "\"value\":\"12.50\"")) << j;
  EXPECT_TRUE(contains(j, "\"deleted\":0"));
  // The display keys are put together from the typed fields: title and star give "Vertigo (James
  // Stewart)", and the star key has the same two parts the other way round. With no second star
  // given, star2key stays empty rather than becoming "(Vertigo)".
  EXPECT_TRUE(contains(j, "\"titlekey\":\"Vertigo (James Stewart)\"")) << j;
  EXPECT_TRUE(contains(j, "\"starkey\":\"James Stewart (Vertigo)\"")) << j;
  EXPECT_TRUE(contains(j, "\"star2key\":\"\"")) << j;
  EXPECT_TRUE(contains(j, "\"contents\":\"A review.\"")) << j;
  EXPECT_TRUE(contains(j, "\"createddate\":" + std::to_string(frame::today()))) << j;

  // The entry is listed, and the readable form shows it too.
  const Result list = run({"list", file});
  ASSERT_EQ(list.exit, 0);
  // Two lines are the column titles and the one entry; the header record is left out, so index 1
  // below is Vertigo.
  ASSERT_EQ(lines(list.out).size(), 2u) << list.out;
  EXPECT_TRUE(contains(lines(list.out)[1], "Vertigo"));
  EXPECT_TRUE(contains(lines(list.out)[1], "12.50"));
}

TEST_F(Reelcab, ValuesAreRefusedRatherThanCut) {
  const std::string file = created();
  struct Case {
    std::string assignment;
    std::string says;
  };
  // Several cases sit just past a limit. 101 characters is one more than the title holds, 256 is
  // one more than the largest byte value, 12.505 has a third decimal, and 123456.00 has six digits
  // before the point where DECIMAL(7,2) leaves room for five. A title of blanks counts as no
  // title, and a display key cannot be assigned because it is built from other fields.
  const Case cases[] = {
    {"title=" + std::string(101, 'x'), "holds 100"},
    {"title=\xC5\x81\xC3\xB3"
     "d\xC5\xBA",
     "code page"},                        // "Łódź": Ł is not in Windows-1252
    {"title=\xE6\x97\xA5", "code page"},  // a CJK character
    {"title=\xC3", "UTF-8"},              // a broken sequence
    {"value=12.505", "after it"},
    {"value=123456.00", "digits"},
    {"value=twelve", "number"},
    {"deleted=256", "range"},
    {"deleted=-1", "range"},
    {"createddate=x", "whole number"},
    {"nosuchfield=1", "no field"},
    {"titlekey=abc", "display key"},
    {"title", "field=value"},
    {"category=Drama", "needs a title"},
    {"title=   ", "needs a title"},
  };
  for (const auto& c : cases) {
    const Result r = run({"add", file, c.assignment});
    EXPECT_NE(r.exit, 0) << c.assignment;
    EXPECT_TRUE(contains(r.err, c.says)) << c.assignment << ": " << r.err;
  }
  // Nothing was added by any of them.
  const Result all = run({"list", file, "--all", "--json"});
  EXPECT_EQ(lines(all.out).size(), 1u) << all.out;
}

// The value is read as the window reads a typed amount: digit groups with commas, a point, a
// sign; any other comma is refused.
TEST_F(Reelcab, ValuesTakeDigitGroupsAsTheWindowDoes) {
  const std::string file = created();
  const std::uint32_t recno = add(file, {"title=Vertigo"});
  struct Case {
    std::string value;
    int exit;
    std::string shown;  // the value afterwards
  };
  // The cases run in order on one record, and a refused value must leave the last accepted one in
  // place. That is why "12,5", ",5" and "1,2345" all expect the -12345.00 set by the second case;
  // moving a case changes what its neighbours should show.
  const Case cases[] = {
    {"1,234.56", 0, "1234.56"}, {"-12,345", 0, "-12345.00"}, {"12,5", 2, "-12345.00"},
    {",5", 2, "-12345.00"},     {"1,2345", 2, "-12345.00"},  {"7", 0, "7.00"},
  };
  for (const auto& c : cases) {
    const Result r = run({"set", file, std::to_string(recno), "value=" + c.value});
    // Compares success with success, not the exact status, so the 2 in the table stands for any
    // failure here.
    EXPECT_EQ(r.exit == 0, c.exit == 0) << c.value << ": " << r.err;
    const Result shown = run({"show", file, std::to_string(recno), "--json"});
    EXPECT_TRUE(contains(shown.out, "\"value\":\"" + c.shown + "\"")) << c.value << shown.out;
  }
}

// A damaged value is shown as the window and the comma-separated file show it.
TEST_F(Reelcab, DamagedValueBytesReadByTheOneRule) {
  const std::string file = created();
  const std::uint32_t recno = add(file, {"title=Vertigo"});
  // The bytes are written through a table handle because reelcab itself would store a value only
  // as its encoder writes it. As an example, 00 00 1A 50 is sign 0 and digits 0 0 0 1 A 5 0; A
  // reads as 9, which makes 1950 hundredths, or "19.50". The inner block closes the handle before
  // reelcab opens the file.
  for (const auto& c : test_support::kPackedDecimalCases) {
    {
      frame::MovRecord rec;
      store::TableHandle handle(catalogue(), &rec, file);
      ASSERT_EQ(handle.open(), 0);
      ASSERT_EQ(handle.get(recno), 0);
      std::memcpy(rec.VALUE.bytes, c.bytes.data(), 4);
      ASSERT_EQ(handle.put(), 0);
      handle.close();
    }
    const Result shown = run({"show", file, std::to_string(recno), "--json"});
    EXPECT_TRUE(contains(shown.out, "\"value\":\"" + std::string(c.text) + "\""))
      << c.text << ": " << shown.out;
  }
}

TEST_F(Reelcab, TextsConvertBetweenUtf8AndTheCodePage) {
  const std::string file = created();
  // 100 characters that take 200 bytes of UTF-8 fit the 100-byte title: it holds one byte each.
  std::string title;
  for (int i = 0; i < 100; ++i) title += "\xC3\xA9";  // é
  const std::uint32_t a = add(file, {"title=" + title});
  // The literal is split after \xAC because a hexadecimal escape takes in every hex digit that
  // follows it: written together, the 5 would become part of the escape.
  const std::uint32_t b = add(file, {"title=Caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC"
                                     "5",  // Café — €5
                                     "value=-3"});
  Result r = run({"show", file, std::to_string(a), "--json"});
  EXPECT_TRUE(contains(r.out, "\"title\":\"" + title + "\"")) << r.out;
  r = run({"show", file, std::to_string(b), "--json"});
  EXPECT_TRUE(contains(r.out,
                       "\"title\":\"Caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xAC"
                       "5\""))
    << r.out;
  EXPECT_TRUE(contains(r.out, "\"value\":\"-3.00\"")) << r.out;

  // In the record the text is one byte per character, in the code page.
  frame::MovRecord rec;
  store::TableHandle handle(catalogue(), &rec, file);
  ASSERT_EQ(handle.open(), 0);
  ASSERT_EQ(handle.get(b), 0);
  // Nine characters are nine bytes here: é is E9, the long dash 97 and the euro sign 80, where
  // UTF-8 took two, three and three bytes.
  EXPECT_EQ(rec.TITLE.trimmed(),
            "Caf\xE9 \x97 \x80"
            "5");
  handle.close();
}

TEST_F(Reelcab, UndefinedStoredBytesAreShownNotRefused) {
  const std::string file = created();
  frame::MovRecord rec;
  store::TableHandle handle(catalogue(), &rec, file);
  ASSERT_EQ(handle.open(), 0);
  rec.clear();
  // Stored through the handle because these bytes could not come from typed UTF-8 text. The
  // literal is split before B for the same reason as elsewhere: B is a hex digit and would join
  // the escape \x9D.
  rec.TITLE = std::string_view(
    "A\x81\x8D\x8F\x90\x9D"
    "B\"\x01");
  // Read by halves this is sign 0 and digits 0 0 A 1 2 5 0. With A taken as 9 the number is
  // 0091250 hundredths, the 912.50 expected below.
  const std::uint8_t value[4] = {0x00, 0x0A, 0x12, 0x50};  // a half-byte that is no digit
  std::memcpy(&rec.VALUE, value, 4);
  ASSERT_EQ(handle.add(), 0);
  const std::uint32_t recno = handle.pointer();
  handle.close();

  Result r = run({"show", file, std::to_string(recno), "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "\"title\":\"A\\u0081\\u008d\\u008f\\u0090\\u009dB\\\"\\u0001\""))
    << r.out;
  // The damaged half-byte reads as 9, as in the window and the comma-separated file.
  EXPECT_TRUE(contains(r.out, "\"value\":\"912.50\"")) << r.out;
  r = run({"show", file, std::to_string(recno)});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The readable form writes the undefined byte 0x81 as the character U+0081 in UTF-8, the two
  // bytes C2 81, where the JSON form writes an escape.
  EXPECT_TRUE(contains(r.out, "A\xC2\x81")) << r.out;
  r = run({"list", file, "--all"});
  EXPECT_EQ(r.exit, 0) << r.err;
}

// A byte of the code page inside a JSON string as reelcab writes it: UTF-8, with quotes,
// backslashes, control characters (C1 included: the code page's undefined bytes) escaped.
std::string jsonOfByte(unsigned char b) {
  // Windows-1252 from 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
  static const char32_t k80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  switch (b) {
  case '"': return "\\\"";
  case '\\': return "\\\\";
  case '\n': return "\\n";
  case '\r': return "\\r";
  case '\t': return "\\t";
  default: break;
  }
  // Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode code point, so the table is needed
  // for those 32 values only. Byte 0xE9 stays U+00E9, while 0x80 becomes U+20AC.
  const char32_t c = b < 0x80 || b >= 0xA0 ? b : k80[b - 0x80];
  if (b < 0x20 || b == 0x7F || c == 0) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(b));
    return escaped;
  }
  // Three bytes are enough, since no code point in the table goes above U+2122. For example U+20AC
  // becomes E2 82 AC, and U+00E9 takes the two-byte branch and becomes C3 A9.
  std::string utf8;
  if (c < 0x80) {
    utf8 += char(c);
  } else if (c < 0x800) {
    utf8 += char(0xC0 | (c >> 6));
    utf8 += char(0x80 | (c & 0x3F));
  } else {
    utf8 += char(0xE0 | (c >> 12));
    utf8 += char(0x80 | ((c >> 6) & 0x3F));
    utf8 += char(0x80 | (c & 0x3F));
  }
  return utf8;
}

// The value of "name" in a JSON line, as written (up to the next field's name).
std::string jsonField(const std::string& line, const std::string& name, const std::string& next) {
  // Finds a value by the names on both sides of it, so it depends on the order in which reelcab
  // writes the fields: next must be the name that directly follows. Quotes inside a text are
  // escaped, so a text cannot imitate either marker. Texts come back with their quotes.
  const std::string from = "\"" + name + "\":", to = ",\"" + next + "\":";
  const auto at = line.find(from);
  if (at == std::string::npos) return "(missing)";
  // The last field has no name after it, so an empty next takes the rest of the line without its
  // closing brace.
  const auto end = next.empty() ? line.size() - 1 : line.find(to, at);
  return line.substr(at + from.size(), end - at - from.size());
}

// Texts as stored, blank padded to their field, and as the JSON listing shows them: without the
// trailing blanks, in UTF-8, escaped; a short field (the category), the review text (5000) and
// the cast list (8000), whose long blank ends are found many bytes at a time.
TEST_F(Reelcab, JsonTextsAreTrimmedConvertedAndEscaped) {
  struct Case {
    const char* name;
    std::string stored;  // the field's bytes before its blank padding
    std::string json;    // between the quotes
  };
  // Holds the bytes 1 to 255; the zero byte has a case of its own. The last byte is 0xFF and not a
  // blank, so nothing at the end is trimmed and the two strings match byte for byte.
  std::string everyByte, everyByteJson;
  for (int b = 1; b < 256; ++b) {
    everyByte += char(b);
    everyByteJson += jsonOfByte(static_cast<unsigned char>(b));
  }
  // 4999 bytes and one more character fill the 5000 bytes of the review text exactly, which leaves
  // no blank padding. A longer case would not fit the field.
  const std::string inner(63, ' '), full(4999, 'x');
  // The zero-byte case gives its length of 3 because a string built from a plain literal would end
  // at the zero. The longest cases are 5000 bytes stored, and their JSON may be six times that.
  const std::vector<Case> cases = {
    {"all blanks", "", ""},
    {"trailing blanks", "abc   ", "abc"},
    {"leading and inner blanks", "  two  blanks", "  two  blanks"},
    {"blanks across eight-byte steps", "x" + inner + "y", "x" + inner + "y"},
    {"quotes and backslashes", "say \"hi\" \\ c:\\\\", "say \\\"hi\\\" \\\\ c:\\\\\\\\"},
    {"control characters", "\t\r\n\x01\x1f\x7f", "\\t\\r\\n\\u0001\\u001f\\u007f"},
    {"a zero byte", std::string("a\0b", 3), "a\\u0000b"},
    {"code page letters", "Caf\xE9 \x80 \x97 \xFF \xA0.",
     "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94 \xC3\xBF \xC2\xA0."},
    {"undefined bytes", "\x81\x8D\x8F\x90\x9D", "\\u0081\\u008d\\u008f\\u0090\\u009d"},
    {"every byte", everyByte, everyByteJson},
    {"the last byte of the field", full + "z", full + "z"},
    {"one byte at the end after blanks", std::string(4999, ' ') + "q",
     std::string(4999, ' ') + "q"},
    {"escapes from end to end", std::string(5000, '\x01'), [] {
       std::string all;
       for (int i = 0; i < 5000; ++i) all += "\\u0001";
       return all;
     }()},
  };
  const std::string file = created();
  std::vector<std::uint32_t> recnos;
  {
    frame::MovRecord rec;
    store::TableHandle handle(catalogue(), &rec, file);
    ASSERT_EQ(handle.open(), 0);
    for (const auto& c : cases) {
      // Cleared for each case, so that no field keeps text from the case before.
      rec.clear();
      rec.TITLE = "Entry";
      rec.CATEGORY = std::string_view(c.stored).substr(0, 80);
      rec.CONTENTS = std::string_view(c.stored);
      // The 3000 leading characters move the same text to the end of the cast list: with a case of
      // 5000 bytes they fill its 8000 exactly, and with a short case the blank end starts after
      // them.
      rec.CAST = std::string(3000, 'c') + c.stored;
      ASSERT_EQ(handle.add(), 0) << c.name;
      recnos.push_back(handle.pointer());
    }
    handle.close();
  }
  const Result r = run({"list", file, "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto listed = lines(r.out);
  // The header record is not listed without --all, and records are listed in the order they were
  // added, so line i belongs to case i. The ASSERT keeps the indexing below within the list.
  ASSERT_EQ(listed.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string& line = listed[i];
    EXPECT_EQ(jsonField(line, "recno", "title"), std::to_string(recnos[i]));
    // The category holds the first 80 bytes; they may end in blanks the listing drops.
    std::string category = c.stored.substr(0, 80);
    while (!category.empty() && category.back() == ' ') category.pop_back();
    std::string categoryJson;
    for (unsigned char b : category) categoryJson += jsonOfByte(b);
    EXPECT_EQ(jsonField(line, "category", "star1"), "\"" + categoryJson + "\"");
    EXPECT_EQ(jsonField(line, "contents", "cast"), "\"" + c.json + "\"");
    EXPECT_EQ(jsonField(line, "cast", ""), "\"" + std::string(3000, 'c') + c.json + "\"");
    const Result shown = run({"show", file, std::to_string(recnos[i]), "--json"});
    EXPECT_EQ(shown.out, line + "\n") << "show and list write a record alike";
  }
  // Every byte of a record one that takes six bytes in JSON: the longest record there is.
  std::uint32_t longest = 0;
  {
    frame::MovRecord rec;
    // Fills the record as raw memory, number fields included, so that each text field is full to
    // its last byte with no blank to trim. DELETED is then set back to 0 to make it a live record.
    std::memset(&rec, 0x01, sizeof rec);
    rec.DELETED = 0;
    store::TableHandle handle(catalogue(), &rec, file);
    ASSERT_EQ(handle.open(), 0);
    ASSERT_EQ(handle.add(), 0);
    longest = handle.pointer();
    handle.close();
  }
  std::string escapes;
  // 8000 stored bytes become 48000 characters of JSON. The review text is the first 5000 * 6 =
  // 30000 characters of the same string.
  for (int i = 0; i < 8000; ++i) escapes += "\\u0001";
  for (const auto& args : std::vector<std::vector<std::string>>{
         {"show", file, std::to_string(longest), "--json"}, {"list", file, "--all", "--json"}}) {
    const Result r = run(args);
    ASSERT_EQ(r.exit, 0) << r.err;
    // This record was added last and the listing follows the order of adding, so it is the last
    // line; for show it is the only one.
    const std::string line = lines(r.out).back();
    EXPECT_EQ(jsonField(line, "contents", "cast"), "\"" + escapes.substr(0, 5000 * 6) + "\"");
    EXPECT_EQ(jsonField(line, "cast", ""), "\"" + escapes + "\"");
  }
}

TEST_F(Reelcab, SetChangesInPlaceAndDeleteRemoves) {
  const std::string file = created();
  const std::uint32_t recno = add(file, {"title=Rear Window", "star1=Grace Kelly"});
  // The command names only the star, yet the title key checked below must name James Stewart too:
  // set rebuilds the display keys from the whole record and not just from the fields it was given.
  ASSERT_EQ(run({"set", file, std::to_string(recno), "star1=James Stewart", "deleted=1"}).exit, 0);
  Result r = run({"show", file, std::to_string(recno), "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "\"titlekey\":\"Rear Window (James Stewart)\"")) << r.out;
  EXPECT_TRUE(contains(r.out, "\"deleted\":1"));
  // A dead record is not listed, but --all shows it.
  EXPECT_EQ(lines(run({"list", file}).out).size(), 1u);
  // The two lines are the header record and the dead entry.
  EXPECT_EQ(lines(run({"list", file, "--all", "--json"}).out).size(), 2u);

  ASSERT_EQ(run({"delete", file, std::to_string(recno)}).exit, 0);
  r = run({"show", file, std::to_string(recno)});
  EXPECT_NE(r.exit, 0);
  EXPECT_TRUE(contains(r.err, "Record Not Found (35)")) << r.err;
  // A number that was never given out fails with the same 35 as the deleted record above.
  r = run({"set", file, "999", "title=x"});
  EXPECT_NE(r.exit, 0);
  EXPECT_TRUE(contains(r.err, "(35)")) << r.err;
}

TEST_F(Reelcab, TheHeaderRecordIsNeverListedAsAnEntryWhateverItHolds) {
  const std::string file = created();
  Result r = run({"list", file, "--all", "--json"});
  ASSERT_EQ(lines(r.out).size(), 1u) << r.out;
  const std::string headerLine = lines(r.out)[0];
  // 9 is the length of {"recno": and the number runs from there to the first comma. In
  // {"recno":1,"title" the comma is at 10, which gives one character, "1".
  const std::string header = headerLine.substr(9, headerLine.find(',') - 9);  // {"recno":N,
  // With a title the header record looks like an entry, so the listings below can leave it out
  // only by knowing which record it is, not by its blank title.
  ASSERT_EQ(run({"set", file, header, "title=Not an entry"}).exit, 0);
  const auto entry = add(file, {"title=Vertigo"});
  // Keeps each line up to its first comma, for example {"recno":3, so whole listings can be
  // compared by record number and order.
  auto recnos = [&](const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& line : lines(run(args).out)) out.push_back(line.substr(0, line.find(',')));
    return out;
  };
  const std::string h = "{\"recno\":" + header, e = "{\"recno\":" + std::to_string(entry);
  EXPECT_EQ(recnos({"list", file, "--json"}), (std::vector<std::string>{e}));
  EXPECT_EQ(recnos({"list", file, "--key", "MOV:TITLEKEYKEY", "--json"}),
            (std::vector<std::string>{e}));
  EXPECT_EQ(recnos({"list", file, "--reverse", "--json"}), (std::vector<std::string>{e}));
  EXPECT_EQ(recnos({"list", file, "--all", "--json"}), (std::vector<std::string>{h, e}));
  r = run({"list", file});
  EXPECT_FALSE(contains(r.out, "Not an entry")) << r.out;
}

TEST_F(Reelcab, ListsInKeyOrderForwardAndBackward) {
  const std::string file = created();
  // Added in the order c, a, b so that the order of adding differs from the order of titles;
  // otherwise a listing that ignored --key would pass.
  const auto c = add(file, {"title=charade", "star1=Cary Grant"});
  const auto a = add(file, {"title=Amelie"});
  const auto b = add(file, {"title=Brazil"});
  auto recnos = [&](const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& line : lines(run(args).out)) out.push_back(line.substr(0, line.find(',')));
    return out;
  };
  auto j = [](std::uint32_t n) { return "{\"recno\":" + std::to_string(n); };
  EXPECT_EQ(recnos({"list", file, "--json"}), (std::vector<std::string>{j(c), j(a), j(b)}));
  EXPECT_EQ(recnos({"list", file, "--key", "MOV:TITLEKEYKEY", "--json"}),
            (std::vector<std::string>{j(a), j(b), j(c)}));  // case is ignored
  // The key may also be given with an equals sign and in small letters, and --reverse combines
  // with it.
  EXPECT_EQ(recnos({"list", file, "--key=mov:titlekeykey", "--reverse", "--json"}),
            (std::vector<std::string>{j(c), j(b), j(a)}));
  EXPECT_EQ(recnos({"list", file, "--reverse", "--json"}),
            (std::vector<std::string>{j(b), j(a), j(c)}));
  const Result r = run({"list", file, "--key", "MOV:NOSUCHKEY"});
  EXPECT_NE(r.exit, 0);
  EXPECT_TRUE(contains(r.err, "MOV:TITLEKEYKEY")) << r.err;  // names the keys there are
}

TEST_F(Reelcab, FailuresShowTheEnginesNumberAndText) {
  Result r = run({"list", path("missing.FLM")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(contains(r.err, "File Not Found (2)")) << r.err;
  // The file exists but holds no catalogue, so it must fail with 36 and not with the 2 of a
  // missing file.
  std::ofstream(path("foreign.FLM")) << std::string(600, 'x');
  r = run({"show", path("foreign.FLM"), "1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(contains(r.err, "Invalid Data File (36)")) << r.err;
  // A name of 304 characters is longer than the 255 bytes that Linux file systems usually allow
  // for one name.
  r = run({"list", path(std::string(300, 'n') + ".FLM")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(contains(r.err, "Invalid Filename (45)")) << r.err;
  r = run({"frobnicate"});
  EXPECT_EQ(r.exit, 2);
  r = run({"list"});
  EXPECT_EQ(r.exit, 2);
  // x.FLM does not exist, yet the status is 2 and not 1: options are checked before the file is
  // opened.
  r = run({"list", path("x.FLM"), "--sideways"});
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(contains(r.err, "--sideways"));
}

// What the program would lose is refused, with its exit status; nothing changes on disk.
TEST_F(Reelcab, RefusesWhatTheProgramWouldLose) {
  const std::string file = created();
  const std::uint32_t entry = add(file, {"title=Vertigo"});
  Result r = run({"list", file, "--all", "--json"});
  const std::string before = r.out;
  const std::string header = before.substr(std::string("{\"recno\":").size(),
                                           before.find(',') - std::string("{\"recno\":").size());
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;
  };
  // A title of blanks is refused like an empty one, as in add. The key cases show that a key built
  // on demand cannot be listed, and that the refusal names keys that can.
  const Case cases[] = {
    {{"set", file, std::to_string(entry), "title="}, 2, "needs a title"},
    {{"set", file, std::to_string(entry), "title=   "}, 2, "needs a title"},
    {{"delete", file, header}, 2, "header record"},
    {{"list", file, "--key", "MOV:STARSKEY"}, 2, "built on demand"},
    {{"list", file, "--key", "mov:starskeykey"}, 2, "MOV:TITLEKEYKEY"},  // names the stored keys
  };
  for (const Case& c : cases) {
    r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.args.back();
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
  // The whole listing is compared with the one taken before, so a refused command that changed any
  // listed field would show.
  EXPECT_EQ(run({"list", file, "--all", "--json"}).out, before);
  EXPECT_EQ(run({"delete", file, std::to_string(entry)}).exit, 0);  // an entry may go
}

TEST_F(Reelcab, ConversionsReplaceNothingWithoutForceAndGiveAnAccount) {
  const std::string file = created();
  add(file, {"title=Vertigo"});
  // Written in binary to fix the line ends, since the check after the refused export compares the
  // file byte for byte.
  std::ofstream(path("old.CSV"), std::ios::binary) << "\"\"\r\n\"Keep me\"\r\n";
  Result r = run({"export", file, path("old.CSV")});
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(contains(r.err, "--force")) << r.err;
  EXPECT_EQ(readAll(dir_ / "old.CSV"), "\"\"\r\n\"Keep me\"\r\n");
  r = run({"import", path("old.CSV"), file});
  EXPECT_EQ(r.exit, 2);
  EXPECT_TRUE(contains(run({"list", file}).out, "Vertigo"));
  // With --force both go ahead, and say what they did, with the whole path.
  r = run({"export", file, path("old.CSV"), "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The two records are the header record and Vertigo.
  EXPECT_TRUE(contains(r.out, "2 records written to " + path("old.CSV"))) << r.out;
  std::ofstream(path("sheet.CSV"), std::ios::binary)
    << "Title,Category\r\n\"" << std::string(120, 'x') << "\",Drama\r\n";
  // The heading line is not taken as a record, so the import makes its own blank header record and
  // adds the Drama row, which gives 2 records written. The one cut value is the title, 120
  // characters for a field of 100.
  r = run({"import", path("sheet.CSV"), file, "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "2 records written to " + file)) << r.out;
  EXPECT_TRUE(contains(r.out, "1 value was cut or clamped to fit its field")) << r.out;
  EXPECT_TRUE(contains(r.out, "1 line was not a record")) << r.out;
  EXPECT_TRUE(contains(r.out, "blank header record of its own (the first line was a heading)"))
    << r.out;
}

TEST_F(Reelcab, InputsAndTargetsTakenForWhatTheyAre) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR";
  // The explicit length keeps the zero bytes inside the literal and drops only its terminator; a
  // string made from the pointer alone would end at the first zero.
  std::ofstream(path("picture.png"), std::ios::binary) << std::string(kPng, sizeof kPng - 1);
  std::ofstream(path("empty.CSV"), std::ios::binary);
  fs::create_directory(dir_ / "folder.FLM");
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;
    std::string notMade;
  };
  // notMade names a target that must not exist afterwards, so a failed command leaves no half-made
  // catalogue behind; it is empty where the folder is there from the start. The folder case also
  // uses an empty input, and its status 2 shows that the target is judged first.
  const Case cases[] = {
    {{"import", path("picture.png"), path("pic.FLM")}, 1, "not a comma-separated text", "pic.FLM"},
    {{"import", path("empty.CSV"), path("e.FLM")}, 1, "is empty", "e.FLM"},
    {{"import", path("missing.CSV"), path("m.FLM")}, 1, "missing.CSV", "m.FLM"},
    {{"import", path("empty.CSV"), path("folder.FLM")}, 2, "is a folder", ""},
    {{"create", path("folder.FLM")}, 2, "is a folder", ""},
    {{"show", path("gone.FLM"), "1"}, 1, "gone.FLM: File Not Found (2)", "gone.FLM"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.args[1];
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_FALSE(contains(r.err, "records were written")) << r.err;  // nothing was made
    if (!c.notMade.empty()) EXPECT_FALSE(fs::exists(dir_ / c.notMade)) << c.notMade;
  }
  // A name without an extension gets the engine's default one, and the messages say so.
  const Result r = run({"create", "noext"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "noext.QLT")) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "noext.QLT"));
  EXPECT_EQ(run({"list", "noext"}).exit, 0);
}

TEST_F(Reelcab, EveryCommandHasHelp) {
  const Result overview = run({"--help"});
  ASSERT_EQ(overview.exit, 0);
  for (const char* command : {"create", "list", "show", "add", "set", "delete", "info", "check",
                              "build", "copy", "fields"}) {
    // The two blanks before and the one after make this match an entry of the command list and not
    // the name inside another word.
    EXPECT_TRUE(contains(overview.out, std::string("  ") + command + " ")) << command;
    const Result r = run({command, "--help"});
    EXPECT_EQ(r.exit, 0) << command;
    EXPECT_TRUE(contains(r.out, std::string("usage: reelcab ") + command)) << command << r.out;
  }
}

TEST_F(Reelcab, WhileTheProgramHoldsTheFileItCanBeReadNotWritten) {
  const std::string file = created();
  add(file, {"title=Vertigo"});
  {
    // The block sets how long the file is held. Its end waits for the other process to go, which
    // is why the add after it must succeed at once.
    const FileHolder holder(file);
    ASSERT_TRUE(holder.held());
    Result r = run({"list", file});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Vertigo"));
    r = run({"check", file, "--live"});
    EXPECT_EQ(r.exit, 0) << r.out << r.err;
    r = run({"add", file, "title=Rope"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(contains(r.err, "Access Denied (5)")) << r.err;
  }
  EXPECT_EQ(run({"add", file, "title=Rope"}).exit, 0);
}

// The program holding the file commits new titles for every entry (one generation a commit)
// between two listings and while one runs: a listing shows every commit that returned before it
// began, shows each entry from a generation that existed, and never holds the writer off.
TEST_F(Reelcab, ListingsShowWhatTheProgramCommitsWhileItHoldsTheFile) {
  constexpr int kEntries = 100;
  const std::string file = created();
  {
    frame::MovRecord rec;
    store::TableHandle handle(catalogue(), &rec, file);
    ASSERT_EQ(handle.open(), 0);
    for (int i = 0; i < kEntries; ++i) {
      rec.clear();
      rec.TITLE = "Gen 0 #" + std::to_string(i);
      rec.CONTENTS = std::string(2000, 'r');
      ASSERT_EQ(handle.add(), 0);
    }
    handle.close();
  }
  // The holder: 'g' makes one generation, 'l' makes generations until the next command, 'q'
  // quits; each command is answered with the number of the last generation committed (0 when a
  // commit failed).
  int command[2], answer[2];
  ASSERT_EQ(pipe(command), 0);
  ASSERT_EQ(pipe(answer), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // The child closes the ends it does not use. With its own copy of the write end gone, its read
    // at the head of the command loop ends when the parent closes the pipe, even if no 'q' was
    // sent.
    close(command[1]);
    close(answer[0]);
    frame::MovRecord rec;
    store::TableHandle h(catalogue(), &rec, file);
    if (h.open(0x22) != 0) _exit(2);
    int generation = 0;
    bool failed = false;
    const auto nextGeneration = [&] {
      ++generation;
      h.set();
      for (h.next(); h.error() == 0; h.next()) {
        const std::string title = std::string(rec.TITLE.trimmed());
        // Without this the header record, which has no " #" in its title, would make find return
        // npos and substr throw in the child.
        if (title.empty()) continue;  // the header record
        // Keeps the entry's own number and replaces the generation: in generation 3, "Gen 0 #17"
        // becomes "Gen 3 #17".
        rec.TITLE = "Gen " + std::to_string(generation) + title.substr(title.find(" #"));
        // failed is never reset, so after one refused put the later replies are 0 and the exit
        // status is 3.
        if (h.put() != 0) failed = true;
      }
    };
    for (char c; read(command[0], &c, 1) == 1 && c != 'q';) {
      if (c == 'g') nextGeneration();
      if (c == 'l') {
        // Without blocking, the read between two generations returns at once when no command
        // waits, and the loop goes on. The do loop makes at least one generation even if the next
        // command is already there. The byte that ends it is used up and not acted on, so a 'q'
        // sent here would not quit.
        fcntl(command[0], F_SETFL, O_NONBLOCK);
        do nextGeneration();
        while (read(command[0], &c, 1) != 1);
        // Blocking is restored so that the read at the head of the loop waits for a command
        // instead of ending the holder.
        fcntl(command[0], F_SETFL, 0);
      }
      const int reply = failed ? 0 : generation;
      (void)!write(answer[1], &reply, sizeof reply);
    }
    h.close();
    _exit(failed ? 3 : 0);
  }
  close(command[0]);
  // The parent must close its copy of the write end: if the holder dies, the read in ask() then
  // returns 0 instead of waiting forever, and the reply stays -1.
  close(answer[1]);
  // Returns only after the holder has answered, so the generation in the reply was committed
  // before the caller goes on. A listing started afterwards must therefore show it.
  const auto ask = [&](char c) {
    int reply = -1;
    EXPECT_EQ(write(command[1], &c, 1), 1);
    EXPECT_EQ(read(answer[0], &reply, sizeof reply), int(sizeof reply));
    return reply;
  };
  // The generation each listed entry shows, after checking the entry's own number.
  const auto generations = [&](const std::string& out) {
    std::vector<int> seen;
    for (const auto& line : lines(out)) {
      // The value comes with its quotes, as in "Gen 3 #17". Position 5 is the first digit after
      // the quote and "Gen ", and the text after " #" is 17 and the closing quote. The listing
      // follows the order of adding, so the number must equal the count of lines seen so far.
      const std::string title = jsonField(line, "title", "category");
      const auto hash = title.find(" #");
      EXPECT_EQ(title.substr(hash + 2), std::to_string(seen.size()) + "\"") << title;
      seen.push_back(std::atoi(title.substr(5, hash - 5).c_str()));
    }
    EXPECT_EQ(seen.size(), std::size_t(kEntries));
    return seen;
  };
  for (int round = 1; round <= 2; ++round) {
    ASSERT_EQ(ask('g'), round);
    const Result r = run({"list", file, "--json"});
    ASSERT_EQ(r.exit, 0) << r.err;
    for (int g : generations(r.out)) EXPECT_EQ(g, round) << "committed before the listing";
  }
  const char loop = 'l', quit = 'q';
  // Written directly and not through ask(): the holder answers this command only once another one
  // ends its loop, so waiting here would never end.
  ASSERT_EQ(write(command[1], &loop, 1), 1);
  std::vector<std::vector<int>> during;
  for (int listing = 0; listing < 3; ++listing) {
    const Result r = run({"list", file, "--json"});
    ASSERT_EQ(r.exit, 0) << r.err;
    during.push_back(generations(r.out));
  }
  // 's' is no command of the holder; any byte ends the loop and brings the reply for the 'l'.
  const int last = ask('s');
  // Generation 2 was finished before the loop began and the loop makes at least one more, so a
  // good reply is 3 or higher; 0 means that a put failed.
  ASSERT_GT(last, 2) << "a commit of the holder failed";
  for (const auto& seen : during)
    for (int g : seen) {
      // Each entry is checked for itself, against the generation finished before the loop and the
      // last one made. The test does not ask that one listing shows a single generation
      // throughout.
      EXPECT_GE(g, 2);
      EXPECT_LE(g, last);
    }
  // The holder is idle now but still has the file open, so here the entries must all show exactly
  // the last generation.
  const Result r = run({"list", file, "--json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (int g : generations(r.out)) EXPECT_EQ(g, last) << "committed before the listing";
  EXPECT_EQ(write(command[1], &quit, 1), 1);
  close(command[1]);
  close(answer[0]);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The exit code tells a script what kind of failure it met; the overview lists every code.
TEST_F(Reelcab, ExitCodesTellTheKindOfFailure) {
  const std::string good = created("good.FLM");
  // The padded titles alone come to 2000 bytes, and quotes and line ends are added to them in the
  // export. Shorter or fewer titles could bring the export under its 2048-byte limit below, and
  // the case would then succeed.
  for (int i = 0; i < 30; ++i) add(good, {"title=Film " + std::to_string(i) + std::string(60, 'x')});
  const std::string damaged = created("damaged.FLM");
  for (int i = 0; i < 30; ++i) add(damaged, {"title=Film " + std::to_string(i)});
  damage(damaged);
  const std::string held = created("held.FLM");
  // Declared in the test's own scope so that the file stays held through all the cases.
  const FileHolder holder(held);
  ASSERT_TRUE(holder.held());
  // 200 lines of more than 80 characters are over 16000 bytes of text, well past the 8192 bytes
  // the import is allowed to write.
  std::ofstream(path("sheet.CSV"), std::ios::binary) << [] {
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "\"Film " + std::to_string(i) + std::string(80, 'y') + "\"\r\n";
    return lines;
  }();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<rlim_t> fileSizeLimit;  // writes past it fail (EFBIG)
    int exit;
    std::string says;
  };
  const Case cases[] = {
    {"success", {"list", good}, {}, 0, ""},
    {"missing file", {"list", path("missing.FLM")}, {}, 1, "File Not Found (2)"},
    {"missing record", {"show", good, "999"}, {}, 1, "Record Not Found (35)"},
    {"damaged file", {"list", damaged}, {}, 1, "(90)"},
    {"locked file", {"add", held, "title=Rope"}, {}, 1, "Access Denied (5)"},
    {"unknown command", {"frobnicate"}, {}, 2, "frobnicate"},
    {"unknown option", {"list", good, "--sideways"}, {}, 2, "--sideways"},
    {"faults found", {"check", damaged}, {}, 3, "fault"},
    {"export past the size limit", {"export", good, path("out.CSV")}, 2048, 4, "(EFBIG)"},
    {"import past the size limit", {"import", path("sheet.CSV"), path("new.FLM")}, 8192, 4,
     "(EFBIG)"},
  };
  const std::string overview = run({"--help"}).out;
  for (const Case& c : cases) {
    const Result r = testsupport::runReelcab(c.args, dir_, {}, c.fileSizeLimit);
    EXPECT_EQ(r.exit, c.exit) << c.what << ": " << r.out << r.err;
    // Both streams are searched because check reports faults on standard output while errors go to
    // the other stream. The success case has an empty text, which is found in any output.
    EXPECT_TRUE(contains(r.err + r.out, c.says)) << c.what << ": " << r.err;
    // Matches the code at the start of a line in the table of the help text, with two blanks
    // before it and three after, so a new code or a new layout of that table must be carried over
    // here.
    EXPECT_TRUE(contains(overview, "\n  " + std::to_string(c.exit) + "   ")) << c.exit;
  }
  // Once the limit is gone the same conversions succeed: the code came from the refused write.
  EXPECT_EQ(run({"export", good, path("out.CSV"), "--force"}).exit, 0);
  // --force lets the conversion go ahead whether or not the refused attempt left a file of that
  // name.
  EXPECT_EQ(run({"import", path("sheet.CSV"), path("new.FLM"), "--force"}).exit, 0);
}

TEST_F(Reelcab, CopyKeepsTheNameExactlyAsGiven) {
  const std::string file = created();
  add(file, {"title=Vertigo"});
  const std::string target = path("My Films copy.flm");
  Result r = run({"copy", file, target});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(path("MYFILMSCOPY.FLM")));
  r = run({"list", target});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "Vertigo"));
}

TEST_F(Reelcab, CheckPassesAGoodFileAndNamesFaults) {
  const std::string file = created();
  // The remainders make seven stars and three categories shared by 30 entries, so the check also
  // passes over keys with many equal values.
  for (int i = 0; i < 30; ++i)
    add(file, {"title=Film " + std::to_string(i), "star1=Star " + std::to_string(i % 7),
               "category=Cat " + std::to_string(i % 3)});
  Result r = run({"check", file});
  ASSERT_EQ(r.exit, 0) << r.out << r.err;

  // Info reports the counts.
  r = run({"info", file});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "31")) << r.out;  // 30 entries and the header record
  EXPECT_TRUE(contains(r.out, "MOV:TITLEKEYKEY")) << r.out;

  // A damaged page: every byte of the body flipped in turn would be slow; flip a few bytes in
  // the middle of the file.
  damage(file);
  r = run({"check", file});
  EXPECT_EQ(r.exit, 3) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "fault: page store: ")) << r.out;
  EXPECT_TRUE(contains(r.out, "(check ")) << r.out;
  // The other commands fail on it with the engine's corruption error, never a crash.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", file},
                                               {"list", file, "--key", "MOV:TITLEKEYKEY"},
                                               {"show", file, "20"},
                                               {"add", file, "title=x"},
                                               {"info", file}}) {
    r = run(args);
    EXPECT_EQ(r.exit, 1) << args[0] << r.out << r.err;
    // Either number is accepted, since the commands read different parts of the file and may meet
    // the damage in different places.
    EXPECT_TRUE(contains(r.err, "(90)") || contains(r.err, "(36)")) << args[0] << ": " << r.err;
  }
}

TEST_F(Reelcab, CheckComparesEveryKeyWithTheData) {
  const std::string file = created();
  const auto a = add(file, {"title=Vertigo", "star1=James Stewart"});
  const auto b = add(file, {"title=Rope", "star1=James Stewart"});
  ASSERT_EQ(run({"check", file}).exit, 0);
  {
    // Take away one entry of the title key and change the data under another, behind the
    // engine's back.
    frame::MovRecord rec;
    store::TableHandle handle(catalogue(), &rec, file);
    ASSERT_EQ(handle.open(), 0);
    store::Table& table = *handle.table();
    store::PageStore& ps = *handle.pageStore();
    ASSERT_EQ(handle.get(a), 0);
    const int titleKey = handle.keyNumber("MOV:TITLEKEYKEY");
    // Builds the entry the title key holds for record a, from the record just read into rec; the
    // get(a) above must come first. The record's number is part of what is built, so the removal
    // below hits this record's entry.
    const auto entry =
      store::buildEntry(catalogue(), static_cast<std::uint8_t>(titleKey),
                        std::span(reinterpret_cast<const std::uint8_t*>(&rec), sizeof rec), a,
                        table.tableNumber(), table.collation());
    ASSERT_TRUE(entry.has_value());
    // Removing the entry in the page store leaves the key's counter alone, which is why check
    // reports a counter of 2 against one entry held.
    ASSERT_TRUE(ps.remove(entry->key).ok());
    ASSERT_EQ(handle.get(b), 0);
    rec.DIRECTOR = "Alfred Hitchcock";
    const std::string key = store::dataKey(table.tableNumber(), b);
    // A stored row is its data key followed by the record's bytes, and the key's length is passed
    // along to tell where the record begins. Updating the row this way changes the data but no
    // key.
    std::string image = key + std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
    ASSERT_TRUE(ps.update(image, static_cast<std::uint16_t>(key.size())).ok());
    ASSERT_TRUE(ps.endAccess().ok());
    handle.close();
  }
  const Result r = run({"check", file});
  EXPECT_EQ(r.exit, 3);
  EXPECT_TRUE(contains(r.out, "MOV:TITLEKEYKEY: no entry for record " + std::to_string(a)))
    << r.out;
  EXPECT_TRUE(contains(r.out, "MOV:TITLEKEYKEY: the counter says 2 entries; the key holds 1"))
    << r.out;
  // One changed field gives two faults: the director key still has the entry made from the old
  // values, and it lacks one for the new.
  EXPECT_TRUE(contains(r.out, "MOV:DIRECTORKEY: an entry points to record " + std::to_string(b) +
                                ", but does not match"))
    << r.out;
  EXPECT_TRUE(contains(r.out, "MOV:DIRECTORKEY: no entry for record " + std::to_string(b)))
    << r.out;
  EXPECT_TRUE(contains(r.err, "faults")) << r.err;
  // A full build rebuilds every key from the data.
  ASSERT_EQ(run({"build", file, "--full"}).exit, 0);
  const Result again = run({"check", file});
  EXPECT_EQ(again.exit, 0) << again.out;
}

TEST_F(Reelcab, BuildCompletesKeysAfterAppend) {
  const std::string file = created();
  {
    frame::MovRecord rec;
    store::TableHandle handle(catalogue(), &rec, file);
    ASSERT_EQ(handle.open(), 0);
    for (int i = 0; i < 5; ++i) {
      rec.clear();
      rec.TITLE = "Appended " + std::to_string(i);
      // add in reelcab fills the display keys, but this record goes in through the handle, so they
      // must be built here. Blank ones would get no entry in the title key, as the header record
      // gets none.
      frame::buildKeys(rec);
      // append stores the record without entries in the keys, which add would have made; the build
      // below has to supply them.
      ASSERT_EQ(handle.append(), 0);
    }
    handle.close();
  }
  // Before the build the title key lacks the appended entries.
  const int key = 6;  // MOV:TITLEKEYKEY
  ASSERT_EQ(catalogue().keys[key].label, "MOV:TITLEKEYKEY");
  EXPECT_EQ(lines(run({"list", file, "--key", "MOV:TITLEKEYKEY", "--json"}).out).size(), 0u);
  Result r = run({"build", file});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The five are the appended entries; the header record is not listed.
  EXPECT_EQ(lines(run({"list", file, "--key", "MOV:TITLEKEYKEY", "--json"}).out).size(), 5u);
  EXPECT_EQ(run({"check", file}).exit, 0);
}

}  // namespace
