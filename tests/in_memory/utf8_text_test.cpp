// --utf8-text on the in-memory host: the split writes the sources' text
// (the preface's too) in UTF-8, the list file and the names as they are,
// and --bind --utf8-text turns it back, so that the round trip with it on
// both is byte for byte over every byte value; what code page 437 lacks is
// refused, naming the file, line and column.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/bind.h"
#include "split/driver.h"
#include "support/bind_run.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/rules/unicode_text.h"
#include "textio/run/failure_report.h"

namespace {

using Files = std::map<std::string, std::string>;

using testing_support::Bound;

// The bind, --utf8-text or not; a list in tab-separated rows.
Bound bindInMemory(fake::MemoryFiles& files, const std::string& out,
                   const std::vector<std::string>& sources, bool utf8Text, bool list = false) {
  Bound bound = testing_support::bindInMemory(files, out, sources, false, list,
                                              split::ListForm::kTsv, {false, utf8Text});
  EXPECT_EQ(bound.signal, 0);
  return bound;
}

split::SplitOptions splitOptions(bool utf8Text) {
  split::SplitOptions options;
  options.wholeSources = true;
  options.originalNames = true;
  options.utf8Text = utf8Text;
  return options;
}

std::string inUtf8(const std::string& bytes) {
  std::string utf8;
  for (char c : bytes) utf8 += textio::utf8TextCharacter(static_cast<unsigned char>(c));
  return utf8;
}

// A line of any bytes but those that end lines or that the bind refuses
// (CR, LF, NUL, Ctrl-Z); one in four holds every one of them.
std::string lineOf(std::mt19937& random) {
  std::string line;
  bool all = random() % 4 == 0;
  for (int n = all ? 256 : static_cast<int>(random() % 60); n-- > 0;) {
    auto c = static_cast<char>(all ? n : static_cast<int>(random() % 256));
    if (c != '\r' && c != '\n' && c != '\0' && c != '\x1A') line += c;
  }
  return line;
}

// Over sources of every byte value: the split with --utf8-text writes each
// source's text as UTF-8, byte for byte what the rule makes of it, with the
// list file as the split without it writes it, and -l agreeing; --bind
// --utf8-text of its list file gives the bound file back byte for byte.
TEST(Utf8Text, TheRoundTripWithItOnBothIsByteForByte) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    fake::MemoryFiles files;
    std::vector<std::string> given;
    Files sources;
    std::size_t count = 1 + random() % 4;
    for (std::size_t i = 0; i <= count; ++i) {
      // A name with a byte of 80h and above: the list keeps it as it is.
      std::string name = i == 0 ? "PREFACE" : (i == 1 ? "\x82S" : "S") + std::to_string(i) + ".PRG";
      if (i == 0 && random() % 2 == 0) continue;
      std::vector<std::string> lines;
      for (std::size_t n = random() % 12; n-- > 0;) lines.push_back(lineOf(random));
      sources[name] = testing_support::joinLines(lines);
      files.plant("in/" + name, sources[name]);
      given.push_back("in/" + name);
    }
    ASSERT_EQ(bindInMemory(files, "B.PRG", given, false).status, 0) << seed;
    const std::string bound = files.files["B.PRG"];
    fake::MemoryFiles plain;
    plain.plant("B.PRG", bound);
    fake::ScriptedTerminal terminal;
    ASSERT_EQ(fake::runInMemory(plain, terminal, "B.PRG", splitOptions(false)).status, 0);

    fake::MemoryFiles split;
    split.plant("B.PRG", bound);
    EXPECT_EQ(testing_support::listingDisagreement(split, {"B.PRG"}, splitOptions(true)), "")
        << seed;
    split::SplitOptions options = splitOptions(true);
    options.directory = "src";
    ASSERT_EQ(fake::runInMemory(split, terminal, "B.PRG", options).status, 0) << seed;
    split.here.clear();
    for (const auto& [name, bytes] : sources)
      EXPECT_EQ(split.files["src/" + name], inUtf8(bytes)) << seed << " " << name;
    EXPECT_EQ(split.files["src/QUILLMAR.LST"], plain.files["QUILLMAR.LST"]) << seed;

    // -l counts the bytes in code page 437, as the bind writes them.
    Bound listed = bindInMemory(split, "N.PRG", {"src/QUILLMAR.LST"}, true, true);
    std::string row = "new\t" + std::to_string(testing_support::linesAsRead(bound, false)) + "\t" +
                      std::to_string(bound.size()) + "\tN.PRG\t\n";
    EXPECT_TRUE(listed.shown.ends_with(row)) << seed << ": " << listed.shown << row;
    Bound back = bindInMemory(split, "N.PRG", {"src/QUILLMAR.LST"}, true);
    ASSERT_EQ(back.status, 0) << seed << testing::PrintToString(back.said);
    EXPECT_EQ(split.files["N.PRG"], bound) << seed;
  }
}

// What --bind --utf8-text refuses, with nothing written: a character code
// page 437 lacks, bytes that are no UTF-8 (a source still in code page 437),
// and what the split could not give back, at its line in the text.
TEST(Utf8Text, TheBindRefusesWhatCodePage437LacksNamingTheFileLineAndColumn) {
  const struct {
    std::string bytes;
    std::string said;
  } cases[] = {
      {"ok\r\nx€y\r\n",
       "quillmar: A.PRG:2:2: U+20AC, a character code page 437 lacks: nothing written"},
      {"é\r\n╔═╗\r\n\xC9\xCD\r\n",
       "quillmar: A.PRG:3:1: byte C9h, which starts no UTF-8 character there: nothing written"},
      {"ÄÖ\r\nend\xE2\x95",
       "quillmar: A.PRG:2:4: byte E2h, which starts no UTF-8 character "
       "there: nothing written"},
      {std::string("ü\r\na\0b\r\n", 8),
       "quillmar: A.PRG:2: a NUL, which the split drops: nothing written"},
  };
  for (const auto& c : cases) {
    fake::MemoryFiles files;
    files.plant("Z.PRG", "z\r\n");
    files.plant("A.PRG", c.bytes);
    Files before = files.files;
    Bound bound = bindInMemory(files, "B.PRG", {"Z.PRG", "A.PRG"}, true);
    EXPECT_EQ(bound.status, split::kRefusedStatus) << c.said;
    EXPECT_EQ(bound.said, std::vector<std::string>{c.said});
    EXPECT_EQ(files.files, before) << c.said;
  }
  // The bytes by hand: é is 82h, the box's corners C9h and BBh, ═ CDh.
  fake::MemoryFiles files;
  files.plant("A.PRG", "é╔═╗\r\n");
  ASSERT_EQ(bindInMemory(files, "B.PRG", {"A.PRG"}, true).status, 0);
  EXPECT_TRUE(files.files["B.PRG"].ends_with("PROCEDURE A\r\n\x82\xC9\xCD\xBB\r\n"));
}

}  // namespace
