// quillmar: splits a bound file of procedures back into one file each.
#include <new>

#include "split/driver.h"
#include "textio/stop.h"
#include "textio/terminal.h"

int main() {
  textio::TerminalSession session;
  try {
    split::run();
    return 0;
  } catch (const textio::Failure& failure) {
    textio::stopWithError(failure);
  } catch (const std::bad_alloc&) {
    textio::stopWithError({textio::kOutOfStringSpace, textio::at::kTextSpace});
  }
  return textio::kFailureStatus;
}
