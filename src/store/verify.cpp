/*
 * Checks a store file for structural soundness by reading it and reports the first fault found
 * together with size and page counts. The header is decoded first, then a pending journal is
 * indexed so that later page reads take the journalled copies, and only then is the tree walked
 * from its root. The walk counts the pages reached in each size class, and those counts are
 * finally held against the regions' sizes. All steps share one report, and a step that fails ends
 * the run, so figures gathered up to that point stay in the report.
 */
#include "store/verify.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "store/little_endian.h"
#include "store/page_image.h"
#include "store/page_store.h"

namespace store {
namespace {

// One instance serves one run: the reached-page counts and the report's totals are only ever added
// to. The file, options and report are held by reference and must outlive it.
class Verifier {
public:
  Verifier(File& file, const VerifyOptions& options, VerifyReport* report)
    : file_(file), options_(options), report_(*report) {}

  // Order matters here: header_ must be set before walk(), which takes the root and the page
  // classes from it, and the slot comparison means something only after a walk that completed.
  void run() {
    if (!file_.size(&report_.fileBytes).ok()) return fail(Status::corrupt(CheckShortRead), "size");
    if (report_.fileBytes == 0) {
      report_.dataEnd = kHeaderSize;
      return;  // a new, empty store
    }
    const DiskHeader disk = readDiskHeader(file_);
    if (!disk.readError.ok()) return fail(Status::corrupt(CheckShortRead), "header");
    if (!disk.complete())
      return fail(Status::error(InvalidDataFile), "header shorter than 512 bytes");
    const Status& st = disk.decoded;
    if (!st.ok()) return fail(st, st.code == InvalidDataFile ? "no magic" : "header fields");
    FileHeader h = disk.header;
    if (h.journalPending()) {
      // With atRest, a pending journal is itself the fault, so it is not read at all; otherwise
      // its page copies are taken into account as if they were in place.
      if (options_.atRest)
        return fail(Status::corrupt(CheckJournalAtRest), "journal pending at rest");
      if (!readJournal(h, &h)) return;
    }
    header_ = h;
    report_.dataEnd = h.dataEnd();
    if (options_.atRest) {
      if (h.journalStart != report_.dataEnd)
        return fail(Status::corrupt(CheckJournalAtRest), "journal fields not at the data end");
      // A store whose change counter is 0 is exempt from the length comparison.
      if (report_.fileBytes != report_.dataEnd && h.changeCounter != 0)
        return fail(Status::corrupt(CheckFileLength),
                    "file length " + std::to_string(report_.fileBytes) + " != data end " +
                      std::to_string(report_.dataEnd));
    }
    if (h.changeCounter == 0) {
      // An empty store: no root yet, so no page either (a writer would start a new tree and
      // leave them unreachable).
      for (int c = 1; c <= kClasses; ++c)
        if (h.start[c] != h.end[c])
          return fail(Status::corrupt(CheckSlotUnused),
                      "region " + std::to_string(c) + " holds pages, but the store has no tree");
      return;
    }
    if (!walk()) return;
    // Every slot of every region is used by exactly one reachable page.
    for (int c = 1; c <= kClasses; ++c) {
      // A page of class c takes c consecutive page numbers, so a region of class 3 running from 10
      // to 22 has 12 / 3 = 4 slots. Since walk() refuses a page reached twice, a lower count in
      // reached_ means slots that no index entry leads to.
      std::uint64_t slots = (h.end[c] - h.start[c]) / std::uint32_t(c);
      if (reached_[c] != slots)
        return fail(Status::corrupt(CheckSlotUnused),
                    "region " + std::to_string(c) + " has " + std::to_string(slots) + " slots, " +
                      std::to_string(reached_[c]) + " pages reached");
    }
  }

private:
  void fail(Status st, const std::string& what) {
    // Only the first failure is kept; a later call cannot overwrite its status or message.
    if (report_.status.ok()) {
      report_.status = st;
      report_.message = what;
    }
  }

  // Fills journal_ with the place of each page copy. False means a damaged entry, already reported
  // through fail(); true lets the run go on, also when the journal is dropped and pages are read
  // from their home places.
  bool readJournal(const FileHeader& h, FileHeader* current) {
    std::uint64_t pos = h.journalStart;
    bool haveHeader = false;
    std::uint8_t buf[kHeaderSize];
    while (pos < h.journalEnd) {
      std::size_t got = 0;
      if (!file_.read(pos, buf, kHeaderSize, &got).ok() || got < kHeaderSize) {
        journal_.clear();
        return true;  // incomplete: the header at offset 0 stays in force
      }
      std::uint32_t home = get32(buf);
      // The length is rounded up to a multiple of 256, the step between entries: 300 gives 555 /
      // 256 * 256 = 512, while 256 stays 256. A length of 0 stays 0 and is refused below, since
      // the loop would otherwise never advance.
      std::uint64_t rounded = (std::uint64_t(get16(buf + 4)) + 255) / 256 * 256;
      if (rounded == 0 || rounded > kMaxImageSize || pos + rounded > h.journalEnd) {
        fail(Status::corrupt(CheckJournalEntry), "journal entry at " + std::to_string(pos));
        return false;
      }
      if (home == 0) {
        Status st = FileHeader::decode(buf, current);
        if (!st.ok()) {
          fail(Status::corrupt(CheckJournalEntry), "journal header copy");
          return false;
        }
        haveHeader = true;
      } else {
        // Keyed by the page's home byte offset, the same value walk() computes. When a page occurs
        // twice in the journal, the later copy replaces the earlier.
        journal_[home] = pos;
      }
      pos += rounded;
    }
    // Page copies without a header copy are not used.
    if (!haveHeader) {
      journal_.clear();
      *current = h;
    }
    return true;
  }

  // A page still to be visited, with what its parent says about it. The root has no parent, so it
  // starts with level -1 and no expected key.
  struct Frame {
    std::uint32_t number;
    int level;          // expected level
    std::string first;  // expected first key (from the parent's entry); checked when hasFirst
    bool hasFirst;
  };

  // Depth-first, children in entry order, so leaves come in key order. The stack holds at most
  // (levels x entries per page) frames; each page is read once.
  bool walk() {
    std::vector<bool> seen;
    std::vector<Frame> stack;
    stack.push_back({std::uint32_t(header_.root), -1, {}, false});
    bool firstLeaf = true;
    std::string lastKey;
    std::vector<std::uint8_t> buf;
    std::vector<PageEntry> records;
    while (!stack.empty()) {
      Frame f = std::move(stack.back());
      stack.pop_back();
      const std::string where = "page " + std::to_string(f.number);
      int c = header_.classOf(f.number);
      if (c == 0)
        return fail(Status::corrupt(CheckPageNotInRegion), where + " in no region"), false;
      // Grown on demand, after classOf has accepted the number, so a wild child number cannot size
      // the vector.
      if (f.number >= seen.size()) seen.resize(std::size_t(f.number) + 1);
      if (seen[f.number])
        return fail(Status::corrupt(CheckPageShared), where + " reached twice"), false;
      seen[f.number] = true;
      ++reached_[c];
      std::uint64_t home = std::uint64_t(f.number) * kUnit + kHeaderSize;
      std::uint64_t pos = home;
      // The journalled copy takes the place of the home page, but parseImage below is still given
      // the home offset.
      if (auto j = journal_.find(home); j != journal_.end()) pos = j->second;
      buf.assign(std::size_t(c) * kUnit, 0);
      std::size_t got = 0;
      if (!file_.read(pos, buf.data(), buf.size(), &got).ok() || got != buf.size())
        return fail(Status::corrupt(CheckShortRead), where + " beyond the end of the file"), false;
      int level = 0;
      PageImageInfo info;
      Status st = parseImage(buf.data(), buf.size(), std::uint32_t(home), &level, &records, &info);
      if (!st.ok()) return fail(st, where + " does not decode"), false;
      ++report_.pages;
      report_.pageBytes += buf.size();
      // Only the root has a negative expected level, as children are pushed from pages above level
      // 0. A root at level 2 gives 3 levels, and its children must be at level 1.
      if (f.level < 0) {
        report_.levels = level + 1;
      } else if (level != f.level) {
        return fail(Status::corrupt(CheckChildLevel), where + " at level " + std::to_string(level) +
                                                        ", expected " + std::to_string(f.level)),
               false;
      }
      if (f.hasFirst && records[0].key() != f.first)
        return fail(Status::corrupt(CheckIndexKey),
                    where + ": first key differs from its index entry"),
               false;
      const bool index = level > 0;
      if (info.unabridgedSize != unabridgedSize(records, index))
        return fail(Status::corrupt(CheckUnabridged), where + ": unabridged size"), false;
      for (std::size_t i = info.storedSize; i < buf.size(); ++i)
        if (buf[i] != kFillByte)
          return fail(Status::corrupt(CheckFill), where + ": fill byte"), false;
      // A page with a single record is exempt, as it cannot be split further. With an unabridged
      // size of 5000, 20 records pass and 21 fail; from 15095 on, two records are already too
      // many.
      if (records.size() >= 2 &&
          (info.unabridgedSize > 15094 || (info.unabridgedSize > 4096 && records.size() > 20)))
        return fail(Status::corrupt(CheckSplitLimit), where + " over the split limits"), false;
      if (index) {
        // Pushed last to first, so that the stack yields the first child next. The key order check
        // across leaves relies on this.
        for (std::size_t i = records.size(); i-- > 0;) {
          if (records[i].child < 0 || records[i].child > 0xFFFFFFFFll)
            return fail(Status::corrupt(CheckPageNotInRegion), where + ": child number"), false;
          stack.push_back({std::uint32_t(records[i].child), level - 1, records[i].bytes, true});
        }
        continue;
      }
      for (const PageEntry& r : records) {
        if (firstLeaf) {
          if (!r.bytes.empty())
            return fail(Status::corrupt(CheckEmptyKeyRecord),
                        "first record not the empty-key record"),
                   false;
          firstLeaf = false;
        } else if (compareKeys(lastKey, r.key()) >= 0) {
          return fail(Status::corrupt(CheckTreeOrder), where + ": keys out of order across pages"),
                 false;
        }
        lastKey.assign(r.key());
        ++report_.records;
        report_.recordBytes += r.bytes.size();
      }
    }
    return true;
  }

  File& file_;
  const VerifyOptions& options_;
  VerifyReport& report_;
  FileHeader header_;
  // Home byte offset of a page to the byte offset of its copy in the journal.
  std::unordered_map<std::uint64_t, std::uint64_t> journal_;
  // Indexed by class from 1; index 0 stays unused because classOf returns 0 for a page in no
  // region.
  std::uint64_t reached_[kClasses + 1] = {};
};

}  // namespace

VerifyReport verifyFile(File& file, const VerifyOptions& options) {
  VerifyReport report;
  Verifier(file, options, &report).run();
  return report;
}

// A file that cannot be opened is reported through the same report, with the open's own status and
// all figures left at their defaults.
VerifyReport verifyPath(FileSystem& fs, const std::string& path, const VerifyOptions& options) {
  std::unique_ptr<File> file;
  VerifyReport report;
  Status e = fs.open(path, OpenMode(0x40), false, &file);
  if (!e.ok()) {
    report.status = e;
    report.message = "cannot open";
    return report;
  }
  return verifyFile(*file, options);
}

}  // namespace store
