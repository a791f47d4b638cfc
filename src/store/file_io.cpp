/*
 * Provides two implementations of the same file interface. One works on real files through POSIX
 * calls and settles sharing between openers with locks on reserved bytes. The other keeps files in
 * memory and can make a chosen write or sync fail, or stop everything as a crash would. There each
 * file has a durable and a current image: writes change the current one and are noted as pending,
 * sync() makes them durable, and revive() decides after a crash which pending changes survive.
 */
#include "store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "store/store_error.h"

namespace store {

namespace {

// ---------------------------------------------------------------------------------------------
// POSIX files
// ---------------------------------------------------------------------------------------------

Status ofdLock(int fd, short type, std::uint64_t offset, std::uint64_t length) {
  // Open file description locks belong to the open file, not the process, so two openers in one
  // process also conflict. The request returns at once instead of waiting.
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  // The whole structure is cleared first because the system demands l_pid 0 for these lock
  // commands.
  fl.l_len = off_t(length);
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return Status::success();
  if (errno == EAGAIN || errno == EACCES) return Status::error(AccessDenied);  // held by another
  return Status::fromErrno(errno);
}

// True when another open file description holds a lock on the byte at offset.
bool otherHolds(int fd, std::uint64_t offset) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  // Probing with a write lock finds read locks too, which is needed because open() takes its share
  // bytes as read locks. Locks of this same description do not count.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(offset);
  fl.l_len = 1;
  fl.l_pid = 0;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: refuse rather than admit
  return fl.l_type != F_UNLCK;
}

// Owns the descriptor and closes it on destruction, which also releases its locks unless the
// description has been duplicated.
class PosixFile : public File {
public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // Repeats pread() until n bytes have come or the file ends. Reaching the end is a success with
  // *got below n, so callers must compare the count themselves.
  Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return Status::fromErrno(errno);
      }
      if (r == 0) break;
      done += std::size_t(r);
    }
    *got = done;
    return Status::success();
  }

  // Continues after partial writes. On an error, the bytes written by earlier rounds stay in the
  // file.
  Status write(std::uint64_t offset, const void* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r =
        ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Status::fromErrno(errno);
      }
      if (r == 0) return Status::error(AccessDenied);  // a short write
      done += std::size_t(r);
    }
    return Status::success();
  }

  Status sync() override {
    return ::fdatasync(fd_) == 0 ? Status::success() : Status::fromErrno(errno);
  }

  Status truncate(std::uint64_t size) override {
    return ::ftruncate(fd_, off_t(size)) == 0 ? Status::success() : Status::fromErrno(errno);
  }

  Status size(std::uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Status::fromErrno(errno);
    *out = std::uint64_t(st.st_size);
    return Status::success();
  }

  Status tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    return ofdLock(fd_, kind == LockKind::Shared ? F_RDLCK : F_WRLCK, offset, length);
  }

  Status unlock(std::uint64_t offset, std::uint64_t length) override {
    return ofdLock(fd_, F_UNLCK, offset, length);
  }

  // Every opener that writes holds its share byte for writing (see file_io.h).
  bool othersMayWrite() override { return otherHolds(fd_, kShareLockBase + 1); }

  int fd() const { return fd_; }

private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
public:
  // Opens the file, claims share bytes for what this opener does and forbids, then refuses if
  // another opener's bytes conflict. *out is set only on success.
  Status open(const std::string& path, OpenMode mode, bool create,
              std::unique_ptr<File>* out) override {
    if (path.empty()) return Status::error(InvalidFilename);
    // Never O_WRONLY: the read locks taken below need a descriptor that can read, even for an
    // opener that only writes.
    int flags = (mode.writes() ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
      // errno is saved because the directory check below may change it.
      int err = errno;
      // ENOENT alone does not tell a missing file from a missing directory, so the parent is
      // looked at to choose between FileNotFound and PathNotFound.
      if (err == ENOENT) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
          return Status{PathNotFound, CheckNone, err};
      }
      return Status::fromErrno(err);
    }
    struct stat st;
    // Directories, devices and pipes are refused; only regular files pass.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Status::error(AccessDenied);
    }
    // From here the object owns the descriptor, so each early return below closes it and drops the
    // share bytes already taken.
    auto file = std::make_unique<PosixFile>(fd);
    const bool reads = mode.access() != AccessWrite;
    const bool writes = mode.writes() && mode.access() != AccessRead;
    const bool denyRead = !mode.othersMayRead();
    const bool denyWrite = !mode.othersMayWrite();
    // Own bytes first, then look for conflicting bytes of other openers (see file_io.h).
    const bool mine[4] = {reads, writes, denyRead, denyWrite};
    // The bytes from kShareLockBase on mean: 0 reads, 1 writes, 2 denies reading, 3 denies
    // writing. Read locks let many openers hold the same byte.
    for (int i = 0; i < 4; ++i) {
      if (!mine[i]) continue;
      const Status e = ofdLock(fd, F_RDLCK, kShareLockBase + i, 1);
      if (!e.ok()) return e;
    }
    // An opener that writes is refused if another holds byte 3, and one that denies writing if
    // another holds byte 1. As each claims before it looks, two conflicting openers cannot both
    // miss each other; both may be refused.
    if ((reads && otherHolds(fd, kShareLockBase + 2)) ||
        (writes && otherHolds(fd, kShareLockBase + 3)) ||
        (denyRead && otherHolds(fd, kShareLockBase + 0)) ||
        (denyWrite && otherHolds(fd, kShareLockBase + 1)))
      return Status::error(AccessDenied);  // the file (and with it the locks) closes with `file`
    *out = std::move(file);
    return Status::success();
  }

  Status remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? Status::success() : Status::fromErrno(errno);
  }

  Status copy(const std::string& from, const std::string& to) override {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status::fromErrno(errno);
    // An existing target is emptied here, before anything has been read from the source.
    int outFd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) {
      const Status e = Status::fromErrno(errno);
      ::close(in);
      return e;
    }
    // These objects close both descriptors on every return below.
    PosixFile src(in), dst(outFd);
    std::vector<char> buf(1 << 16);
    std::uint64_t offset = 0;
    for (;;) {
      std::size_t got = 0;
      Status e = src.read(offset, buf.data(), buf.size(), &got);
      if (!e.ok()) return e;
      if (got == 0) break;
      e = dst.write(offset, buf.data(), got);
      if (!e.ok()) return e;
      offset += got;
    }
    // Success is reported only once the copied data has been synced.
    return dst.sync();
  }

  // Directories count as existing too, and a path that stat() cannot examine counts as missing.
  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

// ---------------------------------------------------------------------------------------------
// In-memory files with faults
// ---------------------------------------------------------------------------------------------

struct FaultFileSystem::Change {
  bool truncate = false;
  std::uint64_t offset = 0;  // write offset, or the new size of a truncation
  std::vector<std::uint8_t> data;
};

// The contents of one file, shared by its open handles. Applying pending to durable in order gives
// current.
struct FaultFileSystem::Node {
  struct Lock {
    // The address of the FaultFile that took the lock, used only to tell handles apart.
    const void* owner;
    std::uint64_t offset, length;
    LockKind kind;
  };
  std::vector<std::uint8_t> durable;
  std::vector<std::uint8_t> current;
  std::vector<Change> pending;
  std::vector<Lock> locks;

  static void apply(std::vector<std::uint8_t>* bytes, const Change& c) {
    if (c.truncate) {
      // Truncation to a larger size extends the file with zeros.
      bytes->resize(c.offset);
      return;
    }
    // A write beyond the end fills the gap with zeros.
    if (bytes->size() < c.offset + c.data.size()) bytes->resize(c.offset + c.data.size());
    std::memcpy(bytes->data() + c.offset, c.data.data(), c.data.size());
  }
};

// An open handle on a shared Node. Removing the path leaves the Node alive for handles still open,
// as unlink() does.
class FaultFile : public File {
public:
  FaultFile(FaultFileSystem* fs, std::shared_ptr<FaultFileSystem::Node> node)
    : fs_(fs), node_(std::move(node)) {}
  ~FaultFile() override { dropLocks(0, ~0ull); }

  Status read(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (fs_->down_) return Status::fromErrno(EIO);
    const auto& bytes = node_->current;
    if (offset >= bytes.size()) return Status::success();
    std::size_t k = std::min<std::uint64_t>(n, bytes.size() - offset);
    std::memcpy(buf, bytes.data() + offset, k);
    *got = k;
    return Status::success();
  }

  Status write(std::uint64_t offset, const void* buf, std::size_t n) override {
    std::uint64_t failure = 0;
    bool shortWrite = false;
    // An injected error or crash returns before anything is applied, so the failing write leaves
    // no trace.
    const Status e = fs_->beforeWrite(&failure, &shortWrite);
    if (!e.ok()) return e;
    // What a write leaves unsynced survives a crash or not sector by sector: a write of many
    // pages may be torn anywhere between them.
    const auto* p = static_cast<const std::uint8_t*>(buf);
    // A short write of 5 bytes applies the first 2 and then reports AccessDenied.
    const std::size_t length = shortWrite ? n / 2 : n;
    for (std::size_t done = 0; done < length;) {
      const std::uint64_t at = offset + done;
      // A write that begins 12 bytes before a sector boundary starts with a piece of at most 12
      // bytes; later pieces begin on boundaries.
      const std::size_t piece =
        std::min<std::uint64_t>(length - done, FaultFileSystem::kSector - at % FaultFileSystem::kSector);
      FaultFileSystem::Change c;
      c.offset = at;
      c.data.assign(p + done, p + done + piece);
      FaultFileSystem::Node::apply(&node_->current, c);
      node_->pending.push_back(std::move(c));
      done += piece;
    }
    return shortWrite ? Status::error(AccessDenied) : Status::success();
  }

  Status sync() override {
    const Status e = fs_->beforeSync();
    // A failed sync leaves the pending list as it was, so a later sync can still make those
    // changes durable.
    if (!e.ok()) return e;
    node_->durable = node_->current;
    node_->pending.clear();
    return Status::success();
  }

  // Stays pending until the next sync like a write, but does not advance the write counter.
  Status truncate(std::uint64_t size) override {
    if (fs_->down_) return Status::fromErrno(EIO);
    FaultFileSystem::Change c;
    c.truncate = true;
    c.offset = size;
    FaultFileSystem::Node::apply(&node_->current, c);
    node_->pending.push_back(std::move(c));
    return Status::success();
  }

  Status size(std::uint64_t* out) override {
    if (fs_->down_) return Status::fromErrno(EIO);
    *out = node_->current.size();
    return Status::success();
  }

  Status tryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    for (const auto& l : node_->locks) {
      // A handle never conflicts with itself, so it can change its own lock from shared to
      // exclusive.
      if (l.owner == this) continue;
      // Ranges are half-open: locks on [0, 10) and [10, 20) do not overlap.
      bool overlap = l.offset < offset + length && offset < l.offset + l.length;
      if (overlap && (kind == LockKind::Exclusive || l.kind == LockKind::Exclusive))
        return Status::error(AccessDenied);
    }
    // The old locks go only after the whole conflict check, so a refused request keeps what the
    // handle held.
    dropLocks(offset, length);
    node_->locks.push_back({this, offset, length, kind});
    return Status::success();
  }

  Status unlock(std::uint64_t offset, std::uint64_t length) override {
    dropLocks(offset, length);
    return Status::success();
  }

private:
  // Removes this file's locks inside [offset, offset + length), splitting partial overlaps.
  void dropLocks(std::uint64_t offset, std::uint64_t length) {
    // An end that would overflow is held at the largest value, as when a range of maximal length
    // starts above 0.
    std::uint64_t end = length > ~0ull - offset ? ~0ull : offset + length;
    std::vector<FaultFileSystem::Node::Lock> kept;
    for (const auto& l : node_->locks) {
      std::uint64_t lend = l.offset + l.length;
      if (l.owner != this || lend <= offset || l.offset >= end) {
        kept.push_back(l);
        continue;
      }
      // Unlocking [40, 60) inside a lock on [0, 100) leaves [0, 40) from this line and [60, 100)
      // from the next.
      if (l.offset < offset) kept.push_back({this, l.offset, offset - l.offset, l.kind});
      if (lend > end) kept.push_back({this, end, lend - end, l.kind});
    }
    node_->locks = std::move(kept);
  }

  FaultFileSystem* fs_;
  std::shared_ptr<FaultFileSystem::Node> node_;
};

FaultFileSystem::FaultFileSystem() = default;
FaultFileSystem::~FaultFileSystem() = default;

// The mode is ignored, so no sharing rules apply here. A created file enters the map at once and
// remains there, empty, after a crash that loses its writes.
Status FaultFileSystem::open(const std::string& path, OpenMode, bool create,
                             std::unique_ptr<File>* out) {
  if (down_) return Status::fromErrno(EIO);
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (!create) return Status::fromErrno(ENOENT);
    it = files_.emplace(path, std::make_shared<Node>()).first;
  }
  *out = std::make_unique<FaultFile>(this, it->second);
  return Status::success();
}

Status FaultFileSystem::remove(const std::string& path) {
  if (down_) return Status::fromErrno(EIO);
  return files_.erase(path) ? Status::success() : Status::fromErrno(ENOENT);
}

Status FaultFileSystem::copy(const std::string& from, const std::string& to) {
  if (down_) return Status::fromErrno(EIO);
  auto it = files_.find(from);
  if (it == files_.end()) return Status::fromErrno(ENOENT);
  // A new Node replaces the target, so handles open on the old target keep its old contents. The
  // copy counts as durable at once, including bytes not yet synced in the source.
  auto node = std::make_shared<Node>();
  node->durable = node->current = it->second->current;
  files_[to] = node;
  return Status::success();
}

bool FaultFileSystem::exists(const std::string& path) { return files_.count(path) != 0; }

// Gives the current image, unsynced writes included, and an empty vector for an unknown path.
std::vector<std::uint8_t> FaultFileSystem::contents(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::vector<std::uint8_t>{} : it->second->current;
}

void FaultFileSystem::setContents(const std::string& path, std::vector<std::uint8_t> bytes) {
  auto& node = files_[path];
  // An existing Node is kept, so handles already open see the new bytes.
  if (!node) node = std::make_shared<Node>();
  node->current = bytes;
  node->durable = std::move(bytes);
  node->pending.clear();
}

// The number is compared with a count of writes over all files, not per file; 0 switches the fault
// off.
void FaultFileSystem::failWriteAt(std::uint64_t n, int err) {
  failWriteAt_ = n;
  failWriteErr_ = err;
}
void FaultFileSystem::shortWriteAt(std::uint64_t n) { shortWriteAt_ = n; }
void FaultFileSystem::failSyncAt(std::uint64_t n, int err) {
  failSyncAt_ = n;
  failSyncErr_ = err;
}
// The mode and seed take effect only in revive(); the crash itself just stops the file system.
void FaultFileSystem::crashAtWrite(std::uint64_t n, CrashMode mode, std::uint32_t seed) {
  crashAt_ = n;
  crashMode_ = mode;
  seed_ = seed;
}

Status FaultFileSystem::beforeWrite(std::uint64_t* failure, bool* shortWrite) {
  if (down_) return Status::fromErrno(EIO);
  ++writeCount_;
  *failure = writeCount_;
  // The crash is tested first and wins over another fault set for the same write. Afterwards down_
  // makes reads, writes, syncs and opens fail with EIO until revive().
  if (crashAt_ != 0 && writeCount_ == crashAt_) {
    down_ = true;
    return Status::fromErrno(EIO);
  }
  if (failWriteAt_ != 0 && writeCount_ == failWriteAt_) return Status::fromErrno(failWriteErr_);
  if (shortWriteAt_ != 0 && writeCount_ == shortWriteAt_) *shortWrite = true;
  return Status::success();
}

Status FaultFileSystem::beforeSync() {
  if (down_) return Status::fromErrno(EIO);
  ++syncCount_;
  if (failSyncAt_ != 0 && syncCount_ == failSyncAt_) return Status::fromErrno(failSyncErr_);
  return Status::success();
}

// Brings the file system back after a crash: builds each file's durable image by the crash mode,
// then restarts from it.
void FaultFileSystem::revive() {
  // Seeding anew on each call lets the same seed and the same pending changes repeat a result.
  std::mt19937 rng(seed_);
  for (auto& [path, node] : files_) {
    switch (crashMode_) {
    case CrashMode::LoseUnsynced: break;
    case CrashMode::KeepAll:
      for (const Change& c : node->pending) Node::apply(&node->durable, c);
      break;
    case CrashMode::KeepRandom:
      // Each sector piece or truncation is kept or lost by its own draw, and those kept are
      // applied in their old order.
      for (const Change& c : node->pending)
        if (rng() & 1) Node::apply(&node->durable, c);
      break;
    }
    node->current = node->durable;
    node->pending.clear();
    // Locks do not outlive the crash, even if old handles still exist.
    node->locks.clear();
  }
  down_ = false;
  // Only the crash point is cleared; the write counter runs on, and the other faults stay set.
  crashAt_ = 0;
}

// Makes all current contents durable without calling beforeSync(), so no sync is counted and no
// sync fault is triggered.
void FaultFileSystem::settle() {
  for (auto& [path, node] : files_) {
    node->durable = node->current;
    node->pending.clear();
  }
}

}  // namespace store
