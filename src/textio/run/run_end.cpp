/*
 * Runs a program's body and turns whatever way it leaves into an exit status, with files closed
 * and the screen left. runToEnd builds the session and hands it to endSession, which calls the
 * body and sorts what it throws. A failure is reported on the console before the open files are
 * closed, then may wait for a key; an interrupt closes the files silently and hands its signal
 * number back. Both entry functions are noexcept, so no exception reaches their caller.
 */
#include "textio/run/run_end.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string_view>

#include "textio/run/console_io.h"
#include "textio/run/failure_report.h"
#include "textio/run/interrupts.h"
#include "textio/run/textfile.h"

namespace textio {

namespace {

// A failure while printing is dropped with the unfinished frame, so that stopWithError still goes
// on to close the files.
void report(Session& session, const Failure& failure) {
  ConsoleModel& con = session.console;
  ReportBuffer line{};
  try {
    lineEnd(con);
    printText(con, reportLineInto(failure, line));
    lineEnd(con);
    flushConsole(session, true);
  } catch (const Failure&) {
    con.frame.clear();
  } catch (const std::bad_alloc&) {
    con.frame.clear();
  }
}

void waitForKey(Session& session) {
  ConsoleModel& con = session.console;
  Terminal& terminal = session.terminal;
  if (!session.waitsForKey) return;
  try {
    if (session.beforeKeyWait) session.beforeKeyWait(session);
    lineEnd(con);
    printText(con, "Hit any key to return to system");
    flushConsole(session, true);
    while (!terminal.pauseBriefly()) attendToSignals(session);
    // Keys typed before the prompt must not answer it.
    terminal.discardTypeahead();
    for (Key key{}; !settled(session, terminal.readKey(key), at::kKeyRead);) {
    }
    terminal.discardTypeahead();
    lineEnd(con);
    flushConsole(session, true);
  } catch (const Failure&) {
    con.frame.clear();
  }
}

void ignoreFailure(Session&, const Failure&) {}

}  // namespace

void stopWithError(Session& session, const Failure& failure, std::string_view explanation) {
  report(session, failure);
  // Passing report makes a failed close print its own line after the first failure's.
  closeAllReporting(session, report);
  if (!explanation.empty() && session.terminal.consoleOfItsOwn()) {
    try {
      for (std::size_t from = 0; from < explanation.size();) {
        // The last line may lack its newline: in "ab\ncd" the second search finds nothing, end
        // becomes 5 and from 6, which ends the loop.
        std::size_t end = std::min(explanation.find('\n', from), explanation.size());
        printText(session.console, explanation.substr(from, end - from));
        lineEnd(session.console);
        from = end + 1;
      }
      flushConsole(session, true);
    } catch (const Failure&) {
      session.console.frame.clear();
    }
  }
  if (session.terminal.inputIsTerminal() && session.console.display != Display::kStream)
    waitForKey(session);
}

// What the console gathered goes out with its errors raised; a stream that
// no longer takes the progress answers none (progress_terminal.h).
void endNormally(Session& session) {
  // Nothing is caught here: a failed close skips the flush and the key wait.
  closeAll(session);
  flushConsole(session, true);
  if (session.terminal.consoleOfItsOwn()) waitForKey(session);
}

namespace {

// Memory may be what ran out: then the screen's report stands alone.
std::string explained(const RunStart& start, const Failure& failure) {
  if (!start.explain) return {};
  try {
    return start.explain(failure);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// The session's end, whichever way the body left it.
int endSession(Session& session, const RunStart& start, int& signal) noexcept {
  int status = 0;
  try {
    // Two levels, because an interrupt during stopWithError, as in its key wait, is thrown from a
    // handler, which only the outer try can catch.
    try {
      if (start.failure != 0) fail(start.failure, at::kStartSignals);
      start.body(session);
    } catch (const Failure& failure) {
      status = kFailureStatus;
      // Stored before the report, so that an interrupt there cannot lose it.
      if (start.ended != nullptr) *start.ended = failure;
      stopWithError(session, failure, explained(start, failure));
    } catch (const std::bad_alloc&) {
      status = kFailureStatus;
      Failure failure{kOutOfStringSpace, at::kTextSpace};
      if (start.ended != nullptr) *start.ended = failure;
      stopWithError(session, failure, explained(start, failure));
    }
  } catch (const Interrupted& interrupted) {
    // The status stays 0 if the body itself was interrupted, so the caller must look at the signal
    // too.
    signal = interrupted.signal;
    try {
      closeAllReporting(session, ignoreFailure);
    } catch (...) {
    }
  } catch (...) {
    status = kFailureStatus;
  }
  leaveScreen(session);
  return status;
}

}  // namespace

int runToEnd(FileSystem& fileSystem, Terminal& terminal, Signals& signals, const RunStart& start,
             int& signal) noexcept {
  try {
    if (!memoryReserveHeld()) throw std::bad_alloc();
    Session session{fileSystem, terminal, signals, consoleFor(terminal), {}};
    return endSession(session, start, signal);
  } catch (...) {
    // Not even the console could be made.
    if (start.ended != nullptr) *start.ended = {kOutOfMemory, at::kStartMemory};
    BareReport bytes{};
    terminal.writeBare(outOfMemoryReport(bytes));
    return kFailureStatus;
  }
}

}  // namespace textio
