#pragma once
// The file interface of the engine: every operating-system access of the page store goes through
// a FileSystem and the File objects it opens. PosixFileSystem is the real one; FaultFileSystem
// keeps files in memory and can fail or "crash" at a chosen write, for the crash tests.
//
// All calls return a Status (store_error.h): an operating-system failure keeps its errno in
// osError, with the engine's number of the same meaning or 90. No call throws.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/store_error.h"

namespace store {

// The open mode byte: low four bits the access, bits 4-6 the sharing.
enum Access : std::uint8_t { AccessRead = 0, AccessWrite = 1, AccessReadWrite = 2 };
enum Sharing : std::uint8_t {
  ShareCompatibility = 0x00,
  ShareDenyAll = 0x10,
  ShareDenyWrite = 0x20,
  ShareDenyRead = 0x30,
  ShareDenyNone = 0x40,
};

struct OpenMode {
  std::uint8_t byte = 0x22;

  constexpr OpenMode() = default;
  constexpr explicit OpenMode(std::uint8_t b) : byte(b) {}
  constexpr std::uint8_t access() const { return byte & 0x03; }
  constexpr std::uint8_t sharing() const { return byte & 0x70; }
  // Write-only access is treated as read and write: the engine must read its own pages.
  constexpr bool writes() const { return access() == AccessWrite || access() == AccessReadWrite; }
  // Sharing granted to other openers of the same file.
  constexpr bool othersMayRead() const {
    return sharing() == ShareCompatibility || sharing() == ShareDenyNone ||
           sharing() == ShareDenyWrite;
  }
  constexpr bool othersMayWrite() const {
    return sharing() == ShareCompatibility || sharing() == ShareDenyNone ||
           sharing() == ShareDenyRead;
  }
};

enum class LockKind : std::uint8_t {
  Shared,     // many holders; needs the file open for reading
  Exclusive,  // one holder; needs the file open for writing
};

// Base of the engine's byte-range locks: reader slots, writer byte, record holds lie at
// kLockBase + x. They are placed beyond any real data and are never read or written.
inline constexpr std::uint64_t kLockBase = 0x80000000ull;

// An open file. Not thread-safe; one process may hold several File objects on one path (each is
// its own open file description, so their locks conflict with each other like other processes').
class File {
public:
  virtual ~File() = default;

  // Reads up to n bytes at offset into buf; *got receives the number read (short at end of file).
  virtual Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
  // Writes n bytes at offset, extending the file if needed. A write that comes back short is
  // AccessDenied (5).
  virtual Status write(std::uint64_t offset, const void* buf, std::size_t n) = 0;
  // Makes every write so far durable.
  virtual Status sync() = 0;
  virtual Status truncate(std::uint64_t size) = 0;
  virtual Status size(std::uint64_t* out) = 0;

  // Takes a byte-range lock without waiting: AccessDenied (5) at once when another open file
  // holds a conflicting lock on any byte of the range. Locks of this File never conflict with
  // each other; taking a lock again over a range this File holds converts it.
  virtual Status tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) = 0;
  // Releases this File's locks on the range (bytes not held are ignored).
  virtual Status unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether another opener of the file may have it open for writing; true when it cannot tell.
  virtual bool othersMayWrite() { return true; }
};

class FileSystem {
public:
  virtual ~FileSystem() = default;

  // Opens path with the access and sharing of mode; with create, a missing file is created
  // (empty). Without create a missing file is FileNotFound (2), a missing folder PathNotFound (3).
  // Sharing: a conflicting sharing mode or access of another open file of the same path is
  // AccessDenied (5), as is an access the operating system refuses.
  // On success *out owns the open file; the sharing emulation lasts until it is destroyed.
  virtual Status open(const std::string& path, OpenMode mode, bool create,
                      std::unique_ptr<File>* out) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Copies the whole file from to to, replacing to when it exists.
  virtual Status copy(const std::string& from, const std::string& to) = 0;
  virtual bool exists(const std::string& path) = 0;
};

// A File that hands every call on to another. Wrappers that watch or change some calls (tests,
// benchmarks) derive from it and override only those.
class ForwardingFile : public File {
public:
  explicit ForwardingFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    return inner_->read(offset, buf, n, got);
  }
  Status write(std::uint64_t offset, const void* buf, std::size_t n) override {
    return inner_->write(offset, buf, n);
  }
  Status sync() override { return inner_->sync(); }
  Status truncate(std::uint64_t size) override { return inner_->truncate(size); }
  Status size(std::uint64_t* out) override { return inner_->size(out); }
  Status tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    return inner_->tryLock(offset, length, kind);
  }
  Status unlock(std::uint64_t offset, std::uint64_t length) override {
    return inner_->unlock(offset, length);
  }
  bool othersMayWrite() override { return inner_->othersMayWrite(); }

private:
  std::unique_ptr<File> inner_;
};

// A FileSystem that hands every call on to another, each file it opens wrapped by wrap(). The
// inner file system is only used once this object is built, so it may be a member of a class
// derived from it.
class ForwardingFileSystem : public FileSystem {
public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  Status open(const std::string& path, OpenMode mode, bool create,
              std::unique_ptr<File>* out) override {
    std::unique_ptr<File> file;
    Status st = inner_.open(path, mode, create, &file);
    if (st.ok()) *out = wrap(std::move(file));
    return st;
  }
  Status remove(const std::string& path) override { return inner_.remove(path); }
  Status copy(const std::string& from, const std::string& to) override {
    return inner_.copy(from, to);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }

protected:
  virtual std::unique_ptr<File> wrap(std::unique_ptr<File> file) = 0;

private:
  FileSystem& inner_;
};

// The operating system's files (one object for the process).
//
// Share modes are emulated with open-file-description locks (F_OFD_SETLK) on four bytes at
// kShareLockBase + 0..3, far beyond the engine's own locks (which end below 0x200000000):
//   +0 held shared while the opener reads      +2 held shared while the opener denies reading
//   +1 held shared while the opener writes     +3 held shared while the opener denies writing
// An opener first takes its own bytes, then asks (F_OFD_GETLK) whether another open file holds a
// byte that conflicts: its access against others' deny bytes, its deny against others' access.
// Two racing openers may both be refused, never both admitted.
inline constexpr std::uint64_t kShareLockBase = 0x4000000000000000ull;
FileSystem& posixFileSystem();

// In-memory files with fault injection, for tests. Counters run across all files of the object.
//
// Crash model: each file has a durable image (what survived the last sync) and pending changes
// (writes and truncations since). When the crash point is reached, the write that hits it is not
// done, the file system becomes "down" (every later call fails with EIO) and, at revive(), each
// file is reset to its durable image plus the prefix of pending changes chosen by the crash mode.
class FaultFileSystem : public FileSystem {
public:
  enum class CrashMode {
    LoseUnsynced,  // every change since the last sync is lost (power cut)
    KeepAll,       // every change issued survives (the process died, the system did not)
    KeepRandom,    // each pending change survives or not, independently (seeded), in order;
                   // a write is as many changes as the sectors (kSector bytes) it touches
  };
  static constexpr std::uint64_t kSector = 512;

  FaultFileSystem();
  ~FaultFileSystem() override;

  Status open(const std::string& path, OpenMode mode, bool create,
              std::unique_ptr<File>* out) override;
  Status remove(const std::string& path) override;
  Status copy(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override;

  // Direct access to a file's current bytes (creates it when missing).
  std::vector<std::uint8_t> contents(const std::string& path) const;
  void setContents(const std::string& path, std::vector<std::uint8_t> bytes);

  // Fault points count calls from 1 across the object's lifetime; 0 disables.
  void failWriteAt(std::uint64_t n, int err);  // the n-th write fails with errno err, doing nothing
  void shortWriteAt(std::uint64_t n);          // the n-th write stores half and reports 5
  void failSyncAt(std::uint64_t n, int err);   // the n-th sync fails with errno err
  void crashAtWrite(std::uint64_t n, CrashMode mode, std::uint32_t seed = 1);
  bool crashed() const { return down_; }
  // After a crash: applies the crash mode to every file and brings the file system back up.
  void revive();
  // Makes every pending change durable (as if synced), without counting a sync.
  void settle();

  std::uint64_t writes() const { return writeCount_; }
  std::uint64_t syncs() const { return syncCount_; }

  struct Node;  // one file's bytes and locks
  struct Change;

private:
  friend class FaultFile;
  Status beforeWrite(std::uint64_t* failure, bool* shortWrite);
  Status beforeSync();

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::uint64_t writeCount_ = 0;
  std::uint64_t syncCount_ = 0;
  std::uint64_t failWriteAt_ = 0;
  int failWriteErr_ = 0;
  std::uint64_t shortWriteAt_ = 0;
  std::uint64_t failSyncAt_ = 0;
  int failSyncErr_ = 0;
  std::uint64_t crashAt_ = 0;
  CrashMode crashMode_ = CrashMode::LoseUnsynced;
  std::uint32_t seed_ = 1;
  bool down_ = false;
};

}  // namespace store
