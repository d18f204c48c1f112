// Text files: lines in and out with CR LF line ends, 512-byte buffers, and the
// table of files open in this run.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace textio {

// An owned file descriptor, closed when it goes out of scope.
struct Fd {
  int value = -1;
  Fd() = default;
  explicit Fd(int fd) : value(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int release();
};

enum class Direction { kReading, kWriting };

constexpr std::size_t kFileBufferSize = 512;
constexpr std::size_t kLongestLine = 32766;

struct TextFile {
  std::string name;
  Direction direction;
  Fd fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::array<char, kFileBufferSize> buffer;
  std::size_t start = 0;   // reading: the next unread byte in the buffer
  std::size_t end = 0;     // reading: bytes in the buffer; writing: bytes waiting
  bool textEnded = false;  // reading: no byte remains, or the Ctrl-Z was reached
};

// The returned file stays valid until it is closed.
TextFile& openForReading(const std::string& name);
TextFile& openForWriting(const std::string& name);

bool atEnd(TextFile& file);
std::string readLine(TextFile& file);
void readLine(TextFile& file, std::string& line);  // reuses the string's storage
void writeLine(TextFile& file, std::initializer_list<std::string_view> texts);

void close(TextFile& file);
void closeAll();

struct Failure;
// For the stop on failure: closes every open file, oldest first, and goes on
// past a file that cannot be written out, after handing its failure over.
void closeAllReporting(void (*onFailure)(const Failure&));

}  // namespace textio
