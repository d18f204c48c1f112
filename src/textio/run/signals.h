// The signals port: what the signal handlers (or the console's control
// handler) recorded, as the run takes it, and the stop of the process. A
// port of its own, apart from the terminal: the run decides what each means
// (interrupts.h), in one place. The system's is systemSignals() (process.h).
#pragma once

namespace textio {

// What the handlers recorded since the last take.
struct PendingSignals {
  int ending = 0;    // a signal that ends the run
  int stopping = 0;  // a signal that stops the process
  bool resumed = false;
  bool resized = false;
};

class Signals {
 public:
  virtual ~Signals() = default;
  // Whether anything waits to be taken. A flag: no system call, so it may be
  // asked once per block.
  virtual bool attentionPending() = 0;
  // An ending signal stays: every later take and wait answers with it.
  virtual PendingSignals take() = 0;
  // Stops the process by the signal; returns once it continues. Nothing
  // where there is no job control.
  virtual void stopProcess(int signal) = 0;
  // The terminal went away: whether that ends the run as a hangup would, by
  // the process's facts (a hangup handled, and seen or the run in the
  // foreground, asked of the terminal, or as the terminal last saw it).
  // When it does it is recorded as one, for the next take.
  virtual bool takeGoneTerminalAsHangup(bool wasInForeground) = 0;
};

}  // namespace textio
