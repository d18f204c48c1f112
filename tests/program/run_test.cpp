// Whole runs of the program with redirected standard streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;

namespace {

std::string normalOut(const std::string& typed, const std::string& rows = "") {
  return screenHead(typed) + "\r\nWriting file PREFACE\r\n" + rows + "\r\nProgram end\r\n";
}

TEST(Run, CopiesEveryLineIntoThePreface) {
  ScratchDir dir;
  std::string bound = std::string("a\rb\nc\r\n\0d\r\n", 11) +
                      "PROCEDUREx\r\nlast\x1a"
                      "after\r\n";
  RunResult r = runBinary(dir, " test \r\n", {{"TEST.PRG", bound}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, normalOut(" test "));
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{
                         {"PREFACE", "a\r\nb\nc\r\nd\r\nPROCEDUREx\r\nlast\r\n"},
                         {"QUILLMAR.LST", listFile()}}));
}

TEST(Run, EmptyBoundFileGivesAnEmptyPreface) {
  ScratchDir dir;
  RunResult r = runBinary(dir, "TEST.PRG\n", {{"TEST.PRG", ""}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, normalOut("TEST.PRG"));
  EXPECT_EQ(r.files["PREFACE"], "");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile());
}

TEST(Run, TypedLineEditingOnARedirectedInput) {
  ScratchDir dir;
  RunResult r = runBinary(dir, "tesx\bt\x1b\t\n", {{"TEST.PRG", "x\r\n"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, normalOut("test"));
  EXPECT_EQ(r.files["PREFACE"], "x\r\n");
}

TEST(Run, TooLongAnswerBellsAndKeeps255Characters) {
  ScratchDir dir;
  std::string name = std::string(251, 'a') + ".prg";
  RunResult r = runBinary(dir, name + "zz\r\n", {});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out.substr(0, screenHead("").size() - 2),
            screenHead("").substr(0, screenHead("").size() - 2));
  EXPECT_NE(r.out.find("\x07\x07" + name + "\r\n"), std::string::npos);
  EXPECT_TRUE(endsWithReport(r.out, "File not found"));
}

struct FailureCase {
  const char* what;
  std::string typed;
  std::map<std::string, std::string> inputs;
  std::string message;
  std::map<std::string, std::string> files;  // what stays on disk
};

TEST(Run, FailuresReportStopAndKeepWhatWasWritten) {
  std::string tenLines;
  for (int i = 1; i <= 10; ++i) tenLines += "L" + std::to_string(i) + "\r\n";
  const FailureCase cases[] = {
      {"missing bound file", "missing\r", {}, "File not found", {}},
      {"empty answer becomes .PRG", "\r", {}, "File not found", {}},
      {"the list file's own name", "quillmar.lst\r", {}, "File already open", {}},
      {"missing directory", "nodir/x.prg\r", {}, "Path not found", {}},
      {"line of 32767 bytes",
       "test\r",
       {{"TEST.PRG", tenLines + std::string(32767, 'x')}},
       "Illegal function call",
       {{"PREFACE", "L1\r\nL2\r\nL3\r\n"}, {"QUILLMAR.LST", listFile()}}},
      {"standard input ends early", "test", {{"TEST.PRG", "x\r\n"}}, "Input past end of file", {}},
  };
  for (const FailureCase& c : cases) {
    ScratchDir dir;
    RunResult r = runBinary(dir, c.typed, c.inputs);
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_TRUE(endsWithReport(r.out, c.message)) << c.what << "\n" << r.out;
    EXPECT_EQ(r.files, c.files) << c.what;
  }
}

// Standard error's lines from the program, with LF ends: under wine, wine
// writes lines of its own there, and Windows ends a line with CR LF.
std::string programsErrors(const std::string& err) {
  std::string lines, line;
  for (std::istringstream in(err); std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (!testingWindowsProgram() || line.starts_with("quillmar: ")) lines += line + "\n";
  }
  return lines;
}

// The screen's report is the DOS program's; standard error gets one line
// more that says where, and a run that ends well says nothing there.
TEST(Run, AFailureIsExplainedOnStandardError) {
  // Line 1 the preface, 2-7 a block, 8 A's line, 9 its body, 10-15 a block, 16 X's line.
  const std::string bound =
      testing_support::bindProcedures({"pre"}, {{"A", {"a"}}, {"nodir/X", {"x"}}});
  ScratchDir failing;
  RunResult r = runBinary(failing, "ALL\r", {{"ALL.PRG", bound}});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Path not found")) << r.out;
  EXPECT_EQ(programsErrors(r.err),
            "quillmar: ALL.PRG:16: procedure file \"nodir/X\": error 76, Path not found\n");

  ScratchDir fine;
  r = runBinary(fine, "ALL\r",
                {{"ALL.PRG", testing_support::bindProcedures({"pre"}, {{"A", {"a"}}})}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(programsErrors(r.err), "");
}

// Quiet, a failure still says where it stopped, and only there: standard
// output stays empty, the status and the files are the same as without it.
TEST(Run, QuietKeepsTheExplanationTheStatusAndTheFiles) {
  const std::string bound =
      testing_support::bindProcedures({"pre"}, {{"A", {"a"}}, {"nodir/X", {"x"}}});
  RunResult runs[2];
  for (bool quiet : {false, true}) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = {"ALL"};
    if (quiet) options.arguments.insert(options.arguments.begin(), "-q");
    runs[quiet] = runBinary(dir, "", {{"ALL.PRG", bound}}, options);
  }
  EXPECT_EQ(runs[1].status, 255);
  EXPECT_EQ(runs[1].out, "");
  EXPECT_FALSE(runs[0].out.empty());
  EXPECT_EQ(programsErrors(runs[1].err),
            "quillmar: ALL.PRG:16: procedure file \"nodir/X\": error 76, Path not found\n");
  EXPECT_EQ(runs[1].err, runs[0].err);
  EXPECT_EQ(runs[1].files, runs[0].files);
}

// The forms getopt users type: bundled flags, attached values, a long
// option's value after it or after '=', unambiguous prefixes, options after
// the file, and "--" before a file that starts with '-'.
TEST(Run, OptionsInTheirUsualForms) {
  // At the start, A needs no block of its own; B has none.
  const std::string bound = "PROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\n";
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> made;  // files the run leaves, besides the bound files
    bool listed;                    // standard output starts with the list's heading
    bool whole;                     // B stayed in A
    bool quiet = false;             // nothing on standard output
    std::string lfBound = {};       // TEST.PRG instead, in LF lines
    std::string ownBound = {};      // TEST.PRG instead, of these bytes
    std::string aIs = {};           // A's bytes, where set
  } cases[] = {
      {{"-ln", "test"}, {}, true, false},
      {{"test", "-l"}, {}, true, false},
      {{"-dout", "test"}, {"out/A", "out/B", "out/PREFACE", "out/QUILLMAR.LST"}, false, false},
      {{"--directory", "out", "test"},
       {"out/A", "out/B", "out/PREFACE", "out/QUILLMAR.LST"},
       false,
       false},
      {{"--dir=out", "test"}, {"out/A", "out/B", "out/PREFACE", "out/QUILLMAR.LST"}, false, false},
      {{"--whole", "test"}, {"A", "PREFACE", "QUILLMAR.LST"}, false, true},
      {{"--", "-x.prg"}, {"A", "B", "PREFACE", "QUILLMAR.LST"}, false, false},
      {{"-e", "test"}, {"TEST/A", "TEST/B", "TEST/PREFACE", "TEST/QUILLMAR.LST"}, false, false},
      {{"-q", "test"}, {"A", "B", "PREFACE", "QUILLMAR.LST"}, false, false, true},
      {{"test", "--quiet"}, {"A", "B", "PREFACE", "QUILLMAR.LST"}, false, false, true},
      {{"-qlnd", "out", "test"}, {}, true, false},  // the list is the work: shown
      // A bind shows no screen: nothing on standard output.
      {{"--bind", "OUT.PRG", "TEST.PRG"}, {"OUT.PRG"}, false, false, true},
      {{"--bind=OUT.PRG", "-n", "TEST.PRG"}, {"OUT.PRG"}, false, false, true},
      {{"TEST.PRG", "-l", "--bi", "OUT.PRG"}, {}, true, false},
      {{"test", "--lf"},
       {"A", "B", "PREFACE", "QUILLMAR.LST"},
       false,
       false,
       false,
       "PROCEDURE A\na\nPROCEDURE B\nb\n"},
      // By default one line that ends in an LF alone, which the bind refuses.
      {{"--bind", "OUT.PRG", "--lf", "TEST.PRG"},
       {"OUT.PRG"},
       false,
       false,
       true,
       {},
       "PROCEDURE A\na\nPROCEDURE B\nb\n"},
      // By default it would not come back: one line that ends in an LF alone.
      {{"--lf", "--check", "TEST.PRG"},
       {},
       false,
       false,
       false,
       {},
       "\n\n" + std::string(60, '*') + "\n*    A.PRG\n" + std::string(60, '*') +
           "\n\nPROCEDURE A\na\n"},
      {{"test", "--utf8-text"},
       {"A", "B", "PREFACE", "QUILLMAR.LST"},
       false,
       false,
       false,
       {},
       "PROCEDURE A\r\n\x82\xC9\r\nPROCEDURE B\r\nb\r\n",
       "\xC3\xA9\xE2\x95\x94\r\n"},  // é╔
      {{"--utf8-t", "--bind", "OUT.PRG", "TEST.PRG"},
       {"OUT.PRG"},
       false,
       false,
       true,
       {},
       "\xC3\xA9\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    std::string test = !c.ownBound.empty() ? c.ownBound : c.lfBound.empty() ? bound : c.lfBound;
    RunResult r = runBinary(dir, "", {{"TEST.PRG", test}, {"-x.prg", bound}}, options);
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    EXPECT_EQ(r.status, 0) << joined << r.err;
    EXPECT_EQ(r.out.starts_with("What         Lines        Bytes  Name"), c.listed) << joined;
    EXPECT_EQ(r.out.empty(), c.quiet) << joined;
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path / "work"))
      if (entry.is_regular_file()) {
        std::string name =
            std::filesystem::relative(entry.path(), dir.path / "work").generic_string();
        if (name != "TEST.PRG" && name != "-x.prg") made.push_back(name);
      }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, c.made) << joined;
    if (!c.lfBound.empty()) {
      EXPECT_EQ(readFile((dir.path / "work" / "A").string()), "a\n");
    }
    if (!c.aIs.empty()) {
      EXPECT_EQ(readFile((dir.path / "work" / "A").string()), c.aIs) << joined;
    }
    if (c.whole) {
      EXPECT_EQ(readFile((dir.path / "work" / "A").string()), "a\r\nPROCEDURE B\r\nb\r\n");
    }
  }
}

TEST(Run, ReportFollowsTheScreenSoFar) {
  ScratchDir dir;
  RunResult r = runBinary(dir, "missing\r\n", {});
  std::string report = r.out.substr(screenHead("missing").size());
  EXPECT_EQ(r.out.substr(0, screenHead("missing").size()), screenHead("missing"));
  EXPECT_TRUE(report.starts_with("\r\nFile not found in module QUILLMAR at address "));
  EXPECT_EQ(report.size(),
            std::string("\r\nFile not found in module QUILLMAR at address 0000:0000\r\n").size());
}

TEST(Run, ArgumentsAreQuestionsThatTouchNothing) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string firstLine;  // of standard output and standard error together
  } cases[] = {
      {{"--version"}, 0, "quillmar 1.3.0\n"},
      {{"--help"}, 0, "Usage: quillmar [OPTION]... [FILE]...\n"},
      {{"test", "--help"}, 0, "Usage: quillmar [OPTION]... [FILE]...\n"},
      {{"-h"}, 0, "Usage: quillmar [OPTION]... [FILE]...\n"},
      {{"-x"}, 2, "quillmar: unknown option -x (try 'quillmar --help')\n"},
      {{"-d"}, 2, "quillmar: -d needs a directory (try 'quillmar --help')\n"},
      {{"test", "--directory"},
       2,
       "quillmar: --directory needs a directory (try 'quillmar --help')\n"},
      {{"-lx", "test"}, 2, "quillmar: unknown option -x (try 'quillmar --help')\n"},
      {{"--nope", "test"}, 2, "quillmar: unknown option --nope (try 'quillmar --help')\n"},
      {{"--whole-sources=yes", "test"},
       2,
       "quillmar: unknown option --whole-sources=yes (try 'quillmar --help')\n"},
      {{"--he"}, 0, "Usage: quillmar [OPTION]... [FILE]...\n"},
      {{"--vers"}, 0, "quillmar 1.3.0\n"},
      {{"--directory=", "test"},
       2,
       "quillmar: an empty directory for --directory= (try 'quillmar --help')\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    options.errorsToo = true;
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "x\r\n"}}, options);
    EXPECT_EQ(r.status, c.status) << c.arguments[0];
    if (c.arguments[0] == "--help" || c.arguments[0] == "-h") {
      std::string manual =
          testingWindowsProgram()
              ? "The manual: quillmar.txt, beside quillmar.exe. quillmar /? shows this text."
              : "The manual: man quillmar";
      EXPECT_NE(r.out.find(manual), std::string::npos) << r.out;
    }
    std::string out = r.out;
    if (testingWindowsProgram()) std::erase(out, '\r');  // text mode: CR LF on Windows
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.firstLine) << c.arguments[0];
    EXPECT_TRUE(r.files.empty()) << c.arguments[0];
  }
}

// An argument that starts with '/' is a path on Linux; on Windows it is an
// option unless it names a path that exists, as Windows users write them.
// What the machine's own root holds is not the test's: where a path is
// read, the run is the same as that name typed at the prompt, whatever it
// finds; a word is an option on Windows only where the root has no entry of
// that name (wine's root folder is the Unix one, found whatever the case).
bool rootHolds(const std::string& slashWord) {
  auto folded = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/", error))
    if (folded(entry.path().filename().string()) == folded(slashWord.substr(1))) return true;
  return false;
}

TEST(Run, SlashArgumentsAsEachSystemReadsThem) {
  ScratchDir boundDir;
  std::string bound = (boundDir.path / "work" / "TEST.PRG").string();
  const struct {
    std::string argument;
    int windowsStatus;  // as an option on Windows; -1: a path there too
  } cases[] = {
      {"/h", 0},  // Windows: the usage
      {"/HELP", 0},
      {"/x", 2},    // Windows: an unknown option
      {bound, -1},  // a path that exists is the bound file on both
  };
  for (const auto& c : cases) {
    ScratchDir namedDir, typedDir;
    RunOptions options;
    options.errorsToo = true;
    options.arguments = {c.argument};
    const std::map<std::string, std::string> inputs = {{"TEST.PRG", "x\r\n"}};
    RunResult named = runBinary(c.argument == bound ? boundDir : namedDir, "", inputs, options);
    bool option = testingWindowsProgram() && c.windowsStatus >= 0 && !rootHolds(c.argument);
    if (option) {
      EXPECT_EQ(named.status, c.windowsStatus) << c.argument << "\n" << named.out;
      EXPECT_TRUE(named.files.empty()) << c.argument;
      continue;
    }
    options.arguments.clear();
    RunResult typed = runBinary(typedDir, c.argument + "\r", inputs, options);
    EXPECT_EQ(named.status, typed.status) << c.argument << "\n" << named.out;
    EXPECT_EQ(named.out, typed.out) << c.argument;
    EXPECT_EQ(named.files, typed.files) << c.argument;
    if (c.argument == bound) {
      EXPECT_EQ(named.status, 0) << named.out;
    }
  }
}

// A list and an answer are the work itself: into a pipe with no reader they
// end as SIGPIPE ends a program, with no word; into a full device they say
// so and fail. Nothing is written either way.
TEST(Run, ListsAndAnswersThatStandardOutputCannotTake) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"}, {"--version"}, {"-l", "TEST.PRG"}, {"--list=tsv", "TEST.PRG"}};
  for (const auto& arguments : commands) {
    for (bool full : {false, true}) {
      if (full && testingWindowsProgram()) continue;  // no /dev/full on Windows
      ScratchDir dir;
      RunOptions options;
      options.arguments = arguments;
      if (full) options.output = "/dev/full";
      options.closedPipe = !full;
      RunResult r = runBinary(dir, "", {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\n"}}, options);
      EXPECT_EQ(r.status, full ? 255 : 141) << arguments[0] << full;
      EXPECT_EQ(r.err, full ? "quillmar: standard output: error 61, Disk full\n" : "")
          << arguments[0];
      EXPECT_TRUE(r.files.empty()) << arguments[0];
    }
  }
}

// The bound file named on the command line answers the prompt: the same
// bytes on standard output and in every file as the same name typed, a
// missing file included.
TEST(Run, BoundFileAsTheArgumentIsTheTypedAnswer) {
  const std::string bound = "pre\r\nPROCEDURE A\r\na\r\n";
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string typed;
  } cases[] = {
      {"a name", {"test"}, "test\r"},
      {"with blanks and an extension", {"  test.prg "}, "  test.prg \r"},
      {"after --", {"--", "test"}, "test\r"},
      {"a lone -, a name and no option", {"-"}, "-\r"},
      {"a missing file", {"missing"}, "missing\r"},
      {"a name of 70 characters", {std::string(66, 'n')}, std::string(66, 'n') + "\r"},
  };
  for (const auto& c : cases) {
    ScratchDir typedDir, namedDir;
    RunResult typed = runBinary(typedDir, c.typed, {{"TEST.PRG", bound}});
    RunOptions options;
    options.arguments = c.arguments;
    RunResult named = runBinary(namedDir, "", {{"TEST.PRG", bound}}, options);
    EXPECT_EQ(named.status, typed.status) << c.what;
    EXPECT_EQ(named.out, typed.out) << c.what;
    EXPECT_EQ(named.files, typed.files) << c.what;
  }
}

// A name given whole: neither the 255 characters nor the codes the keyboard
// cannot type limit it.
TEST(Run, BoundFileAsTheArgumentIsTakenWhole) {
  if (testingWindowsProgram()) GTEST_SKIP() << "argv arrives in the ANSI code page";
  const std::string folder(150, 'd');
  const std::string name = folder + "/" + std::string(150, 'f') + "\xe9.prg";
  ScratchDir dir;
  std::filesystem::create_directories(dir.path / "work" / folder);
  RunOptions options;
  options.arguments = {name};
  RunResult r = runBinary(dir, "", {{name, "pre\r\n"}}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  std::string shown = folder + "/" + std::string(150, 'f') + "\xe9.prg";
  EXPECT_NE(r.out.find("Ornavel file name: " + shown + "\r\n"), std::string::npos) << r.out;
  std::string listed = std::string(150, 'D') + "/" + std::string(150, 'F') + "\xe9.PRG";
  EXPECT_NE(r.files["QUILLMAR.LST"].find("Unbinding Ornavel file: " + listed + "\r\n"),
            std::string::npos);
  EXPECT_EQ(r.files["PREFACE"], "pre\r\n");
}

// The real program takes the directory in both spellings, makes it on the
// real file system with the folders on its way, and finds the bound file
// where it was started.
TEST(Run, OutputsGoToTheDirectoryGiven) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-d", "out/sub", "test"},
        std::vector<std::string>{"--directory=out/sub", "test"}}) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = arguments;
    RunResult r = runBinary(dir, "", {{"TEST.PRG", "pre\r\nPROCEDURE A\r\na\r\n"}}, options);
    EXPECT_EQ(r.status, 0) << arguments[0] << "\n" << r.out;
    std::filesystem::path out = dir.path / "work" / "out" / "sub";
    EXPECT_EQ(readFile((out / "PREFACE").string()), "pre\r\n") << arguments[0];
    EXPECT_EQ(readFile((out / "A").string()), "a\r\n") << arguments[0];
    EXPECT_EQ(readFile((out / "QUILLMAR.LST").string()), listFile({"A"})) << arguments[0];
    EXPECT_FALSE(r.files.contains("PREFACE")) << arguments[0];
  }
}

// The real program, over an earlier split: a mistaken name empties nothing.
// The real system's opens are the point: nothing is made before the bound
// file is found.
TEST(Run, AMistakenNameEmptiesNoEarlierOutput) {
  for (const char* typed : {"missing\r", "\r", "quillmar.lst\r", "nodir/x\r"}) {
    ScratchDir dir;
    const std::map<std::string, std::string> earlier = {{"PREFACE", "* an earlier split\r\n"},
                                                        {"QUILLMAR.LST", listFile({"MAIN"})}};
    RunResult r = runBinary(dir, typed, earlier);
    EXPECT_EQ(r.status, 255) << typed;
    for (const auto& [name, bytes] : earlier)
      EXPECT_EQ(readFile((dir.path / "work" / name).string()), bytes) << typed << name;
    EXPECT_TRUE(r.files.empty()) << typed;
  }
}

// Several bound files on the command line: each split into a folder beside
// it, named after it, one after the other; "--" lets one start with '-',
// and a name without a dot finds its file with ".PRG", as a typed one does.
TEST(Run, SeveralBoundFilesAreSplitEachIntoItsFolder) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"TEST.PRG", "--", "-name"};
  RunResult r = runBinary(
      dir, "",
      {{"TEST.PRG", "pre\r\nPROCEDURE A\r\na\r\n"}, {"-NAME.PRG", "other\r\nPROCEDURE B\r\nb\r\n"}},
      options);
  EXPECT_EQ(r.status, 0) << r.out;
  std::filesystem::path work = dir.path / "work";
  EXPECT_EQ(readFile((work / "TEST" / "A").string()), "a\r\n");
  EXPECT_EQ(readFile((work / "-NAME" / "PREFACE").string()), "other\r\n");
  EXPECT_EQ(readFile((work / "-NAME" / "B").string()), "b\r\n");
  EXPECT_TRUE(r.files.empty()) << "nothing where the program started";
}

// Every entry of a folder, beneath it too, with its bytes and its time: a
// list that touched anything, even a time, changes it.
std::map<std::string, std::string> stateOf(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> state;
  auto timeOf = [](const fs::path& p) {
    return std::to_string(fs::last_write_time(p).time_since_epoch().count());
  };
  state["."] = timeOf(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).generic_string();
    state[name] = timeOf(entry.path()) +
                  (entry.is_regular_file() ? " " + readFile(entry.path().string()) : "/");
  }
  return state;
}

// The real program: the list goes to standard output as a table, and the
// folder is left as it was, to its times; --no-clobber names what it would
// replace and touches nothing, else it splits. The real system is the point:
// its probe of each output, and the streams.
TEST(Run, AListWritesNothingAndNoClobberReplacesNothing) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  fs::path work = dir.path / "work";
  fs::create_directories(work);
  writeFile((work / "TEST.PRG").string(), "pre\r\nPROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\n");
  writeFile((work / "B").string(), "old\r\n");
  auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"TEST.PRG", "B"}) fs::last_write_time(work / name, past);
  fs::last_write_time(work, past);
  std::map<std::string, std::string> before = stateOf(work);

  RunOptions list;
  list.arguments = {"--list", "TEST.PRG"};
  RunResult r = runBinary(dir, "", {}, list);
  EXPECT_EQ(r.status, 0);
  // The list file: its heading (4 lines, 99 bytes) and a line of 19 for each procedure.
  std::string eol = testingWindowsProgram() ? "\r\n" : "\n";
  std::string rows =
      "new              1            5  PREFACE" + eol +
      "new              6          137  QUILLMAR.LST" + eol + "new              1            3  A" +
      eol + "replaces         1            3  B" + eol + "Program end" + eol +
      // PREFACE, A and B from pre, a and b; both PROCEDURE lines left out,
      // and neither after a block.
      "Total: 3 files, 3 lines, 11 bytes, from 5 lines read; 2 left out (blocks and "
      "PROCEDURE lines); 2 PROCEDURE lines without a block, the first at TEST.PRG:2" +
      eol +
      // With no whole block, --whole-sources keeps every line in PREFACE:
      // bound again, it is the file.
      "TEST.PRG: comes back byte for byte" + eol;
  std::size_t folderLine = r.out.find(eol) + eol.size();
  std::size_t firstRow = r.out.find(eol, folderLine) + eol.size();
  EXPECT_EQ(r.out.substr(0, folderLine), "What         Lines        Bytes  Name" + eol);
  std::string folder = r.out.substr(folderLine, firstRow - folderLine);
  EXPECT_TRUE(folder.starts_with("Folder: ") &&
              (folder.ends_with("work/" + eol) || folder.ends_with("work\\" + eol)))
      << folder;
  EXPECT_EQ(r.out.substr(firstRow), rows);
  EXPECT_EQ(stateOf(work), before);

  RunOptions keep;
  keep.arguments = {"--no-clobber", "TEST.PRG"};
  keep.errorsToo = true;
  r = runBinary(dir, "", {}, keep);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("B is there already"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("PREFACE"), std::string::npos) << r.out;
  EXPECT_EQ(stateOf(work), before);

  fs::remove(work / "B");
  keep.arguments = {"-n", "TEST.PRG"};
  r = runBinary(dir, "", {}, keep);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Writing file B"), std::string::npos) << r.out;
  EXPECT_EQ(r.files["A"], "a\r\n");
  EXPECT_EQ(r.files["B"], "b\r\n");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"A", "B"}));

  for (const char* option : {"--list", "-n"}) {
    RunOptions alone;
    alone.arguments = {option};
    EXPECT_EQ(runBinary(dir, "TEST.PRG\n", {}, alone).status, 2) << option;
  }
}

}  // namespace

namespace {

// The calls of a run by their names, as `strace -c` counts them; "total"
// their sum.
std::map<std::string, long> callsCounted(const std::string& counts) {
  std::map<std::string, long> calls;
  std::istringstream lines(readFile(counts));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
    // % time, seconds, usecs/call, calls, [errors,] name
    if (word.size() >= 5 && std::isdigit(static_cast<unsigned char>(word[3][0])))
      calls[word.back()] = std::stol(word[3]);
  }
  return calls;
}

constexpr int kCountedProcedures = 300;

// The real program under strace over a bound file of kCountedProcedures
// procedures, standard output to `out` (empty: a file); false, with the
// test skipped, where the calls cannot be the program's own.
bool countCalls(const std::vector<std::string>& arguments, const std::string& out,
                std::map<std::string, long>& calls) {
  if (testingWindowsProgram()) return false;
  if (std::system("strace -V > /dev/null 2>&1") != 0) return false;
  // The leak checker cannot run under ptrace, and the sanitizers' calls are not the program's.
  if (QUILLMAR_SANITIZED != 0) return false;
  std::string bound = "pre\r\n";
  for (int i = 0; i < kCountedProcedures; ++i)
    bound += "PROCEDURE P" + std::to_string(i) + "\r\nline\r\n";
  ScratchDir dir;
  std::string counts = dir / "counts";
  RunOptions options;
  options.wrapper = {"strace", "-f", "-c", "-o", counts};
  options.arguments = arguments;
  options.output = out;
  RunResult r = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
  EXPECT_EQ(r.status, 0) << arguments[0];
  calls = callsCounted(counts);
  return true;
}

// The system calls of each procedure file, counted by strace: one status
// call for each file opened (statx, or fstat where it is refused), and no
// wait before a write to standard output where a write never waits (the
// null device, a regular file). The real program's calls are the point.
TEST(Run, OneStatusCallAndNoWaitForEachProcedureFile) {
  for (const char* out : {"/dev/null", ""}) {
    std::map<std::string, long> calls;
    if (!countCalls({"TEST.PRG"}, out, calls))
      GTEST_SKIP() << "strace counts the Linux program's own calls alone";
    long status = calls["statx"] + calls["newfstatat"] + calls["fstat"];
    EXPECT_LE(status, kCountedProcedures + 40) << out << ": one status call a file";
    EXPECT_LT(calls["poll"] + calls["ppoll"], 40) << out << ": no wait a row";
    EXPECT_GE(calls["openat2"] + calls["openat"], kCountedProcedures) << out;
  }
}

// The look ahead of --list and --no-clobber asks each folder's facts once,
// not once a name, and the split under --no-clobber makes each file with
// one call and asks the working folder's name once: counted by strace, as
// the real program's calls are the point.
TEST(Run, TheLookAheadAsksEachFolderOnce) {
  // The POSIX build walks a name a component at a time, and so asks one
  // call more of each name than openat2 does.
  int walk = testingOpenat2() ? 0 : 1;
  const struct {
    const char* option;
    int perFile;  // calls at most, besides the run's own
  } cases[] = {{"-l", 2 + walk}, {"-n", 6 + 2 * walk}};
  for (const auto& c : cases) {
    std::map<std::string, long> calls;
    if (!countCalls({c.option, "TEST.PRG"}, "/dev/null", calls))
      GTEST_SKIP() << "strace counts the Linux program's own calls alone";
    EXPECT_LT(calls["getcwd"], 40) << c.option << ": the working folder's name once";
    EXPECT_LT(calls["faccessat"] + calls["faccessat2"], 40)
        << c.option << ": a folder's facts once";
    // The run's own, whatever its procedures: its start, its handlers, the
    // bound file and the list file.
    EXPECT_LE(calls["total"], c.perFile * kCountedProcedures + 400) << c.option;
  }
}

}  // namespace

namespace {

// A -d as users type it makes its folders as mkdir -p does, on the real
// file system, whose answers for ".." through a folder not yet made are the
// point; the list and --no-clobber take it alike. Windows reads '\' too.
TEST(Run, ADirectorySpelledAsUsersTypeIt) {
  const struct {
    const char* directory;
    const char* made;  // where the procedure's file is then
  } cases[] = {
      {"out/", "out/A"},   {"a//b", "a/b/A"},         {"g/../h", "h/A"},
      {"x/./y/", "x/y/A"}, {"n/../THERE", "THERE/A"}, {"THERE/new/", "THERE/new/A"},
  };
  for (const auto& c : cases) {
    for (const char* option : {"-l", "-n", ""}) {
      ScratchDir dir;
      std::filesystem::create_directories(dir.path / "work" / "THERE");
      RunOptions options;
      options.arguments = {"-d", c.directory, "TEST.PRG"};
      if (*option != '\0') options.arguments.insert(options.arguments.begin(), option);
      RunResult r = runBinary(dir, "", {{"TEST.PRG", "pre\r\nPROCEDURE A\r\na\r\n"}}, options);
      EXPECT_EQ(r.status, 0) << c.directory << " " << option << r.out << r.err;
      std::filesystem::path made = dir.path / "work" / c.made;
      if (std::string_view(option) == "-l") {
        EXPECT_FALSE(std::filesystem::exists(made)) << c.directory;
      } else {
        EXPECT_EQ(readFile(made.string()), "a\r\n") << c.directory << " " << option;
      }
    }
  }
}

}  // namespace

namespace {

// Standard output redirected onto a file a procedure is named by: the
// system's answer for what standard output is, on each platform, is the
// point. The procedure's open is error 55, and the file holds the screen's
// transcript alone; Windows finds "qlog" and "QLOG" one file.
TEST(Run, StandardOutputIsNoProceduresFile) {
  const struct {
    const char* procedure;
    const char* output;
    bool windowsOnly;
  } cases[] = {{"MAIN", "MAIN", false}, {"qlog", "QLOG", true}};
  for (const auto& c : cases) {
    if (c.windowsOnly && !testingWindowsProgram()) continue;
    ScratchDir dir;
    RunOptions options;
    options.arguments = {"B.PRG"};
    options.output = (dir.path / "work" / c.output).string();
    std::string bound = "pre\r\n\r\n\r\n" + std::string(60, '*') + "\r\n*    X.PRG\r\n" +
                        std::string(60, '*') + "\r\n\r\nPROCEDURE " + c.procedure +
                        "\r\nprecious\r\n";
    RunResult r = runBinary(dir, "", {{"B.PRG", bound}}, options);
    EXPECT_EQ(r.status, 255) << c.procedure << r.err;
    std::string transcript = readFile(options.output);
    EXPECT_EQ(transcript.find("precious"), std::string::npos) << c.procedure;
    EXPECT_NE(transcript.find("File already open in module QUILLMAR"), std::string::npos)
        << transcript;
    EXPECT_NE(r.err.find(std::string("B.PRG:8: procedure file \"") + c.procedure +
                         "\": error 55, File already open (standard output)"),
              std::string::npos)
        << r.err;
  }
}

// A second name of a bound file given earlier, a hard link or a symlink, is
// split once and said; a preface that is the bound file by a hard link is
// named. Links are the real system's.
TEST(Run, AnotherNameOfABoundFileIsNamed) {
  if (testingWindowsProgram()) GTEST_SKIP() << "links made by the Linux tests";
  const std::string bound = "pre\r\n\r\n\r\n" + std::string(60, '*') + "\r\n*    A.PRG\r\n" +
                            std::string(60, '*') + "\r\n\r\nPROCEDURE A\r\na\r\n";
  for (bool hard : {true, false}) {
    ScratchDir dir;
    std::filesystem::path work = dir.path / "work";
    std::filesystem::create_directories(work);
    writeFile((work / "X.PRG").string(), bound);
    if (hard)
      std::filesystem::create_hard_link(work / "X.PRG", work / "Y.PRG");
    else
      std::filesystem::create_symlink("X.PRG", work / "Y.PRG");
    RunOptions options;
    options.arguments = {"X.PRG", "Y.PRG"};
    RunResult r = runBinary(dir, "", {}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quillmar: Y.PRG is the same file as X.PRG: split once\n");
    EXPECT_EQ(readFile((work / "X" / "A").string()), "a\r\n");
    EXPECT_FALSE(std::filesystem::exists(work / "Y"));
  }
  ScratchDir dir;
  std::filesystem::path work = dir.path / "work";
  std::filesystem::create_directories(work);
  writeFile((work / "X.PRG").string(), bound);
  std::filesystem::create_hard_link(work / "X.PRG", work / "PREFACE");
  RunOptions options;
  options.arguments = {"X.PRG"};
  RunResult r = runBinary(dir, "", {}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "quillmar: X.PRG: preface file \"PREFACE\": error 55, File already open\n");
  EXPECT_EQ(readFile((work / "X.PRG").string()), bound);
}

}  // namespace
