// The state of one run, from the prompt to "Program end".
#pragma once

#include <string>

#include "split/line_window.h"
#include "textio/run/session.h"
#include "textio/run/textfile.h"

namespace split {

struct SplitRun {
  explicit SplitRun(textio::Session& session) : session(session) {}
  textio::Session& session;
  std::string boundName;
  std::string outputName;
  std::string listName;
  textio::TextFile* boundFile = nullptr;
  textio::TextFile* outputFile = nullptr;  // swapped at each procedure; none after a failed switch
  textio::TextFile* listFile = nullptr;
  LineWindow window;
};

}  // namespace split
