// What a host call answers, for the run to attach its meaning and its
// location: a host never raises.
#pragma once

namespace textio {

// kDone; kCutShort when a signal came first and nothing was done; from the
// terminal, kInputEnded (standard input's end) and kTerminalGone (it went
// away, EIO), which the run may take for a hangup; else an error number of
// errors.h.
using HostAnswer = int;
constexpr HostAnswer kDone = 0;
constexpr HostAnswer kCutShort = -1;
constexpr HostAnswer kInputEnded = -2;
constexpr HostAnswer kTerminalGone = -3;
// From a probe: the name is a link to nothing yet, which an open that
// creates would follow; where it leads is in the answer's facts.
constexpr HostAnswer kLeadsOn = -4;

}  // namespace textio
