// Several bound files are one command, on the in-memory host: generated
// commands of two and three bound files whose procedures name each other's
// folders and files, the files of standard output and of an earlier split.
// Whatever the names, the list, the split and --no-clobber agree, no bound
// file and no file standard output is changes, no run writes what an earlier
// one wrote, and every line of every bound file (its blocks and PROCEDURE
// lines aside) is in exactly one output, or lies past the line where its
// explanation says that bound file's split stopped.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/driver.h"
#include "split/listing.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/run/failure_report.h"

using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

// Where bound files may be, and what their procedures may be named: each
// reaches another's file or folder from some bound file's own folder.
const std::vector<std::string> kBoundPlaces = {"A.PRG",   "A/B.PRG", "A/X.PRG",    "B.PRG",
                                               "X/Y.PRG", "a.prg",   "MISSING.PRG"};
const std::vector<std::string> kProcedureNames = {
    "B.PRG",     "X/Y",    "Y",     "PREFACE", "QUILLMAR.LST", "../A.PRG", "B/Q", "X/Q",
    "B/PREFACE", "../X/Y", "Y.PRG", "b.prg",   "X.PRG",        "Q",        "OUT", "x/y"};
const std::vector<std::string> kStreamPlaces = {"",        "",        "OUT",  "A/OUT",
                                                "A/B/OUT", "X/Y/OUT", "B/OUT"};

struct Command {
  MemoryFiles files;
  std::vector<std::string> given;
  split::SplitOptions options;
  std::map<std::string, std::vector<std::string>> body;  // each bound file's tagged lines, by path
};

// Each line of a procedure or a preface a tag of its own, "b2l5": its bound
// file and its line, so that where it went can be counted.
Command generated(std::mt19937& random) {
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
  Command c;
  if (chance(3)) c.files.rules = textio::NameRules::kWindows;
  std::size_t count = chance(2) ? 2 : 3;
  while (c.given.size() < count) c.given.push_back(pick(kBoundPlaces));
  for (std::size_t b = 0; b < c.given.size(); ++b) {
    std::string path = c.files.pathOf(c.given[b]);
    if (c.given[b] == "MISSING.PRG" || c.files.files.contains(path)) continue;
    int line = 0;
    auto tag = [&] { return "b" + std::to_string(b) + "l" + std::to_string(++line); };
    std::vector<std::string> preface = {tag()};
    std::vector<testing_support::Procedure> procedures;
    for (int p = std::uniform_int_distribution<int>(1, 3)(random); p > 0; --p)
      procedures.push_back({pick(kProcedureNames), {tag(), tag()}});
    c.files.plant(c.given[b], testing_support::bindProcedures(preface, procedures));
    std::vector<std::string>& lines = c.body[path];
    lines = preface;
    for (const auto& procedure : procedures)
      lines.insert(lines.end(), procedure.lines.begin(), procedure.lines.end());
  }
  // Files of an earlier split where the outputs go, and standard output.
  for (const char* earlier : {"A/X/Y", "A/B/Q", "B/PREFACE", "A/X/Q"})
    if (chance(2)) c.files.plant(earlier, "old\r\n");
  std::string stream = pick(kStreamPlaces);
  if (!stream.empty()) {
    c.files.plant(stream, "transcript\r\n");
    c.files.standardOutput = stream;
  }
  if (chance(4)) c.options.directory = "out";
  c.options.wholeSources = chance(2);
  c.options.lfEnds = chance(3);
  return c;
}

// The line each bound file's split stopped at, by its explanation:
// "quillmar: NAME:LINE: ..." (0 where no line is named); none for a split
// that ended normally.
std::map<std::string, std::uint64_t> stopsOf(const split::CommandEnd& ended) {
  std::map<std::string, std::uint64_t> stops;
  std::istringstream lines(ended.explanation);
  for (std::string line; std::getline(lines, line);) {
    std::string rest = line.substr(std::string("quillmar: ").size());
    std::size_t colon = rest.find(": ");
    std::string place = rest.substr(0, colon);
    std::size_t number = place.rfind(':');
    bool counted = number != std::string::npos &&
                   place.find_first_not_of("0123456789", number + 1) == std::string::npos;
    stops[counted ? place.substr(0, number) : place] =
        counted ? std::stoull(place.substr(number + 1)) : 0;
  }
  return stops;
}

// How many times each line stands in the files, bound files and the file
// standard output is aside.
std::map<std::string, int> linesIn(const MemoryFiles& files, const Command& c) {
  std::map<std::string, int> seen;
  for (const auto& [path, bytes] : files.files) {
    if (c.body.contains(path) || path == c.files.standardOutput) continue;
    for (std::size_t from = 0; from < bytes.size();) {
      std::size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) end = bytes.size();
      ++seen[bytes.substr(from, end - from)];
      from = end + 2;
    }
  }
  return seen;
}

TEST(Several, NoLineIsLostAndNothingOfTheUsersChanges) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    std::mt19937 random(seed);
    Command c = generated(random);
    std::string what = "seed " + std::to_string(seed);
    for (const std::string& name : c.given) what += " " + name;
    std::string disagreement = testing_support::listingDisagreement(c.files, c.given, c.options);
    if (!disagreement.empty()) {
      MemoryFiles previewed = c.files;
      fake::ScriptedSignals signals;
      int signal = 0;
      split::Listing listing =
          split::previewSplit(previewed, signals, {c.given, c.options}, false, signal);
      MemoryFiles shown = c.files;
      ScriptedTerminal terminal;
      fake::Outcome outcome = fake::splitEachInMemory(shown, terminal, c.given, c.options);
      ADD_FAILURE() << what << ": " << disagreement << "\n"
                    << listing.table << listing.ended.explanation
                    << "\nthe split: " << outcome.status << "\n"
                    << outcome.ended.explanation;
    }

    MemoryFiles split = c.files;
    ScriptedTerminal terminal;
    fake::Outcome outcome = fake::splitEachInMemory(split, terminal, c.given, c.options);
    for (const auto& [path, lines] : c.body) {
      EXPECT_EQ(split.files[path], c.files.files.at(path)) << what << ": " << path;
    }
    if (!c.files.standardOutput.empty()) {
      EXPECT_EQ(split.files[c.files.standardOutput], "transcript\r\n") << what;
    }
    if (!outcome.ended.sameFolder.empty()) {
      EXPECT_EQ(split.files, c.files.files) << what;
      continue;
    }
    // Each bound file once, by the name it was split by.
    std::map<std::string, std::uint64_t> stops = stopsOf(outcome.ended);
    std::map<std::string, int> seen = linesIn(split, c);
    std::set<std::string> splitOnce;
    for (const std::string& name : c.given) {
      std::string path = c.files.pathOf(name);
      if (!c.body.contains(path) || !splitOnce.insert(path).second) continue;
      auto stop = stops.find(name);
      std::map<std::string, std::uint64_t> lineOf;  // in the bound file, from 1
      std::istringstream bound(c.files.files.at(path));
      std::uint64_t number = 0;
      for (std::string line; std::getline(bound, line);)
        lineOf[line.substr(0, line.size() - 1)] = ++number;
      for (const std::string& line : c.body[path]) {
        int times = seen.contains(line) ? seen[line] : 0;
        bool past = stop != stops.end() && lineOf[line] > stop->second;
        EXPECT_TRUE(times == 1 || (past && times == 0))
            << what << ": " << line << " is in " << times << " files\n"
            << outcome.ended.explanation;
      }
    }
    EXPECT_EQ(outcome.status == 0, stops.empty()) << what << "\n" << outcome.ended.explanation;

    // --no-clobber: the same split where it would replace nothing, else
    // nothing at all.
    MemoryFiles careful = c.files;
    ScriptedTerminal quiet;
    split::SplitOptions noClobber = c.options;
    noClobber.noClobber = true;
    fake::Outcome kept = fake::splitEachInMemory(careful, quiet, c.given, noClobber);
    if (kept.status == split::kWouldReplaceStatus) {
      EXPECT_EQ(careful.files, c.files.files) << what;
      EXPECT_EQ(careful.folders, c.files.folders) << what;
    } else {
      EXPECT_EQ(kept.status, outcome.status) << what;
      EXPECT_EQ(careful.files, split.files) << what;
    }
  }
}

// The runs of several bound files, each case as a user meets it: what stays
// as it was, what is split, and the line that explains each failure.
TEST(Several, EachBoundFileIsSplitAndNoneIsWrittenOver) {
  using testing_support::bindProcedures;
  // "pre", then the block, the PROCEDURE line at 8 and one body line; the
  // next PROCEDURE line at 16.
  auto bound = [](const std::vector<std::string>& names) {
    std::vector<testing_support::Procedure> procedures;
    for (const std::string& name : names) procedures.push_back({name, {name + " body"}});
    return bindProcedures({"pre"}, procedures);
  };
  const struct {
    const char* what;
    std::map<std::string, std::string> there;
    std::vector<std::string> given;
    std::string directory;
    std::string standardOutput;
    int status;
    std::string explanation;
    std::map<std::string, std::string> after;  // files and what they hold then
  } cases[] = {
      {"an earlier split meets a later bound file",
       {{"A.PRG", bound({"B.PRG"})}, {"A/B.PRG", bound({"Z"})}},
       {"A.PRG", "A/B.PRG"},
       "",
       "",
       255,
       "quillmar: A.PRG:8: procedure file \"B.PRG\": error 55, File already open (the bound file "
       "A/B.PRG)",
       {{"A/B.PRG", bound({"Z"})}, {"A/B/Z", "Z body\r\n"}}},
      {"a later split meets an earlier split's file",
       {{"A.PRG", bound({"X/Y"})}, {"A/X.PRG", bound({"Q", "Y"})}, {"A/X/OLD", "old\r\n"}},
       {"A.PRG", "A/X.PRG"},
       "",
       "",
       255,
       "quillmar: A/X.PRG:16: procedure file \"Y\": error 58, File already exists (written by "
       "the split of A.PRG)",
       {{"A/X/Y", "X/Y body\r\n"}, {"A/X/Q", "Q body\r\n"}}},
      {"standard output is a procedure's file",
       {{"B.PRG", bound({"MAIN"})}, {"MAIN", "transcript\r\n"}},
       {"B.PRG"},
       "",
       "MAIN",
       255,
       "quillmar: B.PRG:8: procedure file \"MAIN\": error 55, File already open (standard "
       "output)",
       {{"MAIN", "transcript\r\n"}, {"PREFACE", "pre\r\n"}}},
      {"standard output is the preface: nothing is written",
       {{"B.PRG", bound({"MAIN"})}, {"PREFACE", "transcript\r\n"}},
       {"B.PRG"},
       "",
       "PREFACE",
       255,
       "quillmar: B.PRG: preface file \"PREFACE\": error 55, File already open (standard "
       "output)",
       {{"PREFACE", "transcript\r\n"}}},
      {"a third split meets the second's file, not the first's",
       {{"A.PRG", bound({"P1"})},
        {"B.PRG", bound({"C/Y"})},
        {"B/C.PRG", bound({"Y"})},
        {"B/C/OLD", "old\r\n"}},
       {"A.PRG", "B.PRG", "B/C.PRG"},
       "",
       "",
       255,
       "quillmar: B/C.PRG:8: procedure file \"Y\": error 58, File already exists (written by "
       "the split of B.PRG)",
       {{"B/C/Y", "C/Y body\r\n"}, {"A/P1", "P1 body\r\n"}}},
      {"a missing bound file between two",
       {{"A.PRG", bound({"P1"})}, {"B.PRG", bound({"P2"})}},
       {"A.PRG", "missing.prg", "B.PRG"},
       "",
       "",
       255,
       "quillmar: MISSING.PRG: error 53, File not found",
       {{"A/P1", "P1 body\r\n"}, {"B/P2", "P2 body\r\n"}}},
      {"a folder on the way missing is named as one bound file's is",
       {{"A.PRG", bound({"P1"})}},
       {"nodir/x.prg", "A.PRG"},
       "",
       "",
       255,
       "quillmar: NODIR/X.PRG: error 76, Path not found",
       {{"A/P1", "P1 body\r\n"}}},
      {"one lookup: a dotless name finds NAME.PRG, whose folder a file holds",
       {{"DUPS.PRG", bound({"P1"})}, {"DUPS", "keep\r\n"}},
       {"dups", "DUPS.PRG"},
       "",
       "",
       255,
       "quillmar: DUPS.PRG: output folder \"DUPS\": error 75, Path/File access error",
       {{"DUPS", "keep\r\n"}}},
      {"-d with a trailing separator",
       {{"A.PRG", bound({"P1"})}},
       {"A.PRG"},
       "out/",
       "",
       0,
       "",
       {{"out/P1", "P1 body\r\n"}}},
      {"-d with doubled separators",
       {{"A.PRG", bound({"P1"})}},
       {"A.PRG"},
       "a//b",
       "",
       0,
       "",
       {{"a/b/P1", "P1 body\r\n"}}},
      {"-d through ..",
       {{"A.PRG", bound({"P1"})}},
       {"A.PRG"},
       "g/../h",
       "",
       0,
       "",
       {{"h/P1", "P1 body\r\n"}}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    for (const auto& [path, bytes] : c.there) files.plant(path, bytes);
    files.standardOutput = c.standardOutput;
    split::SplitOptions options;
    options.directory = c.directory;
    options.ownFolders = c.given.size() == 1 && c.directory.empty() && c.standardOutput.empty();
    EXPECT_EQ(testing_support::listingDisagreement(files, c.given, options), "") << c.what;
    ScriptedTerminal terminal;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, c.given, options);
    EXPECT_EQ(outcome.status, c.status) << c.what << terminal.shown;
    EXPECT_EQ(outcome.ended.explanation, c.explanation) << c.what;
    for (const auto& [path, bytes] : c.after) {
      EXPECT_EQ(files.files[path], bytes) << c.what << ": " << path;
    }
    for (const auto& [path, bytes] : c.there) {
      if (path.ends_with(".PRG")) {
        EXPECT_EQ(files.files[path], bytes) << c.what << ": " << path;
      }
    }
  }
}

// A second name of a bound file given earlier is split once, and said.
TEST(Several, ABoundFileGivenTwiceIsSplitOnce) {
  MemoryFiles files;
  files.plant("A.PRG", testing_support::bindProcedures({"pre"}, {{"P", {"p"}}}));
  ScriptedTerminal terminal;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"A.PRG", "./A.PRG"}, {});
  EXPECT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.ended.sameFile.size(), 1U);
  EXPECT_EQ(outcome.ended.sameFile[0].again, "./A.PRG");
  EXPECT_EQ(outcome.ended.sameFile[0].first, "A.PRG");
  EXPECT_EQ(files.files["A/P"], "p\r\n");
}

// Under --no-clobber, an earlier split's file that a later one would write
// again is a clash: nothing is written, and it is named.
TEST(Several, NoClobberRefusesToWriteAnEarlierSplitsFileAgain) {
  MemoryFiles files;
  files.plant("A.PRG", testing_support::bindProcedures({"pre"}, {{"X/Y", {"one"}}}));
  files.plant("A/X.PRG", testing_support::bindProcedures({"pre"}, {{"Y", {"two"}}}));
  files.folders.insert("A/X");
  MemoryFiles before = files;
  ScriptedTerminal terminal;
  split::SplitOptions options;
  options.noClobber = true;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"A.PRG", "A/X.PRG"}, options);
  EXPECT_EQ(outcome.status, split::kWouldReplaceStatus);
  EXPECT_EQ(outcome.ended.rewritten, "/A/X/Y");
  EXPECT_EQ(outcome.ended.rewriter, "A.PRG");
  EXPECT_EQ(files.files, before.files);
  EXPECT_EQ(files.folders, before.folders);
}

// Files dropped together on the program alone in its console: each is
// split in turn, one failing among them, and the last screen says what
// became of each before the one key wait.
TEST(Several, DroppedTogetherTheyShareOneKeyWait) {
  MemoryFiles files;
  files.plant("files/A.PRG", testing_support::bindProcedures({"pre"}, {{"P", {"p"}}}));
  files.plant("files/C.PRG", testing_support::bindProcedures({"pre"}, {{"Q", {"q"}}}));
  ScriptedTerminal terminal;
  terminal.ownConsole = true;
  terminal.input = "x";  // the one key
  fake::Outcome outcome = fake::splitEachInMemory(
      files, terminal, {"files/A.PRG", "files/GONE.PRG", "files/C.PRG"}, {});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(files.files["files/A/P"], "p\r\n");
  EXPECT_EQ(files.files["files/C/Q"], "q\r\n");
  const std::string wait = "Hit any key to return to system";
  std::size_t at = terminal.shown.find(wait);
  ASSERT_NE(at, std::string::npos) << terminal.shown;
  EXPECT_EQ(terminal.shown.find(wait, at + 1), std::string::npos) << terminal.shown;
  const std::string outcomes =
      "\r\nfiles/A.PRG: Program end\r\n"
      "files/GONE.PRG: error 53, File not found\r\n"
      "files/C.PRG: Program end\r\n\r\n" +
      wait;
  EXPECT_TRUE(terminal.shown.substr(0, at + wait.size()).ends_with(outcomes)) << terminal.shown;
}

// A '\\' ends a folder's name only under Windows' rules: on POSIX "o\\" is
// a folder of that name, inside which each bound file's own folder goes.
TEST(Several, ABackslashSeparatesFoldersOnlyOnWindows) {
  const struct {
    textio::NameRules rules;
    const char* made;  // the procedure's file, from the root
  } cases[] = {
      {textio::NameRules::kPosix, "o\\/SALES/A"},
      {textio::NameRules::kWindows, "o/SALES/A"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.rules = c.rules;
    files.plant("SALES.PRG", testing_support::bindProcedures({"pre"}, {{"A", {"a"}}}));
    split::SplitOptions options;
    options.directory = "o\\";
    options.ownFolders = true;
    EXPECT_EQ(testing_support::listingDisagreement(files, {"SALES.PRG"}, options), "") << c.made;
    ScriptedTerminal terminal;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"SALES.PRG"}, options);
    EXPECT_EQ(outcome.status, 0) << c.made << terminal.shown;
    EXPECT_EQ(files.files[c.made], "a\r\n") << c.made;
  }
}

// Under a folder the user may not search (a mktemp -d folder, run as
// another user), the list reaches each file by the split's own route, from
// the working folder, and meets what the split meets.
TEST(Several, TheListTakesTheSplitsRouteUnderAClosedFolder) {
  const std::vector<std::vector<std::string>> procedures = {
      {"A", "A/"}, {"A", "A/."}, {"B/", "A"}, {"A", "A/X"}, {"PREFACE/"}};
  for (const auto& names : procedures) {
    MemoryFiles files;
    files.folders = {"top", "top/w"};
    files.unsearchable = {"top"};
    files.here = "top/w";
    std::vector<testing_support::Procedure> bound;
    for (const std::string& name : names) bound.push_back({name, {name + " body"}});
    files.plant("top/w/T.PRG", testing_support::bindProcedures({"pre"}, bound));
    EXPECT_EQ(testing_support::listingDisagreement(files, {"T.PRG"}), "") << names.back();
  }
}

// The list's totals sum every bound file's lines: each of two files here is
// "pre", a block of six lines, its PROCEDURE line and one body line, so 9
// lines read, 2 written (pre and its body, 5 and 3 bytes) and 7 left out,
// twice.
TEST(Several, TheTotalsSumEveryBoundFile) {
  MemoryFiles files;
  files.plant("A.PRG", testing_support::bindProcedures({"pre"}, {{"P", {"p"}}}));
  files.plant("B.PRG", testing_support::bindProcedures({"pre"}, {{"Q", {"q"}}}));
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  fake::ScriptedSignals signals;
  int signal = 0;
  split::Listing listing =
      split::previewSplit(files, signals, {{"A.PRG", "B.PRG"}, {}}, false, signal);
  EXPECT_TRUE(listing.totals.starts_with(
      "Total: 4 files, 4 lines, 16 bytes, from 18 lines read; 14 left out"))
      << listing.totals;
}

// Alone in its console (a file dropped on the Windows program), where
// standard error is that console, the hints of what the reading met are
// shown before the key wait, after a normal end and after a failure alike.
TEST(Several, AloneInItsConsoleTheHintsAreShown) {
  const std::string stars(60, '*');
  const std::string lf = "p\n\n\n" + stars + "\n*    A.PRG\n" + stars + "\n\nPROCEDURE A\na\n";
  for (bool fails : {false, true}) {
    MemoryFiles files;
    // A line of 32,767 bytes or more is error 5: an LF file over 32 KB.
    files.plant("files/L.PRG", fails ? lf + std::string(40000, 'x') + "\n" : lf);
    ScriptedTerminal terminal;
    terminal.ownConsole = true;
    terminal.input = "x";  // the key the end waits for
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"files/L.PRG"});
    EXPECT_EQ(outcome.status, fails ? 255 : 0);
    std::size_t hint = terminal.shown.find("its lines end in LF alone");
    std::size_t wait = terminal.shown.find("Hit any key to return to system");
    EXPECT_NE(hint, std::string::npos) << terminal.shown;
    EXPECT_LT(hint, wait) << terminal.shown;
  }
}

// A failure of the process's start (no descriptor for its signals) is no
// bound file's: it ends the command at its first run, with one report.
TEST(Several, AFailureOfTheStartEndsTheCommand) {
  MemoryFiles files;
  files.plant("A.PRG", testing_support::bindProcedures({"pre"}, {{"P", {"p"}}}));
  files.plant("B.PRG", testing_support::bindProcedures({"pre"}, {{"Q", {"q"}}}));
  MemoryFiles before = files;
  ScriptedTerminal terminal;
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  std::vector<std::string> given = {"A.PRG", "B.PRG"};
  split::CommandEnd ended;
  split::SplitOptions options;
  int signal = 0;
  int status = split::splitEach(files, terminal, terminal.signals,
                                {given, options, textio::kTooManyFiles, &ended}, signal);
  EXPECT_EQ(status, 255);
  std::size_t report = terminal.shown.find("Too many files in module QUILLMAR");
  ASSERT_NE(report, std::string::npos) << terminal.shown;
  EXPECT_EQ(terminal.shown.find("Too many files in module QUILLMAR", report + 1), std::string::npos)
      << terminal.shown;
  EXPECT_EQ(files.files, before.files);
}

}  // namespace
