// How Windows finds a name, as the list's keys must: whatever the capitals
// of code page 437's letters (é is É), without trailing dots and blanks; and
// a drive's root is the parent of what lies in it.
#include <gtest/gtest.h>

#include <string>

#include "textio/rules/new_names.h"
#include "textio/rules/paths.h"
#include "textio/run/made_files.h"

using textio::NameRules;

namespace {

TEST(WindowsNames, OneFileWhateverItsSpelling) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"C:\\Old\\Sales ", "C:\\OLD\\SALES", true},
      {"C:\\Old \\Sales", "C:\\OLD\\SALES", true},
      {"C:\\Sales. . ", "C:\\SALES", true},
      {"C:\\caf\x82", "C:\\CAF\x90", true},  // é, É
      {"C:\\\x84x", "C:\\\x8ex", true},      // ä, Ä
      {"C:\\\x87x", "C:\\\x80x", true},      // ç, Ç
      {"C:\\a b", "C:\\AB", false},          // a blank inside stays
      {"C:\\caf\x82", "C:\\CAFE", false},
      {"C:\\ Sales", "C:\\SALES", false},  // a leading blank stays
  };
  auto spelling = [](const char* full) {
    return textio::findingSpelling(textio::normalFullName(full, NameRules::kWindows),
                                   NameRules::kWindows);
  };
  for (const auto& c : cases)
    EXPECT_EQ(spelling(c.a) == spelling(c.b), c.same) << c.a << " and " << c.b;
}

TEST(WindowsNames, TheParentOfANameAtARootIsTheRoot) {
  const struct {
    const char* key;
    const char* parent;
  } cases[] = {
      {"C:/X", "C:/"}, {"C:/A/X", "C:/A"}, {"/X", "/"}, {"/A/X", "/A"}, {"C:/", ""}, {"X", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(textio::parentOfKey(c.key), c.parent) << c.key;
}

}  // namespace
