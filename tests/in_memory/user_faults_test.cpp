// Faults a user would meet in the split, on the in-memory host, where the
// rule is the run's: the names a run gives its files, where a run puts them,
// what a clash takes back, and what the run says about it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/listing.h"
#include "split/split_run.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/rules/errors.h"
#include "textio/run/run_end.h"

using fake::Call;
using fake::MemoryFiles;
using fake::ScriptedTerminal;
using testing_support::bindProcedures;

namespace {

using Files = std::map<std::string, std::string>;

const std::string kStars(60, '*');

// Under -o a block that the bound file's start cuts short still names its
// file by its heading, as long as the heading is there.
TEST(UserFaults, ABlockCutShortByTheStartStillGivesItsHeadingName) {
  const struct {
    const char* what;
    std::string bound;
    std::string file;
  } cases[] = {
      {"from the heading", "*    MAIN.PRG\r\n" + kStars + "\r\n\r\nPROCEDURE M\r\nm\r\n",
       "MAIN.PRG"},
      {"from the star row above it",
       kStars + "\r\n*    MAIN.PRG\r\n" + kStars + "\r\n\r\nPROCEDURE M\r\nm\r\n", "MAIN.PRG"},
      {"from the blank above that",
       "\r\n" + kStars + "\r\n*    MAIN.PRG\r\n" + kStars + "\r\n\r\nPROCEDURE M\r\nm\r\n",
       "MAIN.PRG"},
      {"below the heading: the procedure's name", kStars + "\r\n\r\nPROCEDURE M\r\nm\r\n", "M"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", c.bound);
    split::SplitOptions options;
    options.originalNames = true;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, 0) << c.what;
    EXPECT_EQ(files.files[c.file], "m\r\n") << c.what;
    EXPECT_NE(files.files["QUILLMAR.LST"].find("Procedure file: " + c.file + "\r\n"),
              std::string::npos)
        << c.what;
  }
}

// --utf8-names writes every byte from 80h up as the UTF-8 of its glyph, and
// leaves ASCII (7Fh too) as it is.
TEST(UserFaults, Utf8NamesTakeEveryByteFrom80h) {
  const struct {
    std::string procedure;
    std::string file;
  } cases[] = {
      {"\x80X", "\xc3\x87X"},  // Ç
      {"\x7fX", "\x7fX"},
      {"\xe1X", "\xc3\x9fX"},  // ß
      {"\x82X", "\xc3\xa9X"},  // é
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", "pre\r\nPROCEDURE " + c.procedure + "\r\nbody\r\n");
    split::SplitOptions options;
    options.utf8Names = true;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, 0) << c.file;
    EXPECT_EQ(files.files[c.file], "body\r\n") << c.file;
    if (c.file != c.procedure) {
      EXPECT_FALSE(files.files.contains(c.procedure)) << c.file;
    }
  }
}

// A bound file that is found but cannot be opened is named as it was tried:
// the spelling the lookup found on the disk, not the name typed.
TEST(UserFaults, AFailedOpenNamesTheBoundFileAsItWasTried) {
  MemoryFiles files;
  ScriptedTerminal terminal;
  files.plant("sales.prg", "pre\r\n");
  files.steps = {{Call::kOpen, 1, textio::kPathFileAccessError, "sales.prg"}};
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"sales"}, {});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.ended.explanation, "quillmar: sales.prg: error 75, Path/File access error");
}

// Under -n -d a clash takes back what the command made in DIR, from where
// the program started: DIR is as it was.
TEST(UserFaults, UndoingAClashUnderADirectoryGoesBackToTheStart) {
  for (const char* directory : {"OUT", "OUT/SUB"}) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", bindProcedures({"pre"}, {{"A", {"a"}}, {"B", {"b"}}}));
    files.plant(std::string(directory) + "/B", "old\r\n");
    Files before = files.files;
    auto folders = files.folders;
    split::SplitOptions options;
    options.noClobber = true;
    options.directory = directory;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, 3) << directory;
    EXPECT_EQ(files.files, before) << directory;
    EXPECT_EQ(files.folders, folders) << directory;
    EXPECT_EQ(files.here, "") << directory;
  }
}

// A file given to a program alone in its console is a drop: beside the
// bound file it goes into a folder of its own, free or made free; with -d
// it goes into DIR itself, as asked.
TEST(UserFaults, ADropGoesWhereItIsAsked) {
  const struct {
    const char* what;
    std::string directory;
    bool each;                       // -e: a folder of its own, inside DIR
    std::vector<std::string> there;  // files, and empty folders with a '/', before the run
    std::string preface;             // where the preface goes
  } cases[] = {
      {"with -d: into DIR", "OUT", false, {}, "OUT/PREFACE"},
      {"with -d that is there: into it", "OUT", false, {"OUT/"}, "OUT/PREFACE"},
      // As asked, and as a command of several in DIR does: no new folder.
      {"with -e -d: into its folder in DIR, used",
       "OUT",
       true,
       {"OUT/TEST/KEEP"},
       "OUT/TEST/PREFACE"},
      {"beside it, into a new folder", "", false, {}, "TEST/PREFACE"},
      {"beside it, the folder used: into a new one", "", false, {"TEST/KEEP"}, "TEST (2)/PREFACE"},
      // A listing of an empty folder holds "." and "..": the folder is free.
      {"beside it, into an empty folder", "", false, {"TEST/"}, "TEST/PREFACE"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    terminal.ownConsole = true;
    files.plant("TEST.PRG", "pre\r\n");
    for (const std::string& name : c.there)
      if (name.ends_with('/'))
        files.folders.insert(name.substr(0, name.size() - 1));
      else
        files.plant(name, "keep\r\n");
    split::SplitOptions options;
    options.directory = c.directory;
    options.ownFolders = c.each;
    fake::Outcome outcome = fake::runInMemory(files, terminal, "TEST.PRG", options);
    EXPECT_EQ(outcome.status, 0) << c.what << "\n" << terminal.shown;
    EXPECT_EQ(files.files[c.preface], "pre\r\n") << c.what;
    std::vector<std::string> prefaces;
    for (const auto& [name, bytes] : files.files)
      if (name.ends_with("PREFACE")) prefaces.push_back(name);
    EXPECT_EQ(prefaces, std::vector<std::string>{c.preface}) << c.what;
  }
}

// "a/./X" is "a/X": the second name appends to what the first wrote, and
// the list says so, as the split does it.
TEST(UserFaults, ANameThroughDotIsTheSameFile) {
  const struct { std::string second; } cases[] = {{"a/./X"}, {"./a/X"}, {"a//X"}};
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.folders = {"a"};
    files.plant("TEST.PRG", bindProcedures({}, {{"a/X", {"x1"}}, {c.second, {"x2"}}}));
    EXPECT_EQ(testing_support::listingDisagreement(files, {"TEST.PRG"}), "") << c.second;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, {});
    EXPECT_EQ(outcome.status, 0) << c.second;
    EXPECT_EQ(files.files["a/X"], "x1\r\nx2\r\n") << c.second;
  }
}

// What a run says when it fails where no file is the point: a key or a typed
// line that cannot be read is standard input's.
TEST(UserFaults, AFailedReadOfTheAnswerIsStandardInputs) {
  for (bool keyboard : {true, false}) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    terminal.keyboard = keyboard;
    if (keyboard) terminal.beScreen();
    terminal.input = "TES";  // ends before the answer does
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {}, {});
    EXPECT_EQ(outcome.status, 255) << keyboard;
    EXPECT_TRUE(outcome.ended.explanation.starts_with("quillmar: standard input: error "))
        << keyboard << ": " << outcome.ended.explanation;
  }
}

// The list's totals count the files in words a user reads: "0 files",
// "1 file", "2 files"; the PROCEDURE lines without a block are counted over
// every bound file, the first named where it is.
TEST(UserFaults, TheListsTotalsInWords) {
  const struct {
    const char* what;
    std::vector<std::string> boundFiles;
    std::vector<fake::Step> steps;
    std::string starts;  // the totals' first words
    std::string ends;    // their last
  } cases[] = {
      {"none: the preface refused",
       {"TEST.PRG"},
       {{Call::kOpen, 1, textio::kPathFileAccessError, "PREFACE"}},
       "Total: 0 files, 0 lines",
       "left out (blocks and PROCEDURE lines)\n"},
      {"one", {"ONE.PRG"}, {}, "Total: 1 file, 1 lines", "left out (blocks and PROCEDURE lines)\n"},
      {"two",
       {"TEST.PRG"},
       {},
       "Total: 2 files, 2 lines",
       "left out (blocks and PROCEDURE lines)\n"},
      {"lines without a block in each of two bound files",
       {"LOOSE.PRG", "LOOSE2.PRG"},
       {},
       "Total: 4 files, ",
       "; 2 PROCEDURE lines without a block, the first at LOOSE.PRG:2\n"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.plant("TEST.PRG", bindProcedures({"pre"}, {{"A", {"a"}}}));
    files.plant("ONE.PRG", "pre\r\n");
    files.plant("LOOSE.PRG", "pre\r\nPROCEDURE A\r\na\r\n");
    files.plant("LOOSE2.PRG", "pre\r\nPROCEDURE B\r\nb\r\n");
    files.steps = c.steps;
    static const bool reserved = textio::holdMemoryReserve();
    ASSERT_TRUE(reserved);
    fake::ScriptedSignals signals;
    int signal = 0;
    split::Listing listing = split::previewSplit(files, signals, {c.boundFiles, {}}, false, signal);
    EXPECT_TRUE(listing.totals.starts_with(c.starts)) << c.what << ": " << listing.totals;
    EXPECT_TRUE(listing.totals.ends_with(c.ends)) << c.what << ": " << listing.totals;
  }
}

}  // namespace
