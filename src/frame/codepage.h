#pragma once
// Text in records, lists and the settings file is the Windows-1252 single-byte code page; windows
// show and take UTF-8. The conversion happens at the window boundary only, through iconv.
//
// - Every byte converts for display: the five bytes that Windows-1252 leaves undefined (0x81,
//   0x8D, 0x8F, 0x90, 0x9D) show as the control characters U+0081 ... U+009D of the same number,
//   so that a record's bytes survive a round trip through a window unchanged.
// - A character typed into a window that Windows-1252 cannot hold is reported to the caller
//   (which refuses the edit); it is never silently replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace frame {

// Windows-1252 bytes -> UTF-8. Never fails.
std::string cp1252ToUtf8(std::string_view bytes);

// What stopped a conversion to Windows-1252.
struct Unconvertible {
  std::size_t offset = 0;  // byte offset of the character in the UTF-8 input
  char32_t character = 0;  // the character; 0xFFFD when the input is not valid UTF-8 there
};

// UTF-8 -> Windows-1252 bytes. Returns nothing when a character cannot be held (or the input is
// not valid UTF-8); `problem`, when given, then tells which and where.
std::optional<std::string> utf8ToCp1252(std::string_view utf8, Unconvertible* problem = nullptr);

// True when every character of `utf8` can be held in Windows-1252.
bool fitsCp1252(std::string_view utf8);

// File names. The program's name variables (REELCABINETFILE, STARFILE, CHANGEFILE, CSVFILE, ...)
// hold Windows-1252 text like every other field, while the operating system takes paths as UTF-8
// bytes. A name goes through systemPath() on its way from a variable to the engine or any other
// file call (the file-name function of a table handle), and a path coming from the system (a file
// dialog, the data folder, a command line) through programPath() before it goes into a variable.

// The path that a name variable's text names: without its trailing blanks, in UTF-8.
std::string systemPath(std::string_view win1252);
// A UTF-8 path as a name variable holds it; nothing when the path holds a character that
// Windows-1252 cannot (such a file cannot be named by the program's variables).
std::optional<std::string> programPath(std::string_view utf8);

// Upper case in Windows-1252, as the program's case-blind comparisons take it: the ASCII letters,
// the accented letters 0xE0 to 0xFE (not the division sign 0xF7), and the four letters whose
// capitals stand elsewhere in the code page (0x9A, 0x9C, 0x9E, 0xFF). Other bytes stay.
constexpr unsigned char upperCp1252(unsigned char b) {
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b != 0xF7 && b != 0xFF)) return b - 0x20;
  if (b == 0x9A || b == 0x9C || b == 0x9E) return b - 0x10;
  if (b == 0xFF) return 0x9F;
  return b;
}
// The same over `size` bytes at `text`, in place.
void upperCp1252(char* text, std::size_t size);

namespace detail {
// The same conversions from a table of the code page, used when iconv has no converter for it
// (a system without its conversion modules); tests check both ways agree.
std::string tableCp1252ToUtf8(std::string_view bytes);
std::optional<std::string> tableUtf8ToCp1252(std::string_view utf8, Unconvertible* problem);
}  // namespace detail

}  // namespace frame
