// The Windows program's rules, on every host: names it refuses and the keys
// its console events are.
#include "textio/rules/windows_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using textio::Key;
using textio::KeyKind;
using textio::windows::keyOf;
using textio::windows::refusesName;

TEST(WindowsRules, NamesThatWouldNotBeAFileInTheFolder) {
  const std::pair<std::string, bool> cases[] = {
      {"MAIN", false},
      {"SUB\\X", false},
      {"SUB/X", false},
      {"CONSOLE", false},
      {"COM10", false},
      {"COM0", true},  // listed among the reserved names since Windows 11
      {"LPT0.TXT", true},
      {"SUB\\\\X", false},  // an empty part between doubled separators counts for nothing
      {"SUB//X", false},
      {"...", false},  // refused by the file system itself
      {"A B", false},
      {"\\x", true},
      {"/x", true},
      {"C:x", true},
      {"C:\\x", true},
      {"\\\\server\\share\\x", true},
      {"..\\X", true},
      {"SUB\\..\\..\\X", true},
      {"PREFACE:x", true},  // an alternate data stream
      {"AB:C", true},
      {"CON", true},
      {"con", true},
      {"nul.txt", true},
      {"AUX .PRG", true},
      {"SUB\\PRN", true},
      {"CONIN$", true},
      {"COM1", true},
      {"LPT9.PRG", true},
      {"COM\xFD", true},  // superscript two: a device too
      {"lpt\xFD.txt", true},
      {"   ", true},  // blanks only: no name left once the file system drops them
      {"SUB\\  ", true},
  };
  for (const auto& [name, refused] : cases) EXPECT_EQ(refusesName(name), refused) << name;
}

// A folder's name no folder can have: a device among its components, or a
// ':' past its drive; a prefix and its share's UNC are neither.
TEST(WindowsRules, FolderNamesThatNameNoFolder) {
  const struct {
    const char* name;
    bool none;
  } cases[] = {
      {"out", false},
      {"C:\\old\\out", false},
      {"x\\LPT1", true},
      {"x\\con.txt\\y", true},
      {"x:y", false},  // y on drive X, a drive that may be missing
      {"C:\\x:y", true},
      {"\\\\?\\C:\\old\\out", false},
      {"//?/C:/old/out", false},
      {"\\\\?\\UNC\\server\\share\\out", false},
      {"\\\\?\\C:\\old\\NUL", true},
      {"\\\\?\\C:\\a:b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(textio::windows::namesNoFolder(c.name), c.none) << c.name;
}

// The short names Windows gives long ones: which names look like one, which
// need one, and what a long name shares with each it may get.
TEST(WindowsRules, ShortNamesAndTheirFamilies) {
  using textio::windows::looksLikeShortName;
  using textio::windows::needsShortName;
  using textio::windows::shortNameFamily;
  const struct {
    const char* name;
    bool looksShort, needsShort;
    const char* family;
  } cases[] = {
      {"LONGER~1.PRG", true, false, "LO.PRG"},
      {"LO1A2~12.TXT", true, false, "LO.TXT"},
      {"LO1A2B~12.TXT", false, true, "LO.TXT"},  // nine letters
      {"A~1", true, false, "A~."},
      {"~1.PRG", false, false, "~1.PRG"},
      {"LONGER~.PRG", false, false, "LO.PRG"},
      {"LONGNAME.PRG", false, false, "LO.PRG"},
      {"LongerName.prg", false, true, "LO.PRG"},
      {"a b.prg", false, true, "AB.PRG"},
      {"x.tar.gz", false, true, "XT.GZ"},
      {".PRG", false, true, ".PRG"},
      {"NAME.HTML", false, true, "NA.HTM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(looksLikeShortName(c.name), c.looksShort) << c.name;
    EXPECT_EQ(needsShortName(c.name), c.needsShort) << c.name;
    EXPECT_EQ(shortNameFamily(c.name), c.family) << c.name;
  }
}

TEST(WindowsRules, KeyEventsAreKeys) {
  constexpr std::uint16_t kA = 0x41, kShift = 0x10, kLeftCtrl = 0xA2, kAlt = 0x12, kWin = 0x5B,
                          kCaps = 0x14, kLeft = 0x25, kF5 = 0x74, kBack = 0x08, kEnter = 0x0D,
                          kEsc = 0x1B, kNumpad1 = 0x61;
  const struct {
    const char* what;
    bool down;
    std::uint16_t character, virtualKey;
    std::optional<Key> key;
  } cases[] = {
      {"a letter", true, 'a', kA, Key{KeyKind::kCharacter, 'a'}},
      {"a letter going up", false, 'a', kA, std::nullopt},
      {"Enter", true, '\r', kEnter, Key{KeyKind::kEnter}},
      {"Backspace", true, '\b', kBack, Key{KeyKind::kBackspace}},
      {"Ctrl+Backspace", true, 0x7F, kBack, Key{KeyKind::kCharacter, 0x7F}},
      {"Esc", true, 0x1B, kEsc, Key{KeyKind::kIgnored}},
      {"an arrow", true, 0, kLeft, Key{KeyKind::kNoCharacter}},
      {"F5", true, 0, kF5, Key{KeyKind::kNoCharacter}},
      {"Shift alone", true, 0, kShift, std::nullopt},
      {"left Ctrl alone", true, 0, kLeftCtrl, std::nullopt},
      {"right Ctrl alone", true, 0, 0xA3, std::nullopt},
      {"left Alt alone", true, 0, 0xA4, std::nullopt},
      {"right Alt alone (AltGr)", true, 0, 0xA5, std::nullopt},
      {"right Shift alone", true, 0, 0xA1, std::nullopt},
      {"Alt alone", true, 0, kAlt, std::nullopt},
      {"Alt going up", false, 0, kAlt, std::nullopt},
      {"a Windows key", true, 0, kWin, std::nullopt},
      {"Caps Lock", true, 0, kCaps, std::nullopt},
      {"Alt+numpad: the digit", true, 0, kNumpad1, Key{KeyKind::kIgnored}},
      {"Alt+numpad: the character with Alt going up", false, 'A', kAlt,
       Key{KeyKind::kCharacter, 'A'}},
      {"a character beyond ASCII", true, 0xE9, 0xDE, Key{KeyKind::kIgnored}},
  };
  for (const auto& c : cases) {
    std::optional<Key> key = keyOf(c.down, c.character, c.virtualKey);
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.what;
    if (!key) continue;
    EXPECT_EQ(key->kind, c.key->kind) << c.what;
    EXPECT_EQ(key->code, c.key->code) << c.what;
  }
}

TEST(WindowsRules, OptionsAsWindowsUsersWriteThem) {
  const struct {
    const char* argument;
    bool slashOption, help;
  } cases[] = {
      {"/?", true, true},    {"/h", true, true},       {"/H", true, true},
      {"/help", true, true}, {"/Help", true, true},    {"/x", true, false},
      {"/hx", true, false},  {"/", false, false},      {"sales", false, false},
      {"-h", false, false},  {"--help", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textio::windows::looksLikeSlashOption(c.argument), c.slashOption) << c.argument;
    EXPECT_EQ(textio::windows::asksForHelpTheWindowsWay(c.argument), c.help) << c.argument;
  }
}

// Two files are one only on one volume with one index: a serial from
// another volume, or another upper half of a 128-bit index, is another file.
TEST(WindowsRules, AFileIsKnownByItsVolumeAndItsIndex) {
  using textio::windows::identityByIndex;
  const struct {
    const char* what;
    std::uint32_t serialA, serialB;
    std::uint64_t indexA, indexB, highA, highB;
    bool same;
  } cases[] = {
      {"one volume, one index", 0x1234ABCD, 0x1234ABCD, 77, 77, 0, 0, true},
      {"two volumes, one index", 0x1234ABCD, 0x5678EF01, 77, 77, 0, 0, false},
      {"one volume, two indexes", 0x1234ABCD, 0x1234ABCD, 77, 78, 0, 0, false},
      {"one lower half, two upper halves", 0x1234ABCD, 0x1234ABCD, 77, 77, 1, 2, false},
  };
  for (const auto& c : cases) {
    auto a = identityByIndex(c.serialA, c.indexA, c.highA);
    auto b = identityByIndex(c.serialB, c.indexB, c.highB);
    ASSERT_TRUE(a && b) << c.what;
    EXPECT_EQ(*a == *b, c.same) << c.what;
  }
  EXPECT_FALSE(identityByIndex(0x1234ABCD, 0, 0)) << "an index of 0 is none";
  EXPECT_TRUE(identityByIndex(0x1234ABCD, 0, 5)) << "an upper half alone is an index";
}

// Which arguments had quotes, as CommandLineToArgvW splits the line: the
// program's name by quotes alone, then backslashes before a quote halved.
TEST(WindowsRules, QuotedArgumentsOfACommandLine) {
  using textio::windows::isFilePattern;
  using textio::windows::quotedArguments;
  const struct {
    const wchar_t* line;
    std::vector<bool> quoted;
  } cases[] = {
      {L"quillmar.exe *.PRG", {false}},
      {L"quillmar.exe \"*.PRG\"", {true}},
      {L"\"C:\\Program Files\\q.exe\" a \"b c\" d", {false, true, false}},
      {L"q a\\\"b *.PRG", {false, false}},    // \" is a quote of the text
      {L"q \"a\\\\\" *.PRG", {true, false}},  // \\ then a quote that closes
      {L"q x\"*\".PRG", {true}},              // quoted in its middle
      {L"q   \t  ", {}},
      {L"q \"a \"\" b\" c", {true, false}},  // "" within quotes is a quote
  };
  for (const auto& c : cases) EXPECT_EQ(quotedArguments(c.line), c.quoted) << c.line;
  EXPECT_TRUE(isFilePattern(L"*.PRG"));
  EXPECT_TRUE(isFilePattern(L"C:\\old\\SALES?.PRG"));
  EXPECT_FALSE(isFilePattern(L"SALES.PRG"));
  EXPECT_FALSE(isFilePattern(L"/?"));
  EXPECT_FALSE(isFilePattern(L"-*"));
  // The '?' of a path's \\?\ or \\.\ prefix is the prefix's, not a pattern's.
  EXPECT_FALSE(isFilePattern(L"\\\\?\\C:\\old\\SALES.PRG"));
  EXPECT_FALSE(isFilePattern(L"\\\\?\\UNC\\server\\share\\SALES.PRG"));
  EXPECT_TRUE(isFilePattern(L"\\\\?\\C:\\old\\*.PRG"));
  EXPECT_TRUE(isFilePattern(L"\\\\?\\C:\\old\\SALES?.PRG"));
  EXPECT_TRUE(isFilePattern(L"\\\\server\\?.PRG")) << "a share's name is no prefix";
}

// A pattern takes long names alone, case-blind by the comparison it is
// given: an editor's backup or a longer extension, whose short names would
// match, are left out.
TEST(WindowsRules, PatternsMatchLongNamesOnly) {
  auto caseBlind = [](wchar_t a, wchar_t b) {
    auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    return upper(a) == upper(b);
  };
  const struct {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
  } cases[] = {
      {L"SALES.PRG", L"*.PRG", true},
      {L"sales.prg", L"*.PRG", true},
      {L"SALES.PRG~", L"*.PRG", false},
      {L"OLD.PRGX", L"*.PRG", false},
      {L"a.b.PRG", L"*.PRG", true},
      {L".PRG", L"*.PRG", true},
      {L"SALES.PRG", L"S?LES.*", true},
      {L"SALES.PRG", L"S?.*", false},
      {L"SALES.PRG", L"*", true},
      {L"README", L"*.*", true},  // a name without a dot, as Windows matches it
      {L"README", L"README.*", true},
      {L"README", L"*.", true},
      {L"README.TXT", L"*.", false},
      {L"README", L"*.PRG", false},
      {L"AB", L"A*B*", true},
      {L"AXBYB", L"A*B", true},
      {L"AXBYC", L"A*B", false},
      {L"A", L"A?", true},  // as "A.", as Windows lists A for A?
      {L"AB.C", L"A?", false},
      {L"", L"*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textio::windows::matchesPattern(c.name, c.pattern, caseBlind), c.matches)
        << static_cast<int>(c.matches) << " " << std::wstring(c.name).size();
}

}  // namespace
