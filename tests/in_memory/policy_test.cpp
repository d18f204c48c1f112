// The rules about names, written once over the file port, on the in-memory
// host: how a typed name finds its file, which names out of the bound file
// are refused, and the folder a dropped file is split into. Then one table
// on which the in-memory host and the system's give the same answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/split_run.h"
#include "support/binder.h"
#include "support/scratch.h"
#include "textio/host/process.h"
#include "textio/rules/errors.h"
#include "textio/rules/windows_rules.h"
#include "textio/run/lookup.h"
#include "textio/run/textfile.h"

using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

std::string reportLine(const std::string& message, const std::string& location) {
  return "\r\n" + message + " in module QUILLMAR at address " + location + "\r\n";
}

// Each file holds its own name, so the preface tells which one was read.
TEST(Policies, TypedNameFindsItsFileAsDosWould) {
  const struct {
    std::vector<std::string> files;
    std::string typed;     // typed at the prompt, unless `argument` is set
    std::string argument;  // the bound file named on the command line
    std::string read;      // the file read, or the report when none is
    std::string listed;    // the name in the list file
  } cases[] = {
      {{"sales.prg"}, "sales", "", "sales.prg", "SALES.PRG"},
      {{"sales.prg", "SALES.PRG"}, "sales.prg", "", "sales.prg", "SALES.PRG"},
      {{"sales.prg", "SALES.PRG"}, "sales", "", "SALES.PRG", "SALES.PRG"},
      {{"Sales.prg"}, "SALES", "", "Sales.prg", "SALES.PRG"},
      {{"Sales.prg", "sAles.prg"}, "sales", "", "File not found", ""},
      {{"old/src/sales.prg"}, "old/src/sales", "", "old/src/sales.prg", "OLD/SRC/SALES.PRG"},
      {{"Old/x.prg", "oLd/x.prg"}, "old/x", "", "Path not found", ""},
      {{"caf\xe9.prg"}, "", "CAF\xc9.PRG", "File not found", ""},
      // DOS takes these for an output: refused before either is made.
      {{"preface"}, "./PREFACE", "", "File already open", ""},
      {{"preface"}, "./preface", "", "File already open", ""},
      {{"quillmar.lst"}, "quillmar.lst", "", "File already open", ""},
      {{"sub/x.prg"}, "sub/../quillmar.lst", "", "File already open", ""},
      {{"abcdefghijklmnopqrstuvwxyz.prg"},
       "abcdefghijklmnopqrstuvwxyz",
       "",
       "abcdefghijklmnopqrstuvwxyz.prg",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ.PRG"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    for (const std::string& file : c.files) files.plant(file, "from " + file + "\r\n");
    std::map<std::string, std::string> before = files.files;
    terminal.input = c.argument.empty() ? c.typed + "\r" : "";
    std::string what = c.typed + c.argument;
    fake::Outcome outcome =
        fake::runInMemory(files, terminal, c.argument.empty() ? nullptr : c.argument.c_str());
    if (c.listed.empty()) {
      EXPECT_EQ(outcome.status, 255) << what;
      EXPECT_NE(terminal.shown.find("\r\n" + c.read + " in module QUILLMAR"), std::string::npos)
          << what << "\n"
          << terminal.shown;
      for (const auto& [file, bytes] : before) EXPECT_EQ(files.files[file], bytes) << what;
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << what << "\n" << terminal.shown;
    EXPECT_EQ(files.files["PREFACE"], "from " + c.read + "\r\n") << what;
    EXPECT_NE(files.files["QUILLMAR.LST"].find("\r\nUnbinding Ornavel file: " + c.listed + "\r\n"),
              std::string::npos)
        << what;
  }
}

// A name out of the bound file that leads out of the working folder, or
// that the system would read as no file there, is error 64 at the name's
// step, before anything is opened; the same spelling under the other rules
// may be a plain file name.
TEST(Policies, BoundFileNamesThatLeaveTheFolderAreRefused) {
  using textio::NameRules;
  const struct {
    std::string name;
    NameRules rules;
    std::string made;  // the file written, or empty when refused
  } cases[] = {
      {"sub/../../up", NameRules::kPosix, ""},   {"sub/../x", NameRules::kPosix, ""},
      {"../x", NameRules::kPosix, ""},           {"/x", NameRules::kPosix, ""},
      {"sub/x", NameRules::kPosix, "sub/x"},     {"a\\..\\b", NameRules::kPosix, "a\\..\\b"},
      {"CON", NameRules::kPosix, "CON"},         {"a:b", NameRules::kPosix, "a:b"},
      {"sub/../../up", NameRules::kWindows, ""}, {"sub\\..\\x", NameRules::kWindows, ""},
      {"\\x", NameRules::kWindows, ""},          {"C:x", NameRules::kWindows, ""},
      {"a:b", NameRules::kWindows, ""},          {"CON", NameRules::kWindows, ""},
      {"com0.txt", NameRules::kWindows, ""},     {"sub/   ", NameRules::kWindows, ""},
      {"sub/x", NameRules::kWindows, "sub/x"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.rules = c.rules;
    files.folders = {"sub"};
    files.files["TEST.PRG"] = "pre\r\n" + testing_support::procedureWithBody(c.name);
    terminal.input = "TEST.PRG\r";  // as it is spelled: the in-memory files tell case
    std::string what = c.name + (c.rules == NameRules::kPosix ? " (POSIX)" : " (Windows)");
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    if (c.made.empty()) {
      EXPECT_EQ(outcome.status, 255) << what;
      EXPECT_TRUE(terminal.shown.ends_with(reportLine("Bad file name", "0B10:01A8")))
          << what << "\n"
          << terminal.shown;
      EXPECT_EQ(files.files.size(), 3u) << what;  // the bound file and the two outputs
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << what << "\n" << terminal.shown;
    EXPECT_EQ(files.files[c.made], c.name + " body\r\n") << what;
  }
}

// Alone in its console, a bound file given (dropped) is split into a folder
// beside it, named after the file that is opened.
TEST(Policies, ADroppedFileIsSplitIntoAFolderBesideIt) {
  const std::string bound = "pre\r\n" + testing_support::procedureWithBody("A");
  const struct {
    const char* what;
    std::map<std::string, std::string> before;
    std::set<std::string> folders;
    std::string given;
    bool alone;
    std::string outputs;  // the folder of the outputs, or the report
  } cases[] = {
      {"a file with an extension",
       {{"files/SALES.PRG", bound}},
       {},
       "files/SALES.PRG",
       true,
       "files/SALES"},
      {"given without one, found with .PRG",
       {{"files/SALES.PRG", bound}},
       {},
       "files/SALES",
       true,
       "files/SALES"},
      {"a file without an extension is itself",
       {{"files/NAME", bound}, {"files/NAME.PRG", "other\r\n"}},
       {},
       "files/NAME",
       true,
       "files/NAME.OUT"},
      {"a dot on the path is no extension",
       {{"v1.2/NAME", bound}},
       {},
       "v1.2/NAME",
       true,
       "v1.2/NAME.OUT"},
      {"dropped again: the folder holds files, so into the next free one",
       {{"files/SALES.PRG", bound}, {"files/SALES/PREFACE", "old\r\n"}},
       {},
       "files/SALES.PRG",
       true,
       "files/SALES (2)"},
      {"a third time, past a file named as a copy",
       {{"files/SALES.PRG", bound},
        {"files/SALES/PREFACE", "old\r\n"},
        {"files/SALES (2)/A", "edited\r\n"},
        {"files/SALES (3)", "a file\r\n"}},
       {},
       "files/SALES.PRG",
       true,
       "files/SALES (4)"},
      {"an empty folder there is taken",
       {{"files/SALES.PRG", bound}},
       {"files/SALES"},
       "files/SALES.PRG",
       true,
       "files/SALES"},
      {"not alone: where the program is",
       {{"files/SALES.PRG", bound}},
       {},
       "files/SALES.PRG",
       false,
       ""},
      {"a folder given",
       {{"files/x", "x\r\n"}},
       {"files/FOLDER.X"},
       "files/FOLDER.X",
       true,
       reportLine("Path/File access error", "1F3B:0071")},
      {"a file where the folder would be",
       {{"files/SALES.PRG", bound}, {"files/SALES", "keep\r\n"}},
       {},
       "files/SALES.PRG",
       true,
       reportLine("Path/File access error", "1F3B:0071")},
      {"no such file",
       {{"files/x", "x\r\n"}},
       {},
       "files/GONE.PRG",
       true,
       reportLine("File not found", "1F3B:0046")},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    for (const auto& [path, bytes] : c.before) files.plant(path, bytes);
    files.folders.insert(c.folders.begin(), c.folders.end());
    terminal.ownConsole = c.alone;
    terminal.input = "x";  // the key the end waits for
    std::set<std::string> foldersBefore = files.folders;
    fake::Outcome outcome = fake::runInMemory(files, terminal, c.given.c_str());
    if (c.outputs.starts_with("\r\n")) {
      EXPECT_EQ(outcome.status, 255) << c.what;
      EXPECT_NE(terminal.shown.find(c.outputs), std::string::npos) << c.what << terminal.shown;
      EXPECT_EQ(files.files, c.before) << c.what << ": nothing made";
      EXPECT_EQ(files.folders, foldersBefore) << c.what << ": nothing made";
      continue;
    }
    std::string at = c.outputs.empty() ? "" : c.outputs + "/";
    EXPECT_EQ(outcome.status, 0) << c.what << terminal.shown;
    EXPECT_EQ(files.files[at + "PREFACE"], "pre\r\n") << c.what;
    EXPECT_EQ(files.files[at + "A"], "A body\r\n") << c.what;
    EXPECT_NE(files.files[at + "QUILLMAR.LST"].find("Procedure file: A"), std::string::npos)
        << c.what;
    for (const auto& [path, bytes] : c.before) {
      if (at.empty() || !path.starts_with(at)) {
        EXPECT_EQ(files.files[path], bytes) << c.what;
      }
    }
  }
}

// With a directory asked for, the outputs go there, made when missing with
// every folder on its way, while the bound file is found where the user
// stands; names from the bound file stay beneath the directory.
TEST(Policies, OutputsGoToTheDirectoryAskedFor) {
  const std::string bound = "pre\r\n" + testing_support::procedureWithBody("A");
  const struct {
    const char* what;
    std::string directory;
    std::string procedure;  // in the bound file, after A
    std::set<std::string> foldersBefore;
    std::string outputs;  // the folder that holds them, or the report
  } cases[] = {
      {"a missing folder", "out", "", {}, "out"},
      {"a nested name", "out/a/b", "", {}, "out/a/b"},
      {"a folder there", "out", "", {"out"}, "out"},
      {"from the root", "/abs/out", "", {}, "abs/out"},
      {"a name that leaves it", "out", "../X", {}, reportLine("Bad file name", "0B10:01A8")},
      {"a file in the way",
       "TEST.PRG/out",
       "",
       {},
       reportLine("Path/File access error", "1F3B:0071")},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.files["TEST.PRG"] =
        bound + (c.procedure.empty() ? "" : testing_support::procedureWithBody(c.procedure));
    files.folders = c.foldersBefore;
    split::SplitOptions options;
    options.directory = c.directory;
    fake::Outcome outcome = fake::runInMemory(files, terminal, "test", options);
    if (c.outputs.starts_with("\r\n")) {
      EXPECT_EQ(outcome.status, 255) << c.what;
      EXPECT_TRUE(terminal.shown.ends_with(c.outputs)) << c.what << terminal.shown;
      EXPECT_FALSE(files.files.contains("X")) << c.what;
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << c.what << terminal.shown;
    EXPECT_EQ(files.files[c.outputs + "/PREFACE"], "pre\r\n") << c.what;
    EXPECT_EQ(files.files[c.outputs + "/A"], "A body\r\n") << c.what;
    // The list names the bound file as typed, as it does without a directory.
    EXPECT_NE(files.files[c.outputs + "/QUILLMAR.LST"].find("Unbinding Ornavel file: TEST.PRG\r\n"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(files.files["TEST.PRG"], bound) << c.what;
    EXPECT_FALSE(files.files.contains("PREFACE")) << c.what << ": none where the user stands";
  }
}

// Several bound files at once: each is split, one after the other, into a
// folder of its own named after it, beside it or inside the directory asked
// for; the first failure ends the rest with its report.
// Names with characters code page 437 lacks, as the Windows host hands them
// over (a wide mark each): two that both show as "??.PRG" are two files,
// each split into its own folder, and every place that shows a name shows
// '?' for a mark.
TEST(Policies, NamesWithWideMarksAreTheirOwnFiles) {
  using textio::windows::wideMarkOf;
  const std::string japan = wideMarkOf(0x65E5) + wideMarkOf(0x672C);
  const std::string china = wideMarkOf(0x4E2D) + wideMarkOf(0x56FD);
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::string directory;
    std::vector<std::string> folders;  // that hold each file's outputs, in turn
  } cases[] = {
      {"beside each", {japan + ".PRG", china + ".PRG"}, "", {japan, china}},
      {"inside a directory of such a name",
       {china + ".PRG", japan + ".PRG"},
       japan,
       {japan + "/" + china, japan + "/" + japan}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.rules = textio::NameRules::kWindows;
    files.plant(japan + ".PRG", "from one\r\n" + testing_support::procedureWithBody("A"));
    files.plant(china + ".PRG", "from two\r\n" + testing_support::procedureWithBody("B"));
    ScriptedTerminal terminal;
    terminal.ownConsole = true;  // which says where the files went
    split::SplitOptions options;
    options.directory = c.directory;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, c.given, options);
    ASSERT_EQ(outcome.status, 0) << c.what << terminal.shown;
    const std::string& first = c.folders[0];
    const std::string& second = c.folders[1];
    const std::string firstText = c.given[0] == japan + ".PRG" ? "from one\r\n" : "from two\r\n";
    const std::string secondText = c.given[0] == japan + ".PRG" ? "from two\r\n" : "from one\r\n";
    EXPECT_EQ(files.files[first + "/PREFACE"], firstText) << c.what;
    EXPECT_EQ(files.files[second + "/PREFACE"], secondText) << c.what;
    EXPECT_NE(first, second);
    EXPECT_EQ(terminal.shown.find('\0'), std::string::npos) << c.what << ": no mark on the screen";
    EXPECT_NE(terminal.shown.find("Ornavel file name: ??.PRG"), std::string::npos) << c.what;
    EXPECT_NE(terminal.shown.find(c.directory.empty() ? "Files written to /??\r\n"
                                                      : "Files written to /?"
                                                        "?/?"
                                                        "?\r\n"),
              std::string::npos)
        << c.what << terminal.shown;
    EXPECT_NE(files.files[first + "/QUILLMAR.LST"].find("Unbinding Ornavel file: /??.PRG\r\n"),
              std::string::npos)
        << c.what << files.files[first + "/QUILLMAR.LST"];
  }

  // Two that differ in the case of letters the code page lacks are one
  // folder's to the system: refused, with nothing made.
  std::string upper, lower;
  for (std::uint16_t unit : {0x0421, 0x043A, 0x043B, 0x0430, 0x0434}) {
    upper += wideMarkOf(unit >= 0x430 ? static_cast<std::uint16_t>(unit - 0x20) : unit);
    lower += wideMarkOf(unit >= 0x430 ? unit : static_cast<std::uint16_t>(unit + 0x20));
  }
  MemoryFiles files;
  files.rules = textio::NameRules::kWindows;
  files.plant(upper + ".PRG", "one\r\n");
  files.plant(lower + ".TXT", "two\r\n");
  MemoryFiles before = files;
  ScriptedTerminal terminal;
  fake::Outcome outcome =
      fake::splitEachInMemory(files, terminal, {upper + ".PRG", lower + ".TXT"}, {});
  EXPECT_EQ(outcome.status, split::kRefusedStatus);
  EXPECT_EQ(outcome.ended.sameFolder.size(), 3u);
  EXPECT_EQ(files.files, before.files) << "nothing made";
  EXPECT_EQ(files.folders, before.folders);
}

// A directory whose last folder cannot be made (a name too long, a character
// refused): the run fails there, and the folders made on the way to it are
// taken back, so that the mistake leaves nothing behind.
TEST(Policies, ADirectoryThatCannotBeMadeLeavesNoFolderOnItsWay) {
  const struct {
    const char* what;
    std::string directory;
    textio::NameRules rules;
    int number;  // the error
  } cases[] = {
      {"a component too long", "made/new/" + std::string(256, 'x'), textio::NameRules::kPosix,
       textio::kBadFileName},
      {"a character Windows refuses", "made\\new\\a|b", textio::NameRules::kWindows,
       textio::kBadFileName},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.rules = c.rules;
    files.plant("TEST.PRG", "pre\r\n" + testing_support::procedureWithBody("A"));
    MemoryFiles before = files;
    ScriptedTerminal terminal;
    split::SplitOptions options;
    options.directory = c.directory;
    fake::Outcome outcome = fake::runInMemory(files, terminal, "TEST.PRG", options);
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_NE(terminal.shown.find(textio::errorMessage(c.number)), std::string::npos)
        << c.what << terminal.shown;
    EXPECT_EQ(files.folders, before.folders) << c.what;
    EXPECT_EQ(files.files, before.files) << c.what;
  }
}

TEST(Policies, SeveralBoundFilesEachGetAFolderOfTheirOwn) {
  const std::string bound = "pre\r\n" + testing_support::procedureWithBody("A");
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::string directory;
    std::map<std::string, std::string> extra;  // besides a/SALES.PRG and b/NAME
    std::vector<std::string> folders;          // those that hold outputs afterwards
    std::string report;                        // the last report, when it fails
  } cases[] = {
      {"beside each", {"a/SALES.PRG", "b/NAME"}, "", {}, {"a/SALES", "b/NAME.OUT"}, ""},
      {"a name that gets .PRG", {"a/SALES", "b/NAME"}, "", {}, {"a/SALES", "b/NAME.OUT"}, ""},
      {"inside the directory",
       {"a/SALES.PRG", "b/NAME"},
       "out",
       {},
       {"out/NAME.OUT", "out/SALES"},
       ""},
      {"the second missing",
       {"a/SALES.PRG", "b/GONE.PRG", "b/NAME"},
       "",
       {},
       {"a/SALES"},
       reportLine("File not found", "1F3B:0046")},
      {"a file in the way of a folder",
       {"a/SALES.PRG", "b/NAME"},
       "",
       {{"b/NAME.OUT", "keep\r\n"}},
       {"a/SALES"},
       reportLine("Path/File access error", "1F3B:0071")},
      // --each: one name given gets the layout of several.
      {"each: one given", {"a/SALES.PRG"}, "", {}, {"a/SALES"}, ""},
      {"each: one given, inside the directory", {"b/NAME"}, "out", {}, {"out/NAME.OUT"}, ""},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("a/SALES.PRG", bound);
    files.plant("b/NAME", bound);
    for (const auto& [path, bytes] : c.extra) files.plant(path, bytes);
    split::SplitOptions options;
    options.directory = c.directory;
    options.ownFolders = std::string_view(c.what).starts_with("each:");
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, c.given, options);
    EXPECT_EQ(outcome.status, c.report.empty() ? 0 : 255) << c.what << terminal.shown;
    if (!c.report.empty()) {
      EXPECT_TRUE(terminal.shown.ends_with(c.report)) << c.what;
    }
    std::vector<std::string> holding;
    for (const auto& [path, bytes] : files.files)
      if (path.ends_with("/QUILLMAR.LST")) holding.push_back(path.substr(0, path.rfind('/')));
    EXPECT_EQ(holding, c.folders) << c.what;
    for (const std::string& folder : holding) {
      EXPECT_EQ(files.files[folder + "/PREFACE"], "pre\r\n") << c.what << ": " << folder;
      EXPECT_EQ(files.files[folder + "/A"], "A body\r\n") << c.what << ": " << folder;
    }
    EXPECT_EQ(files.files["a/SALES.PRG"], bound) << c.what;
    EXPECT_EQ(files.files["b/NAME"], bound) << c.what;
  }
}

// The working folder changed for the length of a test.
struct InFolder {
  explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before); }
  std::filesystem::path before;
};

// What a name finds, and what opening it for a procedure does, is the same
// on the in-memory host as on the system's, over the same files: the rules
// are the run's, and the hosts give only their primitives. (Links, which
// the in-memory host has none of, are the system's own wall: trust_test.)
TEST(Policies, TheInMemoryAndTheSystemHostsGiveTheSameAnswers) {
  const std::vector<std::string> present = {"Sales.prg", "sub/x", "twin", "TWIN"};
  const std::vector<std::string> names = {
      "sales.prg", "SALES.PRG", "Sales.prg", "sales",   "sub/X",    "Sub/x",       "SUB/x", "twin",
      "Twin",      "nothere",   "new",       "sub/new", "sub//y",   "./z",         "sub/",  "sub",
      "nodir/z",   "",          "../up",     "/abs",    "sub/../y", "sub/../../up"};
  testing_support::ScratchDir dir;
  std::filesystem::create_directory(dir.path / "sub");
  MemoryFiles memory;
  memory.folders.insert("sub");
  for (const std::string& file : present) {
    testing_support::writeFile(dir / file, "bytes\r\n");
    memory.plant(file, "bytes\r\n");
  }
  InFolder here(dir.path);
  std::unique_ptr<textio::FileSystem> system = textio::systemFiles();
  ScriptedTerminal terminal;
  textio::Session inMemory{memory, terminal, terminal.signals, {}, {}};
  textio::Session onSystem{*system, terminal, terminal.signals, {}, {}};
  auto opening = [](textio::Session& session, const std::string& name) {
    try {
      textio::close(textio::openForWriting(session, name, split::kOpenProcedureFile));
      return std::string("written");
    } catch (const textio::Failure& failure) {
      return std::to_string(failure.number) + " at " + textio::formatLocation(failure.where).data();
    }
  };
  for (const std::string& name : names) {
    if (!name.empty()) {
      EXPECT_EQ(textio::findTypedName(memory, name), textio::findTypedName(*system, name))
          << "finding " << name;
    }
    EXPECT_EQ(opening(inMemory, name), opening(onSystem, name)) << "opening " << name;
  }
  for (const std::string& name : names) {
    EXPECT_EQ(memory.entryAt(name), system->entryAt(name)) << "afterwards: " << name;
  }
}

}  // namespace

namespace {

// The bound file is found first: a name that finds no file to read, or that
// DOS takes for an output, ends the run before either output is made or
// emptied, so an earlier split in the folder stays byte for byte.
TEST(Policies, AMistakenNameLeavesAnEarlierSplitAsItWas) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"missing\r", "File not found"},
      {"nodir/x.prg\r", "Path not found"},
      {"\r", "File not found"},
      {"quillmar.lst\r", "File already open"},
      {"./Preface\r", "File already open"},
      {".\r", "Path/File access error"},
      {"sub/../QUILLMAR.LST\r", "File already open"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("PREFACE", "* an earlier split\r\n");
    files.plant("QUILLMAR.LST", "********  QUILLMAR FILE LIST  ********\r\n");
    files.plant("MAIN", "? 1\r\n");
    files.plant("sub/x", "x\r\n");
    const std::map<std::string, std::string> before = files.files;
    terminal.input = c.typed;
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    EXPECT_EQ(outcome.status, 255) << c.typed;
    EXPECT_NE(terminal.shown.find("\r\n" + std::string(c.message) + " in module QUILLMAR"),
              std::string::npos)
        << c.typed << terminal.shown;
    EXPECT_EQ(files.files, before) << c.typed;
  }
}

// The bound file is found before the outputs' folder is made: a name that
// finds nothing makes no folder, beside it or inside -d's.
TEST(Policies, AMistakenNameMakesNoFolder) {
  for (bool several : {false, true}) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("X.PRG", "pre\r\n");
    std::vector<std::string> given = {"GONE.PRG"};
    if (several) given.insert(given.begin(), "X.PRG");
    split::SplitOptions options;
    options.directory = "new/deeper";
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, given, options);
    EXPECT_EQ(outcome.status, 255) << several;
    EXPECT_NE(terminal.shown.find("File not found in module QUILLMAR"), std::string::npos)
        << several;
    std::set<std::string> folders = {};
    if (several) folders = {"new", "new/deeper", "new/deeper/X"};
    EXPECT_EQ(files.folders, folders) << several;
  }
}

// Under Windows' rules a -d that names a device, or a drive that is not
// there, is refused as a name out of the bound file would be, with nothing
// made: 64, and 68 (Device unavailable) for the drive.
TEST(Policies, ADirectoryThatCanBeNoFolderIsRefusedFirst) {
  const struct {
    const char* directory;
    const char* message;
  } cases[] = {
      {"x\\LPT1", "Bad file name"},
      {"x/con.txt/y", "Bad file name"},
      {"x\\a:b", "Bad file name"},
      {"Q:\\out", "Device unavailable"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.rules = textio::NameRules::kWindows;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", "pre\r\n");
    split::SplitOptions options;
    options.directory = c.directory;
    fake::Outcome outcome = fake::runInMemory(files, terminal, "TEST.PRG", options);
    EXPECT_EQ(outcome.status, 255) << c.directory;
    EXPECT_NE(terminal.shown.find(std::string("\r\n") + c.message + " in module QUILLMAR"),
              std::string::npos)
        << c.directory << terminal.shown;
    EXPECT_TRUE(files.folders.empty()) << c.directory;
    EXPECT_EQ(files.files.size(), 1U) << c.directory;
  }
}

}  // namespace
