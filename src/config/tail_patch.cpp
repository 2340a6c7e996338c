#include "config/tail_patch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "config/ini_cache.h"
#include "config/ini_text.h"
#include "config/section_index.h"
#include "config/write_steps.h"

namespace config::ini {

namespace {

constexpr char kMagic[8] = {'I', 'R', 'T', 'A', 'I', 'L', '1', '\n'};

// The journal: the count of writes (8 bytes), then the record: this head, then the old tail.
// Numbers in the machine's own order: the journal never leaves the machine that wrote it.
constexpr std::size_t kRecordAt = sizeof(std::uint64_t);
struct RecordHead {
  char magic[8];
  std::uint64_t dev, ino, oldSize, at, tailSize, sum;
};

std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h;
}

std::uint64_t recordSum(const RecordHead& head, std::string_view tail) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const std::uint64_t fields[] = {head.dev, head.ino, head.oldSize, head.at, head.tailSize};
  h = fnv1a(h, fields, sizeof fields);
  return fnv1a(h, tail.data(), tail.size());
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

// The file's journal, made when missing; -1 when it cannot be had.
int openJournal(const std::string& path) {
  const std::string jpath = journalPath(path);
  int fd = ::open(jpath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(jpath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? ::open(jpath.c_str(), O_RDWR | O_CLOEXEC) : -1;
  // The journal's name must be on disk before any patch relies on it.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir || ::fsync(dir.get()) != 0) {
    ::unlink(jpath.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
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

// Cleared: the magic overwritten. A clear after a patch is not synced (should it be lost, the
// record would put back the old tail of a completed patch: the file is still whole, the old one);
// the clears that must hold are synced.
bool clearRecord(int journal, bool sync) {
  static const char zeros[sizeof kMagic] = {};
  return pwriteAll(journal, std::string_view(zeros, sizeof zeros), kRecordAt) && (!sync || ::fdatasync(journal) == 0);
}

// Puts the old tail back: the file as it was before the patch began.
bool restoreTail(int file, std::size_t at, std::string_view oldTail) {
  return pwriteAll(file, oldTail, at) && ::ftruncate(file, static_cast<off_t>(at + oldTail.size())) == 0 &&
         ::fdatasync(file) == 0;
}

// With the journal locked exclusively: the record of a writer that died half-way undone and
// cleared. False when a record stays (its file could not be written back).
bool recoverLocked(int journal, const std::string& path) {
  RecordHead head;
  if (!readBytesAt(journal, reinterpret_cast<char*>(&head), sizeof head, kRecordAt) ||
      std::memcmp(head.magic, kMagic, sizeof kMagic) != 0)
    return true;
  std::string tail;
  bool whole = head.tailSize <= kMaxPatchBytes && head.at + head.tailSize == head.oldSize;
  if (whole) {
    tail.resize(head.tailSize);
    whole = readBytesAt(journal, tail.data(), tail.size(), kRecordAt + sizeof head) && recordSum(head, tail) == head.sum;
  }
  // A torn record was being written when its writer stopped: the file was not touched yet.
  if (whole) {
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st;
    // Another file in its place (replaced since) owes nothing to the record.
    if (file && ::fstat(file.get(), &st) == 0 && st.st_dev == head.dev && st.st_ino == head.ino &&
        static_cast<std::uint64_t>(st.st_size) >= head.at) {
      countWrite(journal);
      if (!restoreTail(file.get(), head.at, tail)) return false;
      forgetFile(path);
    } else if (!file && errno != ENOENT) {
      return false;
    }
  }
  return clearRecord(journal, true);
}

}  // namespace

PatchResult patchFileTail(const std::string& path, const struct stat& read, std::size_t at, std::string_view oldTail,
                          std::string_view newTail) {
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode)) return PatchResult::NotTried;
  Fd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!file) return PatchResult::NotTried;

  Fd journal(openJournal(path));
  if (!journal) return PatchResult::NotTried;
  lockFile(journal.get(), LOCK_EX);
  if (!recoverLocked(journal.get(), path)) return PatchResult::Failed;

  struct stat now;
  if (::fstat(file.get(), &now) != 0 || !sameFile(now, read)) return PatchResult::NotTried;
  const std::size_t slash = path.rfind('/');
  sweepStaleTemporaries(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));

  RecordHead head;
  std::memcpy(head.magic, kMagic, sizeof kMagic);
  head.dev = now.st_dev;
  head.ino = now.st_ino;
  head.oldSize = static_cast<std::uint64_t>(now.st_size);
  head.at = at;
  head.tailSize = oldTail.size();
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
      ::fdatasync(file.get()) != 0 || injectedFault(WriteStep::ClearJournal, path)) {
    // Undone at once; should that fail too, the record stays and the next user of the file undoes it.
    result = PatchResult::Failed;
    if (restoreTail(file.get(), at, oldTail)) clearRecord(journal.get(), true);
  } else if (!clearRecord(journal.get(), false)) {
    // A record left in place would undo this patch at the next use: undo it now instead.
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

void makeTailJournal(const std::string& path) {
  const int fd = openJournal(path);
  if (fd >= 0) ::close(fd);
}

PatchReadGuard::PatchReadGuard(const std::string& path) {
  const std::string jpath = journalPath(path);
  fd_ = ::open(jpath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) fd_ = ::open(jpath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  lockFile(fd_, LOCK_SH);
  char magic[sizeof kMagic];
  if (readBytesAt(fd_, magic, sizeof magic, kRecordAt) && std::memcmp(magic, kMagic, sizeof kMagic) == 0) {
    // A writer died half-way: its old tail goes back before anyone reads the file.
    lockFile(fd_, LOCK_UN);
    lockFile(fd_, LOCK_EX);
    recoverLocked(fd_, path);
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

void retireTailJournal(const std::string& path, bool make) {
  Fd journal(make ? openJournal(path) : ::open(journalPath(path).c_str(), O_RDWR | O_CLOEXEC));
  if (!journal) return;
  lockFile(journal.get(), LOCK_EX);
  // A record still there is of a patch that is being replaced over now: it owes nothing.
  countWrite(journal.get());
  clearRecord(journal.get(), true);
}

}  // namespace config::ini
