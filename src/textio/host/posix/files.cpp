// Files on POSIX: descriptors, stat identities, and the walk that keeps a
// name beneath the working folder. What only Linux has is in
// host/linux/platform.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string_view>
#include <vector>

#include "textio/host/posix/platform.h"
#include "textio/host/posix/posix_host.h"
#include "textio/host/posix/walk.h"
#include "textio/host/process.h"
#include "textio/host/wait.h"
#include "textio/rules/host_errors.h"

namespace textio {

namespace {

int openError(int err) { return posix::errorNumber(HostCall::kOpen, err); }
int writeError(int err) { return posix::errorNumber(HostCall::kWrite, err); }

int fd(const HostFile& file) { return static_cast<int>(file.handle); }

FileId idOf(const platform::FileFacts& facts) {
  return {facts.device, facts.inode, 0, {}, facts.birth};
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

}  // namespace

namespace posix {

bool factsByStat(int fd, const char* name, platform::FileFacts& facts) {
  struct stat st;
  if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(name, &st)) != 0) return false;
  facts.device = static_cast<std::uint64_t>(st.st_dev);
  facts.inode = static_cast<std::uint64_t>(st.st_ino);
  facts.birth = 0;
  facts.regular = S_ISREG(st.st_mode);
  facts.directory = S_ISDIR(st.st_mode);
  facts.pipe = S_ISFIFO(st.st_mode);
  facts.empty = st.st_size == 0;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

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
  NameRules nameRules() override { return NameRules::kPosix; }
  HostAnswer openFile(HostFile& file, const std::string& name, Direction direction, Reach reach,
                      Creation creation, HostFileInfo& info) override;
  HostAnswer probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) override;
  bool identityOf(const std::string& name, FileId& id) override;
  bool identityOfStream(int stream, FileId& id) override;
  Entry entryAt(const std::string& name) override;
  bool listFolder(const std::string& folder, std::vector<std::string>& names) override;
  bool fullPath(const std::string& name, std::string& full) override;
  bool sameName(const std::string& a, const std::string& b) override { return a == b; }
  std::string inSystemCapitals(const std::string& name) override { return name; }
  HostAnswer makeFolder(const std::string& name) override {
    forgetFolders();
    return ::mkdir(name.c_str(), 0777) == 0 ? kDone : openError(errno);
  }
  HostAnswer removeFile(const std::string& name) override {
    return ::unlink(name.c_str()) == 0 ? kDone : openError(errno);
  }
  HostAnswer removeFolder(const std::string& name) override {
    forgetFolders();
    return ::rmdir(name.c_str()) == 0 ? kDone : openError(errno);
  }
  HostAnswer changeFolder(const std::string& name) override {
    forgetFolders();
    return ::chdir(name.c_str()) == 0 ? kDone : openError(errno);
  }
  HostAnswer holdWorkingFolder(HostFile& folder) override {
    int held = ::open(".", platform::lookOnlyFlags() | O_DIRECTORY);
    if (held < 0) return openError(errno);
    folder.handle = held;
    folder.owner = this;
    return kDone;
  }
  HostAnswer returnToFolder(const HostFile& folder) override {
    forgetFolders();
    return ::fchdir(fd(folder)) == 0 ? kDone : openError(errno);
  }
  HostAnswer emptyFile(HostFile& file) override;
  HostAnswer seekToEnd(HostFile& file) override;
  HostAnswer readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) override;
  HostAnswer writeFile(HostFile& file, const char* bytes, std::size_t size,
                       std::size_t& done) override;
  HostAnswer closeFile(HostFile& file) override;
  void releaseHandle(std::intptr_t handle) noexcept override { ::close(static_cast<int>(handle)); }

 private:
  HostAnswer missingForWriting(const std::string& name);
  // The facts of folders, asked once each while the program's folders stay
  // as they are: the working folder's full name, and whether a file could
  // be made in a folder (a look ahead asks for every name in it).
  void forgetFolders() {
    workingFolder.clear();
    makesFiles.clear();
  }
  std::string workingFolder;
  std::map<std::string, HostAnswer> makesFiles;
};

namespace {

// The folder part of a name: "." for a name in the working folder.
std::string folderOf(std::string_view name) {
  while (name.ends_with('/')) name.remove_suffix(1);
  auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(name.substr(0, slash));
}

// What a link names, when the name is one.
bool linkTarget(const std::string& name, std::string& target) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  target.assign(4096, '\0');
  ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
  if (n <= 0) return false;
  target.resize(static_cast<std::size_t>(n));
  return true;
}

// Whether a file could be made in the folder.
HostAnswer folderMakesFiles(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return openError(errno);
  return kDone;
}

int openAsAsked(const std::string& name, Reach reach, int flags) {
  if (reach == Reach::kBeneathWorkingFolder) return platform::openBeneathWorkingFolder(name, flags);
  return posix::restartable([&] { return ::open(name.c_str(), flags, 0666); });
}

HostAnswer readInfo(int opened, HostFileInfo& info) {
  platform::FileFacts facts;
  if (!platform::factsOf(opened, nullptr, facts)) return openError(errno);
  info.id = idOf(facts);
  info.regular = facts.regular;
  info.directory = facts.directory;
  info.needsReader = facts.pipe;
  info.empty = facts.empty;
  info.size = facts.size;
  return kDone;
}

// Never waits at the open, for a FIFO's other end or a device: reads and
// writes wait instead, where a signal can wake them. The descriptor is the
// run's own, so it stays non-blocking.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

HostAnswer PosixFiles::openFile(HostFile& file, const std::string& name, Direction direction,
                                Reach reach, Creation creation, HostFileInfo& info) {
  bool reading = direction == Direction::kReading;
  int writing = O_WRONLY | O_CREAT | (creation == Creation::kOnlyNew ? O_EXCL : 0);
  int opened = openAsAsked(name, reach, kOpenFlags | (reading ? O_RDONLY : writing));
  if (opened < 0) return errno == ENOENT ? missingError(name, direction) : openError(errno);
  file.handle = opened;
  file.owner = this;
  if (HostAnswer answer = readInfo(opened, info)) return answer;
  file.waits = !info.regular;
  return kDone;
}

// Found out by facts alone: the name is opened only to be asked of
// (platform.h: lookOnlyFlags), confined as the open is, and never for
// writing, which would wake a FIFO's reader.
HostAnswer PosixFiles::probeForWriting(const std::string& name, Reach reach, HostFileInfo& info) {
  int opened = openAsAsked(name, reach, platform::lookOnlyFlags());
  if (opened >= 0) {
    HostAnswer answer = readInfo(opened, info);
    struct stat st;
    bool link = ::fstat(opened, &st) == 0 && S_ISLNK(st.st_mode);  // the walk's: no link at all
    ::close(opened);
    if (answer != kDone) return answer;
    if (link) return openError(ELOOP);
    if (info.directory) return openError(EISDIR);
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return openError(errno);
    return kDone;
  }
  if (errno != ENOENT) return openError(errno);
  if (linkTarget(name, info.leadsTo)) return kLeadsOn;
  return missingForWriting(name);
}

// A name that leads to nothing: could a file be made there?
HostAnswer PosixFiles::missingForWriting(const std::string& name) {
  std::string folder = folderOf(name);
  auto known = makesFiles.find(folder);
  if (known == makesFiles.end()) known = makesFiles.emplace(folder, folderMakesFiles(folder)).first;
  if (known->second == kPathNotFound) return kPathNotFound;
  // A trailing slash names a folder, which an open for writing never makes.
  if (name.ends_with('/')) return openError(EISDIR);
  return known->second == kDone ? kFileNotFound : known->second;
}

bool PosixFiles::identityOf(const std::string& name, FileId& id) {
  platform::FileFacts facts;
  if (!platform::factsOf(-1, name.c_str(), facts)) return false;
  id = idOf(facts);
  return true;
}

bool PosixFiles::identityOfStream(int stream, FileId& id) {
  platform::FileFacts facts;
  if (!platform::factsOf(stream, nullptr, facts)) return false;
  id = idOf(facts);
  return true;
}

Entry PosixFiles::entryAt(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return Entry::kNone;
  if (::stat(name.c_str(), &st) != 0) return Entry::kOther;
  return S_ISDIR(st.st_mode) ? Entry::kFolder : S_ISREG(st.st_mode) ? Entry::kFile : Entry::kOther;
}

bool PosixFiles::listFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return true;
}

bool PosixFiles::fullPath(const std::string& name, std::string& full) {
  if (name.starts_with('/')) {
    full = name;
    return true;
  }
  if (workingFolder.empty()) {
    std::string here(4096, '\0');
    if (::getcwd(here.data(), here.size()) == nullptr) return false;
    here.resize(std::char_traits<char>::length(here.data()));
    workingFolder = std::move(here);
  }
  full = workingFolder + (workingFolder.ends_with('/') ? "" : "/") + name;
  return true;
}

HostAnswer PosixFiles::emptyFile(HostFile& file) {
  if (posix::restartable([&] { return ::ftruncate(fd(file), 0); }) != 0) return openError(errno);
  return kDone;
}

HostAnswer PosixFiles::seekToEnd(HostFile& file) {
  return ::lseek(fd(file), 0, SEEK_END) < 0 ? openError(errno) : kDone;
}

HostAnswer PosixFiles::readFile(HostFile& file, char* into, std::size_t size, std::size_t& got) {
  for (;;) {
    if (file.waits && waitFor(file.handle, false, -1) == Waited::kInterrupted) return kCutShort;
    ssize_t n = posix::restartable([&] { return ::read(fd(file), into, size); });
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return kDone;
    }
    if (errno == EINTR) return kCutShort;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return posix::errorNumber(HostCall::kRead, errno);
  }
}

HostAnswer PosixFiles::writeFile(HostFile& file, const char* bytes, std::size_t size,
                                 std::size_t& done) {
  // The descriptor is non-blocking: the write is tried first, and only a
  // device that takes nothing more is waited for.
  while (done < size) {
    ssize_t n = posix::restartable([&] { return ::write(fd(file), bytes + done, size - done); });
    if (n < 0 && errno == EINTR) return kCutShort;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitFor(file.handle, true, -1) == Waited::kInterrupted) return kCutShort;
      continue;
    }
    // A short write is not a failure: the refusal comes with the next call.
    if (n <= 0) return n == 0 ? kDiskFull : writeError(errno);
    done += static_cast<std::size_t>(n);
  }
  return kDone;
}

HostAnswer PosixFiles::closeFile(HostFile& file) {
  int closing = fd(file);
  file.handle = -1;
  return ::close(closing) != 0 && errno != EINTR ? writeError(errno) : kDone;
}

}  // namespace

std::unique_ptr<FileSystem> systemFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace textio
