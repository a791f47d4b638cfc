/*
 * Completes a table's file name into a normalized path and a table name. resolveTableFileName
 * trims the name, splits it at the first separator, anchors a relative path, normalizes it, and
 * only then adds the extension and checks the length. hasExtension and extensionOf look at the
 * last component alone, so a dot in a folder's name does not count.
 */
#include "store/file_name.h"

#include <filesystem>
#include <system_error>

namespace store {
namespace {

std::string_view lastComponent(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool hasExtension(std::string_view path) {
  const auto last = lastComponent(path);
  const auto dot = last.find_last_of('.');
  // A dot in first place does not start an extension: ".films" has none, while "films." has the
  // extension "." and so gets no default one.
  return dot != std::string_view::npos && dot > 0;
}

std::string extensionOf(std::string_view path) {
  if (!hasExtension(path)) return {};
  const auto last = lastComponent(path);
  return std::string(last.substr(last.find_last_of('.')));
}

std::string TableFileName::full() const {
  if (!hasTablePart) return path;
  return path + std::string(kTablePartSeparator) + table;
}

int resolveTableFileName(std::string_view name, TableFileName& out,
                         std::string_view defaultExtension, std::string_view currentDirectory) {
  constexpr int kInvalidFilename = 45;
  name = trimTrailingBlanks(name);
  if (name.empty() || name.find('\0') != std::string_view::npos) return kInvalidFilename;

  TableFileName result;
  std::string_view path = name;
  if (const auto sep = name.find(kTablePartSeparator); sep != std::string_view::npos) {
    path = name.substr(0, sep);
    const auto table = trimTrailingBlanks(name.substr(sep + kTablePartSeparator.size()));
    // A blank or empty part after the separator counts as no table part: "films\!" resolves to the
    // default table, and full() gives the path alone.
    if (!table.empty()) {
      result.hasTablePart = true;
      result.table = upperAscii(table);
    }
  }
  if (result.table.empty()) result.table = std::string(kDefaultTableName);
  if (path.empty() || path.back() == '/') return kInvalidFilename;

  std::filesystem::path p{std::string(path)};
  if (p.is_relative()) {
    std::filesystem::path base;
    if (currentDirectory.empty()) {
      std::error_code ec;
      base = std::filesystem::current_path(ec);
      if (ec) return kInvalidFilename;
    } else {
      base = std::filesystem::path(std::string(currentDirectory));
    }
    p = base / p;
  }
  // Normalizing can leave a path that names a folder: "/a/b/.." becomes "/a/", which the next test
  // refuses.
  std::string completed = p.lexically_normal().string();
  if (completed.empty() || completed.back() == '/') return kInvalidFilename;
  if (!hasExtension(completed)) completed += defaultExtension;
  if (completed.size() > kMaxPathLength) return kInvalidFilename;

  result.path = std::move(completed);
  // out is written only here, so a refused name leaves it untouched.
  out = std::move(result);
  return 0;
}

}  // namespace store
