// The record commands of reelcab: create, list, show, add, set, delete, fields.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

#include "catalogue.h"

#include <filesystem>
#include "frame/dates.h"
#include "store/page_store.h"

namespace reelcab {
namespace {

void stampNow(frame::MovRecord& record, bool created) {
  const frame::LONG day = frame::today();
  const frame::LONG time = frame::now();
  if (created) {
    record.CREATEDDATE = day;
    record.CREATEDTIME = time;
  }
  record.CHANGEDDATE = day;
  record.CHANGEDTIME = time;
}

// Opens the catalogue file and reads record recno into its buffer: kExitOk, or the failure
// reported.
int openAtRecord(Catalogue& cat, std::uint32_t recno, Io& io,
                 std::uint8_t mode = store::kProgramOpenMode) {
  if (cat.handle.open(mode) != 0) return cat.failure(io);
  if (cat.handle.get(recno) != 0) return cat.failure(io, "get record " + std::to_string(recno));
  return kExitOk;
}

// ---- output ---------------------------------------------------------------------------------

// The name of every shown field as it leads its value in a JSON record: ,"title":
const std::vector<std::string>& jsonNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& f : catalogueFields()) out.push_back(',' + jsonString(f.name) + ':');
    return out;
  }();
  return names;
}

// The most bytes putJsonRecord writes.
std::size_t jsonRecordMaxBytes() {
  static const std::size_t most = [] {
    std::size_t n = std::string_view("{\"recno\":4294967295}").size();
    for (std::size_t i = 0; i < catalogueFields().size(); ++i)
      n += jsonNames()[i].size() + jsonValueMaxBytes(catalogueFields()[i]);
    return n;
  }();
  return most;
}

// Writes the record's JSON object at `out` (room for jsonRecordMaxBytes); returns its end.
char* putJsonRecord(char* out, std::uint32_t recno, std::span<const std::uint8_t> bytes) {
  constexpr std::string_view opening = "{\"recno\":";
  std::memcpy(out, opening.data(), opening.size());
  out = std::to_chars(out + opening.size(), out + opening.size() + 10, recno).ptr;
  const auto& fields = catalogueFields();
  const auto& names = jsonNames();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::memcpy(out, names[i].data(), names[i].size());
    out = putJsonValue(out + names[i].size(), fields[i], bytes);
  }
  *out++ = '}';
  return out;
}

std::string jsonRecord(std::uint32_t recno, std::span<const std::uint8_t> bytes) {
  std::string out(jsonRecordMaxBytes(), '\0');
  out.resize(std::size_t(putJsonRecord(out.data(), recno, bytes) - out.data()));
  return out;
}

// The columns of the readable list.
const char* const kListColumns[] = {"title", "category", "star1", "value", "deleted"};

struct Row {
  std::uint32_t recno;
  std::vector<std::string> cells;
};

void printTable(std::ostream& out, const std::vector<Row>& rows) {
  std::vector<std::string> headers{"recno"};
  for (const char* c : kListColumns) headers.push_back(c);
  std::vector<std::size_t> width(headers.size());
  for (std::size_t i = 0; i < headers.size(); ++i) width[i] = headers[i].size();
  for (const auto& r : rows) {
    width[0] = std::max(width[0], std::to_string(r.recno).size());
    for (std::size_t i = 0; i < r.cells.size(); ++i)
      width[i + 1] = std::max(width[i + 1], displayWidth(r.cells[i]));
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const bool last = i + 1 == cells.size();
      text += cells[i];
      if (!last) text += std::string(width[i] - displayWidth(cells[i]) + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << '\n';
  };
  line(headers);
  for (const auto& r : rows) {
    std::vector<std::string> cells{std::to_string(r.recno)};
    cells.insert(cells.end(), r.cells.begin(), r.cells.end());
    line(cells);
  }
}

void printRecord(std::ostream& out, std::uint32_t recno, std::span<const std::uint8_t> bytes) {
  std::size_t width = 5;
  for (const auto& f : catalogueFields()) width = std::max(width, f.name.size());
  out << "recno" << std::string(width - 5 + 2, ' ') << recno << '\n';
  for (const auto& f : catalogueFields()) {
    const std::string value = showValue(f, bytes);
    out << f.name;
    if (!value.empty()) out << std::string(width - f.name.size() + 2, ' ') << value;
    out << '\n';
  }
}

// ---- create ---------------------------------------------------------------------------------

int runCreate(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "create", w.unknown);
  if (w.positional.size() != 1) return usageFailure(io, "create", "give one FILE");
  if (std::error_code ec; std::filesystem::is_directory(w.positional[0], ec))
    return usageFailure(io, "create", w.positional[0] + " is a folder, not a catalogue file");
  Catalogue cat(w.positional[0]);
  // As the program's New: create the table, open it, add the blank header record with its
  // stamps, close it.
  if (cat.handle.create() != 0) return cat.failure(io, "create");
  if (cat.handle.open() != 0) return cat.failure(io);
  cat.record.clear();
  stampNow(cat.record, true);
  cat.record.DELETED = 0;
  if (cat.handle.add() != 0) return cat.failure(io, "add the header record");
  if (cat.handle.close() != 0) return cat.failure(io, "close");
  io.out << "created " << cat.handle.name() << '\n';
  return kExitOk;
}

// ---- list -----------------------------------------------------------------------------------

constexpr std::size_t kListCacheBytes = std::size_t(4) << 20;
// The JSON lines go out in pieces of this size, one write each.
constexpr std::size_t kListOutputBytes = std::size_t(256) << 10;
constexpr auto kListReadRun = std::chrono::milliseconds(50);

int runList(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {"reverse", "all", "json"}, {"key"});
  if (!w.unknown.empty()) return usageFailure(io, "list", w.unknown);
  if (w.positional.size() != 1) return usageFailure(io, "list", "give one FILE");
  Catalogue cat(w.positional[0]);
  // Read only, denying nothing: the program may hold the file (it denies others only writing).
  if (cat.handle.open(0x40) != 0) return cat.failure(io);
  // A listing reads every record once: holding the pages it has passed gains nothing, so its
  // memory stays that of a small cache, however large the file.
  store::PageStore* const pages = cat.handle.pageStore();
  if (pages) {
    pages->setStoreCacheBytes(kListCacheBytes);
    // One reader slot and one look at the header for the records of up to 50 ms, instead of a
    // lock, an unlock and a read of the header for every record; a writer gets its turn between
    // two such runs.
    pages->setReadRuns(kListReadRun);
  }
  // Before output that may wait for its reader (a pipe), so that writers never wait with it.
  const auto endReadRun = [&] {
    if (pages) pages->endReadRun();
  };
  const bool reverse = w.has("reverse");
  // The header record is the first record in physical order, whatever it holds: the window
  // reads it first and skips it, so it is never an entry.
  std::uint32_t header = 0;
  cat.handle.set();
  if (const store::Status rc = cat.handle.next(); rc == 0)
    header = cat.handle.pointer();
  else if (rc != 33)
    return cat.failure(io, "read");
  if (const auto label = w.value("key")) {
    const int key = cat.handle.keyNumber(*label);
    const auto& keys = catalogueDescription().keys;
    std::string stored;
    for (const auto& k : keys)
      if (!(k.flags & store::KeyDynamic)) stored += " " + k.label;
    if (key < 0)
      return usageFailure(io, "list", "there is no key \"" + *label + "\"; the keys are:" + stored);
    // A key built on demand holds no entries in the file: its list would be empty.
    if (keys[std::size_t(key)].flags & store::KeyDynamic)
      return usageFailure(io, "list",
                          "the key \"" + *label +
                            "\" is built on demand and not stored; the stored keys are:" + stored);
    cat.handle.setKey(key);
  } else {
    cat.handle.set();
  }
  const bool all = w.has("all"), json = w.has("json");
  std::vector<Row> rows;
  // The JSON lines waiting to go out: never more than kListOutputBytes and one record.
  std::unique_ptr<char[]> lines;
  if (json) lines = std::make_unique_for_overwrite<char[]>(kListOutputBytes + jsonRecordMaxBytes() + 1);
  char* linesEnd = lines.get();
  const auto addLine = [&](std::uint32_t recno, std::span<const std::uint8_t> bytes) {
    linesEnd = putJsonRecord(linesEnd, recno, bytes);
    *linesEnd++ = '\n';
    return std::size_t(linesEnd - lines.get()) >= kListOutputBytes;
  };
  const auto writeLines = [&] {
    endReadRun();
    io.out.write(lines.get(), linesEnd - lines.get());
    linesEnd = lines.get();
  };
  // Forward in JSON, each record is written from where the engine holds it, without a copy into
  // the record buffer; the walk stops to let the lines out (the record it stops on is one of
  // them), and that is also when its operation ends.
  const auto shown = [&](std::uint32_t recno, std::span<const std::uint8_t> bytes) {
    return (all || (recno != header && isLive(bytes))) && addLine(recno, bytes);
  };
  while (json && !reverse) {
    const store::Status rc = cat.handle.nextWhereNumbered(shown);
    if (rc == 33) break;
    writeLines();
    if (rc != 0) return cat.failure(io, "read");
  }
  while (!json || reverse) {
    const store::Status rc = reverse ? cat.handle.previous() : cat.handle.next();
    if (rc == 33) break;
    if (rc != 0) {
      writeLines();  // the lines read before the failure
      return cat.failure(io, "read");
    }
    const std::uint32_t recno = cat.handle.pointer();
    if (!all && (recno == header || !isLive(cat.record))) continue;
    if (json) {
      if (addLine(recno, cat.bytes())) writeLines();
    } else {
      Row row{recno, {}};
      for (const char* c : kListColumns)
        row.cells.push_back(showValue(*findField(catalogueFields(), c), cat.bytes()));
      rows.push_back(std::move(row));
    }
  }
  endReadRun();
  if (json)
    writeLines();
  else
    printTable(io.out, rows);
  if (cat.handle.close() != 0) return cat.failure(io, "close");
  return kExitOk;
}

// ---- show -----------------------------------------------------------------------------------

int runShow(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {"json"}, {});
  if (!w.unknown.empty()) return usageFailure(io, "show", w.unknown);
  if (w.positional.size() != 2) return usageFailure(io, "show", "give FILE and RECNO");
  const auto recno = parseRecordNumber(w.positional[1]);
  if (!recno) return usageFailure(io, "show", "\"" + w.positional[1] + "\" is not a record number");
  Catalogue cat(w.positional[0]);
  if (const int rc = openAtRecord(cat, *recno, io, 0x40); rc != kExitOk) return rc;
  if (w.has("json"))
    io.out << jsonRecord(*recno, cat.bytes()) << '\n';
  else
    printRecord(io.out, *recno, cat.bytes());
  cat.handle.close();
  return kExitOk;
}

// ---- add / set / delete ---------------------------------------------------------------------

int runAdd(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "add", w.unknown);
  if (w.positional.empty()) return usageFailure(io, "add", "give FILE and field=value ...");
  Catalogue cat(w.positional[0]);
  // As a save in the program: deleted 0, created and changed stamps now, display keys built.
  cat.record.clear();
  cat.record.DELETED = 0;
  stampNow(cat.record, true);
  const std::vector<std::string> assignments(w.positional.begin() + 1, w.positional.end());
  if (const auto why = applyAssignments(assignments, cat.bytes()); !why.empty())
    return usageFailure(io, "add", why);
  if (cat.record.TITLE.blank())
    return usageFailure(io, "add",
                        "an entry needs a title (one without is empty, and the program "
                        "removes it when it next opens the file)");
  frame::buildKeys(cat.record);
  if (cat.handle.open() != 0) return cat.failure(io);
  if (cat.handle.add() != 0) return cat.failure(io, "add");
  const std::uint32_t recno = cat.handle.pointer();
  if (cat.handle.close() != 0) return cat.failure(io, "close");
  io.out << recno << '\n';
  return kExitOk;
}

int runSet(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "set", w.unknown);
  if (w.positional.size() < 2)
    return usageFailure(io, "set", "give FILE, RECNO and field=value ...");
  const auto recno = parseRecordNumber(w.positional[1]);
  if (!recno) return usageFailure(io, "set", "\"" + w.positional[1] + "\" is not a record number");
  Catalogue cat(w.positional[0]);
  if (const int rc = openAtRecord(cat, *recno, io); rc != kExitOk) return rc;
  stampNow(cat.record, false);
  const bool titled = !cat.record.TITLE.blank();
  const std::vector<std::string> assignments(w.positional.begin() + 2, w.positional.end());
  if (const auto why = applyAssignments(assignments, cat.bytes()); !why.empty())
    return usageFailure(io, "set", why);
  if (titled && cat.record.TITLE.blank())
    return usageFailure(io, "set",
                        "an entry needs a title (one without is empty, and the program "
                        "removes it when it next opens the file)");
  frame::buildKeys(cat.record);
  if (cat.handle.put() != 0) return cat.failure(io, "put record " + std::to_string(*recno));
  if (cat.handle.close() != 0) return cat.failure(io, "close");
  return kExitOk;
}

int runDelete(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty()) return usageFailure(io, "delete", w.unknown);
  if (w.positional.size() != 2) return usageFailure(io, "delete", "give FILE and RECNO");
  const auto recno = parseRecordNumber(w.positional[1]);
  if (!recno)
    return usageFailure(io, "delete", "\"" + w.positional[1] + "\" is not a record number");
  Catalogue cat(w.positional[0]);
  if (cat.handle.open() != 0) return cat.failure(io);
  // The header record is the first in physical order: without it the next entry would become
  // the hidden header.
  cat.handle.set();
  if (cat.handle.next() == 0 && cat.handle.pointer() == *recno)
    return usageFailure(io, "delete",
                        "record " + std::to_string(*recno) +
                          " is the catalogue's header record; the next entry would take its "
                          "place and never be shown");
  if (cat.handle.get(*recno) != 0) return cat.failure(io, "get record " + std::to_string(*recno));
  if (cat.handle.deleteRecord() != 0)
    return cat.failure(io, "delete record " + std::to_string(*recno));
  if (cat.handle.close() != 0) return cat.failure(io, "close");
  return kExitOk;
}

int runFields(const Arguments& args, Io& io) {
  const Words w = splitWords(args, {}, {});
  if (!w.unknown.empty() || !w.positional.empty())
    return usageFailure(io, "fields", w.unknown.empty() ? "takes no arguments" : w.unknown);
  for (const auto& f : catalogueFields()) {
    std::string kind;
    switch (f.type) {
    case store::FieldType::String: kind = "text of " + std::to_string(f.size); break;
    case store::FieldType::Decimal:
      kind = "decimal, " + std::to_string(f.digits - f.places) + "." + std::to_string(f.places);
      break;
    case store::FieldType::Byte: kind = "number 0 to 255"; break;
    case store::FieldType::Long: kind = "whole number"; break;
    default: kind = "other"; break;
    }
    io.out << f.name << std::string(f.name.size() < 14 ? 14 - f.name.size() : 1, ' ') << kind
           << '\n';
  }
  return kExitOk;
}

const char* const kFieldHelp =
  "Fields are named as in the catalogue record, in lower case: title=, category=, star1=,\n"
  "value=12.50, datelent=, contents=, deleted=1, ... (\"reelcab fields\" lists them).\n"
  "Texts are UTF-8 and must fit the catalogue's code page (Windows-1252) and the field's\n"
  "width; a longer value is refused, never cut. The display keys titlekey, starkey,\n"
  "star2key and star3key are built from the title and the stars.\n";

}  // namespace

REELCAB_COMMAND(10, Command{"create", "create FILE", "make a new, empty catalogue file",
                            "Makes FILE a new catalogue exactly as the program's New does: the\n"
                            "table, then the blank header record with its stamps. An existing\n"
                            "catalogue file is emptied.\n",
                            runCreate});
REELCAB_COMMAND(20, Command{"list", "list FILE [--key LABEL] [--reverse] [--all] [--json]",
                            "list the entries",
                            "Lists the live entries (not deleted, title not blank) in physical\n"
                            "order, or in the order of the key LABEL (e.g. MOV:TITLEKEYKEY).\n"
                            "The header record (the first in physical order) is left out.\n"
                            "  --reverse  from the last to the first\n"
                            "  --all      every stored record: the header and dead records too\n"
                            "  --json     one JSON object per record: \"recno\" and every field\n",
                            runList});
REELCAB_COMMAND(30, Command{"show", "show FILE RECNO [--json]", "show one record",
                            "Shows every field of record RECNO, dead or alive.\n", runShow});
REELCAB_COMMAND(40,
                Command{"add", "add FILE field=value ...", "add an entry",
                        std::string("Adds a live entry as a save in the program does: deleted 0,\n"
                                    "created and changed stamps now, display keys built.\n"
                                    "Prints the new record number.\n\n") +
                          kFieldHelp,
                        runAdd});
REELCAB_COMMAND(50,
                Command{"set", "set FILE RECNO field=value ...", "change fields of a record",
                        std::string("Changes fields of record RECNO in place; the display keys\n"
                                    "are rebuilt and the changed stamps renewed.\n\n") +
                          kFieldHelp,
                        runSet});
REELCAB_COMMAND(60, Command{"delete", "delete FILE RECNO", "delete a record",
                            "Deletes record RECNO from the file for good.\n", runDelete});
REELCAB_COMMAND(65,
                Command{"fields", "fields", "list the field names",
                        "Lists the fields of the catalogue record with their kinds.\n", runFields});

}  // namespace reelcab
