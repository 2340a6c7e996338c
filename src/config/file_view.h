// FileView: the bytes of an INI file as one transaction sees them. A small file, or a large one
// whose section index cannot be proven current (section_index.h), is read whole when the view
// opens (and a large one is indexed then). A large file with a proven index is read only where
// the transaction looks: the sections it touches and the tail it patches, so its cost follows the
// edit and not the file. data() always spans the whole file with the file's offsets; in a sparse
// view only the loaded parts hold its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "config/ini_text.h"
#include "config/section_index.h"

namespace config::ini {

class FileView {
 public:
  // `sparse`: false to read the file whole whatever its size.
  FileView(const std::string& path, bool sparse);
  ~FileView();
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  ReadStatus status() const { return status_; }
  const struct stat& opened() const { return opened_; }  // the file as it was opened
  std::string_view data() const { return {data_, size_}; }
  bool sparse() const { return fd_ >= 0; }

  // The first section of the name (a stored name): in a sparse view through the index, its bytes
  // loaded; else by a search of the bytes. False when a sparse view has gone stale (the file
  // changed under a writer that does not hold the records' folder lock): read it whole instead.
  bool findSection(std::string_view name, std::optional<SectionSpan>& span);
  // Makes [begin, end) of data() hold the file's bytes. False when the file is no longer the one
  // opened (another writer, not holding the records' folder lock, changed it): the view is stale.
  bool load(std::size_t begin, std::size_t end);

 private:
  // The whole file into small_; `guarded`: the caller holds the journal's lock.
  void readWhole(bool guarded);

  std::string path_;
  ReadStatus status_ = ReadStatus::Missing;
  struct stat opened_ {};
  std::optional<std::uint64_t> writes_;  // the journal's count when opened
  FileBytes small_;                      // the bytes of a file read whole
  char* mapped_ = nullptr;               // a sparse view's bytes: an anonymous mapping of the file's size
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;  // a sparse view's file, open for loading
  std::vector<std::pair<std::size_t, std::size_t>> loaded_;  // the stretches loaded so far
};

}  // namespace config::ini
