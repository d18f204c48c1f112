// Whole runs over hostile or careless folders and bound files: the bound file
// is never emptied, repeated names keep every line, names out of the bound
// file stay in the working folder, nothing blocks on a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

const std::string kSample = joinLines({"* preface", "PROCEDURE MAIN", "? 1", "RETURN"});

fs::path workFolder(const ScratchDir& dir) {
  fs::create_directories(dir.path / "work");
  return dir.path / "work";
}

struct KeptCase {
  const char* what;
  std::string typed;
  void (*prepare)(const fs::path& work);  // lays out the bound file and what is in the way
  Files files;                            // every file afterwards
};

TEST(Trust, BoundFileIsNeverEmptied) {
  const KeptCase cases[] = {
      {"the list file typed as the bound file",
       "quillmar.lst\r",
       [](const fs::path& work) { writeFile((work / "QUILLMAR.LST").string(), kSample); },
       {{"QUILLMAR.LST", kSample}}},
      {"the list file typed as the bound file, beside an earlier preface",
       "quillmar.lst\r",
       [](const fs::path& work) {
         writeFile((work / "QUILLMAR.LST").string(), kSample);
         writeFile((work / "PREFACE").string(), "earlier\r\n");
       },
       {{"PREFACE", "earlier\r\n"}, {"QUILLMAR.LST", kSample}}},
      {"the preface typed as the bound file",
       "./preface\r",
       [](const fs::path& work) { writeFile((work / "PREFACE").string(), kSample); },
       {{"PREFACE", kSample}}},
      {"the preface a hard link to the bound file",
       "test\r",
       [](const fs::path& work) {
         writeFile((work / "TEST.PRG").string(), kSample);
         fs::create_hard_link(work / "TEST.PRG", work / "PREFACE");
       },
       {{"PREFACE", kSample}, {"TEST.PRG", kSample}}},
      {"the list file a symbolic link to the bound file",
       "test\r",
       [](const fs::path& work) {
         writeFile((work / "TEST.PRG").string(), kSample);
         fs::create_symlink("TEST.PRG", work / "QUILLMAR.LST");
       },
       {{"QUILLMAR.LST", kSample}, {"TEST.PRG", kSample}}},
  };
  for (const KeptCase& c : cases) {
    ScratchDir dir;
    c.prepare(workFolder(dir));
    RunResult r = runBinary(dir, c.typed, {});
    EXPECT_EQ(r.status, 255) << c.what;
    EXPECT_TRUE(endsWithReport(r.out, "File already open")) << c.what << "\n" << r.out;
    EXPECT_EQ(r.files, c.files) << c.what;
  }
}

TEST(Trust, RepeatedNamesAppendAndAFileFromBeforeIsReplaced) {
  ScratchDir dir;
  writeFile((workFolder(dir) / "OLD").string(), "stale\r\n");
  std::string bound = bindProcedures({"pre"}, {{"DUP", {"a1", "a2"}},
                                               {"OLD", {"o1"}},
                                               {"DUP", {"b1"}},
                                               {"./DUP", {"c1"}},
                                               {"OLD", {"o2"}},
                                               {"PREFACE", {"p2"}}});
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files,
            (Files{{"PREFACE", "pre\r\np2\r\n"},
                   {"DUP", "a1\r\na2\r\nb1\r\nc1\r\n"},
                   {"OLD", "o1\r\no2\r\n"},
                   {"QUILLMAR.LST", listFile({"DUP", "OLD", "DUP", "./DUP", "OLD", "PREFACE"})}}));
  EXPECT_NE(r.out.find("Writing file DUP\r\nWriting file OLD\r\nWriting file DUP\r\nWriting file "
                       "./DUP\r\nWriting file OLD\r\nWriting file PREFACE\r\n"),
            std::string::npos);
}

struct ReachCase {
  const char* name;  // of the procedure
  bool allowed;
  bool allowedOnWindows;  // Windows refuses any link on the way
  bool allowedWithoutOpenat2;
};

// Without openat2 (FAULT_CALL=openat2 makes it ENOSYS, or EPERM as a
// sandbox answers) no link is followed.
RunOptions withoutOpenat2(const char* error) {
  return withFaults({{"FAULT_CALL", "openat2"}, {"FAULT_COUNT", "0"}, {"FAULT_ERRNO", error}});
}

// The ways the names are confined: the host as built, and, where openat2 is
// what confines them, the walk it falls back to when the call is refused.
std::vector<std::pair<const char*, RunOptions>> confinements() {
  std::vector<std::pair<const char*, RunOptions>> ways = {{"as built", {}}};
  if (testingOpenat2() && faultsCanBePreloaded()) {
    ways.emplace_back("openat2 missing", withoutOpenat2("ENOSYS"));
    ways.emplace_back("openat2 refused", withoutOpenat2("EPERM"));
  }
  return ways;
}

// The list of the same run meets each wall as the split does, from the
// probe that opens nothing for writing.
TEST(Trust, NamesFromTheBoundFileStayInTheWorkingFolder) {
  const ReachCase cases[] = {
      {"OUT/X", false, false, false},     // a link to a folder elsewhere
      {"LINK", false, false, false},      // a link to a file elsewhere
      {"DANGLING", false, false, false},  // a link to a file elsewhere that does not exist yet
      {"../X", false, false, false},
      {"SUB/../../X", false, false, false},
      {"/tmp/X", false, false, false},
      {"SUB/X", true, true, true},
      {"SUB/DEEP/X", true, true, true},
      {"IN/Y", true, false, false},  // a link that stays inside is followed
  };
  for (const auto& [way, options] : confinements())
    for (const ReachCase& c : cases) {
      bool fallback =
          way != std::string("as built") || (!testingOpenat2() && !testingWindowsProgram());
      ScratchDir dir;
      fs::path work = workFolder(dir);
      fs::path elsewhere = dir.path / "elsewhere";
      fs::create_directories(elsewhere);
      writeFile((elsewhere / "target").string(), "keep\r\n");
      fs::create_directories(work / "SUB" / "DEEP");
      fs::create_directory_symlink(elsewhere, work / "OUT");
      fs::create_symlink(elsewhere / "target", work / "LINK");
      fs::create_symlink(elsewhere / "new", work / "DANGLING");
      fs::create_directory_symlink("SUB", work / "IN");
      std::string bound = "p\r\nPROCEDURE " + std::string(c.name) + "\r\nbody\r\n";
      // The list first: the same walls, met with nothing opened for writing.
      RunOptions listing = options;
      listing.arguments = {"--list", "TEST.PRG"};
      RunResult listed = runBinary(dir, "", {{"TEST.PRG", bound}}, listing);
      EXPECT_FALSE(listed.files.contains("PREFACE") || listed.files.contains("QUILLMAR.LST") ||
                   fs::exists(work / "SUB" / "X") || fs::exists(elsewhere / "X"))
          << c.name;
      RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}}, options);
      bool listedRefused =
          listed.out.find("refused") != std::string::npos &&
          listed.out.find("Bad file name in module QUILLMAR at address 0B10:01A8") !=
              std::string::npos;
      // Under wine a POSIX link to nowhere is no reparse point: only making
      // the file would show it is there, and the list makes nothing.
      bool seenOnlyByMaking = testingWindowsProgram() && c.name == std::string("DANGLING");
      EXPECT_EQ(listedRefused, r.status != 0 && !seenOnlyByMaking) << c.name << "\n" << listed.out;
      EXPECT_TRUE(seenOnlyByMaking || listed.status == r.status) << c.name << "\n" << listed.out;
      EXPECT_EQ(readFile((elsewhere / "target").string()), "keep\r\n") << c.name;
      EXPECT_FALSE(fs::exists(elsewhere / "X") || fs::exists(elsewhere / "new")) << c.name;
      EXPECT_FALSE(fs::exists(dir.path / "X") || fs::exists("/tmp/X")) << c.name;
      EXPECT_EQ(r.files["PREFACE"], "p\r\n") << c.name;
      bool allowed = fallback                  ? c.allowedWithoutOpenat2
                     : testingWindowsProgram() ? c.allowedOnWindows
                                               : c.allowed;
      if (allowed) {
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({c.name})) << c.name;
        continue;
      }
      EXPECT_EQ(r.status, 255) << c.name;
      // One refusal, one location, whichever wall caught it: the name's
      // spelling, or the system's own (a link, the final path).
      EXPECT_TRUE(endsWithReport(r.out, "Bad file name")) << c.name << "\n" << r.out;
      EXPECT_NE(r.out.find("Bad file name in module QUILLMAR at address 0B10:01A8"),
                std::string::npos)
          << c.name << "\n"
          << r.out;
      EXPECT_EQ(r.out.find("Writing file " + std::string(c.name)), std::string::npos) << c.name;
      EXPECT_EQ(r.files["QUILLMAR.LST"], listFile()) << c.name;
    }
}

// The two names the program chooses itself are confined as the bound
// file's names are: a link that leads out is refused, and nothing outside
// is emptied or written.
TEST(Trust, FixedOutputsThatLeadOutAreRefused) {
  for (const char* output : {"PREFACE", "QUILLMAR.LST"}) {
    ScratchDir dir;
    fs::path work = workFolder(dir);
    fs::path elsewhere = dir.path / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile((elsewhere / "target").string(), "keep\r\n");
    fs::create_symlink(elsewhere / "target", work / output);
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE A\r\na\r\n"}});
    EXPECT_EQ(r.status, 255) << output;
    EXPECT_TRUE(endsWithReport(r.out, "Bad file name")) << output << "\n" << r.out;
    EXPECT_EQ(readFile((elsewhere / "target").string()), "keep\r\n") << output;
    EXPECT_FALSE(r.files.contains("A")) << output;
  }
}

// Empty components and a trailing slash read the same however names are
// confined: a trailing slash names a folder, which is never written.
TEST(Trust, NameFormsReadAlikeHoweverConfined) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows reads these forms its own way";
  struct FormCase {
    const char* name;
    const char* written;  // the file written, or empty
    const char* message;  // the report when refused
  };
  const FormCase cases[] = {
      {"SUB//X", "SUB/X", ""},
      {"SUB/", "", "Path/File access error"},
      {"NEW/", "", "Path/File access error"},
      {"SUB/X/", "", "Path/File access error"},
      {"FILE/X", "", "Path not found"},
  };
  for (const auto& [way, options] : confinements())
    for (const FormCase& c : cases) {
      ScratchDir dir;
      fs::path work = workFolder(dir);
      fs::create_directories(work / "SUB");
      writeFile((work / "FILE").string(), "");
      std::string bound = "p\r\nPROCEDURE " + std::string(c.name) + "\r\nbody\r\n";
      // The list first: the same walls, met with nothing opened for writing.
      RunOptions listing = options;
      listing.arguments = {"--list", "TEST.PRG"};
      RunResult listed = runBinary(dir, "", {{"TEST.PRG", bound}}, listing);
      EXPECT_FALSE(listed.files.contains("PREFACE") || fs::exists(work / "NEW")) << c.name;
      RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", bound}}, options);
      EXPECT_EQ(listed.status, r.status) << c.name << "\n" << listed.out;
      bool listedRefused =
          listed.out.find("refused") != std::string::npos &&
          listed.out.find(std::string(c.message) + " in module QUILLMAR") != std::string::npos;
      EXPECT_EQ(listedRefused, r.status != 0) << c.name << "\n" << listed.out;
      std::string what = std::string(way) + ": " + c.name;
      if (*c.written != '\0') {
        EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
        EXPECT_EQ(readFile((work / c.written).string()), "body\r\n") << what;
        continue;
      }
      EXPECT_EQ(r.status, 255) << what;
      EXPECT_TRUE(endsWithReport(r.out, c.message)) << what << "\n" << r.out;
      EXPECT_FALSE(fs::exists(work / "NEW")) << what;
    }
}

TEST(Trust, FifoInTheWayOfAProcedureFileDoesNotBlock) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((workFolder(dir) / "PIPE").c_str(), 0644), 0);
  RunOptions options;
  options.wrapper = {"timeout", "20"};
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE PIPE\r\nx\r\n"}}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Device unavailable")) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "p\r\n");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile());
}

// A FIFO named twice is written to twice, with no seek, as a FIFO allows;
// the test holds both of its ends, so the program's opens never wait.
TEST(Trust, RepeatedFifoIsWrittenAgain) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  std::string fifo = (workFolder(dir) / "PIPE").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  int ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(ends, 0);
  RunResult r = runBinary(
      dir, "test\r",
      {{"TEST.PRG", "p\r\nPROCEDURE PIPE\r\na\r\nPROCEDURE Q\r\nq\r\nPROCEDURE PIPE\r\nb\r\n"}});
  char bytes[64];
  ssize_t n = ::read(ends, bytes, sizeof bytes);
  ::close(ends);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0), "a\r\nb\r\n");
  EXPECT_EQ(r.files["Q"], "q\r\n");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"PIPE", "Q", "PIPE"}));
}

// The real file system hands a deleted file's inode out again at once: a
// file made with it during the run is not the one the run wrote. The bound
// file comes through a FIFO, so that A is deleted and C made mid-run.
TEST(Trust, ANewFileWithAWrittenFilesInodeIsReplaced) {
  if (testingWindowsProgram()) GTEST_SKIP() << "NTFS ids carry a sequence number of their own";
  if (!testingBirths())
    GTEST_SKIP() << "POSIX gives no birth time: the inode alone is the identity";
  ScratchDir dir;
  fs::path work = workFolder(dir);
  ASSERT_EQ(::mkfifo((work / "TEST.PRG").c_str(), 0644), 0);
  bool reused = false;
  std::thread feeder([&] {
    int bound = ::open((work / "TEST.PRG").c_str(), O_WRONLY);
    auto send = [&](const std::string& bytes) {
      return ::write(bound, bytes.data(), bytes.size());
    };
    send("PROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\n");
    while (!fs::exists(work / "B")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    struct stat written, made;
    ::stat((work / "A").c_str(), &written);
    fs::remove(work / "A");
    // Other processes may free inodes too: files are made until one gets A's,
    // which is then renamed C (a rename keeps the inode and the birth).
    for (int k = 0; k < 5000 && !reused; ++k) {
      fs::path filler = work / ("FILLER" + std::to_string(k));
      writeFile(filler.string(), "OLD C CONTENT\r\n");
      ::stat(filler.c_str(), &made);
      reused = written.st_ino == made.st_ino;
      if (reused) fs::rename(filler, work / "C");
    }
    for (int k = 0; k < 5000; ++k) fs::remove(work / ("FILLER" + std::to_string(k)));
    send("PROCEDURE C\r\nnew C\r\n");
    ::close(bound);
  });
  RunResult r = runBinary(dir, "test\r", {});
  feeder.join();
  if (!reused) GTEST_SKIP() << "this file system did not hand A's inode out again";
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files["C"], "new C\r\n");
  EXPECT_EQ(r.files["B"], "b\r\n");
}

}  // namespace

namespace {

// A writer of the FIFO: it waits for the split to open it, writes the bytes
// and closes it.
std::thread feedFifo(const std::string& fifo, const std::string& bytes) {
  return std::thread([fifo, bytes] {
    int end = ::open(fifo.c_str(), O_WRONLY);
    if (end < 0) return;
    EXPECT_EQ(::write(end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(end);
  });
}

const std::string kBlockLines =
    "\r\n\r\n" + std::string(60, '*') + "\r\n*    B.PRG\r\n" + std::string(60, '*') + "\r\n\r\n";

// The file in the way is named on standard error as the list names it:
// a bound file's name reaches the terminal with its control bytes escaped.
// The message is the program's own, so the real program runs.
TEST(Trust, AFileInTheWayIsNamedEscaped) {
  ScratchDir dir;
  // Windows refuses the control bytes in a name, but not DEL.
  bool windows = testingWindowsProgram();
  const std::string name = windows ? "del\x7f" : "esc\x1b[2J";
  writeFile((workFolder(dir) / name).string(), "there\r\n");
  RunOptions keep;
  keep.arguments = {"-n", "TEST.PRG"};
  keep.errorsToo = true;
  RunResult r = runBinary(dir, "", {{"TEST.PRG", "p\r\nPROCEDURE " + name + "\r\nnew\r\n"}}, keep);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find(windows ? "del\\x7F is there already" : "esc\\x1B[2J is there already"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(windows ? '\x7f' : '\x1b'), std::string::npos)
      << "no control byte reaches the terminal";
  EXPECT_EQ(r.files[name], "there\r\n");
}

// A later bound file that the split of an earlier one writes is refused:
// --list shows the split stop at it, and --no-clobber, whose look ahead sees
// it too, writes nothing. The real program's messages are the point.
TEST(Trust, ABoundFileThatAnEarlierOneWritesIsRefused) {
  ScratchDir dir;
  fs::path work = workFolder(dir);
  fs::create_directories(work / "A" / "B");
  writeFile((work / "A" / "B" / "VICTIM").string(), "precious\r\n");
  // A's one source is itself a bound file, B.PRG, whose first line starts VICTIM.
  std::string bound = kBlockLines + "PROCEDURE B.PRG\r\nPROCEDURE VICTIM\r\nnew words\r\n";
  writeFile((work / "A.PRG").string(), bound);
  auto left = [&] {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(work))
      files[fs::relative(entry.path(), work).generic_string()] =
          entry.is_regular_file() ? readFile(entry.path().string()) : "a folder";
    return files;
  };
  const Files before = left();
  RunOptions options;
  options.errorsToo = true;
  // As given.
  const std::string said =
      "quillmar: A/B.PRG: error 55, File already open (written by the split of A.PRG)";
  options.arguments = {"-n", "--whole-sources", "A.PRG", "A/B.PRG"};
  RunResult r = runBinary(dir, "", {}, options);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_EQ(left(), before);
  options.arguments = {"-l", "--whole-sources", "A.PRG", "A/B.PRG"};
  r = runBinary(dir, "", {}, options);
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("File already open in module QUILLMAR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_EQ(left(), before);
}

// --no-clobber's promise is the system's: every output is made new, so a
// bound file that no look ahead may read (a FIFO) still replaces nothing.
// Everything the command made is taken away again. The real system's
// exclusive create, and its FIFO, are the point.
TEST(Trust, NoClobberReplacesNothingThatNoLookAheadCouldSee) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  fs::path work = workFolder(dir);
  writeFile((work / "B").string(), "precious\r\n");
  std::string fifo = (work / "PIPE.PRG").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string bound = "pre\r\nPROCEDURE A\r\na\r\nPROCEDURE B\r\nb\r\n";
  std::thread writer = feedFifo(fifo, bound);
  RunOptions options;
  options.arguments = {"-n", "PIPE.PRG"};
  options.errorsToo = true;
  options.wrapper = {"timeout", "20"};
  RunResult r = runBinary(dir, "", {}, options);
  writer.join();
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.out.find("File already exists in module QUILLMAR"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/B is there already"), std::string::npos) << r.out;
  EXPECT_EQ(readFile((work / "B").string()), "precious\r\n");
  EXPECT_TRUE(r.files == (Files{{"B", "precious\r\n"}})) << "everything made taken back";
}

// A list looks at an output without opening it for writing: a FIFO's reader,
// waiting for a writer, is not woken (and so not sent away with an end of
// file). The kernel's FIFO is the point.
TEST(Trust, AListOpensNoOutputForWriting) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  std::string fifo = (workFolder(dir) / "PREFACE").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<pid_t> readerTask = 0;
  std::atomic<bool> returned = false;
  std::thread reader([&] {
    readerTask = ::gettid();
    int end = ::open(fifo.c_str(), O_RDONLY);  // waits for a writer
    returned = true;
    if (end >= 0) ::close(end);
  });
  // Whether the reader sleeps in the FIFO's open, waiting for a writer.
  auto waiting = [&] {
    std::string task = "/proc/self/task/" + std::to_string(readerTask.load()) + "/wchan";
    std::string where = readerTask != 0 && fs::exists(task) ? readFile(task) : "";
    return where.find("wait_for_partner") != std::string::npos ||
           where.find("fifo_open") != std::string::npos;
  };
  // Until the reader waits again, or has left its open: another reader's
  // open (the POSIX build's look) wakes it only to wait once more.
  auto settled = [&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!waiting() && !returned && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return !returned && waiting();
  };
  ASSERT_TRUE(settled()) << "the reader never came to wait";
  for (const char* option : {"--list", "--no-clobber"}) {
    RunOptions options;
    options.arguments = {option, "TEST.PRG"};
    options.errorsToo = true;
    RunResult r = runBinary(dir, "", {{"TEST.PRG", "pre\r\n"}}, options);
    EXPECT_EQ(r.status, std::string(option) == "--list" ? 0 : 3) << option << r.out;
    // A writer's open lets the reader's open return; the program has ended.
    EXPECT_TRUE(settled()) << option << " woke the FIFO's reader";
  }
  int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) ::close(release);
  reader.join();
}

// What a list says of an output is what the split meets: a link to nowhere
// is followed as the open follows it (a folder on its way missing: 76), or
// refused where every link is (the walk's 64). The system's links are the point.
TEST(Trust, AListMeetsALinkToNowhereAsTheSplitDoes) {
  if (testingWindowsProgram()) GTEST_SKIP() << "links need privileges on Windows";
  ScratchDir dir;
  fs::create_symlink("nowhere/x", workFolder(dir) / "PREFACE");
  std::string message = testingOpenat2() ? "Path not found" : "Bad file name";
  std::string number = testingOpenat2() ? "76" : "64";
  RunOptions list;
  list.arguments = {"--list", "TEST.PRG"};
  RunResult r = runBinary(dir, "", {{"TEST.PRG", "pre\r\n"}}, list);
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("PREFACE  (error " + number + ": " + message + ")"), std::string::npos)
      << r.out;
  r = runBinary(dir, "test\r", {});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, message)) << r.out;
}

// A FIFO output: the list says the bytes are sent to it, and that the split
// meets error 68 unless a reader is there when it opens it, which no look
// ahead can know; named again, it is appended to. The split then does each:
// with no reader it stops at 68, with one the reader gets every byte listed.
TEST(Trust, AListOfAFifoSaysItNeedsAReader) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  std::string fifo = (workFolder(dir) / "PIPE").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::map<std::string, std::string> bound = {
      {"TEST.PRG", "p\r\nPROCEDURE PIPE\r\na\r\nPROCEDURE PIPE\r\nb\r\n"}};
  int ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a reader, and the list's witness
  ASSERT_GE(ends, 0);
  char bytes[64];
  RunOptions list;
  list.arguments = {"--list", "TEST.PRG"};
  RunResult r = runBinary(dir, "", bound, list);
  EXPECT_LT(::read(ends, bytes, sizeof bytes), 1) << "the list wrote nothing to the FIFO";
  ::close(ends);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("sends            1            3  PIPE  (error 68: Device unavailable, "
                       "unless a reader is there then)\n"
                       "appends          1            3  PIPE\n"),
            std::string::npos)
      << r.out;

  RunOptions split;
  split.arguments = {"TEST.PRG"};
  split.errorsToo = true;
  r = runBinary(dir, "", {}, split);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("\"PIPE\": error 68, Device unavailable"), std::string::npos) << r.out;

  ends = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a reader, there before the split
  ASSERT_GE(ends, 0);
  r = runBinary(dir, "", {}, split);
  ssize_t n = ::read(ends, bytes, sizeof bytes);
  ::close(ends);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "a\r\nb\r\n");
}

// A bound file that can be read only once: a list refuses it at once, with
// nothing read (a FIFO with no writer would keep it waiting for ever), and
// --no-clobber reads it once, in the split, whose creates keep the promise.
TEST(Trust, ABoundFileReadOnlyOnceIsNeverReadTwice) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows has no FIFOs in its file system";
  ScratchDir dir;
  std::string fifo = (workFolder(dir) / "PIPE.PRG").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  RunOptions list;
  list.arguments = {"--list", "PIPE.PRG"};
  list.errorsToo = true;
  list.wrapper = {"timeout", "20"};
  RunResult r = runBinary(dir, "", {}, list);
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("PIPE.PRG is no regular file"), std::string::npos) << r.out;
  EXPECT_TRUE(r.files.empty()) << "nothing made";

  const std::string bound = "pre\r\nPROCEDURE A\r\na\r\n";
  std::thread writer = feedFifo(fifo, bound);
  RunOptions keep;
  keep.arguments = {"-n", "PIPE.PRG"};
  keep.wrapper = {"timeout", "20"};
  r = runBinary(dir, "", {}, keep);
  writer.join();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "pre\r\n");
  EXPECT_EQ(r.files["A"], "a\r\n");
}

}  // namespace
