// How a typed name finds its bound file on a host that tells capitals from
// small letters: the rule itself, then whole runs over real folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "textio/rules/dos_names.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

TEST(TypedNames, SameButForCaseIsAsciiOnly) {
  EXPECT_TRUE(textio::sameButForCase("Sales.Prg", "SALES.PRG"));
  EXPECT_TRUE(textio::sameButForCase("a-z_09", "A-Z_09"));
  EXPECT_FALSE(textio::sameButForCase("caf\xe9", "CAF\xc9"));  // 80h and above: only itself
  EXPECT_FALSE(textio::sameButForCase("sales", "sale"));
  EXPECT_FALSE(textio::sameButForCase("[", "{"));  // 5Bh and 7Bh are no letters
}

TEST(TypedNames, PickEntryPrefersAsTypedThenCapitalsThenTheOnlyOne) {
  using Entries = std::vector<std::string>;
  const struct {
    const char* typed;
    Entries entries;     // the folder's entries that are the typed name but for case
    const char* picked;  // empty: none
  } cases[] = {
      {"sales.PRG", {"SALES.PRG", "sales.PRG"}, "sales.PRG"},
      {"sales.PRG", {"sales.prg", "SALES.PRG"}, "SALES.PRG"},
      {"sales.PRG", {"Sales.prg"}, "Sales.prg"},
      {"sales.PRG", {"Sales.prg", "sAles.prg"}, ""},
      {"sales.PRG", {}, ""},
  };
  for (const auto& c : cases) {
    auto picked = textio::pickEntry(c.typed, c.entries);
    EXPECT_EQ(picked.value_or(""), c.picked) << c.typed;
  }
}

// Each file holds its own name, so the preface tells which one was read.
TEST(Names, TypedNameFindsItsFileAsDosWould) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows never tells capitals from small letters";
  const struct {
    std::vector<std::string> files;
    std::string typed;     // typed at the prompt, unless `argument` is set
    std::string argument;  // the bound file named on the command line
    std::string read;      // the file read, or the report when none is
    std::string listed;    // the name in the list file
  } cases[] = {
      {{"sales.prg"}, "sales", "", "sales.prg", "SALES.PRG"},
      {{"sales.prg", "SALES.PRG"}, "sales.prg", "", "sales.prg", "SALES.PRG"},
      {{"sales.prg", "SALES.PRG"}, "sales", "", "SALES.PRG", "SALES.PRG"},
      {{"Sales.prg"}, "SALES", "", "Sales.prg", "SALES.PRG"},
      {{"Sales.prg", "sAles.prg"}, "sales", "", "File not found", ""},
      {{"old/src/sales.prg"}, "old/src/sales", "", "old/src/sales.prg", "OLD/SRC/SALES.PRG"},
      {{"Old/x.prg", "oLd/x.prg"}, "old/x", "", "Path not found", ""},
      {{"caf\xe9.prg"}, "", "CAF\xc9.PRG", "File not found", ""},
      // Found at the third open, when both outputs exist: DOS takes these
      // for an output, which is open for writing.
      {{"preface"}, "./PREFACE", "", "File already open", ""},
      {{"preface"}, "./preface", "", "File already open", ""},
      {{"quillmar.lst"}, "quillmar.lst", "", "File already open", ""},
      {{"sub/x.prg"}, "sub/../quillmar.lst", "", "File already open", ""},
      {{"abcdefghijklmnopqrstuvwxyz.prg"},
       "abcdefghijklmnopqrstuvwxyz",
       "",
       "abcdefghijklmnopqrstuvwxyz.prg",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ.PRG"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::map<std::string, std::string> inputs;
    for (const std::string& file : c.files) {
      fs::create_directories((dir.path / "work" / file).parent_path());
      inputs[file] = "from " + file + "\r\n";
    }
    RunOptions options;
    if (!c.argument.empty()) options.arguments = {c.argument};
    std::string what = c.typed + c.argument;
    RunResult r = runBinary(dir, c.typed + "\r", inputs, options);
    if (c.listed.empty()) {
      EXPECT_EQ(r.status, 255) << what;
      EXPECT_TRUE(endsWithReport(r.out, c.read)) << what << "\n" << r.out;
      for (const auto& [file, bytes] : inputs)
        EXPECT_EQ(readFile((dir.path / "work" / file).string()), bytes) << what << ": " << file;
      continue;
    }
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
    EXPECT_EQ(r.files["PREFACE"], "from " + c.read + "\r\n") << what;
    EXPECT_NE(r.files["QUILLMAR.LST"].find("\r\nUnbinding Ornavel file: " + c.listed + "\r\n"),
              std::string::npos)
        << what;
  }
}

// An absolute name is looked up from the root: every folder on its way as
// it is spelled, then the file whatever its capitals.
TEST(Names, TypedAbsoluteNameIsFoundFromTheRoot) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows never tells capitals from small letters";
  ScratchDir dir;
  fs::path elsewhere = dir.path / "elsewhere" / "Old";
  fs::create_directories(elsewhere);
  writeFile((elsewhere / "Sales.prg").string(), "from elsewhere\r\n");
  std::string typed = (dir.path / "elsewhere" / "old" / "sales").string();
  RunResult r = runBinary(dir, typed + "\r", {});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files["PREFACE"], "from elsewhere\r\n");
}

TEST(Names, NamesFromTheBoundFileAreUsedUnchanged) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows never tells capitals from small letters";
  ScratchDir dir;
  RunResult r = runBinary(
      dir, "test\r", {{"TEST.PRG", "pre\r\nPROCEDURE Main\r\nm\r\n"}, {"MAIN", "earlier\r\n"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files["Main"], "m\r\n");
  EXPECT_EQ(readFile((dir.path / "work" / "MAIN").string()), "earlier\r\n");
}

}  // namespace
