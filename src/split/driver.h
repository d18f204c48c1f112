// The run from the banner to "Program end".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "split/split_run.h"
#include "textio/run/session.h"

namespace split {

// Where a run's files are: the bound file's name, from where the user
// stands (as typed, ".PRG" added where DOS adds it), the name the list file
// gives it, and the folder the outputs go to, made when missing (empty: where
// the user stands).
struct RunPlace {
  std::string bound;
  std::string shown;
  std::string folder;
};
// Opens the bound file the name finds, then enters the outputs' folder and
// opens the preface and the list file, and heads the list: a name that finds
// nothing to read leaves every file and folder as it was.
void openRunFiles(SplitRun& run, const RunPlace& place);
// Opens an output the split writes, told to the watch first.
textio::TextFile& openOutput(SplitRun& run, const std::string& name, const textio::OpenAs& as);
// Every line of the bound file through the window, then the drain.
void copyBoundFile(SplitRun& run);

// The whole run. `answer`, when given, answers the prompt in place of the
// keyboard: taken whole, shown where the typing would be.
void splitBoundFile(textio::Session& session, const std::string* answer,
                    const SplitOptions& options = {});

// How a command of runs ended, besides its status: what the program says
// of it on standard error.
struct CommandEnd {
  std::string clash;                    // under --no-clobber: the file found there
  std::vector<std::string> sameFolder;  // two bound files, then the folder they would share
  std::string readBack, writer;         // a bound file, and the one whose run wrote it
  // An output of an earlier run that a later run met, and that earlier
  // run's bound file.
  std::string rewritten, rewriter;
  // A bound file given again by another name, left out, and its first name.
  struct SameFile {
    std::string again, first;
  };
  std::vector<SameFile> sameFile;
  std::string explanation;         // of each failed run, a line each (explain.h)
  std::vector<std::string> hints;  // of PROCEDURE lines with no block ahead, by run
};

// What the command line asks of the runs: the bound files given (none: the
// name is asked for), the options, and a failure of the process's start.
struct SplitRequest {
  const std::vector<std::string>& boundFiles;
  const SplitOptions& options;
  int startFailure = 0;
  CommandEnd* ended = nullptr;
};

// The exit status of a command refused before anything is made: two bound
// files that would share a folder, one an earlier one's split writes, one
// that a list could read only once.
constexpr int kRefusedStatus = 2;

// The exit status of a command that --no-clobber kept from replacing a file.
constexpr int kWouldReplaceStatus = 3;

// One whole run for each bound file given, or one that asks for the name;
// each starts where the program did. A failure ends its own run, and the
// next bound file is still split; the status is the first failure's. A
// signal ends the command. Several bound files each get a folder of their
// own: a file given twice is split once, and two that would share a folder
// end the command with kRefusedStatus before anything is made. No run opens
// a bound file of the command, or the file standard output or error is, for
// writing (error 55), nor an output an earlier run wrote (error 58); a
// bound file that an earlier run wrote is error 55. Under --no-clobber, a
// file found in an output's way ends the command with kWouldReplaceStatus,
// once everything its runs made is taken away again. The exit status, or
// `signal` set.
int splitEach(textio::FileSystem& files, textio::Terminal& terminal, textio::Signals& signals,
              const SplitRequest& request, int& signal);

}  // namespace split
