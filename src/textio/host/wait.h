// The one wait of the program, and the flag the run checks where it never
// blocks. A wait answers; the caller decides what a signal or console event
// means (interrupts.h). One implementation per platform (host/posix/signals.cpp,
// host/win32/terminal.cpp).
#pragma once

#include <cstdint>

namespace textio {

enum class Waited { kReady, kInterrupted, kTimedOut };

// The handle of no device: the wait is for a signal or the time alone.
constexpr std::intptr_t kNoDevice = -1;

// Until the handle can be read (or written), a signal or console event
// arrives, or `waitMs` pass (-1: no limit). With `wakeOnSignal` off the wait
// is only for the device: for the few milliseconds of a key's sequence.
Waited waitFor(std::intptr_t handle, bool writing, int waitMs, bool wakeOnSignal = true);

// Whether a signal or console event waits to be attended to. A flag: no
// system call, so it may be asked once per block.
bool attentionPending();

}  // namespace textio
