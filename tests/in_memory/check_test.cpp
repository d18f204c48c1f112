// The check on the in-memory host: a bound file split in memory as
// --whole-sources -o would split it and bound again, with nothing written;
// whether it comes back byte for byte, and where not, the first line and why.
#include "split/check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/bind.h"
#include "support/binder.h"
#include "textio/run/failure_report.h"

namespace {

using testing_support::separatorBlock;

struct Checked {
  int status = 0;
  std::string shown;
  std::vector<std::string> said;
};

// T.PRG split into out/ as --whole-sources -o (with the text's --lf) split
// it, then out/QUILLMAR.LST bound again into N.PRG: what the check's verdict
// must be the answer to.
struct RoundTrip {
  int splitStatus = 0;
  int bindStatus = 0;
};
RoundTrip roundTripOf(fake::MemoryFiles& files, split::BindText text) {
  RoundTrip trip;
  fake::ScriptedTerminal terminal;
  split::SplitOptions options;
  options.wholeSources = true;
  options.originalNames = true;
  options.lfEnds = text.lfEnds;
  options.directory = "out";
  trip.splitStatus = fake::runInMemory(files, terminal, "T.PRG", options).status;
  files.here.clear();
  if (trip.splitStatus != 0) return trip;
  fake::ScriptedSignals signals;
  split::BindEnd end;
  end.show = [](std::string_view) {};
  int signal = 0;
  trip.bindStatus = split::bindSources(
      files, signals, {"N.PRG", {"out/QUILLMAR.LST"}, false, false, {}, text}, end, 0, signal);
  return trip;
}

Checked checkInMemory(fake::MemoryFiles& files, const std::vector<std::string>& boundFiles,
                      split::BindText text = {}) {
  static const bool reserved = textio::holdMemoryReserve();
  EXPECT_TRUE(reserved);
  Checked checked;
  split::BindEnd end;
  end.show = [&](std::string_view text) { checked.shown += text; };
  fake::ScriptedSignals signals;
  int signal = 0;
  checked.status = split::checkBoundFiles(files, signals, boundFiles, end, 0, signal, text);
  EXPECT_EQ(signal, 0);
  checked.said = end.said;
  return checked;
}

std::string sample() {
  std::ifstream in(QUILLMAR_SOURCE_DIR "/examples/SAMPLE.PRG", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string block(const std::string& heading, const std::string& procedure) {
  return separatorBlock(heading) + "PROCEDURE " + procedure + "\r\n";
}

// Each verdict, with the line it names worked out from the bytes: the
// block's heading is its fourth line, the PROCEDURE line its seventh.
TEST(Check, SaysWhetherTheBoundFileComesBackAndWhereNot) {
  const std::string ends = ": does not come back byte for byte: ";
  const struct {
    const char* what;
    std::string bound;
    int status;
    std::string shown;  // after "B.PRG"
  } cases[] = {
      {"the sample", sample(), 0, ": comes back byte for byte\n"},
      {"the bind's own layout, no preface", block("A.PRG", "A") + "a\r\n", 0,
       ": comes back byte for byte\n"},
      {"a block that is not whole stays in its source",
       "p\r\n\r\n" + std::string(59, '*') +
           "\r\n*    X.PRG\r\nPROCEDURE X\r\nRETURN\r\nPROCEDURE Y\r\n",
       0, ": comes back byte for byte\n"},
      {"a last Ctrl-Z", block("A.PRG", "A") + "a\r\n\x1A", 0,
       ": comes back byte for byte but for its last byte, a Ctrl-Z, which the split leaves out\n"},
      {"a heading whose name is not the procedure's",
       "pre\r\n" + block("Main.prg", "MAIN") + "x\r\n", 1,
       ":8" + ends + "a heading whose name, Main.prg, is not the procedure's, MAIN\n"},
      {"a heading that names no file", "pre\r\n" + block("generated procedure", "GEN") + "x\r\n", 1,
       ":5" + ends + "a heading that does not name the procedure's file, GEN\n"},
      {"a heading with blanks after its name", block("X.PRG  ", "X") + "x\r\n", 1,
       ":4" + ends + "a heading that does not name the procedure's file, X.PRG\n"},
      {"a PROCEDURE line at the start, with no block", "\r\nPROCEDURE A\r\na\r\n", 1,
       ":2" + ends +
           "a PROCEDURE line with no whole block ahead, which the split takes for one at the bound "
           "file's start\n"},
      {"a procedure file named twice",
       block("A.PRG", "A") + "a\r\n" + block("A.PRG", "A") + "b\r\n", 1,
       ":9" + ends + "a second procedure file named A.PRG, to which the split appends\n"},
      {"a NUL", std::string("a\r\nb\0c\r\n", 8) + block("A.PRG", "A"), 1,
       ":2" + ends + "a NUL, which the split drops\n"},
      {"a Ctrl-Z ahead of the end", "a\r\n\x1A" + block("A.PRG", "A"), 1,
       ":2" + ends + "a Ctrl-Z ahead of the end, after which the split reads nothing\n"},
      {"LF line ends", "a\nb\n", 1,
       ":1" + ends + "a lone LF ends the last line, to which the split adds CR LF\n"},
      {"a CR with no LF", "a\r\nb\rc\r\n", 1,
       ":2" + ends + "a CR with no LF after it, which the split gives back as CR LF\n"},
      {"no line end after the last line", "a\r\nb", 1,
       ":2" + ends + "no line end after the last line, which the split adds\n"},
  };
  for (const auto& c : cases) {
    fake::MemoryFiles files;
    files.plant("B.PRG", c.bound);
    std::map<std::string, std::string> before = files.files;
    Checked checked = checkInMemory(files, {"B.PRG"});
    EXPECT_EQ(checked.status, c.status) << c.what;
    EXPECT_EQ(checked.shown, "B.PRG" + c.shown) << c.what;
    EXPECT_EQ(checked.said, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(files.files, before) << c.what << ": nothing written";
    EXPECT_EQ(files.folders, std::set<std::string>{}) << c.what;
  }
}

// A file the split cannot read is 255, with the split's explanation; over
// several files the status is the first failure's, and each is checked.
TEST(Check, AFileThatCannotBeReadIs255AndTheFirstFailureCounts) {
  fake::MemoryFiles files;
  files.plant("OK.PRG", block("A.PRG", "A") + "a\r\n");
  files.plant("NUL.PRG", std::string("a\0\r\n", 4));
  files.plant("LONG.PRG", std::string(32767, 'x') + "\r\n");
  Checked checked = checkInMemory(files, {"OK.PRG", "NUL.PRG", "NOPE.PRG"});
  EXPECT_EQ(checked.status, split::kDoesNotComeBack);
  EXPECT_EQ(checked.shown,
            "OK.PRG: comes back byte for byte\n"
            "NUL.PRG:1: does not come back byte for byte: a NUL, which the split drops\n");
  EXPECT_EQ(checked.said, std::vector<std::string>{"quillmar: NOPE.PRG: error 53, File not found"});
  checked = checkInMemory(files, {"LONG.PRG", "NUL.PRG"});
  EXPECT_EQ(checked.status, 255);
  EXPECT_EQ(checked.said,
            std::vector<std::string>{"quillmar: LONG.PRG:1: error 5, Illegal function call"});
}

// Over bound files made of the lines the layout is made of, the check's
// verdict is what the split and the bind of its list file do: it comes back
// exactly when the bind of the split's list gives the same bytes.
TEST(Check, ItsVerdictIsTheSplitsAndTheBindsOwn) {
  const std::string stars(60, '*');
  const std::vector<std::string> vocabulary = {"",
                                               "",
                                               stars,
                                               "*    A.PRG",
                                               "*    B.prg",
                                               "*    note",
                                               "PROCEDURE A",
                                               "PROCEDURE B",
                                               "PROCEDURE ",
                                               "RETURN",
                                               "a\nb",
                                               "x\n\ry",
                                               std::string(59, '*')};
  int cameBack = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    std::string bound;
    for (std::size_t n = random() % 40; n-- > 0;) {
      if (random() % 6 == 0)
        bound += block(random() % 2 == 0 ? "A.PRG" : "B.prg", random() % 2 == 0 ? "A" : "B");
      else
        bound += vocabulary[random() % vocabulary.size()] + "\r\n";
    }
    if (random() % 8 == 0) bound += "tail";
    fake::MemoryFiles files;
    files.plant("T.PRG", bound);
    Checked checked = checkInMemory(files, {"T.PRG"});
    RoundTrip trip = roundTripOf(files, {});
    // A split that fails (an empty procedure name at the start): so does the check.
    EXPECT_EQ(checked.status == 255, trip.splitStatus == 255) << "seed " << seed;
    if (trip.splitStatus != 0) continue;
    bool same = trip.bindStatus == 0 && files.files["N.PRG"] == bound;
    EXPECT_EQ(checked.status, same ? 0 : 1) << "seed " << seed << ": " << checked.shown;
    cameBack += same ? 1 : 0;
  }
  // Both verdicts were met.
  EXPECT_GT(cameBack, 0);
  EXPECT_LT(cameBack, 400);
}

}  // namespace

namespace {

// The outputs are made in memory alone: a working folder where no file may
// be made, or where outputs of an earlier split are, changes nothing.
TEST(Check, TheWorkingFolderNeedNotTakeAnyFile) {
  fake::MemoryFiles files;
  files.plant("B.PRG", block("A.PRG", "A") + "a\r\n");
  files.plant("A.PRG", "an earlier split's\r\n");
  for (const char* output : {"PREFACE", "QUILLMAR.LST", "A.PRG"})
    files.steps.push_back({fake::Call::kOpen, 1, textio::kPermissionDenied, output});
  std::map<std::string, std::string> before = files.files;
  Checked checked = checkInMemory(files, {"B.PRG"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.shown, "B.PRG: comes back byte for byte\n");
  EXPECT_EQ(files.files, before);
}

}  // namespace

namespace {

// Under --lf, over bound files of lines and blocks ended by CR LF, LF or a
// CR alone, the verdict is the one of the split --lf and the bind --lf of
// its list file: it comes back exactly when they give the same bytes.
TEST(Check, UnderLfItsVerdictIsTheSplitsAndTheBindsOwn) {
  const std::string stars(60, '*');
  const std::vector<std::string> vocabulary = {
      "", "", stars, "*    A.PRG", "PROCEDURE A", "PROCEDURE B", "RETURN", "x"};
  const char* const ends[] = {"\r\n", "\n", "\r"};
  const split::BindText lf{true, false};
  int cameBack = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    std::string bound;
    for (std::size_t n = random() % 30; n-- > 0;) {
      std::string end = ends[random() % 3];
      if (random() % 4 == 0) {
        std::string name = random() % 2 == 0 ? "A" : "B";
        for (const std::string& line :
             {std::string(), std::string(), stars, "*    " + name + ".PRG", stars, std::string(),
              "PROCEDURE " + name})
          bound += line + end;
      } else {
        bound += vocabulary[random() % vocabulary.size()] + end;
      }
    }
    if (random() % 8 == 0) bound += "tail";
    fake::MemoryFiles files;
    files.plant("T.PRG", bound);
    Checked checked = checkInMemory(files, {"T.PRG"}, lf);
    RoundTrip trip = roundTripOf(files, lf);
    EXPECT_EQ(checked.status == 255, trip.splitStatus == 255) << "seed " << seed;
    if (trip.splitStatus != 0) continue;
    bool same = trip.bindStatus == 0 && files.files["N.PRG"] == bound;
    EXPECT_EQ(checked.status, same ? 0 : 1)
        << "seed " << seed << ": " << checked.shown << testing::PrintToString(bound);
    cameBack += same ? 1 : 0;
  }
  EXPECT_GT(cameBack, 0);
  EXPECT_LT(cameBack, 400);
}

// Under --lf the lines are those of --lf: the line named is counted with
// LF alone and CR alone ending lines too.
TEST(Check, UnderLfTheLineNamedIsCountedAsTheSplitCountsIt) {
  const std::string stars(60, '*');
  auto lfBlock = [&](const std::string& heading, const std::string& procedure) {
    return "\n\n" + stars + "\n*    " + heading + "\n" + stars + "\n\nPROCEDURE " + procedure +
           "\n";
  };
  const std::string ends = ": does not come back byte for byte: ";
  const struct {
    const char* what;
    std::string bound;
    int status;
    std::string shown;  // after "T.PRG"
  } cases[] = {
      {"the block's ends are the source's first line's", "p\n" + lfBlock("A.PRG", "A") + "a\nb\r",
       0, ": comes back byte for byte\n"},
      {"the block's ends are not", "p\n" + lfBlock("A.PRG", "A") + "a\rb\n", 1,
       ":2" + ends + "a block that is not the standard one\n"},
      {"a last line with no end, to which the bind adds one",
       "p\n" + lfBlock("A.PRG", "A") + "a\nb", 1,
       ":10" + ends + "no line end after the last line, which the bind adds\n"},
      {"a CR alone ahead of a block ended by LFs makes a CR LF: no block, one preface",
       "p\r" + lfBlock("Main.prg", "MAIN") + "x\n", 0, ": comes back byte for byte\n"},
      {"a heading whose name is not the procedure's", "p\n" + lfBlock("Main.prg", "MAIN") + "x\n",
       1, ":8" + ends + "a heading whose name, Main.prg, is not the procedure's, MAIN\n"},
  };
  for (const auto& c : cases) {
    fake::MemoryFiles files;
    files.plant("T.PRG", c.bound);
    Checked checked = checkInMemory(files, {"T.PRG"}, {true, false});
    EXPECT_EQ(checked.status, c.status) << c.what;
    EXPECT_EQ(checked.shown, "T.PRG" + c.shown) << c.what;
  }
}

}  // namespace
