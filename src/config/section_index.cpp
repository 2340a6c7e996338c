#include "config/section_index.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "config/ini_cache.h"
#include "config/ini_text.h"
#include "config/tail_patch.h"
#include "text/search.h"

namespace config::ini {

namespace {

// Bounded by sections, not files: a hundred thousand members take about 8.4 MB.
constexpr std::size_t kMaxIndexedSections = 1000000;

struct Index {
  FileIdentity identity;
  bool provenByAge = false;
  std::optional<std::uint64_t> provenWrites;
  std::vector<std::size_t> headers;                    // every header line's start, in file order
  std::unordered_map<std::string, std::size_t> first;  // folded name -> its first header's position

  void add(std::string_view bytes, std::size_t base) {
    std::vector<HeaderLine> lines;
    listSectionHeaders(bytes, 0, lines);
    for (const HeaderLine& h : lines) {
      first.try_emplace(text::asciiLower(h.name), headers.size());
      headers.push_back(base + h.begin);
    }
  }
  // Drops the headers at or after `at`, whose bytes from `at` on were `oldTail`.
  void cut(std::size_t at, std::string_view oldTail) {
    std::vector<HeaderLine> lines;
    listSectionHeaders(oldTail, 0, lines);
    std::size_t keep = headers.size();
    while (keep > 0 && headers[keep - 1] >= at) --keep;
    for (const HeaderLine& h : lines) {
      const auto it = first.find(text::asciiLower(h.name));
      if (it != first.end() && it->second >= keep) first.erase(it);
    }
    headers.resize(keep);
  }
};

std::mutex indexMutex;
std::unordered_map<std::string, Index>& indexes() {
  static std::unordered_map<std::string, Index> map;
  return map;
}
std::size_t indexedSections = 0;

void drop(std::unordered_map<std::string, Index>::iterator it) {
  indexedSections -= it->second.headers.size();
  indexes().erase(it);
}

bool current(const Index& index, const struct stat& st, std::optional<std::uint64_t> writes) {
  if (!(index.identity == identityOf(st))) return false;
  return index.provenByAge || (index.provenWrites && writes && *index.provenWrites == *writes);
}

// The file's index while it is current; a stale one is dropped. With indexMutex held.
const Index* currentIndex(const std::string& path, const struct stat& st, std::optional<std::uint64_t> writes) {
  const auto it = indexes().find(path);
  if (it == indexes().end()) return nullptr;
  if (!current(it->second, st, writes)) {
    drop(it);
    return nullptr;
  }
  return &it->second;
}

}  // namespace

bool hasCurrentIndex(const std::string& path, const struct stat& st, std::optional<std::uint64_t> writes) {
  std::lock_guard<std::mutex> lock(indexMutex);
  return currentIndex(path, st, writes) != nullptr;
}

IndexAnswer lookupSection(const std::string& path, const struct stat& st, std::optional<std::uint64_t> writes,
                          std::string_view name) {
  std::lock_guard<std::mutex> lock(indexMutex);
  const Index* current = currentIndex(path, st, writes);
  if (!current) return {};
  const Index& index = *current;
  const auto size = static_cast<std::size_t>(st.st_size);
  IndexAnswer answer;
  answer.known = true;
  const auto found = index.first.find(text::asciiLower(name));
  if (found != index.first.end()) {
    const std::size_t next = found->second + 1;
    answer.place = SectionPlace{index.headers[found->second], next < index.headers.size() ? index.headers[next] : size};
  }
  return answer;
}

void indexFile(const std::string& path, const struct stat& st, long long readAt, std::string_view data,
               std::optional<std::uint64_t> writes) {
  if (data.size() != static_cast<std::size_t>(st.st_size)) return;
  Index index;
  index.identity = identityOf(st);
  index.provenByAge = readAfterStampAged(index.identity, readAt);
  index.provenWrites = writes;
  if (!index.provenByAge && !writes) return;  // nothing could ever prove it current
  index.add(data, 0);
  std::lock_guard<std::mutex> lock(indexMutex);
  if (const auto it = indexes().find(path); it != indexes().end()) drop(it);
  if (indexedSections + index.headers.size() > kMaxIndexedSections) {
    indexes().clear();
    indexedSections = 0;
  }
  indexedSections += index.headers.size();
  indexes().emplace(path, std::move(index));
}

void noteOwnPatch(const std::string& path, const struct stat& before, const struct stat& after, std::uint64_t writes,
                  std::size_t at, std::string_view oldTail, std::string_view newTail) {
  std::lock_guard<std::mutex> lock(indexMutex);
  const auto it = indexes().find(path);
  if (it == indexes().end()) return;
  // Current just before the patch: the count then was one less.
  if (!current(it->second, before, writes - 1)) {
    drop(it);
    return;
  }
  Index& index = it->second;
  indexedSections -= index.headers.size();
  index.cut(at, oldTail);
  index.add(newTail, at);
  indexedSections += index.headers.size();
  index.identity = identityOf(after);
  index.provenByAge = false;
  index.provenWrites = writes;
}

void noteOwnReplace(const std::string& path, const struct stat& before, std::size_t newSize,
                    const std::vector<Shift>& shifts, std::string_view added, std::size_t addedAt) {
  // The count and the file now: our replace counted one write before its rename, so one more than
  // the index knew means no other writer of ours has come between.
  const PatchReadGuard guard(path);
  const std::optional<std::uint64_t> writes = guard.writes();
  struct stat now;
  const bool seen = writes && ::stat(path.c_str(), &now) == 0 && static_cast<std::size_t>(now.st_size) == newSize;
  std::lock_guard<std::mutex> lock(indexMutex);
  const auto it = indexes().find(path);
  if (it == indexes().end()) return;
  if (!seen || !current(it->second, before, *writes - 1)) {
    drop(it);
    return;
  }
  Index& index = it->second;
  long long growth = 0;
  std::size_t next = 0;
  for (std::size_t& header : index.headers) {
    // An edit that starts where a header starts is keys added before it: the header moves too.
    while (next < shifts.size() && shifts[next].at <= header) growth += shifts[next++].growth;
    header = static_cast<std::size_t>(static_cast<long long>(header) + growth);
  }
  indexedSections -= index.headers.size();
  index.add(added, addedAt);
  indexedSections += index.headers.size();
  index.identity = identityOf(now);
  index.provenByAge = false;
  index.provenWrites = writes;
}

void forgetIndex(const std::string& path) {
  std::lock_guard<std::mutex> lock(indexMutex);
  if (const auto it = indexes().find(path); it != indexes().end()) drop(it);
}

}  // namespace config::ini
