// send_signal HOW PID SIGNAL: sends the signal as another process can
// besides kill(1), by tgkill (to the process's main thread) or by sigqueue.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  auto pid = static_cast<pid_t>(std::atoi(argv[2]));
  int signal = std::atoi(argv[3]);
  if (std::strcmp(argv[1], "tgkill") == 0)
    return ::syscall(SYS_tgkill, pid, pid, signal) == 0 ? 0 : 1;
  if (std::strcmp(argv[1], "sigqueue") == 0) return ::sigqueue(pid, signal, sigval{}) == 0 ? 0 : 1;
  return 2;
}
