#include "textio/run/progress_terminal.h"

namespace textio {

ProgressTerminal::ProgressTerminal(Terminal& shown, bool quiet)
    : shown(shown), quiet(quiet), stream(!shown.outputTraits().terminal) {}

// Quiet, the console is a stream that nobody sees: no screen is drawn, and
// no key is waited for at a failure.
OutputTraits ProgressTerminal::outputTraits() {
  if (quiet) return {};
  return shown.outputTraits();
}

HostAnswer ProgressTerminal::show(Frame& frame) {
  if (dropped()) {
    frame.clear();
    return kDone;
  }
  HostAnswer answer = shown.show(frame);
  // A terminal's answers are the run's to judge: a hangup, or a failure.
  if (!stream || answer == kDone || answer == kCutShort) return answer;
  lostBy = answer;
  return kDone;
}

void ProgressTerminal::showIfPossible(Frame& frame) noexcept {
  if (dropped())
    frame.clear();
  else
    shown.showIfPossible(frame);
}

void ProgressTerminal::writeBare(std::string_view bytes) noexcept {
  if (!dropped()) shown.writeBare(bytes);
}

}  // namespace textio
