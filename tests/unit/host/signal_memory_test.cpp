// What the POSIX handlers remember, each in a child process of its own (an
// ending signal, once recorded, stays for the process's life): the first
// ending signal, and a hangup for the terminal that goes away later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "textio/host/posix/posix_host.h"
#include "textio/host/process.h"

namespace {

// The child's exit status: what `body` answers, 0 to 255.
int inChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Two ending signals, one after the other: the run ends by the first.
TEST(SignalMemory, TheFirstEndingSignalIsTheOneKept) {
  int kept = inChild([] {
    textio::posix::noteAsIn(textio::posix::fixedMeanings(), SIGTERM);
    textio::posix::noteAsIn(textio::posix::fixedMeanings(), SIGUSR1);
    return textio::posix::takeSignals().ending;
  });
  EXPECT_EQ(kept, SIGTERM);
}

// A SIGHUP that arrived is remembered: a terminal that goes away afterwards
// is that hangup, though the run no longer holds its foreground. Without
// one, it is not.
TEST(SignalMemory, AHangupIsRememberedForTheTerminalThatGoes) {
  for (bool hangup : {true, false}) {
    int taken = inChild([hangup] {
      // No terminal to ask for its foreground, wherever the test runs.
      int none = ::open("/dev/null", O_RDWR);
      ::dup2(none, STDIN_FILENO);
      ::dup2(none, STDOUT_FILENO);
      textio::ProcessGuard guard;
      if (hangup) textio::posix::noteAsIn(textio::posix::fixedMeanings(), SIGHUP);
      (void)textio::posix::takeSignals();
      return textio::posix::takeAsHangup(false) ? 1 : 0;
    });
    EXPECT_EQ(taken, hangup ? 1 : 0) << hangup;
  }
}

// SIGTRAP from another process ends the run as SIGTERM does.
TEST(SignalMemory, SigtrapIsAnEndingSignal) {
  int kept = inChild([] {
    textio::posix::noteAsIn(textio::posix::fixedMeanings(), SIGTRAP);
    return textio::posix::takeSignals().ending;
  });
  EXPECT_EQ(kept, SIGTRAP);
}

}  // namespace
