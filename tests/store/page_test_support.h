#pragma once
// Helpers shared by the page store tests: a model of the store's contents, scans, temporary
// folders and records shaped like the catalogue's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/file_io.h"
#include "store/page_image.h"
#include "store/page_store.h"
#include "store/verify.h"
#include "support/temp_folder.h"

namespace store::testing {

struct KeyLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return compareKeys(a, b) < 0;
  }
};
// key -> whole record (key then data)
using Model = std::map<std::string, std::string, KeyLess>;

inline std::string statusText(const Status& s) {
  return "code " + std::to_string(s.code) + " check " + std::to_string(s.check);
}

#define EXPECT_STORE_OK(expr)                                   \
  do {                                                          \
    ::store::Status st_ = (expr);                               \
    EXPECT_TRUE(st_.ok()) << ::store::testing::statusText(st_); \
  } while (0)
#define ASSERT_STORE_OK(expr)                                   \
  do {                                                          \
    ::store::Status st_ = (expr);                               \
    ASSERT_TRUE(st_.ok()) << ::store::testing::statusText(st_); \
  } while (0)

// Every record of the store in key order, the empty-key record left out, walked with a cursor.
inline Status scanAll(PageStore* s, Model* out) {
  out->clear();
  StoreCursor c(*s);
  bool found = false;
  Status st = c.findNext("", &found);
  std::string last;
  while (st.ok() && found) {
    if (!out->empty() && compareKeys(last, c.key()) >= 0) return Status::corrupt(CheckTreeOrder);
    last.assign(c.key());
    (*out)[std::string(c.key())] = std::string(c.record());
    st = c.next(&found);
  }
  return st;
}

// Same walk backwards from the end.
inline Status scanBackwards(PageStore* s, std::vector<std::string>* keys) {
  keys->clear();
  StoreCursor c(*s);
  bool found = false;
  Status st = c.findPrevious(std::string(16, '\xff'), &found);
  while (st.ok() && found) {
    keys->emplace_back(c.key());
    st = c.previous(&found);
  }
  return st;
}

inline void expectContents(PageStore* s, const Model& model) {
  Model got;
  Status st = scanAll(s, &got);
  ASSERT_TRUE(st.ok()) << statusText(st);
  ASSERT_EQ(got.size(), model.size());
  auto a = got.begin();
  for (auto b = model.begin(); b != model.end(); ++a, ++b) {
    ASSERT_EQ(a->first, b->first);
    ASSERT_EQ(a->second, b->second) << "record of key size " << b->first.size();
  }
}

// A key of a table number, a kind byte and a record number, as the tables lay them out.
inline std::string numberKey(std::uint32_t table, std::uint8_t kind, std::uint32_t n) {
  std::string k;
  for (int i = 3; i >= 0; --i) k.push_back(char(table >> (8 * i)));
  k.push_back(char(kind));
  for (int i = 3; i >= 0; --i) k.push_back(char(n >> (8 * i)));
  return k;
}

// A record like a catalogue entry: some text, then long runs of blanks.
inline std::string catalogueRecord(const std::string& key, std::size_t length, std::mt19937& rng) {
  std::string r = key;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ";
  while (r.size() < length) {
    std::size_t text = rng() % 40;
    for (std::size_t i = 0; i < text && r.size() < length; ++i) r.push_back(letters[rng() % 37]);
    std::size_t blanks = rng() % 600;
    for (std::size_t i = 0; i < blanks && r.size() < length; ++i) r.push_back(' ');
  }
  return r;
}

class TempDir {
public:
  TempDir() : path_(folder_.path().string()) {}
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

private:
  testsupport::TempFolder folder_{"reel_pages_"};  // made before path_ reads it
  std::string path_;
};

inline void expectVerified(FileSystem& fs, const std::string& path, bool atRest = true) {
  VerifyOptions o;
  o.atRest = atRest;
  VerifyReport r = verifyPath(fs, path, o);
  EXPECT_TRUE(r.status.ok()) << statusText(r.status) << ": " << r.message;
}

inline FileHeader headerOf(const std::vector<std::uint8_t>& bytes) {
  FileHeader h;
  if (bytes.size() >= kHeaderSize) FileHeader::decode(bytes.data(), &h);
  return h;
}

// A page of a file at rest, as found by walking the tree in key order.
// Bounds the page cache of every store for as long as it lives; the bound before comes back at
// its end.
class CacheBound {
public:
  explicit CacheBound(std::size_t bytes) : before_(PageStore::setCacheBytes(bytes)) {}
  ~CacheBound() { PageStore::setCacheBytes(before_); }
  CacheBound(const CacheBound&) = delete;
  CacheBound& operator=(const CacheBound&) = delete;

private:
  std::size_t before_;
};

struct PageInfo {
  std::uint32_t number = 0;
  int level = 0;
  int sizeClass = 0;
  std::vector<PageEntry> records;
  bool compressed = false;
};

inline std::vector<PageInfo> pagesOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<PageInfo> out;
  FileHeader h = headerOf(bytes);
  if (h.changeCounter == 0) return out;
  std::vector<std::uint32_t> stack{std::uint32_t(h.root)};
  while (!stack.empty()) {
    std::uint32_t n = stack.back();
    stack.pop_back();
    PageInfo p;
    p.number = n;
    p.sizeClass = h.classOf(n);
    std::uint64_t home = std::uint64_t(n) * 256 + 0x200;
    std::size_t size = std::size_t(p.sizeClass) * 256;
    if (p.sizeClass == 0 || home + size > bytes.size()) {
      ADD_FAILURE() << "page " << n << " not readable";
      return out;
    }
    PageImageInfo info;
    Status st =
      parseImage(bytes.data() + home, size, std::uint32_t(home), &p.level, &p.records, &info);
    if (!st.ok()) {
      ADD_FAILURE() << "page " << n << ": " << statusText(st);
      return out;
    }
    p.compressed = info.compressed;
    for (std::size_t i = p.records.size(); p.level > 0 && i-- > 0;)
      stack.push_back(std::uint32_t(p.records[i].child));
    out.push_back(std::move(p));
  }
  return out;
}

inline std::vector<PageInfo> leavesOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<PageInfo> leaves;
  for (auto& p : pagesOf(bytes))
    if (p.level == 0) leaves.push_back(std::move(p));
  return leaves;
}

inline std::size_t regionPages(const FileHeader& h, int c) {
  return (h.end[c] - h.start[c]) / std::size_t(c);
}

}  // namespace store::testing
