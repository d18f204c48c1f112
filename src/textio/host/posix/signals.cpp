// Signals on POSIX: handlers that only record and write a byte to a
// self-pipe, so that the one wait (poll on the device and the pipe) wakes
// whenever a signal arrives, however close to the call it comes.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <span>

#include "textio/host/posix/platform.h"
#include "textio/host/posix/posix_host.h"
#include "textio/host/process.h"
#include "textio/host/wait.h"

namespace textio {

namespace {

using posix::Meaning;
using posix::SignalMeaning;

struct HandledSignal {
  SignalMeaning meant;
  struct sigaction saved {};
  bool installed = false;
};

// What each signal means to the run: the one list. The handler reads the
// meaning from it, and the run acts on what the handler recorded.
constexpr SignalMeaning kFixed[] = {
    {SIGINT, Meaning::kIgnore},  {SIGQUIT, Meaning::kIgnore},  {SIGPIPE, Meaning::kIgnore},
    {SIGXFSZ, Meaning::kIgnore},  // an oversized write then fails: "Disk full"
    {SIGTERM, Meaning::kEnd},    {SIGHUP, Meaning::kEnd},      {SIGUSR1, Meaning::kEnd},
    {SIGUSR2, Meaning::kEnd},    {SIGALRM, Meaning::kEnd},     {SIGVTALRM, Meaning::kEnd},
    {SIGPROF, Meaning::kEnd},    {SIGXCPU, Meaning::kEnd},     {SIGSYS, Meaning::kEnd},
    {SIGTRAP, Meaning::kEnd},
#ifdef SIGIO
    {SIGIO, Meaning::kEnd},
#endif
#ifdef SIGPOLL
    {SIGPOLL, Meaning::kEnd},  // the same signal as SIGIO where both are named
#endif
    {SIGTSTP, Meaning::kStop},   {SIGTTIN, Meaning::kStop},    {SIGTTOU, Meaning::kStop},
    {SIGCONT, Meaning::kResume}, {SIGWINCH, Meaning::kResize}, {SIGSEGV, Meaning::kCrash},
    {SIGBUS, Meaning::kCrash},   {SIGFPE, Meaning::kCrash},    {SIGILL, Meaning::kCrash},
    {SIGABRT, Meaning::kCrash},
};

// What the handlers reach: they can be handed nothing else.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)

// The fixed ones, the platform's own and the real-time signals; filled
// before any handler is installed.
std::array<SignalMeaning, 128> meanings;
std::array<HandledSignal, 128> handled;
std::size_t handledCount = 0;

int wakeReading = -1;
int wakeWriting = -1;
std::atomic<int> endingSignal{0};
std::atomic<int> stoppingSignal{0};
std::atomic<int> resumed{0};
std::atomic<int> resized{0};
std::atomic<int> hangupSeen{0};

alignas(16) char crashStack[std::size_t{64} * 1024];
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void note(int number) { posix::noteAsIn({meanings.data(), handledCount}, number); }

extern "C" void onSignal(int number) {
  int savedErrno = errno;
  note(number);
  char byte = 0;
  if (wakeWriting >= 0) [[maybe_unused]]
    auto n = ::write(wakeWriting, &byte, 1);
  errno = savedErrno;
}

// Sent by kill, tgkill or sigqueue from another process: not a fault, and
// not the program's own abort.
bool sentByAnotherProcess(const siginfo_t* info) {
  if (info == nullptr || info->si_pid == ::getpid()) return false;
#ifdef SI_TKILL
  if (info->si_code == SI_TKILL) return true;
#endif
  return info->si_code == SI_USER || info->si_code == SI_QUEUE;
}

// A crash signal that another process sent is an ending signal like any
// other: the files are written out first. A real fault gives the keyboard
// and the screen's modes back, then takes its course as if the program had
// no handler.
extern "C" void onCrash(int number, siginfo_t* info, void*) {
  if (sentByAnotherProcess(info)) {
    onSignal(number);
    return;
  }
  posix::restoreTerminalAfterCrash();
  for (std::size_t i = 0; i < handledCount; ++i)
    if (handled[i].meant.number == number) ::sigaction(number, &handled[i].saved, nullptr);
  ::raise(number);
}

void add(int number, Meaning meaning) {
  for (std::size_t i = 0; i < handledCount; ++i)
    if (handled[i].meant.number == number) return;
  if (handledCount == handled.size()) return;
  meanings[handledCount] = {number, meaning};
  handled[handledCount++] = {{number, meaning}, {}, false};
}

void listSignals() {
  handledCount = 0;
  for (auto [number, meaning] : kFixed) add(number, meaning);
  for (int number : platform::ownEndingSignals()) add(number, Meaning::kEnd);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) add(number, Meaning::kEnd);
#endif
}

// A standard stream that is closed gets /dev/null opened the other way,
// which refuses every use as the closed stream would, so that no descriptor
// of the program's own is ever taken for that stream.
void holdClosedStreams() {
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    int held = ::open("/dev/null", (stream == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (held >= 0 && held != stream) {
      ::dup2(held, stream);
      ::close(held);
    }
  }
}

// Above the standard streams, whatever is closed.
int ownDescriptor(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// 0, or the error number of the failure.
int openSelfPipe() {
  int ends[2];
  if (::pipe(ends) != 0) return posix::errorNumber(HostCall::kOpen, errno);
  for (int& end : ends) {
    end = ownDescriptor(end);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  wakeReading = ends[0];
  wakeWriting = ends[1];
  return 0;
}

void useCrashStack() {
  stack_t stack{};
  stack.ss_sp = crashStack;
  stack.ss_size = sizeof crashStack;
  ::sigaltstack(&stack, nullptr);
}

void install(HandledSignal& s) {
  ::sigaction(s.meant.number, nullptr, &s.saved);
  // A signal the parent left ignored stays ignored (nohup), but a crash is
  // always the program's to clean up after.
  bool leftIgnored = s.saved.sa_handler == SIG_IGN;
  if (s.meant.meaning != Meaning::kIgnore && s.meant.meaning != Meaning::kCrash && leftIgnored)
    return;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (s.meant.meaning == Meaning::kIgnore) {
    action.sa_handler = SIG_IGN;
  } else if (s.meant.meaning == Meaning::kCrash) {
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_ONSTACK | SA_SIGINFO;
  } else {
    action.sa_handler = onSignal;
    action.sa_flags = 0;  // no restart: a blocked call returns, and the run attends
  }
  if (::sigaction(s.meant.number, &action, nullptr) == 0) s.installed = true;
}

void drainSelfPipe() {
  char bytes[64];
  while (wakeReading >= 0 && ::read(wakeReading, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

namespace posix {

std::span<const SignalMeaning> fixedMeanings() { return kFixed; }

void noteAsIn(std::span<const SignalMeaning> table, int number) {
  Meaning meaning = Meaning::kIgnore;  // a signal with no handler never arrives here
  for (const SignalMeaning& row : table)
    if (row.number == number) meaning = row.meaning;
  switch (meaning) {
    case Meaning::kIgnore: break;
    case Meaning::kResume: resumed = 1; break;
    case Meaning::kResize: resized = 1; break;
    case Meaning::kStop: stoppingSignal = number; break;
    case Meaning::kEnd:
    case Meaning::kCrash: {  // a crash here is one another process sent
      if (number == SIGHUP) hangupSeen = 1;
      int none = 0;
      endingSignal.compare_exchange_strong(none, number);
    }
  }
}

bool runMustAttend() { return endingSignal != 0 || stoppingSignal != 0; }

bool stopPending() { return stoppingSignal != 0; }

void recordSignal(int number) { onSignal(number); }

bool takeAsHangup(bool wasInForeground) {
  // A parent that left SIGHUP ignored left it so (nohup): the handler is not ours.
  struct sigaction now {};
  if (::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != onSignal) return false;
  // A terminal that is gone has no foreground to ask for: the run's place
  // when it last looked decides.
  pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  if (foreground < 0) foreground = ::tcgetpgrp(STDOUT_FILENO);
  bool inForeground = foreground >= 0 ? foreground == ::getpgrp() : wasInForeground;
  if (hangupSeen == 0 && !inForeground) return false;
  recordSignal(SIGHUP);
  return true;
}

}  // namespace posix

ProcessGuard::ProcessGuard() {
  holdClosedStreams();
  failed = openSelfPipe();
  useCrashStack();
  listSignals();
  for (std::size_t i = 0; i < handledCount; ++i) install(handled[i]);
}

// Nothing is given back: the process is about to exit, and an action put
// back now would let an ignored signal, or an ending one, end a finished run.
ProcessGuard::~ProcessGuard() = default;

Waited waitFor(std::intptr_t handle, bool writing, int waitMs, bool wakeOnSignal) {
  struct pollfd ready[2] = {
      {static_cast<int>(handle), static_cast<short>(writing ? POLLOUT : POLLIN), 0},
      {wakeReading, POLLIN, 0}};
  nfds_t count = wakeOnSignal && wakeReading >= 0 ? 2 : 1;
  for (;;) {
    if (wakeOnSignal && attentionPending()) return Waited::kInterrupted;
    int n = ::poll(ready, count, waitMs);
    if (n < 0 && errno == EINTR) {
      if (wakeOnSignal) return Waited::kInterrupted;
      continue;
    }
    if (n < 0) return Waited::kReady;  // the call that follows tells what is wrong
    if (n == 0) return Waited::kTimedOut;
    if (count == 2 && ready[1].revents != 0) return Waited::kInterrupted;
    return Waited::kReady;
  }
}

bool attentionPending() {
  return endingSignal != 0 || stoppingSignal != 0 || resumed != 0 || resized != 0;
}

namespace posix {

PendingSignals takeSignals() {
  drainSelfPipe();  // first: a signal from here on writes to the pipe again
  PendingSignals pending;
  pending.ending = endingSignal;  // stays set: every later wait answers at once
  pending.stopping = stoppingSignal.exchange(0);
  pending.resumed = resumed.exchange(0) != 0;
  pending.resized = resized.exchange(0) != 0;
  return pending;
}

// Stops by the signal's default action and comes back when continued. A
// stop signal recorded on the way (giving the terminal back from the
// background) is the same stop, and the SIGCONT that ended it is the resume
// the caller redraws for.
void stopBySignal(int signal) {
  struct sigaction byDefault {
  }, saved;
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, &saved);
  ::raise(signal);  // stops here until continued
  ::sigaction(signal, &saved, nullptr);
  stoppingSignal = 0;
  resumed = 0;
}

}  // namespace posix

namespace {

class PosixSignals final : public Signals {
 public:
  bool attentionPending() override { return textio::attentionPending(); }
  PendingSignals take() override { return posix::takeSignals(); }
  void stopProcess(int signal) override { posix::stopBySignal(signal); }
  bool takeGoneTerminalAsHangup(bool wasInForeground) override {
    return posix::takeAsHangup(wasInForeground);
  }
};

}  // namespace

std::unique_ptr<Signals> systemSignals() { return std::make_unique<PosixSignals>(); }

int standardOutputError(int err) {
  return err == EPIPE ? kOutputClosed : posix::errorNumber(HostCall::kWrite, err);
}

// By the signal itself, as `ls | head` ends: a parent that looks at how its
// child ended (not only a shell's 141) sees what it sees of any other tool.
void endForClosedOutput() { endBySignal(SIGPIPE); }

void endBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace textio
