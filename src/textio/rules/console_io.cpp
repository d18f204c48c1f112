#include "textio/rules/console_io.h"

#include "textio/host/terminal.h"
#include "textio/rules/interrupts.h"
#include "textio/rules/textfile.h"
#include "textio/rules/vt_codes.h"

namespace textio {

namespace {

// Room for a whole redraw or a gathered block: no allocation while reporting.
constexpr std::size_t kFrameRoom = kLargeBlock + 16 * 1024;

// A key of the keyboard or a byte of the redirected input; false when a
// signal came first.
bool nextKey(Key& key) {
  if (inputIsTerminal()) return readKey(key);
  int byte = readInputByte(-1, at::kTypedLineEnd);
  if (byte == kInterruptedByte) return false;
  key = keyFromStreamByte(static_cast<unsigned char>(byte));
  return true;
}

}  // namespace

Console& processConsole() {
  static Console con = [] {
    Console made = makeConsole(outputTraits());
    made.frame.reserve(kFrameRoom);
    return made;
  }();
  return con;
}

void flushConsole(bool now) {
  Console& con = processConsole();
  if (con.frame.empty()) return;
  if (!now && outputIsRegularFile() && con.frame.size() < kLargeBlock) return;
  while (!writeOutput(con.frame, at::kConsoleWrite)) attendToSignals();
}

void leaveScreen() {
  Console& con = processConsole();
  if (con.display == Display::kScreen) appendLeave(con.frame, lastRowWritten(con));
  writeOutputIfPossible(con.frame);
  con.frame.clear();
}

void attendToSignals() {
  PendingSignals pending = takeSignals();
  if (pending.ending != 0) throw Interrupted{pending.ending};
  Console& con = processConsole();
  if (pending.stopping != 0) {
    // The screen is redrawn whole after the stop; plain lines and a stream
    // keep what is still to be written, and go on with it.
    if (con.display == Display::kScreen) leaveScreen();
    stopProcess(pending.stopping);
    pending.resumed = true;
  }
  if (pending.resized) {
    int rows = outputTraits().rows;
    if (rows > 0) con.paintedRows = std::min(rows, kRows);
  }
  if (pending.resumed || pending.resized) {
    redraw(con);
    flushConsole(true);
  }
}

void clearScreen() {
  clearScreen(processConsole());
  flushConsole();
}

void moveToColumn(int n) {
  moveToColumn(processConsole(), n);
  flushConsole();
}

void printText(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) printText(processConsole(), text);
  flushConsole();
}

void printLine(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) printText(processConsole(), text);
  lineEnd(processConsole());
  flushConsole();
}

std::string readTypedLine() {
  Console& con = processConsole();
  std::string held;
  held.reserve(kLongestTypedLine);
  beginTyping(con);
  flushConsole(true);
  for (;;) {
    Key key{};
    if (!nextKey(key)) {
      attendToSignals();
      continue;
    }
    if (key.kind == KeyKind::kEnter) break;
    typeKey(con, held, key);
    flushConsole(true);  // nothing gathered waits across a read of standard input
  }
  endTyping(con, held);
  flushConsole();
  return held;
}

std::string showAnswer(std::string_view answer) {
  showAnswer(processConsole(), answer);
  flushConsole();
  return std::string(answer);
}

}  // namespace textio
