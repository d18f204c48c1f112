// Files on POSIX: descriptors, stat identities, openat2 confinement.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "textio/hostfile.h"
#include "textio/interrupts.h"

namespace textio {

namespace {

// Failures any kind of call can meet.
int commonError(int err) {
  switch (err) {
    case ENOMEM: return kOutOfMemory;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EROFS:
    case ETXTBSY:
    case EPERM:
    case EBUSY: return kPermissionDenied;
    case EACCES:
    case EISDIR: return kPathFileAccessError;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENOMEDIUM: return kDiskNotReady;
    case EMEDIUMTYPE: return kDiskMediaError;
    case EAGAIN:
    case ETIMEDOUT: return kDeviceTimeout;
    default: return kDeviceIoError;
  }
}

int openError(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:  // a confined name that would leave the working folder
    case EINVAL:
    case EILSEQ: return kBadFileName;
    case ENOSPC:
    case EDQUOT: return kTooManyFiles;  // no room for a new directory entry
    default: return commonError(err);
  }
}

int fd(const HostFile& file) { return static_cast<int>(file.handle); }

// An absolute name or a ".." component leaves the folder whatever the links.
bool leavesFolderByName(std::string_view name) {
  if (name.starts_with('/')) return true;
  while (!name.empty()) {
    auto slash = name.find('/');
    if (name.substr(0, slash) == "..") return true;
    name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
  }
  return false;
}

// Without openat2, each component is opened in turn and no link is followed.
int openByComponents(const std::string& name, int flags) {
  int dir = AT_FDCWD;
  std::size_t from = 0;
  for (;;) {
    std::size_t slash = name.find('/', from);
    std::string part = name.substr(from, slash == std::string::npos ? slash : slash - from);
    bool last = slash == std::string::npos;
    int next = last ? ::openat(dir, part.c_str(), flags | O_NOFOLLOW, 0666)
                    : ::openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int err = errno;
    struct stat st;  // a link on the way is refused as a link, not as a missing folder
    if (next < 0 && ::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      err = ELOOP;
    if (dir != AT_FDCWD) ::close(dir);
    errno = err;
    if (last || next < 0) return next;
    dir = next;
    from = slash + 1;
  }
}

int openBeneath(const std::string& name, int flags) {
  struct open_how how {};
  how.flags = static_cast<unsigned>(flags);
  how.mode = flags & O_CREAT ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long opened = ::syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how);
  if (opened < 0 && errno == ENOSYS) return openByComponents(name, flags);
  return static_cast<int>(opened);
}

// ENOENT when reading means a missing directory when the directory part does not exist.
int missingError(const std::string& name, Direction direction) {
  if (direction == Direction::kWriting) return kPathNotFound;
  auto slash = name.rfind('/');
  struct stat st;
  if (slash != std::string::npos && slash > 0 && ::stat(name.substr(0, slash).c_str(), &st) != 0)
    return kPathNotFound;
  return kFileNotFound;
}

}  // namespace

int hostReadError(int err) { return commonError(err); }

int hostWriteError(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return commonError(err);
  }
}

HostFile::~HostFile() {
  if (isOpen()) ::close(fd(*this));
}

HostFileInfo openHostFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                          Location where) {
  bool confined = reach == Reach::kBeneathWorkingFolder;
  if (confined && leavesFolderByName(name)) fail(kBadFileName, at::kProcedureName);
  bool reading = direction == Direction::kReading;
  // A writer never waits for a FIFO's reader or a device.
  int flags = O_CLOEXEC | O_NOCTTY | (reading ? O_RDONLY : O_WRONLY | O_CREAT | O_NONBLOCK);
  int opened;
  while ((opened = confined ? openBeneath(name, flags) : ::open(name.c_str(), flags, 0666)) < 0 &&
         errno == EINTR)
    attendToSignals();
  if (opened < 0) fail(errno == ENOENT ? missingError(name, direction) : openError(errno), where);
  file.handle = opened;
  struct stat st;
  if (::fstat(opened, &st) != 0) fail(openError(errno), where);
  if (!reading && !S_ISREG(st.st_mode)) ::fcntl(opened, F_SETFL, 0);  // blocking again
  HostFileInfo info;
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.empty = st.st_size == 0;
  return info;
}

bool identityOf(const std::string& name, FileId& id) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

void emptyHostFile(HostFile& file, Location where) {
  if (::ftruncate(fd(file), 0) != 0) fail(openError(errno), where);
}

void appendToHostFile(HostFile& file, Location where) {
  if (::lseek(fd(file), 0, SEEK_END) < 0) fail(openError(errno), where);
}

std::size_t readHostFile(HostFile& file, char* into, std::size_t size, Location where) {
  for (;;) {
    ssize_t n = ::read(fd(file), into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(hostReadError(errno), where);
    attendToSignals();
  }
}

void writeHostFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                   Location where) {
  while (done < size) {
    ssize_t n = ::write(fd(file), bytes + done, size - done);
    if (n < 0 && errno == EINTR) {
      attendToSignals();
      continue;
    }
    // A short write is not a failure: the refusal comes with the next call.
    if (n <= 0) fail(n == 0 ? kDiskFull : hostWriteError(errno), where);
    done += static_cast<std::size_t>(n);
  }
}

void closeHostFile(HostFile& file, Location where) {
  int closing = fd(file);
  file.handle = -1;
  if (::close(closing) != 0 && errno != EINTR) fail(hostWriteError(errno), where);
}

}  // namespace textio
