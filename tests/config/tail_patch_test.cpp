// Large files edited near their end are patched in place under an undo journal: the bytes are
// those a whole replace writes, and a writer that fails or dies at any step leaves the old file.
#include "config/tail_patch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "config/ini_file.h"
#include "config/ini_transaction.h"
#include "temp_folder.h"

using config::IniTransaction;
using config::Sync;
using config::WriteStep;

namespace {

// A records file of about 400 KB: sections of a member each, the last one "[m9999]".
std::string recordsText(bool finalLineBreak = true) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "[m" + std::to_string(i) + "]\r\njoined=20002\r\nup=none\r\n";
  if (!finalLineBreak) text.resize(text.size() - 2);
  return text;
}

ino_t inodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string journalOf(const TempFolder& dir, const std::string& name) { return dir.file("." + name + ".journal"); }

struct FaultGuard {
  explicit FaultGuard(std::function<int(WriteStep, const std::string&)> f) { config::setWriteFault(std::move(f)); }
  ~FaultGuard() { config::setWriteFault({}); }
};

// The edits of one case, applied by a transaction.
using Edits = std::function<void(IniTransaction&)>;

// A writer of `edits` that is killed (its process ends at once) when it reaches `step`.
void writerKilledAt(WriteStep step, const std::string& path, const Edits& edits) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    config::setWriteFault([&](WriteStep reached, const std::string&) {
      if (reached == step) ::_exit(0);
      return 0;
    });
    IniTransaction t(path);
    edits(t);
    t.commit();
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer did not reach the step";
}

}  // namespace

// Each case gives the same bytes as a whole replace (an unsynced commit always replaces); the
// edits near the end keep the file's inode (patched), the others replace it.
TEST(TailPatch, WritesTheBytesAReplaceWrites) {
  const std::string bigValue(70 * 1024, 'v');
  const struct {
    const char* name;
    bool finalLineBreak;
    Edits edits;
    bool patched;
  } cases[] = {
      {"new member section", true, [](IniTransaction& t) { t.write("m10000", "joined", "20002"); t.write("m10000", "up", "none"); }, true},
      {"new section, file without final line break", false, [](IniTransaction& t) { t.write("m10000", "joined", "1"); }, true},
      {"key added to the last section", true, [](IniTransaction& t) { t.write("m9999", "count", "1"); }, true},
      {"last section's key rewritten longer", true, [](IniTransaction& t) { t.write("m9999", "up", "a much longer value"); }, true},
      {"last section's key rewritten shorter", true, [](IniTransaction& t) { t.write("m9999", "joined", "1"); }, true},
      {"key added after a last line without line break", false, [](IniTransaction& t) { t.write("m9999", "k", "v"); }, true},
      {"last section and a new one", true, [](IniTransaction& t) { t.write("m9998", "up", "x"); t.write("new", "k", "v"); }, true},
      {"a member in the middle", true, [](IniTransaction& t) { t.write("m5000", "up", "30003"); t.write("m10000", "up", "m5000"); }, false},
      {"a tail longer than a patch", true, [&](IniTransaction& t) { t.write("m10000", "big", bigValue); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string patched = dir.file("a.ini"), replaced = dir.file("b.ini");
    putBytes(patched, recordsText(c.finalLineBreak));
    putBytes(replaced, recordsText(c.finalLineBreak));
    const ino_t before = inodeOf(patched);
    {
      IniTransaction t(patched);
      c.edits(t);
      ASSERT_TRUE(t.commit());
    }
    {
      IniTransaction t(replaced);
      c.edits(t);
      ASSERT_TRUE(t.commit(Sync::Unsynced));
    }
    EXPECT_TRUE(fileBytes(patched) == fileBytes(replaced));
    EXPECT_EQ(inodeOf(patched) == before, c.patched);
  }
}

// A failed step (full disk, I/O error) fails the commit and leaves the old bytes and a journal
// that the next patch can use.
TEST(TailPatch, AFailedStepLeavesTheOldFile) {
  for (WriteStep failing : {WriteStep::Journal, WriteStep::Write, WriteStep::Sync, WriteStep::ClearJournal}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TempFolder dir;
    const std::string path = dir.file("r.ini");
    const std::string old = recordsText();
    putBytes(path, old);
    {
      FaultGuard fault([&](WriteStep step, const std::string&) { return step == failing ? ENOSPC : 0; });
      IniTransaction t(path);
      t.write("m10000", "joined", "20002");
      EXPECT_FALSE(t.commit());
    }
    EXPECT_TRUE(fileBytes(path) == old);
    EXPECT_EQ(config::readIniValue(path, "m10000", "joined", "none"), "none");
    IniTransaction t(path);
    t.write("m10000", "joined", "20002");
    EXPECT_TRUE(t.commit());
    EXPECT_EQ(config::readIniValue(path, "m10000", "joined"), "20002");
  }
}

// A writer killed before each step (its process ends there): the next reader finds the old file
// while the new tail was not all written, the new one once it was, never a mix; the next writer
// builds on what it finds.
TEST(TailPatch, AWriterKilledAtAnyStepLeavesTheOldOrTheNewFile) {
  const std::string old = recordsText();
  const std::string patched = old.substr(0, old.size() - std::string("none\r\n").size()) +
                              "written by a writer that dies\r\n[m10000]\r\njoined=20002\r\n";
  const struct {
    WriteStep dying;
    bool newFile;
  } cases[] = {{WriteStep::Journal, false}, {WriteStep::Write, false}, {WriteStep::Sync, true}, {WriteStep::ClearJournal, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dying));
    TempFolder dir;
    const std::string path = dir.file("r.ini");
    putBytes(path, old);
    writerKilledAt(c.dying, path, [](IniTransaction& t) {
      t.write("m10000", "joined", "20002");
      t.write("m9999", "up", "written by a writer that dies");
    });
    EXPECT_EQ(config::readIniValue(path, "m9999", "up"), c.newFile ? "written by a writer that dies" : "none");
    EXPECT_TRUE(fileBytes(path) == (c.newFile ? patched : old));
    IniTransaction t(path);
    t.write("m10001", "joined", "20002");
    EXPECT_TRUE(t.commit());
    EXPECT_TRUE(fileBytes(path) == (c.newFile ? patched : old) + "[m10001]\r\njoined=20002\r\n");
  }
}

// A record is applied only to the file it was made for: a torn record is ignored; neither a file
// written anew in its place (which may get the freed inode number) nor one copied over it in place
// gets the old tail.
TEST(TailPatch, ARecordNeverHarmsAnotherFile) {
  TempFolder dir;
  const std::string path = dir.file("r.ini"), journal = journalOf(dir, "r.ini");
  const std::string old = recordsText();
  const auto liveRecord = [&] {
    putBytes(path, old);
    // Killed after its record, before its new tail: the journal holds a whole record.
    writerKilledAt(WriteStep::Write, path, [](IniTransaction& t) { t.write("m9999", "up", "x"); });
    return fileBytes(journal);
  };

  std::string torn = liveRecord();
  torn[torn.size() - 1] ^= 1;
  putBytes(journal, torn);
  putBytes(path, old + "[later]\r\nk=v\r\n");  // the tail the record would put back is gone
  EXPECT_EQ(config::readIniValue(path, "later", "k"), "v");

  // Removed and written anew, then the record back (a power loss that lost its clear).
  const std::string record = liveRecord();
  const std::string other = old + "[other]\r\nk=v\r\n";
  std::filesystem::remove(path);
  ASSERT_TRUE(config::writeWholeFile(path, other));
  putBytes(journal, record);
  EXPECT_EQ(config::readIniValue(path, "other", "k"), "v");
  EXPECT_TRUE(fileBytes(path) == other);

  // Copied over in place (same inode): other bytes before the patch.
  putBytes(journal, liveRecord());
  std::string copy = old;
  copy.replace(copy.size() - 200, 6, "[copy]");
  putBytes(path, copy);
  config::readIniValue(path, "copy", "k");
  EXPECT_TRUE(fileBytes(path) == copy);
}

// A record that cannot be settled (here: the file may not be written past 1000 bytes) makes
// the file's readers fail instead of hanging or reading a half-restored file.
TEST(TailPatch, AnUnsettledRecordFailsReadsWithoutHanging) {
  TempFolder dir;
  const std::string path = dir.file("r.ini");
  putBytes(path, recordsText());
  // A writer killed after its record: settling it writes the old tail back, past the limit below.
  writerKilledAt(WriteStep::Write, path, [](IniTransaction& t) { t.write("m9999", "up", ""); });
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);  // a hang ends the child with SIGALRM
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool failed = config::readIniValue(path, "m9999", "joined", "fallback") == "fallback" &&
                        config::readIniSections(path).empty();
    ::_exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  // With room again the record is settled and the file reads.
  EXPECT_EQ(config::readIniValue(path, "m9999", "joined"), "20002");
}

// Readers of a file being patched see it before or after a patch, never in between.
TEST(TailPatch, ReadersNeverSeeAHalfWrittenTail) {
  TempFolder dir;
  const std::string path = dir.file("r.ini");
  putBytes(path, recordsText());
  const std::string value(30 * 1024, 'x');  // a tail of several pages
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, cut{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string bytes = config::readWholeFile(path);
      ++reads;
      if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) ++cut;
      const std::size_t last = bytes.rfind("\r\nk=");
      if (last != std::string::npos && bytes.size() - last != value.size() + 6) ++cut;
    }
  });
  for (int i = 0; i < 40; ++i) {
    IniTransaction t(path);
    t.write("n" + std::to_string(i), "k", value);
    ASSERT_TRUE(t.commit());
  }
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(cut.load(), 0);
}
