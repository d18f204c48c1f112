/*
 * Checks how text files are read, written, opened and closed, through the exact bytes, line ends
 * and failure numbers that come out. Rules about bytes run on in-memory files, where a test can
 * set the content and look at what was written at any moment; failures that need a real file
 * system run on a scratch folder and /dev/full. Both fixtures share one session per test, and
 * files opened through it stay open until closed by the test or by the fixture's destructor.
 * Failures arrive as thrown exceptions, which a helper turns into numbers to compare.
 */
#include "textio/run/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fake_host/memory_host.h"
#include "support/scratch.h"
#include "textio/host/process.h"
#include "textio/rules/errors.h"

using namespace textio;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;

namespace {

// The rules of lines in and out, on the in-memory files.
class TextRulesTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so files left open by a failed read or an early return
  // are closed while the session and its host still exist. Failures are ignored here because the
  // test has already checked what it wanted.
  ~TextRulesTest() override {
    closeAllReporting(session, [](Session&, const Failure&) {});
  }
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  // Must stay below the files and the terminal: members are built in the order declared, and the
  // session is built from both.
  Session session{files, terminal, terminal.signals, {}, {}};
};

// What only the real files give: missing folders, folders, links, a full disk.
class TextFileTest : public ::testing::Test {
 protected:
  ~TextFileTest() override {
    closeAllReporting(session, [](Session&, const Failure&) {});
  }
  ScratchDir dir;
  std::unique_ptr<FileSystem> system = systemFiles();
  fake::ScriptedTerminal terminal;
  Session session{*system, terminal, terminal.signals, {}, {}};
};

// A Failure thrown by the read passes through to the caller, which is what the tests of failing
// reads rely on.
std::string nextLine(TextFile& file) {
  std::string line;
  readLine(file, line);
  return line;
}

// The end is asked for before each read because a read at the end fails instead of giving an empty
// line. So an empty file gives no lines, while a lone CR LF gives one empty line.
std::vector<std::string> readAllLines(Session& session, const std::string& path) {
  TextFile& file = openForReading(session, path);
  std::vector<std::string> lines;
  while (!atEnd(file)) lines.push_back(nextLine(file));
  close(file);
  return lines;
}

// Gives 0 when the step finishes, so a test expecting 0 states that nothing failed. Exceptions of
// other types are not caught and fail the test.
int failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

// Two cases are easy to misread. In the NUL case the length 7 takes in the literal's own closing
// NUL, so two NULs follow the CR LF: they are dropped, yet an empty last line is still read. The
// Ctrl-Z literals are split in two because a hex escape would otherwise swallow the "c" after it.
TEST_F(TextRulesTest, ReadsLinesByTheLineEndRules) {
  const std::vector<ReadCase> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone is a byte of the line", "a\nb\nc", {"a\nb\nc"}},
      {"LF alone up to the first CR", "a\nb\rc\r\n", {"a\nb", "c"}},
      {"CR after line feeds stays in the line", "a\n\rb\r", {"a\n\rb"}},
      {"second CR after a line feed ends it", "a\n\r\rb", {"a\n\r", "b"}},
      {"CR CR LF gives an empty line", "a\r\r\nb", {"a", "", "b"}},
      {"NUL bytes dropped", std::string("a\0b\r\n\0", 7), {"ab", ""}},
      {"Ctrl-Z ends the text",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"Ctrl-Z at a line start", "a\r\n\x1a\r\nb", {"a"}},
      {"last line without a line end", "a\r\nb", {"a", "b"}},
      {"empty file", "", {}},
      {"only a line end", "\r\n", {""}},
      {"bytes 128-255 and controls unchanged", "\x80\xff\x1b[1m\t\r\n", {"\x80\xff\x1b[1m\t"}},
  };
  for (const ReadCase& c : cases) {
    files.files["in"] = c.bytes;
    EXPECT_EQ(readAllLines(session, "in"), c.lines) << c.what;
  }
}

// Under --lf an LF alone ends a line too, and each line keeps the end it
// had; NUL and Ctrl-Z are read as without it.
TEST_F(TextRulesTest, ReadsLinesWithTheirEndsUnderLf) {
  using E = LineEnd;
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::pair<std::string, LineEnd>> lines;
  } cases[] = {
      {"LF", "a\nb\n", {{"a", E::kLf}, {"b", E::kLf}}},
      {"each end as it was",
       "a\r\nb\nc\rd",
       {{"a", E::kCrLf}, {"b", E::kLf}, {"c", E::kCr}, {"d", E::kNone}}},
      {"a CR after an LF starts a line", "a\n\rb", {{"a", E::kLf}, {"", E::kCr}, {"b", E::kNone}}},
      {"CR LF after an LF", "a\n\r\n", {{"a", E::kLf}, {"", E::kCrLf}}},
      {"CR CR LF", "a\r\r\n", {{"a", E::kCr}, {"", E::kCrLf}}},
      {"LF LF", "\n\n", {{"", E::kLf}, {"", E::kLf}}},
      {"NUL bytes dropped", std::string("a\0\nb\0", 6), {{"a", E::kLf}, {"b", E::kNone}}},
      {"NULs part a CR from an LF, as by default",
       std::string("a\r\0\nb", 5),
       {{"a", E::kCr}, {"", E::kLf}, {"b", E::kNone}}},
      {"Ctrl-Z ends the text and the line",
       "a\nb\x1a"
       "c\n",
       {{"a", E::kLf}, {"b", E::kNone}}},
      {"Ctrl-Z at a line start", "a\n\x1a\n", {{"a", E::kLf}}},
      {"the longest line ends in LF",
       std::string(kLongestLine, 'x') + "\n",
       {{std::string(kLongestLine, 'x'), E::kLf}}},
  };
  for (const auto& c : cases) {
    files.files["in"] = c.bytes;
    TextFile& file = openForReading(session, "in");
    // Set after opening but before the first atEnd or read, so the whole text is read under one
    // rule.
    file.lfEnds = true;
    std::vector<std::pair<std::string, LineEnd>> read;
    while (!atEnd(file)) {
      std::string line = nextLine(file);
      // The end belongs to the line just read, so it is stored before the next read replaces it.
      read.emplace_back(line, file.ended);
    }
    close(file);
    EXPECT_EQ(read, c.lines) << c.what;
  }
  // The limit counts the line without its end: kLongestLine bytes and an LF pass in the table
  // above, and one more byte fails here.
  files.files["in"] = std::string(kLongestLine + 1, 'x') + "\n";
  TextFile& file = openForReading(session, "in");
  file.lfEnds = true;
  EXPECT_EQ(failureOf([&] { nextLine(file); }), kIllegalFunctionCall) << "one byte more";
}

// The plain lines taken in one piece are what the careful rules read, line
// for line and byte for byte, and none starts with the stop: on generated
// text of plain lines among lone CRs and LFs, NULs, Ctrl-Zs, long lines and
// lines that start as the stop does, read in blocks of every size.
TEST_F(TextRulesTest, PlainLinesTakenAreTheLinesTheCarefulRulesRead) {
  // The fixed seed repeats the same texts from run to run, so a failing round number can be looked
  // at again.
  std::mt19937 random(4501);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const std::string pieces[] = {"\r\n", "\n",          "\r",      std::string(1, '\0'),
                                "\x1a", "PROCEDURE X", "PRIVATE", "P"};
  std::size_t takenBytes = 0, readBytes = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    auto size = static_cast<std::size_t>(pick(4) == 0 ? 200000 : 3000);
    while (text.size() < size) {
      unsigned kind = pick(100);
      if (kind < 60 + static_cast<unsigned>(round) % 39) {  // plain lines, from 60% to 98%
        text += std::string(pick(80), static_cast<char>('a' + pick(26))) + "\r\n";
      } else if (kind < 61 + static_cast<unsigned>(round) % 39) {  // too long, now and then
        // Every fifth round allows lengths up to 39,999, beyond the longest line, so failures are
        // compared too. In the other rounds such a run is at most 31,999 bytes and fits by itself.
        text += std::string(pick(round % 5 == 0 ? 40000 : 32000), 'y') + "\r\n";
      } else if (kind < 99 || round % 3 != 0) {
        text += pieces[pick(std::size(pieces))];  // a Ctrl-Z too, but in every third round
        // Outside the rounds divisible by three the Ctrl-Z becomes a CR, so those texts are read
        // to their full length instead of stopping at an early one.
        if (text.back() == '\x1a' && round % 3 != 0) text.back() = '\r';
      } else {
        text += '\x1a';
      }
    }
    for (bool lfEnds : {false, true}) {
      // Reads the same text either by the careful rules alone or by taking plain lines first.
      // Everything read is joined with its line ends, so the two results can be compared as single
      // strings.
      auto readAs = [&](bool taking, std::uint64_t& lines) {
        files.files["in"] = text;
        // Only odd rounds of the taking pass are limited, to 2 bytes in round 1 and up to 300 in
        // round 299. The careful pass is the yardstick and reads without a limit.
        files.readLimit = taking && round % 2 == 1 ? 1 + round % 700 : SIZE_MAX;
        TextFile& file = openForReading(session, "in");
        file.lfEnds = lfEnds;
        std::string bytes;
        try {
          while (!atEnd(file)) {
            std::uint64_t count = 0;
            std::string_view taken =
                taking ? takePlainLines(file, "PROCEDURE ", round % 8, count) : std::string_view();
            std::string context = "round " + std::to_string(round);
            EXPECT_EQ(taken.starts_with("PROCEDURE "), false) << context;
            EXPECT_EQ(taken.find("\nPROCEDURE "), std::string_view::npos) << context;
            bytes += taken;
            takenBytes += taken.size();
            // Taking may have used up the text, and a read at the end would add a failure that the
            // careful pass doesn't have.
            if (atEnd(file)) break;
            // One line is read by the careful rules after each taking, so the loop moves on even
            // when nothing could be taken.
            std::string line = nextLine(file);
            bytes += line;
            bytes += bytesOf(file.ended);
          }
        } catch (const Failure& failure) {
          // The failure becomes part of the result, so both passes must fail with the same number
          // after the same bytes.
          bytes += "failed " + std::to_string(failure.number);
        }
        lines = file.lines;
        close(file);
        files.readLimit = SIZE_MAX;
        return bytes;
      };
      std::uint64_t carefulLines = 0, takenLines = 0;
      std::string careful = readAs(false, carefulLines);
      std::string taken = readAs(true, takenLines);
      readBytes += careful.size();
      ASSERT_EQ(taken, careful) << "round " << round << (lfEnds ? " with --lf" : "");
      EXPECT_EQ(takenLines, carefulLines) << "round " << round;
    }
  }
  // Guards against an empty proof: if nothing were ever taken, both passes would be the same
  // careful read and agree in every round.
  EXPECT_GT(takenBytes, readBytes / 10) << "too few plain lines to prove anything";
}

TEST_F(TextRulesTest, LineEndAcrossTheBlockBoundaryIsOneLineEnd) {
  // 511 bytes and the CR make 512, so the LF is the first byte of the next block. If it were not
  // joined to its CR, it would turn up at the front of "y".
  std::string first(511, 'x');
  files.files["in"] = first + "\r\ny\r\n";
  EXPECT_EQ(readAllLines(session, "in"), (std::vector<std::string>{first, "y"}));
}

// The limit holds on either way through a line: whole in the buffer, and
// across a block's end or with a lone LF, where each part is added.
TEST_F(TextRulesTest, LongestLineIs32766BytesWhereverItLies) {
  struct Placing {
    const char* what;
    std::string before;  // the lines ahead of the long one, each read first
    std::string inside;  // a byte pair put in the long line's middle
  };
  std::string nearABlockEnd;  // 65,500 bytes, in lines of 1,000
  for (int n = 0; n < 65; ++n) nearABlockEnd += std::string(998, 'a') + "\r\n";
  nearABlockEnd += std::string(498, 'a') + "\r\n";
  const std::vector<Placing> placings = {
      {"whole in the buffer", "", ""},
      {"across the end of a large block", nearABlockEnd, ""},
      {"across the end of a small block", std::string(400, 'a') + "\r\n", ""},
      {"with a lone LF", "", "\n"},
  };
  for (const Placing& p : placings) {
    for (std::size_t length : {kLongestLine, kLongestLine + 1}) {
      // The inserted bytes count towards the limit, so the run of x is shortened by them and the
      // finished line has exactly the wanted length.
      std::string line(length - p.inside.size(), 'x');
      line.insert(line.size() / 2, p.inside);
      files.files["in"] = p.before + line + "\r\n";
      TextFile& file = openForReading(session, "in");
      // Each line ahead ends in one LF, so counting LFs reads exactly those lines and leaves the
      // long one next.
      for (char c : p.before)
        if (c == '\n') nextLine(file);
      std::string read;
      int failure = failureOf([&] { read = nextLine(file); });
      close(file);
      if (length == kLongestLine) {
        EXPECT_EQ(failure, 0) << p.what;
        EXPECT_EQ(read, line) << p.what;
      } else {
        EXPECT_EQ(failure, kIllegalFunctionCall) << p.what << ": one byte more";
      }
    }
  }
}

TEST_F(TextRulesTest, ReadingPastTheEndFails) {
  files.files["in"] =
      "a\x1a"
      "b";
  TextFile& file = openForReading(session, "in");
  EXPECT_EQ(nextLine(file), "a");
  // Asked twice to show that asking uses nothing up. The "b" after the Ctrl-Z is never reached.
  EXPECT_TRUE(atEnd(file));
  EXPECT_TRUE(atEnd(file));
  EXPECT_EQ(failureOf([&] { nextLine(file); }), kInputPastEnd);
}

TEST_F(TextRulesTest, WritesBytesUnchangedWithCrLf) {
  TextFile& file = openForWriting(session, "out");
  // The length is given because the second byte is NUL, which would otherwise end the string.
  std::string raw("\x1a\x00\x80\xff\n\r", 6);
  writeLine(file, {"label: ", raw});
  writeLine(file, {""});
  // Longer than the longest line that can be read: the limit doesn't apply to writing.
  writeLine(file, {std::string(40000, 'z')});
  close(file);
  EXPECT_EQ(files.files["out"], "label: " + raw + "\r\n\r\n" + std::string(40000, 'z') + "\r\n");
}

TEST(TextFileBlocks, FullBufferGoesOutWhenTheNextByteArrives) {
  // A file opened for small blocks (the list file) keeps them; other regular
  // files take large ones.
  const struct {
    OpenAs role;
    std::size_t block;
  } cases[] = {{{Reach::kBeneathWorkingFolder, true, true, 0}, 512}, {{}, kLargeBlock}};
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  Session session{files, terminal, terminal.signals, {}, {}};
  for (const auto& c : cases) {
    std::string name = "out" + std::to_string(c.block);
    TextFile& file = openForWriting(session, name, c.role);
    // With its CR LF this fills the block exactly, for example 510 + 2 = 512, and a buffer that is
    // just full is not yet written out.
    writeLine(file, {std::string(c.block - 2, 'a')});
    EXPECT_EQ(files.files[name].size(), 0u);
    // Adds three bytes. The first of them needs room, so one whole block goes out and the three
    // wait for the close, giving 515 in the small case.
    writeLine(file, {"b"});
    EXPECT_EQ(files.files[name].size(), c.block);
    close(file);
    EXPECT_EQ(files.files[name].size(), c.block + 3);
  }
}

TEST_F(TextRulesTest, WritingReplacesOldContent) {
  files.files["out"] = std::string(2000, 'o');
  TextFile& file = openForWriting(session, "out");
  writeLine(file, {"new"});
  close(file);
  EXPECT_EQ(files.files["out"], "new\r\n");
}

TEST_F(TextFileTest, OpenFailuresByNumber) {
  writeFile(dir / "exists", "x\r\n");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(failureOf([&] { openForReading(session, ""); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { openForWriting(session, ""); }), kBadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "missing"); }), kFileNotFound);
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "nodir/file"); }), kPathNotFound);
  EXPECT_EQ(failureOf([&] { openForWriting(session, dir / "nodir/file"); }), kPathNotFound);
  // A file used as a folder counts as a missing path, not a missing file.
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "exists/file"); }), kPathNotFound);
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "folder"); }), kPathFileAccessError);
  EXPECT_EQ(failureOf([&] { openForWriting(session, dir / "folder"); }), kPathFileAccessError);
  EXPECT_EQ(failureOf([&] { openForWriting(session, dir / std::string(300, 'n')); }), kBadFileName);
}

TEST_F(TextFileTest, SameFileMayNotBeOpenTwiceForWriting) {
  writeFile(dir / "bound", "keep\r\n");
  std::filesystem::create_symlink(dir / "bound", dir / "alias");
  TextFile& out = openForWriting(session, dir / "out");
  writeLine(out, {"line"});
  // Left open on purpose: the refusals through the link and the "/./" spelling below depend on it,
  // and show that files are matched by what they are, not by name.
  openForReading(session, dir / "bound");

  EXPECT_EQ(failureOf([&] { openForWriting(session, dir / "out"); }), kFileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "out"); }), kFileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { openForWriting(session, dir / "alias"); }), kFileAlreadyOpen);
  EXPECT_EQ(failureOf([&] { openForWriting(session, dir.path.string() + "/./bound"); }),
            kFileAlreadyOpen);
  // A file open for reading may be opened for reading again.
  EXPECT_EQ(failureOf([&] { openForReading(session, dir / "alias"); }), 0);
  closeAll(session);
  // The refused openings for writing must not have emptied the file first.
  EXPECT_EQ(readFile(dir / "bound"), "keep\r\n");
  EXPECT_EQ(readFile(dir / "out"), "line\r\n");
}

TEST_F(TextFileTest, DiskFullClosesTheFileAndLosesItsBuffer) {
  TextFile& full = openForWriting(session, "/dev/full");
  TextFile& other = openForWriting(session, dir / "other");
  writeLine(other, {"kept"});
  // 600 bytes are more than this file's buffer holds, so the failure comes from the write itself
  // and not from the close.
  EXPECT_EQ(failureOf([&] { writeLine(full, {std::string(600, 'x')}); }), kDiskFull);
  std::vector<int> later;
  // The callback captures nothing, so it reaches the local vector through a static pointer.
  static std::vector<int>* seen;
  seen = &later;
  closeAllReporting(session, [](Session&, const Failure& f) { seen->push_back(f.number); });
  EXPECT_TRUE(later.empty());  // the full file was closed already; nothing left to fail
  EXPECT_EQ(readFile(dir / "other"), "kept\r\n");
}

TEST_F(TextFileTest, CloseAllGoesOnPastAFileThatCannotBeWrittenOut) {
  TextFile& full = openForWriting(session, "/dev/full");
  TextFile& other = openForWriting(session, dir / "other");
  // Short enough to stay in the buffer, so the full disk is noticed only when the files are
  // closed.
  writeLine(full, {"lost"});
  writeLine(other, {"kept"});
  static std::vector<int> seen;
  // The static vector outlives the test, so a repeated run in the same process would still hold
  // the earlier number.
  seen.clear();
  closeAllReporting(session, [](Session&, const Failure& f) { seen.push_back(f.number); });
  EXPECT_EQ(seen, std::vector<int>{kDiskFull});
  EXPECT_EQ(readFile(dir / "other"), "kept\r\n");
}

}  // namespace
