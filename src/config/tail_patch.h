// Tail patches: an edit that changes only the end of a large file (a records file gaining a
// member's section) is written in place, so that its cost follows the edit and not the file; a
// replace would copy and sync every byte of a file that may hold a hundred thousand members.
//
// A patch is as safe as a replace. Before the file is touched, an undo journal beside it,
// "." + name + ".journal", receives the file's identity, its old length and its old bytes from
// the first changed one to the end, and is synced; then the new tail is written and synced; then
// the journal is cleared. Whoever next uses the file and finds a record in the journal (a writer
// that died half-way, a power loss) puts the old bytes back first, so the file is the old one, as
// a replace that never reached its rename would have left it; a record torn while it was written
// is ignored (the file was not touched yet), a patch whose new tail is whole in the file is kept
// (its writer stopped after syncing it), and a record is only applied to the file it was made for
// (same inode and generation, same bytes before the patch, a size the patch could have left). A
// reader of a large file takes the journal's lock shared for the time of its read (making the
// journal at the first read) and a patch holds it exclusively, so no reader sees a tail half
// written. A replace of a file that has a journal first syncs the journal cleared, so no power
// loss can bring back a record of an older patch over the new file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace config::ini {

// Files at least this large, before and after the edit, are patched when the bytes from the
// first change to the end, old and new, are at most kMaxPatchBytes; others are replaced whole.
inline constexpr std::size_t kPatchFilesFrom = 256 * 1024;
inline constexpr std::size_t kMaxPatchBytes = 64 * 1024;

enum class PatchResult {
  Written,  // the new tail is in the file and synced
  Failed,   // a step failed; the file holds its old bytes (or its journal will put them back)
  NotTried  // the file is not the one that was read, or cannot be patched: replace it instead
};

// Writes `newTail` over the file from byte `at` to its end, where the file, as read with the
// status `read`, held `oldTail`.
PatchResult patchFileTail(const std::string& path, const struct stat& read, std::size_t at, std::string_view oldTail,
                          std::string_view newTail);

// For a reader of a file of at least kPatchFilesFrom bytes: holds the journal's lock shared
// (after putting back the old tail of a writer that died half-way) for its lifetime; nothing when
// the file has no journal.
class PatchReadGuard {
 public:
  explicit PatchReadGuard(const std::string& path);
  ~PatchReadGuard();
  PatchReadGuard(const PatchReadGuard&) = delete;
  PatchReadGuard& operator=(const PatchReadGuard&) = delete;

  // True when a writer's record could not be settled (the file cannot be written back): the
  // file may be half patched, and its readers fail.
  bool failed() const { return failed_; }

  // How many times our writers have patched or replaced the file since its journal was made;
  // nullopt when it has none. Counted before each write shows, so an unchanged count proves that
  // none of our writers has written the file in between.
  std::optional<std::uint64_t> writes() const;

 private:
  int fd_ = -1;
  bool failed_ = false;
};

// Before a file is replaced: its journal cleared on disk and the replace counted. `make`: a
// large file gets a journal when it has none, so that its writes are counted from now on. False
// when a record could not be cleared (the replace must not go ahead).
bool retireTailJournal(const std::string& path, bool make);

}  // namespace config::ini
