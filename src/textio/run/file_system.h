// The file port: the primitives of a file system, as the run's text files
// and name rules need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/rules/dos_names.h"
#include "textio/rules/file_id.h"
#include "textio/run/host_answer.h"

namespace textio {

enum class Direction { kReading, kWriting };

// Names out of the bound file may not lead outside the working folder; the
// user's own names may lead anywhere.
enum class Reach { kAnywhere, kBeneathWorkingFolder };

struct HostFileInfo {
  FileId id;
  bool regular = false;  // a regular file: large blocks cannot be seen
  bool directory = false;
  // A FIFO: an open for writing that finds no reader there is refused,
  // since it never waits for one.
  bool needsReader = false;
  bool empty = true;       // no bytes in it yet
  std::uint64_t size = 0;  // of a regular file: its bytes
  std::string leadsTo;     // with kLeadsOn: what the link names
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

// Whether an open for writing may meet a file that is there: under
// --no-clobber only a new file is made, by the system's own exclusive create,
// so that no file that was there is ever opened for writing.
enum class Creation { kMayOpenExisting, kOnlyNew };

// What a name leads to, links followed: a regular file (kFile), a folder, or
// something else (kOther: a FIFO, a device, a link to nowhere).
enum class Entry { kNone, kFile, kFolder, kOther };

// The file system as the run holds it: the system's (systemFiles(), one per
// platform) or, in the tests, one in memory. Primitives only: every rule
// about names (the DOS lookup, confinement, the drop folder) is the run's,
// written once over these.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual NameRules nameRules() = 0;
  // Opens the file without emptying it and without waiting for a reader or a
  // device; a missing file is created when writing. With kOnlyNew, a name
  // that leads to anything (a link too) is kFileAlreadyExists and nothing is
  // opened. Beneath the working folder, the host's own wall refuses a name
  // that leads out by a link (kBadFileName), and takes back a file it made
  // for it.
  virtual HostAnswer openFile(HostFile& file, const std::string& name, Direction direction,
                              Reach reach, Creation creation, HostFileInfo& info) = 0;
  // What an open for writing would meet, found out with nothing created,
  // emptied or written: kDone with the file's facts when it exists,
  // kFileNotFound when it does not but could be made there, kLeadsOn for a
  // link to nothing yet (which the asker follows, since it may lead to a
  // file the asker knows of), else the open's own answer. Only a preview of
  // the run asks (preview_files.h). On Windows only an open shows another
  // program's hold on a file: a disk file that is there is opened for
  // writing, with nothing truncated, and closed at once.
  virtual HostAnswer probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) = 0;
  // The file a name leads to, if any; nothing is opened.
  virtual bool identityOf(const std::string& name, FileId& id) = 0;
  // The file a standard stream of the process is (1 standard output, 2
  // standard error), whatever it is; false when the system tells none.
  virtual bool identityOfStream(int stream, FileId& id) = 0;
  virtual Entry entryAt(const std::string& name) = 0;
  // The names of a folder's entries; false when it cannot be read.
  virtual bool listFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  // The name from the root of its file system; false when there is none.
  virtual bool fullPath(const std::string& name, std::string& full) = 0;
  // Whether the system takes two names for one, where no file need have
  // either yet: byte for byte on POSIX; on Windows whatever the case of
  // every character, by its own table (of which code page 437's letters,
  // findingSpelling, are a part).
  virtual bool sameName(const std::string& a, const std::string& b) = 0;
  // The name with each character as the system's case-blind comparison
  // takes it, so that two names it takes for one are one string: the name
  // itself on POSIX; on Windows each character in the system's own capitals
  // (σ as Σ, which code page 437's letters alone do not say).
  virtual std::string inSystemCapitals(const std::string& name) = 0;
  virtual HostAnswer makeFolder(const std::string& name) = 0;
  // Takes a file, or an empty folder, away: the undoing of a split that
  // --no-clobber stopped.
  virtual HostAnswer removeFile(const std::string& name) = 0;
  virtual HostAnswer removeFolder(const std::string& name) = 0;
  virtual HostAnswer changeFolder(const std::string& name) = 0;
  // The working folder held, to come back to without walking its name again
  // (a folder on its way may not be searched, or the name be too long).
  virtual HostAnswer holdWorkingFolder(HostFile& folder) = 0;
  virtual HostAnswer returnToFolder(const HostFile& folder) = 0;
  virtual HostAnswer emptyFile(HostFile& file) = 0;
  virtual HostAnswer seekToEnd(HostFile& file) = 0;
  // `got` is the bytes read, 0 at the end.
  virtual HostAnswer readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) = 0;
  // Writes all the bytes; `done` counts what the file took so far, from
  // which a call cut short goes on.
  virtual HostAnswer writeFile(HostFile& file, const char* bytes, std::size_t size,
                               std::size_t& done) = 0;
  virtual HostAnswer closeFile(HostFile& file) = 0;
  // Gives back a handle that is not closed in the run's order, unreported.
  virtual void releaseHandle(std::intptr_t handle) noexcept = 0;
};

HostFile::~HostFile() {
  if (isOpen() && owner != nullptr) owner->releaseHandle(handle);
}

}  // namespace textio
