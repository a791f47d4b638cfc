#pragma once
// The two conversions between a catalogue file and a comma-separated file, as plain C++: the
// windowed procedures TOCSV and FROMCSV (csv_windows.cpp) and the command-line tool's
// `reelcab export` and `reelcab import` run the same code, and differ only in how they show
// progress and failures (ConversionProgress).
//
// Export copies every stored record of the catalogue, in physical order and whatever its
// DELETED flag (the header record included), to a new comma-separated file. Import makes a new
// catalogue file from every line of a comma-separated file, in file order, appending without
// key maintenance, and builds all keys once at the end. Neither checks or derives a value: the
// two record layouts are the same 31 values, copied unchanged (ASSIGNRECORD).
//
// Failures stop the run; both files are closed in any case, and what was written stays:
//   - open, create, append: the operation's error;
//   - a target that is the source file itself (a catalogue named *.CSV, a comma-separated file
//     named *.FLM, a link): 5 "Access Denied", before anything is created, so the source is kept;
//   - reading the next record with an error other than 33 (a damaged catalogue record, a read
//     failure of the comma-separated file): that error, instead of reading on;
//   - the import's final key build: its error, so that a catalogue with incomplete keys never
//     passes for a good one;
//   - the final write-out of the output file (its buffer is written on flush and close).

#include <cstdint>
#include <string>
#include <string_view>

#include "store/file_io.h"
#include "store/store_error.h"

namespace exchange {

// The target of a conversion: the extension of the source file's own name replaced by
// `extension` ("CSV" or "FLM"), or appended with a full stop when the name has none. Folders
// are never touched: "/data/my.dir/films.flm" gives "/data/my.dir/films.CSV", "/data/films"
// gives "/data/films.CSV". Both "/" and "\" end a folder name. Trailing blanks of the source
// (a blank-padded name variable) are ignored.
std::string csvTargetName(std::string_view sourceName, std::string_view extension);

// How a conversion shows itself. Every call happens on the caller's thread, in order.
class ConversionProgress {
public:
  virtual ~ConversionProgress() = default;
  // Both files are open and in batch mode: the progress display becomes visible.
  virtual void started() {}
  // Export only: a catalogue record was read (the procedure sounds a beep per record).
  virtual void recordRead() {}
  // `count` records have been written so far.
  virtual void counted(std::int32_t count) { (void)count; }
  // Import only: the last line is in, `count` records were written; the keys are built next,
  // which takes a while for a large file, so the display shows the final count meanwhile.
  virtual void allCounted(std::int32_t count) { (void)count; }
  // A step failed: show it (CHECKERROR). The run stops after this call.
  virtual void failed(const store::Status& error) { (void)error; }
};

// Why an import refused its input before creating anything.
enum class ConversionRefusal : std::uint8_t {
  None,
  Empty,    // the file holds no bytes at all
  NotText,  // the file holds bytes that no text holds (a picture, a program)
};

// The closing account of a run.
struct ConversionOutcome {
  store::Status error;     // the failed step's, as the engine reports it; 0 when completed
  std::int32_t count = 0;  // records written (an added header record included)
  // With error 36; not shown through ConversionProgress::failed (the input is not what it
  // should be; no step failed): the caller says so.
  ConversionRefusal refused = ConversionRefusal::None;
  bool created = false;         // the output file was made (or emptied): it exists
  std::int64_t cut = 0;         // import: values cut or clamped to fit their fields
  std::int64_t notRecords = 0;  // import: lines that were no records (a column heading, a line
                                // after the first that gives no value at all)
  std::int64_t notHeld = 0;  // import of UTF-8: characters the code page cannot hold, read as "?"
  bool utf8 = false;         // import: the file was read as UTF-8
  bool headerAdded = false;  // import: the catalogue got a blank header record of its own
  bool headingSkipped = false;  // import: the first line named the columns and was passed over
  bool ok() const { return error.code == 0; }
};

// TOCSV's work: the catalogue file `catalogueName` to the comma-separated file `csvName`
// (created, or emptied when it exists). Both files are reached through `files` (the
// operating system's, or the fault-injecting ones of a test).
ConversionOutcome exportCatalogueToCsv(std::string_view catalogueName, std::string_view csvName,
                                       ConversionProgress& progress,
                                       store::FileSystem& files = store::posixFileSystem());

// FROMCSV's work: the comma-separated file `csvName` to the new catalogue file `catalogueName`
// (created by the engine; an existing table of that name is replaced).
//
// Before anything is created the file is inspected (csv_text.h): an empty file or one that is
// no text is refused with 36 "Invalid Data File"; a UTF-8 file is read in the code page. The
// first line is the catalogue's header record, which the program never shows, when its title is
// blank (the program's own exports). A first line that names the columns ("title", "category",
// in any letter case) is a heading and is passed over; a first line with a title is an entry:
// in both cases the catalogue gets a blank header record of its own first. After the first line,
// a line that gives no value at all (an empty line, a row of bare commas) is passed over too.
ConversionOutcome importCsvToCatalogue(std::string_view csvName, std::string_view catalogueName,
                                       ConversionProgress& progress,
                                       store::FileSystem& files = store::posixFileSystem());

}  // namespace exchange
