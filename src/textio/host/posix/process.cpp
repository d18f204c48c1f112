// The process on POSIX: the shell gives the arguments as they are, patterns
// expanded, and the terminal is never the program's alone.
#include "textio/host/process.h"

#include <string>
#include <string_view>
#include <vector>

namespace textio {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return {argv + 1, argv + argc};
}

bool patternMatchedNothing(std::string&) { return false; }

bool asksForHelp(std::string_view argument) { return argument == "--help"; }

bool isSystemOption(std::string_view) { return false; }

std::string_view manualPointer() { return "The manual: man quillmar\n"; }

bool consoleOfItsOwn() { return false; }

void awaitKeyInOwnConsole() {}

}  // namespace textio
