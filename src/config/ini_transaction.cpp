#include "config/ini_transaction.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "config/file_view.h"
#include "config/ini_text.h"
#include "config/tail_patch.h"
#include "text/search.h"

namespace config {

using ini::Line;

namespace {

// A key of a touched section: a line of the file (which may be rewritten) or one added to it.
struct Key {
  std::string name;   // the spelling in the file, or as written for an added key
  std::string value;  // as it stands after '=' (reads drop the blanks around it)
  bool inFile = false;
  bool rewritten = false;
  Line line;  // of a key in the file
};

// A section read or edited in this transaction: one of the file (its first occurrence) or one
// added at the end.
struct Section {
  bool inFile = false;
  std::string name;  // the spelling of an added section
  Line anchor;       // in the file: its last key line, or its header; added keys go after it
  std::vector<Key> keys;

  Key* find(std::string_view key) {
    for (Key& k : keys)
      if (ini::sameName(k.name, key)) return &k;
    return nullptr;
  }
};

}  // namespace

struct IniTransaction::State {
  std::string path;
  std::unique_ptr<ini::FileView> view;
  std::string_view data;  // the file's bytes, in `view`
  // Sections looked at, by folded name; nullopt: not in the file and not added.
  std::map<std::string, std::optional<Section>> sections;
  std::vector<std::string> added;  // folded names of added sections, in order
  // Every write, as stored names and value, to apply again after a restart.
  std::vector<std::array<std::string, 3>> writes;

  void open(bool sparse) {
    view = std::make_unique<ini::FileView>(path, sparse);
    data = view->data();
  }

  // A sparse view gone stale (the file changed under a writer that does not hold the folder
  // lock): the file is read whole again and the writes so far applied to it; reads already
  // answered stay as they were, as with any writer racing without the lock.
  void restart() {
    open(false);
    sections.clear();
    added.clear();
    for (const auto& [section, key, value] : writes) apply(section, key, value);
  }

  // The section of that name, read from the file on first use; nullptr when there is none.
  Section* section(const std::string& name) {
    const std::string folded = text::asciiLower(name);
    auto it = sections.find(folded);
    if (it == sections.end()) {
      std::optional<Section> s;
      if (const auto span = find(name)) {
        s.emplace();
        s->inFile = true;
        s->anchor = span->header;
        ini::forEachKey(data, *span, [&](const ini::KeyLine& k) {
          s->anchor = k.line;
          s->keys.push_back(Key{std::string(k.parsed.name), std::string(k.parsed.value), true, false, k.line});
          return true;
        });
      }
      it = sections.emplace(folded, std::move(s)).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  std::optional<ini::SectionSpan> find(const std::string& name) {
    std::optional<ini::SectionSpan> span;
    if (!view->findSection(name, span)) {
      restart();
      view->findSection(name, span);
    }
    return span;
  }

  void apply(const std::string& sectionName, const std::string& keyName, std::string_view value) {
    Section* s = section(sectionName);
    if (!s) s = &addSection(sectionName);
    if (Key* k = s->find(keyName)) {
      k->value = ini::blankLineBreaks(value);
      k->rewritten = true;
    } else {
      s->keys.push_back(Key{keyName, ini::blankLineBreaks(value), false, false, Line{}});
    }
  }

  Section& addSection(const std::string& name) {
    const std::string folded = text::asciiLower(name);
    added.push_back(folded);
    std::optional<Section>& s = sections[folded];
    s.emplace();
    s->name = name;
    return *s;
  }

  static std::string keyLine(const Key& k) { return k.name + "=" + k.value + "\r\n"; }

  // The file's bytes with every edit, as the key-by-key writer would have left them: pieces of
  // the old bytes and the edited lines between them, pointing into `data` and `texts`. False when
  // nothing changed.
  struct Edited {
    std::vector<std::string> texts;
    std::vector<std::string_view> pieces;
    std::size_t firstChange = 0;  // the old bytes before it are unchanged
    std::vector<ini::Shift> shifts;  // each edit of the old bytes, in order
    std::string_view added;          // the sections added at the end
  };
  bool edited(Edited& out) const {
    struct Edit {
      std::size_t at, length;
      std::string text;
    };
    std::vector<Edit> edits;
    for (const auto& [folded, s] : sections) {
      if (!s || !s->inFile) continue;
      std::string addedKeys;
      for (const Key& k : s->keys) {
        if (!k.inFile) {
          addedKeys += keyLine(k);
        } else if (k.rewritten) {
          std::string line = keyLine(k);
          const std::string_view old = data.substr(k.line.begin, k.line.next - k.line.begin);
          if (line != old) edits.push_back(Edit{k.line.begin, old.size(), std::move(line)});
        }
      }
      if (addedKeys.empty()) continue;
      // The file's last line without a line break gets one before the first key after it; a
      // rewritten last key line has one already.
      bool anchorRewritten = false;
      for (const Key& k : s->keys)
        if (k.inFile && k.rewritten && k.line.begin == s->anchor.begin) anchorRewritten = true;
      if (s->anchor.next == s->anchor.end && !anchorRewritten) addedKeys.insert(0, "\r\n");
      edits.push_back(Edit{s->anchor.next, 0, std::move(addedKeys)});
    }
    if (edits.empty() && added.empty()) return false;
    // Keys added after a line come before a rewritten line that starts where that line ends.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
      return a.at != b.at ? a.at < b.at : a.length < b.length;
    });
    out.firstChange = edits.empty() ? data.size() : edits.front().at;
    out.texts.clear();
    out.texts.reserve(edits.size() + 1);
    out.pieces.clear();
    std::size_t pos = 0;
    const auto put = [&](std::string_view piece) {
      if (!piece.empty()) out.pieces.push_back(piece);
    };
    out.shifts.clear();
    out.added = {};
    for (Edit& e : edits) {
      out.shifts.push_back(ini::Shift{e.at, static_cast<long long>(e.text.size()) - static_cast<long long>(e.length)});
      put(data.substr(pos, e.at - pos));
      put(out.texts.emplace_back(std::move(e.text)));
      pos = e.at + e.length;
    }
    put(data.substr(pos));
    if (!added.empty()) {
      std::string tail;
      for (const std::string& folded : added) {
        const Section& s = *sections.at(folded);
        const char last = !tail.empty() ? tail.back() : out.pieces.empty() ? '\n' : out.pieces.back().back();
        if (last != '\n' && last != '\r') tail.append("\r\n");
        tail.append("[").append(s.name).append("]\r\n");
        for (const Key& k : s.keys) tail.append(keyLine(k));
      }
      out.added = out.texts.emplace_back(std::move(tail));
      put(out.added);
    }
    return true;
  }
};

IniTransaction::IniTransaction(std::string path) : state_(std::make_unique<State>()) {
  state_->path = std::move(path);
  state_->open(true);
}

IniTransaction::~IniTransaction() = default;

std::optional<std::string> IniTransaction::find(std::string_view section, std::string_view key) const {
  Section* s = state_->section(ini::storedName(section));
  if (!s) return std::nullopt;
  const Key* k = s->find(ini::storedName(key));
  if (!k) return std::nullopt;
  return ini::valueText(ini::trimBlanks(k->value));
}

std::string IniTransaction::read(std::string_view section, std::string_view key, std::string_view fallback) const {
  if (auto value = find(section, key)) return std::move(*value);
  return ini::fallbackText(fallback);
}

bool IniTransaction::write(std::string_view section, std::string_view key, std::string_view value) {
  std::string sectionName = ini::storedName(section);
  std::string keyName = ini::storedName(key);
  if (!ini::storableNames(sectionName, keyName)) return false;
  if (state_->view->status() == ini::ReadStatus::Failed) return false;
  state_->apply(sectionName, keyName, value);
  state_->writes.push_back({std::move(sectionName), std::move(keyName), std::string(value)});
  return true;
}

bool IniTransaction::commit(Sync sync) {
  State& st = *state_;
  // A sparse view loads what the edits need; should the file change meanwhile, the transaction
  // restarts on the whole file (once: a whole view never goes stale).
  for (;;) {
    if (st.view->status() == ini::ReadStatus::Failed) return false;
    const bool sparse = st.view->sparse();
    const std::size_t size = st.data.size();
    // Added sections look at the file's last byte.
    if (sparse && !st.view->load(size - 1, size)) {
      st.restart();
      continue;
    }
    State::Edited out;
    if (!st.edited(out)) return true;
    // A large file whose edits all lie near its end (a records file gaining a section) is
    // patched in place; any other is replaced whole.
    std::size_t newSize = 0;
    for (std::string_view piece : out.pieces) newSize += piece.size();
    const std::size_t oldTail = size - out.firstChange, newTail = newSize - out.firstChange;
    if (sync == Sync::Durable && st.view->status() == ini::ReadStatus::Ok && size >= ini::kPatchFilesFrom &&
        newSize >= ini::kPatchFilesFrom && oldTail <= ini::kMaxPatchBytes && newTail <= ini::kMaxPatchBytes) {
      if (sparse && !st.view->load(out.firstChange, size)) {
        st.restart();
        continue;
      }
      std::string tail;
      tail.reserve(newTail);
      std::size_t skip = out.firstChange;
      for (std::string_view piece : out.pieces) {
        const std::size_t cut = std::min(skip, piece.size());
        skip -= cut;
        tail.append(piece.substr(cut));
      }
      const ini::PatchResult result =
          ini::patchFileTail(st.path, st.view->opened(), out.firstChange, st.data.substr(out.firstChange), tail);
      if (result != ini::PatchResult::NotTried) return result == ini::PatchResult::Written;
    }
    if (sparse && !st.view->load(0, size)) {
      st.restart();
      continue;
    }
    const bool written = writeFilePieces(st.path, out.pieces, sync);
    if (written && size >= ini::kPatchFilesFrom)
      ini::noteOwnReplace(st.path, st.view->opened(), newSize, out.shifts, out.added, newSize - out.added.size());
    return written;
  }
}

}  // namespace config
