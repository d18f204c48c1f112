#include "textio/run/interrupts.h"

#include <algorithm>

#include "textio/run/console_io.h"
#include "textio/run/session.h"

namespace textio {

namespace {

// The rows gathered are seen while the process is stopped. What a signal
// cut short is kept and goes out first once it continues.
void showBeforeStop(Session& session) {
  HostAnswer answer = session.terminal.show(session.console.frame);
  if (answer != kCutShort) settled(session, answer, at::kConsoleWrite);
}

}  // namespace

// What the run does for each kind of signal the host recorded; which kind a
// signal is, the host's one table says.
void attendToSignals(Session& session) {
  PendingSignals pending = session.signals.take();
  if (pending.ending != 0) throw Interrupted{pending.ending};
  ConsoleModel& con = session.console;
  if (pending.stopping != 0) {
    // The screen is redrawn whole after the stop; plain lines and a stream
    // keep what is still to be written, and go on with it.
    if (con.display == Display::kScreen)
      leaveScreen(session);
    else
      showBeforeStop(session);
    session.terminal.releaseKeyboard();
    session.signals.stopProcess(pending.stopping);
    pending.resumed = true;
  }
  if (pending.resized) {
    int rows = session.terminal.outputTraits().rows;
    if (rows > 0) con.paintedRows = std::min(rows, kRows);
  }
  if (pending.resumed) session.terminal.retakeKeyboard();
  if (pending.resumed || pending.resized) {
    redraw(con);
    flushConsole(session, true);
  }
}

}  // namespace textio
