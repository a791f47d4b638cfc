#include "exchange_core/csv_convert.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "exchange_core/csv_format.h"
#include "exchange_core/csv_text.h"
#include "frame/records.h"
#include "store/page_store.h"
#include "store/table_handle.h"

#include <sys/stat.h>

namespace exchange {

namespace {

using frame::MovRecord;

// The FILMCSV record is the catalogue record under another prefix: the same bytes (both come
// from the one declared layout, which MovRecord is checked against).
static_assert(sizeof(MovRecord) == kCsvRecordSize);

constexpr int kRecordNotAvailable = 33;
constexpr int kAccessDenied = 5;
constexpr int kInvalidDataFile = 36;

// True when both names lead to one existing file (the same name, another spelling of it, or a
// link to it). A target that is the source itself would be emptied by its create before a single
// record was read: the conversion refuses it as a file already in use.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// ASSIGNRECORD between the IN: and CSV: records: every one of the 31 fields, unchanged. The
// fields cover every byte of the record, so the copy leaves nothing of what it held before
// (clearing it first would only write 14 KB twice).
void ASSIGNRECORD(MovRecord& to, const MovRecord& from) {
  std::memcpy(static_cast<void*>(&to), &from, sizeof(MovRecord));
}

// A first line that names the columns, as a spreadsheet writes them: "title", "category", in
// any letter case.
bool isColumnHeading(const MovRecord& r) {
  const auto is = [](std::string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) return false;
    return true;
  };
  return is(r.TITLE.trimmed(), "title") && is(r.CATEGORY.trimmed(), "category");
}

// A line that gave no value: every byte as a cleared record holds it.
bool isEmptyLine(const MovRecord& r) {
  static const MovRecord blank = [] {
    MovRecord b;
    clearCsvRecord(b.bytes());
    return b;
  }();
  return std::memcmp(static_cast<const void*>(&blank), &r, sizeof r) == 0;
}

std::string trimmed(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

// One run's two files; closing them (catalogue first, as both procedures do) ends every run.
struct Run {
  MovRecord IN;
  MovRecord CSV;
  store::TableDescription description = frame::catalogueTableDescription("IN");
  std::string catalogueName;
  store::TableHandle REELCABINET1;
  CsvFile FILMCSV;
  ConversionProgress& progress;
  ConversionOutcome outcome;

  Run(std::string_view catalogue, std::string_view csv, ConversionProgress& p,
      store::FileSystem& files)
    : catalogueName(trimmed(catalogue)),
      REELCABINET1(
        description, &IN, [this] { return catalogueName; }, true),
      FILMCSV(files),
      progress(p) {
    REELCABINET1.setFileSystem(files);
    FILMCSV.setName(csv);
  }

  // Shows a failed step and stops the run; returns false for the caller's `return`.
  bool fail(const store::Status& error) {
    outcome.error = error;
    progress.failed(outcome.error);
    return false;
  }
  // A step of the engine or of the comma-separated file: true when it succeeded, else fail().
  bool step(const store::Status& st) { return st.ok() || fail(st); }

  // The import's appends are committed in groups: every operation of the engine is otherwise a
  // durable commit of its own (batch mode does nothing in this engine), and one transaction for
  // the whole file would hold every changed page in memory. A group holds the new page of each
  // of its records (a catalogue record fills a page alone), packed as the commit writes it: about
  // as many bytes as the record's line, since the blanks that pad its fields pack to almost
  // nothing. So a group ends when its lines reach kGroupLineBytes, which bounds its pages'
  // memory whatever the records hold (a line of 14 KB for a record whose texts are full), or at
  // kAppendsPerCommit records, which bounds what each page costs beside its image. Each commit
  // costs its four flushes and a pass that makes room for the group's pages, a good part of which
  // is the same however large the group: the entries of the benchmark's file (lines of 390
  // bytes) go 3000 to a group instead of 1000, 34 commits instead of 100 at 100 000 entries:
  // 5 % fewer instructions (the commits' 1.96 G become 0.79 G), for half a MiB more memory than
  // the key build's peak after them. A run stopped by an error still commits what it appended.
  static constexpr int kAppendsPerCommit = 3000;
  static constexpr std::uint64_t kGroupLineBytes = std::uint64_t(12) << 20;
  bool grouping = false;
  int pendingAppends = 0;
  std::uint64_t pendingBytes = 0;
  void beginGroup() {
    grouping = store::beginTransaction({&REELCABINET1}).ok();
    pendingAppends = 0;
    pendingBytes = 0;
  }
  store::Status endGroup() {
    if (!grouping) return store::Status::success();
    grouping = false;
    return store::commitTransaction();
  }
  // A record of a line of `lineBytes` was appended.
  bool appended(std::uint64_t lineBytes) {
    if (!grouping) return true;
    pendingBytes += lineBytes;
    if (++pendingAppends < kAppendsPerCommit && pendingBytes < kGroupLineBytes) return true;
    if (const store::Status st = endGroup(); !st.ok()) return fail(st);
    beginGroup();
    return true;
  }

  // The import writes its catalogue once from end to end and reads it once to build the keys:
  // holding the pages it is done with would only make its memory grow with the file. Its store
  // keeps this much of them (besides the group's changed pages), and gets its own bound back at
  // the end, should another handle of this process share it. The appends' share is small, so
  // that it is full after a few thousand entries instead of only on large files (the import's
  // peak then hardly grows with the file): the file is read as often as with 8 MiB, and the
  // pages the commits move are unpacked again a little more often (about 3 % more
  // instructions). The build keeps 4 MiB: its peak is while it collects a batch of entries
  // beside the pages it walks, and 8 MiB of those, full only on large files, made it grow with
  // the file by some 2 MiB; the half costs under 1 % more instructions.
  static constexpr std::size_t kAppendCacheBytes = std::size_t(2) << 20;
  static constexpr std::size_t kBuildCacheBytes = std::size_t(4) << 20;
  store::PageStore* limitedStore = nullptr;
  std::size_t storeBound = 0;
  void limitCache(std::size_t bytes) {
    if (!limitedStore) {
      limitedStore = REELCABINET1.pageStore();
      if (!limitedStore) return;
      storeBound = limitedStore->storeCacheBytes();
    }
    limitedStore->setStoreCacheBytes(std::min(storeBound, bytes));
  }

  // Closes the catalogue, then the comma-separated file. A failing close of the file that was
  // written is reported, unless the run has already failed.
  void closeBoth(bool catalogueWritten) {
    if (limitedStore) limitedStore->setStoreCacheBytes(storeBound);
    const store::Status grouped = endGroup();
    if (!grouped.ok() && outcome.ok()) fail(grouped);
    const store::Status catalogueClosed = REELCABINET1.close();
    const store::Status csvClosed = FILMCSV.close();
    if (!outcome.ok()) return;
    step(catalogueWritten ? catalogueClosed : csvClosed);
  }
};

}  // namespace

std::string csvTargetName(std::string_view sourceName, std::string_view extension) {
  std::string name = trimmed(sourceName);
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find_last_of('.');
  // A leading full stop names a hidden file ("/data/.films"), not an extension.
  if (dot != std::string::npos && dot > base) name.resize(dot);
  name += '.';
  name += extension;
  return name;
}

ConversionOutcome exportCatalogueToCsv(std::string_view catalogueName, std::string_view csvName,
                                       ConversionProgress& progress, store::FileSystem& files) {
  Run run(catalogueName, csvName, progress, files);
  [&] {
    if (!run.step(run.REELCABINET1.open(0x22))) return;
    run.REELCABINET1.set();  // physical order, from the first record
    if (sameFile(run.catalogueName, run.FILMCSV.name())) {
      run.fail(store::Status::error(kAccessDenied));
      return;
    }
    if (!run.step(run.FILMCSV.create())) return;
    run.outcome.created = true;
    if (!run.step(run.FILMCSV.open(0x22))) return;
    run.REELCABINET1.stream();
    run.FILMCSV.stream();
    progress.started();
    for (;;) {
      const store::Status rc = run.REELCABINET1.next();
      if (rc.code == kRecordNotAvailable) {
        run.REELCABINET1.flush();
        run.step(run.FILMCSV.flush());
        return;
      }
      // A record that cannot be read (a damaged catalogue) stops the export; reading on
      // could meet it again and again.
      if (!run.step(rc)) return;
      progress.recordRead();
      ASSIGNRECORD(run.CSV, run.IN);
      if (!run.step(run.FILMCSV.append(run.CSV.bytes()))) return;
      progress.counted(++run.outcome.count);
    }
  }();
  run.closeBoth(false);
  return run.outcome;
}

ConversionOutcome importCsvToCatalogue(std::string_view csvName, std::string_view catalogueName,
                                       ConversionProgress& progress, store::FileSystem& files) {
  Run run(catalogueName, csvName, progress, files);
  [&] {
    // The input is only read: it is opened for reading (others may read, not write), so that a
    // read-only file imports and two imports of one file may run at once.
    if (!run.step(run.FILMCSV.open(0x20))) return;
    run.FILMCSV.setFirst();
    if (sameFile(run.FILMCSV.name(), run.catalogueName)) {
      run.fail(store::Status::error(kAccessDenied));
      return;
    }
    CsvTextInspection text;
    if (!run.step(inspectCsvText(files, run.FILMCSV.name(), &text))) return;
    if (text.kind == CsvTextKind::Empty || text.kind == CsvTextKind::NotText) {
      // Not a failed step but the input's own account: the caller says what it is.
      run.outcome.refused =
        text.kind == CsvTextKind::Empty ? ConversionRefusal::Empty : ConversionRefusal::NotText;
      run.outcome.error = store::Status::error(kInvalidDataFile);
      return;
    }
    if (text.kind == CsvTextKind::Utf8) {
      run.FILMCSV.readUtf8();
      run.outcome.utf8 = true;
    }
    if (!run.step(run.REELCABINET1.create())) return;
    run.outcome.created = true;
    if (!run.step(run.REELCABINET1.open(0x22))) return;
    run.limitCache(Run::kAppendCacheBytes);
    run.REELCABINET1.stream();
    run.FILMCSV.stream();
    run.beginGroup();
    progress.started();
    bool first = true;
    std::int64_t headings = 0;
    const auto account = [&] {
      run.outcome.cut = run.FILMCSV.readStats().cut;
      run.outcome.notRecords = headings;
      run.outcome.notHeld = std::int64_t(run.FILMCSV.notHeld());
    };
    for (;;) {
      // The first line is read into the CSV: record, since a blank header may have to go into
      // the catalogue before it. Every later line is read where the IN: record is, which is the
      // record ASSIGNRECORD would make of it (the same bytes; no 14 KB copy a line).
      MovRecord& line = first ? run.CSV : run.IN;
      const std::uint64_t lineStart = run.FILMCSV.position();
      const store::Status rc = run.FILMCSV.next(line.bytes());
      account();
      if (rc.code == kRecordNotAvailable) {
        progress.allCounted(run.outcome.count);
        if (const store::Status st = run.endGroup(); !st.ok()) return (void)run.fail(st);
        if (!run.step(run.REELCABINET1.flush())) return;
        run.FILMCSV.flush();
        // The keys are built once, from the stored records. A failed build is shown: the
        // catalogue's keys would be incomplete.
        run.limitCache(Run::kBuildCacheBytes);
        run.step(run.REELCABINET1.build());
        return;
      }
      if (!run.step(rc)) return;
      if (first) {
        first = false;
        const bool heading = isColumnHeading(run.CSV);
        if (heading || !run.CSV.TITLE.blank()) {
          // The catalogue's first record is its header, which the program never shows: a
          // blank one of its own, so that the first film stays an entry.
          run.IN.clear();
          if (!run.step(run.REELCABINET1.append())) return;
          run.outcome.headerAdded = true;
          progress.counted(++run.outcome.count);
        }
        if (heading) {
          run.outcome.headingSkipped = true;
          ++headings;
          account();
          continue;
        }
        ASSIGNRECORD(run.IN, run.CSV);
      } else if (isEmptyLine(run.IN)) {
        // A line that gives no value at all (an empty line, a row of commas a spreadsheet
        // leaves) is no record: it would only become an entry without a title.
        ++headings;
        account();
        continue;
      }
      if (!run.step(run.REELCABINET1.append())) return;
      progress.counted(++run.outcome.count);
      if (!run.appended(run.FILMCSV.position() - lineStart)) return;
    }
  }();
  run.closeBoth(true);
  return run.outcome;
}

}  // namespace exchange
