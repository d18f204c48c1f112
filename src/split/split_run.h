// The state of one run, from the prompt to "Program end".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "split/line_window.h"
#include "textio/rules/errors.h"
#include "textio/run/session.h"
#include "textio/run/textfile.h"

namespace split {

// The files of a run, by their part in it: each open's tag (textio::OpenAs),
// and what the explanation of a failure calls the file of its step.
enum FileKind : int { kNoFile = 0, kBoundFile, kOutputFolder, kPreface, kListFile, kProcedureFile };

// How the split opens each of them: the bound file from anywhere, the
// outputs beneath the working folder; the list file in small blocks (it is
// watched); the names out of the bound file used unchecked first, since the
// bound file is open by then and the open itself meets it.
constexpr textio::OpenAs kOpenBoundFile{textio::Reach::kAnywhere, false, true, kBoundFile};
constexpr textio::OpenAs kOpenPreface{textio::Reach::kBeneathWorkingFolder, false, true, kPreface};
constexpr textio::OpenAs kOpenListFile{textio::Reach::kBeneathWorkingFolder, true, true, kListFile};
constexpr textio::OpenAs kOpenProcedureFile{textio::Reach::kBeneathWorkingFolder, false, false,
                                            kProcedureFile};

// Where a run failed, as the line that explains the failure names it
// (explain.h).
struct FailurePlace {
  std::string boundFile;   // as opened; empty before the name found one
  std::uint64_t line = 0;  // of the bound file: the last begun, 0 before the first
  std::string file;        // of the failing step, when it was a file's (kind not kNoFile)
  FileKind kind = kNoFile;
  textio::Met met;  // what the open met, where the explanation says it
};

// What a run did with the bound file's lines: each line read was written to
// an output or left out, as a separator block's or a PROCEDURE line.
struct RunAccount {
  std::string boundFile;             // as opened; empty when none was
  std::uint64_t linesRead = 0;       // begun, the last perhaps cut short by a failure
  std::uint64_t linesLeftOut = 0;    // of separator blocks, and PROCEDURE lines
  std::uint64_t linesWritten = 0;    // to the preface and the procedure files
  std::uint64_t unblocked = 0;       // PROCEDURE lines with no whole separator block ahead
  std::uint64_t firstUnblocked = 0;  // the line of the first of them
  // Hints, one for each heading's name that -o could not give (the system
  // refuses it), and the procedure's name the file kept instead.
  std::vector<std::string> fallbacks;
  std::uint64_t procedures = 0;  // lines that start with "PROCEDURE "
  bool readToEnd = false;        // the split took every line there was to read
  textio::ReadingFacts reading;  // what the bound file's reading met
};

// Who follows a split as it goes, for a list of what it does (listing.h).
class SplitWatch {
 public:
  virtual ~SplitWatch() = default;
  // Before the output is opened: the split may yet refuse it. The list
  // file's kind tells it from the files of the bound file's lines; `written`
  // is the bound file's lines written to outputs before it.
  virtual void outputAsked(const std::string& name, FileKind kind, std::uint64_t written) = 0;
  // A run of one bound file ended: its status, its failure when it failed,
  // and its account of the lines.
  virtual void runEnded(int status, const textio::Failure& failure, const RunAccount& account) = 0;
};

// What the command line may change in the split; without options, the
// split is the one of the original program.
struct SplitOptions {
  // Only a complete separator block (or one the bound file's start cuts
  // short) starts a file; any other procedure line is an ordinary line.
  bool wholeSources = false;
  // The outputs go here, made when missing; the bound file is found where
  // the user stands. Empty: the working folder (or a drop's folder).
  std::string directory;
  // Each bound file into a folder of its own named after it, as a dropped
  // file is: beside it, or inside `directory`. --each asks for it; several
  // given at once get it (splitEach sets it).
  bool ownFolders = false;
  // No file that was there is opened for writing: each output is made new
  // (or is one this run wrote), and a clash takes back all the command made.
  bool noClobber = false;
  // Each procedure file named by its block's heading, where that is one
  // plain file name (boundary.h: headingName); else by the procedure.
  bool originalNames = false;
  // Names from the bound file opened with each byte of 80h and above as the
  // UTF-8 of its character in code page 437 (POSIX; Windows names go
  // through code page 437 already). The screen and the list file keep the
  // bytes.
  bool utf8Names = false;
  // LF alone ends a line too, and every line is written with the end it
  // had (textfile.h: LineEnd); NUL and Ctrl-Z keep their meaning, and the
  // list file its CR LF.
  bool lfEnds = false;
  // The preface's and the procedure files' bytes of 80h and above written
  // as the UTF-8 of their characters in code page 437; the list file and
  // the names keep their bytes.
  bool utf8Text = false;
  SplitWatch* watch = nullptr;
  FailurePlace* failedAt = nullptr;  // set when the run fails
  RunAccount* account = nullptr;     // set when the run ends, whichever way
};

struct SplitRun {
  SplitRun(textio::Session& session, const SplitOptions& options)
      : session(session), options(options) {}
  textio::Session& session;
  const SplitOptions& options;
  std::string boundName;
  std::string outputName;
  std::string listName;
  textio::TextFile* boundFile = nullptr;
  textio::TextFile* outputFile = nullptr;  // swapped at each procedure; none after a failed switch
  textio::TextFile* listFile = nullptr;
  LineWindow window;
  RunAccount account;
  int linesRead = 0;  // of the bound file, counted up to kSlots: enough to tell its start
  std::uint64_t linesPassed = 0;  // written past the window, which counts its own
};

}  // namespace split
