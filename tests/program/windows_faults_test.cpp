// Faults a Windows user would meet, for the Windows program under wine
// (QUILLMAR_PROGRAM): the patterns the program expands itself, and what it
// says of one that matches nothing. Wine's file system is the point.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A pattern's matches are files: a folder whose name matches is no bound file.
TEST(WindowsFaults, APatternMatchesFilesNotFolders) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  ScratchDir dir;
  fs::create_directories(dir.path / "work" / "X.PRG");
  RunOptions options;
  options.arguments = {"-l", "*.PRG"};
  RunResult r = runBinary(dir, "", {{"A.PRG", bindProcedures({"pre"}, {{"A", {"a"}}})}}, options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("PREFACE"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("X.PRG"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("X.PRG"), std::string::npos) << r.err;
}

// Of several patterns that match nothing, the first is the one named.
TEST(WindowsFaults, TheFirstPatternThatMatchesNothingIsNamed) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"X*.PRG", "A.PRG", "Y*.PRG"};
  RunResult r = runBinary(dir, "", {{"A.PRG", "pre\r\n"}}, options);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  std::string err = r.err;
  std::erase(err, '\r');
  EXPECT_EQ(err.substr(0, err.find('\n')), "quillmar: no file matches X*.PRG") << r.err;
  EXPECT_TRUE(r.files.empty());
}

}  // namespace
