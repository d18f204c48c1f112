// What the POSIX files of the device layer share: the retry after EINTR, the
// record of a signal, and the rule that turns a vanished terminal into a
// hangup. Not for code outside the POSIX device layer.
#pragma once

#include <cerrno>
#include <span>

#include "textio/rules/host_errors.h"
#include "textio/run/signals.h"
#include "textio/run/terminal.h"

namespace textio::posix {

// A stop or ending signal waits: a call it cut short goes back to its caller.
bool runMustAttend();
// A stop signal waits.
bool stopPending();

// Which signals a call made again after EINTR gives way to.
enum class GiveWay {
  kToStopOrEnd,  // during the run: the run acts on them first
  kToStop,       // while the run ends: the end is what an ending signal asked for
};

// Makes the call again after EINTR, unless the signal that cut it short is
// one to give way to: then the caller sees EINTR and answers "interrupted".
// The one place a call is retried after a signal.
template <typename Call>
auto restartable(Call call, GiveWay giveWay = GiveWay::kToStopOrEnd) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
    if (giveWay == GiveWay::kToStopOrEnd ? runMustAttend() : stopPending()) return result;
  }
}

// The error number of a failed call's errno on this system.
int errorNumber(HostCall call, int err);

// What a signal means to the run, by the platform's one table of them.
enum class Meaning { kIgnore, kEnd, kStop, kResume, kResize, kCrash };
struct SignalMeaning {
  int number;
  Meaning meaning;
};
// The table's rows for the signals every POSIX system names.
std::span<const SignalMeaning> fixedMeanings();
// The handler's work: records `number` for the run as `table` means it.
void noteAsIn(std::span<const SignalMeaning> table, int number);

// Records a signal as its handler would, from the run itself.
void recordSignal(int number);

// A terminal that went away (EIO, or the end of its input) ends the run as a
// hangup does when the run is in its foreground or a hangup was seen, unless
// the parent left SIGHUP ignored. True when it was recorded so.
bool takeAsHangup(bool wasInForeground);

// The keyboard modes to give back from a crash handler, and whether the
// screen's modes were taken; both only async-signal-safe calls.
void restoreTerminalAfterCrash();

// What the handlers recorded since the last call.
PendingSignals takeSignals();

// Stops by the signal's default action; returns once continued.
void stopBySignal(int signal);

}  // namespace textio::posix
