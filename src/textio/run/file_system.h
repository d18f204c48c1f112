// The file system as text files need it: open with the file's identity, read,
// write, close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/rules/errors.h"
#include "textio/rules/file_id.h"

namespace textio {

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

class FileSystem;

// An owned handle of the host, given back to its file system when it goes
// out of scope without being closed.
struct HostFile {
  std::intptr_t handle = -1;
  bool waits = false;  // not a regular file: reads and writes wait for it
  FileSystem* owner = nullptr;
  HostFile() = default;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  inline ~HostFile();
  bool isOpen() const { return handle != -1; }
};

// The file system as the run holds it: the system's (systemFiles(), one per
// platform) or, in the tests, one in memory. Every host failure is raised as
// a numbered error at the location the caller names; a signal is answered,
// never acted on.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens the file without emptying it and without waiting for a reader or a
  // device; a missing file is created when writing.
  virtual HostFileInfo openFile(HostFile& file, const std::string& name, Direction direction,
                                Reach reach, Location where) = 0;
  // The file a name leads to, if any; nothing is opened.
  virtual bool identityOf(const std::string& name, FileId& id) = 0;
  // The name of the file a typed name finds: on a host that tells capitals
  // from small letters, each component is looked up in its folder as DOS
  // would find it (dos_names.h). `typed` keeps the letters as typed. From a
  // component that is not found on, the name goes on in capitals, so that
  // opening it gives the usual "not found" error.
  virtual std::string findTypedName(const std::string& typed) = 0;
  // Where a bound file given on the command line is split. In a console of
  // its own (a file dropped on the program) the run works in a directory
  // beside it, named after it without its extension (or with ".OUT" when it
  // has none), made when missing; a file of that name is error 75. Returns
  // the name that reaches the bound file from there. Elsewhere the name as given.
  virtual std::string placeForGivenFile(const std::string& given) = 0;
  virtual void emptyFile(HostFile& file, Location where) = 0;
  virtual void seekToEnd(HostFile& file, Location where) = 0;
  // `got` is the bytes read, 0 at the end. False when a signal came first:
  // nothing was read, and the caller attends (interrupts.h) before it asks again.
  virtual bool readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                        Location where) = 0;
  // Writes all the bytes or raises; `done` counts what the file took so far.
  // False when a signal came first: the caller attends, then goes on from `done`.
  virtual bool writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                         Location where) = 0;
  virtual void closeFile(HostFile& file, Location where) = 0;
  // Gives back a handle that is not closed in the run's order, unreported.
  virtual void releaseHandle(std::intptr_t handle) noexcept = 0;
};

HostFile::~HostFile() {
  if (isOpen() && owner != nullptr) owner->releaseHandle(handle);
}

}  // namespace textio
