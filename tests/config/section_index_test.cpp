// Transactions on large files find sections through an index kept between them; whatever the
// index does, every transaction must read and write exactly what a whole read would.
#include "config/section_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "config/ini_file.h"
#include "config/ini_transaction.h"
#include "temp_folder.h"

using config::IniTransaction;

namespace {

// About 330 KB: member sections, one of them twice (the first wins), names in two letter cases.
std::string seedText() {
  std::string text = "; records\r\n";
  for (int i = 0; i < 10000; ++i) {
    text += (i % 7 == 0 ? "[M" : "[m") + std::to_string(i) + "]\r\njoined=20002\r\nup=none\r\n";
    if (i == 3000) text += "[m10]\r\njoined=duplicate\r\n";
  }
  return text;
}

}  // namespace

// The same random edits on two copies: one through the index, one read whole every time (its
// index forgotten before each transaction). Reads and bytes must agree after every step, also
// after the indexed file is changed behind the index's back by an outside writer.
TEST(SectionIndex, TransactionsAgreeWithWholeReads) {
  TempFolder dir;
  const std::string indexed = dir.file("indexed.ini"), whole = dir.file("whole.ini");
  putBytes(indexed, seedText());
  putBytes(whole, seedText());
  std::mt19937 random(20261213);
  const auto member = [&](int range) {
    const int n = static_cast<int>(random() % range);
    return (random() % 2 ? "m" : "M") + std::to_string(n);
  };
  for (int step = 0; step < 120; ++step) {
    SCOPED_TRACE(step);
    if (step % 40 == 39) {
      // Someone else rewrites the file in place: a section in front moves every other one.
      const std::string changed = "[front]\r\nk=" + std::to_string(step) + "\r\n" + fileBytes(whole);
      putBytes(indexed, changed);
      putBytes(whole, changed);
    }
    // Mostly newcomers (patches at the end), sometimes an earlier member (a replace).
    const std::string newcomer = "n" + std::to_string(step);
    const std::string earlier = member(10000 + step);
    const std::string probe = member(10100);
    const std::string value = std::to_string(random() % 1000);
    std::optional<std::string> readIndexed, readWhole;
    for (const std::string& path : {indexed, whole}) {
      if (path == whole) config::ini::forgetIndex(whole);
      IniTransaction t(path);
      (path == indexed ? readIndexed : readWhole) = t.find(probe, "joined");
      ASSERT_TRUE(t.write(newcomer, "joined", value));
      if (step % 5 == 0) {
        ASSERT_TRUE(t.write(earlier, "up", value));
      }
      if (step % 11 == 0) {
        ASSERT_TRUE(t.write("m10", "up", value));
      }
      ASSERT_TRUE(t.commit());
    }
    EXPECT_EQ(readIndexed, readWhole) << probe;
    config::ini::forgetIndex(whole);
    EXPECT_EQ(config::findIniValue(indexed, probe, "up"), config::findIniValue(whole, probe, "up")) << probe;
    ASSERT_EQ(fileBytes(indexed), fileBytes(whole));
  }
}
