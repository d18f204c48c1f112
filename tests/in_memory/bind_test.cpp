// The bind on the in-memory host: sources joined so that the split with
// --whole-sources -o gives each back under its own name, byte for byte, and
// what the split could not give back refused before anything is written.
#include "split/bind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/bind_layout.h"
#include "split/driver.h"
#include "support/bind_run.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/run/failure_report.h"

namespace {

using Files = std::map<std::string, std::string>;

using testing_support::bindInMemory;
using testing_support::Bound;

// The split of the bound file, as --whole-sources -o makes it, where the
// host stands.
fake::Outcome splitBack(fake::MemoryFiles& files, const std::string& bound,
                        const std::string& directory = {}, split::BindText text = {}) {
  fake::ScriptedTerminal terminal;
  split::SplitOptions options;
  options.wholeSources = true;
  options.originalNames = true;
  options.directory = directory;
  options.lfEnds = text.lfEnds;
  options.utf8Text = text.utf8Text;
  return fake::runInMemory(files, terminal, bound.c_str(), options);
}

std::string listOf(const std::string& bound, const std::vector<std::string>& procedures) {
  std::string list = "********  QUILLMAR FILE LIST  ********\r\nUnbinding Ornavel file: " + bound +
                     "\r\n\r\nPreface file: PREFACE\r\n";
  for (const std::string& name : procedures) list += "Procedure file: " + name + "\r\n";
  return list;
}

const std::string kStars(60, '*');

// A source as lines, each ended by CR LF, and a tail after them: a last
// line with no line end, or a Ctrl-Z.
struct Source {
  std::string name;
  std::vector<std::string> lines;
  std::string tail;
  bool endAdded = false;  // the tail is a line with no line end
  bool ctrlZ = false;     // the tail ends in a single Ctrl-Z
  std::string bytes() const { return testing_support::joinLines(lines) + tail; }
  // What the split gives back: a line end after a last line that had none,
  // no Ctrl-Z.
  std::string back() const {
    std::string kept = bytes();
    if (ctrlZ) kept.pop_back();
    return endAdded ? kept + "\r\n" : kept;
  }
  std::size_t offsetOf(std::size_t line) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < line; ++i) at += lines[i].size() + 2;
    return at;
  }
};

// Lines the split must keep in their source: block lines, PROCEDURE lines,
// lone LFs, an LF then a CR, 59 asterisks, any other byte. A PROCEDURE line
// never follows an empty line, nor opens the preface, so no source holds a
// whole block of its own.
std::string lineOf(std::mt19937& random, bool afterEmpty) {
  std::string random_bytes;
  switch (random() % 13) {
    case 0:
    case 1: return "";
    case 2: return kStars;
    case 3: return "*    X.PRG";
    case 4: return afterEmpty ? "RETURN" : "PROCEDURE X";
    case 5: return afterEmpty ? "RETURN" : "PROCEDURE ";
    case 6: return "a\nb";
    case 7: return "x\n\ry";
    case 8: return std::string(59, '*');
    case 9: return "*    ";
    case 10: return std::string(2000 + random() % 100, 'w');
    default:
      for (std::size_t n = random() % 200; n-- > 0;) {
        char c = static_cast<char>(1 + random() % 255);
        if (c != '\r' && c != '\n' && c != 0x1A) random_bytes += c;
      }
      return random_bytes;
  }
}

Source sourceOf(std::mt19937& random, const std::string& name, bool preface) {
  Source source{name, {}, {}};
  std::size_t count = random() % 4 == 0 ? 0 : random() % 30;
  for (std::size_t i = 0; i < count; ++i)
    source.lines.push_back(
        lineOf(random, (preface && i == 0) || (i > 0 && source.lines.back().empty())));
  switch (random() % 5) {
    case 0:  // a last line with no line end, as the lines may end
      source.tail = random() % 2 == 0 ? "last" : "a\nb";
      source.endAdded = true;
      break;
    case 1: source.lines.insert(source.lines.end(), {"", ""}); break;  // blank last lines
    default: break;
  }
  if (random() % 6 == 0) {
    source.tail += '\x1A';
    source.ctrlZ = true;
  }
  return source;
}

// Names that come back as they are: capitals or not, an extension or none,
// two dots.
std::string nameOf(std::mt19937& random, std::size_t number) {
  const char* const starts[] = {"S", "lower", "Mixed", "N"};
  const char* const ends[] = {".PRG", ".prg", "", ".B.prg", ".Prg"};
  return starts[random() % 4] + std::to_string(number) + ends[random() % 5];
}

struct Set {
  std::vector<Source> sources;  // the preface, if any, among them
  std::vector<std::string> given;
};

// The sources in the order the bind takes them: the preface first.
std::vector<const Source*> prefaceFirst(const std::vector<Source>& sources) {
  std::vector<const Source*> inOrder;
  for (bool preface : {true, false})
    for (const Source& source : sources)
      if (split::isPrefaceName(source.name) == preface) inOrder.push_back(&source);
  return inOrder;
}

Set setOf(std::mt19937& random) {
  Set set;
  std::size_t count = random() % 7;
  for (std::size_t i = 0; i < count; ++i)
    set.sources.push_back(sourceOf(random, nameOf(random, i), false));
  if (count == 0 || random() % 2 == 0) {
    std::size_t at = random() % (count + 1);
    set.sources.insert(set.sources.begin() + static_cast<std::ptrdiff_t>(at),
                       sourceOf(random, random() % 2 == 0 ? "PREFACE" : "preface", true));
  }
  for (const Source& source : set.sources) set.given.push_back("src/" + source.name);
  return set;
}

void plantAll(fake::MemoryFiles& files, const Set& set) {
  for (const Source& source : set.sources) files.plant("src/" + source.name, source.bytes());
}

// The promise over all sources: --bind B.PRG then the split gives back every
// source under its own name, byte for byte, but for a last line end that
// was added and a last Ctrl-Z left out, each named by a hint.
TEST(Bind, TheSplitGivesEverySourceBackUnderItsOwnName) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    Set set = setOf(random);
    fake::MemoryFiles files;
    plantAll(files, set);
    Files sourcesBefore = files.files;
    Bound bound = bindInMemory(files, "B.PRG", set.given);
    ASSERT_EQ(bound.status, 0) << "seed " << seed << ": " << testing::PrintToString(bound.said);
    std::vector<std::string> hints;
    Files expected = sourcesBefore;
    expected["PREFACE"] = "";
    std::vector<std::string> procedures;
    std::vector<const Source*> inOrder = prefaceFirst(set.sources);
    for (const Source* each : inOrder) {
      const Source& source = *each;
      bool preface = split::isPrefaceName(source.name);
      expected[preface ? "PREFACE" : source.name] = source.back();
      if (!preface) procedures.push_back(source.name);
      if (source.endAdded)
        hints.push_back("quillmar: src/" + source.name +
                        ": CR LF added after its last line, which had no line end; the split "
                        "gives the source back with it");
      if (source.ctrlZ)
        hints.push_back("quillmar: src/" + source.name +
                        ": its last byte, a Ctrl-Z, left out; the split gives the source back "
                        "without it");
    }
    EXPECT_EQ(bound.said, hints) << "seed " << seed;
    std::string boundBytes = files.files["B.PRG"];
    fake::Outcome split = splitBack(files, "B.PRG");
    ASSERT_EQ(split.status, 0) << "seed " << seed;
    expected["B.PRG"] = boundBytes;
    expected["QUILLMAR.LST"] = listOf("B.PRG", procedures);
    EXPECT_EQ(files.files, expected) << "seed " << seed;
  }
}

// What the split could not give back whole, put into one source of a set
// that binds: refused, naming the source, its line and the byte, with
// nothing written.
TEST(Bind, WhatTheSplitCannotGiveBackIsRefusedBeforeAnythingIsWritten) {
  enum Kind { kNul, kCtrlZ, kLong, kLoneCr, kLastLf, kOwnBlock, kKinds };
  const char* const words[] = {
      "a NUL, which the split drops",
      "a Ctrl-Z ahead of the end, after which the split reads nothing",
      "a line of 32,767 bytes or more, which the split cannot read",
      "a CR with no LF after it, which the split gives back as CR LF",
      "a last line that ends in an LF alone, which the split reads on into the next block",
      "a separator block and PROCEDURE line of its own, where the split starts a file"};
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    Set set = setOf(random);
    auto kind = static_cast<Kind>(seed % kKinds);
    Source& source = set.sources[random() % set.sources.size()];
    std::size_t at = random() % (source.lines.size() + 1);
    std::size_t byte = source.offsetOf(at);  // from 0
    std::size_t line = at + 1;
    std::vector<std::string> planted;
    switch (kind) {
      case kNul: planted = {std::string("\0x", 2)}; break;
      case kCtrlZ: planted = {"\x1Ax"}; break;
      case kLong: planted = {std::string(32767, 'x')}; break;
      case kLoneCr:
        planted = {"a\rb"};
        byte += 1;
        break;
      case kOwnBlock:
        planted = {"", "", kStars, "*    Y.PRG", kStars, "", "PROCEDURE Y"};
        byte += 2 + 2 + 62 + 12 + 62 + 2;
        line += 6;
        break;
      case kLastLf:
        source.tail = "tail\n";
        source.ctrlZ = source.endAdded = false;
        byte = source.bytes().size() - 1;
        line = source.lines.size() + 1;
        break;
      case kKinds: break;
    }
    source.lines.insert(source.lines.begin() + static_cast<std::ptrdiff_t>(at), planted.begin(),
                        planted.end());
    fake::MemoryFiles files;
    plantAll(files, set);
    Files before = files.files;
    Bound bound = bindInMemory(files, "B.PRG", set.given);
    EXPECT_EQ(bound.status, split::kRefusedStatus) << "seed " << seed;
    EXPECT_EQ(files.files, before) << "seed " << seed << ": nothing written";
    std::vector<std::string> said = {"quillmar: src/" + source.name + ":" + std::to_string(line) +
                                     ": byte " + std::to_string(byte + 1) + ": " + words[kind] +
                                     ": nothing written"};
    EXPECT_EQ(bound.said, said) << "seed " << seed;
  }
}

// The limits themselves: a line of 32,766 bytes and a Ctrl-Z as the last
// byte come back; one byte more, or a second Ctrl-Z, is refused.
TEST(Bind, TheLimitsOfWhatComesBack) {
  const struct {
    std::string bytes;
    bool binds;
  } cases[] = {
      {std::string(32766, 'x') + "\r\n", true},
      {std::string(32767, 'x') + "\r\n", false},
      {std::string(32766, 'x'), true},
      {"a\r\n\x1A", true},
      {"a\r\n\x1A\x1A", false},
      {"a\n\rb", true},     // the CR follows an LF: an ordinary byte
      {"a\n\r\r\n", true},  // the second CR ends the line
      {"a\r", false},       // a CR at the end, with no LF
      {"a\n\r\n", false},   // its CR is ordinary: the last line ends in an LF
      {"PROCEDURE A\r\n", true},
  };
  for (const auto& c : cases) {
    fake::MemoryFiles files;
    files.plant("A.PRG", c.bytes);
    Bound bound = bindInMemory(files, "B.PRG", {"A.PRG"});
    EXPECT_EQ(bound.status, c.binds ? 0 : split::kRefusedStatus) << testing::PrintToString(c.bytes);
    if (!c.binds) continue;
    files.files.erase("A.PRG");
    ASSERT_EQ(splitBack(files, "B.PRG").status, 0);
    std::string back = c.bytes;
    if (back.ends_with('\x1A')) back.pop_back();
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(files.files["A.PRG"], back.ends_with("\r\n") ? back : back + "\r\n");
  }
}

// The bound file's own bytes, worked out by hand: the preface's lines
// first, then each source behind its block, named without its folder.
TEST(Bind, TheLayoutIsTheOneTheSplitReads) {
  fake::MemoryFiles files;
  files.plant("d/main.prg", "? 1\r\n");
  files.plant("d/Preface", "* top\r\n");
  files.plant("NOEXT", "x");
  Bound bound = bindInMemory(files, "OUT.PRG", {"d/main.prg", "NOEXT", "d/Preface"});
  EXPECT_EQ(bound.status, 0);
  const std::string block = "\r\n\r\n" + kStars + "\r\n";
  EXPECT_EQ(files.files["OUT.PRG"], "* top\r\n" + block + "*    main.prg\r\n" + kStars +
                                        "\r\n\r\nPROCEDURE main\r\n? 1\r\n" + block +
                                        "*    NOEXT\r\n" + kStars +
                                        "\r\n\r\nPROCEDURE NOEXT\r\nx\r\n");
  EXPECT_EQ(bound.said, std::vector<std::string>{
                            "quillmar: NOEXT: CR LF added after its last line, which had no line "
                            "end; the split gives the source back with it"});
}

// What is refused or fails before anything is written, and what the bound
// file is then: untouched.
TEST(Bind, RefusalsAndFailuresWriteNothing) {
  const struct {
    const char* what;
    std::vector<std::string> sources;
    bool noClobber;
    int status;
    std::vector<std::string> said;
    std::string out = "OUT.PRG";
  } cases[] = {
      {"the bound file is one of its sources",
       {"A.PRG", "OUT.PRG"},
       false,
       255,
       {"quillmar: bound file \"OUT.PRG\": error 55, File already open: it is one of its own "
        "sources"}},
      {"the bound file is the list file bound from",
       {"d/QUILLMAR.LST"},
       false,
       255,
       {"quillmar: bound file \"d/QUILLMAR.LST\": error 55, File already open: it is one of its "
        "own sources"},
       "d/QUILLMAR.LST"},
      {"-n with the bound file there",
       {"A.PRG"},
       true,
       split::kWouldReplaceStatus,
       {"quillmar: OUT.PRG is there already",
        "quillmar: nothing written: --no-clobber replaces no file"}},
      {"a source that is not there",
       {"A.PRG", "nope.prg"},
       false,
       255,
       {"quillmar: source \"nope.prg\": error 53, File not found"}},
      {"a name with a blank and an extension",
       {"A B.PRG"},
       false,
       split::kRefusedStatus,
       {"quillmar: A B.PRG: the split would give it back as A B: nothing written"}},
      {"no name before the extension",
       {".PRG"},
       false,
       split::kRefusedStatus,
       {"quillmar: .PRG: a name the split cannot give back: nothing written"}},
      {"two sources of one name",
       {"A.PRG", "d/A.PRG"},
       false,
       split::kRefusedStatus,
       {"quillmar: d/A.PRG: a second source named A.PRG, which the split would append to the "
        "first: nothing written"}},
      {"a device, which could be read only once",
       {"A.PRG", "DEV"},
       false,
       split::kRefusedStatus,
       {"quillmar: DEV: no regular file, which the bind would read twice: nothing written"}},
      {"a list file that is no list",
       {"d/QUILLMAR.LST"},
       false,
       split::kRefusedStatus,
       {"quillmar: d/QUILLMAR.LST:1: no line of the list a split writes: nothing written"}},
  };
  for (const auto& c : cases) {
    fake::MemoryFiles files;
    files.plant("A.PRG", "a\r\n");
    files.plant("A B.PRG", "a\r\n");
    files.plant(".PRG", "a\r\n");
    files.plant("d/A.PRG", "a\r\n");
    files.plant("d/QUILLMAR.LST", "A.PRG\r\n");
    files.plant("OUT.PRG", "before\r\n");
    files.plant("DEV", "d\r\n");
    files.devices.push_back("DEV");
    Files before = files.files;
    Bound bound = bindInMemory(files, c.out, c.sources, c.noClobber);
    EXPECT_EQ(bound.status, c.status) << c.what;
    EXPECT_EQ(bound.said, c.said) << c.what;
    EXPECT_EQ(files.files, before) << c.what;
    EXPECT_EQ(files.openHandles(), 0) << c.what;
  }
}

// -l shows each source with its lines and bytes in the bound file, and the
// bound file's totals, and writes nothing; -n binds where nothing is there.
TEST(Bind, ListShowsTheEntriesAndTotalsAndWritesNothing) {
  fake::MemoryFiles files;
  files.plant("PREFACE", "p\r\n");
  files.plant("A.PRG", "x\r\n");
  files.plant("B.PRG", "y");
  Files before = files.files;
  Bound bound = bindInMemory(files, "OUT.PRG", {"A.PRG", "B.PRG", "PREFACE"}, false, true);
  EXPECT_EQ(bound.status, 0);
  EXPECT_EQ(files.files, before);
  // A block: 4 + 62 + 12 + 62 + 2 + 13 bytes, 7 lines.
  EXPECT_EQ(bound.shown,
            "What         Lines        Bytes  Name\n"
            "preface          1            3  PREFACE\n"
            "source           8          158  A.PRG\n"
            "source           8          158  B.PRG  (CR LF added after its last line)\n"
            "new             17          319  OUT.PRG\n"
            "Total: 3 sources, 17 lines, 319 bytes into OUT.PRG\n");
  bound = bindInMemory(files, "OUT.PRG", {"A.PRG"}, false, true, split::ListForm::kTsv);
  EXPECT_EQ(bound.shown,
            "what\tlines\tbytes\tname\tnote\nsource\t8\t158\tA.PRG\t\nnew\t8\t158\tOUT.PRG\t\n");
  bound = bindInMemory(files, "OUT.PRG", {"A.PRG"}, true);
  EXPECT_EQ(bound.status, 0);
  EXPECT_EQ(files.files["OUT.PRG"].size(), 158U);
}

std::string sample() {
  std::ifstream in(QUILLMAR_SOURCE_DIR "/examples/SAMPLE.PRG", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The round trip of the README on the sample: split into a folder of its
// own, bind its list file, and the bound file is the sample, byte for byte.
TEST(Bind, TheSampleComesBackFromItsListFile) {
  fake::MemoryFiles files;
  std::string bytes = sample();
  ASSERT_FALSE(bytes.empty());
  files.plant("SAMPLE.PRG", bytes);
  ASSERT_EQ(splitBack(files, "SAMPLE.PRG", "src").status, 0);
  files.here.clear();  // the split entered its folder; the bind is run from where it was
  EXPECT_EQ(files.files["src/MAIN.PRG"].substr(0, 15), "* the menu loop");
  Bound bound = bindInMemory(files, "NEW.PRG", {"src/QUILLMAR.LST"});
  EXPECT_EQ(bound.status, 0);
  EXPECT_EQ(bound.said, std::vector<std::string>{});
  EXPECT_EQ(files.files["NEW.PRG"], bytes);
}

}  // namespace

namespace {

// A source cut short between the bind's two readings is a failure naming
// it, not a bound file with its end missing.
TEST(Bind, ASourceCutShortBetweenItsTwoReadingsFails) {
  fake::MemoryFiles files;
  files.plant("A.PRG", "a\r\nb\r\n");
  files.steps.push_back({fake::Call::kOpen, 2, 0, "A.PRG", [&] { files.files["A.PRG"] = "a"; }});
  Bound bound = bindInMemory(files, "OUT.PRG", {"A.PRG"});
  EXPECT_EQ(bound.status, 255);
  EXPECT_EQ(bound.said, std::vector<std::string>{
                            "quillmar: source \"A.PRG\": error 62, Input past end of file"});
}

}  // namespace

namespace {

// Over short sources of any of the bytes that matter to the line rules, the
// bind takes exactly what the split gives back: a source it takes comes
// back byte for byte, but for the changes its hints name; one it refuses
// comes back changed (or stops the split) when bound as it is.
TEST(Bind, ItTakesExactlyWhatTheSplitGivesBack) {
  const char alphabet[] = {'a', '\r', '\n', '\0', '\x1A', '*', ' ', 'P'};
  int taken = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    std::mt19937 random(seed);
    std::string source;
    for (std::size_t n = random() % 12; n-- > 0;) source += alphabet[random() % sizeof alphabet];
    fake::MemoryFiles files;
    files.plant("src/A.PRG", source);
    files.plant("src/Z.PRG", "z\r\n");
    Bound bound = bindInMemory(files, "B.PRG", {"src/A.PRG", "src/Z.PRG"});
    ASSERT_NE(bound.status, 255) << seed;
    if (bound.status == 0) {
      ++taken;
      std::string back = source;
      bool ctrlZ = false, added = false;
      for (const std::string& hint : bound.said) {
        ctrlZ = ctrlZ || hint.find("a Ctrl-Z, left out") != std::string::npos;
        added = added || hint.find("CR LF added") != std::string::npos;
      }
      if (ctrlZ) {
        ASSERT_TRUE(back.ends_with('\x1A')) << seed;
        back.pop_back();
      }
      // A source it takes that ends in CR LF ends its last line: the CR
      // follows no LF, or its last line would end in an LF alone.
      EXPECT_EQ(added, !(back.empty() || back.ends_with("\r\n"))) << seed;
      if (added) back += "\r\n";
      ASSERT_EQ(splitBack(files, "B.PRG").status, 0) << seed;
      EXPECT_EQ(files.files["A.PRG"], back) << "seed " << seed << testing::PrintToString(source);
      EXPECT_EQ(files.files["Z.PRG"], "z\r\n") << seed;
      continue;
    }
    // Bound as it is, with the line end a last line needs: it, or the
    // source after it, comes back changed.
    std::string as = source + "\r\n";
    std::string bytes;
    split::appendBlock(bytes, "A.PRG");
    bytes += as;
    split::appendBlock(bytes, "Z.PRG");
    bytes += "z\r\n";
    files.plant("B.PRG", bytes);
    if (splitBack(files, "B.PRG").status != 0) continue;
    std::string back = files.files["A.PRG"];
    std::string withoutCtrlZ =
        source.ends_with('\x1A') ? source.substr(0, source.size() - 1) : source;
    bool nextBack = files.files["Z.PRG"] == "z\r\n";
    for (const std::string& same : {source, as, withoutCtrlZ, withoutCtrlZ + "\r\n"})
      EXPECT_FALSE(back == same && nextBack)
          << "seed " << seed << ": " << testing::PrintToString(source) << " refused but comes back";
  }
  EXPECT_GT(taken, 100);
}

}  // namespace

namespace {

// The tests' own binder, which makes every bound file the other tests split,
// lays its files out as --bind does: its sources bound again give its bytes.
TEST(Bind, TheTestsBinderIsTheBind) {
  const std::vector<testing_support::Procedure> procedures = {
      {"MAIN", {"* main", "DO SHOW", "RETURN"}}, {"SHOW", {}}, {"LAST", {"", "PROCEDURE x"}}};
  fake::MemoryFiles files;
  files.plant("PREFACE", testing_support::joinLines({"pre"}));
  std::vector<std::string> given = {"PREFACE"};
  for (const auto& procedure : procedures) {
    files.plant(procedure.name + ".PRG", testing_support::joinLines(procedure.lines));
    given.push_back(procedure.name + ".PRG");
  }
  EXPECT_EQ(bindInMemory(files, "B.PRG", given).status, 0);
  EXPECT_EQ(files.files["B.PRG"], testing_support::bindProcedures({"pre"}, procedures));
}

}  // namespace

namespace {

constexpr split::BindText kLf{true, false};

// The end of the last line that has one, as the split under --lf reads the
// bytes ahead of `tail` (their last line's own end); none: CR LF.
std::string lastEndAhead(const std::string& bytes, std::size_t tail) {
  std::string ahead = bytes.substr(0, bytes.size() - tail);
  if (ahead.ends_with("\r\n")) return "\r\n";
  if (ahead.ends_with('\n')) return "\n";
  if (ahead.ends_with('\r')) return "\r";
  return "\r\n";
}

std::string endWords(const std::string& end) {
  return end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF";
}

// The promise under --lf: --bind --lf then the split with --whole-sources -o
// --lf gives every source back byte for byte, its lines ended by LF, CR LF,
// a CR alone or a mix, but for a last line end that was added: the kind of
// the source's own last line end, named by a hint.
TEST(Bind, UnderLfTheSplitGivesEverySourceBackWithItsOwnEnds) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    Set set = setOf(random);
    // Each source's line ends: all of one kind, or a mix.
    for (Source& source : set.sources) {
      int kind = static_cast<int>(random() % 4);
      std::string bytes;
      for (const std::string& line : source.lines)
        bytes += line + ends[kind == 3 ? random() % 3 : static_cast<unsigned>(kind)];
      source.lines.clear();
      source.tail = bytes + source.tail;
    }
    fake::MemoryFiles files;
    plantAll(files, set);
    Files expected = files.files;
    // -l counts the lines and bytes the bind then writes.
    Bound listed = bindInMemory(files, "B.PRG", set.given, false, true, split::ListForm::kTsv, kLf);
    ASSERT_EQ(listed.status, 0) << "seed " << seed;
    Bound bound =
        bindInMemory(files, "B.PRG", set.given, false, false, split::ListForm::kTable, kLf);
    ASSERT_EQ(bound.status, 0) << "seed " << seed << ": " << testing::PrintToString(bound.said);
    const std::string& made = files.files["B.PRG"];
    std::string row = "new\t" + std::to_string(testing_support::linesAsRead(made, true)) + "\t" +
                      std::to_string(made.size()) + "\tB.PRG\t\n";
    EXPECT_TRUE(listed.shown.ends_with(row)) << "seed " << seed << ": " << listed.shown << row;
    expected["PREFACE"] = "";
    std::vector<std::string> procedures, hints;
    std::vector<const Source*> inOrder = prefaceFirst(set.sources);
    for (const Source* each : inOrder) {
      const Source& source = *each;
      bool preface = split::isPrefaceName(source.name);
      std::string back = source.tail;
      if (source.ctrlZ) back.pop_back();
      // The added end follows the last line's bytes, which have no CR or LF.
      std::size_t cut = back.find_last_of("\r\n");
      std::size_t lastLine = cut == std::string::npos ? back.size() : back.size() - cut - 1;
      if (source.endAdded) {
        std::string end = lastEndAhead(back, lastLine);
        back += end;
        hints.push_back("quillmar: src/" + source.name + ": " + endWords(end) +
                        " added after its last line, which had no line end; the split gives "
                        "the source back with it");
      }
      if (source.ctrlZ)
        hints.push_back("quillmar: src/" + source.name +
                        ": its last byte, a Ctrl-Z, left out; the split gives the source back "
                        "without it");
      expected[preface ? "PREFACE" : source.name] = back;
      if (!preface) procedures.push_back(source.name);
    }
    EXPECT_EQ(bound.said, hints) << "seed " << seed;
    expected["B.PRG"] = files.files["B.PRG"];
    fake::Outcome split = splitBack(files, "B.PRG", {}, kLf);
    ASSERT_EQ(split.status, 0) << "seed " << seed;
    expected["QUILLMAR.LST"] = listOf("B.PRG", procedures);
    EXPECT_EQ(files.files, expected) << "seed " << seed;
  }
}

// The bytes under --lf, worked out by hand: each block's lines end as its
// source's first line does; after a line ended by a CR alone, a block's
// first line that would end in an LF alone ends in CR LF; an added end is
// the source's last.
TEST(Bind, UnderLfTheAddedLinesEndAsTheSourcesOwn) {
  fake::MemoryFiles files;
  files.plant("A.PRG", "a\nb\r\n");
  files.plant("B.PRG", "x\r");
  files.plant("C.PRG", "\ny");
  files.plant("D.PRG", "");
  Bound bound = bindInMemory(files, "OUT.PRG", {"A.PRG", "B.PRG", "C.PRG", "D.PRG"}, false, false,
                             split::ListForm::kTable, kLf);
  EXPECT_EQ(bound.status, 0);
  auto blockOf = [](const std::string& name, const std::string& end, const std::string& first) {
    return first + end + kStars + end + "*    " + name + ".PRG" + end + kStars + end + end +
           "PROCEDURE " + name + end;
  };
  EXPECT_EQ(files.files["OUT.PRG"],
            blockOf("A", "\n", "\n") + "a\nb\r\n" + blockOf("B", "\r", "\r") + "x\r" +
                blockOf("C", "\n", "\r\n") + "\ny\n" + blockOf("D", "\r\n", "\r\n"));
  EXPECT_EQ(bound.said, std::vector<std::string>{
                            "quillmar: C.PRG: LF added after its last line, which had no line "
                            "end; the split gives the source back with it"});
  Files before = files.files;
  ASSERT_EQ(splitBack(files, "OUT.PRG", {}, kLf).status, 0);
  EXPECT_EQ(files.files["A.PRG"], before["A.PRG"]);
  EXPECT_EQ(files.files["B.PRG"], before["B.PRG"]);
  EXPECT_EQ(files.files["C.PRG"], "\ny\n");
  EXPECT_EQ(files.files["D.PRG"], "");
}

// What is refused only because an LF alone ends no line by default is
// taken under --lf, which gives it back; the rest is refused still.
TEST(Bind, UnderLfTheLineEndsTheSplitGivesBackAreTaken) {
  const struct {
    std::string bytes;
    bool byDefault, underLf;
  } cases[] = {
      {"a\n", false, true},       // a last line ending in an LF alone
      {"a\n\r\n", false, true},   // an LF then CR LF
      {"a\r", false, true},       // a CR alone at the end
      {"a\rb\r\n", false, true},  // a CR alone inside
      {"a\nb", true, true},       // a lone LF, and a last line with no end
      {std::string("a\0\n", 3), false, false},
      {"a\x1A\n", false, false},
      {std::string(32767, 'x') + "\n", false, false},
      {std::string(32766, 'x') + "\n", false, true},
      // By default one line that ends in an LF alone; under --lf a block of its own.
      {"\n\n" + kStars + "\n*    Y.PRG\n" + kStars + "\n\nPROCEDURE Y\n", false, false},
  };
  for (const auto& c : cases) {
    for (bool lf : {false, true}) {
      fake::MemoryFiles files;
      files.plant("Z.PRG", "z\r\n");
      files.plant("A.PRG", c.bytes);
      Bound bound = bindInMemory(files, "B.PRG", {"A.PRG", "Z.PRG"}, false, false,
                                 split::ListForm::kTable, {lf, false});
      bool binds = lf ? c.underLf : c.byDefault;
      SCOPED_TRACE(testing::PrintToString(c.bytes) + (lf ? " --lf" : ""));
      EXPECT_EQ(bound.status, binds ? 0 : split::kRefusedStatus);
      if (!binds || !lf) continue;
      files.files.erase("A.PRG");
      ASSERT_EQ(splitBack(files, "B.PRG", {}, kLf).status, 0);
      std::string back = c.bytes;
      if (!back.ends_with('\n') && !back.ends_with('\r')) back += "\n";
      EXPECT_EQ(files.files["A.PRG"], back);
      EXPECT_EQ(files.files["Z.PRG"], "z\r\n");
    }
  }
}

}  // namespace
