// The file system as text files need it: open with the file's identity, read,
// write, close. Every host failure is raised as a numbered error at the
// location the caller names; a signal is answered, never acted on. One
// implementation per platform in a folder of its own (host/posix with its
// platform file, host/win32).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/rules/errors.h"

namespace textio {

// What makes two names the same file, however they are written: the volume
// and the file's index on it (128 bits where the host has them), or, where
// the host gives no index, the file's final path in capitals.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t indexHigh = 0;
  std::string path;  // only when there is no index
  auto operator<=>(const FileId&) const = default;
};

enum class Direction { kReading, kWriting };

// Names out of the bound file may not lead outside the working folder; the
// user's own names may lead anywhere.
enum class Reach { kAnywhere, kBeneathWorkingFolder };

struct HostFileInfo {
  FileId id;
  bool regular = false;  // a regular file: large blocks cannot be seen
  bool directory = false;
  bool empty = true;  // no bytes in it yet
};

// An owned handle of the host, closed when it goes out of scope.
struct HostFile {
  std::intptr_t handle = -1;
  bool waits = false;  // not a regular file: reads and writes wait for it
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();
  bool isOpen() const { return handle != -1; }
};

// Opens the file without emptying it and without waiting for a reader or a
// device; a missing file is created when writing.
HostFileInfo openHostFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                          Location where);
// The file a name leads to, if any; nothing is opened.
bool identityOf(const std::string& name, FileId& id);
// The name of the file a typed name finds: on a host that tells capitals
// from small letters, each component is looked up in its folder as DOS
// would find it (dos_names.h). `typed` keeps the letters as typed. From a
// component that is not found on, the name goes on in capitals, so that
// opening it gives the usual "not found" error.
std::string findTypedName(const std::string& typed);
// Where a bound file given on the command line is split. In a console of its
// own (a file dropped on the program) the run works in a directory beside
// it, named after it without its extension (or with ".OUT" when it has
// none), made when missing; a file of that name is error 75. Returns the
// name that reaches the bound file from there. Elsewhere the name as given.
std::string placeForGivenFile(const std::string& given);
void emptyHostFile(HostFile& file, Location where);
void appendToHostFile(HostFile& file, Location where);
// `got` is the bytes read, 0 at the end. False when a signal came first:
// nothing was read, and the caller attends (interrupts.h) before it asks again.
bool readHostFile(HostFile& file, char* into, std::size_t size, std::size_t& got, Location where);
// Writes all the bytes or raises; `done` counts what the file took so far.
// False when a signal came first: the caller attends, then goes on from `done`.
bool writeHostFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                   Location where);
void closeHostFile(HostFile& file, Location where);

// The error number of a failed read or write, from the host's error code.
int hostReadError(int hostError);
int hostWriteError(int hostError);

}  // namespace textio
