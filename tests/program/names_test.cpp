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

// A typed name whose last part DOS takes for an output is that output when
// it leads to the working folder, through a link as well as by its letters:
// refused, with nothing emptied; in another folder it is a bound file.
TEST(Names, ATypedNameThatLeadsToAnOutputIsThatOutput) {
  if (testingWindowsProgram()) GTEST_SKIP() << "links to folders are POSIX's here";
  const std::string twin = "PROCEDURE TWIN\r\ntwin\r\n";
  const struct {
    const char* what;
    const char* typed;
    bool folderIsALink;  // sub leads to the working folder, else is a folder of its own
    int status;
  } cases[] = {
      {"the list file's twin through a link", "sub/quillmar.lst\r", true, 255},
      {"the list file itself through a link", "sub/QUILLMAR.LST\r", true, 255},
      {"the list file's twin by its letters", "quillmar.lst\r", false, 255},
      {"a list file's name in another folder", "sub/quillmar.lst\r", false, 0},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    fs::path work = dir.path / "work";
    fs::create_directories(work);
    if (c.folderIsALink) {
      fs::create_directory_symlink(".", work / "sub");
    } else {
      fs::create_directories(work / "sub");
      for (const char* name : {"quillmar.lst", "preface"})
        writeFile((work / "sub" / name).string(), twin);
    }
    const std::map<std::string, std::string> there = {{"quillmar.lst", twin},
                                                      {"preface", twin},
                                                      {"QUILLMAR.LST", "earlier list\r\n"},
                                                      {"PREFACE", "earlier preface\r\n"}};
    RunResult r = runBinary(dir, c.typed, there);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    if (c.status == 0) {
      EXPECT_EQ(readFile((work / "TWIN").string()), "twin\r\n") << c.what;
      continue;
    }
    EXPECT_TRUE(r.out.find("File already open in module") != std::string::npos) << c.what;
    for (const auto& [name, bytes] : there)
      EXPECT_EQ(readFile((work / name).string()), bytes) << c.what << ": " << name;
    EXPECT_FALSE(fs::exists(work / "TWIN")) << c.what;
  }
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
