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
// whole in the buffer, ends in CR LF, holds no other CR, LF, NUL or Ctrl-Z,
// and is no longer than the longest line. Its CR, or nullptr when the line
// needs the rules of readLine's careful path.
const char* plainLineEnd(const char* at, const char* end) {
  const char* cr = nextSpecial(at, end);
  if (end - cr < 2 || cr[0] != '\r' || cr[1] != '\n' ||
      static_cast<std::size_t>(cr - at) > kLongestLine)
    return nullptr;
  return cr;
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

bool endReached(TextFile& file) {
  if (!fill(file)) return true;
  if (file.buffer[file.start] == kCtrlZ) file.textEnded = true;
  return file.buffer[file.start] == kCtrlZ;
}

void readNextLine(TextFile& file, std::string& line) {
  bool bytesWaiting = file.start < file.end && file.buffer[file.start] != kCtrlZ;
  if (!bytesWaiting && endReached(file)) fail(kInputPastEnd, at::kReadPastEnd);
  const char* from = file.buffer.get() + file.start;
  if (const char* cr = plainLineEnd(from, file.buffer.get() + file.end)) {
    line.assign(from, cr);
    file.start += line.size() + 2;
    return;
  }
  line.clear();
  bool afterLineFeed = false;  // a CR right after a line feed of the line is ordinary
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
      file.textEnded = true;  // ends the text, and stays unread
      break;
    }
    ++file.start;
    if (c == '\r' && !afterLineFeed) {
      if (fill(file) && file.buffer[file.start] == '\n') ++file.start;
      return;
    }
    if (c == '\0') continue;
    appendToLine(line, &c, 1);
    afterLineFeed = c == '\n';
  }
}

}  // namespace

bool atEnd(TextFile& file) {
  return naming(file, [&] { return endReached(file); });
}

void readLine(TextFile& file, std::string& line) {
  ++file.lines;
  naming(file, [&] { readNextLine(file, line); });
}

std::string_view takePlainLines(TextFile& file, std::string_view stop, int keep) {
  const char* begin = file.buffer.get() + file.start;
  const char* end = file.buffer.get() + file.end;
  constexpr std::size_t kRing = 8;
  const char* starts[kRing];  // where the last lines began
  std::size_t count = 0;
  for (const char* at = begin; at < end;) {
    if (*at == stop.front() && static_cast<std::size_t>(end - at) >= stop.size() &&
        std::memcmp(at, stop.data(), stop.size()) == 0)
      break;
    const char* cr = plainLineEnd(at, end);
    if (cr == nullptr) break;
    starts[count++ % kRing] = at;
    at = cr + 2;
  }
  if (keep < 0 || static_cast<std::size_t>(keep) >= kRing ||
      count <= static_cast<std::size_t>(keep))
    return {};
  const char* kept = starts[(count - static_cast<std::size_t>(keep)) % kRing];
  auto taken = static_cast<std::size_t>(kept - begin);
  file.start += taken;
  file.lines += count - static_cast<std::size_t>(keep);
  return {begin, taken};
}

bool writesLargeBlocks(const TextFile& file) {
  return file.direction == Direction::kWriting && file.capacity == kLargeBlock;
}

void writeLines(TextFile& file, std::string_view lines) { writeBytes(file, lines); }

void writeLine(TextFile& file, std::initializer_list<std::string_view> texts) {
  if (texts.size() == 1 && texts.begin()->size() + 2 <= file.capacity - file.end) {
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
