// Where the Windows program answers differently from the Linux one: names
// that differ only in case lead to the same file, device names and drive
// letters are names that leave the folder, and the backslash separates.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/binder.h"
#include "support/run_binary.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

struct WindowsCase {
  const char* name;     // of the procedure
  std::string failure;  // the report's message, or empty when the name is used
};

TEST(Windows, NamesAsWindowsReadsThem) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  const WindowsCase cases[] = {
      {"quillmar.lst", "File already open"},  // the list file, in other letters
      {"test.prg", "File already open"},      // the bound file
      {"CON", "Bad file name"},
      {"nul.txt", "Bad file name"},
      {"COM1", "Bad file name"},
      {"LPT9.PRG", "Bad file name"},
      {"SUB\\AUX", "Bad file name"},
      {"C:x", "Bad file name"},
      {"C:\\x", "Bad file name"},
      {"\\x", "Bad file name"},
      {"\\\\server\\share\\x", "Bad file name"},
      {"..\\X", "Bad file name"},
      {"SUB\\..\\..\\X", "Bad file name"},
      {"PREFACE:x", "Bad file name"},  // a stream of the preface
      {"AB:C", "Bad file name"},
      {"COM\xFD", "Bad file name"},  // superscript two
      {"LPT\xFD.TXT", "Bad file name"},
      {"   ", "Bad file name"},
      {"SUB\\X", ""},
      {"CONSOLE", ""},
      {"COM0", "Bad file name"},  // reserved too, in Windows' own naming rules
      // A name too long to make is a bad name, never a missing file.
      {"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"
       "NNNNNNN"
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"
       "NNNNNNN"
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
       "Bad file name"},
  };
  for (const WindowsCase& c : cases) {
    ScratchDir dir;
    fs::create_directories(dir.path / "work" / "SUB");
    RunResult r = runBinary(dir, "test\r",
                            {{"TEST.PRG", "p\r\nPROCEDURE " + std::string(c.name) + "\r\nx\r\n"}});
    if (c.failure.empty()) {
      EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
      continue;
    }
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_TRUE(endsWithReport(r.out, c.failure)) << c.name << "\n" << r.out;
    EXPECT_EQ(r.files["PREFACE"], "p\r\n") << c.name;
  }
}

// A name refused only once its file was made: under wine a file whose whole
// path is about 266 characters long is made, but its final path cannot be
// checked. The file is taken back, and nothing is left.
TEST(Windows, AFileMadeAndThenRefusedIsTakenBack) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  ScratchDir dir;
  std::size_t folder = std::string("Z:").size() + (dir.path / "work").string().size() + 1;
  const std::string name(266 - folder, 'A');
  RunResult r = runBinary(dir, "test\r", {{"TEST.PRG", "p\r\nPROCEDURE " + name + "\r\nx\r\n"}});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(endsWithReport(r.out, "Bad file name")) << r.out;
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"PREFACE", "p\r\n"},
                                                         {"QUILLMAR.LST", listFile()}}));
}

TEST(Windows, NamesThatDifferInCaseAppend) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  ScratchDir dir;
  RunResult r = runBinary(dir, "test\r",
                          {{"TEST.PRG", bindProcedures({}, {{"MAIN", {"a"}}, {"main", {"b"}}})}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files["MAIN"], "a\r\nb\r\n");
  EXPECT_EQ(r.files["QUILLMAR.LST"], listFile({"MAIN", "main"}));
}

// A pattern on the command line expands as Windows programs expand it
// (wine writes an argument with a blank in quotes, so that one stays as it
// is): case-blind, in name order, each file into its folder; one that
// matches nothing is named, with nothing made.
TEST(Windows, PatternsOnTheCommandLineExpand) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  const std::string bound = bindProcedures({"pre"}, {{"A", {"a"}}});
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string firstFolder;  // of the list, or the line on standard error
  } cases[] = {
      {"a match, case-blind, in name order", {"-l", "*.prg"}, 0, "a"},
      {"no match", {"*.XYZ"}, 2, "quillmar: no file matches *.XYZ"},
      // Windows names hold no '*': the open refuses the name.
      {"quoted: a name of its own",
       {"my *.PRG"},
       255,
       "quillmar: my *.PRG: error 64, Bad file name"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    RunResult r = runBinary(dir, "", {{"B.PRG", bound}, {"a.PRG", bound}, {"c.txt", "x"}}, options);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    std::string err;
    for (std::size_t at = r.err.find("quillmar: "); at != std::string::npos;
         at = r.err.find("quillmar: ", at + 1))
      err += r.err.substr(at, r.err.find_first_of("\r\n", at) - at) + "\n";
    if (c.status == 0) {
      std::string out = r.out;
      std::erase(out, '\r');
      std::size_t a = out.find("\\a\\\n"), b = out.find("\\B\\\n");
      EXPECT_TRUE(a != std::string::npos && b != std::string::npos && a < b) << c.what << out;
      EXPECT_EQ(out.find("c.txt"), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(err.substr(0, err.find('\n')), c.firstFolder) << c.what << r.err;
      EXPECT_TRUE(r.files.empty()) << c.what << ": nothing made";
    }
  }
}

// -o gives a file its heading's name where the system takes it: Linux
// takes these three, Windows refuses each (a stream, a device, a character
// no name holds), and the file keeps its procedure's name there, the list
// says so, a hint names it, and the files after it are still written.
TEST(Windows, OriginalNamesTheSystemRefusesKeepTheProcedures) {
  const char* headings[] = {"A:B.prg", "CON.prg", "a<b.prg"};
  const char* procedures[] = {"P1", "P2", "P3"};
  std::string bound = "pre\r\n";
  for (int i = 0; i < 3; ++i)
    bound += separatorBlock(headings[i]) + "PROCEDURE " + procedures[i] + "\r\nline" +
             std::to_string(i) + "\r\n";
  bound += separatorBlock("Last.prg") + "PROCEDURE L\r\nlast\r\n";
  bool windows = testingWindowsProgram();
  for (bool list : {false, true}) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = {list ? "-lo" : "-o", "TEST.PRG"};
    RunResult r = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string hints;
    for (int i = 0; i < 3; ++i) {
      std::string file = windows ? procedures[i] : headings[i];
      std::string out = r.out;
      std::erase(out, '\r');
      if (list) {
        EXPECT_NE(out.find("  " + file + "\n"), std::string::npos) << file << out;
      } else {
        EXPECT_EQ(r.files[file], "line" + std::to_string(i) + "\r\n") << file;
      }
      if (windows)
        hints += std::string("quillmar: TEST.PRG:") + std::to_string(8 + 8 * i) +
                 ": the heading's name \"" + headings[i] +
                 "\" is no file name here; the file is named \"" + procedures[i] +
                 "\" after its procedure\n";
    }
    std::string err = r.err;
    std::erase(err, '\r');
    EXPECT_EQ(err, hints) << list;
    if (!list) {
      EXPECT_EQ(r.files["Last.prg"], "last\r\n");
    }
  }
}

// A pattern matches by the long names alone: an editor's backup and a
// longer extension beside SALES.PRG, whose 8.3 short names end in .PRG, are
// no bound files of *.PRG, so the run is SALES.PRG's alone.
TEST(Windows, PatternsMatchLongNamesOnly) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  const std::string bound = bindProcedures({"pre"}, {{"A", {"a"}}});
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"-l", "*.PRG"};
  RunResult r = runBinary(
      dir, "", {{"SALES.PRG", bound}, {"SALES.PRG~", bound}, {"OLD.PRGX", bound}}, options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("SALES.PRG~"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("new              1            3  A\r\n"), std::string::npos) << r.out;
}

// A -d on a drive that is not there is error 68, Device unavailable, in the
// list as in the split, with or without a separator after the drive.
TEST(Windows, AFolderOnAMissingDriveIsADeviceUnavailable) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  const std::string bound = bindProcedures({"pre"}, {{"A", {"a"}}});
  // Wine's prefix has C: and Z: alone; Q: is no drive.
  for (const char* folder : {"q:y", "Q:\\out"}) {
    for (bool list : {true, false}) {
      ScratchDir dir;
      RunOptions options;
      options.arguments = {list ? "-ld" : "-d", folder, "TEST.PRG"};
      RunResult r = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
      EXPECT_EQ(r.status, 255) << folder << list << r.out;
      std::string err = r.err;
      std::erase(err, '\r');
      EXPECT_EQ(err, "quillmar: TEST.PRG: output folder \"" + std::string(folder) +
                         "\": error 68, Device unavailable\n")
          << folder << list;
      EXPECT_TRUE(r.files.empty()) << folder << list << ": nothing made";
    }
  }
}

// The list takes names for one by the system's case rule: code page 437's
// σç and ΣÇ (E5h 87h, E4h 80h) are one file, as the split appends to it.
TEST(Windows, NamesOneToTheSystemAreOneInTheList) {
  if (!testingWindowsProgram()) GTEST_SKIP() << "for the Windows program (QUILLMAR_PROGRAM)";
  const std::string bound = bindProcedures({}, {{"\xE5\x87", {"a"}}, {"\xE4\x80", {"b"}}});
  ScratchDir dir;
  RunOptions options;
  options.arguments = {"-l", "TEST.PRG"};
  RunResult list = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("new              1            3  \xE5\x87\r\n"
                          "appends          1            3  \xE4\x80\r\n"),
            std::string::npos)
      << list.out;
  ScratchDir splitDir;
  options.arguments = {"TEST.PRG"};
  RunResult split = runBinary(splitDir, "", {{"TEST.PRG", bound}}, options);
  EXPECT_EQ(split.status, 0);
  ASSERT_EQ(split.files.size(), 3U) << "PREFACE, QUILLMAR.LST and one file";
  split.files.erase("PREFACE");
  split.files.erase("QUILLMAR.LST");
  ASSERT_EQ(split.files.size(), 1U);
  EXPECT_EQ(split.files.begin()->second, "a\r\nb\r\n");
}

}  // namespace
