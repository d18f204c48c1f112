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

// An absolute name is looked up from the root: every folder on its way as
// it is spelled, then the file whatever its capitals.
TEST(Names, TypedAbsoluteNameIsFoundFromTheRoot) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows never tells capitals from small letters";
  ScratchDir dir;
  fs::path elsewhere = dir.path / "elsewhere" / "Old";
  fs::create_directories(elsewhere);
  std::string typed = (dir.path / "elsewhere" / "old" / "sales").string();
  // A dot anywhere in the typed name, the scratch folder's included, means
  // the name is taken as it is, with no .PRG added.
  bool dotOnTheWay = typed.find('.') != std::string::npos;
  writeFile((elsewhere / (dotOnTheWay ? "Sales" : "Sales.prg")).string(), "from elsewhere\r\n");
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
