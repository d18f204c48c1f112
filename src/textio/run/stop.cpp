#include "textio/run/stop.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string_view>

#include "textio/run/console_io.h"
#include "textio/run/interrupts.h"
#include "textio/run/textfile.h"

namespace textio {

namespace {

// Memory held back from the start, given up when memory runs out so that the
// failure can still be raised and reported.
constexpr std::size_t kReserve = std::size_t{48} * 1024;
// The new_handler reaches it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
void* reserve = nullptr;

void releaseReserve() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// Standard output may be what failed, and memory may be gone: the report is
// made without allocating and written as far as it goes.
std::string_view reportLine(const Failure& failure, std::array<char, 96>& line) {
  std::size_t n = 0;
  auto add = [&](std::string_view text) {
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
  return {line.data(), n};
}

void report(Session& session, const Failure& failure) {
  ConsoleModel& con = session.console;
  std::array<char, 96> line{};
  try {
    lineEnd(con);
    printText(con, reportLine(failure, line));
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
  try {
    lineEnd(con);
    printText(con, "Hit any key to return to system");
    flushConsole(session, true);
    while (!terminal.pauseBriefly()) attendToSignals(session);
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
  closeAllReporting(session, report);
  if (!explanation.empty() && session.terminal.consoleOfItsOwn()) {
    try {
      for (std::size_t from = 0; from < explanation.size();) {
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

// What the console gathered for a regular file goes out with its errors
// raised: a run whose last rows are lost is no success.
void endNormally(Session& session) {
  closeAll(session);
  flushConsole(session, true);
  if (session.terminal.consoleOfItsOwn()) waitForKey(session);
}

std::string failureReport(const Failure& failure) {
  std::array<char, 96> line{};
  return std::string(reportLine(failure, line));
}

bool holdMemoryReserve() noexcept {
  if (reserve == nullptr) reserve = std::malloc(kReserve);
  if (reserve != nullptr) std::set_new_handler(releaseReserve);
  return reserve != nullptr;
}

std::string_view outOfMemoryReport() noexcept {
  static std::array<char, 100> bytes{'\r', '\n'};
  std::array<char, 96> line{};
  std::string_view text = reportLine({kOutOfMemory, at::kStartMemory}, line);
  std::copy(text.begin(), text.end(), bytes.begin() + 2);
  bytes[text.size() + 2] = '\r';
  bytes[text.size() + 3] = '\n';
  return {bytes.data(), text.size() + 4};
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
    try {
      if (start.failure != 0) fail(start.failure, at::kStartSignals);
      start.body(session);
    } catch (const Failure& failure) {
      status = kFailureStatus;
      if (start.ended != nullptr) *start.ended = failure;
      stopWithError(session, failure, explained(start, failure));
    } catch (const std::bad_alloc&) {
      status = kFailureStatus;
      Failure failure{kOutOfStringSpace, at::kTextSpace};
      if (start.ended != nullptr) *start.ended = failure;
      stopWithError(session, failure, explained(start, failure));
    }
  } catch (const Interrupted& interrupted) {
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
    if (reserve == nullptr) throw std::bad_alloc();
    Session session{fileSystem, terminal, signals, consoleFor(terminal), {}};
    return endSession(session, start, signal);
  } catch (...) {
    // Not even the console could be made.
    if (start.ended != nullptr) *start.ended = {kOutOfMemory, at::kStartMemory};
    terminal.writeBare(outOfMemoryReport());
    return kFailureStatus;
  }
}

}  // namespace textio
