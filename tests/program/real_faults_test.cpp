// Faults a user would meet where the real system is the point: links, names
// at the system's limits, and what --no-clobber finds in the way. The real
// program runs in a scratch folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A typed name is taken for an output by what it leads to: a folder that
// is the working folder by a link names an output; another folder's
// PREFACE is a bound file like any other. The refusal comes before the
// bound file is opened, as for an output named in the working folder. (A dot
// anywhere keeps the name from getting .PRG.)
TEST(RealFaults, ATypedNameIsAnOutputByWhatItLeadsTo) {
  if (testingWindowsProgram()) GTEST_SKIP() << "the folder's links need privileges on Windows";
  const struct {
    const char* typed;
    const char* report;  // nullptr: split
  } cases[] = {
      {"./here/preface", "File already open"},
      {"here/quillmar.lst", "File already open"},
      {"./sub/preface", nullptr},
      {"sub/quillmar.lst", nullptr},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    fs::path work = dir.path / "work";
    fs::create_directories(work / "sub");
    fs::create_directory_symlink(".", work / "here");
    writeFile((work / "PREFACE").string(), "pre\r\nPROCEDURE A\r\na\r\n");
    writeFile((work / "QUILLMAR.LST").string(), "pre\r\nPROCEDURE A\r\na\r\n");
    writeFile((work / "sub" / "PREFACE").string(), "sub\r\nPROCEDURE B\r\nb\r\n");
    writeFile((work / "sub" / "QUILLMAR.LST").string(), "sub\r\nPROCEDURE B\r\nb\r\n");
    RunResult r = runBinary(dir, std::string(c.typed) + "\r", {});
    if (c.report != nullptr) {
      EXPECT_EQ(r.status, 255) << c.typed << "\n" << r.out;
      EXPECT_TRUE(endsWithReport(r.out, c.report)) << c.typed << "\n" << r.out;
      EXPECT_EQ(r.files["PREFACE"], "pre\r\nPROCEDURE A\r\na\r\n") << c.typed;
      // Refused before it is opened: named as it was given.
      EXPECT_EQ(r.err, "quillmar: " + std::string(c.typed) + ": error 55, File already open\n");
    } else {
      EXPECT_EQ(r.status, 0) << c.typed << "\n" << r.out;
      EXPECT_EQ(r.files["PREFACE"], "sub\r\n") << c.typed;
      EXPECT_EQ(r.files["B"], "b\r\n") << c.typed;
    }
  }
}

// Under --no-clobber a folder in the way of an output is error 75, as the
// split without it says, and the bound file named by a procedure is error
// 55: neither is a file that would be replaced (status 3).
TEST(RealFaults, WhatNoClobberFindsInTheWay) {
  const struct {
    const char* what;
    std::string procedure;
    const char* report;
  } cases[] = {
      {"a folder", "D", "Path/File access error"},
      {"the bound file", "TEST.PRG", "File already open"},
  };
  for (const auto& c : cases) {
    for (bool noClobber : {false, true}) {
      ScratchDir dir;
      fs::create_directories(dir.path / "work" / "D");
      RunOptions options;
      if (noClobber) options.arguments = {"-n", "TEST.PRG"};
      std::string bound = "p\r\nPROCEDURE " + c.procedure + "\r\nx\r\n";
      RunResult r = runBinary(dir, noClobber ? "" : "TEST.PRG\r", {{"TEST.PRG", bound}}, options);
      EXPECT_EQ(r.status, 255) << c.what << (noClobber ? " with -n" : "") << "\n" << r.out;
      EXPECT_TRUE(endsWithReport(r.out, c.report)) << c.what << "\n" << r.out;
      EXPECT_EQ(readFile((dir.path / "work" / "TEST.PRG").string()), bound) << c.what;
    }
  }
}

// A name of 255 bytes is one Linux makes; one of 256 is refused (error 64),
// before anything is written under it; the list says so before the split.
TEST(RealFaults, NamesUpToTheSystemsLongest) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows counts its names in its own units";
  for (std::size_t length : {254U, 255U, 256U}) {
    ScratchDir dir;
    std::string name(length, 'N');
    RunResult r =
        runBinary(dir, "TEST.PRG\r", {{"TEST.PRG", "p\r\nPROCEDURE " + name + "\r\nx\r\n"}});
    ScratchDir listed;
    RunOptions list;
    list.arguments = {"--list", "TEST.PRG"};
    RunResult l =
        runBinary(listed, "", {{"TEST.PRG", "p\r\nPROCEDURE " + name + "\r\nx\r\n"}}, list);
    std::string row = (length <= 255 ? "new              1            3  " : "refused") +
                      std::string(length <= 255 ? name + "\n" : "");
    EXPECT_NE(l.out.find(row), std::string::npos) << length << "\n" << l.out;
    EXPECT_EQ(l.status, r.status) << length;
    if (length <= 255) {
      EXPECT_EQ(r.status, 0) << length << "\n" << r.out;
      EXPECT_EQ(r.files[name], "x\r\n") << length;
    } else {
      EXPECT_EQ(r.status, 255) << length;
      EXPECT_TRUE(endsWithReport(r.out, "Bad file name")) << r.out;
    }
  }
}

// Under --no-clobber a link to nothing yet, in a folder below, is followed
// to the file it names there, as an open that may replace follows it: its
// target is read from the link's own folder.
TEST(RealFaults, ARelativeLinkIsFollowedFromItsFolder) {
  if (testingWindowsProgram()) GTEST_SKIP() << "the folder's links need privileges on Windows";
  if (!testingOpenat2()) GTEST_SKIP() << "the POSIX build's walk follows no link at all";
  for (bool noClobber : {false, true}) {
    ScratchDir dir;
    fs::path work = dir.path / "work";
    fs::create_directories(work / "sub");
    fs::create_symlink("X", work / "sub" / "L");
    RunOptions options;
    options.arguments = {"TEST.PRG"};
    if (noClobber) options.arguments.insert(options.arguments.begin(), "-n");
    RunResult r = runBinary(dir, "", {{"TEST.PRG", "p\r\nPROCEDURE sub/L\r\nx\r\n"}}, options);
    EXPECT_EQ(r.status, 0) << noClobber << "\n" << r.out;
    EXPECT_EQ(readFile((work / "sub" / "X").string()), "x\r\n") << noClobber;
    EXPECT_FALSE(fs::exists(work / "subX")) << noClobber;
    EXPECT_TRUE(fs::is_symlink(work / "sub" / "L")) << noClobber;
  }
}

// A signal the program raises itself, in the middle of a split: an abort
// (SIGABRT) is a crash, which takes its course with nothing more written,
// as is a SIGSEGV's; SIGTRAP is an ending signal, for which every file is
// written out first. (Another process's SIGABRT ends the run as SIGTERM
// does: signals_test.sh.)
TEST(RealFaults, SignalsTheProgramRaisesItself) {
  if (testingWindowsProgram()) GTEST_SKIP() << "POSIX signals";
  if (!faultsCanBePreloaded()) GTEST_SKIP() << "faults are not preloaded under a sanitizer";
  std::string body;
  for (int n = 0; n < 20000; ++n) body += "a line of the procedure\r\n";  // 500,000 bytes
  const struct {
    int signal;
    bool writtenOut;
  } cases[] = {{SIGABRT, false}, {SIGTRAP, true}};
  for (const auto& c : cases) {
    ScratchDir dir;
    RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "pre\r\nPROCEDURE A\r\n" + body}},
                            withFaults({{"FAULT_CALL", "read"},
                                        {"FAULT_NTH", "2"},
                                        {"FAULT_RAISE", std::to_string(c.signal)}}));
    EXPECT_EQ(r.status, 128 + c.signal) << c.signal;
    EXPECT_EQ(r.files["PREFACE"], "pre\r\n") << c.signal;
    EXPECT_EQ(r.files["QUILLMAR.LST"], c.writtenOut ? listFile({"A"}) : "") << c.signal;
    EXPECT_EQ(r.files["A"].empty(), !c.writtenOut) << c.signal;
  }
}

// --no-clobber replaces no file: one that is there stops the split before
// anything is left written (status 3), on every system, the open that makes
// only new files never falling back to the file that is there.
TEST(RealFaults, NoClobberReplacesNoFileThatIsThere) {
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"-n", "TEST.PRG"};
  RunResult r = runBinary(
      dir, "",
      {{"TEST.PRG", bindProcedures({"pre"}, {{"A", {"a"}}, {"B", {"b"}}})}, {"B", "old\r\n"}},
      options);
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(readFile((dir.path / "work" / "B").string()), "old\r\n");
  EXPECT_TRUE(r.files.empty()) << "taken back";
}

}  // namespace
