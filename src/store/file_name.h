#pragma once
// File names of tables. A table's file name is a path, optionally followed by the two characters
// "\!" and a table name ("/home/ann/films.flm\!ARCHIVE"). Without a table part the table is the
// default table UNNAMED. A path without an extension gets ".QLT"; a relative path is taken
// against the current directory; a completed path longer than 259 characters is refused.

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

inline constexpr std::string_view kTablePartSeparator = "\\!";
inline constexpr std::string_view kDefaultExtension = ".QLT";
inline constexpr std::string_view kDefaultTableName = "UNNAMED";
inline constexpr std::size_t kMaxPathLength = 259;

struct TableFileName {
  std::string path;           // absolute and lexically normal, with its extension
  std::string table;          // upper case; UNNAMED when the name has no table part
  bool hasTablePart = false;  // the name carried "\!" and a table name

  // The name as a caller would give it again: path, and "\!" + table when it had a table part.
  std::string full() const;
};

// Splits and completes a table's file name. Trailing blanks (the name usually comes from a
// blank-padded variable) are dropped first. `defaultExtension` is added to a path whose last
// component has none. Returns 0, or 45 ("Invalid Filename") for an empty name, a name holding a
// zero byte, a path that names no file (ends in a separator), or a completed path longer than
// 259 characters. `currentDirectory` empty means the process's current directory.
int resolveTableFileName(std::string_view name, TableFileName& out,
                         std::string_view defaultExtension = kDefaultExtension,
                         std::string_view currentDirectory = {});

// True when the last component of `path` has an extension (a dot after its first character).
bool hasExtension(std::string_view path);

// The extension of the last component of `path`, dot included ("" when none).
std::string extensionOf(std::string_view path);

// Upper-cases ASCII letters (table names are compared in upper case).
std::string upperAscii(std::string_view text);

}  // namespace store
