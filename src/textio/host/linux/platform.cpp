// What the Linux build adds to the POSIX files: openat2 confinement, Linux's
// own error codes and signals.
#include "textio/host/posix/platform.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "textio/host/posix/posix_host.h"
#include "textio/host/posix/walk.h"
#include "textio/rules/errors.h"

namespace textio::platform {

int openBeneathWorkingFolder(const std::string& name, int flags) {
  struct open_how how {};
  how.flags = static_cast<unsigned>(flags);
  how.mode = flags & O_CREAT ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long opened = posix::restartable(
      [&] { return ::syscall(SYS_openat2, AT_FDCWD, name.c_str(), &how, sizeof how); });
  // An older kernel, or a sandbox that refuses the call: the walk.
  if (opened < 0 && (errno == ENOSYS || errno == EPERM))
    return posix::openByComponents(name, flags, O_PATH | O_CLOEXEC);
  return static_cast<int>(opened);
}

// One statx gives the kind, the identity and the birth. An older kernel
// (ENOSYS) or a sandbox that refuses the call (EPERM) gets one fstat, and no
// birth, as a file system that keeps none gives: the inode alone then.
bool factsOf(int fd, const char* name, FileFacts& facts) {
  struct statx details {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME;
  int flags = fd >= 0 ? AT_EMPTY_PATH : 0;
  if (::statx(fd >= 0 ? fd : AT_FDCWD, fd >= 0 ? "" : name, flags, kWanted, &details) != 0)
    return errno == ENOSYS || errno == EPERM ? posix::factsByStat(fd, name, facts) : false;
  facts.device = makedev(details.stx_dev_major, details.stx_dev_minor);
  facts.inode = details.stx_ino;
  facts.birth = (details.stx_mask & STATX_BTIME) == 0
                    ? 0
                    : static_cast<std::uint64_t>(details.stx_btime.tv_sec) * 1'000'000'000 +
                          details.stx_btime.tv_nsec;
  facts.regular = S_ISREG(details.stx_mode);
  facts.directory = S_ISDIR(details.stx_mode);
  facts.pipe = S_ISFIFO(details.stx_mode);
  facts.empty = details.stx_size == 0;
  facts.size = details.stx_size;
  return true;
}

int lookOnlyFlags() { return O_PATH | O_CLOEXEC; }

int ownErrorNumber(int hostError) {
  switch (hostError) {
    case ENOMEDIUM: return kDiskNotReady;
    case EMEDIUMTYPE: return kDiskMediaError;
    default: return 0;
  }
}

std::span<const int> ownEndingSignals() {
  static constexpr int kOwn[] = {SIGPWR, SIGSTKFLT};
  return kOwn;
}

}  // namespace textio::platform
