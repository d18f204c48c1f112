// The list of what a split would do, on the in-memory host: its rows for
// each kind of output, that it touches nothing, and that it agrees with the
// split it predicts, on a table of bound files and the fuzzer's corpus.
#include "split/listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "support/binder.h"
#include "support/listing_check.h"
#include "textio/rules/errors.h"
#include "textio/run/run_end.h"

using fake::MemoryFiles;
using testing_support::bindProcedures;

namespace {

constexpr char kHeading[] = "What         Lines        Bytes  Name\n";

split::Listing listInMemory(MemoryFiles& files, const std::vector<std::string>& boundFiles,
                            const split::SplitOptions& options = {}) {
  static const bool reserved = textio::holdMemoryReserve();
  EXPECT_TRUE(reserved);
  fake::ScriptedSignals signals;
  int signal = 0;
  split::Listing listing =
      split::previewSplit(files, signals, {boundFiles, options}, false, signal);
  EXPECT_EQ(signal, 0);
  return listing;
}

// The list file's heading for TEST.PRG is 4 lines of 99 bytes; each
// "Procedure file: X" line adds 19.
TEST(Listing, ShowsEachOutputAndTheOutcomeAndTouchesNothing) {
  const struct {
    const char* what;
    std::string bound;
    std::map<std::string, std::string> there;  // files beside the bound file
    std::vector<fake::Step> steps;
    std::string answer;
    std::string directory;
    std::string table;  // after the heading
    int status;
    std::vector<std::string> replaced;
  } cases[] = {
      {"new, replaced and appended to",
       bindProcedures({"pre"}, {{"A", {"a1", "a2"}}, {"B", {"b"}}, {"A", {"again"}}}),
       {{"B", "old\r\n"}},
       {},
       "TEST.PRG",
       "",
       "Folder: /\n"
       "new              1            5  PREFACE\n"
       "new              7          156  QUILLMAR.LST\n"
       "new              2            8  A\n"
       "replaces         1            3  B\n"
       "appends          1            7  A\n"
       "Program end\n",
       0,
       {"/B"}},
      {"a name that leaves the folder",
       bindProcedures({}, {{"A", {"a"}}, {"../UP", {"up"}}}),
       {},
       {},
       "TEST.PRG",
       "",
       "Folder: /\n"
       "new              0            0  PREFACE\n"
       "new              5          118  QUILLMAR.LST\n"
       "new              1            3  A\n"
       "refused          -            -  ../UP  (error 64: Bad file name)\n"
       "Bad file name in module QUILLMAR at address 0B10:01A8\n",
       255,
       {}},
      {"an output that is the bound file, refused after its open",
       bindProcedures({}, {{"TEST.PRG", {"t"}}}),
       {},
       {},
       "TEST.PRG",
       "",
       "Folder: /\n"
       "new              0            0  PREFACE\n"
       "new              4           99  QUILLMAR.LST\n"
       "refused          -            -  TEST.PRG  (error 55: File already open)\n"
       "File already open in module QUILLMAR at address 1F3B:0024\n",
       255,
       {}},
      {"an output the system refuses",
       bindProcedures({}, {{"A", {"a"}}, {"B", {"b"}}}),
       {},
       {{fake::Call::kOpen, 1, textio::kPathFileAccessError, "B"}},
       "TEST.PRG",
       "",
       "Folder: /\n"
       "new              0            0  PREFACE\n"
       "new              5          118  QUILLMAR.LST\n"
       "new              1            3  A\n"
       "refused          -            -  B  (error 75: Path/File access error)\n"
       "Path/File access error in module QUILLMAR at address 1F3B:005D\n",
       255,
       {}},
      {"a bound file that is not there: found first, so no output is touched",
       bindProcedures({}, {{"A", {"a"}}}),
       {{"PREFACE", "x\r\n"}},
       {},
       "GONE",
       "",
       "File not found in module QUILLMAR at address 1F3B:0046\n",
       255,
       {}},
      {"a directory that is missing, made in the preview only",
       bindProcedures({}, {{"A", {"a"}}}),
       {},
       {},
       "TEST.PRG",
       "OUT/X",
       "Folder: /OUT/X/\n"
       "new              0            0  PREFACE\n"
       "new              5          118  QUILLMAR.LST\n"
       "new              1            3  A\n"
       "Program end\n",
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFiles files;
    files.files["TEST.PRG"] = c.bound;
    for (const auto& [name, bytes] : c.there) files.files[name] = bytes;
    MemoryFiles before = files;
    files.steps = c.steps;
    split::SplitOptions options;
    options.directory = c.directory;
    split::Listing listing = listInMemory(files, {c.answer}, options);
    EXPECT_EQ(listing.table, kHeading + c.table);
    EXPECT_EQ(listing.status, c.status);
    EXPECT_EQ(listing.replaced.all(), c.replaced);
    EXPECT_EQ(files.files, before.files);
    EXPECT_EQ(files.folders, before.folders);
    EXPECT_EQ(files.openHandles(), 0);
    // The same files and steps, split: the list said what it does.
    MemoryFiles stepped = before;
    stepped.steps = c.steps;
    EXPECT_EQ(testing_support::listingDisagreement(stepped, {c.answer}, options), "");
  }
}

// What could steer a terminal is shown as \xHH, the C1 controls too; so is
// a backslash where it is a name's byte, so that the escape reads back one
// way.
TEST(Listing, NamesAreShownWithControlsEscaped) {
  using textio::NameRules;
  const struct {
    std::string name;
    NameRules rules;
    std::string shown;
  } cases[] = {
      {"PLAIN NAME", NameRules::kPosix, "PLAIN NAME"},
      {"\x1b]2;T\x07", NameRules::kPosix, "\\x1B]2;T\\x07"},
      {"A\x7f"
       "B",
       NameRules::kPosix, "A\\x7FB"},
      {std::string("N\0L", 3), NameRules::kPosix, "N\\x00L"},
      {"\x1f\x20", NameRules::kPosix, "\\x1F "},
      {"A\\B", NameRules::kPosix, "A\\x5CB"},
      {"A\\B", NameRules::kWindows, "A\\B"},
      {"A\x7f", NameRules::kWindows, "A\\x7F"},
      // 80h-9Fh are the C1 controls (9Bh the 8-bit CSI), but inside a
      // character of UTF-8; so is that character's C1 control whole.
      {"\x80\xe9\xff", NameRules::kPosix, "\\x80\xe9\xff"},
      {"A\x9b"
       "31m",
       NameRules::kPosix, "A\\x9B31m"},
      {"CAF\x82", NameRules::kPosix, "CAF\\x82"},
      {"\xC3\x84rger \xE2\x95\x94 \xF0\x9F\x98\x80", NameRules::kPosix,
       "\xC3\x84rger \xE2\x95\x94 \xF0\x9F\x98\x80"},
      {"\xC2\x9b"
       "1",
       NameRules::kPosix, "\\xC2\\x9B1"},
      {"\xE2\x95x\xC3", NameRules::kPosix, "\xE2\\x95x\xC3"},
      {"\xE0\x80\x80", NameRules::kPosix, "\xE0\\x80\\x80"},  // no shortest form
      {"CAF\x82\x9b", NameRules::kWindows, "CAF\x82\x9b"},    // é¢ in code page 437
      // A character code page 437 lacks, as the Windows host keeps it.
      {std::string("\0"
                   "65E5.PRG",
                   9),
       NameRules::kWindows, "?.PRG"},
      {std::string("\0"
                   "D83D\0"
                   "DE00",
                   10),
       NameRules::kWindows, "??"},
      {std::string("A\0"
                   "65E",
                   5),
       NameRules::kWindows,
       "A\\x00"
       "65E"},
  };
  for (const auto& c : cases) EXPECT_EQ(split::escapedName(c.name, c.rules), c.shown) << c.shown;
}

// Windows finds a name whatever its capitals: a second spelling of a file the
// run made appends to it, in the list as in the split.
TEST(Listing, NamesOfOtherCapitalsAreOneFileOnWindows) {
  MemoryFiles files;
  files.rules = textio::NameRules::kWindows;
  files.files["TEST.PRG"] = bindProcedures({}, {{"MAIN", {"a"}}, {"main", {"b"}}, {"Sub", {"c"}}});
  files.files["SUB"] = "there before\r\n";
  MemoryFiles before = files;
  split::Listing listing = listInMemory(files, {"TEST.PRG"});
  EXPECT_EQ(listing.table, std::string(kHeading) +
                               "Folder: \\\n"
                               "new              0            0  PREFACE\n"
                               "new              7          164  QUILLMAR.LST\n"
                               "new              1            3  MAIN\n"
                               "appends          1            3  main\n"
                               "replaces         1            3  Sub\n"
                               "Program end\n");
  EXPECT_EQ(testing_support::listingDisagreement(before, {"TEST.PRG"}, {}), "");
}

// Windows' capitals are the system's, not code page 437's letters alone:
// σç and ΣÇ (E5h 87h, E4h 80h) are one name to it, and so to the list,
// which asks the system.
TEST(Listing, NamesTheSystemTakesForOneAreOneFile) {
  MemoryFiles files;
  files.rules = textio::NameRules::kWindows;
  files.files["TEST.PRG"] = bindProcedures({}, {{"\xE5\x87", {"a"}}, {"\xE4\x80", {"b"}}});
  MemoryFiles before = files;
  split::Listing listing = listInMemory(files, {"TEST.PRG"});
  EXPECT_NE(listing.table.find("new              1            3  \xE5\x87\n"
                               "appends          1            3  \xE4\x80\n"),
            std::string::npos)
      << listing.table;
  EXPECT_EQ(testing_support::listingDisagreement(before, {"TEST.PRG"}, {}), "");
}

// A name Windows may read as the short name of a long one made before it:
// which short name a volume gives, if any, it says only as it makes the
// file, so the row says what the split does then instead. Only names of the
// long one's family are such (its first two letters and its extension's).
TEST(Listing, ANameThatMayBeAShortNameSaysSo) {
  MemoryFiles files;
  files.rules = textio::NameRules::kWindows;
  files.files["TEST.PRG"] = bindProcedures({}, {{"LongerName.prg", {"a"}},
                                                {"LONGER~1.PRG", {"b"}},
                                                {"LO1A2B~1.PRG", {"c"}},
                                                {"SHORT~1.PRG", {"d"}},
                                                {"LONGER~1.TXT", {"e"}}});
  split::Listing listing = listInMemory(files, {"TEST.PRG"});
  const std::string aside =
      "  (appended to instead, if Windows gives a file made before it this short name)";
  EXPECT_EQ(listing.table, std::string(kHeading) +
                               "Folder: \\\n"
                               "new              0            0  PREFACE\n"
                               "new              9          250  QUILLMAR.LST\n"
                               "new              1            3  LongerName.prg\n"
                               "new              1            3  LONGER~1.PRG" +
                               aside +
                               "\n"
                               "new              1            3  LO1A2B~1.PRG" +
                               aside +
                               "\n"
                               "new              1            3  SHORT~1.PRG\n"
                               "new              1            3  LONGER~1.TXT\n"
                               "Program end\n");
}

// Two runs of one command meet one file that was there: the first replaces
// it, and the second may neither empty nor append to what the first wrote
// (error 58, which ends its split there); --no-clobber would name it once.
TEST(Listing, AFileAnEarlierRunWroteIsNoLaterRunsOutput) {
  MemoryFiles files;
  files.plant("A.PRG", bindProcedures({}, {{"B/PREFACE", {"one"}}}));
  files.plant("A/B.PRG", bindProcedures({}, {{"VICTIM", {"two"}}}));
  files.plant("A/B/PREFACE", "old\r\n");
  split::SplitOptions options;
  options.wholeSources = true;
  split::Listing listing = listInMemory(files, {"A.PRG", "A/B.PRG"}, options);
  EXPECT_EQ(listing.table,
            std::string(kHeading) +
                "Folder: /A/\n"
                "new              0            0  PREFACE\n"
                "new              5          124  QUILLMAR.LST\n"
                "replaces         1            5  B/PREFACE\n"
                "Program end\n"
                "Folder: /A/B/\n"
                "refused          -            -  PREFACE  (error 58: File already exists)\n"
                "File already exists in module QUILLMAR at address 1F3B:005D\n");
  EXPECT_EQ(listing.status, 255);
  EXPECT_EQ(listing.ended.rewritten, "/A/B/PREFACE");
  EXPECT_EQ(listing.ended.rewriter, "A.PRG");
  EXPECT_EQ(listing.replaced.all(), std::vector<std::string>{"/A/B/PREFACE"});
}

TEST(Listing, SeveralBoundFilesListEachInItsFolder) {
  MemoryFiles files;
  files.files["A.PRG"] = bindProcedures({"a"}, {{"X", {"x"}}});
  files.files["B.PRG"] = bindProcedures({}, {{"Y", {"y"}}});
  files.folders.insert("B");
  files.files["B/Y"] = "old\r\n";
  MemoryFiles before = files;
  split::Listing listing = listInMemory(files, {"A.PRG", "B.PRG"});
  // The list file names the bound file by its full name, /A.PRG: 2 bytes fewer than TEST.PRG.
  EXPECT_EQ(listing.table, std::string(kHeading) +
                               "Folder: /A/\n"
                               "new              1            3  PREFACE\n"
                               "new              5          116  QUILLMAR.LST\n"
                               "new              1            3  X\n"
                               "Program end\n"
                               "Folder: /B/\n"
                               "new              0            0  PREFACE\n"
                               "new              5          116  QUILLMAR.LST\n"
                               "replaces         1            3  Y\n"
                               "Program end\n");
  EXPECT_EQ(listing.replaced.all(), std::vector<std::string>{"/B/Y"});
  EXPECT_EQ(files.files, before.files);
  EXPECT_EQ(files.folders, before.folders);
  EXPECT_EQ(testing_support::listingDisagreement(before, {"A.PRG", "B.PRG"}), "");
}

// What --no-clobber names, in the order the split meets it: each file in
// the way by its full name, in its own folder.
TEST(Listing, FilesInTheWayAreNamedEachInItsFolder) {
  MemoryFiles files;
  files.plant("A.PRG", bindProcedures({}, {{"X", {"x"}}, {"SUB/Z", {"z"}}}));
  files.plant("B.PRG", bindProcedures({}, {{"Y", {"y"}}}));
  files.plant("A/X", "old\r\n");
  files.plant("A/SUB/Z", "old\r\n");
  files.plant("B/Y", "old\r\n");
  split::Listing listing = listInMemory(files, {"A.PRG", "B.PRG"});
  EXPECT_EQ(listing.replaced.all(), (std::vector<std::string>{"/A/X", "/A/SUB/Z", "/B/Y"}));
  EXPECT_EQ(listing.status, 0);
}

// A bound file of several that fails before any output still says where its
// run stood, so that its report reads under a folder of its own.
TEST(Listing, ABoundFileOfSeveralThatFailsHasItsFolderRow) {
  MemoryFiles files;
  files.files["A.PRG"] = bindProcedures({"a"}, {{"X", {"x"}}});
  split::Listing listing = listInMemory(files, {"A.PRG", "GONE.PRG"});
  EXPECT_EQ(listing.table, std::string(kHeading) +
                               "Folder: /A/\n"
                               "new              1            3  PREFACE\n"
                               "new              5          116  QUILLMAR.LST\n"
                               "new              1            3  X\n"
                               "Program end\n"
                               "Folder: /\n"
                               "File not found in module QUILLMAR at address 1F3B:0046\n");
  EXPECT_EQ(listing.status, 255);
}

// The totals under the table: the files and lines of the bound file's
// outputs (the rows but the list file's), and every line read either
// written or left out.
TEST(Listing, TotalsAccountForEveryLineRead) {
  MemoryFiles files;
  files.plant("TEST.PRG", testing_support::boundWithOwnProcedures());
  split::Listing listing = listInMemory(files, {"TEST.PRG"});
  // 22 lines: MAIN's and B's blocks and lines (7 each) and the two of MAIN's
  // own left out; 6 written, in PREFACE, MAIN, Helper( n ), Other() and B.
  EXPECT_TRUE(listing.table.ends_with("Program end\n")) << listing.table;
  EXPECT_EQ(listing.totals,
            "Total: 5 files, 6 lines, 44 bytes, from 22 lines read; 16 left out (blocks and "
            "PROCEDURE lines); 2 PROCEDURE lines without a block, the first at TEST.PRG:10\n");
}

// On every input of the table and the fuzzer's corpus that splits: the lines
// read are the lines the rows write plus those left out, each counted apart.
TEST(Listing, TotalsAddUpOnEveryInput) {
  std::filesystem::path corpus = std::filesystem::path(QUILLMAR_SOURCE_DIR) / "tests/fuzz/corpus";
  int split = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    MemoryFiles files;
    files.files["TEST.PRG"] = std::string(std::istreambuf_iterator<char>(in), {});
    for (bool wholeSources : {false, true}) {
      SCOPED_TRACE(entry.path().filename().string() + (wholeSources ? ", whole sources" : ""));
      split::SplitOptions options;
      options.wholeSources = wholeSources;
      split::Listing listing = listInMemory(files, {"TEST.PRG"}, options);
      if (listing.status != 0) continue;
      ++split;
      std::uint64_t rowLines = 0, rowFiles = 0;
      std::istringstream rows(listing.table);
      std::string line, total = listing.totals;
      while (std::getline(rows, line)) {
        testing_support::Row row;
        if (!testing_support::readRow(line, row) || row.what == "refused" ||
            row.name == "QUILLMAR.LST")
          continue;
        rowLines += row.lines;
        rowFiles += row.what == "appends" ? 0 : 1;
      }
      std::smatch got;
      ASSERT_TRUE(std::regex_search(total, got,
                                    std::regex("^Total: ([0-9]+) files?, ([0-9]+) lines, [0-9]+ "
                                               "bytes, from ([0-9]+) lines read; ([0-9]+) left")))
          << total;
      std::uint64_t files = std::stoull(got[1]), lines = std::stoull(got[2]);
      std::uint64_t read = std::stoull(got[3]), leftOut = std::stoull(got[4]);
      EXPECT_EQ(files, rowFiles);
      EXPECT_EQ(lines, rowLines);
      EXPECT_EQ(read, lines + leftOut) << total;
    }
  }
  EXPECT_GT(split, 10);  // the corpus holds inputs that split
}

// --list=tsv: a heading, then a row of six fields for each output, read
// back by splitting at tabs; the same rows as the table's, names escaped.
TEST(Listing, TabSeparatedRowsAreTheTablesRows) {
  const std::vector<std::string> given = {"TEST.PRG", "OTHER.PRG"};
  MemoryFiles files;
  files.plant("TEST.PRG",
              bindProcedures({"p"}, {{"A B", {"a"}}, {"TAB\tIN", {"t"}}, {"A B", {"again"}}}));
  files.plant("OTHER.PRG", bindProcedures({}, {{"X", {"x"}}, {"../OUT", {"o"}}}));
  MemoryFiles before = files;
  split::Listing table = listInMemory(files, given);
  static const bool reserved = textio::holdMemoryReserve();
  ASSERT_TRUE(reserved);
  fake::ScriptedSignals signals;
  int signal = 0;
  split::Listing tsv =
      split::previewSplit(files, signals, {given, {}}, false, signal, {}, split::ListForm::kTsv);
  EXPECT_EQ(tsv.status, table.status);
  EXPECT_EQ(tsv.totals, "");
  std::vector<std::vector<std::string>> fromTsv;
  std::istringstream lines(tsv.table);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields(1);
    for (char c : line)
      if (c == '\t')
        fields.emplace_back();
      else
        fields.back() += c;
    ASSERT_EQ(fields.size(), 6u) << line;
    fromTsv.push_back(fields);
  }
  ASSERT_FALSE(fromTsv.empty());
  EXPECT_EQ(fromTsv[0],
            (std::vector<std::string>{"what", "lines", "bytes", "folder", "name", "error"}));
  std::vector<std::vector<std::string>> fromTable;
  std::istringstream rows(table.table);
  std::string folder;
  for (std::string line; std::getline(rows, line);) {
    testing_support::Row row;
    if (line.starts_with("Folder: ")) folder = line.substr(8);
    if (!testing_support::readRow(line, row)) continue;
    bool refused = row.what == "refused";
    std::string name = refused ? row.name.substr(0, row.name.find("  (error ")) : row.name;
    std::string error = refused ? row.name.substr(row.name.find("  (error ") + 9) : "";
    if (refused) error.pop_back();  // the ")"
    fromTable.push_back({row.what, refused ? "-" : std::to_string(row.lines),
                         refused ? "-" : std::to_string(row.bytes), folder, name, error});
  }
  ASSERT_EQ(fromTsv.size(), fromTable.size() + 1);
  for (std::size_t i = 0; i < fromTable.size(); ++i) {
    std::vector<std::string> read = fromTsv[i + 1];
    read[3] = testing_support::unescapedName(read[3]);
    read[4] = testing_support::unescapedName(read[4]);
    fromTable[i][3] = testing_support::unescapedName(fromTable[i][3]);
    EXPECT_EQ(read, fromTable[i]) << i;
  }
  EXPECT_EQ(fromTsv.back()[4], "../OUT");
  EXPECT_EQ(fromTsv.back()[5], "64: Bad file name");
  EXPECT_NE(tsv.table.find("\tTAB\\x09IN\t"), std::string::npos) << "a tab in a name, escaped";
  EXPECT_EQ(files.files, before.files);
}

// Bound files of every kind the split meets, and the fuzzer's corpus.
TEST(Listing, AgreesWithTheSplitItPredicts) {
  std::vector<std::pair<std::string, std::string>> bound = {
      {"plain", bindProcedures({"p"}, {{"A", {"a"}}, {"B", {}}, {"A", {"x", "y"}}})},
      {"a line too long", bindProcedures({}, {{"A", {std::string(40000, 'x')}}})},
      {"a name with a folder that is missing", bindProcedures({}, {{"SUB/A", {"a"}}})},
      {"an empty name", bindProcedures({}, {{"", {"a"}}})},
      {"a name that is the list file", bindProcedures({}, {{"QUILLMAR.LST", {"a"}}})},
      {"a broken block", "x\r\n\r\n***\r\nPROCEDURE A\r\na\r\nPROCEDURE B\r\n"},
      {"no line end at the end", "pre\r\nPROCEDURE A\r\nlast"},
      // The CR is a large block's last byte, its LF the next block's first.
      {"a line end across a block's end",
       bindProcedures({}, {{"A",
                            {std::string(20000, 'x'), std::string(20000, 'y'),
                             std::string(65535 - 2 * 20002, 'z'), "after"}}})},
  };
  std::filesystem::path corpus = std::filesystem::path(QUILLMAR_SOURCE_DIR) / "tests/fuzz/corpus";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    bound.emplace_back(entry.path().filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (bool wholeSources : {false, true}) {
    for (bool lfEnds : {false, true}) {
      for (const auto& [what, bytes] : bound) {
        SCOPED_TRACE(what + (wholeSources ? ", whole sources" : "") + (lfEnds ? ", --lf" : ""));
        MemoryFiles files;
        files.files["TEST.PRG"] = bytes;
        // Under --lf lines that NULs leave a file's bytes cannot tell are
        // not the list's to show (as in the fuzzer).
        if (lfEnds) std::erase(files.files["TEST.PRG"], '\0');
        files.files["B"] = "there before\r\n";
        split::SplitOptions options;
        options.wholeSources = wholeSources;
        options.lfEnds = lfEnds;
        EXPECT_EQ(testing_support::listingDisagreement(files, {"TEST.PRG"}, options), "");
      }
    }
  }
}

}  // namespace
