// Section index: where each section of a large INI file begins, kept between transactions, so a
// transaction on a records file of a hundred thousand members finds a member's section (or learns
// that he has none) without reading the file.
//
// An index is used only while the file is provably the one indexed: the file's identity (device,
// inode, size, modification and change times) is the indexed one, and either the index was built
// from a read made after the file's stamp had aged past the clock step (the read cache's rule,
// ini_cache.h), or it was brought up to date by this process's own patch or replace and the
// file's journal still counts the writes it counted then (tail_patch.h: every patch and replace by our writers
// counts one). The case neither proves: a program other than ours rewriting the file in place to
// the very same size within the clock step of one of our writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace config::ini {

// A section's place: its header line's start, and where it ends (the next header line's start,
// or the end of the file).
struct SectionPlace {
  std::size_t header = 0;
  std::size_t end = 0;
};

struct IndexAnswer {
  bool known = false;                  // false: no proven index; read the file
  std::optional<SectionPlace> place;   // when known: the first section of the name, if any
};

// Whether the file opened with status `st`, whose journal counts `writes`, has an index that is
// provably current (one that is not is dropped).
bool hasCurrentIndex(const std::string& path, const struct stat& st, std::optional<std::uint64_t> writes);

// The section `name` (a stored name) of the file opened with status `st`; `writes` is what its
// journal counts now (nullopt: it has none).
IndexAnswer lookupSection(const std::string& path, const struct stat& st, std::optional<std::uint64_t> writes,
                          std::string_view name);

// Indexes a large file from its whole bytes, read at `readAt` (taken before the file was opened)
// from the file opened with status `st` while its journal counted `writes`.
void indexFile(const std::string& path, const struct stat& st, long long readAt, std::string_view data,
               std::optional<std::uint64_t> writes);

// After this process's patch of the file (`before` and `after` its status around the patch,
// `writes` the journal's count of it, `oldTail` replaced by `newTail` from `at`): the index
// follows the patch when it was current.
void noteOwnPatch(const std::string& path, const struct stat& before, const struct stat& after, std::uint64_t writes,
                  std::size_t at, std::string_view oldTail, std::string_view newTail);

// After this process's replace of the file (`before` its status when it was read, `newSize` the
// size written): the headers move by the edits' growth (`shifts`: where an edit began in the old
// bytes and how much longer it made them, in order), and the sections of `added`, written at
// `addedAt`, join them.
struct Shift {
  std::size_t at;
  long long growth;
};
void noteOwnReplace(const std::string& path, const struct stat& before, std::size_t newSize,
                    const std::vector<Shift>& shifts, std::string_view added, std::size_t addedAt);

void forgetIndex(const std::string& path);

}  // namespace config::ini
