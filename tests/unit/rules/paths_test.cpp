// Full names by their letters: the normal form each system's names share,
// and the spelling by which Windows finds a file, a \\?\ prefix and all.
#include "textio/rules/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/rules/new_names.h"
#include "textio/rules/windows_rules.h"

namespace {

using textio::NameRules;

TEST(Paths, NormalFullNamesFromEachRoot) {
  // Under the POSIX rules a backslash is an ordinary character of the name, while under the
  // Windows rules both separators come out as "/". A ".." takes away the part before it but never
  // the root, so "C:\.." stays "C:/".
  const struct {
    const char* full;
    NameRules rules;
    const char* normal;
  } cases[] = {
      {"/home/./a/../b/", NameRules::kPosix, "/home/b"},
      {"/..", NameRules::kPosix, "/"},
      {"a\\b", NameRules::kPosix, "a\\b"},
      {"C:\\old\\.\\x\\..\\SALES", NameRules::kWindows, "C:/old/SALES"},
      {"C:\\..", NameRules::kWindows, "C:/"},
      {"\\\\server\\share\\x", NameRules::kWindows, "//server/share/x"},
      // A prefix stays ahead of its root, and ".." stops there.
      {"\\\\?\\C:\\old\\SALES", NameRules::kWindows, "//?/C:/old/SALES"},
      {"\\\\?\\C:\\..\\..", NameRules::kWindows, "//?/C:/"},
      {"//?/C:/old", NameRules::kWindows, "//?/C:/old"},
      {"\\\\.\\C:\\old", NameRules::kWindows, "//./C:/old"},
      {"\\\\?\\UNC\\server\\share", NameRules::kWindows, "//?/UNC/server/share"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textio::normalFullName(c.full, c.rules), c.normal) << c.full;
}

// Two full names that find one file have one spelling: a prefix finds what
// the name without it finds.
TEST(Paths, OneFileOneFindingSpelling) {
  // Case and a trailing dot make no difference to which file is found, but the drive does. In the
  // last row "C:" is only a part beneath a server, so it must not match the drive of the prefixed
  // name.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Old\\Sales.", "c:\\OLD\\SALES", true},
      {"\\\\?\\C:\\old\\SALES", "C:\\old\\sales", true},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\SERVER\\share\\X", true},
      {"\\\\?\\C:\\old\\SALES", "D:\\old\\SALES", false},
      {"\\\\?\\C:\\old\\SALES", "\\\\server\\C:\\old\\SALES", false},
  };
  // The name is brought to its normal form before its finding spelling is taken. The cases compare
  // two results with each other, so they don't fix what the spelling itself looks like.
  auto spelling = [](const char* full) {
    return textio::findingSpelling(textio::normalFullName(full, NameRules::kWindows),
                                   NameRules::kWindows);
  };
  for (const auto& c : cases)
    EXPECT_EQ(spelling(c.a) == spelling(c.b), c.same) << c.a << " and " << c.b;
}

TEST(Paths, APrefixIsNoPartOfANewName) {
  EXPECT_EQ(textio::windows::lengthOfPrefix("\\\\?\\C:\\x"), 4u);
  EXPECT_EQ(textio::windows::lengthOfPrefix("//./C:/x"), 4u);
  // Two leading separators alone are no prefix: a server's name follows them here, and in the next
  // case the separator after the "?" is lacking.
  EXPECT_EQ(textio::windows::lengthOfPrefix("\\\\server\\x"), 0u);
  EXPECT_EQ(textio::windows::lengthOfPrefix("\\\\?x"), 0u);
  // Behind a prefix every "/" becomes a backslash, and the prefix itself is turned too. A name
  // without one keeps its mixed separators as they were given.
  EXPECT_EQ(textio::windows::separatorsForWindows("\\\\?\\C:\\old/sub/NEW"),
            "\\\\?\\C:\\old\\sub\\NEW");
  EXPECT_EQ(textio::windows::separatorsForWindows("//?/C:/old"), "\\\\?\\C:\\old");
  EXPECT_EQ(textio::windows::separatorsForWindows("C:\\old/sub"), "C:\\old/sub");
  // The "?" of the prefix is not held against the name, while one in the name's own part is.
  EXPECT_EQ(textio::refusalOfNewName("\\\\?\\C:\\old\\NEW", NameRules::kWindows), 0);
  EXPECT_EQ(textio::refusalOfNewName("\\\\?\\C:\\old\\N?W", NameRules::kWindows), 64);
  // Each pass adds 201 characters to the first six, so the loop stops after five passes at 1,011.
  // Every part is 200 long, within the limit for one part, which leaves the total length as the
  // only thing tested.
  std::string deep = "//?/C:";
  while (deep.size() < 1000) deep += "/" + std::string(200, 'x');
  EXPECT_EQ(textio::refusalOfNewFullName(deep, NameRules::kWindows), 0)
      << "a prefixed name may be long";
  // Dropping the first four characters removes just the prefix; the same path is then too long.
  EXPECT_EQ(textio::refusalOfNewFullName(deep.substr(4), NameRules::kWindows), 64);
  // Seven characters and 32,761 more make 32,768, too long even with a prefix.
  EXPECT_EQ(textio::refusalOfNewFullName("//?/C:/" + std::string(32761, 'x'), NameRules::kWindows),
            64);
}

}  // namespace
