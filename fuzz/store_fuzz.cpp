// Fuzz target of the page store: opens a file made of arbitrary bytes, walks it forwards and
// backwards, searches it, runs the verifier, then changes and commits it as a writer. Nothing
// may crash, hang or read out of bounds; a file the verifier accepts must still be accepted after
// a successful commit.
//
// Input: first byte even: the rest is the whole file. First byte odd: the rest is a list of
// (offset u16 big-endian, byte) patches applied to a valid file of two levels built at start,
// so that the fuzzer starts inside the format instead of having to find it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "store/page_store.h"
#include "store/verify.h"

using namespace store;

namespace {

const char* const kPath = "fuzz.flm";

std::vector<std::uint8_t> buildValidFile() {
  FaultFileSystem fs;
  PageStore* s = nullptr;
  if (!PageStore::open(kPath, OpenMode(0x22), true, &s, &fs).ok()) return {};
  for (std::uint32_t i = 0; i < 200; ++i) {
    std::string key = "k" + std::to_string(100000 + i * 13) + std::string(i % 7 * 20, 'p');
    std::string rec = key + std::string(i % 50, char('a' + i % 26)) + std::string(i % 300, ' ');
    s->insert(rec, std::uint16_t(key.size()));
    if (i % 50 == 49) s->endAccess();
  }
  s->close();
  return fs.contents(kPath);
}

bool accepted(FaultFileSystem& fs) {
  VerifyOptions o;
  o.atRest = false;
  return verifyPath(fs, kPath, o).status.ok();
}

void walk(PageStore* s, const std::vector<std::uint8_t>& file) {
  StoreCursor c(*s);
  bool found = false;
  Status st = c.findNext("", &found);
  for (int steps = 0; st.ok() && found && steps < 200000; ++steps) st = c.next(&found);
  st = c.findPrevious(std::string(8, '\xff'), &found);
  for (int steps = 0; st.ok() && found && steps < 200000; ++steps) st = c.previous(&found);
  // Keys taken from the file's own bytes.
  for (std::size_t at = 0; at + 8 < file.size() && at < 4096; at += 509) {
    std::string key(reinterpret_cast<const char*>(file.data()) + at, 1 + file[at] % 8);
    s->findExact(key, &found);
    s->findNext(key, &found);
    s->findPrevious(key, &found);
  }
  s->endAccess();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> valid = buildValidFile();
  if (size == 0) return 0;
  std::vector<std::uint8_t> file;
  if (data[0] & 1) {
    file = valid;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      std::size_t at = (std::size_t(data[i]) << 8 | data[i + 1]) % file.size();
      file[at] = data[i + 2];
    }
  } else {
    file.assign(data + 1, data + size);
  }

  FaultFileSystem fs;
  fs.setContents(kPath, file);
  const bool validBefore = accepted(fs);

  PageStore* s = nullptr;
  if (PageStore::open(kPath, OpenMode(0x40), false, &s, &fs).ok()) {
    walk(s, file);
    s->discard();
  }

  if (PageStore::open(kPath, OpenMode(0x22), false, &s, &fs).ok()) {
    bool ok = s->insert("zz-fuzz-record", 7).ok();
    ok = s->remove(std::string("k100000")).ok() && ok;
    std::uint32_t n;
    ok = s->newNumber(&n).ok() && ok;
    ok = s->endAccess().ok() && ok;
    if (ok) walk(s, file);
    ok = s->close().ok() && ok;
    if (validBefore && ok && !accepted(fs)) __builtin_trap();  // a valid file was damaged
  }
  return 0;
}
