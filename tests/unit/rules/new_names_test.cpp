// What an open that creates would answer for a name, by its letters, and the
// wide marks by which a Windows name keeps the characters code page 437
// lacks: a mark is one character wherever the systems count.
#include "textio/rules/new_names.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/rules/windows_rules.h"

namespace {

using textio::NameRules;
using textio::windows::wideMarkOf;

std::string repeated(const std::string& unit, std::size_t times) {
  std::string name;
  for (std::size_t i = 0; i < times; ++i) name += unit;
  return name;
}

TEST(WideMarks, KeepEveryUnitAndShowAsAQuestionMark) {
  // The units take in zero, a plain letter, half of a surrogate pair and the highest value, since
  // a mark has to carry any 16-bit unit, not just valid characters.
  for (std::uint16_t unit : {0x0000, 0x0041, 0x65E5, 0xD83D, 0xFFFF}) {
    std::string mark = wideMarkOf(unit);
    ASSERT_EQ(mark.size(), textio::windows::kWideMarkSize);
    EXPECT_EQ(mark[0], '\0');
    // The "X" behind the mark shows that only the mark at the front is read and that what follows
    // does no harm.
    EXPECT_EQ(textio::windows::wideMarkAt(mark + "X"), unit);
    EXPECT_EQ(textio::windows::shownName("A" + mark + "B"), "A?B");
  }
  // The length is given because the string begins with a NUL, which would otherwise end it at
  // once. The literal is split because "\0" followed directly by "65" would be read as one octal
  // escape.
  EXPECT_EQ(wideMarkOf(0x65E5), std::string("\0"
                                            "65E5",
                                            5))
      << "upper-case hex, which capitals keep";
  const struct {
    std::string name;
    bool marked;
  } starts[] = {
      {std::string("\0"
                   "65E",
                   4),
       false},  // cut short
      {std::string("\0"
                   "65e5",
                   5),
       false},  // no mark is made in small letters
      {std::string("\0"
                   "65G5",
                   5),
       false},
      {"65E5X", false},
  };
  for (const auto& c : starts)
    EXPECT_EQ(textio::windows::wideMarkAt(c.name).has_value(), c.marked) << c.name.substr(1);
  // Two letters and two marks are 12 bytes but four units.
  EXPECT_EQ(textio::windows::unitsIn("AB" + wideMarkOf(0x65E5) + wideMarkOf(0x672C)), 4u);
}

TEST(NewNames, ARefusalCountsWhatTheSystemCounts) {
  const std::string mark = wideMarkOf(0x65E5);
  // A refusal of 0 means the name is accepted. The limit of 255 holds for each part, not for the
  // whole: "sub/" with 255 bytes behind it passes, and so do two parts of 200 marks, 401
  // characters together. Each mark is five bytes but counts once, so 255 marks pass although they
  // take 1,275 bytes.
  const struct {
    const char* what;
    std::string name;
    NameRules rules;
    int refusal;
  } cases[] = {
      {"255 bytes", repeated("a", 255), NameRules::kPosix, 0},
      {"256 bytes", repeated("a", 256), NameRules::kPosix, 64},
      {"255 in a folder", "sub/" + repeated("a", 255), NameRules::kPosix, 0},
      {"a trailing slash on Windows", "sub/", NameRules::kWindows, 64},
      {"a '?' on Windows", "A?", NameRules::kWindows, 64},
      {"a control byte on Windows", "A\x01", NameRules::kWindows, 64},
      {"a NUL that is no mark",
       std::string("A\0"
                   "65E",
                   5),
       NameRules::kWindows, 64},
      {"255 marked characters", repeated(mark, 255), NameRules::kWindows, 0},
      {"256 marked characters", repeated(mark, 256), NameRules::kWindows, 64},
      {"marks in two folders", repeated(mark, 200) + "\\" + repeated(mark, 200),
       NameRules::kWindows, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textio::refusalOfNewName(c.name, c.rules), c.refusal) << c.what;
  // Here the length of the whole name decides: "C:/" and 256 marks make 259 characters and pass,
  // one more makes 260 and is refused. The part of 256 marks, which refusalOfNewName turns down
  // above, is no obstacle to this check.
  EXPECT_EQ(textio::refusalOfNewFullName("C:/" + repeated(mark, 256), NameRules::kWindows), 0);
  EXPECT_EQ(textio::refusalOfNewFullName("C:/" + repeated(mark, 257), NameRules::kWindows), 64);
}

}  // namespace
