// Bound files as users have them, on the in-memory host: under --lf every
// line comes back with the end it had; the hints of what the reading met;
// and the list's lines, which with those left out are the lines read.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/listing.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/run/run_end.h"

using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

using Files = std::map<std::string, std::string>;

std::string stars() { return std::string(60, '*'); }

// A bound file of lines with every kind of end, and what each output must
// hold: its lines with the ends they had.
struct Generated {
  std::string bound;
  Files outputs;  // PREFACE and the procedure files
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random(seed) {}
  // A line with an end of any kind, but for a CR that an empty line's LF
  // would join into CR LF; `last` may end with none.
  std::string line(const std::string& text, bool last = false) {
    std::vector<std::string> ends = {"\r\n", "\n", "\r"};
    if (last) ends.push_back("");
    std::string end = ends[random() % ends.size()];
    if (end == "\n" && text.empty() && lastEnd == "\r") end = "\r\n";
    lastEnd = end;
    return text + end;
  }
  std::string text() {
    std::string words[] = {"x = 1", "", "  RETURN", "PRIVATE a", "\x80\xff", "* note", "P"};
    return words[random() % std::size(words)];
  }
  Generated bound(int procedures, bool originalNames) {
    Generated made;
    std::string preface;
    for (unsigned n = random() % 4; n-- > 0;) preface += line(text());
    made.outputs["PREFACE"] = preface;
    made.bound = preface;
    for (int p = 1; p <= procedures; ++p) {
      std::string name = "P" + std::to_string(p);
      std::string heading = "h" + std::to_string(p) + ".prg";
      std::string block;  // line by line: each end depends on the one before
      for (const std::string& text : {std::string(), std::string(), stars(), "*    " + heading,
                                      stars(), std::string(), "PROCEDURE " + name})
        block += line(text);
      std::string body;
      for (unsigned n = random() % 5; n-- > 0;) body += line(text(), p == procedures && n == 0);
      made.bound += block + body;
      made.outputs[originalNames ? heading : name] = body;
    }
    return made;
  }

 private:
  std::mt19937 random;
  std::string lastEnd;
};

// Each output holds its lines with the ends they had, byte for byte, the
// block's lines and the procedure lines left out as without --lf; under -o
// too, whose heading is read without its end.
TEST(LineEnds, UnderLfEveryLineComesBackWithTheEndItHad) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Generator generator(seed);
    bool originalNames = seed % 2 == 0;
    Generated made = generator.bound(1 + static_cast<int>(seed % 5), originalNames);
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", made.bound);
    split::SplitOptions options;
    options.lfEnds = true;
    options.originalNames = originalNames;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    ASSERT_EQ(outcome.status, 0) << "seed " << seed;
    for (const auto& [name, bytes] : made.outputs)
      ASSERT_EQ(files.files[name], bytes) << name << ", seed " << seed;
    // The list file keeps its CR LF.
    EXPECT_TRUE(files.files["QUILLMAR.LST"].ends_with("\r\n")) << "seed " << seed;
    EXPECT_EQ(files.files["QUILLMAR.LST"].find_first_of('\n'),
              files.files["QUILLMAR.LST"].find("\r\n") + 1);
  }
}

// Whole sources and several bound files take it too.
TEST(LineEnds, LfWithWholeSourcesAndSeveralFiles) {
  std::string block = "\n\n" + stars() + "\n*    A.PRG\n" + stars() + "\n\n";
  std::string first = "pre\n" + block + "PROCEDURE A\na\nPROCEDURE Own()\nreturn\n";
  std::string second = "p2\r\n" + block + "PROCEDURE B\nb\r\nend";
  MemoryFiles files;
  ScriptedTerminal terminal;
  files.plant("ONE.PRG", first);
  files.plant("TWO.PRG", second);
  split::SplitOptions options;
  options.lfEnds = true;
  options.wholeSources = true;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"ONE.PRG", "TWO.PRG"}, options);
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(files.files["ONE/PREFACE"], "pre\n");
  EXPECT_EQ(files.files["ONE/A"], "a\nPROCEDURE Own()\nreturn\n");
  EXPECT_EQ(files.files["TWO/PREFACE"], "p2\r\n");
  EXPECT_EQ(files.files["TWO/B"], "b\r\nend");
}

// One line each on standard error, after the run, with its status as it
// was: a file of LF lines read without --lf, a file with no PROCEDURE line,
// a Ctrl-Z before the file's end; beside the hint of PROCEDURE lines
// without a block.
TEST(LineEnds, HintsOfWhatTheReadingMet) {
  const std::string lf =
      "quillmar: TEST.PRG: its lines end in LF alone, with no CR LF in what "
      "was read; --lf reads them as lines";
  const std::string none =
      "quillmar: TEST.PRG: no line starts with \"PROCEDURE \": everything "
      "is in PREFACE; is this a bound file?";
  auto ctrlZ = [](const char* at) {
    return std::string("quillmar: TEST.PRG: a Ctrl-Z (1Ah) at byte ") + at +
           " ended the reading; the bytes after it were not split";
  };
  std::string bound = testing_support::bindProcedures({"pre"}, {{"A", {"a"}}});
  std::string lfBound = "pre\n\n\n" + stars() + "\n*    A.PRG\n" + stars() + "\n\nPROCEDURE A\na\n";
  std::string longLf;
  while (longLf.size() <= 32766) longLf += "a line of a file with LF ends\n";
  const struct {
    const char* what;
    std::string bound;
    bool lfEnds;
    int status;
    std::vector<std::string> hints;
  } cases[] = {
      {"a bound file", bound, false, 0, {}},
      {"LF lines: one line, no PROCEDURE line to speak of", lfBound, false, 0, {lf}},
      {"LF lines under --lf", lfBound, true, 0, {}},
      {"LF lines past the longest line: error 5", longLf, false, 255, {lf}},
      {"LF lines and one CR LF", "a\nb\r\nc\n", false, 0, {none}},
      {"no PROCEDURE line", "a\r\nb\r\n", false, 0, {none}},
      {"no PROCEDURE line under --lf", "a\nb\n", true, 0, {none}},
      {"PROCEDURE not at a line's start", "a PROCEDURE B\r\n", false, 0, {none}},
      {"an empty file", "", false, 0, {none}},
      {"a Ctrl-Z before the end",
       bound + "\x1a" + "rest\r\n",
       false,
       0,
       {ctrlZ((std::to_string(bound.size() + 1) + " of " + std::to_string(bound.size() + 7))
                  .c_str())}},
      {"a Ctrl-Z in a line, no PROCEDURE line before it",
       "ab\x1a"
       "cd",
       true,
       0,
       {none, ctrlZ("3 of 5")}},
      {"a Ctrl-Z as the last byte", bound + "\x1a", false, 0, {}},
      {"the hint of PROCEDURE lines without a block comes last",
       "x\r\nPROCEDURE A\r\n\x1a\r\n",
       false,
       0,
       {ctrlZ("17 of 19"),
        "quillmar: TEST.PRG: 1 PROCEDURE line has no separator block ahead, the first on line 2; "
        "--whole-sources keeps it in its source"}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", c.bound);
    split::SplitOptions options;
    options.lfEnds = c.lfEnds;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.ended.hints, c.hints) << c.what;
  }
}

// "Total: F files, L lines, B bytes, from R lines read; O left out": the
// lines written and left out are the lines read, whatever the line ends,
// NULs and Ctrl-Zs, with --lf and without.
TEST(LineEnds, LinesWrittenAndLeftOutAreTheLinesRead) {
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  const std::string block = "\r\n\r\n" + stars() + "\r\n*    X.PRG\r\n" + stars() + "\r\n\r\n";
  const std::string pieces[] = {
      "a line", "\r\n", "\n", "\r", std::string(1, '\0'), "PROCEDURE B", block + "PROCEDURE A\r\n",
      "\x1a"};
  std::mt19937 random(4505);
  for (int round = 0; round < 400; ++round) {
    std::string bound;
    for (unsigned n = random() % 60; n-- > 0;) {
      std::size_t kinds = std::size(pieces) - (round % 4 == 0 ? 0 : 1);  // a Ctrl-Z now and then
      bound += pieces[random() % kinds];
    }
    for (bool lfEnds : {false, true}) {
      MemoryFiles files;
      files.plant("TEST.PRG", bound);
      split::SplitOptions options;
      options.lfEnds = lfEnds;
      fake::ScriptedSignals signals;
      int signal = 0;
      split::Listing listing =
          split::previewSplit(files, signals, {{"TEST.PRG"}, options}, false, signal);
      ASSERT_EQ(listing.status, 0) << "round " << round;
      unsigned long long outputs = 0, lines = 0, bytes = 0, read = 0, leftOut = 0;
      ASSERT_EQ(std::sscanf(listing.totals.c_str(),
                            "Total: %llu file%*[s,] %llu lines, %llu bytes, from %llu lines read; "
                            "%llu left out",
                            &outputs, &lines, &bytes, &read, &leftOut),
                5)
          << listing.totals;
      EXPECT_EQ(lines + leftOut, read)
          << "round " << round << (lfEnds ? " with --lf: " : ": ") << listing.totals;
    }
  }
}

// The list's rows agree with the files the split writes where a line holds
// CR LF (a procedure's name too, in the list file) or ends in LF alone.
TEST(LineEnds, TheListAgreesWithTheSplitWhateverTheLineEnds) {
  const std::string bounds[] = {
      "a\n\r\nb\r\n",
      "x\r\nPROCEDURE a\n\r\nb\r\nc\r\n",
      "p\n" + testing_support::separatorBlock("A.PRG") + "PROCEDURE A\na\rb\nc",
      "a\n\x1a"
      "b\r\n",
  };
  for (const std::string& bound : bounds)
    for (bool lfEnds : {false, true}) {
      MemoryFiles files;
      files.plant("TEST.PRG", bound);
      split::SplitOptions options;
      options.lfEnds = lfEnds;
      EXPECT_EQ(testing_support::listingDisagreement(files, {"TEST.PRG"}, options), "")
          << bound << (lfEnds ? " with --lf" : "");
    }
}

}  // namespace
