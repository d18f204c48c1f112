#include "textio/rules/textfile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "textio/host/wait.h"
#include "textio/rules/interrupts.h"

namespace textio {

namespace {

constexpr char kCtrlZ = 0x1A;

// Every file open in this run, oldest first.
std::vector<std::unique_ptr<TextFile>> openFiles;
// The bound file, which no open for writing may reach.
std::vector<FileId> keptFiles;
// Every file opened for writing in this run: per volume (and high half of a
// 128-bit index), sorted indexes, flat in memory even for many thousands of
// procedures; and the paths of files that have no index.
struct WrittenOn {
  std::uint64_t volume, indexHigh;
  std::vector<std::uint64_t> indexes;
};
std::vector<WrittenOn> writtenFiles;
std::vector<std::string> writtenPaths;

std::vector<std::uint64_t>* writtenOn(const FileId& id) {
  for (WrittenOn& on : writtenFiles)
    if (on.volume == id.volume && on.indexHigh == id.indexHigh) return &on.indexes;
  return nullptr;
}

bool wasWritten(const FileId& id) {
  if (!id.path.empty())
    return std::find(writtenPaths.begin(), writtenPaths.end(), id.path) != writtenPaths.end();
  auto* indexes = writtenOn(id);
  return indexes && std::binary_search(indexes->begin(), indexes->end(), id.index);
}

void noteWritten(const FileId& id) {
  if (!id.path.empty()) {
    writtenPaths.push_back(id.path);
    return;
  }
  auto* indexes = writtenOn(id);
  if (!indexes)
    indexes = &writtenFiles.emplace_back(WrittenOn{id.volume, id.indexHigh, {}}).indexes;
  indexes->insert(std::upper_bound(indexes->begin(), indexes->end(), id.index), id.index);
}

// Reading may not reach a file open for writing; writing may reach no open
// file and not the bound file.
bool conflicts(const FileId& id, Direction direction) {
  bool writing = direction == Direction::kWriting;
  if (writing && std::find(keptFiles.begin(), keptFiles.end(), id) != keptFiles.end()) return true;
  return std::any_of(openFiles.begin(), openFiles.end(), [&](const auto& f) {
    return f->id == id && (writing || f->direction == Direction::kWriting);
  });
}

void failIfNamedFileConflicts(const std::string& name, Direction direction) {
  FileId id;
  if (identityOf(name, id) && conflicts(id, direction)) fail(kFileAlreadyOpen, at::kOpenSameFile);
}

std::unique_ptr<TextFile> newTextFile() {
  try {
    openFiles.reserve(openFiles.size() + 1);
    return std::make_unique<TextFile>();
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory, at::kOpenBuffer);
  }
}

void giveBuffer(TextFile& file, std::size_t capacity) {
  file.buffer.reset(new (std::nothrow) char[capacity]);
  if (!file.buffer) fail(kOutOfMemory, at::kOpenBuffer);
  file.capacity = capacity;
}

TextFile& open(const std::string& name, Direction direction, FileRole role) {
  if (name.empty()) fail(kBadFileNameOrNumber, at::kOpenName);
  bool writing = direction == Direction::kWriting;
  // The user's names are checked before anything is opened: the bound file
  // is not open yet when the preface and the list file are.
  if (writing && role != FileRole::kNamedByBoundFile) failIfNamedFileConflicts(name, direction);
  std::unique_ptr<TextFile> file = newTextFile();
  Reach reach =
      role == FileRole::kNamedByBoundFile ? Reach::kBeneathWorkingFolder : Reach::kAnywhere;
  HostFileInfo info;
  try {
    info = openHostFile(file->host, name, direction, reach,
                        writing ? at::kOpenForWriting : at::kOpenForReading);
  } catch (const Failure&) {
    failIfNamedFileConflicts(name, direction);  // refused, but it is open in this run anyway
    throw;
  }
  // Nothing has been emptied yet: a file of this run keeps its bytes.
  if (conflicts(info.id, direction)) fail(kFileAlreadyOpen, at::kOpenSameFile);
  if (info.directory) fail(kPathFileAccessError, at::kOpenDirectory);
  giveBuffer(*file, info.regular && role != FileRole::kListing ? kLargeBlock : kSmallBlock);
  if (writing && wasWritten(info.id)) {
    appendToHostFile(file->host, at::kOpenForWriting);
  } else if (writing) {
    if (!info.empty) emptyHostFile(file->host, at::kOpenForWriting);
    noteWritten(info.id);
  }
  file->name = name;
  file->direction = direction;
  file->id = info.id;
  openFiles.push_back(std::move(file));
  return *openFiles.back();
}

// Closes the file without writing out its buffer, and frees it.
void dropOpenFile(TextFile& file) {
  std::erase_if(openFiles, [&](const auto& f) { return f.get() == &file; });
}

// Makes unread bytes available; false when none remain. Signals are looked
// at once per block, so no run of bytes, however long, keeps them waiting.
bool fill(TextFile& file) {
  if (file.start < file.end) return true;
  if (file.textEnded) return false;
  if (attentionPending()) attendToSignals();
  std::size_t n = 0;
  while (!readHostFile(file.host, file.buffer.get(), file.capacity, n, at::kReadBlock))
    attendToSignals();
  file.start = 0;
  file.end = n;
  if (n == 0) file.textEnded = true;
  return n > 0;
}

// A write the disk cannot take closes the file, losing what is buffered;
// any other failed write leaves the file open to be written out again.
void writeBuffer(TextFile& file) {
  std::size_t done = 0;
  auto keepTheRest = [&] {
    std::memmove(file.buffer.get(), file.buffer.get() + done, file.end - done);
    file.end -= done;  // what is left to write out again
  };
  try {
    while (!writeHostFile(file.host, file.buffer.get(), file.end, done, at::kWriteBlock))
      attendToSignals();
  } catch (const Failure& failure) {
    if (failure.number == kDiskFull) {
      dropOpenFile(file);
    } else {
      keepTheRest();
    }
    throw;
  } catch (const Interrupted&) {
    keepTheRest();
    throw;
  }
  file.end = 0;
}

void writeBytes(TextFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    if (file.end == file.capacity) writeBuffer(file);
    std::size_t n = std::min(bytes.size(), file.capacity - file.end);
    std::memcpy(file.buffer.get() + file.end, bytes.data(), n);
    file.end += n;
    bytes.remove_prefix(n);
  }
}

constexpr bool isSpecial(char c) { return c == '\r' || c == '\n' || c == '\0' || c == kCtrlZ; }

// The first CR, LF, NUL or Ctrl-Z. All four are below 20h, so eight bytes
// at a time are first tested for any control byte at all; only a word that
// holds one (say a tab) is looked at byte by byte.
const char* nextSpecial(const char* from, const char* to) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  while (to - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    std::uint64_t marks = (word - kOnes * 0x20) & ~word & kHighs;  // exact up to the first
    if (marks == 0) {
      from += 8;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      from += std::countr_zero(marks) / 8;
      if (isSpecial(*from)) return from;
      ++from;  // another control byte, such as a tab
      continue;
    }
    for (const char* end = from + 8; from != end; ++from)
      if (isSpecial(*from)) return from;
  }
  while (from != to && !isSpecial(*from)) ++from;
  return from;
}

void appendToLine(std::string& line, const char* bytes, std::size_t n) {
  if (line.size() + n > kLongestLine) fail(kIllegalFunctionCall, at::kLineTooLong);
  line.append(bytes, n);
}

}  // namespace

TextFile& openForReading(const std::string& name) {
  return open(name, Direction::kReading, FileRole::kUserNamed);
}

TextFile& openForWriting(const std::string& name, FileRole role) {
  return open(name, Direction::kWriting, role);
}

void keepFromWriting(const std::string& name, std::initializer_list<std::string_view> outputs) {
  FileId id;
  if (!identityOf(name, id)) return;
  for (std::string_view output : outputs) {
    FileId outputId;
    if (identityOf(std::string(output), outputId) && outputId == id)
      fail(kFileAlreadyOpen, at::kOpenSameFile);
  }
  keptFiles.push_back(id);
}

bool atEnd(TextFile& file) {
  if (!fill(file)) return true;
  if (file.buffer[file.start] == kCtrlZ) file.textEnded = true;
  return file.buffer[file.start] == kCtrlZ;
}

void readLine(TextFile& file, std::string& line) {
  bool bytesWaiting = file.start < file.end && file.buffer[file.start] != kCtrlZ;
  if (!bytesWaiting && atEnd(file)) fail(kInputPastEnd, at::kReadPastEnd);
  // The usual line: it and its line end are in the buffer, with no other
  // special byte in it.
  const char* from = file.buffer.get() + file.start;
  const char* end = file.buffer.get() + file.end;
  const char* to = nextSpecial(from, end);
  if (to + 1 < end && *to == '\r') {
    auto n = static_cast<std::size_t>(to - from);
    line.clear();
    appendToLine(line, from, n);
    file.start += n + (to[1] == '\n' ? 2 : 1);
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

void writeLine(TextFile& file, std::initializer_list<std::string_view> texts) {
  if (texts.size() == 1 && texts.begin()->size() + 2 <= file.capacity - file.end) {
    char* into = file.buffer.get() + file.end;  // the usual line: one copy into the buffer
    std::memcpy(into, texts.begin()->data(), texts.begin()->size());
    std::memcpy(into + texts.begin()->size(), "\r\n", 2);
    file.end += texts.begin()->size() + 2;
    return;
  }
  for (std::string_view text : texts) writeBytes(file, text);
  writeBytes(file, "\r\n");
}

void close(TextFile& file) {
  if (file.direction == Direction::kWriting) writeBuffer(file);
  HostFile host;
  std::swap(host.handle, file.host.handle);
  dropOpenFile(file);
  closeHostFile(host, at::kCloseFile);
}

void closeAll() {
  while (!openFiles.empty()) close(*openFiles.front());
}

void closeAllReporting(void (*onFailure)(const Failure&)) {
  while (!openFiles.empty()) {
    TextFile* file = openFiles.front().get();
    auto dropIfStillOpen = [&] {
      if (!openFiles.empty() && openFiles.front().get() == file) dropOpenFile(*file);
    };
    try {
      close(*file);
    } catch (const Failure& failure) {
      dropIfStillOpen();
      onFailure(failure);
    } catch (const Interrupted&) {
      dropIfStillOpen();  // a device that would keep the end waiting; the others still go out
    }
  }
}

void forgetEarlierRuns() {
  keptFiles.clear();
  writtenFiles.clear();
  writtenPaths.clear();
}

}  // namespace textio
