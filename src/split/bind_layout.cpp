#include "split/bind_layout.h"

#include "split/boundary.h"
#include "textio/run/text_bytes.h"
#include "textio/run/textfile.h"

namespace split {

namespace {

constexpr std::string_view kHeadingStart = "*    ";
constexpr std::size_t kStarRow = 60;
constexpr char kCtrlZ = 0x1A;
constexpr std::uint8_t kEmpty = 1, kStars = 2, kHeading = 4;

// The class a separator line at `position` (1 the oldest, 6 the nearest)
// needs, as the split's test (boundary.h: fitsSeparator) reads it.
constexpr std::uint8_t neededAt(int position) {
  return position == 3 || position == 5 ? kStars : position == 4 ? kHeading : kEmpty;
}

}  // namespace

std::string_view fileNameOf(std::string_view name, textio::NameRules rules) {
  std::size_t slash = name.find_last_of(textio::folderSeparators(rules));
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view procedureNameOf(std::string_view fileName) {
  std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

bool isPrefaceName(std::string_view fileName) { return textio::inCapitals(fileName) == "PREFACE"; }

bool isListName(std::string_view fileName) {
  return textio::inCapitals(fileName) == "QUILLMAR.LST";
}

void appendBlock(std::string& into, std::string_view fileName, std::string_view lineEnd,
                 char byteAhead) {
  const std::string stars(kStarRow, '*');
  into.append(byteAhead == '\r' && lineEnd == "\n" ? kCrLf : lineEnd)
      .append(lineEnd)
      .append(stars)
      .append(lineEnd);
  into.append(kHeadingStart).append(fileName).append(lineEnd);
  into.append(stars).append(lineEnd).append(lineEnd);
  into.append(kProcedureKeyword).append(procedureNameOf(fileName)).append(lineEnd);
}

std::string nameComingBack(std::string_view fileName, textio::NameRules rules) {
  if (fileName.find_first_of(std::string_view("\r\n\x1A\0", 4)) != std::string_view::npos)
    return {};
  std::string heading = std::string(kHeadingStart).append(fileName);
  std::string named = headingName(heading, rules);
  return named.empty() ? std::string(procedureNameOf(fileName)) : named;
}

std::string_view flawWords(Flaw flaw) {
  switch (flaw) {
    case Flaw::kNone: return "";
    case Flaw::kNul: return "a NUL, which the split drops";
    case Flaw::kCtrlZ: return "a Ctrl-Z ahead of the end, after which the split reads nothing";
    case Flaw::kLongLine: return "a line of 32,767 bytes or more, which the split cannot read";
    case Flaw::kLoneCr: return "a CR with no LF after it, which the split gives back as CR LF";
    case Flaw::kLastLineFeed:
      return "a last line that ends in an LF alone, which the split reads on into the next "
             "block";
    case Flaw::kOwnBlock:
      return "a separator block and PROCEDURE line of its own, where the split starts a file";
  }
  return "";
}

void SourceScan::flawAt(Flaw kind, std::uint64_t at) {
  flaw = kind;
  flawByte = at;
  flawLine = lines + 1;
}

// A PROCEDURE line just ended: whether the lines ahead of it in the source
// are a whole block, as the split's test of one reads them (at the bound
// file's start, as many lines of it as there are).
bool SourceScan::ownBlockEnds() const {
  std::uint64_t ahead = lines - 1;
  if (ahead < 6 && !atBoundStart) return false;
  std::uint64_t checked = ahead < 6 ? ahead : 6;
  for (std::uint64_t back = 1; back <= checked; ++back) {
    std::uint8_t has = classes[(lines - 1 - back) % 6];
    if ((has & neededAt(static_cast<int>(7 - back))) == 0) return false;
  }
  return true;
}

void SourceScan::endLine() {
  ++lines;
  std::uint8_t has = 0;
  if (lineLength == 0) has |= kEmpty;
  if (allStars && lineLength == kStarRow) has |= kStars;
  if (headingSoFar && lineLength >= kHeadingStart.size()) has |= kHeading;
  bool procedure = procedureSoFar && lineLength >= kProcedureKeyword.size();
  if (procedure && ownBlockEnds()) {
    --lines;
    flawAt(Flaw::kOwnBlock, lineStart);
    return;
  }
  classes[(lines - 1) % 6] = has;
  inLine = false;
  lineLength = 0;
  afterLineFeed = false;
  allStars = headingSoFar = procedureSoFar = true;
}

void SourceScan::lineEnded(textio::LineEnd end) {
  if (firstEnd == textio::LineEnd::kNone) firstEnd = end;
  lastEnd = end;
}

std::string_view SourceScan::addedEnd() const {
  return lfEnds && lastEnd != textio::LineEnd::kNone ? textio::bytesOf(lastEnd) : kCrLf;
}

std::string_view SourceScan::blockEnd() const {
  return lfEnds && firstEnd != textio::LineEnd::kNone ? textio::bytesOf(firstEnd) : kCrLf;
}

char SourceScan::lastByte(char ahead) const {
  if (lineEndAdded) return addedEnd().back();
  if (keptBytes() == 0) return ahead;
  return lastEnd == textio::LineEnd::kCr ? '\r' : '\n';
}

// The rules of the split's reader (text_lines.cpp), byte by byte: a CR ends
// the line unless it follows an LF of the line, and takes the LF after it;
// under --lf an LF ends the line too, and a CR alone is an end of its own.
void SourceScan::byte(char c) {
  std::uint64_t at = bytes++;
  if (pendingCtrlZ) return flawAt(Flaw::kCtrlZ, ctrlZAt);
  if (pendingCr) {
    pendingCr = false;
    if (c == '\n') return lineEnded(textio::LineEnd::kCrLf);
    if (!lfEnds) {
      flawAt(Flaw::kLoneCr, at - 1);
      flawLine = lines;  // the CR ended its line
      return;
    }
    lineEnded(textio::LineEnd::kCr);
  }
  if (c == '\0') return flawAt(Flaw::kNul, at);
  if (c == kCtrlZ) {
    pendingCtrlZ = true;
    ctrlZAt = at;
    return;
  }
  if (!inLine) {
    inLine = true;
    lineStart = at;
  }
  if (c == '\r' && !afterLineFeed) {
    endLine();
    pendingCr = flaw == Flaw::kNone;
    return;
  }
  if (c == '\n' && lfEnds) {
    endLine();
    return lineEnded(textio::LineEnd::kLf);
  }
  if (lineLength < kProcedureKeyword.size() && c != kProcedureKeyword[lineLength])
    procedureSoFar = false;
  if (lineLength < kHeadingStart.size() && c != kHeadingStart[lineLength]) headingSoFar = false;
  if (c != '*') allStars = false;
  if (++lineLength > textio::kLongestLine) return flawAt(Flaw::kLongLine, lineStart);
  afterLineFeed = c == '\n';
}

// Past a line's first bytes, which decide its class, a run of bytes that
// are no CR, LF, NUL or Ctrl-Z only makes the line longer.
void SourceScan::feed(std::string_view bytesRead) {
  const char* at = bytesRead.data();
  const char* end = at + bytesRead.size();
  while (at != end && flaw == Flaw::kNone) {
    bool classKnown =
        lineLength >= kProcedureKeyword.size() && (!allStars || lineLength > kStarRow);
    if (inLine && classKnown && !pendingCr && !pendingCtrlZ) {
      const char* special = textio::nextSpecial(at, end);
      if (special != at) {
        auto run = static_cast<std::uint64_t>(special - at);
        bytes += run;
        lineLength += run;
        afterLineFeed = false;
        if (lineLength > textio::kLongestLine) flawAt(Flaw::kLongLine, lineStart);
        at = special;
        continue;
      }
    }
    byte(*at++);
  }
}

void SourceScan::finish() {
  if (flaw != Flaw::kNone) return;
  if (pendingCr && lfEnds) {
    pendingCr = false;
    lineEnded(textio::LineEnd::kCr);
  }
  if (pendingCr) {
    flawAt(Flaw::kLoneCr, bytes - 1);
    flawLine = lines;
    return;
  }
  ctrlZLast = pendingCtrlZ;
  if (!inLine) return;
  if (afterLineFeed) return flawAt(Flaw::kLastLineFeed, bytes - (ctrlZLast ? 2 : 1));
  endLine();
  lineEndAdded = flaw == Flaw::kNone;
}

}  // namespace split
