#include "textio/stop.h"

#include <string>

#include "textio/console_io.h"
#include "textio/terminal.h"
#include "textio/textfile.h"

namespace textio {

namespace {

// Standard output may be what failed: the report is written as far as it goes.
void report(const Failure& failure) {
  Console& con = processConsole();
  std::string line(errorMessage(failure.number));
  line += " in ";
  line += "module ";
  line += "QUILLMAR";
  line += " at address ";
  line += formatLocation(failure.where);
  try {
    lineEnd(con);
    printText(con, line);
    lineEnd(con);
    flushConsole();
  } catch (const Failure&) {
    con.frame.clear();
  }
}

void waitForKey() {
  Console& con = processConsole();
  try {
    lineEnd(con);
    printText(con, "Hit any key to return to system");
    flushConsole();
    pauseBriefly();
    discardTypeahead();
    readTerminalKey();
    discardTypeahead();
    lineEnd(con);
    flushConsole();
  } catch (const Failure&) {
    con.frame.clear();
  }
}

}  // namespace

void stopWithError(const Failure& failure) {
  report(failure);
  closeAllReporting(report);
  if (inputIsTerminal() && outputIsTerminal()) waitForKey();
}

void endNormally() { closeAll(); }

}  // namespace textio
