// The console, stop and split rules of a whole run on the in-memory host:
// scripted keys, files in memory, a failure or a signal at a chosen step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "fake_host/memory_host.h"
#include "textio/rules/errors.h"
#include "textio/run/textfile.h"

using fake::Call;
using fake::MemoryFiles;
using fake::ScriptedTerminal;

namespace {

const std::string kStars(60, '*');

std::string block(const std::string& name) {
  return "\r\n\r\n" + kStars + "\r\n*    " + name + ".PRG\r\n" + kStars + "\r\n\r\n";
}

// A preface line, then procedures A and B, each after its block.
const std::string kBound = "* preface\r\n" + block("A") + "PROCEDURE A\r\na body\r\n" + block("B") +
                           "PROCEDURE B\r\nb body\r\n";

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
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(files.files["PREFACE"], "* preface\r\n");
  EXPECT_EQ(files.files["A"], "a body\r\n");
  EXPECT_EQ(files.files["B"], "b body\r\n");
  EXPECT_EQ(files.files["QUILLMAR.LST"], kListHead + "Procedure file: A\r\nProcedure file: B\r\n");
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
      {"A's block on a full disk",
       {Call::kWrite, 1, textio::kDiskFull, "A"},
       reportLine("Disk full", "1F3B:0207"),
       kListHead + "Procedure file: A\r\n"},
      {"B refused",
       {Call::kOpen, 1, textio::kPermissionDenied, "B"},
       reportLine("Permission denied", "1F3B:005D"),
       kListHead + "Procedure file: A\r\n"},
      {"the bound file unreadable",
       {Call::kRead, 1, textio::kDeviceIoError, "TEST.PRG"},
       reportLine("Device I/O error", "1F3B:011E"),
       kListHead},
      // On a stream the banner's clear shows nothing: its eleven rows and
      // moves, the prompt, the echo, a blank row, PREFACE's row, then A's.
      // A is open, and not in the list yet.
      {"A's progress row lost",
       {Call::kShow, 16, textio::kDeviceFault},
       reportLine("Device fault", "1C2A:0112"),
       kListHead},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    files.files["TEST.PRG"] = kBound;
    files.steps = {c.step};
    ScriptedTerminal terminal;
    terminal.input = "test\r";
    terminal.steps = {c.step};
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_TRUE(terminal.shown.ends_with(c.report)) << c.what << ": " << terminal.shown;
    EXPECT_EQ(files.files["QUILLMAR.LST"], c.list) << c.what;
    EXPECT_EQ(files.files["TEST.PRG"], kBound) << c.what;
    EXPECT_EQ(files.openHandles(), 0) << c.what;
  }
}

// A file deleted during the run whose index a new file gets: a procedure
// named after the new file empties it, as any file from before the run.
TEST_F(SessionTest, ANewFileAtAWrittenFilesIndexIsNotAppendedTo) {
  files.files["TEST.PRG"] = "PROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\nPROCEDURE C\r\nnew C\r\n";
  files.steps = {{Call::kOpen, 1, 0, "C", [&] { files.reuseIndex("A", "C", "OLD C\r\n"); }}};
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0) << terminal.shown;
  EXPECT_EQ(files.files["C"], "new C\r\n");
  EXPECT_FALSE(files.files.contains("A"));
}

// A repeated name that is a device (a FIFO, a terminal) is written to again
// as it was the first time: it cannot seek, so the new lines follow the old.
TEST_F(SessionTest, ARepeatedDeviceIsWrittenToAgainWithoutASeek) {
  files.files["TEST.PRG"] = "PROCEDURE D\r\none\r\nPROCEDURE B\r\nb\r\nPROCEDURE D\r\ntwo\r\n";
  files.files["D"] = "";
  files.devices = {"D"};
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0) << terminal.shown;
  EXPECT_EQ(files.files["D"], "one\r\ntwo\r\n");
  EXPECT_EQ(files.files["B"], "b\r\n");
}

// The typed name is found as DOS would find it, before either output is
// made: a name DOS takes for one of them is that output, refused with
// nothing made or emptied.
TEST_F(SessionTest, ATypedNameThatDosTakesForAnOutputIsThatOutput) {
  const std::string twin = "bound lines\r\n";
  const struct {
    const char* what;
    const char* typed;
    std::map<std::string, std::string> before;  // besides TEST.PRG
    std::map<std::string, std::string> after;   // the outputs and the twin
  } cases[] = {
      {"the list file's twin",
       "quillmar.lst\r",
       {{"quillmar.lst", twin}},
       {{"quillmar.lst", twin}}},
      {"the list file's twin, the list file there",
       "quillmar.lst\r",
       {{"quillmar.lst", twin}, {"QUILLMAR.LST", "old\r\n"}},
       {{"quillmar.lst", twin}, {"QUILLMAR.LST", "old\r\n"}}},
      {"the list file's own name, the list file there",
       "Quillmar.Lst\r",
       {{"QUILLMAR.LST", "old\r\n"}, {"PREFACE", "old\r\n"}},
       {{"QUILLMAR.LST", "old\r\n"}, {"PREFACE", "old\r\n"}}},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.files = c.before;
    files.files["TEST.PRG"] = kBound;
    terminal.input = c.typed;
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    EXPECT_EQ(outcome.status, 255) << c.what;
    EXPECT_TRUE(terminal.shown.ends_with(reportLine("File already open", "1F3B:0024")))
        << c.what << ": " << terminal.shown;
    files.files.erase("TEST.PRG");
    EXPECT_EQ(files.files, c.after) << c.what;
  }
}

// A signal that ends the run is attended to at the next block: the files
// are written out and closed, nothing is reported, and the run ends by it.
TEST_F(SessionTest, AnEndingSignalAtAChosenReadEndsTheRunWithItsFilesWrittenOut) {
  files.devices = {"TEST.PRG"};  // small blocks
  files.readLimit = 100;         // the preface, A's block and A's line in the first two
  files.steps = {{Call::kRead, 3, 0, "TEST.PRG", [&] { terminal.signals.pending.ending = 15; }}};
  fake::Outcome outcome = fake::runInMemory(files, terminal);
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
    if (key == 2 && terminal.signals.stops == 0) {
      terminal.signals.pending.stopping = 20;
      stoppedAt = terminal.shown.size();
    }
  };
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(terminal.signals.stops, 1);
  EXPECT_EQ(terminal.releases, 1);  // given back before the stop
  EXPECT_EQ(terminal.retakes, 1);
  std::string after = terminal.shown.substr(stoppedAt);
  // Given back below row 8, the prompt's row; then cleared and the rows drawn again.
  std::string leave = "\x1b[r\x1b[0m\x1b[8;1H\r\n\x1b[J\x1b[?25h";
  ASSERT_TRUE(after.starts_with(leave)) << after;
  std::string redraw = after.substr(leave.size());
  EXPECT_TRUE(redraw.starts_with("\x1b[?25l\x1b[0m\x1b[1;24r\x1b[2J")) << redraw;
  EXPECT_NE(redraw.find("\x1b[8;1HOrnavel file name: te\x1b[8;22H\x1b[?25h"), std::string::npos)
      << redraw;
  EXPECT_EQ(files.files["A"], "a body\r\n");
}

// A continue the run did not stop for (SIGSTOP from outside) takes the
// keyboard again and draws the screen again; a resize alone does neither
// to the keyboard.
TEST_F(SessionTest, AContinueFromOutsideTakesTheKeyboardAgain) {
  terminal.keyboard = true;
  std::size_t signalled = 0;  // the keys before which a signal came
  terminal.beforeKey = [&](std::size_t key) {
    if (key <= signalled) return;
    signalled = key;
    if (key == 1) terminal.signals.pending.resumed = true;
    if (key == 2) terminal.signals.pending.resized = true;
  };
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(terminal.signals.stops, 0);
  EXPECT_EQ(terminal.releases, 0);
  EXPECT_EQ(terminal.retakes, 1);
}

// A resize at the key wait after the rows scrolled draws every row again,
// the last one, which holds the wait's own line, included.
TEST_F(SessionTest, ARedrawAtTheKeyWaitKeepsRow24) {
  terminal.beScreen();
  terminal.keyboard = true;
  std::string bound;
  for (int i = 10; i < 40; ++i) bound += "PROCEDURE P" + std::to_string(i) + "\r\nbody\r\n";
  files.files["TEST.PRG"] = bound + "PROCEDURE \r\n";  // an empty name: error 52
  terminal.input = "test\rx";
  std::size_t resizedAt = std::string::npos;
  terminal.beforeKey = [&](std::size_t key) {
    if (key == 5 && resizedAt == std::string::npos) {
      terminal.signals.pending.resized = true;
      resizedAt = terminal.shown.size();
    }
  };
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 255);
  ASSERT_NE(resizedAt, std::string::npos);
  std::string redraw = terminal.shown.substr(resizedAt);
  EXPECT_NE(redraw.find("\x1b[24;1HHit any key to return to system"), std::string::npos) << redraw;
  EXPECT_NE(redraw.find("\x1b[22;1HBad file name or number in module QUILLMAR"), std::string::npos)
      << redraw;
}

// A resize while typing paints only the rows the terminal now has.
TEST_F(SessionTest, AResizeRedrawsForTheRowsTheTerminalHas) {
  terminal.beScreen();
  terminal.keyboard = true;
  std::size_t resizedAt = 0;
  terminal.beforeKey = [&](std::size_t key) {
    if (key == 1 && resizedAt == 0) {
      terminal.traits.rows = 20;
      terminal.signals.pending.resized = true;
      resizedAt = terminal.shown.size();
    }
  };
  fake::runInMemory(files, terminal);
  std::string after = terminal.shown.substr(resizedAt);
  const std::string blanks(80, ' ');
  EXPECT_NE(after.find("\x1b[20;1H" + blanks), std::string::npos);
  EXPECT_EQ(after.find("\x1b[21;1H"), std::string::npos);
}

// In a console of its own (started from Explorer) a typed name is split as
// a dropped file is, into a folder beside it; the screen says where the
// files went, and every end waits for a key, the normal end too.
TEST_F(SessionTest, InAConsoleOfItsOwnTheEndWaitsForAKey) {
  terminal.beScreen();
  terminal.keyboard = true;
  terminal.ownConsole = true;
  terminal.input = "TEST.PRG\rx";  // as spelled: the in-memory files tell case
  fake::Outcome outcome = fake::runInMemory(files, terminal);
  EXPECT_EQ(outcome.status, 0) << terminal.shown;
  EXPECT_EQ(files.files["TEST/A"], "a body\r\n");
  EXPECT_EQ(files.files["TEST.PRG"], kBound);
  EXPECT_NE(
      terminal.shown.find(
          "Program end\x1b[15;1HFiles written to /TEST\x1b[17;1HHit any key to return to system"),
      std::string::npos)
      << terminal.shown;
  EXPECT_EQ(terminal.keyIndex, terminal.input.size());  // the key was read
}

// A keyboard that goes away at the prompt: the run, not the terminal,
// decides. Where the process's facts make it a hangup the run ends by it,
// with no report; otherwise it is the end of the input at the key read.
TEST_F(SessionTest, AKeyboardGoneAtThePromptIsAHangupOnlyWhereTheProcessSaysSo) {
  for (bool hangup : {true, false}) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    terminal.keyboard = true;
    terminal.input = "te";
    terminal.signals.goneIsHangup = hangup;
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    EXPECT_EQ(outcome.signal, hangup ? 1 : 0) << hangup;
    EXPECT_EQ(outcome.status, hangup ? 0 : 255) << hangup;
    EXPECT_EQ(terminal.shown.find(" in module QUILLMAR") == std::string::npos, hangup)
        << terminal.shown;
    if (!hangup) {
      EXPECT_TRUE(terminal.shown.ends_with(reportLine("Input past end of file", "1C2A:006C")))
          << terminal.shown;
    }
    EXPECT_FALSE(files.files.contains("PREFACE")) << "not opened yet: " << hangup;
  }
}

}  // namespace

namespace {

// Lines "line00001" to the count, eleven bytes each with their CR LF.
std::string numberedLines(int count) {
  std::string bytes;
  char line[24];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "line%05d\r\n", i);
    bytes += line;
  }
  return bytes;
}

// A run that a read error or an ending signal cuts short leaves the last
// seven whole lines read unwritten, as the window held them, however the
// lines before them went out: by the window, one at a time (reads of 64
// bytes), or as runs of plain lines (reads of 4 KiB and more).
TEST(InterruptedRuns, LeaveTheLastSevenLinesReadUnwritten) {
  const std::string bound = numberedLines(20000);
  for (std::size_t readLimit : {64u, 4096u, 65536u}) {
    for (int failingRead : {3, 4}) {
      for (bool bySignal : {false, true}) {
        MemoryFiles files;
        ScriptedTerminal terminal;
        files.files["TEST.PRG"] = bound;
        files.readLimit = readLimit;
        terminal.input = "test\r";
        fake::Step step{Call::kRead, failingRead, textio::kDeviceIoError, "TEST.PRG"};
        if (bySignal)
          step = {Call::kRead, failingRead, 0, "TEST.PRG",
                  [&] { terminal.signals.pending.ending = 15; }};
        files.steps = {step};
        fake::Outcome outcome = fake::runInMemory(files, terminal);
        // By a signal the failing read itself goes through, and the next block waits.
        std::size_t bytesRead =
            std::min(bound.size(), readLimit * (failingRead - (bySignal ? 0 : 1)));
        std::size_t written = bytesRead / 11 - 7;
        std::string what = std::to_string(readLimit) + " bytes a read, read " +
                           std::to_string(failingRead) + (bySignal ? ", SIGTERM" : ", error 57");
        EXPECT_EQ(outcome.status, bySignal ? 0 : 255) << what;
        EXPECT_EQ(outcome.signal, bySignal ? 15 : 0) << what;
        const std::string& preface = files.files["PREFACE"];
        EXPECT_EQ(preface.size(), written * 11) << what;
        EXPECT_TRUE(bound.starts_with(preface)) << what;
      }
    }
  }
}

// Files this run wrote are appended to when their names come again, however
// their identities fall: the set keeps ranges that grow, join and split.
TEST(WrittenFiles, AreKnownAgainInAnyOrderOfIdentities) {
  MemoryFiles files;
  ScriptedTerminal terminal;
  const char* names[] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8"};
  for (const char* name : names) {
    files.files[name] = "old\r\n";
    textio::FileId id;
    files.identityOf(name, id);  // identities 1 to 8, in this order
  }
  textio::Session session{files, terminal, terminal.signals, {}, {}};
  // Ranges made, grown at either end and joined: 1-5 and 7-8 at the end.
  for (int index : {5, 1, 3, 2, 8, 7, 4}) {
    textio::TextFile& file = textio::openForWriting(session, names[index - 1]);
    textio::writeLine(file, {"first"});
    textio::close(file);
  }
  for (int index : {1, 2, 3, 4, 5, 6, 7, 8}) {
    textio::TextFile& file = textio::openForWriting(session, names[index - 1]);
    textio::writeLine(file, {"again"});
    textio::close(file);
  }
  for (int index : {1, 2, 3, 4, 5, 7, 8})
    EXPECT_EQ(files.files[names[index - 1]], "first\r\nagain\r\n") << index;
  EXPECT_EQ(files.files["N6"], "again\r\n");  // not written before in this run: emptied first
}

}  // namespace

namespace {

// Lines that need a change take the line reader's path, however many plain
// lines stand around them, and a LF outside CR LF takes a following
// procedure line into its own line.
TEST(SpecialLines, KeepTheirRulesAmongRunsOfPlainLines) {
  std::string plain;
  for (int i = 0; i < 20; ++i) plain += "plain line " + std::to_string(i) + "\r\n";
  const std::string procedureA = block("A") + "PROCEDURE A\r\nbody\r\n";
  const struct {
    const char* what;
    std::string bytes;
    std::string preface;
    bool fileA;
    int status = 0;
  } cases[] = {
      {"a LF alone", plain + "x\n\r\nPROCEDURE A\r\nbody\r\n",
       plain + "x\n\r\nPROCEDURE A\r\nbody\r\n", false},
      {"a NUL", plain + std::string("a\0b\r\n", 5) + plain + procedureA, plain + "ab\r\n" + plain,
       true},
      {"a CR alone", plain + "a\rb\r\n" + plain + procedureA, plain + "a\r\nb\r\n" + plain, true},
      {"a Ctrl-Z", plain + "a\r\n\x1a" + plain + procedureA, plain + "a\r\n", false},
      {"a line of 32766 bytes", plain + std::string(32766, 'w') + "\r\n" + plain + procedureA,
       plain + std::string(32766, 'w') + "\r\n" + plain, true},
      // Error 5, the seven lines before it still pending.
      {"a line of 32767 bytes", plain + std::string(32767, 'w') + "\r\n" + plain + procedureA,
       plain.substr(0, plain.find("plain line 13")), false, 255},
  };
  for (const auto& c : cases) {
    MemoryFiles files;
    ScriptedTerminal terminal;
    files.files["TEST.PRG"] = c.bytes;
    terminal.input = "test\r";
    fake::Outcome outcome = fake::runInMemory(files, terminal);
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(files.files["PREFACE"], c.preface) << c.what;
    EXPECT_EQ(files.files.contains("A"), c.fileA) << c.what;
    if (c.fileA) {
      EXPECT_EQ(files.files["A"], "body\r\n") << c.what;
    }
  }
}

}  // namespace

namespace {

// `count` procedures P1, P2... of one line each, with no block.
std::string procedures(int count) {
  std::string bound;
  for (int i = 1; i <= count; ++i) bound += "PROCEDURE P" + std::to_string(i) + "\r\nx\r\n";
  return bound;
}

int rowsShown(const std::string& shown) {
  int rows = 0;
  for (std::size_t at = shown.find("Writing file "); at != std::string::npos;
       at = shown.find("Writing file ", at + 1))
    ++rows;
  return rows;
}

enum class Shown { kScreen, kLines, kPipe };

void showAs(ScriptedTerminal& terminal, Shown as) {
  if (as == Shown::kScreen) terminal.beScreen();
  if (as == Shown::kLines) terminal.traits = {true, false, true, true, 25, 80};
}

}  // namespace

// Rows that come faster than a frame of the screen go out together, and the
// terminal is left with the bytes it gets when each row goes out as it
// comes: on the screen, in plain lines and into a pipe.
TEST(GatheredRows, LeaveTheBytesOfRowsShownOneByOne) {
  for (Shown as : {Shown::kScreen, Shown::kLines, Shown::kPipe}) {
    std::string alone[2];
    int shows[2];
    for (int stopped : {0, 1}) {
      MemoryFiles files;
      files.files["TEST.PRG"] = procedures(100);
      ScriptedTerminal terminal;
      showAs(terminal, as);
      terminal.input = "test\r";
      if (stopped) terminal.tick = 0;
      EXPECT_EQ(fake::runInMemory(files, terminal).status, 0);
      alone[stopped] = terminal.shown;
      shows[stopped] = terminal.shows;
    }
    EXPECT_EQ(alone[1], alone[0]) << static_cast<int>(as);
    EXPECT_EQ(rowsShown(alone[0]), 101);  // PREFACE and the procedures
    // Each row on its own: one show a row at least. In one frame: the banner,
    // the typing, at most two batches of half the frame's room (a row's two
    // or three operations) and the end.
    EXPECT_GE(shows[0], 101);
    EXPECT_LE(shows[1], 8) << static_cast<int>(as);
  }
}

// Whatever must be seen goes out at once, though the frame's time is not up:
// the prompt before its key, the rows before the process stops, before a
// device is read or written, and before a long procedure's blocks are done.
TEST(GatheredRows, AreShownWhereTheyMustBeSeen) {
  struct Seen {
    std::string shown;
    bool taken = false;
  };
  {  // the prompt, as the first key is read
    MemoryFiles files;
    files.files["TEST.PRG"] = procedures(3);
    ScriptedTerminal terminal;
    terminal.input = "test\r";
    terminal.tick = 0;
    Seen seen;
    terminal.beforeKey = [&](std::size_t key) {
      if (key == 0) seen.shown = terminal.shown;
    };
    fake::runInMemory(files, terminal);
    EXPECT_TRUE(seen.shown.ends_with("Ornavel file name: ")) << seen.shown;
  }
  {  // a stop halfway through the bound file
    MemoryFiles files;
    files.files["TEST.PRG"] = procedures(100);
    files.readLimit = 64;
    ScriptedTerminal terminal;
    showAs(terminal, Shown::kLines);
    terminal.input = "test\r";
    terminal.tick = 0;
    Seen seen;
    files.onRead = [&](const std::string& name, std::size_t at, std::size_t size) {
      if (name == "TEST.PRG" && at >= size / 2 && terminal.signals.stops == 0)
        terminal.signals.pending.stopping = 20;  // SIGTSTP
    };
    terminal.signals.onStop = [&] { seen.shown = terminal.shown; };
    EXPECT_EQ(fake::runInMemory(files, terminal).status, 0);
    EXPECT_EQ(terminal.signals.stops, 1);
    EXPECT_GE(rowsShown(seen.shown), 40);  // about half of them, all shown before the stop
    EXPECT_TRUE(terminal.shown.starts_with(seen.shown));
    EXPECT_EQ(rowsShown(terminal.shown), 101);
  }
  // A procedure file that is a device, and a bound file that is one: the
  // rows before the device's bytes are on the screen when they go.
  for (const char* device : {"P2", "TEST.PRG"}) {
    MemoryFiles files;
    files.files["TEST.PRG"] = procedures(3);
    for (int line = 0; line < 20; ++line) files.files["TEST.PRG"] += std::string(100, 'y') + "\r\n";
    files.files["P2"] = "";
    files.devices = {device};
    ScriptedTerminal terminal;
    terminal.input = "test\r";
    terminal.tick = 0;
    Seen seen;
    if (device == std::string("P2")) {
      files.steps.push_back({Call::kWrite, 1, 0, "P2", [&] { seen.shown = terminal.shown; }});
    } else {  // at its last read, long after P3's line
      files.onRead = [&](const std::string& name, std::size_t at, std::size_t size) {
        if (name == "TEST.PRG" && at == size && !seen.taken) seen.shown = terminal.shown;
        seen.taken = seen.taken || (name == "TEST.PRG" && at == size);
      };
    }
    EXPECT_EQ(fake::runInMemory(files, terminal).status, 0);
    // PREFACE, P1, P2 (and P3, when the bound file is the device)
    EXPECT_EQ(rowsShown(seen.shown), device == std::string("P2") ? 3 : 4) << device << "\n"
                                                                          << seen.shown;
  }
  {  // a long procedure: its row is shown once a frame has passed
    MemoryFiles files;
    files.files["TEST.PRG"] = "PROCEDURE A\r\na\r\nPROCEDURE B\r\n";
    for (int line = 0; line < 3000; ++line)
      files.files["TEST.PRG"] += std::string(100, 'b') + "\r\n";
    ScriptedTerminal terminal;
    terminal.input = "test\r";
    terminal.tick = 0;
    int reads = 0;
    int shownAtRead = 0;
    files.onRead = [&](const std::string& name, std::size_t, std::size_t) {
      if (name != "TEST.PRG") return;
      ++reads;
      if (shownAtRead == 0 && terminal.shown.find("Writing file B") != std::string::npos)
        shownAtRead = reads;
      terminal.now += 20;  // more than a frame between two blocks
    };
    EXPECT_EQ(fake::runInMemory(files, terminal).status, 0);
    EXPECT_GE(reads, 5);
    // PREFACE's row goes out after the first block, a frame after the
    // prompt; A's and B's rows, made from that block too, are gathered and
    // go out once the clock has passed another frame, after the second.
    EXPECT_EQ(shownAtRead, 3);
  }
}
