// What --no-clobber and several bound files promise, on the in-memory host:
// no file that was there is opened for writing, a clash takes back all the
// command made, and bound files that would meet in one folder are refused
// before anything is made.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/driver.h"
#include "split/split_run.h"
#include "support/binder.h"

using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

// Each case starts from the same files; a clash must leave exactly them.
TEST(NoClobber, AFileInTheWayTakesBackAllTheCommandMade) {
  const std::string bound = "pre\r\n" + testing_support::procedureWithBody("A") +
                            testing_support::procedureWithBody("B") +
                            testing_support::procedureWithBody("A");
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::string directory;
    std::map<std::string, std::string> there;  // besides the bound files
    int status;
    std::string clash;  // the full name named, when one is found
  } cases[] = {
      {"nothing in the way: a repeated name appends", {"T.PRG"}, "", {}, 0, ""},
      {"the preface there", {"T.PRG"}, "", {{"PREFACE", "old\r\n"}}, 3, "/PREFACE"},
      {"a procedure's file there, met after others were made",
       {"T.PRG"},
       "",
       {{"B", "old B\r\n"}},
       3,
       "/B"},
      {"in a directory made for the outputs, which goes too",
       {"T.PRG"},
       "new/deeper",
       {{"new/keep", "x"}},
       0,
       ""},
      {"in a directory made for it: the folders made go with the files",
       {"T.PRG"},
       "made/deeper",
       {{"made/deeper/B", "old\r\n"}, {"other/x", "x"}},
       3,
       "/made/deeper/B"},
      {"the second bound file's clash takes back the first one's files",
       {"T.PRG", "U.PRG"},
       "",
       {{"U/A", "old U A\r\n"}},
       3,
       "/U/A"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("T.PRG", bound);
    files.plant("U.PRG", bound);
    for (const auto& [path, bytes] : c.there) files.plant(path, bytes);
    const std::map<std::string, std::string> before = files.files;
    const std::set<std::string> foldersBefore = files.folders;
    split::SplitOptions options;
    options.noClobber = true;
    options.directory = c.directory;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, c.given, options);
    EXPECT_EQ(outcome.status, c.status) << c.what << terminal.shown;
    EXPECT_EQ(outcome.ended.clash, c.clash) << c.what;
    if (c.status == split::kWouldReplaceStatus) {
      EXPECT_EQ(files.files, before) << c.what;
      EXPECT_EQ(files.folders, foldersBefore) << c.what;
      EXPECT_NE(terminal.shown.find("File already exists in module QUILLMAR"), std::string::npos)
          << c.what;
    } else {
      std::string at = c.directory.empty() ? "" : c.directory + "/";
      EXPECT_EQ(files.files[at + "A"], "A body\r\nA body\r\n") << c.what;
      EXPECT_EQ(files.files[at + "B"], "B body\r\n") << c.what;
      EXPECT_EQ(files.files[at + "PREFACE"], "pre\r\n") << c.what;
    }
  }
}

// A file made by the command, then swapped for another before the run came
// back to it, is not appended to: it was not the command's.
TEST(NoClobber, AFileSwappedForAnotherIsNotOpenedAgain) {
  MemoryFiles files;
  ScriptedTerminal terminal;
  files.plant("T.PRG", "pre\r\n" + testing_support::procedureWithBody("A") +
                           testing_support::procedureWithBody("B") +
                           testing_support::procedureWithBody("A"));
  // As A is opened the second time, after it was looked at, another file
  // takes its place.
  files.steps.push_back({fake::Call::kOpen, 2, 0, "A", [&] {
                           files.reuseIndex("A", "OTHER", "");
                           files.plant("A", "theirs\r\n");
                         }});
  split::SplitOptions options;
  options.noClobber = true;
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"T.PRG"}, options);
  EXPECT_EQ(outcome.status, split::kWouldReplaceStatus) << terminal.shown;
  EXPECT_EQ(outcome.ended.clash, "/A");
  EXPECT_EQ(files.files["A"], "theirs\r\n");
  EXPECT_FALSE(files.files.contains("B"));
  EXPECT_FALSE(files.files.contains("PREFACE"));
  EXPECT_FALSE(files.files.contains("QUILLMAR.LST"));
}

// Several bound files: each is found as DOS would find it, one given twice
// is split once, and two whose folders would be one are refused first.
TEST(SeveralBoundFiles, EachOnceAndNeverTwoInOneFolder) {
  const std::string bound = "pre\r\n" + testing_support::procedureWithBody("A");
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::vector<std::string> there;  // the bound files, each holding `bound`
    int status;
    std::vector<std::string> folders;  // holding outputs afterwards
    std::vector<std::string> same;     // the refusal's names
  } cases[] = {
      {"found as DOS finds them", {"x.prg", "y.prg"}, {"X.PRG", "Y.PRG"}, 0, {"X", "Y"}, {}},
      {"one file given twice is split once", {"X.PRG", "x.prg"}, {"X.PRG"}, 0, {"X"}, {}},
      {"two extensions, one folder",
       {"SALES.PRG", "SALES.BAK"},
       {"SALES.PRG", "SALES.BAK"},
       2,
       {},
       {"/SALES.PRG", "/SALES.BAK", "/SALES"}},
      {"one name in two folders, inside one directory",
       {"a/X.PRG", "b/X.PRG"},
       {"a/X.PRG", "b/X.PRG"},
       2,
       {},
       {"/a/X.PRG", "/b/X.PRG", "/out/X"}},
      {"a name of dots alone, or nothing before its dot, gets .OUT, beside it",
       {".PRG", "..PRG", "...PRG"},
       {".PRG", "..PRG", "...PRG"},
       0,
       {"...PRG.OUT", "..PRG.OUT", ".PRG.OUT"},
       {}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    for (const std::string& path : c.there) files.plant(path, bound);
    split::SplitOptions options;
    if (std::string(c.what).find("directory") != std::string::npos) options.directory = "out";
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, c.given, options);
    EXPECT_EQ(outcome.status, c.status) << c.what << terminal.shown;
    EXPECT_EQ(outcome.ended.sameFolder, c.same) << c.what;
    std::vector<std::string> holding;
    for (const auto& [path, bytes] : files.files)
      if (path.ends_with("QUILLMAR.LST"))
        holding.push_back(path.find('/') == std::string::npos ? ""
                                                              : path.substr(0, path.rfind('/')));
    EXPECT_EQ(holding, c.folders) << c.what;
    std::size_t runs = 0;
    for (std::size_t at = terminal.shown.find("Program end"); at != std::string::npos;
         at = terminal.shown.find("Program end", at + 1))
      ++runs;
    EXPECT_EQ(runs, c.folders.size()) << c.what << ": one run for each file";
    for (const std::string& folder : holding)
      EXPECT_EQ(files.files[folder + "/A"], "A body\r\n") << c.what << ": " << folder;
    if (c.status != 0) {
      EXPECT_EQ(terminal.shown, "") << c.what << ": refused before the screen is touched";
    }
  }
}

}  // namespace
