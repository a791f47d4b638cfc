/*
 * Reads and writes a text settings file while leaving the bytes it is not asked to change as they
 * were. GETINI and PUTINI share one path: resolve the file name, read the whole file, split it
 * into lines with byte offsets, then locate the key. GETINI cuts the value out at those offsets,
 * and PUTINI builds a new text around them and hands it to replaceFile. Nothing is cached between
 * calls, so each one works from the file as it stands on disk. The caption and current-file
 * functions are thin layers over this pair, while enterDataFolder deals with a separate folder and
 * changes the working directory.
 */
#include "frame/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "frame/program_state.h"

namespace frame {
namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The result is a view into the caller's bytes, so it lives only as long as they do.
std::string_view trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Only the right end is cut, because leading blanks are part of a stored value.
std::string_view trimTrailing(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(0, e);
}

fs::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return fs::path(pw->pw_dir);
  return fs::current_path();
}

// Only an absolute value is accepted. A relative one would name a different folder once
// enterDataFolder has changed the current directory.
fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  fs::path base;
  if (value && value[0] == '/')
    base = fs::path(value);
  else
    base = homeFolder() / fallbackUnderHome;
  return base / "ReelCabinet";
}

// One line of the file: where it starts, where its text ends (before the line break), and what
// it is.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;   // end of the text (line break and carriage return excluded)
  std::size_t next = 0;  // start of the next line
  enum Kind { Other, Section, Key } kind = Other;
  // A view into the content passed to splitLines, which must outlive the lines and stay
  // unmodified.
  std::string_view name;       // section or key name, trimmed
  std::size_t valueBegin = 0;  // Key: first byte after "="
};

// Offsets count from the start of the content, byte-order mark included. For "[a]\r\nf1=X\n" the
// first line has begin 0, end 3, next 5; the second has begin 5, valueBegin 8, end 9, next 10. A
// final line break does not produce an extra empty line.
std::vector<Line> splitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  // A byte-order mark before the first line is not part of it.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < content.size()) {
    Line line;
    line.begin = pos;
    const std::size_t nl = content.find('\n', pos);
    line.next = nl == std::string_view::npos ? content.size() : nl + 1;
    std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    if (end > pos && content[end - 1] == '\r') --end;
    line.end = end;
    const std::string_view text = content.substr(pos, end - pos);
    const std::string_view trimmed = trimBlanks(text);
    // A line that starts with "[" but has no "]" stays Other, even if it holds "=".
    if (!trimmed.empty() && trimmed.front() == '[') {
      const std::size_t close = trimmed.find(']');
      if (close != std::string_view::npos) {
        line.kind = Line::Section;
        line.name = trimBlanks(trimmed.substr(1, close - 1));
      }
    } else if (!trimmed.empty() && trimmed.front() != ';') {
      // Searched in the untrimmed text, so that eq plus pos is a true offset into the content.
      const std::size_t eq = text.find('=');
      if (eq != std::string_view::npos) {
        line.kind = Line::Key;
        line.name = trimBlanks(text.substr(0, eq));
        line.valueBegin = pos + eq + 1;
      }
    }
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

struct Found {
  long section = -1;      // index of the first line of the first matching section
  long sectionLast = -1;  // its last non-blank line (the header when empty)
  long key = -1;          // the key's line
};

// Expects section and key already trimmed, since only the names in the file were trimmed by
// splitLines. An index of -1 means not found; a section can be found without the key.
Found locate(const std::vector<Line>& lines, std::string_view content, std::string_view section,
             std::string_view key) {
  Found f;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.kind == Line::Section) {
      if (inSection) break;  // only the first section of the name is used
      if (equalNoCase(l.name, section)) {
        inSection = true;
        f.section = f.sectionLast = static_cast<long>(i);
      }
      continue;
    }
    if (!inSection) continue;
    // Blank lines do not move sectionLast, so an added key lands before the blank lines that
    // separate this section from the next.
    if (!trimBlanks(content.substr(l.begin, l.end - l.begin)).empty())
      f.sectionLast = static_cast<long>(i);
    if (l.kind == Line::Key && equalNoCase(l.name, key)) {
      f.key = static_cast<long>(i);
      break;
    }
  }
  return f;
}

bool readWhole(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  // The check is on the input stream because an empty file makes the insertion set the fail state
  // of s, not of in; such a file still counts as read.
  if (in.bad()) return false;
  content = s.str();
  return true;
}

// Writes `content` as `path` by way of a file beside it, renamed over it.
bool replaceFile(const fs::path& path, const std::string& content) {
  std::error_code ec;
  const fs::path folder = path.parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  // The temporary file sits in the same folder because rename cannot cross file systems. mkstemp
  // fills in the X's in place, so pattern afterwards holds the real name.
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  mode_t mode = 0644;
  struct stat st {};
  // mkstemp creates the file readable by its owner only, so the old file's permissions are carried
  // over, or 0644 is used for a new file.
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  fchmod(fd, mode);
  std::size_t done = 0;
  bool ok = true;
  // One write may take fewer bytes than asked, so the loop resumes at done.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed before the rename, so that the final name does not come to refer to
  // contents still unwritten.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(pattern.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(pattern.c_str());
  return ok;
}

bool hasLineBreak(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

fs::path settingsFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path dataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path settingsFilePath(std::string_view fileName) {
  const fs::path name{std::string(fileName)};
  if (fileName.find('/') != std::string_view::npos) return name;
  const fs::path folder = settingsFolder();
  std::error_code ec;
  fs::path match;
  // A folder that cannot be opened sets ec and ends the loop at once, leaving match empty, so the
  // plain name in the folder is returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (equalNoCase(entry, fileName)) {
      // Several names differing only in case: the first in byte order, whatever the spelling
      // asked for, so that every spelling reaches the same file.
      if (match.empty() || entry < match.filename().string()) match = it->path();
    }
  }
  return match.empty() ? folder / name : match;
}

std::string GETINI(std::string_view section, std::string_view key, std::string_view defaultValue,
                   std::string_view fileName) {
  std::string content;
  if (!readWhole(settingsFilePath(fileName), content)) return std::string(defaultValue);
  const std::vector<Line> lines = splitLines(content);
  const Found f = locate(lines, content, trimBlanks(section), trimBlanks(key));
  // A key that is present with nothing after "=" returns an empty text, not the default.
  if (f.key < 0) return std::string(defaultValue);
  const Line& l = lines[static_cast<std::size_t>(f.key)];
  std::string_view value(content.data() + l.valueBegin, l.end - l.valueBegin);
  value = trimTrailing(value);
  if (value.size() > kSettingsValueMax) value = value.substr(0, kSettingsValueMax);
  return std::string(value);
}

// Text that would read back differently is refused: key "a=b" with value "c" would return as key
// "a" with value "b=c". Added lines take their line end from the first line: "[a]\r\n" has end 3
// and next 5, which gives "\r\n"; "[a]\n" has next 4, which gives "\n".
bool PUTINI(std::string_view section, std::string_view key, std::string_view value,
            std::string_view fileName) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) ||
      hasLineBreak(value) || section.find(']') != std::string_view::npos ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
    return false;
  value = trimTrailing(value);

  const fs::path path = settingsFilePath(fileName);
  std::string content;
  readWhole(path, content);  // a missing file is an empty one
  const std::vector<Line> lines = splitLines(content);
  const Found f = locate(lines, content, section, key);
  // New lines follow the file's own line ends.
  const std::string eol =
    (!lines.empty() && lines[0].end < lines[0].next && lines[0].end + 1 < lines[0].next) ? "\r\n"
                                                                                         : "\n";
  std::string out;
  // Only the bytes from valueBegin to end are swapped, so "F1 = Old\r\n" given "New" becomes "F1
  // =New\r\n", keeping the key's spelling and the line end.
  if (f.key >= 0) {
    const Line& l = lines[static_cast<std::size_t>(f.key)];
    out.append(content, 0, l.valueBegin);
    out.append(value);
    out.append(content, l.end, std::string::npos);
  } else if (f.section >= 0) {
    const Line& last = lines[static_cast<std::size_t>(f.sectionLast)];
    // Adding y=2 to section a of "[a]\nx=1\n\n[b]\n" gives "[a]\nx=1\ny=2\n\n[b]\n".
    out.append(content, 0, last.next);
    if (last.next == last.end) out.append(eol);  // the file's last line had no line end
    out.append(key).append("=").append(value).append(eol);
    out.append(content, last.next, std::string::npos);
  } else {
    out = content;
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
  }
  return replaceFile(path, out);
}

// The change of directory holds for the whole process: relative paths opened afterwards resolve in
// the data folder. A folder that already exists is not an error.
store::Status enterDataFolder() {
  const fs::path folder = dataFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return store::Status::fromErrno(ec.value());
  if (::chdir(folder.c_str()) != 0) return store::Status::fromErrno(errno);
  return store::Status::success();
}

// DEF must be filled before this runs. The " " default makes a missing key look like a blank
// caption, so one test covers both.
void loadFieldCaptions() {
  for (int n = 1; n <= 18; ++n) {
    const std::string number = std::to_string(n);
    FIELD(n).assign(GETINI("field" + number, "f" + number, " ", "reelcabinet.ini"));
    if (FIELD(n).blank()) FIELD(n).assign(DEF(n).view());
  }
}

// Each caption is a separate replacement of the file, so those written before a failure stay
// written. A blank caption is stored as an empty value, which loadFieldCaptions turns back into
// DEF.
void saveFieldCaptions() {
  for (int n = 1; n <= 18; ++n) {
    const std::string number = std::to_string(n);
    PUTINI("field" + number, "f" + number, FIELD(n).trimmed(), kSettingsFileName);
  }
}

std::string readCurrentFile() {
  // trimRight views the temporary returned by GETINI, so the copy has to be made within this same
  // expression.
  return std::string(trimRight(GETINI("ReelCabinetFile", "CurrentFile", " ", kSettingsFileName)));
}

void writeCurrentFile(std::string_view fileName) {
  PUTINI("ReelCabinetFile", "CurrentFile", trimRight(fileName), kSettingsFileName);
}

}  // namespace frame
