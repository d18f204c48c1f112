// Signals and console events recorded by the device layer, acted on by the
// run at its next step: the next line, key or wait.
#pragma once

namespace textio {

// Ends the run as a failure would, but by the signal and without a report.
struct Interrupted {
  int signal;
};

// Acts on what was recorded since the last call: raises Interrupted for an
// ending signal, stops and resumes the process around a stop signal, redraws
// the screen after a resume or a resize.
void attendToSignals();

}  // namespace textio
