/*
 * Runs a body of work to its end and turns what it throws into an exit status, a report or a
 * signal number. A failure goes to the console first, then the files are closed with the same
 * report for further failures, and last a key may be awaited. An interruption closes the files
 * without reports and hands its signal to the caller. The screen is left after each of these
 * paths.
 */
#include "textio/stop.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "textio/console_io.h"
#include "textio/interrupts.h"
#include "textio/terminal.h"
#include "textio/textfile.h"

namespace textio {

namespace {

// Standard output may be what failed, and memory may be gone: the report is
// made without allocating and written as far as it goes.
void report(const Failure& failure) {
  Console& con = processConsole();
  std::array<char, 96> line{};
  std::size_t n = 0;
  auto add = [&](std::string_view text) {
    // Text past the 96 bytes is cut: with 90 taken, a 10-byte piece gives its first 6.
    std::size_t take = std::min(text.size(), line.size() - n);
    std::copy_n(text.data(), take, line.data() + n);
    n += take;
  };
  add(errorMessage(failure.number));
  add(" in ");
  add("module ");
  add("QUILLMAR");
  add(" at address ");
  add(formatLocation(failure.where).data());
  try {
    lineEnd(con);
    printText(con, std::string_view(line.data(), n));
    lineEnd(con);
    flushConsole(true);
  } catch (const Failure&) {
    con.frame.clear();
  } catch (const std::bad_alloc&) {
    con.frame.clear();
  }
}

void waitForKey() {
  Console& con = processConsole();
  try {
    lineEnd(con);
    printText(con, "Hit any key to return to system");
    flushConsole(true);
    pauseBriefly();
    // Keys typed before the prompt must not answer it.
    discardTypeahead();
    readKey();
    discardTypeahead();
    lineEnd(con);
    flushConsole(true);
  } catch (const Failure&) {
    con.frame.clear();
  }
}

void ignoreFailure(const Failure&) {}

}  // namespace

void stopWithError(const Failure& failure) {
  report(failure);
  closeAllReporting(report);
  if (inputIsTerminal() && processConsole().display != Display::kStream) waitForKey();
}

void endNormally() { closeAll(); }

int runToEnd(void (*body)(), int& signal) noexcept {
  int status = 0;
  try {
    // An Interrupted that leaves stopWithError passes these inner handlers and still reaches the
    // outer one, with status already 255.
    try {
      body();
    } catch (const Failure& failure) {
      status = kFailureStatus;
      stopWithError(failure);
    } catch (const std::bad_alloc&) {
      status = kFailureStatus;
      stopWithError({kOutOfStringSpace, at::kTextSpace});
    }
  } catch (const Interrupted& interrupted) {
    signal = interrupted.signal;
    try {
      closeAllReporting(ignoreFailure);
    } catch (...) {
    }
  } catch (...) {
    status = kFailureStatus;
  }
  leaveScreen();
  return status;
}

}  // namespace textio
