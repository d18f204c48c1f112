// The console, stop and split rules of a whole run on the in-memory host:
// scripted keys, files in memory, a failure or a signal at a chosen step.
#include <gtest/gtest.h>

#include <string>

#include "fake_host/memory_host.h"
#include "textio/rules/errors.h"

using fake::Call;
using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

const std::string kStars(60, '*');

std::string block(const std::string& name) {
  return "\r\n\r\n" + kStars + "\r\n*    " + name + ".PRG\r\n" + kStars + "\r\n\r\n";
}

// A preface line, then procedures A and B, each after its block.
const std::string kBound = "* preface\r\n" + block("A") + "PROCEDURE A\r\na body\r\n" +
                           block("B") + "PROCEDURE B\r\nb body\r\n";

const std::string kListHead =
    "********  QUILLMAR FILE LIST  ********\r\nUnbinding Ornavel file: TEST.PRG\r\n\r\n"
    "Preface file: PREFACE\r\n";

std::string reportLine(const std::string& message, const std::string& location) {
  return "\r\n" + message + " in module QUILLMAR at address " + location + "\r\n";
}

struct SessionTest : ::testing::Test {
  SessionTest() {
    files.files["TEST.PRG"] = kBound;
    terminal.input = "test\r";
  }
  MemoryFiles files;
  ScriptedTerminal terminal;
};

TEST_F(SessionTest, AWholeRunSplitsTheBoundFileAndShowsItsProgress) {
  fake::Outcome outcome = fake::runProgram(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(files.files["PREFACE"], "* preface\r\n");
  EXPECT_EQ(files.files["A"], "a body\r\n");
  EXPECT_EQ(files.files["B"], "b body\r\n");
  EXPECT_EQ(files.files["QUILLMAR.LST"],
            kListHead + "Procedure file: A\r\nProcedure file: B\r\n");
  EXPECT_EQ(files.files["TEST.PRG"], kBound);
  EXPECT_NE(terminal.shown.find("Ornavel file name: test\r\n\r\nWriting file PREFACE\r\n"
                                "Writing file A\r\nWriting file B\r\n\r\nProgram end\r\n"),
            std::string::npos)
      << terminal.shown;
  EXPECT_EQ(files.openHandles(), 0);
}

// Each failing step is reported once, with its location, and every file
// still open is written out: the list shows how far the run came.
TEST_F(SessionTest, AFailureAtAChosenStepIsReportedAndTheOpenFilesWrittenOut) {
  const struct {
    const char* what;
    fake::Step step;
    std::string report;
    std::string list;
  } cases[] = {
      {"A's block on a full disk", {Call::kWrite, 1, textio::kDiskFull, "A"},
       reportLine("Disk full", "1F3B:0207"), kListHead + "Procedure file: A\r\n"},
      {"B refused", {Call::kOpen, 1, textio::kPermissionDenied, "B"},
       reportLine("Permission denied", "1F3B:005D"), kListHead + "Procedure file: A\r\n"},
      {"the bound file unreadable", {Call::kRead, 1, textio::kDeviceIoError, "TEST.PRG"},
       reportLine("Device I/O error", "1F3B:011E"), kListHead},
      // On a stream the banner's clear shows nothing: its eleven rows and
      // moves, the prompt, the echo, a blank row, PREFACE's row, then A's.
      // A is open, and not in the list yet.
      {"A's progress row lost", {Call::kShow, 16, textio::kDeviceFault},
       reportLine("Device fault", "1C2A:0112"), kListHead},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.files["TEST.PRG"] = kBound;
    files.steps = {c.step};
    ScriptedTerminal terminal;
    terminal.input = "test\r";
    terminal.steps = {c.step};
    fake::Outcome outcome = fake::runProgram(files, terminal);
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_TRUE(terminal.shown.ends_with(c.report)) << c.what << ": " << terminal.shown;
    EXPECT_EQ(files.files["QUILLMAR.LST"], c.list) << c.what;
    EXPECT_EQ(files.files["TEST.PRG"], kBound) << c.what;
    EXPECT_EQ(files.openHandles(), 0) << c.what;
  }
}

// A signal that ends the run is attended to at the next block: the files
// are written out and closed, nothing is reported, and the run ends by it.
TEST_F(SessionTest, AnEndingSignalAtAChosenReadEndsTheRunWithItsFilesWrittenOut) {
  files.devices = {"TEST.PRG"};  // small blocks
  files.readLimit = 100;         // the preface, A's block and A's line in the first two
  files.steps = {{Call::kRead, 3, 0, "TEST.PRG", [&] { terminal.pending.ending = 15; }}};
  fake::Outcome outcome = fake::runProgram(files, terminal);
  EXPECT_EQ(outcome.signal, 15);
  EXPECT_EQ(files.files["PREFACE"], "* preface\r\n");
  EXPECT_EQ(files.files["QUILLMAR.LST"], kListHead + "Procedure file: A\r\n");
  EXPECT_FALSE(files.files.contains("B"));
  EXPECT_EQ(terminal.shown.find(" in module QUILLMAR"), std::string::npos);
  EXPECT_EQ(files.openHandles(), 0);
}

// On the screen: a stop at the prompt gives the terminal back first, and
// once the process continues the screen is drawn again, typing and all.
TEST_F(SessionTest, AStopAtThePromptGivesTheScreenBackAndRedrawsIt) {
  terminal.beScreen();
  terminal.keyboard = true;
  terminal.input = "tex\x7fst\r";
  std::size_t stoppedAt = 0;
  terminal.beforeKey = [&](std::size_t key) {
    if (key == 2 && terminal.stops == 0) {
      terminal.pending.stopping = 20;
      stoppedAt = terminal.shown.size();
    }
  };
  fake::Outcome outcome = fake::runProgram(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(terminal.stops, 1);
  std::string after = terminal.shown.substr(stoppedAt);
  // Given back below row 8, the prompt's row; then cleared and the rows drawn again.
  std::string leave = "\x1b[r\x1b[0m\x1b[8;1H\r\n\x1b[J\x1b[?25h";
  ASSERT_TRUE(after.starts_with(leave)) << after;
  std::string redraw = after.substr(leave.size());
  EXPECT_TRUE(redraw.starts_with("\x1b[?25l\x1b[0m\x1b[1;24r\x1b[2J")) << redraw;
  EXPECT_NE(redraw.find("\x1b[8;1HOrnavel file name: te\x1b[8;22H\x1b[?25h"),
            std::string::npos)
      << redraw;
  EXPECT_EQ(files.files["A"], "a body\r\n");
}

// A resize while typing paints only the rows the terminal now has.
TEST_F(SessionTest, AResizeRedrawsForTheRowsTheTerminalHas) {
  terminal.beScreen();
  terminal.keyboard = true;
  std::size_t resizedAt = 0;
  terminal.beforeKey = [&](std::size_t key) {
    if (key == 1 && resizedAt == 0) {
      terminal.traits.rows = 20;
      terminal.pending.resized = true;
      resizedAt = terminal.shown.size();
    }
  };
  fake::runProgram(files, terminal);
  std::string after = terminal.shown.substr(resizedAt);
  const std::string blanks(80, ' ');
  EXPECT_NE(after.find("\x1b[20;1H" + blanks), std::string::npos);
  EXPECT_EQ(after.find("\x1b[21;1H"), std::string::npos);
}

// In a console of its own every end waits for a key, the normal end too.
TEST_F(SessionTest, InAConsoleOfItsOwnTheEndWaitsForAKey) {
  terminal.beScreen();
  terminal.keyboard = true;
  terminal.ownConsole = true;
  terminal.input = "test\rx";
  fake::Outcome outcome = fake::runProgram(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  std::size_t end = terminal.shown.find("Program end");
  EXPECT_NE(end, std::string::npos);
  EXPECT_NE(terminal.shown.find("Hit any key to return to system", end), std::string::npos);
  EXPECT_EQ(terminal.keyIndex, terminal.input.size());  // the key was read
}

}  // namespace
