/*
 * Gives one reading of an INI file. Small files, and large ones without a current index, are read
 * whole into owned bytes. A large file whose index is current instead gets an anonymous mapping of
 * its size, which load fills on demand from a kept descriptor. findSection asks the index for a
 * section's range and loads only those bytes. Each load rechecks, under the journal guard, that
 * the file and its write count still match the opening.
 */
#include "config/file_view.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "config/ini_cache.h"
#include "config/ini_text.h"
#include "config/tail_patch.h"

namespace config::ini {

FileView::FileView(const std::string& path, bool sparse) : path_(path) {
  // Taken before any bytes are read, so the time given to indexFile precedes the read.
  const long long readAt = realtimeNow();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) < kPatchFilesFrom) {
    readWhole(false);  // a small file, or one that is no file: the reader says which
    return;
  }
  // Under the journal's shared lock no patch runs: the count, the status and what is read agree.
  const PatchReadGuard guard(path);
  if (guard.failed()) {
    status_ = ReadStatus::Failed;
    return;
  }
  const std::optional<std::uint64_t> writes = guard.writes();
  if (sparse) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &st) == 0 && hasCurrentIndex(path, st, writes)) {
      // Untouched pages of an anonymous mapping cost nothing: only what is loaded is read.
      void* room = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (room != MAP_FAILED) {
        mapped_ = static_cast<char*>(room);
        data_ = mapped_;
        size_ = static_cast<std::size_t>(st.st_size);
        opened_ = st;
        writes_ = writes;
        fd_ = fd;
        status_ = ReadStatus::Ok;
        return;
      }
    }
    if (fd >= 0) ::close(fd);
  }
  readWhole(true);
  // Only a whole read made under the guard is indexed, so later opens may read this file sparsely.
  if (status_ == ReadStatus::Ok) indexFile(path, opened_, readAt, data(), writes);
}

void FileView::readWhole(bool guarded) {
  status_ = readFileBytes(path_, small_, &opened_, guarded);
  data_ = small_.view().data();
  size_ = small_.view().size();
}

FileView::~FileView() {
  if (fd_ >= 0) ::close(fd_);
  if (mapped_) ::munmap(mapped_, size_);
}

bool FileView::findSection(std::string_view name, std::optional<SectionSpan>& span) {
  span.reset();
  if (!sparse()) {
    span = ini::findSection(data(), name);
    return true;
  }
  const IndexAnswer answer = lookupSection(path_, opened_, writes_, name);
  // An index that does not know the file means the view is stale and the caller falls back to a
  // whole read. A section the index knows to be absent returns true with no span.
  if (!answer.known) return false;
  if (!answer.place) return true;
  if (!load(answer.place->header, answer.place->end)) return false;
  span = SectionSpan{lineAt(data(), answer.place->header), answer.place->end};
  return true;
}

bool FileView::load(std::size_t begin, std::size_t end) {
  if (!sparse()) return true;
  if (end > size_) end = size_;
  if (begin >= end) return true;
  // The read is skipped only when one stretch wholly covers the range: with [0,100) and [100,200)
  // loaded, load(50,150) reads again.
  for (const auto& [from, to] : loaded_)
    if (from <= begin && end <= to) return true;
  const PatchReadGuard guard(path_);
  struct stat st;
  if (guard.failed() || ::fstat(fd_, &st) != 0 || !(identityOf(st) == identityOf(opened_)) || guard.writes() != writes_) return false;
  if (!readBytesAt(fd_, mapped_ + begin, end - begin, begin)) return false;
  loaded_.emplace_back(begin, end);
  return true;
}

}  // namespace config::ini
