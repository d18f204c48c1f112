// Signals and console events recorded by the handlers, acted on by the run
// at its next step: the next block, key or wait.
#pragma once

namespace textio {

struct Session;

// Ends the run as a failure would, but by the signal and without a report.
struct Interrupted {
  int signal;
};

// Acts on what was recorded since the last call: raises Interrupted for an
// ending signal, stops and resumes the process around a stop signal, redraws
// the screen after a resume or a resize. Every caller of a device that
// answered "interrupted" calls this before it tries again.
void attendToSignals(Session& session);

}  // namespace textio
