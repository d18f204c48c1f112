// What a POSIX build takes from its platform file: host/linux/platform.cpp
// (Linux calls and error codes) or host/posix/platform.cpp (POSIX.1-2008
// alone).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace textio::platform {

// Opens a name out of the bound file so that it cannot lead outside the
// working folder. -1 with errno set on failure; EXDEV means it would leave.
int openBeneathWorkingFolder(const std::string& name, int flags);

// What one status call tells of a file: its kind, identity, size and birth.
struct FileFacts {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t birth = 0;  // nanoseconds since 1970; 0 where none is kept
  bool regular = false;
  bool directory = false;
  bool pipe = false;  // a FIFO
  bool empty = true;
  std::uint64_t size = 0;  // of a regular file
};

// The facts of the file open as `fd` or, when `fd` is -1, of the file `name`
// leads to, links followed, by one call. False with errno set on failure.
bool factsOf(int fd, const char* name, FileFacts& facts);

// The flags of an open that only names a file, to ask of it: Linux's path-only
// open, which reads and writes nothing; elsewhere an open for reading that waits
// for nothing, which a FIFO's waiting writer would notice.
int lookOnlyFlags();

// The error number of a host error only this platform has; 0 for none.
int ownErrorNumber(int hostError);

// The signals that end the process by default and only this platform has.
std::span<const int> ownEndingSignals();

}  // namespace textio::platform
