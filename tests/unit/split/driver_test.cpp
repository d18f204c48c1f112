/*
 * Runs two tables of cases, one for completing a typed file name and one for which lines fit each
 * of the six separator positions.
 */
#include "split/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "split/boundary.h"
#include "split/placement.h"
#include "textio/rules/dos_names.h"
#include "textio/run/lookup.h"

namespace {

TEST(BoundName, IsTrimmedCapitalisedAndGetsTheDefaultExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {" my.prg ", "MY.PRG"},
      {"data", "DATA.PRG"},
      {"", ".PRG"},
      {"   ", ".PRG"},
      {"../sub/name", "../SUB/NAME"},  // a dot in the directory part counts
      {"\tx", "\tX.PRG"},              // only blanks are removed
      {"a,\"b\" c", "A,\"B\" C.PRG"},
      {"\xe9t\xe9", "\xe9T\xe9.PRG"},  // only a to z change
      {"QUILLMAR.LST", "QUILLMAR.LST"},
  };
  // Capitals are applied to the returned name here, so these cases don't show whether
  // boundNameAsTyped changes letter case itself.
  for (const auto& [typed, name] : cases)
    EXPECT_EQ(textio::inCapitals(split::boundNameAsTyped(typed)), name) << typed;
}

TEST(Separator, EachPositionHasItsTest) {
  const std::string stars(60, '*');
  struct Case {
    int position;
    std::string line;
    bool fits;
  };
  // Positions 3 and 5 want exactly 60 stars: 61 fail at 3 and 59 at 5. Position 4 wants a star and
  // four blanks first, and text may follow.
  const Case cases[] = {
      {1, "", true},      {2, "", true},           {6, "", true},
      {1, " ", false},    {6, "RETURN", false},    {3, stars, true},
      {5, stars, true},   {3, stars + "*", false}, {5, stars.substr(1), false},
      {3, "", false},     {4, "*    ", true},      {4, "*    MAIN.PRG", true},
      {4, "*   ", false}, {4, "*   x", false},     {4, " *    x", false},
      {4, stars, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split::fitsSeparator(c.position, c.line), c.fits)
        << c.position << " [" << c.line << "]";
}

}  // namespace
