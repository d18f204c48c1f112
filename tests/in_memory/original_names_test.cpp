// Sources back under their own names, on the in-memory host: a block's
// heading names its procedure file under --original-names, and under
// --utf8-names the names from the bound file are written as the screen
// shows them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/boundary.h"
#include "split/listing.h"
#include "support/binder.h"
#include "support/run_binary.h"
#include "textio/rules/glyphs.h"
#include "textio/run/run_end.h"

using namespace testing_support;
using textio::NameRules;

namespace {

using Files = std::map<std::string, std::string>;

TEST(OriginalNames, AHeadingIsANameWhenItIsOnePlainFileName) {
  const struct {
    const char* heading;
    NameRules rules;
    const char* name;  // empty: the procedure's name is used
  } cases[] = {
      {"*    MAIN.PRG", NameRules::kPosix, "MAIN.PRG"},
      {"*    About.prg", NameRules::kPosix, "About.prg"},
      {"*      x.prg  ", NameRules::kPosix, "x.prg"},
      {"*    dfAppEvn.prg", NameRules::kWindows, "dfAppEvn.prg"},
      {"*    generated procedure", NameRules::kPosix, ""},
      {"*    ", NameRules::kPosix, ""},
      {"*       ", NameRules::kPosix, ""},
      {"*    sub/x.prg", NameRules::kPosix, ""},
      {"*    sub\\x.prg", NameRules::kWindows, ""},
      {"*    sub\\x.prg", NameRules::kPosix, "sub\\x.prg"},
      {"*    ..", NameRules::kPosix, ""},
      {"*    .prg", NameRules::kPosix, ""},
      {"*    MAIN", NameRules::kPosix, ""},
      {"*   x.prg", NameRules::kPosix, ""},  // three blanks: no heading
      {"*    x.prg y", NameRules::kPosix, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split::headingName(c.heading, c.rules), c.name) << c.heading;
}

fake::Outcome splitInMemory(fake::MemoryFiles& files, fake::ScriptedTerminal& terminal,
                            const std::string& bound, const split::SplitOptions& options) {
  files.files["TEST.PRG"] = bound;
  terminal.input = "TEST\r";
  return fake::runInMemory(files, terminal, nullptr, options);
}

// Every rule of a procedure's name holds for a heading's: it is what the
// screen's row and the list file say, it appends when repeated, and it is
// refused where a procedure's name of that spelling would be.
TEST(OriginalNames, AHeadingNamesItsFileAsAProcedureWould) {
  auto block = [](const std::string& heading, const std::string& procedure) {
    return separatorBlock(heading) + "PROCEDURE " + procedure + "\r\n";
  };
  const struct {
    const char* what;
    std::string bound;
    NameRules rules;
    Files files;                     // the outputs but the list file
    std::vector<std::string> named;  // the list file's procedure files
    std::string failure;             // the report's message
  } cases[] = {
      {"headings with names",
       "pre\r\n" + block("About.prg", "ABOUT") + "a\r\n" + block("MAIN.PRG", "MAIN") + "m\r\n",
       NameRules::kPosix,
       {{"PREFACE", "pre\r\n"}, {"About.prg", "a\r\n"}, {"MAIN.PRG", "m\r\n"}},
       {"About.prg", "MAIN.PRG"},
       ""},
      {"a description, an empty heading: the procedure's name",
       block("generated procedure", "GEN") + "g\r\n" + block("", "E") + "e\r\n",
       NameRules::kPosix,
       {{"PREFACE", ""}, {"GEN", "g\r\n"}, {"E", "e\r\n"}},
       {"GEN", "E"},
       ""},
      {"a block cut short, with no heading left: the procedure's name",
       "*    x.prg\r\ncode\r\n\r\nPROCEDURE SHORT\r\ns\r\n",
       NameRules::kPosix,
       {{"PREFACE", "*    x.prg\r\ncode\r\n"}, {"SHORT", "s\r\n"}},
       {"SHORT"},
       ""},
      {"a heading as an earlier one: appended to",
       block("x.prg", "A") + "a\r\n" + block("x.prg", "B") + "b\r\n",
       NameRules::kPosix,
       {{"PREFACE", ""}, {"x.prg", "a\r\nb\r\n"}},
       {"x.prg", "x.prg"},
       ""},
      {"a heading that names the list file: 55",
       block("QUILLMAR.LST", "L") + "l\r\n",
       NameRules::kPosix,
       {{"PREFACE", ""}},
       {},
       "File already open"},
      {"a heading that names the bound file: 55, the bound file kept",
       block("TEST.PRG", "T") + "t\r\n",
       NameRules::kPosix,
       {{"PREFACE", ""}},
       {},
       "File already open"},
      {"a heading Windows reads as a device: the procedure's name instead",
       block("CON.prg", "C") + "c\r\n",
       NameRules::kWindows,
       {{"PREFACE", ""}, {"C", "c\r\n"}},
       {"C"},
       ""},
  };
  for (const auto& c : cases) {
    for (bool whole : {false, true}) {
      // Under --whole-sources a block cut short is no boundary.
      if (whole && std::string(c.what).find("cut short") != std::string::npos) continue;
      fake::MemoryFiles files;
      files.rules = c.rules;
      fake::ScriptedTerminal terminal;
      split::SplitOptions options;
      options.originalNames = true;
      options.wholeSources = whole;
      fake::Outcome outcome = splitInMemory(files, terminal, c.bound, options);
      std::string what = std::string(c.what) + (whole ? ", whole sources" : "");
      EXPECT_EQ(outcome.status, c.failure.empty() ? 0 : 255) << what << terminal.shown;
      if (!c.failure.empty()) {
        EXPECT_NE(terminal.shown.find("\r\n" + c.failure + " in module QUILLMAR"),
                  std::string::npos)
            << what;
      }
      std::string list = files.files["QUILLMAR.LST"];
      EXPECT_EQ(files.files["TEST.PRG"], c.bound) << what;
      files.files.erase("QUILLMAR.LST");
      files.files.erase("TEST.PRG");
      EXPECT_EQ(files.files, c.files) << what;
      if (c.failure.empty()) {
        EXPECT_EQ(list, listFile(c.named)) << what;
        for (const std::string& name : c.named)
          EXPECT_NE(terminal.shown.find("Writing file " + name + "\r\n"), std::string::npos)
              << what << ": " << name;
      }
    }
  }
}

// Sources bound with their own names in the headings come back under those
// names, byte for byte: mixed case, extensions, a source with PROCEDURE
// lines of its own.
TEST(OriginalNames, SourcesComeBackUnderTheirOwnNames) {
  struct Source {
    std::string file, procedure;
    std::vector<std::string> lines;
  };
  for (bool whole : {false, true}) {
    std::vector<Source> sources = {
        {"About.prg", "ABOUT", {"? 'about'", "RETURN"}},
        {"util.PRG", "UTIL", {}},
        {"Mixed.Case.txt", "MIXED", {"", "", "last"}},
    };
    // Only whole sources keep a source's PROCEDURE lines of its own.
    if (whole)
      sources.push_back(
          {"dfAppEvn.prg", "DFAPPEVN", {"PROCEDURE Main()", "RETURN", "", "PROCEDURE Other()"}});
    std::string bound = joinLines({"* bound"});
    Files expected{{"PREFACE", "* bound\r\n"}};
    for (const Source& s : sources) {
      bound += separatorBlock(s.file) + "PROCEDURE " + s.procedure + "\r\n" + joinLines(s.lines);
      expected[s.file] = joinLines(s.lines);
    }
    split::SplitOptions options;
    options.originalNames = true;
    options.wholeSources = whole;
    fake::MemoryFiles files;
    fake::ScriptedTerminal terminal;
    fake::Outcome outcome = splitInMemory(files, terminal, bound, options);
    EXPECT_EQ(outcome.status, 0) << terminal.shown;
    files.files.erase("QUILLMAR.LST");
    files.files.erase("TEST.PRG");
    EXPECT_EQ(files.files, expected) << whole;
  }
}

// Under --utf8-names a byte of 80h and above is written to disk as the
// UTF-8 of the glyph the screen shows for it; the screen's row and the list
// file keep the bytes, and the list of what the split does shows the name
// on disk. Under Windows' rules, whose host does so already, nothing changes.
TEST(Utf8Names, NamesOnDiskAreWhatTheScreenShows) {
  const struct {
    std::string name;
    std::string onDisk;
  } cases[] = {
      {"CAF\x82", "CAF\xC3\xA9"},                                      // é
      {"\x8E\x99\x9A", "\xC3\x84\xC3\x96\xC3\x9C"},                    // ÄÖÜ
      {"BOX\xC9\xCD\xBB", "BOX\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},  // ╔═╗
      {"PLAIN", "PLAIN"},
      {"\x80", "\xC3\x87"},  // Ç
      {"A\xFF"
       "B",
       "A\xC2\xA0"
       "B"},  // the no-break space, not the screen's blank
  };
  for (const auto& c : cases) {
    const std::string bound = separatorBlock("X.PRG") + "PROCEDURE " + c.name + "\r\nbody\r\n";
    for (NameRules rules : {NameRules::kPosix, NameRules::kWindows}) {
      fake::MemoryFiles files;
      files.rules = rules;
      fake::ScriptedTerminal terminal;
      terminal.beScreen();
      split::SplitOptions options;
      options.utf8Names = true;
      fake::Outcome outcome = splitInMemory(files, terminal, bound, options);
      std::string onDisk = rules == NameRules::kPosix ? c.onDisk : c.name;
      EXPECT_EQ(outcome.status, 0) << c.onDisk;
      EXPECT_EQ(files.files[onDisk], "body\r\n") << c.onDisk;
      std::string glyphs;
      for (char byte : c.name) glyphs += textio::utf8Glyph(static_cast<unsigned char>(byte));
      EXPECT_NE(terminal.shown.find("Writing file " + glyphs), std::string::npos)
          << c.onDisk << ": the screen's glyphs";
      EXPECT_EQ(files.files["QUILLMAR.LST"], listFile({c.name})) << c.onDisk;
    }
    fake::MemoryFiles files;
    files.files["TEST.PRG"] = bound;
    fake::ScriptedSignals signals;
    int signal = 0;
    split::SplitOptions options;
    options.utf8Names = true;
    static const bool reserved = textio::holdMemoryReserve();
    ASSERT_TRUE(reserved);
    split::Listing listing =
        split::previewSplit(files, signals, {{"TEST.PRG"}, options}, false, signal);
    EXPECT_NE(listing.table.find("  " + c.onDisk + "\n"), std::string::npos) << listing.table;
  }
}

// A name with FFh and one with a blank in its place are two files under
// --utf8-names, as they are without it; so is a heading's name with FFh,
// which has no blank.
TEST(Utf8Names, ByteFFhIsNoBlank) {
  for (bool original : {false, true}) {
    const std::string bound = "p\r\n" +
                              separatorBlock(
                                  "A\xFF"
                                  "B.prg") +
                              "PROCEDURE A\xFF"
                              "B\r\nfirst\r\n" +
                              separatorBlock("A B") + "PROCEDURE A B\r\nsecond\r\n";
    fake::MemoryFiles files;
    fake::ScriptedTerminal terminal;
    split::SplitOptions options;
    options.utf8Names = true;
    options.originalNames = original;
    fake::Outcome outcome = splitInMemory(files, terminal, bound, options);
    EXPECT_EQ(outcome.status, 0) << terminal.shown;
    std::string first = original ? "A\xC2\xA0"
                                   "B.prg"
                                 : "A\xC2\xA0"
                                   "B";
    EXPECT_EQ(files.files[first], "first\r\n") << original;
    EXPECT_EQ(files.files["A B"], "second\r\n") << original;
  }
}

}  // namespace

namespace {

// A heading's name that the system refuses (on Windows a ':', a device, a
// character no Windows name holds; a component too long anywhere) leaves the
// file its procedure's name, in the split and in the list alike, and a hint
// names each such file; the files after it are written as ever.
TEST(OriginalNames, AHeadingTheSystemRefusesFallsBackToTheProcedure) {
  const std::string tooLong = std::string(252, 'x') + ".prg";  // 256 bytes
  const struct {
    std::string heading;
    NameRules rules;
    std::string file;  // the name the file gets
  } cases[] = {
      {"A:B.prg", NameRules::kWindows, "P"},
      {"CON.prg", NameRules::kWindows, "P"},
      {"com1.txt", NameRules::kWindows, "P"},
      {"a<b.prg", NameRules::kWindows, "P"},
      {"a|b.prg", NameRules::kWindows, "P"},
      {tooLong, NameRules::kWindows, "P"},
      {tooLong, NameRules::kPosix, "P"},
      // What Linux takes is the heading's.
      {"A:B.prg", NameRules::kPosix, "A:B.prg"},
      {"CON.prg", NameRules::kPosix, "CON.prg"},
      {"a<b.prg", NameRules::kPosix, "a<b.prg"},
      {"Fine.prg", NameRules::kWindows, "Fine.prg"},
  };
  for (const auto& c : cases) {
    const std::string bound = "pre\r\n" + separatorBlock(c.heading) + "PROCEDURE P\r\np\r\n" +
                              separatorBlock("Next.prg") + "PROCEDURE N\r\nn\r\n";
    split::SplitOptions options;
    options.originalNames = true;
    fake::MemoryFiles files;
    files.rules = c.rules;
    files.files["TEST.PRG"] = bound;
    fake::MemoryFiles before = files;
    fake::ScriptedTerminal terminal;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, 0) << c.heading << terminal.shown;
    EXPECT_EQ(files.files[c.file], "p\r\n") << c.heading;
    EXPECT_EQ(files.files["Next.prg"], "n\r\n") << c.heading;
    EXPECT_EQ(files.files["QUILLMAR.LST"], listFile({c.file, "Next.prg"})) << c.heading;
    bool fallsBack = c.file != c.heading;
    std::vector<std::string> hints;
    if (fallsBack)
      hints.push_back("quillmar: TEST.PRG:8: the heading's name \"" + c.heading +
                      "\" is no file name here; the file is named \"P\" after its procedure");
    EXPECT_EQ(outcome.ended.hints, hints) << c.heading;
    // The list names the file the split writes, and says the same hint.
    fake::ScriptedSignals signals;
    int signal = 0;
    static const bool reserved = textio::holdMemoryReserve();
    ASSERT_TRUE(reserved);
    split::Listing listing =
        split::previewSplit(before, signals, {{"TEST.PRG"}, options}, false, signal);
    EXPECT_NE(listing.table.find("  " + c.file + "\n"), std::string::npos) << listing.table;
    EXPECT_EQ(listing.ended.hints, hints) << c.heading;
  }
  // The name's length on disk is what counts: 130 letters é are 134 bytes
  // with ".prg", and 264 in UTF-8.
  const std::string accents = std::string(130, '\x82') + ".prg";
  for (bool utf8 : {false, true}) {
    split::SplitOptions options;
    options.originalNames = true;
    options.utf8Names = utf8;
    fake::MemoryFiles files;
    files.files["TEST.PRG"] = "pre\r\n" + separatorBlock(accents) + "PROCEDURE P\r\np\r\n";
    fake::ScriptedTerminal terminal;
    fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, options);
    EXPECT_EQ(outcome.status, 0) << utf8;
    EXPECT_EQ(files.files.count(utf8 ? "P" : accents), 1U) << utf8;
    EXPECT_EQ(outcome.ended.hints.size(), utf8 ? 1U : 0U) << utf8;
  }
}

}  // namespace
