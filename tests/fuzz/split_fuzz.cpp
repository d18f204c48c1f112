// Fuzzes the split over arbitrary bound-file bytes on the in-memory host and
// checks what must hold of any run: every output file is empty or ends in
// CR LF, and read in list order the files hold the bound file's lines in
// order, with only procedure lines and separator lines left out, and never a
// whole separator block. The list of what a split would do must agree
// with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_host/memory_host.h"
#include "split/driver.h"
#include "split/split_run.h"
#include "support/listing_check.h"
#include "textio/rules/errors.h"
#include "textio/run/textfile.h"

namespace {

constexpr int kBlockLines = 6;
using Files = std::map<std::string, std::string>;

struct Segment {
  std::string name;  // "PREFACE", then each procedure's name
  std::vector<std::string> lines;
};

const Files* files = nullptr;  // the run's, as it left them

std::string readAll(const std::string& name) {
  auto found = files->find(name);
  return found == files->end() ? std::string() : found->second;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}

// The lines of a text as the line rules read them: the text ends at the first
// Ctrl-Z; CR, or CR LF, ends a line, except a CR right after a line feed of
// the line; NUL bytes are dropped, though a line of them alone is a line.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  bool started = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    started = true;
    if (c == '\r' && !(!line.empty() && line.back() == '\n')) {
      lines.push_back(line);
      line.clear();
      started = false;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c != '\0') {
      line += c;
    }
  }
  if (started) lines.push_back(line);
  return lines;
}

// The separator block, oldest line first: two empty lines, 60 asterisks, a
// heading that starts with an asterisk and four blanks, 60 asterisks, an
// empty line.
bool fitsPosition(int position, const std::string& line) {
  const std::string stars(60, '*');
  switch (position) {
    case 3:
    case 5: return line == stars;
    case 4: return line.compare(0, 5, "*    ") == 0;
    default: return line.empty();
  }
}

// The bound file's lines, cut at every procedure line.
std::vector<Segment> segmentsOf(const std::string& bytes) {
  std::vector<Segment> segments{{"PREFACE", {}}};
  for (const std::string& line : linesOf(bytes)) {
    if (line.compare(0, 10, "PROCEDURE ") == 0)
      segments.push_back({line.substr(10), {}});
    else
      segments.back().lines.push_back(line);
  }
  return segments;
}

std::string joined(const std::vector<std::string>& lines, std::size_t count) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += lines[i] + "\r\n";
  return bytes;
}

bool isSeparatorLine(const std::string& line) {
  for (int position = 1; position <= kBlockLines; ++position)
    if (fitsPosition(position, line)) return true;
  return false;
}

bool endsInWholeBlock(const std::vector<std::string>& lines) {
  if (lines.size() < kBlockLines) return false;
  for (int position = 1; position <= kBlockLines; ++position)
    if (!fitsPosition(position, lines[lines.size() - kBlockLines + position - 1])) return false;
  return true;
}

// A segment's file holds its lines but for a tail of separator lines, which a
// procedure line after it takes away; a whole block is always taken away.
void checkSegmentFile(const Segment& segment, bool procedureFollows) {
  std::string bytes = readAll(segment.name);
  const auto& lines = segment.lines;
  std::size_t kept = lines.size();
  while (joined(lines, kept) != bytes) {
    require(procedureFollows && kept > 0 && lines.size() - kept < kBlockLines,
            "lines lost or changed");
    --kept;
    require(isSeparatorLine(lines[kept]), "a line other than a separator line left out");
  }
  if (procedureFollows && endsInWholeBlock(lines))
    require(kept == lines.size() - kBlockLines, "a whole separator block reached a file");
}

// The list file of a run that started a file for each segment after the preface.
std::string listOf(const std::vector<Segment>& segments) {
  std::string list =
      "********  QUILLMAR FILE LIST  ********\r\nUnbinding Ornavel file: BOUND.PRG\r\n"
      "\r\nPreface file: PREFACE\r\n";
  for (std::size_t i = 1; i < segments.size(); ++i)
    list += "Procedure file: " + segments[i].name + "\r\n";
  return list;
}

void checkRun(const std::string& bound, bool failed) {
  for (const auto& [name, bytes] : *files) {
    if (name == "BOUND.PRG") continue;
    require(bytes.empty() || bytes.ends_with("\r\n"), "a file that does not end in CR LF");
  }
  if (failed) return;
  std::vector<Segment> segments = segmentsOf(bound);
  std::set<std::string> names{"BOUND.PRG", "QUILLMAR.LST"};
  require(readAll("QUILLMAR.LST") == listOf(segments), "the list file");
  for (const Segment& segment : segments)  // a repeated file holds more than one segment
    if (!names.insert(segment.name).second || segment.name.find('/') != std::string::npos) return;
  for (std::size_t i = 0; i < segments.size(); ++i)
    checkSegmentFile(segments[i], i + 1 < segments.size());
}

// The segments of whole sources: a procedure line starts one only after a
// whole block, or after as much of one as follows the bound file's start;
// the block reaches no file, and any other procedure line is an ordinary line.
std::vector<Segment> wholeSegmentsOf(const std::string& bytes) {
  std::vector<Segment> segments{{"PREFACE", {}}};
  for (const std::string& line : linesOf(bytes)) {
    auto& lines = segments.back().lines;
    bool atStart = segments.size() == 1 && lines.size() < kBlockLines;
    bool fits = endsInWholeBlock(lines);
    if (atStart) {
      fits = true;
      for (std::size_t i = 0; i < lines.size(); ++i)
        fits = fits && fitsPosition(static_cast<int>(kBlockLines - lines.size() + i + 1), lines[i]);
    }
    if (line.compare(0, 10, "PROCEDURE ") != 0 || !fits) {
      lines.push_back(line);
      continue;
    }
    lines.resize(atStart ? 0 : lines.size() - kBlockLines);
    segments.push_back({line.substr(10), {}});
  }
  return segments;
}

void checkWholeSources(const std::string& bound) {
  std::vector<Segment> segments = wholeSegmentsOf(bound);
  require(readAll("QUILLMAR.LST") == listOf(segments), "whole sources: the list file");
  std::set<std::string> names{"BOUND.PRG", "QUILLMAR.LST"};
  for (const Segment& segment : segments)
    if (!names.insert(segment.name).second || segment.name.find('/') != std::string::npos) return;
  for (const Segment& segment : segments)
    require(readAll(segment.name) == joined(segment.lines, segment.lines.size()),
            "whole sources: a file is not its segment's lines");
}

}  // namespace

namespace {

// One split on the in-memory host, the bound file read `readLimit` bytes at a
// time; false when it failed.
bool splitInMemory(fake::MemoryFiles& memory, const split::SplitOptions& options = {}) {
  fake::ScriptedTerminal terminal;
  textio::Session session{memory, terminal, terminal.signals, {}, {}};
  split::SplitRun run(session, options);
  try {
    split::openRunFiles(run, {"BOUND.PRG", "BOUND.PRG", {}});
    split::copyBoundFile(run);
    textio::closeAll(session);
    return true;
  } catch (const textio::Failure&) {
    textio::closeAllReporting(session, [](textio::Session&, const textio::Failure&) {});
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bound(reinterpret_cast<const char*>(data), size);
  fake::MemoryFiles memory;
  memory.files["BOUND.PRG"] = bound;
  bool failed = !splitInMemory(memory);
  files = &memory.files;
  require(readAll("BOUND.PRG") == bound, "the bound file changed");
  require(memory.openHandles() == 0, "a file left open");
  checkRun(bound, failed);
  // However the reads cut the bound file, the files are the same bytes.
  fake::MemoryFiles inPieces;
  inPieces.files["BOUND.PRG"] = bound;
  inPieces.readLimit = 1 + size % 61;
  bool piecesFailed = !splitInMemory(inPieces);
  require(piecesFailed == failed && inPieces.files == memory.files, "reads in pieces differ");
  // For whole sources, every line comes back but the whole blocks and their
  // procedure lines.
  fake::MemoryFiles whole;
  whole.files["BOUND.PRG"] = bound;
  if (splitInMemory(whole, {true, ""})) {
    files = &whole.files;
    checkWholeSources(bound);
  }
  // The list of what the split would do says what it does, and writes nothing.
  split::SplitOptions asked;
  asked.wholeSources = size % 2 == 1;
  asked.lfEnds = size % 4 >= 2;
  // Under --lf the NULs' dropping can leave lines that a file's bytes cannot
  // tell: a CR and an LF that NULs part are two line ends, written back as one
  // CR LF, and a last line of NULs alone is written as nothing. So the list
  // is checked on the bound file without its NULs there.
  std::string listedBound = bound;
  if (asked.lfEnds) std::erase(listedBound, '\0');
  fake::MemoryFiles listed;
  listed.files["BOUND.PRG"] = listedBound;
  listed.files["B"] = "there before\r\n";
  std::string disagreement = testing_support::listingDisagreement(listed, {"BOUND.PRG"}, asked);
  require(disagreement.empty(), ("the list: " + disagreement).c_str());
  return 0;
}
