// Runs the built program in a scratch folder with redirected standard streams.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace testing_support {

struct RunResult {
  int status = -1;
  std::string out;                           // standard output, byte for byte
  std::string err;                           // standard error, unless it went to `out`
  std::map<std::string, std::string> files;  // every file left in the folder
};

struct RunOptions {
  std::vector<std::string> wrapper;        // a command that runs the program, such as setpriv
  std::string program;                     // a copy of the program under test to run instead
  std::string output;                      // where standard output goes instead of a file
  bool closedPipe = false;                 // standard output a pipe with no reader
  bool closedInput = false;                // standard input closed
  bool closedOutput = false;               // standard output closed
  std::map<std::string, std::string> env;  // set for the program's run
  std::vector<std::string> arguments;      // given to the program
  bool errorsToo = false;                  // standard error goes to `out` as well
  int timeoutSeconds = 120;                // a run still going then fails the test
};

// Options that preload the fault library with these settings (FAULT_CALL and
// the rest, as support/fault_inject.cpp describes them).
RunOptions withFaults(const std::map<std::string, std::string>& settings);
// Whether faults can be preloaded: not under a sanitizer's own allocator.
bool faultsCanBePreloaded();

// `typed` is standard input; `inputs` are files placed in the folder first
// (the folder is `dir`/work, which a test may also fill itself).
RunResult runBinary(const ScratchDir& dir, const std::string& typed,
                    const std::map<std::string, std::string>& inputs,
                    const RunOptions& options = {});

// The command that runs the program under test, and whether it is the
// Windows build.
const std::vector<std::string>& programCommand();
bool testingWindowsProgram();
// The program under test confines names by the kernel's openat2: the Linux
// build, not the POSIX one, which walks the name and follows no link.
bool testingOpenat2();
// The program under test knows a file by its birth as well as its index: the
// Linux build (statx), not the POSIX one, which has no birth to ask for.
bool testingBirths();

// What standard output holds up to the typed name's line end.
std::string screenHead(const std::string& typedEcho);
// The list file of a run over TEST.PRG that opened these procedure files.
std::string listFile(const std::vector<std::string>& procedures = {});
// The report line of a failure with that message, as it ends the output.
bool endsWithReport(const std::string& out, const std::string& message);

}  // namespace testing_support
