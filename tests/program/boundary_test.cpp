// Whole runs over bound files with procedures: on the in-memory host, where
// the rules are the same as on every host; the real program runs the table
// too where its own host is the point (the Windows program, the Linux
// program's refusals of names that lead out).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "fake_host/memory_host.h"
#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;

namespace {

using Files = std::map<std::string, std::string>;

const std::string kStars(60, '*');

std::string progressRows(const std::vector<std::string>& procedures) {
  std::string rows = "\r\nWriting file PREFACE\r\n";
  for (const std::string& name : procedures) rows += "Writing file " + name + "\r\n";
  return rows;
}

// A whole run on the in-memory host, in the shape the real program's runner
// gives: redirected streams, and the files afterwards but for the inputs.
RunResult runInMemory(const std::string& typed, const Files& inputs,
                      const split::SplitOptions& options = {}) {
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  files.files = inputs;
  terminal.input = typed;
  fake::Outcome outcome = fake::runInMemory(files, terminal, nullptr, options);
  RunResult result;
  result.status = outcome.status;
  result.out = terminal.shown;
  for (const auto& [name, bytes] : files.files)
    if (!inputs.contains(name)) result.files[name] = bytes;
  return result;
}

struct BoundaryCase {
  const char* what;
  std::string bound;
  Files files;  // every output file, the list file aside
  std::vector<std::string> procedures;
  std::string failure;  // the report's message, or empty for a normal end
};

std::vector<BoundaryCase> boundaryCases() {
  const std::string block = separatorBlock("MAIN.PRG");
  return {
      {"standard block ahead of MAIN",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nbody\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "body\r\n"}},
       {"MAIN"},
       ""},
      {"procedure line right after RETURN",
       "x\r\nRETURN\r\nPROCEDURE P\r\ny\r\n",
       {{"PREFACE", "x\r\nRETURN\r\n"}, {"P", "y\r\n"}},
       {"P"},
       ""},
      {"block with one empty line at its top",
       "a\r\ncode\r\n\r\n" + kStars + "\r\n*    H\r\n" + kStars + "\r\n\r\nPROCEDURE P\r\nz\r\n",
       {{"PREFACE", "a\r\ncode\r\n"}, {"P", "z\r\n"}},
       {"P"},
       ""},
      {"59 asterisks",
       "\r\n\r\n" + kStars.substr(1) + "\r\n*    H\r\n" + kStars + "\r\n\r\nPROCEDURE P\r\n",
       {{"PREFACE", "\r\n\r\n" + kStars.substr(1) + "\r\n"}, {"P", ""}},
       {"P"},
       ""},
      {"61 asterisks",
       "\r\n\r\n" + kStars + "\r\n*    H\r\n" + kStars + "*\r\n\r\nPROCEDURE P\r\n",
       {{"PREFACE", "\r\n\r\n" + kStars + "\r\n*    H\r\n" + kStars + "*\r\n"}, {"P", ""}},
       {"P"},
       ""},
      {"heading with three blanks",
       "\r\n\r\n" + kStars + "\r\n*   H\r\n" + kStars + "\r\n\r\nPROCEDURE P\r\n",
       {{"PREFACE", "\r\n\r\n" + kStars + "\r\n*   H\r\n"}, {"P", ""}},
       {"P"},
       ""},
      {"heading with four blanks and text",
       "k\r\n\r\n\r\n" + kStars + "\r\n*    any text\r\n" + kStars + "\r\n\r\nPROCEDURE P\r\n",
       {{"PREFACE", "k\r\n"}, {"P", ""}},
       {"P"},
       ""},
      {"partial block at the start is dropped",
       "*    H\r\n" + kStars + "\r\n\r\nPROCEDURE P\r\nq\r\n",
       {{"PREFACE", ""}, {"P", "q\r\n"}},
       {"P"},
       ""},
      {"procedure line first",
       "PROCEDURE P\r\nq\r\n",
       {{"PREFACE", ""}, {"P", "q\r\n"}},
       {"P"},
       ""},
      {"two procedure lines in a row",
       "PROCEDURE A\r\nPROCEDURE B\r\nb\r\n",
       {{"PREFACE", ""}, {"A", ""}, {"B", "b\r\n"}},
       {"A", "B"},
       ""},
      {"keyword not at the start or not in capitals",
       "procedure X\r\n PROCEDURE Y\r\nPROCEDUREZ\r\nPROCEDURE\r\n",
       {{"PREFACE", "procedure X\r\n PROCEDURE Y\r\nPROCEDUREZ\r\nPROCEDURE\r\n"}},
       {},
       ""},
      {"name with blanks, unchanged",
       "PROCEDURE  my proc \r\nw\r\n",
       // Windows drops the blank at the end of a file's name; the list keeps it.
       {{"PREFACE", ""}, {testingWindowsProgram() ? " my proc" : " my proc ", "w\r\n"}},
       {" my proc "},
       ""},
      {"name PREFACE appends to the preface",
       "old\r\nPROCEDURE PREFACE\r\nnew\r\n",
       {{"PREFACE", "old\r\nnew\r\n"}},
       {"PREFACE"},
       ""},
      {"empty name",
       "x\r\nPROCEDURE \r\ny\r\n",
       {{"PREFACE", "x\r\n"}},
       {},
       "Bad file name or number"},
      {"name of the list file",
       "x\r\nPROCEDURE QUILLMAR.LST\r\ny\r\n",
       {{"PREFACE", "x\r\n"}},
       {},
       "File already open"},
      {"name of the bound file",
       "x\r\nPROCEDURE TEST.PRG\r\ny\r\n",
       {{"PREFACE", "x\r\n"}},
       {},
       "File already open"},
      {"absolute name",
       "x\r\nPROCEDURE /tmp/quillmar-absolute\r\n",
       {{"PREFACE", "x\r\n"}},
       {},
       "Bad file name"},
      {"name climbing out",
       "x\r\nPROCEDURE sub/../../up\r\n",
       {{"PREFACE", "x\r\n"}},
       {},
       "Bad file name"},
  };
}

void expectCase(const BoundaryCase& c, RunResult r, const std::string& bound) {
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile(c.procedures)) << c.what;
  r.files.erase("QUILLMAR.LST");
  EXPECT_EQ(r.files, c.files) << c.what;
  if (c.failure.empty()) {
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, screenHead("test") + progressRows(c.procedures) + "\r\nProgram end\r\n")
        << c.what;
  } else {
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_EQ(r.out.substr(0, r.out.rfind("\r\n\r\n") + 2),
              screenHead("test") + progressRows(c.procedures))
        << c.what;
    EXPECT_TRUE(endsWithReport(r.out, c.failure)) << c.what << "\n" << r.out;
  }
  EXPECT_EQ(bound, c.bound) << c.what;
}

TEST(Boundaries, EachCaseGivesItsFiles) {
  if (testingWindowsProgram()) GTEST_SKIP() << "the rules alone: the same under every host";
  for (const BoundaryCase& c : boundaryCases()) {
    RunResult r = runInMemory("test\r\n", {{"TEST.PRG", c.bound}});
    expectCase(c, r, c.bound);  // the in-memory host never writes an input
  }
}

// The real program over the same table: every case for the Windows program,
// whose host answers in its own way; on Linux a normal run and the names the
// host refuses itself.
TEST(Boundaries, EachCaseGivesItsFilesFromTheProgram) {
  for (const BoundaryCase& c : boundaryCases()) {
    std::string what = c.what;
    bool hostsOwn = what == "standard block ahead of MAIN" || what == "absolute name" ||
                    what == "name climbing out" || what == "name of the bound file";
    if (!testingWindowsProgram() && !hostsOwn) continue;
    ScratchDir dir;
    RunResult r = runBinary(dir, "test\r\n", {{"TEST.PRG", c.bound}});
    expectCase(c, r, readFile(dir.path.string() + "/work/TEST.PRG"));
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/quillmar-absolute"));
}

TEST(Boundaries, LongNameStartsOnTheNextRow) {
  ScratchDir dir;
  std::string name(68, 'N');
  RunResult r = runBinary(dir, "test\r\n", {{"TEST.PRG", "PROCEDURE " + name + "\r\n"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Writing file PREFACE\r\nWriting file \r\n" + name + "\r\n\r\nProgram end"),
            std::string::npos);
}

// Random procedures bound and split again come back exactly: 300 rounds on
// the in-memory host, and a few through the real program, whose files and
// streams are the point there.
TEST(Boundaries, RoundTripGivesBackEveryProcedure) {
  const bool real = testingWindowsProgram();
  std::mt19937 random(20261222);
  auto randomLine = [&] {
    std::string line;
    int length = std::uniform_int_distribution<int>(0, 90)(random);
    while (static_cast<int>(line.size()) < length) {
      char c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
      if (c != '\r' && c != '\n' && c != '\x1a') line += c;
    }
    return line.starts_with("PROCEDURE ") ? "x" + line : line;
  };
  auto randomLines = [&](int most) {
    std::vector<std::string> lines(std::uniform_int_distribution<int>(0, most)(random));
    for (std::string& line : lines) line = randomLine();
    return lines;
  };
  for (int round = 0; round < 300; ++round) {
    bool throughTheProgram = real ? round < 30 : round % 50 == 0;
    std::vector<std::string> preface = randomLines(10);
    std::vector<Procedure> procedures(std::uniform_int_distribution<int>(0, 6)(random));
    for (std::size_t i = 0; i < procedures.size(); ++i)
      procedures[i] = {"P" + std::to_string(i) + "_" + std::to_string(random() % 1000),
                       randomLines(round % 3 == 0 ? 3 : 20)};

    Files inputs{{"TEST.PRG", bindProcedures(preface, procedures)}};
    RunResult r;
    if (throughTheProgram) {
      ScratchDir dir;
      r = runBinary(dir, "test\r\n", inputs);
    } else if (real) {
      continue;  // the rules are the Linux suite's to run in memory
    } else {
      r = runInMemory("test\r\n", inputs);
    }
    Files expected{{"PREFACE", joinLines(preface)}};
    std::vector<std::string> names;
    for (const Procedure& p : procedures) {
      expected[p.name] = joinLines(p.lines);
      names.push_back(p.name);
    }
    expected["QUILLMAR.LST"] = listFile(names);
    ASSERT_EQ(r.status, 0) << "round " << round;
    ASSERT_EQ(r.files, expected) << "round " << round;
    ASSERT_EQ(r.out, screenHead("test") + progressRows(names) + "\r\nProgram end\r\n");
  }
}

// For whole sources, a procedure line starts a file only after the whole
// block, or after as much of it as follows the bound file's start; any
// other stays in the current file, with the lines ahead of it. The same
// bound files without the option split as they always did.
TEST(Boundaries, WholeSourcesSplitOnlyAtWholeBlocks) {
  const std::string block = separatorBlock("MAIN.PRG");
  const std::string partial = "\r\n" + kStars + "\r\n*    MAIN.PRG\r\n" + kStars + "\r\n\r\n";
  const struct {
    const char* what;
    std::string bound;
    Files whole;  // every output with --whole-sources, the list file aside
    Files usual;  // without it
  } cases[] = {
      {"a whole block",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nbody\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "body\r\n"}},
       {{"PREFACE", "pre\r\n"}, {"MAIN", "body\r\n"}}},
      {"after a code line",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nx = 1\r\nPROCEDURE Main()\r\nbody\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x = 1\r\nPROCEDURE Main()\r\nbody\r\n"}},
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x = 1\r\n"}, {"Main()", "body\r\n"}}},
      {"after one empty line",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nx\r\n\r\nPROCEDURE Main()\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x\r\n\r\nPROCEDURE Main()\r\n"}},
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x\r\n"}, {"Main()", ""}}},
      {"after a partial block",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nx\r\n" + partial + "PROCEDURE Main()\r\ny\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x\r\n" + partial + "PROCEDURE Main()\r\ny\r\n"}},
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x\r\n"}, {"Main()", "y\r\n"}}},
      {"right after the procedure line",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nPROCEDURE Main()\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "PROCEDURE Main()\r\n"}},
       {{"PREFACE", "pre\r\n"}, {"MAIN", ""}, {"Main()", ""}}},
      {"the first line",
       "PROCEDURE MAIN\r\nbody\r\n",
       {{"PREFACE", ""}, {"MAIN", "body\r\n"}},
       {{"PREFACE", ""}, {"MAIN", "body\r\n"}}},
      {"a block the start cuts short",
       kStars + "\r\n\r\nPROCEDURE MAIN\r\nbody\r\n",
       {{"PREFACE", ""}, {"MAIN", "body\r\n"}},
       {{"PREFACE", ""}, {"MAIN", "body\r\n"}}},
      {"the second line, after a code line",
       "x\r\nPROCEDURE MAIN\r\n",
       {{"PREFACE", "x\r\nPROCEDURE MAIN\r\n"}},
       {{"PREFACE", "x\r\n"}, {"MAIN", ""}}},
      {"a name with a slash that is no boundary",
       "pre\r\n" + block + "PROCEDURE MAIN\r\nx\r\nPROCEDURE Main() // entry\r\n",
       {{"PREFACE", "pre\r\n"}, {"MAIN", "x\r\nPROCEDURE Main() // entry\r\n"}},
       {}},
  };
  for (const auto& c : cases) {
    for (bool whole : {true, false}) {
      const Files& expected = whole ? c.whole : c.usual;
      if (expected.empty()) continue;  // the usual split fails there
      RunResult r = runInMemory("test\r\n", {{"TEST.PRG", c.bound}}, {whole, ""});
      EXPECT_EQ(r.status, 0) << c.what << (whole ? " (whole)" : "") << "\n" << r.out;
      r.files.erase("QUILLMAR.LST");
      EXPECT_EQ(r.files, expected) << c.what << (whole ? " (whole)" : "");
    }
  }
}

// Sources that hold PROCEDURE lines of their own come back exactly as they
// were bound, in memory and through the real program's option.
TEST(Boundaries, WholeSourcesComeBackAsTheyWereBound) {
  const std::vector<Procedure> sources = {
      {"MAIN", {"PROCEDURE Main()", "   ? 'hello'", "RETURN", "", "PROCEDURE Help()", "RETURN"}},
      {"TOOLS", {"* tools", "", "PROCEDURE Tool() // the first", "RETURN"}},
      {"EMPTY", {}},
  };
  const std::string bound = bindProcedures({"* preface"}, sources);
  Files expected{{"PREFACE", "* preface\r\n"},
                 {"QUILLMAR.LST", listFile({"MAIN", "TOOLS", "EMPTY"})}};
  for (const Procedure& p : sources) expected[p.name] = joinLines(p.lines);
  if (!testingWindowsProgram()) {
    RunResult r = runInMemory("test\r\n", {{"TEST.PRG", bound}}, {true, ""});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.files, expected);
  }
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"--whole-sources", "test.prg"};
  RunResult r = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files, expected);
}

}  // namespace
