// Faults that real devices cannot give on demand, injected by the preload
// library, and the fixed location of every failing step the program reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "textio/rules/errors.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// 77,000 bytes of preface: a large block is written while lines are read.
std::string longPreface() {
  std::string bytes;
  char line[16];
  for (int i = 1; i <= 7000; ++i) {
    std::snprintf(line, sizeof line, "line%05d\r\n", i);
    bytes += line;
  }
  return bytes;
}

std::string reportLine(const std::string& message, const std::string& location) {
  return "\r\n" + message + " in module QUILLMAR at address " + location + "\r\n";
}

struct FaultCase {
  const char* what;
  std::map<std::string, std::string> faults;  // empty: no preload
  std::string typed;
  std::string bound;  // TEST.PRG, when not empty
  std::string message;
  std::string location;
  std::string step;  // the failing step that the location names
  int reports;       // how many report lines
  Files files;       // every file afterwards, the bound file aside
};

std::vector<FaultCase> faultCases() {
  const std::string preface = longPreface();
  const std::string longLine = "a\r\nb\r\n" + std::string(32000, 'x') + "\r\n";
  const std::string oneProcedure = "p\r\nPROCEDURE A\r\na\r\n";
  const std::string stopping = "p\r\nPROCEDURE \r\nq\r\n";
  return {
      {"a failed write is written out again at the end",
       {{"FAULT_CALL", "write"}},
       "test\r",
       preface,
       "Device I/O error",
       "1F3B:0207",
       "writing a block",
       1,
       {{"PREFACE", preface.substr(0, 65536)}, {"QUILLMAR.LST", listFile()}}},
      {"and when that fails too, a further report",
       {{"FAULT_CALL", "write"}, {"FAULT_COUNT", "2"}},
       "test\r",
       preface,
       "Device I/O error",
       "1F3B:0207",
       "writing a block",
       2,
       {{"PREFACE", ""}, {"QUILLMAR.LST", listFile()}}},
      {"a short write, then a full disk",
       {{"FAULT_CALL", "write"}, {"FAULT_SHORT", "1000"}, {"FAULT_ERRNO", "ENOSPC"}},
       "test\r",
       preface,
       "Disk full",
       "1F3B:0207",
       "writing a block",
       1,
       {{"PREFACE", preface.substr(0, 1000)}, {"QUILLMAR.LST", listFile()}}},
      {"a file too large",
       {{"FAULT_CALL", "write"}, {"FAULT_ERRNO", "EFBIG"}},
       "test\r",
       preface,
       "Disk full",
       "1F3B:0207",
       "writing a block",
       1,
       {{"PREFACE", ""}, {"QUILLMAR.LST", listFile()}}},
      {"no handle for the preface, opened after the bound file",
       {{"FAULT_CALL", "open"}, {"FAULT_NTH", "2"}, {"FAULT_ERRNO", "EMFILE"}},
       "test\r",
       preface,
       "Too many files",
       "1F3B:005D",
       "opening for writing",
       1,
       {}},
      {"a full directory at a procedure's open",
       {{"FAULT_CALL", "open"}, {"FAULT_NTH", "4"}, {"FAULT_ERRNO", "ENOSPC"}},
       "test\r",
       oneProcedure,
       "Too many files",
       "1F3B:005D",
       "opening for writing",
       1,
       {{"PREFACE", "p\r\n"}, {"QUILLMAR.LST", listFile()}}},
      {"no memory for a file's buffer",
       {{"FAULT_CALL", "malloc"}, {"FAULT_MIN_SIZE", "65536"}, {"FAULT_MAX_SIZE", "65536"}},
       "test\r",
       preface,
       "Out of memory",
       "1F3B:0031",
       "a file's buffer",
       1,
       {}},
      {"no memory for a long line",
       {{"FAULT_CALL", "malloc"}, {"FAULT_MIN_SIZE", "30000"}, {"FAULT_MAX_SIZE", "40000"}},
       "test\r",
       longLine,
       "Out of string space",
       "0B10:0012",
       "text space",
       1,
       {{"PREFACE", ""}, {"QUILLMAR.LST", listFile()}}},
      {"no memory at the start",
       {{"FAULT_CALL", "malloc"}, {"FAULT_MIN_SIZE", "49152"}, {"FAULT_MAX_SIZE", "49152"}},
       "test\r",
       preface,
       "Out of memory",
       "0B10:0004",
       "memory at the start",
       1,
       {}},
      {"a failed read",
       {{"FAULT_CALL", "read"}},
       "test\r",
       preface,
       "Device I/O error",
       "1F3B:011E",
       "reading a block",
       1,
       {{"PREFACE", ""}, {"QUILLMAR.LST", listFile()}}},
      {"a file that cannot be closed",
       {{"FAULT_CALL", "close"}},
       "test\r",
       "p\r\nPROCEDURE A\r\na\r\n",
       "Device I/O error",
       "1F3B:0240",
       "closing a file",
       1,
       {{"PREFACE", "p\r\n"}, {"QUILLMAR.LST", listFile()}}},
      {"standard input ends early",
       {},
       "test",
       preface,
       "Input past end of file",
       "1C2A:0041",
       "the typed line's end",
       1,
       {}},
      {"an empty procedure name",
       {},
       "test\r",
       stopping,
       "Bad file name or number",
       "1F3B:0010",
       "an empty name",
       1,
       {{"PREFACE", "p\r\n"}, {"QUILLMAR.LST", listFile()}}},
      {"the list file typed",
       {},
       "quillmar.lst\r",
       "",
       "File already open",
       "1F3B:0024",
       "the same file",
       1,
       {}},
      {"a missing bound file",
       {},
       "missing\r",
       "",
       "File not found",
       "1F3B:0046",
       "opening for reading",
       1,
       {}},
      {"a folder typed as the bound file",
       {},
       ".\r",
       "",
       "Path/File access error",
       "1F3B:0063",
       "a folder opened",
       1,
       {}},
      {"a line too long",
       {},
       "test\r",
       std::string(40000, 'y'),
       "Illegal function call",
       "1F3B:0139",
       "a line too long",
       1,
       {{"PREFACE", ""}, {"QUILLMAR.LST", listFile()}}},
      {"no self-pipe for the signals",
       {{"FAULT_CALL", "pipe"}, {"FAULT_ERRNO", "EMFILE"}},
       "test\r",
       "p\r\n",
       "Too many files",
       "0B10:0008",
       "the start",
       1,
       {}},
      {"a name out of the folder",
       {},
       "test\r",
       "p\r\nPROCEDURE ../X\r\n",
       "Bad file name",
       "0B10:01A8",
       "a name out of the folder",
       1,
       {{"PREFACE", "p\r\n"}, {"QUILLMAR.LST", listFile()}}},
  };
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(Injected, EachFaultEndsAsTheTableSaysAtItsOwnLocation) {
  std::map<std::string, std::set<std::string>> stepsAt, locationsOf;
  for (const FaultCase& c : faultCases()) {
    if (!c.faults.empty() && !faultsCanBePreloaded()) continue;
    stepsAt[c.location].insert(c.step);
    locationsOf[c.step].insert(c.location);
    ScratchDir dir;
    Files inputs;
    if (!c.bound.empty()) inputs["TEST.PRG"] = c.bound;
    RunOptions options = c.faults.empty() ? RunOptions{} : withFaults(c.faults);
    RunResult r = runBinary(dir, c.typed, inputs, options);
    std::string report = reportLine(c.message, c.location);
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_TRUE(r.out.ends_with(report)) << c.what << "\n" << r.out;
    EXPECT_EQ(occurrences(r.out, " in module QUILLMAR at address "), c.reports) << c.what;
    EXPECT_EQ(occurrences(r.out, report), c.reports) << c.what;
    EXPECT_EQ(r.files, c.files) << c.what;
  }
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  // Every failing step has one location, no other step has it, and it is one
  // of the program's own (whose locations differ, as errors.h checks).
  std::set<std::string> known;
  for (textio::Location where : textio::at::kEvery)
    known.insert(textio::formatLocation(where).data());
  for (const auto& [location, steps] : stepsAt) {
    EXPECT_EQ(steps.size(), 1u) << location;
    EXPECT_TRUE(known.contains(location)) << location;
  }
  for (const auto& [step, locations] : locationsOf) EXPECT_EQ(locations.size(), 1u) << step;
}

// Standard output (a regular file) that fails at its first write, or takes
// the first block and then no more: the progress stops there, and the split
// writes every file, says so once on standard error and succeeds.
TEST(Injected, StandardOutputThatFailsTakesOnlyTheProgressAway) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  const struct {
    const char* nth;
    const char* errnoName;
    std::string shown;  // standard output as it ends
    const char* error;
  } cases[] = {
      {"1", "EIO", "", "error 57, Device I/O error"},
      {"2", "ENOSPC", "Ornavel file name: ", "error 61, Disk full"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\n"}},
                            withFaults({{"FAULT_CALL", "write"},
                                        {"FAULT_FD", "1"},
                                        {"FAULT_NTH", c.nth},
                                        {"FAULT_ERRNO", c.errnoName}}));
    EXPECT_EQ(r.status, 0) << c.nth;
    EXPECT_TRUE(r.out.ends_with(c.shown)) << c.nth << "\n" << r.out;
    EXPECT_EQ(r.out.find("Writing file A"), std::string::npos) << c.nth;
    EXPECT_EQ(r.files["PREFACE"], "p\r\n");
    EXPECT_EQ(r.files["A"], "a\r\n");
    EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"A"}));
    // Once, ahead of the hint for A's line without a block.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              std::string("quillmar: standard output: ") + c.error +
                  ": the split went on without showing its progress\n")
        << c.nth;
    EXPECT_EQ(r.err.find("standard output", r.err.find("standard output") + 1), std::string::npos);
  }
}

// A real fault in the middle of a split (an access to no memory, in the
// second read of the bound file): the crash takes its course, and nothing
// the run still held is written after it, where a signal another process
// sent would have the files written out.
TEST(Injected, ARealFaultWritesNothingMore) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  ScratchDir dir;
  std::string body;
  for (int n = 0; n < 20000; ++n) body += "a line of the procedure\r\n";  // 500,000 bytes
  RunResult r = runBinary(
      dir, "test\r", {{"TEST.PRG", "pre\r\nPROCEDURE A\r\n" + body}},
      withFaults(
          {{"FAULT_CALL", "read"}, {"FAULT_NTH", "2"}, {"FAULT_RAISE", std::to_string(SIGSEGV)}}));
  EXPECT_EQ(r.status, 128 + SIGSEGV);
  EXPECT_EQ(r.files["PREFACE"], "pre\r\n");  // closed when A began
  // Each open file's first block was still in the run's hands.
  EXPECT_EQ(r.files["QUILLMAR.LST"], "");
  EXPECT_EQ(r.files["A"], "");
}

// The signals the program ignores, arriving after main has returned: the
// finished run still ends with its own status, by no signal and with no core.
TEST(Injected, IgnoredSignalsStayIgnoredToTheExit) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  const std::string ignored = std::to_string(SIGINT) + "," + std::to_string(SIGQUIT) + "," +
                              std::to_string(SIGPIPE) + "," + std::to_string(SIGXFSZ);
  for (const char* typed : {"test\r", "missing\r"}) {
    ScratchDir dir;
    RunResult r = runBinary(dir, typed, {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\n"}},
                            withFaults({{"FAULT_EXIT_SIGNALS", ignored}}));
    EXPECT_EQ(r.status, typed[0] == 't' ? 0 : 255) << typed;
    EXPECT_FALSE(r.files.contains("core")) << typed;
  }
}

// Memory that runs out gives the reserve held since the start back, so that
// what the failure still needs has room: for a file's buffer (a new that
// does not throw) and for a long line (one that does).
TEST(Injected, MemoryThatRunsOutGivesTheReserveBack) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  const struct {
    const char* what;
    const char* minSize;
    const char* maxSize;
    std::string bound;
    const char* message;
  } cases[] = {
      {"a file's buffer", "65536", "65536", "p\r\n", "Out of memory"},
      {"a long line", "30000", "40000", "a\r\n" + std::string(32000, 'x') + "\r\n",
       "Out of string space"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string report = (dir.path / "reserve").string();
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", c.bound}},
                            withFaults({{"FAULT_CALL", "malloc"},
                                        {"FAULT_MIN_SIZE", c.minSize},
                                        {"FAULT_MAX_SIZE", c.maxSize},
                                        {"FAULT_WATCH_SIZE", "49152"},
                                        {"FAULT_REPORT", report}}));
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_TRUE(endsWithReport(r.out, c.message)) << c.what << "\n" << r.out;
    EXPECT_EQ(readFile(report), "freed") << c.what;
  }
}

// Where statx is refused (EPERM, ENOSYS), files have no birth and the run
// goes on with the inode alone: a repeated name still appends.
TEST(Injected, NoBirthWhereStatxIsRefused) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  for (const char* refusal : {"EPERM", "ENOSYS"}) {
    ScratchDir dir;
    RunResult r = runBinary(
        dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\nPROCEDURE A\r\nmore\r\n"}},
        withFaults({{"FAULT_CALL", "statx"}, {"FAULT_COUNT", "0"}, {"FAULT_ERRNO", refusal}}));
    EXPECT_EQ(r.status, 0) << refusal << "\n" << r.out;
    EXPECT_EQ(r.files["A"], "a\r\nmore\r\n") << refusal;
  }
}

// SIGTERM just before the wait on a bound file that never ends (a FIFO whose
// writer sends nothing): the wait still wakes, and the run ends by it.
TEST(Injected, ASignalJustBeforeTheWaitWakesIt) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  ScratchDir dir;
  fs::create_directories(dir.path / "work");
  std::string fifo = (dir.path / "work" / "TEST.PRG").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer that stays silent
  ASSERT_GE(ends, 0);
  RunOptions options =
      withFaults({{"FAULT_CALL", "poll"}, {"FAULT_RAISE", std::to_string(SIGTERM)}});
  options.timeoutSeconds = 20;
  RunResult r = runBinary(dir, "test\r", {}, options);
  ::close(ends);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile());
}

// From a limit where the program cannot even be loaded up to one where it
// splits the file, every run that starts ends with a status and a report.
TEST(Injected, AddressSpaceSweepNeverEndsBySignal) {
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "a sanitizer's runtime needs more address space";
  std::string bound;
  for (int i = 0; i < 20; ++i) bound += std::string(32000, 'x') + "\r\n";
  bound += "PROCEDURE A\r\n" + std::string(32000, 'y') + "\r\n";
  int started = 0, finished = 0;
  for (int kib = 3000; kib <= 9000; kib += 40) {
    ScratchDir dir;
    RunOptions options;
    options.wrapper = {"prlimit", "--as=" + std::to_string(kib * 1024), "--"};
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}}, options);
    if (r.status == 127 && r.out.empty()) continue;  // the loader could not map the program
    ++started;
    ASSERT_TRUE(r.status == 0 || r.status == 255) << kib << " KiB: status " << r.status;
    if (r.status == 255) {
      EXPECT_NE(r.out.find(" in module QUILLMAR at address "), std::string::npos) << kib;
    }
    if (r.status == 0) ++finished;
  }
  EXPECT_GT(started, finished);  // some runs met the limit
  EXPECT_GT(finished, 0);
}

}  // namespace
