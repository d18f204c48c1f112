// Real faults under whole runs: every failure is reported with status 255 and
// every line written before it stays in its file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/binder.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string lines(const std::string& stem, int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += stem + std::to_string(i) + "\r\n";
  return bytes;
}

fs::path workFolder(const ScratchDir& dir) {
  fs::create_directories(dir.path / "work");
  return dir.path / "work";
}

// A small tmpfs mounted in the working folder is a real full disk.
struct SmallDisk {
  fs::path at;
  bool mounted = false;
  explicit SmallDisk(const fs::path& folder) : at(folder) {
    fs::create_directories(at);
    std::string command = "mount -t tmpfs -o size=64k tmpfs '" + at.string() + "' 2>/dev/null";
    mounted = ::geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) std::system(("umount '" + at.string() + "'").c_str());
  }
};

TEST(Faults, ProcedureFileOnAFullDiskKeepsEveryEarlierLine) {
  ScratchDir dir;
  SmallDisk disk(workFolder(dir) / "FULL");
  if (!disk.mounted) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs";
  std::string body = lines("lost", 10000);
  std::string bound = lines("pre", 20) + "PROCEDURE A\r\n" + lines("a", 200) +
                      "PROCEDURE FULL/BIG\r\n" + body + "PROCEDURE C\r\nc\r\n";
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Disk full")) << r.out;
  EXPECT_EQ(r.files["PREFACE"], lines("pre", 20));
  EXPECT_EQ(r.files["A"], lines("a", 200));
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"A", "FULL/BIG"}));
  EXPECT_FALSE(r.files.contains("C"));
  std::string took = readFile((disk.at / "BIG").string());
  EXPECT_GT(took.size(), 0u);  // what the disk took stays, and nothing else
  EXPECT_LT(took.size(), body.size());
  EXPECT_EQ(took, body.substr(0, took.size()));
}

// SIGXFSZ is ignored, so the write fails instead. Standard output to a pipe
// as well: there the run waits before each write, and a recorded signal
// would be heard first.
TEST(Faults, FileSizeLimitIsADiskFull) {
  const struct {
    const char* what;
    std::vector<std::string> wrapper;
  } cases[] = {
      {"standard output a file", {"prlimit", "--fsize=1024", "--"}},
      {"standard output a pipe",
       {"bash", "-c", "set -o pipefail; prlimit --fsize=1024 -- \"$@\" | cat", "bash"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.wrapper = c.wrapper;
    std::string body = lines("big", 200);
    RunResult r = runBinary(
        dir, "test\r", {{"TEST.PRG", "pre\r\nPROCEDURE BIG\r\n" + body + "PROCEDURE N\r\nn\r\n"}},
        options);
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_TRUE(endsWithReport(r.out, "Disk full")) << c.what << r.out;
    EXPECT_EQ(r.files["PREFACE"], "pre\r\n") << c.what;
    EXPECT_EQ(r.files["BIG"], body.substr(0, 1024)) << c.what;
    EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"BIG"})) << c.what;
  }
}

// Standard output is a copy of the screen, not the work: a full device or a
// pipe with no reader takes the progress away from the first row, and the
// split still writes every file, says so once and ends with its own status.
TEST(Faults, StandardOutputOnAFullDiskOrAClosedPipe) {
  const std::string bound = "p\r\nPROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\n";
  const std::string closing = ": the split went on without showing its progress\n";
  const struct {
    const char* what;
    const char* device;  // standard output, or a pipe with no reader
    const char* error;
  } cases[] = {
      {"a full device", "/dev/full", "error 61, Disk full"},
      {"a pipe with no reader", nullptr, "error 57, Device I/O error"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    if (c.device != nullptr) options.output = c.device;
    options.closedPipe = c.device == nullptr;
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}}, options);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.files["PREFACE"], "p\r\n") << c.what;
    EXPECT_EQ(r.files["A"], "a\r\n") << c.what;
    EXPECT_EQ(r.files["B"], "b\r\n") << c.what;
    EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"A", "B"})) << c.what;
    EXPECT_TRUE(r.err.starts_with(std::string("quillmar: standard output: ") + c.error + closing))
        << c.what << "\n"
        << r.err;
    EXPECT_EQ(r.err.find("standard output", r.err.find("standard output") + 1), std::string::npos)
        << c.what;  // once
  }
}

// A closed standard stream answers as a stream that cannot be used answers
// (standard output's progress is dropped, standard input fails), and only
// when it is used: the program's own descriptors never stand in for it.
TEST(Faults, ClosedStandardStreams) {
  if (testingWindowsProgram()) GTEST_SKIP() << "descriptors are POSIX's";
  const struct {
    const char* what;
    bool closedInput, closedOutput, argument;
    int status;
    const char* report;  // ends the output, when it has one
  } cases[] = {
      {"output closed", false, true, true, 0, nullptr},
      {"input closed, the name typed", true, false, false, 255, "Device I/O error"},
      {"input closed, the name given", true, false, true, 0, nullptr},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.closedInput = c.closedInput;
    options.closedOutput = c.closedOutput;
    options.timeoutSeconds = 20;
    if (c.argument) options.arguments = {"TEST.PRG"};
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\n"}}, options);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    if (c.report) {
      EXPECT_TRUE(endsWithReport(r.out, c.report)) << c.what << "\n" << r.out;
    }
    if (c.status == 0) {
      EXPECT_EQ(r.files["A"], "a\r\n") << c.what;
      // A closed standard output takes only the progress away.
      if (!c.closedOutput) {
        EXPECT_TRUE(r.out.ends_with("Program end\r\n")) << c.what;
      } else {
        EXPECT_TRUE(r.err.starts_with("quillmar: standard output: error ")) << r.err;
      }
    } else {
      EXPECT_FALSE(r.files.contains("A")) << c.what;
      EXPECT_EQ(r.files["PREFACE"], "") << c.what;
    }
  }
}

TEST(Faults, NoFileHandleFree) {
  ScratchDir dir;
  // Standard streams, the two ends of the self-pipe and the preface and list
  // files use seven handles (a sanitizer's runtime may hold one more, so
  // fewer files may get opened). The runner passes on no other descriptor.
  RunOptions fewHandles;
  fewHandles.wrapper = {"prlimit", "--nofile=7", "--"};
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "x\r\n"}}, fewHandles);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Too many files")) << r.out;
  EXPECT_TRUE(r.files.contains("PREFACE"));
  for (const auto& [name, bytes] : r.files) {
    EXPECT_TRUE(name == "PREFACE" || name == "QUILLMAR.LST") << name;
    EXPECT_EQ(bytes, "") << name;
  }
}

TEST(Faults, DirectoryInTheWayOfAProcedureFile) {
  ScratchDir dir;
  fs::create_directory(workFolder(dir) / "D");
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE D\r\nd\r\n"}});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Path/File access error")) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "p\r\n");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile());
}

// Permissions hold only for an unprivileged user: as root the program runs as nobody.
RunOptions unprivileged(const ScratchDir& dir) {
  RunOptions options;
  if (::geteuid() != 0) return options;
  fs::permissions(dir.path, fs::perms::all);
  fs::permissions(workFolder(dir), fs::perms::all);
  options.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  return options;
}

// A folder that may be searched but not listed: the typed name still finds
// the spellings it prefers, the one typed and the one in capitals, without
// the listing that the only entry like it would need.
TEST(Faults, TypedNameInAFolderThatCannotBeListed) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows never tells capitals from small letters";
  const struct {
    const char* file;
    const char* typed;
    const char* report;  // nullptr: the file is read
  } cases[] = {
      {"SALES.PRG", "locked/sales\r", nullptr},
      {"sales.prg", "locked/sales.prg\r", nullptr},
      {"Sales.prg", "locked/sales\r", "File not found"},  // found only by a listing
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options = unprivileged(dir);
    fs::path locked = workFolder(dir) / "locked";
    fs::create_directories(locked);
    writeFile((locked / c.file).string(), "from the locked folder\r\n");
    fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec |
                                fs::perms::others_exec | fs::perms::others_write);
    RunResult r = runBinary(dir, c.typed, {}, options);
    fs::permissions(locked, fs::perms::all);
    if (c.report) {
      EXPECT_EQ(r.status, 255) << c.file;
      EXPECT_TRUE(endsWithReport(r.out, c.report)) << c.file << "\n" << r.out;
    } else {
      EXPECT_EQ(r.status, 0) << c.file << "\n" << r.out;
      EXPECT_EQ(r.files["PREFACE"], "from the locked folder\r\n") << c.file;
    }
  }
}

TEST(Faults, ReadOnlyFileInTheWayOfAProcedureFile) {
  ScratchDir dir;
  RunOptions options = unprivileged(dir);
  std::string locked = (workFolder(dir) / "LOCKED").string();
  writeFile(locked, "old\r\n");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r =
      runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE LOCKED\r\nnew\r\n"}}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Path/File access error")) << r.out;
  EXPECT_EQ(r.files["LOCKED"], "old\r\n");
  EXPECT_EQ(r.files["PREFACE"], "p\r\n");
}

TEST(Faults, UnreadableBoundFile) {
  ScratchDir dir;
  RunOptions options = unprivileged(dir);
  std::string bound = (workFolder(dir) / "TEST.PRG").string();
  writeFile(bound, "secret\r\n");
  fs::permissions(bound, fs::perms::owner_write);
  RunResult r = runBinary(dir, "test\r", {}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Path/File access error")) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "");
}

TEST(Faults, ReadOnlyBoundFileNamedByAProcedureIsAlreadyOpen) {
  ScratchDir dir;
  RunOptions options = unprivileged(dir);
  std::string boundPath = (workFolder(dir) / "TEST.PRG").string();
  std::string bound = "p\r\nPROCEDURE TEST.PRG\r\nx\r\n";
  writeFile(boundPath, bound);
  fs::permissions(boundPath,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r = runBinary(dir, "test\r", {}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "File already open")) << r.out;
  EXPECT_EQ(r.files["TEST.PRG"], bound);
  EXPECT_EQ(r.files["PREFACE"], "p\r\n");
}

// The list meets the permissions the split meets, with nothing made: the
// probe asks whether a file may be made where the split would make it.
TEST(Faults, AListMeetsThePermissionsTheSplitMeets) {
  const struct {
    const char* what;
    const char* procedure;
    const char* report;
  } cases[] = {
      {"a read-only file in the way", "LOCKED", "Path/File access error"},
      {"a new file in a folder that may not be written", "SHUT/X", "Path/File access error"},
      {"a new file in a folder that may be written", "OPEN/X", nullptr},
      {"an unreadable bound file", nullptr, "Path/File access error"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options = unprivileged(dir);
    fs::path work = workFolder(dir);
    writeFile((work / "LOCKED").string(), "old\r\n");
    fs::permissions(work / "LOCKED",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(work / "SHUT");
    fs::permissions(work / "SHUT", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(work / "OPEN");
    fs::permissions(work / "OPEN", fs::perms::all);
    std::string bound =
        "p\r\nPROCEDURE " + std::string(c.procedure ? c.procedure : "A") + "\r\nx\r\n";
    writeFile((work / "TEST.PRG").string(), bound);
    if (c.procedure == nullptr) fs::permissions(work / "TEST.PRG", fs::perms::owner_write);
    RunOptions listing = options;
    listing.arguments = {"--list", "TEST.PRG"};
    RunResult listed = runBinary(dir, "", {}, listing);
    EXPECT_FALSE(listed.files.contains("PREFACE") || fs::exists(work / "OPEN" / "X")) << c.what;
    RunResult r = runBinary(dir, "test\r", {}, options);
    EXPECT_EQ(listed.status, r.status) << c.what << "\n" << listed.out;
    if (c.report == nullptr) {
      EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
      EXPECT_NE(listed.out.find("\nProgram end\n"), std::string::npos) << c.what << "\n"
                                                                       << listed.out;
    } else {
      EXPECT_TRUE(endsWithReport(r.out, c.report)) << c.what << "\n" << r.out;
      EXPECT_NE(listed.out.find(std::string(c.report) + " in module QUILLMAR"), std::string::npos)
          << c.what << "\n"
          << listed.out;
    }
    fs::permissions(work / "SHUT", fs::perms::all);
  }
}

}  // namespace

namespace {

// The bound file is found and opened where the user stands, before the run
// enters the outputs' folder, and each run of several comes back to where
// the program started by the folder held, not by its name: a start folder
// whose parent may not be searched, and so cannot be walked again by its
// full name, still splits. Permissions, and the walk of a full name, are the
// system's.
TEST(Faults, AStartFolderThatCannotBeWalkedAgain) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no search permission of its own";
  const std::vector<std::vector<std::string>> argumentSets = {{"-d", "out", "TEST.PRG"},
                                                              {"TEST.PRG", "SECOND.PRG"}};
  ScratchDir tools;  // the program as nobody runs it, outside the folder it closes
  for (const auto& arguments : argumentSets) {
    ScratchDir dir;
    fs::path work = workFolder(dir);
    writeFile((work / "TEST.PRG").string(), "pre\r\nPROCEDURE A\r\na\r\n");
    writeFile((work / "SECOND.PRG").string(), "second\r\nPROCEDURE B\r\nb\r\n");
    RunOptions options;
    if (::geteuid() == 0) {
      if (std::string why = runAsNobody(tools, options); !why.empty()) GTEST_SKIP() << why;
      ASSERT_EQ(::chown(dir.path.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
    }
    // The parent loses its search permission once the program stands below
    // it, and gets it back after, for the test to read what the run left.
    for (const char* word :
         {"sh", "-c", "chmod 0600 .. && \"$@\"; ended=$?; chmod 0700 ..; exit $ended", "sh"})
      options.wrapper.emplace_back(word);
    options.arguments = arguments;
    RunResult r = runBinary(dir, "", {}, options);
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(r.status, 0) << arguments[0] << r.out;
    fs::path first = work / (arguments[0] == "-d" ? "out" : "TEST");
    EXPECT_EQ(readFile((first / "PREFACE").string()), "pre\r\n") << arguments[0];
    EXPECT_EQ(readFile((first / "A").string()), "a\r\n") << arguments[0];
    if (arguments[0] != "-d") {
      EXPECT_EQ(readFile((work / "SECOND" / "B").string()), "b\r\n");
    }
  }
}

}  // namespace
