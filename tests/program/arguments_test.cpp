// The command line as a user meets its mistakes: each word read as the usage
// says, and each mistake said once, in the program's own words, with the
// word the user wrote. The real program's getopt is the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/run_binary.h"

using namespace testing_support;

namespace {

TEST(Arguments, EachWordIsReadAsTheUsageSays) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string err;  // standard error, whole
  } cases[] = {
      // After "--" a word is a FILE: --help is a name with no file.
      {"-- --help", {"--", "--help"}, 255, "quillmar: --HELP.PRG: error 53, File not found\n"},
      {"--list=tsvX",
       {"--list=tsvX", "TEST.PRG"},
       2,
       "quillmar: a list is a table or --list=tsv, not --list=tsvX (try 'quillmar --help')\n"},
      {"--list=anything",
       {"--list=anything", "TEST.PRG"},
       2,
       "quillmar: a list is a table or --list=tsv, not --list=anything (try 'quillmar --help')\n"},
      {"-d ''",
       {"-d", "", "TEST.PRG"},
       2,
       "quillmar: an empty directory for -d (try 'quillmar --help')\n"},
      {"--directory ''",
       {"--directory", "", "TEST.PRG"},
       2,
       "quillmar: an empty directory for --directory (try 'quillmar --help')\n"},
      {"--directory=",
       {"--directory=", "TEST.PRG"},
       2,
       "quillmar: an empty directory for --directory= (try 'quillmar --help')\n"},
      // Said once: getopt's own message is not printed as well.
      {"-x", {"-x", "TEST.PRG"}, 2, "quillmar: unknown option -x (try 'quillmar --help')\n"},
      {"--nothing",
       {"--nothing", "TEST.PRG"},
       2,
       "quillmar: unknown option --nothing (try 'quillmar --help')\n"},
      {"-d alone", {"-d"}, 2, "quillmar: -d needs a directory (try 'quillmar --help')\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    RunResult r = runBinary(dir, "", {{"TEST.PRG", "pre\r\nPROCEDURE A\r\na\r\n"}}, options);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    std::string err = c.err;
    if (testingWindowsProgram()) {
      // Text mode's line ends; a missing name as given, where Windows finds
      // names whatever their capitals (Linux's lookup names it in capitals).
      std::erase(r.err, '\r');
      for (std::string* text : {&r.err, &err})
        std::transform(text->begin(), text->end(), text->begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    EXPECT_EQ(r.err, err) << c.what;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << c.what;
    if (c.status == 2) {
      EXPECT_TRUE(r.files.empty()) << c.what;
    }
  }
}

// -o names the files by their headings and nothing more: a heading's byte
// 82h (é) is written as that byte, as DOS had it, unless --utf8-names asks.
TEST(Arguments, OriginalNamesLeaveTheBytesOfTheNameAlone) {
  if (testingWindowsProgram()) GTEST_SKIP() << "Windows names are code page 437 already";
  const std::string bound = "pre\r\n\r\n\r\n" + std::string(60, '*') + "\r\n*    CAF\x82.PRG\r\n" +
                            std::string(60, '*') + "\r\n\r\nPROCEDURE CAFE\r\nbody\r\n";
  const struct {
    std::vector<std::string> arguments;
    std::string file;
  } cases[] = {
      {{"-o", "TEST.PRG"}, "CAF\x82.PRG"},
      {{"-o", "--utf8-names", "TEST.PRG"}, "CAF\xc3\xa9.PRG"},
      {{"--utf8-names", "TEST.PRG"}, "CAFE"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    RunOptions options;
    options.arguments = c.arguments;
    RunResult r = runBinary(dir, "", {{"TEST.PRG", bound}}, options);
    EXPECT_EQ(r.status, 0) << c.arguments[0] << "\n" << r.out;
    EXPECT_EQ(r.files[c.file], "body\r\n") << c.arguments[0] << " " << c.arguments[1];
  }
}

}  // namespace
