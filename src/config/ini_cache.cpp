/*
 * Keeps copies of small files' bytes, keyed by path, and hands a copy back only while a fresh stat
 * shows the same identity. cachedFileBytes stats the path and serves a matching copy. Otherwise it
 * reads the file anew with readFileBytes and keeps the copy only when readAfterStampAged allows.
 * The map is process-wide, and each access to it holds cacheMutex.
 */
#include "config/ini_cache.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <sys/stat.h>

namespace config::ini {

namespace {

constexpr std::size_t kMaxCachedBytes = 1 << 20;
constexpr std::size_t kMaxCachedFiles = 64;
constexpr long long kNs = 1000000000LL;
constexpr long long kCoarseClockLagNs = 20000000LL;  // 20 ms: two ticks at the slowest kernel clock

long long nanos(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * kNs + t.tv_nsec; }

}  // namespace

FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

namespace {

// The coarsest clock step the stamp can come from (see the header).
long long stepOf(long long stamp) {
  long long sub = stamp % kNs;
  if (sub == 0) return 2 * kNs;
  long long step = 1;
  // Each trailing decimal zero widens the step tenfold: nanoseconds 123400000 reduce to 1234 with
  // step 100000.
  while (sub % 10 == 0) {
    sub /= 10;
    step *= 10;
  }
  return step;
}

}  // namespace

bool readAfterStampAged(const FileIdentity& id, long long readAt) {
  const long long stamp = id.ctime > id.mtime ? id.ctime : id.mtime;
  // The larger step of the two stamps counts. With a 10 ms step, the read must have started more
  // than 30 ms after the newer stamp.
  return readAt - stamp > std::max(stepOf(id.mtime), stepOf(id.ctime)) + kCoarseClockLagNs;
}

long long realtimeNow() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanos(now);
}

namespace {

struct Copy {
  FileIdentity identity;
  std::shared_ptr<const std::string> bytes;
};

std::mutex cacheMutex;
std::unordered_map<std::string, Copy>& copies() {
  static std::unordered_map<std::string, Copy> map;
  return map;
}

}  // namespace

std::shared_ptr<const std::string> cachedFileBytes(const std::string& path, ReadStatus& status,
                                                   std::size_t largeFrom, bool* large) {
  if (large) *large = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
    forgetFile(path);
    return nullptr;
  }
  if (large && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= largeFrom) {
    *large = true;
    status = ReadStatus::Ok;
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    const auto it = copies().find(path);
    // A replaced or rewritten file differs in inode, size or a stamp, so it is read again.
    if (it != copies().end() && it->second.identity == identityOf(st)) {
      status = ReadStatus::Ok;
      return it->second.bytes;
    }
  }

  // This time is taken before the read, so time spent reading cannot count toward the age.
  const long long readAt = realtimeNow();
  // The identity of what is read comes from the open file itself, taken before its bytes.
  auto bytes = std::make_shared<std::string>();
  struct stat opened;
  status = readFileBytes(path, *bytes, &opened);
  if (status != ReadStatus::Ok) {
    forgetFile(path);
    return nullptr;
  }
  const FileIdentity identity = identityOf(opened);
  std::lock_guard<std::mutex> lock(cacheMutex);
  // A file that grew or shrank between its fstat and the end of its read is returned but not kept.
  if (bytes->size() <= kMaxCachedBytes && static_cast<off_t>(bytes->size()) == opened.st_size &&
      readAfterStampAged(identity, readAt)) {
    // When the map holds 64 entries, it is emptied completely, even if this path already has an
    // entry.
    if (copies().size() >= kMaxCachedFiles) copies().clear();
    copies()[path] = Copy{identity, bytes};
  } else {
    // No older copy of this path outlives a read that may not be kept.
    copies().erase(path);
  }
  return bytes;
}

void forgetFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(cacheMutex);
  copies().erase(path);
}

}  // namespace config::ini
