// The ways a run ends: normally, on a failure, or by a signal; and the key
// wait at its end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "textio/rules/errors.h"
#include "textio/run/failure_report.h"
#include "textio/run/file_system.h"
#include "textio/run/session.h"
#include "textio/run/terminal.h"

namespace textio {

constexpr int kFailureStatus = 255;

// Reports the failure on standard output, writes out and closes every open
// file, and waits for a key when both standard streams are the console. A
// program alone in its console shows the failure's explanation, when there
// is one, before the key wait (its standard error is that console): its
// lines, parted by LF.
void stopWithError(Session& session, const Failure& failure, std::string_view explanation = {});

// Writes out and closes every open file.
void endNormally(Session& session);

// Runs the body with the answer on a session of the host, and ends it
// whichever way it goes, leaving the screen below what it wrote. A failure
// of the process's start (ProcessGuard::failure) is the run's first step,
// reported as any failure is. Returns the exit status, or sets `signal` when
// a signal ended the run (its files written out and closed, no report).
// The failure that ended it is kept in `ended`, when given.
struct RunStart {
  std::function<void(Session&)> body;
  int failure = 0;
  Failure* ended = nullptr;
  // The line that explains a failure, made once the body has failed.
  std::function<std::string(const Failure&)> explain;
};
int runToEnd(FileSystem& fileSystem, Terminal& terminal, Signals& signals, const RunStart& start,
             int& signal) noexcept;

}  // namespace textio
