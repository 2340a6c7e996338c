#include "config/tail_patch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <unordered_set>

#include "config/ini_cache.h"
#include "config/ini_text.h"
#include "config/section_index.h"
#include "config/write_steps.h"

namespace config::ini {

namespace {

constexpr char kMagic[8] = {'I', 'R', 'T', 'A', 'I', 'L', '2', '\n'};
constexpr std::size_t kPrefixBytes = 4096;

// The journal: the count of writes (8 bytes), then the record: this head, then the old tail.
// Numbers in the machine's own order: the journal never leaves the machine that wrote it. Besides
// the old tail, the record names the file three ways (device and inode, the inode's generation
// where the file system has one, a sum of the bytes before the patch) and the new tail by its
// size and sum, so that a record is only ever applied to the file it was made for, and a patch
// that completed is kept.
constexpr std::size_t kRecordAt = sizeof(std::uint64_t);
struct RecordHead {
  char magic[8];
  std::uint64_t dev, ino, generation, oldSize, newSize, at, tailSize, prefixSum, newSum, sum;
};

constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ULL;
std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}
std::uint64_t sumOf(std::string_view bytes) { return fnv1a(kFnvStart, bytes.data(), bytes.size()); }

std::uint64_t recordSum(const RecordHead& head, std::string_view tail) {
  const std::uint64_t fields[] = {head.dev,    head.ino,      head.generation, head.oldSize, head.newSize,
                                  head.at,     head.tailSize, head.prefixSum,  head.newSum};
  return fnv1a(fnv1a(kFnvStart, fields, sizeof fields), tail.data(), tail.size());
}

std::string journalPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".journal";
}

bool pwriteAll(int fd, std::string_view bytes, std::size_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
  }
  return true;
}

void lockFile(int fd, int how) {
  while (::flock(fd, how) != 0 && errno == EINTR) {
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The inode's generation, which changes when a freed inode number is given to a new file; 0 where
// the file system keeps none.
std::uint64_t generationOf(int fd) {
  int generation = 0;
  return ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 ? static_cast<unsigned>(generation) : 0;
}

// The journal's name must be on disk before any patch relies on it: its folder is synced once per
// process, also when another process made the journal a moment ago.
bool journalNameOnDisk(const std::string& jpath) {
  static std::mutex mutex;
  static std::unordered_set<std::string> synced;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (synced.count(jpath)) return true;
  }
  const std::size_t slash = jpath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : jpath.substr(0, slash + 1);
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir || ::fsync(dir.get()) != 0) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (synced.size() > 4096) synced.clear();
  synced.insert(jpath);
  return true;
}

// The file's journal, made when missing; -1 when it cannot be had.
int openJournal(const std::string& path) {
  const std::string jpath = journalPath(path);
  int fd = ::open(jpath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(jpath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) fd = ::open(jpath.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd >= 0 && !journalNameOnDisk(jpath)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::uint64_t writesCounted(int journal) {
  std::uint64_t count = 0;
  return readBytesAt(journal, reinterpret_cast<char*>(&count), sizeof count, 0) ? count : 0;
}

// One more write of the file by one of our writers, counted before it can be seen. Not synced:
// the counts only matter to processes that live through it.
std::uint64_t countWrite(int journal) {
  const std::uint64_t count = writesCounted(journal) + 1;
  pwriteAll(journal, std::string_view(reinterpret_cast<const char*>(&count), sizeof count), 0);
  return count;
}

// Cleared: the magic overwritten. A clear after a patch is not synced: should a power loss bring
// the record back, the file holds the whole new tail it names, and the patch is kept.
bool clearRecord(int journal, bool sync) {
  static const char zeros[sizeof kMagic] = {};
  return pwriteAll(journal, std::string_view(zeros, sizeof zeros), kRecordAt) && (!sync || ::fdatasync(journal) == 0);
}

// Puts the old tail back: the file as it was before the patch began.
bool restoreTail(int file, std::size_t at, std::string_view oldTail) {
  return pwriteAll(file, oldTail, at) && ::ftruncate(file, static_cast<off_t>(at + oldTail.size())) == 0 &&
         ::fdatasync(file) == 0;
}

// The sum of `size` bytes of the file at `at`; nullopt when they cannot all be read.
std::optional<std::uint64_t> sumAt(int file, std::size_t at, std::size_t size) {
  std::string bytes(size, '\0');
  if (!readBytesAt(file, bytes.data(), size, at)) return std::nullopt;
  return sumOf(bytes);
}

std::size_t prefixStart(std::size_t at) { return at > kPrefixBytes ? at - kPrefixBytes : 0; }

// With the journal locked exclusively: the record of a writer that stopped half-way settled and
// cleared. A patch whose new tail is whole in the file is kept; one that is not is undone, but
// only in the very file it was made for. False when the record stays (the file could not be
// written back).
bool recoverLocked(int journal, const std::string& path) {
  RecordHead head;
  if (!readBytesAt(journal, reinterpret_cast<char*>(&head), sizeof head, kRecordAt) ||
      std::memcmp(head.magic, kMagic, sizeof kMagic) != 0)
    return true;
  std::string tail;
  bool whole = head.tailSize <= kMaxPatchBytes && head.at + head.tailSize == head.oldSize &&
               head.newSize >= head.at && head.newSize - head.at <= kMaxPatchBytes;
  if (whole) {
    tail.resize(head.tailSize);
    whole = readBytesAt(journal, tail.data(), tail.size(), kRecordAt + sizeof head) && recordSum(head, tail) == head.sum;
  }
  // A torn record was being written when its writer stopped: the file was not touched yet.
  if (whole) {
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!file && errno != ENOENT) return false;
    struct stat st;
    if (file && ::fstat(file.get(), &st) == 0 && st.st_dev == head.dev && st.st_ino == head.ino &&
        (head.generation == 0 || generationOf(file.get()) == head.generation)) {
      const auto size = static_cast<std::uint64_t>(st.st_size);
      const bool complete = size == head.newSize && sumAt(file.get(), head.at, head.newSize - head.at) == head.newSum;
      // A file of a size the patch could not have left, or with other bytes before it, is
      // another file now (copied over this one, say): it owes nothing to the record.
      const bool ours = size >= std::min(head.oldSize, head.newSize) && size <= std::max(head.oldSize, head.newSize) &&
                        sumAt(file.get(), prefixStart(head.at), head.at - prefixStart(head.at)) == head.prefixSum;
      if (!complete && ours) {
        countWrite(journal);
        if (!restoreTail(file.get(), head.at, tail)) return false;
        forgetFile(path);
        forgetIndex(path);
      }
    }
  }
  return clearRecord(journal, true);
}

}  // namespace

PatchResult patchFileTail(const std::string& path, const struct stat& read, std::size_t at, std::string_view oldTail,
                          std::string_view newTail) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode)) return PatchResult::NotTried;
  Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!file) return PatchResult::NotTried;

  Fd journal(openJournal(path));
  if (!journal) return PatchResult::NotTried;
  lockFile(journal.get(), LOCK_EX);
  if (!recoverLocked(journal.get(), path)) return PatchResult::Failed;

  struct stat now;
  if (::fstat(file.get(), &now) != 0 || !(identityOf(now) == identityOf(read))) return PatchResult::NotTried;
  const std::optional<std::uint64_t> prefixSum = sumAt(file.get(), prefixStart(at), at - prefixStart(at));
  if (!prefixSum) return PatchResult::NotTried;
  const std::size_t slash = path.rfind('/');
  sweepStaleTemporaries(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));

  RecordHead head;
  std::memcpy(head.magic, kMagic, sizeof kMagic);
  head.dev = now.st_dev;
  head.ino = now.st_ino;
  head.generation = generationOf(file.get());
  head.oldSize = static_cast<std::uint64_t>(now.st_size);
  head.newSize = at + newTail.size();
  head.at = at;
  head.tailSize = oldTail.size();
  head.prefixSum = *prefixSum;
  head.newSum = sumOf(newTail);
  head.sum = recordSum(head, oldTail);
  std::string record(reinterpret_cast<const char*>(&head), sizeof head);
  record.append(oldTail);
  if (injectedFault(WriteStep::Journal, path) || !pwriteAll(journal.get(), record, kRecordAt) ||
      ::fdatasync(journal.get()) != 0) {
    clearRecord(journal.get(), true);
    return PatchResult::Failed;
  }

  const std::uint64_t writes = countWrite(journal.get());
  PatchResult result = PatchResult::Written;
  if (injectedFault(WriteStep::Write, path) || !pwriteAll(file.get(), newTail, at) ||
      ::ftruncate(file.get(), static_cast<off_t>(at + newTail.size())) != 0 || injectedFault(WriteStep::Sync, path) ||
      ::fdatasync(file.get()) != 0 || injectedFault(WriteStep::ClearJournal, path) ||
      !clearRecord(journal.get(), false)) {
    // Undone at once; should that fail too, the record stays and the next user of the file undoes it.
    result = PatchResult::Failed;
    if (restoreTail(file.get(), at, oldTail)) clearRecord(journal.get(), true);
  }
  forgetFile(path);
  struct stat after;
  if (result == PatchResult::Written && ::fstat(file.get(), &after) == 0) {
    noteOwnPatch(path, now, after, writes, at, oldTail, newTail);
  } else {
    forgetIndex(path);
  }
  return result;
}

PatchReadGuard::PatchReadGuard(const std::string& path) {
  // A large file gets its journal at its first read, so that no patch can begin unseen by a
  // reader that found none; a folder that takes no new file is read without one.
  fd_ = openJournal(path);
  if (fd_ < 0) fd_ = ::open(journalPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  lockFile(fd_, LOCK_SH);
  char magic[sizeof kMagic];
  if (readBytesAt(fd_, magic, sizeof magic, kRecordAt) && std::memcmp(magic, kMagic, sizeof kMagic) == 0) {
    // A writer stopped half-way: its record is settled before anyone reads the file.
    lockFile(fd_, LOCK_UN);
    lockFile(fd_, LOCK_EX);
    failed_ = !recoverLocked(fd_, path);
    lockFile(fd_, LOCK_SH);
  }
}

std::optional<std::uint64_t> PatchReadGuard::writes() const {
  if (fd_ < 0) return std::nullopt;
  return writesCounted(fd_);
}

PatchReadGuard::~PatchReadGuard() {
  if (fd_ >= 0) ::close(fd_);
}

bool retireTailJournal(const std::string& path, bool make) {
  Fd journal(make ? openJournal(path) : ::open(journalPath(path).c_str(), O_RDWR | O_CLOEXEC));
  if (!journal) return !make || errno == ENOENT || errno == EACCES || errno == EROFS;
  lockFile(journal.get(), LOCK_EX);
  // A record still there is of a patch that is being replaced over now: it owes nothing.
  countWrite(journal.get());
  return clearRecord(journal.get(), true);
}

}  // namespace config::ini
