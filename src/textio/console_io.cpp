/*
 * Runs each console operation on one shared Console: the operation changes its state first, and
 * flushConsole then sends the pending frame to standard output. Typing repeats that cycle for
 * every key.
 */
#include "textio/console_io.h"

#include "textio/terminal.h"

namespace textio {

Console& processConsole() {
  static Console con = makeConsole(outputIsTerminal(), terminalTakesUtf8());
  return con;
}

void flushConsole() {
  Console& con = processConsole();
  if (con.frame.empty()) return;
  noteFinalRow(rowAfterOutput(con));
  writeOutput(con.frame);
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
  beginTyping(con);
  // Shows what is pending before the loop blocks on the first key.
  flushConsole();
  for (;;) {
    Key key = inputIsTerminal() ? readTerminalKey() : keyFromStreamByte(readStreamByte());
    // Enter leaves before typeKey, so it never becomes part of the line returned.
    if (key.kind == KeyKind::kEnter) break;
    typeKey(con, held, key);
    flushConsole();
  }
  endTyping(con, held);
  flushConsole();
  return held;
}

}  // namespace textio
