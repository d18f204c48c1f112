#include "textio/run/console_io.h"

#include <algorithm>
#include <cstdint>

#include "textio/rules/windows_rules.h"
#include "textio/run/interrupts.h"

namespace textio {

namespace {

// Room for a whole redraw or a gathered block: no allocation while reporting.
constexpr std::size_t kFrameBytes = kLargeBlock + std::size_t{16} * 1024;
constexpr std::size_t kFrameOps = 512;
// Rows for a terminal, a pipe or a device are gathered while they come
// faster than a screen of 60 Hz shows them, so that one write carries a
// frame's rows: the first row after a pause goes out at once, and none waits
// longer than a frame, or past half the room set aside (the rest is a
// redraw's).
constexpr std::int64_t kFrameMs = 16;
constexpr std::size_t kGatheredOps = kFrameOps / 2;

bool gatheringFull(const ConsoleModel& con) {
  return con.frame.bytes.size() >= kLargeBlock || con.frame.ops.size() >= kGatheredOps;
}

// Bytes for a regular file wait for a large block; others for a frame.
bool mayWait(Session& session) {
  const ConsoleModel& con = session.console;
  if (session.terminal.outputIsRegularFile()) return con.frame.bytes.size() < kLargeBlock;
  return !gatheringFull(con) && session.terminal.milliseconds() - kFrameMs < session.consoleShownAt;
}

// A key of the keyboard or a byte of the redirected input.
HostAnswer nextKey(Terminal& terminal, Key& key) {
  if (terminal.inputIsTerminal()) return terminal.readKey(key);
  int byte = kNoByte;
  HostAnswer answer = terminal.readInputByte(-1, byte);
  // The key is set on kDone alone, so the answer has to be looked at before the key.
  if (answer == kDone) key = keyFromStreamByte(static_cast<unsigned char>(byte));
  return answer;
}

}  // namespace

bool settled(Session& session, HostAnswer answer, Location where) {
  if (answer == kDone) return true;
  // The end of input means a lost terminal when input is one; from a file or a pipe it is an
  // ordinary end, reported below as kInputPastEnd.
  bool gone =
      answer == kTerminalGone || (answer == kInputEnded && session.terminal.inputIsTerminal());
  if (answer == kCutShort ||
      (gone && session.signals.takeGoneTerminalAsHangup(session.terminal.wasInForeground()))) {
    attendToSignals(session);
    return false;
  }
  if (answer == kInputEnded) fail(kInputPastEnd, where);
  fail(answer == kTerminalGone ? kDeviceIoError : answer, where);
}

ConsoleModel consoleFor(Terminal& terminal) {
  ConsoleModel con = makeConsole(terminal.outputTraits());
  reserveFrame(con.frame, kFrameOps, kFrameBytes);
  return con;
}

void flushConsole(Session& session, bool now) {
  ConsoleModel& con = session.console;
  if (con.frame.empty() || (!now && mayWait(session))) return;
  while (!settled(session, session.terminal.show(con.frame), at::kConsoleWrite)) {
  }
  session.consoleShownAt = session.terminal.milliseconds();
}

void leaveScreen(Session& session) {
  leaveScreen(session.console);
  session.terminal.showIfPossible(session.console.frame);
}

void clearScreen(Session& session) {
  clearScreen(session.console);
  flushConsole(session);
}

void moveToColumn(Session& session, int n) {
  moveToColumn(session.console, n);
  flushConsole(session);
}

void printText(Session& session, std::initializer_list<std::string_view> texts) {
  // The texts all enter the model before the one flush, so they go out together.
  for (std::string_view text : texts) printText(session.console, text);
  flushConsole(session);
}

void printLine(Session& session, std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) printText(session.console, text);
  lineEnd(session.console);
  flushConsole(session);
}

std::string readTypedLine(Session& session) {
  ConsoleModel& con = session.console;
  std::string held;
  held.reserve(kLongestTypedLine);
  beginTyping(con);
  flushConsole(session, true);
  for (;;) {
    Key key{};
    Location where = session.terminal.inputIsTerminal() ? at::kKeyRead : at::kTypedLineEnd;
    // Nothing was read when this is false, so `key` must not be used; the loop asks for it again.
    if (!settled(session, nextKey(session.terminal, key), where)) continue;
    if (key.kind == KeyKind::kEnter) break;
    typeKey(con, held, key);
    flushConsole(session, true);  // nothing gathered waits across a read of standard input
  }
  endTyping(con, held);
  flushConsole(session);
  return held;
}

std::string showAnswer(Session& session, std::string_view answer) {
  showAnswer(session.console, windows::shownName(answer));
  flushConsole(session);
  return std::string(answer);
}

}  // namespace textio
