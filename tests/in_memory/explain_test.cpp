// The line on standard error that explains a failure, on the in-memory host:
// the bound file and its line, the file of the failing step by its part in
// the split and escaped, the error's number and message.
#include "split/explain.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "support/binder.h"
#include "textio/rules/errors.h"

using fake::Call;
using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

// Each row drives one whole split into failure and compares the full explanation. The line tells
// only as much as the run knew: a failure while reading gives file and line, as TEST.PRG:3; a
// missing bound file, a refused preface or list file, or a folder that cannot be made gives the
// file without a line; a refused standard output names no bound file at all.
TEST(Explanation, NamesWhereTheRunFailed) {
  std::string lines100;
  for (int n = 1; n <= 100; ++n) lines100 += "line " + std::to_string(n) + "\r\n";
  const struct {
    const char* what;
    // The bound file as named to the split. GONE has no extension, and the explanation shows it as
    // GONE.PRG.
    std::string given;
    // Empty means that no bound file is planted, so a row here cannot stand for a bound file of
    // zero bytes.
    std::string bound;
    // Failures the host is told to produce; with none, the failure has to come from the bytes, the
    // name or the folder.
    std::vector<fake::Step> steps;
    std::string directory;
    // Compared in full. Control and 8-bit bytes of a name are expected as a backslash, x and two
    // upper-case hex digits: byte 1Bh as \x1B.
    std::string line;
  } cases[] = {
      {"no bound file", "GONE", "", {}, "", "quillmar: GONE.PRG: error 53, File not found"},
      {"the bound file's third line too long",
       "TEST.PRG",
       "a\r\nb\r\n" + std::string(32767, 'x') + "\r\n",
       {},
       "",
       "quillmar: TEST.PRG:3: error 5, Illegal function call"},
      {"a name out of the folder, on line 4",
       "TEST.PRG",
       "pre\r\nPROCEDURE A\r\na\r\nPROCEDURE ../UP\r\nup\r\n",
       {},
       "",
       "quillmar: TEST.PRG:4: procedure file \"../UP\": error 64, Bad file name"},
      {"a name out of the folder after a long run of plain lines",
       "TEST.PRG",
       lines100 + "PROCEDURE ../UP\r\nup\r\n",
       {},
       "",
       "quillmar: TEST.PRG:101: procedure file \"../UP\": error 64, Bad file name"},
      {"a name with control bytes, in a folder that is missing",
       "TEST.PRG",
       "PROCEDURE X\x1b]2;T\x07/y\r\n",
       {},
       "",
       "quillmar: TEST.PRG:1: procedure file \"X\\x1B]2;T\\x07/y\": error 76, Path not found"},
      {"a name with the 8-bit CSI, in a folder that is missing",
       "TEST.PRG",
       "PROCEDURE X\x9b"
       "2J/y\r\n",
       {},
       "",
       "quillmar: TEST.PRG:1: procedure file \"X\\x9B2J/y\": error 76, Path not found"},
      {"an empty name",
       "TEST.PRG",
       "PROCEDURE \r\n",
       {},
       "",
       "quillmar: TEST.PRG:1: procedure file \"\": error 52, Bad file name or number"},
      // B goes out when it is closed, as C's line (the fifth) is read.
      {"a full disk under a procedure's file",
       "TEST.PRG",
       "PROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\nPROCEDURE C\r\nc\r\n",
       {{Call::kWrite, 1, textio::kDiskFull, "B"}},
       "",
       "quillmar: TEST.PRG:5: procedure file \"B\": error 61, Disk full"},
      {"the list file refused before a line is read",
       "TEST.PRG",
       "x\r\n",
       {{Call::kOpen, 1, textio::kPermissionDenied, "QUILLMAR.LST"}},
       "",
       "quillmar: TEST.PRG: list file \"QUILLMAR.LST\": error 70, Permission denied"},
      {"the preface refused",
       "TEST.PRG",
       "x\r\n",
       {{Call::kOpen, 1, textio::kPathFileAccessError, "PREFACE"}},
       "",
       "quillmar: TEST.PRG: preface file \"PREFACE\": error 75, Path/File access error"},
      {"an output folder that cannot be made",
       "TEST.PRG",
       "x\r\n",
       {},
       "PLAIN/SUB",
       "quillmar: TEST.PRG: output folder \"PLAIN/SUB\": error 75, Path/File access error"},
      {"standard output refused",
       "TEST.PRG",
       "x\r\n",
       {{Call::kShow, 1, textio::kDeviceIoError}},
       "",
       "quillmar: standard output: error 57, Device I/O error"},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    if (!c.bound.empty()) files.plant("TEST.PRG", c.bound);
    // A plain file where the PLAIN/SUB row needs a folder, which makes that output folder fail
    // with error 75. The other rows never refer to it.
    files.plant("PLAIN", "a file, no folder\r\n");
    // Files and terminal get the same steps, so a row need not say which of them its failing call
    // belongs to.
    files.steps = c.steps;
    terminal.steps = c.steps;
    split::SplitOptions options;
    options.directory = c.directory;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {c.given}, options);
    // Every row must fail; a split that succeeds does not belong in this table.
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_EQ(outcome.ended.explanation, c.line) << c.what;
  }
}

// Sources that declare procedures of their own: a plain split names how
// many PROCEDURE lines had no block ahead, and the first one's line.
TEST(Explanation, AHintForProceduresWithoutABlock) {
  using testing_support::bindProcedures;
  const std::string clipper = testing_support::boundWithOwnProcedures();
  const struct {
    const char* what;
    std::string bound;
    bool wholeSources;
    // The rows with counts 2 and 1 hold both wordings, "lines have" with "them in their sources"
    // and "line has" with "it in its source".
    std::vector<std::string> hints;
  } cases[] = {
      {"two of a source's own",
       clipper,
       false,
       {"quillmar: TEST.PRG: 2 PROCEDURE lines have no separator block ahead, the first on line "
        "10; --whole-sources keeps them in their sources"}},
      {"one, at the start after a line",
       "x\r\nPROCEDURE A\r\na\r\n",
       false,
       {"quillmar: TEST.PRG: 1 PROCEDURE line has no separator block ahead, the first on line 2; "
        "--whole-sources keeps it in its source"}},
      {"none in a clean bound file",
       bindProcedures({"pre"}, {{"A", {"a"}}, {"B", {"b"}}}),
       false,
       {}},
      {"the bound file's first line needs no block", "PROCEDURE A\r\na\r\n", false, {}},
      {"none under --whole-sources", clipper, true, {}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.plant("TEST.PRG", c.bound);
    split::SplitOptions options;
    options.wholeSources = c.wholeSources;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    // A hint leaves the status at 0: the split has still been done.
    EXPECT_EQ(outcome.status, 0) << c.what;
    // The whole list is compared, so an unexpected extra hint of another kind fails the row too.
    EXPECT_EQ(outcome.ended.hints, c.hints) << c.what;
  }
}

// A run that ends well explains nothing.
TEST(Explanation, NoneForASuccess) {
  MemoryFiles files;
  ScriptedTerminal terminal;
  files.plant("TEST.PRG", "pre\r\nPROCEDURE A\r\na\r\n");
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, {});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.ended.explanation, "");
}

}  // namespace
