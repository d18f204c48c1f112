// The layout the split reads, as the bind writes it: a source's separator
// block and PROCEDURE line, the name the split gives the source back under,
// and what in a source's bytes the split could not give back whole. No I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/rules/dos_names.h"
#include "textio/run/textfile.h"

namespace split {

// The line end of the lines the bind adds, and of the one it adds after a
// last line with none; under --lf each source's own (SourceScan).
constexpr std::string_view kCrLf = "\r\n";

// A source's name without its folder.
std::string_view fileNameOf(std::string_view name, textio::NameRules rules);
// The name of its PROCEDURE line: the file name without its last extension.
std::string_view procedureNameOf(std::string_view fileName);
// Whether the file is the preface, which goes ahead of every block.
bool isPrefaceName(std::string_view fileName);
// Whether the file is the list a split writes, whose names are bound instead.
bool isListName(std::string_view fileName);

// The block and PROCEDURE line ahead of the source named `fileName`: two
// empty lines, 60 asterisks, "*    NAME.PRG", 60 asterisks, an empty line,
// "PROCEDURE NAME". `byteAhead` is the bound file's byte before it: after a
// line ended by a CR alone, a first empty line ended by an LF alone would
// make that CR a CR LF, so that one ends in CR LF.
void appendBlock(std::string& into, std::string_view fileName, std::string_view lineEnd = kCrLf,
                 char byteAhead = '\n');
// The lines of a block, counted as the split reads them.
constexpr std::uint64_t kBlockLines = 7;

// The name the split with --original-names gives the source back under: the
// heading's name when it is one plain file name, else the procedure's. Empty
// when the heading line could not hold the name (a line end, a NUL or a
// Ctrl-Z in it) or the procedure would have no name.
std::string nameComingBack(std::string_view fileName, textio::NameRules rules);

// What in a source the split could not give back whole.
enum class Flaw {
  kNone,
  kNul,           // the split drops it
  kCtrlZ,         // ahead of the last byte: the split reads nothing after it
  kLongLine,      // of 32,767 bytes or more: the split stops with error 5
  // By default only: under --lf the split gives both back as they are.
  kLoneCr,        // a CR that ends a line with no LF after it: the split writes CR LF
  kLastLineFeed,  // the last line ends in an LF alone, which no CR LF after it can end
  kOwnBlock,      // a whole block and PROCEDURE line: the split starts a file there
};
// Why, in a few words for the line that names it.
std::string_view flawWords(Flaw flaw);

// A source's bytes read as the split reads them, block by block: its lines,
// the first flaw (nothing is looked at after it), and what the bind does to
// its end. `atBoundStart`: the source opens the bound file (the preface),
// where a block cut short by the file's start is a whole one.
class SourceScan {
 public:
  // `lfEnds`: read as the split under --lf reads, where an LF alone and a
  // CR alone end a line too, and each line comes back with its own end.
  explicit SourceScan(bool atBoundStart = false, bool lfEnds = false)
      : atBoundStart(atBoundStart), lfEnds(lfEnds) {}
  void feed(std::string_view bytes);
  void finish();

  Flaw flaw = Flaw::kNone;
  std::uint64_t flawByte = 0;  // from 0
  std::uint64_t flawLine = 0;  // from 1
  std::uint64_t bytes = 0;     // seen
  std::uint64_t lines = 0;     // as the split reads them
  bool lineEndAdded = false;   // the last line had none: the bind adds one
  bool ctrlZLast = false;      // a single Ctrl-Z as the last byte, which the bind leaves out
  // The bytes the bind copies.
  std::uint64_t keptBytes() const { return bytes - (ctrlZLast ? 1 : 0); }
  // The end the bind adds after a last line with none: by default CR LF,
  // under --lf the source's own last line end (CR LF when it has none).
  std::string_view addedEnd() const;
  // The end of the lines the bind adds ahead of the source: CR LF, or under
  // --lf the end of its first line as bound.
  std::string_view blockEnd() const;
  // The last byte the bind writes of the source; `ahead` when it writes none.
  char lastByte(char ahead) const;

 private:
  void flawAt(Flaw kind, std::uint64_t at);
  void byte(char c);
  void endLine();
  bool ownBlockEnds() const;

  void lineEnded(textio::LineEnd end);

  bool atBoundStart;
  bool lfEnds;
  textio::LineEnd firstEnd = textio::LineEnd::kNone, lastEnd = textio::LineEnd::kNone;
  bool pendingCr = false;     // a line ended by a CR: an LF must follow
  bool pendingCtrlZ = false;  // a Ctrl-Z: fine only as the last byte
  std::uint64_t ctrlZAt = 0;
  // The line being read.
  std::uint64_t lineStart = 0, lineLength = 0;
  bool inLine = false, afterLineFeed = false;
  bool allStars = true, headingSoFar = true, procedureSoFar = true;
  // The last six lines' classes (empty, star row, heading), newest at
  // lines % 6 - 1.
  std::uint8_t classes[6] = {};
};

}  // namespace split
