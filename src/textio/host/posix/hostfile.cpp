// Files on POSIX: descriptors, stat identities, and the walk that keeps a
// name beneath the working folder. What only Linux has is in
// host/linux/platform.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "textio/host/posix/platform.h"
#include "textio/host/posix/posix_host.h"
#include "textio/host/posix/walk.h"
#include "textio/run/process.h"
#include "textio/run/wait.h"
#include "textio/rules/dos_names.h"
#include "textio/rules/host_errors.h"

namespace textio {

namespace {

int openError(int err) { return posix::errorNumber(HostCall::kOpen, err); }
int writeError(int err) { return posix::errorNumber(HostCall::kWrite, err); }

int fd(const HostFile& file) { return static_cast<int>(file.handle); }

FileId idOf(const struct stat& st, std::uint64_t birth) {
  return {
      static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0, {}, birth};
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

// Opens one component in `dir` without following a link; a link on the way
// is refused as a link, not as a missing folder.
int openComponent(int dir, const std::string& part, int flags) {
  int opened = posix::restartable([&] { return ::openat(dir, part.c_str(), flags, 0666); });
  int err = errno;
  struct stat st;
  if (opened < 0 && ::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    err = ELOOP;
  errno = err;
  return opened;
}

// The entries of `folder` that are `part` but for case, as far as the rule
// needs them: the two spellings it prefers when either is there (so a
// folder that may be searched but not read still finds them), else every
// entry like it.
std::vector<std::string> entriesLike(const std::string& folder, std::string_view part) {
  std::vector<std::string> like;
  struct stat st;
  for (const std::string& spelling : {std::string(part), inCapitals(part)})
    if (::lstat((folder + "/" + spelling).c_str(), &st) == 0 &&
        std::find(like.begin(), like.end(), spelling) == like.end())
      like.push_back(spelling);
  if (!like.empty()) return like;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const struct dirent* entry = ::readdir(dir))
      if (sameButForCase(entry->d_name, part)) like.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  return like;
}

std::string findTypedNameOnDisk(const std::string& typed) {
  std::vector<std::string_view> parts = componentsOf(typed);
  std::string found;
  bool lost = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string folder = !found.empty() ? found : i == 0 ? "." : "/";
    if (i > 0) found += '/';
    std::string_view part = parts[i];
    if (lost || part.empty() || part == "." || part == "..") {
      found += inCapitals(part);
      continue;
    }
    std::optional<std::string> entry = pickEntry(part, entriesLike(folder, part));
    lost = !entry;
    found += entry ? *entry : inCapitals(part);
  }
  return found;
}

}  // namespace

namespace posix {

int errorNumber(HostCall call, int err) {
  if (int own = platform::ownErrorNumber(err)) return own;
  return posixErrorNumber(call, err == EDQUOT ? ENOSPC : err);  // over quota: no room
}

int openByComponents(const std::string& name, int flags, int folderFlags) {
  // Empty components count for nothing, and a trailing slash names a folder,
  // which is never opened for writing.
  std::string_view rest = name;
  bool folderNamed = rest.ends_with('/');
  while (rest.ends_with('/')) rest.remove_suffix(1);
  int dir = AT_FDCWD;
  for (;;) {
    while (rest.starts_with('/')) rest.remove_prefix(1);
    std::size_t slash = rest.find('/');
    bool last = slash == std::string_view::npos;
    std::string part(rest.substr(0, slash));
    int next = !last         ? openComponent(dir, part, folderFlags | O_DIRECTORY | O_NOFOLLOW)
               : folderNamed ? (errno = EISDIR, -1)
                             : openComponent(dir, part, flags | O_NOFOLLOW);
    int err = errno;
    if (dir != AT_FDCWD) ::close(dir);
    errno = err;
    if (last || next < 0) return next;
    dir = next;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace posix

namespace {

class PosixFiles final : public FileSystem {
 public:
  HostFileInfo openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                        Location where) override;
  bool identityOf(const std::string& name, FileId& id) override;
  std::string findTypedName(const std::string& typed) override {
    return findTypedNameOnDisk(typed);
  }
  std::string placeForGivenFile(const std::string& given) override { return given; }
  void emptyFile(HostFile& file, Location where) override;
  void seekToEnd(HostFile& file, Location where) override;
  bool readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                Location where) override;
  bool writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                 Location where) override;
  void closeFile(HostFile& file, Location where) override;
  void releaseHandle(std::intptr_t handle) noexcept override { ::close(static_cast<int>(handle)); }
};

HostFileInfo PosixFiles::openFile(HostFile& file, const std::string& name, Direction direction,
                                  Reach reach, Location where) {
  bool confined = reach == Reach::kBeneathWorkingFolder;  // the name is checked already
  bool reading = direction == Direction::kReading;
  // Never waits at the open, for a FIFO's other end or a device: reads and
  // writes wait instead, where a signal can wake them. The descriptor is
  // the run's own, so it stays non-blocking.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (reading ? O_RDONLY : O_WRONLY | O_CREAT);
  int opened = confined ? platform::openBeneathWorkingFolder(name, flags)
                        : posix::restartable([&] { return ::open(name.c_str(), flags, 0666); });
  if (opened < 0) fail(errno == ENOENT ? missingError(name, direction) : openError(errno), where);
  file.handle = opened;
  file.owner = this;
  struct stat st;
  if (::fstat(opened, &st) != 0) fail(openError(errno), where);
  HostFileInfo info;
  info.id = idOf(st, platform::birthOf(opened, nullptr));
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.empty = st.st_size == 0;
  file.waits = !info.regular;
  return info;
}

bool PosixFiles::identityOf(const std::string& name, FileId& id) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return false;
  id = idOf(st, platform::birthOf(-1, name.c_str()));
  return true;
}

void PosixFiles::emptyFile(HostFile& file, Location where) {
  if (posix::restartable([&] { return ::ftruncate(fd(file), 0); }) != 0)
    fail(openError(errno), where);
}

void PosixFiles::seekToEnd(HostFile& file, Location where) {
  if (::lseek(fd(file), 0, SEEK_END) < 0) fail(openError(errno), where);
}

bool PosixFiles::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got,
                          Location where) {
  for (;;) {
    if (file.waits && waitFor(file.handle, false, -1) == Waited::kInterrupted) return false;
    ssize_t n = posix::restartable([&] { return ::read(fd(file), into, size); });
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno == EINTR) return false;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      fail(posix::errorNumber(HostCall::kRead, errno), where);
  }
}

bool PosixFiles::writeFile(HostFile& file, const char* bytes, std::size_t size, std::size_t& done,
                           Location where) {
  // The descriptor is non-blocking: the write is tried first, and only a
  // device that takes nothing more is waited for.
  while (done < size) {
    ssize_t n = posix::restartable([&] { return ::write(fd(file), bytes + done, size - done); });
    if (n < 0 && errno == EINTR) return false;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitFor(file.handle, true, -1) == Waited::kInterrupted) return false;
      continue;
    }
    // A short write is not a failure: the refusal comes with the next call.
    if (n <= 0) fail(n == 0 ? kDiskFull : writeError(errno), where);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PosixFiles::closeFile(HostFile& file, Location where) {
  int closing = fd(file);
  file.handle = -1;
  if (::close(closing) != 0 && errno != EINTR) fail(writeError(errno), where);
}

}  // namespace

std::unique_ptr<FileSystem> systemFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace textio
