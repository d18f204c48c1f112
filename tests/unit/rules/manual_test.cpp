// The manual page: free of warnings, and its table of errors is the
// program's own, so that the two cannot drift apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "support/scratch.h"
#include "textio/rules/errors.h"

namespace {

const std::string kPage = QUILLMAR_SOURCE_DIR "/doc/quillmar.1";

// Standard error is merged in, so warnings count as output. A command that fails without a word
// still gives text, because a non-zero status is appended; an empty result therefore means both
// silence and success. The number is the raw status from pclose, so on Linux an exit code of 1
// shows as 256.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
  int status = ::pclose(pipe);
  return status == 0 ? output : output + "(status " + std::to_string(status) + ")";
}

TEST(Manual, PageHasNoWarnings) {
  EXPECT_EQ(outputOf("groff -man -ww -z '" + kPage + "'"), "");
  EXPECT_EQ(outputOf("groff -man -ww -z -rW1 '" + kPage + "'"), "") << "as Windows has it";
  if (outputOf("command -v mandoc").empty()) GTEST_SKIP() << "mandoc is not installed";
  EXPECT_EQ(outputOf("mandoc -Tlint '" + kPage + "'"), "");
}

TEST(Manual, ErrorTableIsTheProgramsOwn) {
  std::map<int, std::string> page;
  std::istringstream lines(testing_support::readFile(kPage));
  // A line such as "\fB7\fR Some text" gives the number 7 and the message "Some text".
  const std::regex entry(R"(^\\fB([0-9]+)\\fR (.+)$)");
  bool inDiagnostics = false;
  for (std::string line; std::getline(lines, line);) {
    // Any other section heading turns collecting off again, so bold numbers elsewhere on the page
    // never enter the table.
    if (line.starts_with(".SH")) inDiagnostics = line == ".SH DIAGNOSTICS";
    std::smatch m;
    if (inDiagnostics && std::regex_match(line, m, entry)) page[std::stoi(m[1])] = m[2];
  }
  std::map<int, std::string> program;
  // Numbers with only the fallback text are left out. Comparing whole maps then catches an entry
  // missing from either side as well as a difference in wording.
  for (int number = 0; number < 256; ++number)
    if (textio::errorMessage(number) != "Unprintable error")
      program[number] = std::string(textio::errorMessage(number));
  EXPECT_EQ(page, program);
}

}  // namespace
