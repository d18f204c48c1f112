/*
 * Reads and writes text files through one fixed buffer per file, and keeps the open ones in a
 * table that owns them. Opening checks a file against the table before emptying it and adds it
 * last; closing writes out what waits, then removes the entry, which destroys the TextFile.
 * Reading goes through fill, which reads a new block only when the current one is used up, and
 * writing through writeBuffer, which runs when more bytes meet a full buffer or the file is
 * closed.
 */
#include "textio/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "textio/errors.h"

namespace textio {

namespace {

constexpr char kCtrlZ = 0x1A;

// Every file open in this run, oldest first.
std::vector<std::unique_ptr<TextFile>> openFiles;

// Files are matched by device and inode, so a link or another spelling of the name is recognised.
// An open for reading clashes only with a writer of the same file, one for writing with a reader
// too.
bool isOpenAs(const struct stat& st, bool writersOnly) {
  return std::any_of(openFiles.begin(), openFiles.end(), [&](const auto& f) {
    return f->device == st.st_dev && f->inode == st.st_ino &&
           (!writersOnly || f->direction == Direction::kWriting);
  });
}

// ENOENT means a missing directory when the directory part does not exist.
int openError(const std::string& name, int err, Direction direction) {
  if (err == ENOENT) {
    if (direction == Direction::kWriting) return kPathNotFound;
    auto slash = name.rfind('/');
    struct stat st;
    if (slash != std::string::npos && slash > 0 && ::stat(name.substr(0, slash).c_str(), &st) != 0)
      return kPathNotFound;
  }
  return errorForOpen(err);
}

TextFile& open(const std::string& name, Direction direction) {
  if (name.empty()) raise(kBadFileNameOrNumber, at::kOpenName);
  std::unique_ptr<TextFile> file;
  try {
    file = std::make_unique<TextFile>();
    // Room is made now so that the push_back at the end cannot run out of memory after the file
    // has been created or emptied.
    openFiles.reserve(openFiles.size() + 1);
  } catch (const std::bad_alloc&) {
    raise(kOutOfMemory, at::kOpenBuffer);
  }
  bool reading = direction == Direction::kReading;
  // Not emptied yet: the same-file test comes first.
  int flags = O_CLOEXEC | O_NOCTTY | (reading ? O_RDONLY : O_WRONLY | O_CREAT);
  file->fd.value = ::open(name.c_str(), flags, 0666);
  Location opening = reading ? at::kOpenForReading : at::kOpenForWriting;
  struct stat st;
  if (file->fd.value < 0) {
    // Kept here because the stat below may overwrite errno.
    int err = errno;
    if (::stat(name.c_str(), &st) == 0 && isOpenAs(st, reading))
      raise(kFileAlreadyOpen, at::kOpenSameFile);  // refused, but it is open in this run anyway
    raise(openError(name, err, direction), opening);
  }
  if (::fstat(file->fd.value, &st) != 0) raise(errorForOpen(errno), opening);
  if (isOpenAs(st, reading)) raise(kFileAlreadyOpen, at::kOpenSameFile);
  if (S_ISDIR(st.st_mode)) raise(kPathFileAccessError, at::kOpenDirectory);
  if (!reading && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(file->fd.value, 0) != 0)
    raise(errorForOpen(errno), opening);

  file->name = name;
  file->direction = direction;
  file->device = st.st_dev;
  file->inode = st.st_ino;
  openFiles.push_back(std::move(file));
  return *openFiles.back();
}

void forget(TextFile& file) {
  std::erase_if(openFiles, [&](const auto& f) { return f.get() == &file; });
}

// Makes unread bytes available; false when none remain.
bool fill(TextFile& file) {
  if (file.start < file.end) return true;
  if (file.textEnded) return false;
  ssize_t n = ::read(file.fd.value, file.buffer.data(), file.buffer.size());
  if (n < 0) raise(errorForRead(errno), at::kReadBlock);
  file.start = 0;
  file.end = static_cast<std::size_t>(n);
  if (n == 0) file.textEnded = true;
  return n > 0;
}

// A write the disk cannot take closes the file, losing what is buffered;
// any other failed write leaves the file open to be written out again.
void writeBuffer(TextFile& file) {
  // With 512 bytes waiting and 200 written before an error other than a full disk, the remaining
  // 312 move to the front and end becomes 312. After a full disk the TextFile is destroyed, so
  // callers must not touch it again.
  std::size_t done = 0;
  while (done < file.end) {
    ssize_t n = ::write(file.fd.value, file.buffer.data() + done, file.end - done);
    if (n <= 0) {
      int error = n == 0 ? kDiskFull : errorForWrite(errno);
      if (error == kDiskFull) {
        forget(file);
      } else {
        std::memmove(file.buffer.data(), file.buffer.data() + done, file.end - done);
        file.end -= done;  // what is left to write out again
      }
      raise(error, at::kWriteBlock);
    }
    done += static_cast<std::size_t>(n);
  }
  file.end = 0;
}

void writeBytes(TextFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    // A full buffer is written only when more bytes come: 600 bytes into an empty one leave 512
    // written and 88 waiting.
    if (file.end == file.buffer.size()) writeBuffer(file);
    std::size_t n = std::min(bytes.size(), file.buffer.size() - file.end);
    std::memcpy(file.buffer.data() + file.end, bytes.data(), n);
    file.end += n;
    bytes.remove_prefix(n);
  }
}

// The bytes the line reader stops at: CR, LF, NUL and Ctrl-Z.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  for (char c : {'\r', '\n', '\0', kCtrlZ}) special[static_cast<unsigned char>(c)] = true;
  return special;
}();

const char* nextSpecial(const char* from, const char* to) {
  while (from != to && !kSpecial[static_cast<unsigned char>(*from)]) ++from;
  return from;
}

}  // namespace

Fd::~Fd() {
  if (value >= 0) ::close(value);
}

int Fd::release() { return std::exchange(value, -1); }

TextFile& openForReading(const std::string& name) { return open(name, Direction::kReading); }
TextFile& openForWriting(const std::string& name) { return open(name, Direction::kWriting); }

bool atEnd(TextFile& file) {
  if (!fill(file)) return true;
  // The Ctrl-Z stays unread, so a repeated call finds it again and gives the same answer.
  if (file.buffer[file.start] == kCtrlZ) file.textEnded = true;
  return file.buffer[file.start] == kCtrlZ;
}

std::string readLine(TextFile& file) {
  std::string line;
  readLine(file, line);
  return line;
}

void readLine(TextFile& file, std::string& line) {
  if (atEnd(file)) raise(kInputPastEnd, at::kReadPastEnd);
  line.clear();
  bool afterLineFeed = false;  // a CR right after a line feed of the line is ordinary
  // "b", LF, CR, "c", CR, LF is one line, "b" LF CR "c": the CR after the LF is kept and the next
  // CR ends the line.
  while (fill(file)) {
    const char* from = file.buffer.data() + file.start;
    const char* to = nextSpecial(from, file.buffer.data() + file.end);
    if (to != from) {
      line.append(from, to);
      afterLineFeed = false;
      file.start += static_cast<std::size_t>(to - from);
    }
    if (line.size() > kLongestLine) raise(kIllegalFunctionCall, at::kLineTooLong);
    if (file.start == file.end) continue;
    char c = file.buffer[file.start];
    if (c == kCtrlZ) {
      file.textEnded = true;  // ends the text, and stays unread
      break;
    }
    ++file.start;
    if (c == '\r' && !afterLineFeed) {
      // The CR may be the block's last byte; fill then reads the next block to look for its LF.
      if (fill(file) && file.buffer[file.start] == '\n') ++file.start;
      return;
    }
    // A NUL is dropped and leaves afterLineFeed as it was.
    if (c == '\0') continue;
    line += c;
    afterLineFeed = c == '\n';
    if (line.size() > kLongestLine) raise(kIllegalFunctionCall, at::kLineTooLong);
  }
}

void writeLine(TextFile& file, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) writeBytes(file, text);
  writeBytes(file, "\r\n");
}

void close(TextFile& file) {
  // If this raises for anything but a full disk, the file stays in the table and open.
  if (file.direction == Direction::kWriting) writeBuffer(file);
  // Released first so that destroying the TextFile does not close the descriptor too. The file is
  // off the table even if the close fails.
  int fd = file.fd.release();
  forget(file);
  if (::close(fd) != 0 && errno != EINTR) raise(errorForWrite(errno), at::kCloseFile);
}

void closeAll() {
  while (!openFiles.empty()) close(*openFiles.front());
}

void closeAllReporting(void (*onFailure)(const Failure&)) {
  while (!openFiles.empty()) {
    TextFile* file = openFiles.front().get();
    try {
      close(*file);
    } catch (const Failure& failure) {
      // Only the addresses are compared, since close may have destroyed the file. Removing it here
      // if it is still first keeps the loop from trying it forever.
      if (!openFiles.empty() && openFiles.front().get() == file) forget(*file);
      onFailure(failure);
    }
  }
}

}  // namespace textio
