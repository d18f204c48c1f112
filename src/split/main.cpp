// quillmar: splits a bound file of procedures back into one file each.
#include "split/driver.h"
#include "textio/stop.h"
#include "textio/terminal.h"

int main() {
  int signal = 0;
  int status;
  {
    textio::TerminalSession session;
    status = textio::runToEnd(split::run, signal);
  }
  if (signal != 0) textio::endBySignal(signal);
  return status;
}
