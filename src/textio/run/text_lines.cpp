// The line rules of a text file: how its bytes are read as lines and how
// lines are written, over its buffered blocks (text_blocks.h).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/run/session.h"
#include "textio/run/text_blocks.h"
#include "textio/run/text_bytes.h"
#include "textio/run/textfile.h"

namespace textio {

namespace {

constexpr char kCtrlZ = 0x1A;

constexpr bool isSpecial(char c) { return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ; }

// Sixteen bytes at a time: a vector of the compiler's own (SSE2 on x86-64,
// NEON on ARM, words elsewhere), with no header of any platform.
using Bytes16 = char __attribute__((vector_size(16)));

}  // namespace

const char* nextSpecial(const char* from, const char* to) {
  while (to - from >= 16) {
    Bytes16 bytes;
    std::memcpy(&bytes, from, 16);
    Bytes16 marks = (bytes == '\r') | (bytes == '\n') | (bytes == '\0') | (bytes == kCtrlZ);
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, 16);
    if ((halves[0] | halves[1]) == 0) {
      from += 16;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little)
      return from + (halves[0] != 0 ? std::countr_zero(halves[0]) / 8
                                    : 8 + std::countr_zero(halves[1]) / 8);
    break;
  }
  while (from != to && !isSpecial(*from)) ++from;
  return from;
}

namespace {

// The one contract of the line rules: the line at `at` is plain when it is
// whole in the buffer, ends in CR LF (or, under --lf, in LF alone), holds no
// other CR, LF, NUL or Ctrl-Z, and is no longer than the longest line. The
// end of its text, with the end's bytes in `endSize`; nullptr when the line
// needs the rules of readLine's careful path.
const char* plainLineEnd(const char* at, const char* end, bool lfEnds, std::size_t& endSize) {
  const char* stop = nextSpecial(at, end);
  if (stop == end || static_cast<std::size_t>(stop - at) > kLongestLine) return nullptr;
  if (lfEnds && *stop == '\n') {
    endSize = 1;
    return stop;
  }
  if (end - stop < 2 || stop[0] != '\r' || stop[1] != '\n') return nullptr;
  endSize = 2;
  return stop;
}

bool any(Bytes16 marks) {
  std::uint64_t halves[2];
  std::memcpy(halves, &marks, 16);
  return (halves[0] | halves[1]) != 0;
}

// The LFs a count of lanes holds: each lane counted up to 255.
std::uint64_t sum(Bytes16 counts) {
  unsigned char lanes[16];
  std::memcpy(lanes, &counts, 16);
  std::uint64_t total = 0;
  for (unsigned char lane : lanes) total += lane;
  return total;
}

// Where the line before the line start `at` starts, at or after `begin`;
// the bytes before `at` are plain lines.
const char* lineBefore(const char* at, const char* begin) {
  const char* from = at - 1;  // its LF
  while (from != begin && from[-1] != '\n') --from;
  return from;
}

// The lanes of sixteen bytes that break a stretch of plain lines: a CR that
// does not end a line with the LF after it, by default an LF with no CR
// ahead of it, a NUL, a Ctrl-Z, or a line that starts with `first`. Its LFs
// in `lf`.
template <bool kLfEnds>
Bytes16 breaksAt(const char* at, char first, Bytes16& lf) {
  Bytes16 bytes;
  Bytes16 next;  // each lane's next byte
  std::memcpy(&bytes, at, 16);
  std::memcpy(&next, at + 1, 16);
  Bytes16 cr = bytes == '\r';
  Bytes16 nextLf = next == '\n';
  lf = bytes == '\n';
  Bytes16 ends = kLfEnds ? (cr & ~nextLf) : (cr ^ nextLf);
  return ends | (bytes == '\0') | (bytes == kCtrlZ) | (lf & (next == first));
}

// From the line start `at`, whose line the caller has found plain and not
// starting with `first`, the plain lines that follow, 64 bytes at a time:
// up to the last line end ahead of the first 64 that may hold what no plain
// line holds, or a line that starts with `first`, or a stretch of 4032
// bytes with no LF (a line that may be too long). The careful rules take it
// from there. Adds the lines passed to `lines`.
template <bool kLfEnds>
const char* plainStretch(const char* at, const char* end, char first, std::uint64_t& lines) {
  // The line starting at `at` is for the caller; so is a default reading's
  // LF at `at`, which has no CR ahead of it.
  if (*at == first || (!kLfEnds && *at == '\n')) return at;
  constexpr int kGroups = 63;  // of four lanes' LFs each: so that a lane's count cannot wrap
  constexpr std::ptrdiff_t kGroup = 64;
  const char* lineStart = at;
  const char* from = at;
  while (end - from > kGroup) {
    Bytes16 counts = {};
    const char* segment = from;
    bool broken = false;
    for (int group = 0; group < kGroups && end - from > kGroup; ++group, from += kGroup) {
      Bytes16 lf0, lf1, lf2, lf3;
      Bytes16 breaks =
          breaksAt<kLfEnds>(from, first, lf0) | breaksAt<kLfEnds>(from + 16, first, lf1) |
          breaksAt<kLfEnds>(from + 32, first, lf2) | breaksAt<kLfEnds>(from + 48, first, lf3);
      if (any(breaks)) {
        broken = true;
        break;
      }
      counts -= (lf0 + lf1) + (lf2 + lf3);  // a true lane is -1
    }
    std::uint64_t found = sum(counts);
    if (found != 0) {
      lines += found;
      lineStart = from;
      while (lineStart[-1] != '\n') --lineStart;
    }
    if (broken || found == 0 || from - segment < kGroup * kGroups) break;
  }
  return lineStart;
}

bool startsWith(const char* at, const char* end, std::string_view text) {
  return *at == text.front() && static_cast<std::size_t>(end - at) >= text.size() &&
         std::memcmp(at, text.data(), text.size()) == 0;
}

void appendToLine(std::string& line, const char* bytes, std::size_t n) {
  if (line.size() + n > kLongestLine) fail(kIllegalFunctionCall, at::kLineTooLong);
  line.append(bytes, n);
}

// A failure of reading names the file read.
template <typename Step>
auto naming(TextFile& file, Step step) {
  try {
    return step();
  } catch (const Failure&) {
    file.session->files.tried = FileTable::Tried{file.name, file.tag};
    throw;
  }
}

// The Ctrl-Z at the buffer's start ends the text, and stays unread.
void endAtCtrlZ(TextFile& file) {
  file.textEnded = true;
  ReadingFacts& facts = file.facts;
  facts.ctrlZ = file.before + file.start + 1;
  if (!facts.exact) facts.length = file.before + file.end;
}

bool endReached(TextFile& file) {
  if (!fill(file)) return true;
  if (file.buffer[file.start] != kCtrlZ) return false;
  endAtCtrlZ(file);
  return true;
}

// Under --lf the end the line had; by default every line is written with
// CR LF.
void readNextLine(TextFile& file, std::string& line) {
  bool bytesWaiting = file.start < file.end && file.buffer[file.start] != kCtrlZ;
  if (!bytesWaiting && endReached(file)) fail(kInputPastEnd, at::kReadPastEnd);
  file.ended = LineEnd::kCrLf;
  const char* from = file.buffer.get() + file.start;
  std::size_t endSize = 0;
  if (const char* text = plainLineEnd(from, file.buffer.get() + file.end, file.lfEnds, endSize)) {
    line.assign(from, text);
    file.start += line.size() + endSize;
    if (endSize == 1) file.ended = LineEnd::kLf;
    file.facts.crLf = file.facts.crLf || endSize == 2;
    return;
  }
  line.clear();
  bool afterLineFeed = false;  // by default a CR right after a line feed of the line is ordinary
  while (fill(file)) {
    const char* from = file.buffer.get() + file.start;
    const char* to = nextSpecial(from, file.buffer.get() + file.end);
    if (to != from) {
      appendToLine(line, from, static_cast<std::size_t>(to - from));
      afterLineFeed = false;
      file.start += static_cast<std::size_t>(to - from);
    }
    if (file.start == file.end) continue;
    char c = file.buffer[file.start];
    if (c == kCtrlZ) {
      endAtCtrlZ(file);
      break;
    }
    ++file.start;
    if (c == '\r' && !afterLineFeed) {
      if (fill(file) && file.buffer[file.start] == '\n') {
        ++file.start;
        file.facts.crLf = true;
      } else if (file.lfEnds) {
        file.ended = LineEnd::kCr;
      }
      return;
    }
    if (c == '\0') continue;
    if (c == '\n' && file.lfEnds) {
      file.ended = LineEnd::kLf;
      return;
    }
    appendToLine(line, &c, 1);
    afterLineFeed = c == '\n';
    file.facts.loneLf = file.facts.loneLf || afterLineFeed;
  }
  if (file.lfEnds) file.ended = LineEnd::kNone;  // the last line, or the one a Ctrl-Z cut
}

}  // namespace

bool atEnd(TextFile& file) {
  return naming(file, [&] { return endReached(file); });
}

void readLine(TextFile& file, std::string& line) {
  ++file.lines;
  naming(file, [&] { readNextLine(file, line); });
}

std::string_view bytesOf(LineEnd end) {
  switch (end) {
    case LineEnd::kCrLf: return "\r\n";
    case LineEnd::kLf: return "\n";
    case LineEnd::kCr: return "\r";
    case LineEnd::kNone: return {};
  }
  return {};
}

std::string_view takePlainLines(TextFile& file, std::string_view stop, int keep,
                                std::uint64_t& count) {
  count = 0;
  const char* begin = file.buffer.get() + file.start;
  const char* end = file.buffer.get() + file.end;
  std::uint64_t lines = 0;
  const char* at = begin;
  while (at < end && !startsWith(at, end, stop)) {
    std::size_t endSize = 0;
    const char* text = plainLineEnd(at, end, file.lfEnds, endSize);
    if (text == nullptr) break;
    at = text + endSize;
    ++lines;
    if (at < end)
      at = file.lfEnds ? plainStretch<true>(at, end, stop.front(), lines)
                       : plainStretch<false>(at, end, stop.front(), lines);
  }
  if (keep < 0 || lines <= static_cast<std::uint64_t>(keep)) return {};
  const char* kept = at;
  for (int line = 0; line < keep; ++line) kept = lineBefore(kept, begin);
  auto taken = static_cast<std::size_t>(kept - begin);
  count = lines - static_cast<std::uint64_t>(keep);
  file.start += taken;
  file.lines += count;
  file.facts.crLf = file.facts.crLf || !file.lfEnds;
  return {begin, taken};
}

bool writesLargeBlocks(const TextFile& file) {
  return file.direction == Direction::kWriting && file.capacity == kLargeBlock;
}

void writeLines(TextFile& file, std::string_view lines) { writeBytes(file, lines); }

void writeLine(TextFile& file, std::string_view text, LineEnd end) {
  std::string_view ending = bytesOf(end);
  if (!file.utf8Text && text.size() + ending.size() <= file.capacity - file.end) {
    char* into = file.buffer.get() + file.end;  // the usual line: one copy into the buffer
    std::memcpy(into, text.data(), text.size());
    if (!ending.empty()) std::memcpy(into + text.size(), ending.data(), ending.size());
    file.end += text.size() + ending.size();
    return;
  }
  writeBytes(file, text);
  writeBytes(file, ending);
}

void writeLine(TextFile& file, std::initializer_list<std::string_view> texts) {
  if (!file.utf8Text && texts.size() == 1 &&
      texts.begin()->size() + 2 <= file.capacity - file.end) {
    char* into = file.buffer.get() + file.end;  // the usual line: one copy into the buffer
    std::memcpy(into, texts.begin()->data(), texts.begin()->size());
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes, no string
    std::memcpy(into + texts.begin()->size(), "\r\n", 2);
    file.end += texts.begin()->size() + 2;
    return;
  }
  for (std::string_view text : texts) writeBytes(file, text);
  writeBytes(file, "\r\n");
}

}  // namespace textio
