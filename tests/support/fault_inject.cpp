// A preload library for the tests: makes chosen calls of write, open, read or
// malloc fail, or makes a write short, so that faults no real device gives
// on demand can be tested. Set in the environment:
//   FAULT_CALL   write | open | read | close | malloc | poll | statx | pipe, or openat2 alone
//   FAULT_NTH    the first call that fails (1 = the first matching call)
//   FAULT_COUNT  how many calls fail from there on (default 1; 0 = all)
//   FAULT_ERRNO  EIO, ENOSPC, EFBIG, EMFILE, ENOMEM, ENXIO, ENOSYS, EPERM (default EIO)
//   FAULT_SHORT  write: the Nth call takes only this many bytes, and the
//                FAULT_COUNT calls after it fail
//   FAULT_FD     write, read, close, poll (its first descriptor): the descriptor
//                counted (default: any above 2)
//   FAULT_MIN_SIZE, FAULT_MAX_SIZE  malloc: the sizes counted
//   FAULT_RAISE  read, write, poll (which fails no other way): the counted
//                call raises this signal in the process itself and then
//                goes ahead (a signal just before a wait); SIGSEGV is a
//                real access fault
//   FAULT_WATCH_SIZE, FAULT_REPORT  the first block of exactly this size that
//                malloc gives is watched, and at the exit the file named
//                by FAULT_REPORT gets "freed" or "held"
//   FAULT_EXIT_SIGNALS  signal numbers, joined by commas, raised at the
//                exit of a process whose main has returned
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

struct Plan {
  bool loaded = false;
  char call[8] = "";
  long nth = 0, count = 1, shortBy = -1, fd = -1, minSize = 0, maxSize = -1;
  int error = EIO;
  int raised = 0;
  long seen = 0;
  long watchSize = -1;
  void* watched = nullptr;
  bool watchedFreed = false;
};

Plan plan;

long number(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value ? std::strtol(value, nullptr, 10) : otherwise;
}

int errorNamed(const char* name) {
  const struct {
    const char* name;
    int value;
  } known[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EFBIG", EFBIG},   {"EMFILE", EMFILE},
               {"ENOMEM", ENOMEM}, {"ENXIO", ENXIO},   {"ENOSYS", ENOSYS}, {"EPERM", EPERM}};
  for (const auto& k : known)
    if (name && std::strcmp(name, k.name) == 0) return k.value;
  return EIO;
}

__attribute__((constructor)) void loadPlan() {
  const char* call = std::getenv("FAULT_CALL");
  if (!call) return;
  std::strncpy(plan.call, call, sizeof plan.call - 1);
  plan.nth = number("FAULT_NTH", 1);
  plan.count = number("FAULT_COUNT", 1);
  plan.shortBy = number("FAULT_SHORT", -1);
  plan.fd = number("FAULT_FD", -1);
  plan.minSize = number("FAULT_MIN_SIZE", 0);
  plan.maxSize = number("FAULT_MAX_SIZE", -1);
  plan.error = errorNamed(std::getenv("FAULT_ERRNO"));
  plan.raised = static_cast<int>(number("FAULT_RAISE", 0));
  plan.watchSize = number("FAULT_WATCH_SIZE", -1);
  plan.loaded = true;
}

// The last instant of a run: every file is closed, main has returned.
__attribute__((destructor)) void raiseAtExit() {
  if (const char* path = std::getenv("FAULT_REPORT")) {
    const char* verdict = plan.watchedFreed ? "freed" : "held";
    static auto realOpen =
        reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    int report = realOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (report >= 0) {
      [[maybe_unused]] auto n = ::syscall(SYS_write, report, verdict, std::strlen(verdict));
      ::syscall(SYS_close, report);
    }
  }
  const char* numbers = std::getenv("FAULT_EXIT_SIGNALS");
  for (char* rest = const_cast<char*>(numbers); rest != nullptr && *rest != '\0';) {
    std::raise(static_cast<int>(std::strtol(rest, &rest, 10)));
    if (*rest == ',') ++rest;
  }
}

// Counts a matching call; 0: let it through, 1: the Nth, 2: one after it.
int verdict(const char* call) {
  if (!plan.loaded || std::strcmp(plan.call, call) != 0) return 0;
  long index = ++plan.seen;
  if (index < plan.nth) return 0;
  long last = plan.nth + plan.count - (plan.shortBy >= 0 ? 0 : 1);
  if (plan.count != 0 && index > last) return 0;
  return index == plan.nth ? 1 : 2;
}

bool countedFd(int fd) { return plan.fd >= 0 ? fd == plan.fd : fd > 2; }

bool failsOpen() {
  if (verdict("open") == 0) return false;
  errno = plan.error;
  return true;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The counted call is a real fault's place instead of a failure. SIGSEGV
// comes from a real access to no memory, as the kernel reports a fault;
// another signal is raised.
bool raisedInstead(int v) {
  if (v == 0 || plan.raised == 0) return false;
  if (plan.raised == SIGSEGV) {
    static int* volatile nowhere = nullptr;
    *nowhere = 1;
  }
  std::raise(plan.raised);
  return true;
}

ssize_t write(int fd, const void* bytes, std::size_t size) {
  static auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
  if (countedFd(fd)) {
    int v = verdict("write");
    if (raisedInstead(v)) return real(fd, bytes, size);
    if (v == 1 && plan.shortBy >= 0)
      return real(fd, bytes, std::min<std::size_t>(size, static_cast<std::size_t>(plan.shortBy)));
    if (v != 0) {
      errno = plan.error;
      return -1;
    }
  }
  return real(fd, bytes, size);
}

ssize_t read(int fd, void* into, std::size_t size) {
  static auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  int v = countedFd(fd) ? verdict("read") : 0;
  if (v != 0 && !raisedInstead(v)) {
    errno = plan.error;
    return -1;
  }
  return real(fd, into, size);
}

// A signal that lands after the program looked at its flags and before the
// wait blocks: only a wait that the handler itself wakes sees it.
int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto real = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  if (count > 0 && countedFd(fds[0].fd)) raisedInstead(verdict("poll"));
  return real(fds, count, timeout);
}

// As a sandbox that refuses the call does (old container profiles).
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* into) {
  static auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  if (verdict("statx") != 0) {
    errno = plan.error;
    return -1;
  }
  return real(dir, path, flags, mask, into);
}

// As a process with no descriptor left to give finds.
int pipe(int ends[2]) {
  static auto real = next<int (*)(int[2])>("pipe");
  if (verdict("pipe") != 0) {
    errno = plan.error;
    return -1;
  }
  return real(ends);
}

// The descriptor is closed all the same, as Linux does when close fails.
int close(int fd) {
  static auto real = next<int (*)(int)>("close");
  if (countedFd(fd) && verdict("close") != 0) {
    real(fd);
    errno = plan.error;
    return -1;
  }
  return real(fd);
}

// The mode argument is there only when a file may be created.
#define MODE_OF(flags)                   \
  mode_t mode = 0;                       \
  if ((flags) & (O_CREAT | O_TMPFILE)) { \
    va_list rest;                        \
    va_start(rest, flags);               \
    mode = va_arg(rest, mode_t);         \
    va_end(rest);                        \
  }

int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  MODE_OF(flags)
  if (failsOpen()) return -1;
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  MODE_OF(flags)
  if (failsOpen()) return -1;
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  MODE_OF(flags)
  if (failsOpen()) return -1;
  return real(dir, path, flags, mode);
}

long syscall(long call, ...) {
  static auto real = next<long (*)(long, ...)>("syscall");
  va_list rest;
  va_start(rest, call);
  long a[6];
  for (long& word : a) word = va_arg(rest, long);
  va_end(rest);
  if (call == SYS_openat2 && (failsOpen() || verdict("openat2") != 0)) {
    errno = plan.error;
    return -1;
  }
  return real(call, a[0], a[1], a[2], a[3], a[4], a[5]);
}

void* malloc(std::size_t size) {
  long asked = static_cast<long>(size);
  if (plan.loaded && asked >= plan.minSize && (plan.maxSize < 0 || asked <= plan.maxSize) &&
      verdict("malloc") != 0) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = __libc_malloc(size);
  if (plan.watchSize >= 0 && asked == plan.watchSize && plan.watched == nullptr)
    plan.watched = block;
  return block;
}

void free(void* block) {
  if (block != nullptr && block == plan.watched) plan.watchedFreed = true;
  __libc_free(block);
}

}  // extern "C"
