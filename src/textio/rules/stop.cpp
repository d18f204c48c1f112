#include "textio/rules/stop.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string_view>

#include "textio/host/terminal.h"
#include "textio/rules/console_io.h"
#include "textio/rules/interrupts.h"
#include "textio/rules/textfile.h"

namespace textio {

namespace {

// Memory held back from the start, given up when memory runs out so that the
// failure can still be raised and reported.
constexpr std::size_t kReserve = 48 * 1024;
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

void report(const Failure& failure) {
  Console& con = processConsole();
  std::array<char, 96> line{};
  try {
    lineEnd(con);
    printText(con, reportLine(failure, line));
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
    while (!pauseBriefly()) attendToSignals();
    discardTypeahead();
    for (Key key{}; !readKey(key);) attendToSignals();
    discardTypeahead();
    lineEnd(con);
    flushConsole(true);
  } catch (const Failure&) {
    con.frame.clear();
  }
}

void ignoreFailure(const Failure&) {}

// No console could be made: the report goes out as bare bytes.
int reportWithoutConsole(const Failure& failure) {
  std::array<char, 96> line{};
  std::array<char, 100> bytes{'\r', '\n'};
  std::string_view text = reportLine(failure, line);
  std::copy(text.begin(), text.end(), bytes.begin() + 2);
  bytes[text.size() + 2] = '\r';
  bytes[text.size() + 3] = '\n';
  writeOutputIfPossible({bytes.data(), text.size() + 4});
  return kFailureStatus;
}

bool consoleMade() {
  try {
    processConsole();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void stopWithError(const Failure& failure) {
  report(failure);
  closeAllReporting(report);
  if (inputIsTerminal() && processConsole().display != Display::kStream) waitForKey();
}

// What the console gathered for a regular file goes out with its errors
// raised: a run whose last rows are lost is no success.
void endNormally() {
  closeAll();
  flushConsole(true);
  if (consoleOfItsOwn()) waitForKey();
}

bool holdMemoryReserve() noexcept {
  reserve = std::malloc(kReserve);
  if (reserve != nullptr) std::set_new_handler(releaseReserve);
  return reserve != nullptr;
}

int endForWantOfMemory() noexcept { return reportWithoutConsole({kOutOfMemory, at::kStartMemory}); }

int runToEnd(void (*body)(const char*), const char* answer, int& signal) noexcept {
  if (reserve == nullptr || !consoleMade()) return endForWantOfMemory();
  int status = 0;
  try {
    try {
      body(answer);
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
